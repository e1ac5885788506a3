// Tracked device memory, the cap and eviction, and the frame hold slots, in
// the CPU execution mode.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "deduv/picture.h"
#include "gpu/cuda_services.h"
#include "gpu/device.h"
#include "gpu/memory.h"
#include "gpu/scene_draw.h"

namespace { namespace VELLORA_TEST_FILE {

namespace cu = deduv::cu;

namespace {

constexpr int64_t kMiB = 1048576;

class Memory : public ::testing::Test {
 protected:
  void SetUp() override {
    cu::setExecutionForTesting(cu::ExecutionMode::cpu);
    cu::cpuDevice().clearFailures();
  }
  void TearDown() override {
    ::unsetenv("VELLORA_SUITE_HOLD_CAP_MB");
    ::unsetenv("VELLORA_SUITE_HOLD_IDLE_MS");
    cu::resetMemorySettingsForTesting();
    cu::cpuDevice().clearFailures();
    for (void* d : frames_) cu::device().free(d);
  }

  // A cap at least mb MiB above what is held now (0: no cap) and the idle
  // time in ms. Returns a size of which two, but not one, go over the cap.
  static int64_t settings(int64_t mbAboveNow, int64_t idleMs) {
    const int64_t cap = mbAboveNow == 0 ? 0 : (cu::totalBytes() + kMiB - 1) / kMiB + mbAboveNow;
    ::setenv("VELLORA_SUITE_HOLD_CAP_MB", std::to_string(cap).c_str(), 1);
    ::setenv("VELLORA_SUITE_HOLD_IDLE_MS", std::to_string(idleMs).c_str(), 1);
    cu::resetMemorySettingsForTesting();
    return (cu::holdCapBytes() - cu::totalBytes()) * 6 / 10;
  }

  // A finished "device" frame of the given size, filled with value.
  void* frame(int64_t bytes, unsigned char value) {
    void* d = nullptr;
    EXPECT_EQ(cu::device().malloc(&d, size_t(bytes)), 0);
    std::vector<unsigned char> host(size_t(bytes), value);
    EXPECT_TRUE(cu::upload(d, host.data(), host.size()));
    frames_.push_back(d);
    return d;
  }

  static deduv::FrameHoldKey key(uint64_t word, double time = 1.0) {
    deduv::FrameHoldKey k;
    k.words[0] = word;
    k.time = time;
    k.width = 8;
    k.height = 8;
    return k;
  }

  bool fetch(cu::HoldSlot& slot, const deduv::FrameHoldKey& k, int64_t bytes, unsigned char* first = nullptr) {
    void* out = frame(bytes, 0);
    const bool hit = slot.fetch(nullptr, k, out, bytes, true);
    if (first) *first = *static_cast<unsigned char*>(out);
    return hit;
  }

  std::vector<void*> frames_;
};

TEST_F(Memory, HoldSlotMatchesKeyAndSizeAndReusesItsCopy) {
  cu::HoldSlot slot(2);
  const int64_t bytes = 4096;
  const int32_t allocs = cu::accounts().holdAllocs.load();
  const int64_t held = cu::accounts().holdBytes[2].load();
  slot.store(nullptr, key(1), frame(bytes, 7), bytes, true);
  EXPECT_EQ(cu::accounts().holdBytes[2].load() - held, bytes);
  unsigned char got = 0;
  EXPECT_TRUE(fetch(slot, key(1), bytes, &got));
  EXPECT_EQ(got, 7);
  EXPECT_FALSE(fetch(slot, key(1), bytes + 16));    // same key, another output size
  EXPECT_FALSE(fetch(slot, key(2), bytes));         // another key
  EXPECT_FALSE(fetch(slot, key(1, std::nan("")), bytes));

  slot.store(nullptr, key(3), frame(bytes, 9), bytes, true);  // same size: the copy is reused
  EXPECT_EQ(cu::accounts().holdAllocs.load() - allocs, 1);
  EXPECT_TRUE(fetch(slot, key(3), bytes, &got));
  EXPECT_EQ(got, 9);

  // A store that fails leaves nothing to fetch, not even the old frame.
  void* bigger = frame(2 * bytes, 5);
  cu::cpuDevice().injectFailure(cu::FailStep::alloc);
  slot.store(nullptr, key(4), bigger, 2 * bytes, true);
  EXPECT_EQ(cu::lastError(), "hold alloc: out of memory");
  EXPECT_FALSE(fetch(slot, key(3), bytes));
  EXPECT_FALSE(fetch(slot, key(4), 2 * bytes));
  EXPECT_EQ(cu::accounts().holdBytes[2].load(), held);
  void* next = frame(bytes, 5);
  cu::cpuDevice().injectFailure(cu::FailStep::sync);  // the copy may not have finished
  slot.store(nullptr, key(5), next, bytes, true);
  EXPECT_FALSE(fetch(slot, key(5), bytes));
}

TEST_F(Memory, CapZeroNeverEvicts) {
  settings(0, 0);
  const int32_t evictions = cu::accounts().holdEvictions.load();
  std::vector<std::unique_ptr<cu::HoldSlot>> slots;
  for (int i = 0; i < 4; ++i) {
    slots.push_back(std::make_unique<cu::HoldSlot>(1));
    slots.back()->store(nullptr, key(i), frame(kMiB, 1), kMiB, true);
  }
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(fetch(*slots[size_t(i)], key(i), kMiB));
  EXPECT_EQ(cu::accounts().holdEvictions.load(), evictions);
}

TEST_F(Memory, OverTheCapTheLeastRecentlyUsedHoldGoes) {
  const int64_t bytes = settings(1, 0);
  const int32_t evictions = cu::accounts().holdEvictions.load();
  cu::HoldSlot a(2), b(2);
  a.store(nullptr, key(1), frame(bytes, 1), bytes, true);
  b.store(nullptr, key(2), frame(bytes, 2), bytes, true);  // over the cap: a goes, b survives its own store
  EXPECT_EQ(cu::accounts().holdEvictions.load() - evictions, 1);
  EXPECT_FALSE(fetch(a, key(1), bytes));
  EXPECT_TRUE(fetch(b, key(2), bytes));
  a.store(nullptr, key(1), frame(bytes, 1), bytes, true);  // listed again; now b is the older
  EXPECT_TRUE(fetch(a, key(1), bytes));
  EXPECT_FALSE(fetch(b, key(2), bytes));
}

TEST_F(Memory, RecentlyUsedDataSurvivesAndCountsOverCap) {
  const int64_t bytes = settings(1, 60000);
  const int32_t evictions = cu::accounts().holdEvictions.load();
  const int32_t overCap = cu::accounts().overCap.load();
  cu::HoldSlot a(0), b(0);
  a.store(nullptr, key(1), frame(bytes, 1), bytes, true);
  b.store(nullptr, key(2), frame(bytes, 2), bytes, true);
  EXPECT_EQ(cu::accounts().holdEvictions.load(), evictions);
  EXPECT_GT(cu::accounts().overCap.load(), overCap);
  EXPECT_TRUE(fetch(a, key(1), bytes));
  EXPECT_TRUE(fetch(b, key(2), bytes));
}

TEST_F(Memory, OnlyDroppableUploadsAreEvicted) {
  const std::vector<unsigned char> host(size_t(settings(1, 0) * 2 / 3), 3);  // three go over
  std::atomic<void*> kept{cu::uploadTracked(host.data(), host.size(), false)};
  std::atomic<void*> dropped{cu::uploadTracked(host.data(), host.size(), false)};
  std::atomic<void*> ownerless{cu::uploadTracked(host.data(), host.size(), false)};
  ASSERT_TRUE(kept.load() && dropped.load() && ownerless.load());
  cu::markCached(&kept, false);    // e.g. a transition's picture
  cu::markCached(&kept, true);     // later used by a scene: stays not evictable
  cu::markCached(&dropped, true);
  const int32_t evictions = cu::accounts().trackedEvictions.load();
  cu::enforceCap(nullptr);
  EXPECT_EQ(cu::accounts().trackedEvictions.load() - evictions, 1);
  EXPECT_NE(kept.load(), nullptr);
  EXPECT_EQ(dropped.load(), nullptr);  // the owner learns its copy is gone
  EXPECT_TRUE(cu::isTracked(ownerless.load()));
  cu::freeTrackedSlot(&kept);
  cu::freeTracked(ownerless.load());
  EXPECT_EQ(kept.load(), nullptr);
}

TEST_F(Memory, AnEvictedPictureUploadsAgainAndBorrowedPixelsStay) {
  settings(1, 0);
  auto owned = std::make_shared<deduv::Picture>();
  owned->width = 256, owned->height = 256, owned->stride = 1024;
  owned->pixels.assign(size_t(1024) * 256, 200);
  std::vector<unsigned char> lent(size_t(1024) * 256, 100);
  auto borrowed = std::make_shared<deduv::Picture>();
  borrowed->width = 256, borrowed->height = 256, borrowed->stride = 1024;
  borrowed->hostPixels = lent.data();

  const void* b = cu::devicePixels(*borrowed, true);
  const void* o = cu::devicePixels(*owned, true);
  ASSERT_TRUE(b && o);
  EXPECT_EQ(*static_cast<const unsigned char*>(b), 100);
  EXPECT_EQ(*static_cast<const unsigned char*>(o), 200);
  // Push the total over the cap with a droppable newcomer.
  auto big = std::make_shared<deduv::Picture>();
  big->width = 512, big->height = 512, big->stride = 2048;
  big->pixels.assign(size_t(2048) * 512, 1);
  ASSERT_TRUE(cu::devicePixels(*big, true));
  EXPECT_EQ(owned->deviceCopy.load(), nullptr);  // the older droppable copy went
  EXPECT_NE(borrowed->deviceCopy.load(), nullptr);
  const int32_t uploads = cu::accounts().trackedCount.load();
  const void* again = cu::devicePixels(*owned, true);
  ASSERT_TRUE(again);
  EXPECT_EQ(*static_cast<const unsigned char*>(again), 200);
  EXPECT_GE(cu::accounts().trackedCount.load(), uploads);
  // Pictures hand their copies back when they go.
  owned.reset();
  borrowed.reset();
  big.reset();
}

TEST_F(Memory, ADrawingThreadKeepsItsUploadsFromOtherThreads) {
  const int64_t bytes = settings(1, 0);
  std::vector<unsigned char> host(size_t(bytes), 1);
  std::atomic<void*> inUse{cu::uploadTracked(host.data(), host.size(), false)};
  cu::markCached(&inUse, true);
  cu::HoldSlot other(0);
  void* src = frame(bytes, 4);
  {
    // While a render holds the render mutex, another thread's store may only
    // free holds, never the uploads the render reads.
    std::lock_guard<std::mutex> render(cu::renderMutex());
    std::thread t([&] { other.store(nullptr, key(1), src, bytes, true); });
    t.join();
    EXPECT_NE(inUse.load(), nullptr);
  }
  cu::enforceCap(nullptr);  // no render now: the old upload may go
  EXPECT_EQ(inUse.load(), nullptr);
}

TEST(MemorySettings, CapAndIdleFromTheEnvironment) {
  cu::setExecutionForTesting(cu::ExecutionMode::cpu);
  struct Case {
    const char* cap;
    const char* idle;
    int64_t capBytes, idleMs;
  };
  const Case cases[] = {
      {"64", "250", 64 * kMiB, 250},
      {"0", "0", 0, 0},
      {"-5", "-1", 0, 0},
      {"", "", int64_t(1) << 30, 1000},  // empty: unset; the CPU mode reports plenty of memory
      {nullptr, nullptr, int64_t(1) << 30, 1000},
  };
  for (const Case& c : cases) {
    if (c.cap) ::setenv("VELLORA_SUITE_HOLD_CAP_MB", c.cap, 1);
    else ::unsetenv("VELLORA_SUITE_HOLD_CAP_MB");
    if (c.idle) ::setenv("VELLORA_SUITE_HOLD_IDLE_MS", c.idle, 1);
    else ::unsetenv("VELLORA_SUITE_HOLD_IDLE_MS");
    cu::resetMemorySettingsForTesting();
    EXPECT_EQ(cu::holdCapBytes(), c.capBytes) << (c.cap ? c.cap : "unset");
    EXPECT_EQ(cu::holdIdleMs(), c.idleMs);
    ::setenv("VELLORA_SUITE_HOLD_CAP_MB", "7", 1);  // read once: later changes do not count
    EXPECT_EQ(cu::holdCapBytes(), c.capBytes);
  }
  ::unsetenv("VELLORA_SUITE_HOLD_CAP_MB");
  ::unsetenv("VELLORA_SUITE_HOLD_IDLE_MS");
  cu::resetMemorySettingsForTesting();
  const cu::GpuStats s = cu::snapshotStats(false);
  EXPECT_EQ(s.deviceFreeBytes, -1);
  EXPECT_EQ(s.deviceTotalBytes, -1);
  EXPECT_GT(cu::snapshotStats(true).deviceTotalBytes, 0);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
