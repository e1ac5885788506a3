// The reader's large blocks: every byte asked for is there and writable,
// a large block starts on a 2 MB boundary (where 2 MB pages can back it),
// and the page hint takes any range, however small or misaligned.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "large_pages.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using deduv::kLargeBlockBytes;

TEST(LargePages, BlocksHoldEveryByteAskedFor) {
  const std::size_t sizes[] = {1,
                               4095,
                               4096,
                               kLargeBlockBytes - 1,
                               kLargeBlockBytes,
                               kLargeBlockBytes + 1,
                               kLargeBlockBytes + 4096,
                               (std::size_t(8) << 20) + 12345};
  for (const std::size_t bytes : sizes) {
    SCOPED_TRACE(bytes);
    auto* block = static_cast<unsigned char*>(deduv::allocateLargeBlock(bytes));
    ASSERT_NE(block, nullptr);
    if (bytes >= kLargeBlockBytes) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % kLargeBlockBytes, 0u);
    }
    std::memset(block, 0xA5, bytes);
    EXPECT_EQ(block[0], 0xA5);
    EXPECT_EQ(block[bytes - 1], 0xA5);
    deduv::freeLargeBlock(block, bytes);
  }
  deduv::freeLargeBlock(nullptr, kLargeBlockBytes);  // nothing to free
}

TEST(LargePages, ManyBlocksAtOnceStayApart) {
  std::vector<unsigned char*> blocks;
  for (int i = 0; i < 6; ++i) {
    blocks.push_back(static_cast<unsigned char*>(deduv::allocateLargeBlock(kLargeBlockBytes + 100)));
    std::memset(blocks.back(), i, kLargeBlockBytes + 100);
  }
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(blocks[std::size_t(i)][0], i);
    EXPECT_EQ(blocks[std::size_t(i)][kLargeBlockBytes + 99], i);
    deduv::freeLargeBlock(blocks[std::size_t(i)], kLargeBlockBytes + 100);
  }
}

// Freed blocks are kept for the next read: whatever comes back is a whole
// block of its own, aligned and writable end to end, never one still held,
// for sizes kept and not kept alike, and more blocks than are kept.
TEST(LargePages, FreedBlocksComeBackWholeAndApart) {
  const std::size_t sizes[] = {kLargeBlockBytes, kLargeBlockBytes + 4096, (std::size_t(8) << 20) + 12345,
                               std::size_t(80) << 20};  // the last is too large to keep
  for (const std::size_t bytes : sizes) {
    SCOPED_TRACE(bytes);
    for (int round = 0; round < 3; ++round) {
      std::vector<unsigned char*> held;
      for (int i = 0; i < 20; ++i) {
        auto* block = static_cast<unsigned char*>(deduv::allocateLargeBlock(bytes));
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(block) % kLargeBlockBytes, 0u);
        std::memset(block, i + round, bytes);
        held.push_back(block);
        if (bytes > (std::size_t(8) << 20) && i == 1) break;  // two of the largest are enough
      }
      EXPECT_EQ(std::set<unsigned char*>(held.begin(), held.end()).size(), held.size());
      for (std::size_t i = 0; i < held.size(); ++i) {
        EXPECT_EQ(held[i][0], static_cast<unsigned char>(i + std::size_t(round)));
        EXPECT_EQ(held[i][bytes - 1], static_cast<unsigned char>(i + std::size_t(round)));
        deduv::freeLargeBlock(held[i], bytes);
      }
    }
  }
}

// Threads taking and freeing blocks at once each get blocks of their own.
TEST(LargePages, ThreadsTakeAndFreeBlocksAtOnce) {
  std::vector<std::thread> threads;
  std::vector<int> faults(6, 0);
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([t, &faults] {
      const std::size_t bytes = kLargeBlockBytes + std::size_t(t % 2) * 4096;
      for (int i = 0; i < 30; ++i) {
        auto* block = static_cast<unsigned char*>(deduv::allocateLargeBlock(bytes));
        const auto mark = static_cast<unsigned char>(t * 31 + i);
        std::memset(block, mark, bytes);
        std::this_thread::yield();
        if (block[0] != mark || block[bytes / 2] != mark || block[bytes - 1] != mark) ++faults[std::size_t(t)];
        deduv::freeLargeBlock(block, bytes);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  for (int t = 0; t < 6; ++t) EXPECT_EQ(faults[std::size_t(t)], 0) << "thread " << t;
}

TEST(LargePages, TheHintTakesAnyRange) {
  std::vector<unsigned char> buffer(3 * kLargeBlockBytes + 1000, 7);
  const std::size_t offsets[] = {0, 1, 4095, kLargeBlockBytes - 1};
  const std::size_t lengths[] = {0, 1, 4096, kLargeBlockBytes, 2 * kLargeBlockBytes};
  for (const std::size_t at : offsets)
    for (const std::size_t bytes : lengths) deduv::adviseLargePages(buffer.data() + at, bytes);
  deduv::adviseLargePages(nullptr, 0);
  // Memory already written keeps what it held.
  for (std::size_t i = 0; i < buffer.size(); i += 4093) ASSERT_EQ(buffer[i], 7);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
