// The reader's large blocks: every byte asked for is there and writable,
// a large block starts on a 2 MB boundary (where 2 MB pages can back it),
// and the page hint takes any range, however small or misaligned.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "large_pages.h"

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
