// Stage texture mip chains and the texture cache.
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "scene/stage_texture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

// Packs a w x h picture with the same value in all four channels and returns the bytes of the
// whole mip chain. The source stride is w * 4 floats, and `levels` is filled in by the call.
std::vector<std::uint8_t> pack(int w, int h, float value, int& levels) {
  std::vector<float> pixels(size_t(w) * h * 4, value);
  std::vector<std::uint8_t> out;
  deduv::makeStageTexture(pixels.data(), w * 4, w, h, out, levels);
  return out;
}

TEST(StageTexture, MipChainsHaveTheirLevelsAndSizes) {
  const struct {
    int w, h, levels;
    size_t bytes;
  } cases[] = {
      {1, 1, 1, 4},
      {5, 3, 4, 60 + 24 + 8 + 4},
      {20000, 1, 14, 0},  // stops at 14 levels, width not yet 1
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.w);
    int levels = 0;
    const std::vector<std::uint8_t> out = pack(c.w, c.h, 0.5f, levels);
    EXPECT_EQ(levels, c.levels);
    // A byte count of 0 means the size isn't checked here; for the 20000 wide picture it is added
    // up after the loop.
    if (c.bytes) {
      EXPECT_EQ(out.size(), c.bytes);
    }
  }
  int levels = 0;
  size_t total = 0;
  // Widths halve rounding up: 20000, 10000, 5000 and so on down to 5 and 3. The 14th level is thus
  // still 3 texels wide, at 4 bytes each and one row high.
  for (int k = 0, w = 20000; k < 14; ++k, w = std::max(1, (w + 1) / 2)) total += size_t(w) * 4;
  EXPECT_EQ(pack(20000, 1, 0.5f, levels).size(), total);
}

TEST(StageTexture, BytesAreClampedAndRoundedAndLevelsAreRoundedMeans) {
  const struct {
    float v;
    int byte;
  } cases[] = {{0.5f, 128}, {-0.2f, 0}, {1.7f, 255}, {0.0f, 0}, {1.0f, 255}};
  // 0.5 * 255 is 127.5 and rounds up to 128; values outside 0 to 1 are clamped instead of wrapping
  // round.
  for (const auto& c : cases) {
    int levels = 0;
    EXPECT_EQ(pack(1, 1, c.v, levels)[0], c.byte) << c.v;
  }
  // 3 x 1: level 1 is 2 x 1, its right texel the mean of one texel only.
  const float px[12] = {0, 0, 0, 0, 1, 1, 1, 1, 0.2f, 0.2f, 0.2f, 0.2f};
  std::vector<std::uint8_t> out;
  int levels = 0;
  deduv::makeStageTexture(px, 12, 3, 1, out, levels);
  ASSERT_EQ(levels, 3);
  // Level 0 takes 3 texels of 4 bytes, so level 1 starts at byte 12, its second texel at 16 and
  // level 2 at 20.
  EXPECT_EQ(out[12], (0 + 255 + 1) / 2);  // 128
  EXPECT_EQ(out[16], 51);
  // The mean is taken from the rounded bytes of the level above: (128 + 51 + 1) / 2 = 90.
  // Averaging the floats 0.5 and 0.2 would give 89.
  EXPECT_EQ(out[20], (128 + 51 + 1) / 2);
}

// Keeps `bytes` equal to the real pixel count, which the thread test checks on each hit.
std::shared_ptr<deduv::StageTexture> texture(size_t bytes) {
  auto t = std::make_shared<deduv::StageTexture>();
  t->pixels.assign(bytes, 0);
  t->bytes = bytes;
  return t;
}

TEST(StageTextureCache, ReplacingAKeyKeepsTheTotal) {
  deduv::StageTextureCache cache(1000);
  deduv::cacheStageTexture(cache, "a", texture(100));
  deduv::cacheStageTexture(cache, "b", texture(200));
  deduv::cacheStageTexture(cache, "a", texture(50));
  // The replaced entry's 100 bytes must come off the total: 100 + 200 - 100 + 50 = 250.
  EXPECT_EQ(cache.totalBytes(), 250u);
  EXPECT_EQ(cache.size(), 2u);
  EXPECT_EQ(cache.find("a")->bytes, 50u);
  EXPECT_EQ(cache.find("missing"), nullptr);
}

TEST(StageTextureCache, EvictsTheLeastRecentlyUsedOtherEntry) {
  {
    // The budget has room for two textures of 100; the third would bring the total to 300, so one
    // has to go.
    deduv::StageTextureCache cache(250);
    deduv::cacheStageTexture(cache, "old", texture(100));
    deduv::cacheStageTexture(cache, "newer", texture(100));
    deduv::cacheStageTexture(cache, "third", texture(100));
    EXPECT_FALSE(cache.holds("old"));
    EXPECT_TRUE(cache.holds("newer"));
    EXPECT_TRUE(cache.holds("third"));
    EXPECT_EQ(cache.totalBytes(), 200u);
  }
  {
    deduv::StageTextureCache cache(250);
    deduv::cacheStageTexture(cache, "old", texture(100));
    deduv::cacheStageTexture(cache, "newer", texture(100));
    ASSERT_TRUE(cache.find("old"));  // now the most recent
    deduv::cacheStageTexture(cache, "third", texture(100));
    EXPECT_TRUE(cache.holds("old"));
    EXPECT_FALSE(cache.holds("newer"));
  }
  {
    // A texture over the whole budget stays alone, and is held on after eviction.
    deduv::StageTextureCache cache(250);
    deduv::cacheStageTexture(cache, "a", texture(100));
    auto held = cache.find("a");
    deduv::cacheStageTexture(cache, "huge", texture(400));
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_TRUE(cache.holds("huge"));
    // The shared pointer keeps the evicted texture alive for whoever still uses it.
    EXPECT_EQ(held->pixels.size(), 100u);
  }
}

TEST(StageTextureCache, ThreadsSharingTheCacheKeepItsTotalRight) {
  deduv::StageTextureCache cache(4000);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&cache, t] {
      for (int i = 0; i < 200; ++i) {
        // 7 and 40 share no factor, so each thread visits all 40 keys five times in its 200
        // rounds, and the threads meet on the same keys.
        const std::string key = std::to_string((i * 7 + t) % 40);
        if (auto hit = cache.find(key)) {
          EXPECT_EQ(hit->pixels.size(), hit->bytes);
        } else {
          // 40 keys of 100 to 140 bytes can need more than the 4000 allowed, so evictions mix with
          // lookups. Two threads may also miss the same key and both store it.
          deduv::cacheStageTexture(cache, key, texture(100 + size_t(i % 5) * 10));
        }
      }
    });
  // The totals are read only after all threads have ended; destroying a thread that was not joined
  // would end the process.
  for (auto& th : threads) th.join();
  EXPECT_LE(cache.totalBytes(), 4000u);
  EXPECT_GE(cache.size(), 1u);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
