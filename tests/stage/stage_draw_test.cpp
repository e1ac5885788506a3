// Frames of small hand-built stage plans.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "deduv/asset_root.h"
#include "deduv/flat_frame.h"
#include "deduv/pixel/stage_pixel.h"
#include "deduv/tiles.h"
#include "deduv/worker_pool.h"
#include "platform/picture_codec.h"
#include "scene/stage_bins.h"
#include "scene/stage_demo.h"
#include "scene/stage_plan.h"
#include "scene/stage_shadow_cache.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using deduv::V3;

constexpr int kW = 64, kH = 36;

class Stage : public ::testing::Test {
protected:
  static void SetUpTestSuite() { deduv::setAssetRoot(std::string(VELLORA_RESOURCES) + "/tiles"); }
};

// A camera at (0, 0.5, 3) looking at (0, 0.4, 0), a sky, no light.
deduv::StagePlan tinyPlan(int w = kW, int h = kH) {
  deduv::StagePlan plan;
  deduv::StageLook look;
  look.eye = V3{0, 0.5, 3};
  look.target = V3{0, 0.4, 0};
  look.focus = 3;
  deduv::setStageCamera(plan, w, h, look);
  plan.skyOn = 1;
  plan.skyTop = deduv::StageF3{0.2f, 0.35f, 0.8f};
  plan.skyHorizon = deduv::StageF3{0.9f, 0.7f, 0.5f};
  plan.background = deduv::StageF3{0.3f, 0.3f, 0.3f};
  plan.fillSky = deduv::StageF3{0.5f, 0.5f, 0.55f};
  plan.fillGround = deduv::StageF3{0.2f, 0.18f, 0.15f};
  plan.vignette = 0.4f;
  plan.grain = 0.05f;
  plan.seed = 3;
  return plan;
}

// A quad across the middle of the view at depth z (the camera is at z = 3).
deduv::StageQuad facing(double z, double half = 0.5) {
  return deduv::makeStageQuad(V3{-half, 0.45 - half, z}, V3{2 * half, 0, 0}, V3{0, 2 * half, 0});
}

deduv::StageQuad unlit(deduv::StageQuad q, float r, float g, float b, float opacity = 1) {
  q.flags |= deduv::kStagePlain | deduv::kStageUnlit;
  q.r = r, q.g = g, q.b = b;
  q.opacity = opacity;
  return q;
}

std::vector<float> draw(deduv::StagePlan plan, deduv::WorkerPool& pool) {
  deduv::binStagePlan(plan);
  const int w = int(plan.width), h = int(plan.height);
  std::vector<float> image(size_t(w) * h * 4, -1.0f);
  deduv::ImageWindow win;
  win.pixels = image.data();
  win.x1 = w, win.y1 = h, win.stride = w * 4;
  plan.draw(win, deduv::RenderRect{0, 0, w, h}, pool);
  return image;
}

std::vector<float> draw(const deduv::StagePlan& plan) { return draw(plan, deduv::workerPool()); }

// A draw of a binned plan, with its pass timers and shadow tile counts.
std::vector<float> drawCounted(const deduv::StagePlan& binned, deduv::StagePassTimes& times) {
  const int w = int(binned.width), h = int(binned.height);
  std::vector<float> image(size_t(w) * h * 4, -1.0f);
  deduv::ImageWindow win;
  win.pixels = image.data();
  win.x1 = w, win.y1 = h, win.stride = w * 4;
  deduv::StagePlan copy = binned;
  copy.draw(win, deduv::RenderRect{0, 0, w, h}, deduv::workerPool(), &times);
  return image;
}

const float* at(const std::vector<float>& image, int w, int x, int y) { return &image[(size_t(y) * w + x) * 4]; }

std::vector<unsigned char> bytesTopFirst(const std::vector<float>& image, int w, int h) {
  std::vector<unsigned char> rgb(size_t(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) {
        const float v = at(image, w, x, h - 1 - y)[c];
        rgb[(size_t(y) * w + x) * 3 + c] = (unsigned char)(int(std::min(std::max(v, 0.0f), 1.0f) * 255.0f + 0.5f));
      }
  return rgb;
}

// Compares with the golden PNG (or rewrites it), within 1/255 a channel.
void matchesGolden(const std::vector<float>& image, int w, int h, const std::string& name) {
  const std::string path = std::string(VELLORA_STAGE_GOLDEN_DIR) + "/" + name + ".png";
  const std::vector<unsigned char> rgb = bytesTopFirst(image, w, h);
  std::string error;
  if (std::getenv("VELLORA_UPDATE_GOLDEN")) {
    ASSERT_TRUE(codec::writePngFile(path, rgb.data(), w, h, 3, 8, &error)) << error;
    return;
  }
  codec::DecodeOptions options;
  options.channels = 3;
  codec::Decoded golden;
  ASSERT_TRUE(codec::decodeFile(path, options, &golden, &error)) << error;
  ASSERT_EQ(golden.width, w);
  ASSERT_EQ(golden.height, h);
  int worst = 0;
  for (size_t i = 0; i < rgb.size(); ++i) worst = std::max(worst, std::abs(int(rgb[i]) - int(golden.pixels[i])));
  EXPECT_LE(worst, 1) << name;
}

// The same plan lit by a spot lamp in front and above, on a floor.
deduv::StagePlan lampPlan() {
  deduv::StagePlan plan = tinyPlan();
  plan.lampKind = 1;
  plan.shadows = 1;
  plan.perspective = 1;
  plan.shadowSize = 256;
  plan.shadowTiles = 32;
  const V3 pos{-0.8, 1.6, 1.2}, target{0, 0.1, -0.2};
  const V3 dir = deduv::normalize(target - pos);
  plan.lightPos = deduv::toF3(pos);
  plan.lightDir = deduv::toF3(dir);
  const V3 right = deduv::normalize(deduv::cross(dir, V3{0, 1, 0}));
  plan.lightRight = deduv::toF3(right);
  plan.lightUp = deduv::toF3(deduv::cross(right, dir));
  plan.cosOuter = float(std::cos(40 * 3.14159265 / 180)), plan.cosInner = float(std::cos(12 * 3.14159265 / 180));
  plan.lampColor = deduv::StageF3{2.0f, 1.8f, 1.5f};
  plan.lightFalloff = 1.1f;
  plan.lightRef = float(deduv::length(target - pos));
  plan.shadowScale = float(std::tan((40 + 4) * 3.14159265 / 180));
  plan.shadowBias = 0.0015f;
  plan.shadowSoftRadius = 3;
  deduv::StageQuad floor = deduv::makeStageQuad(V3{-2, 0, 2}, V3{4, 0, 0}, V3{0, 0, -4});
  floor.flags = deduv::kStagePlain;
  floor.r = 0.8f, floor.g = 0.7f, floor.b = 0.55f;
  deduv::StageQuad card = deduv::makeStageQuad(V3{-0.3, 0.0, 0.2}, V3{0.6, 0, -0.1}, V3{0, 0.5, 0});
  card.flags = deduv::kStagePlain;
  card.r = 0.9f, card.g = 0.3f, card.b = 0.25f;
  plan.items = {floor, card};
  return plan;
}

TEST_F(Stage, SmallFramesMatchTheirGoldens) {
  deduv::StagePlan fillOnly = lampPlan();
  fillOnly.lampKind = 0;  // the fill alone, though the plan asks for shadows
  const struct {
    const char* name;
    deduv::StagePlan plan;
  } cases[] = {
      {"empty-sky", tinyPlan()},
      {"lamp-shadow", lampPlan()},
      {"fill-only", fillOnly},
      {"demo-set", deduv::stageDemoPlan(kW, kH)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    matchesGolden(draw(c.plan), kW, kH, c.name);
  }
}

TEST_F(Stage, AnEmptyPlanIsTheSkyToneMappedVignettedAndGrained) {
  deduv::StagePlan plan = tinyPlan();
  plan.vignette = 0, plan.grain = 0;
  deduv::binStagePlan(plan);
  const std::vector<float> plain = draw(plan);
  // Each pixel: the sky colour of its ray through the finish, at depth 1e4.
  for (int y : {0, 17, 35})
    for (int x : {0, 10, 63}) {
      const deduv::StageF3 sky = deduv::skyColour(plan, deduv::pixelRay(plan, x + 0.5f, y + 0.5f));
      EXPECT_NEAR(at(plain, kW, x, y)[0], deduv::toneMap(sky.x), 1e-6) << x << "," << y;
      EXPECT_NEAR(at(plain, kW, x, y)[2], deduv::toneMap(sky.z), 1e-6) << x << "," << y;
      EXPECT_EQ(at(plain, kW, x, y)[3], 1.0f);
      const std::vector<int> starts(size_t(plan.tileCols) * plan.tileRows + 1, 0);
      deduv::StageSources src{};
      src.tileStarts = starts.data();
      float px[4];
      deduv::stageMainPixel(plan, src, x + 0.5f, y + 0.5f, px);
      EXPECT_EQ(px[3], 1e4f);
    }
  // Without a sky, vignette 0 and grain 0 give one colour everywhere.
  deduv::StagePlan flat = plan;
  flat.skyOn = 0;
  const std::vector<float> uniform = draw(flat);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) ASSERT_EQ(at(uniform, kW, x, y)[1], deduv::toneMap(flat.background.y)) << x << "," << y;
  // Grain and vignette change it, the same way every time.
  plan.vignette = 0.4f, plan.grain = 0.05f;
  const std::vector<float> grained = draw(plan);
  EXPECT_NE(grained, plain);
  EXPECT_EQ(draw(plan), grained);
  EXPECT_LT(at(grained, kW, 0, 0)[2], at(plain, kW, 0, 0)[2] - 0.02f);  // corner darkened
}

TEST_F(Stage, ItemsThatMustNotShowLeaveTheEmptyFrame) {
  const std::vector<float> empty = draw(tinyPlan());
  const struct {
    const char* name;
    deduv::StageQuad q;
  } cases[] = {
      // Its plane holds the eye: every ray meets it at distance 0.
      {"through the eye", unlit(deduv::makeStageQuad(V3{0, -1, 2}, V3{0, 3, 0}, V3{0, 0, 4}), 1, 0, 0)},
      // Nearer than the near distance: 0.005 in front of the eye.
      {"too near", unlit(deduv::makeStageQuad(V3{-1, -1, 2.995}, V3{2, 0, 0}, V3{0, 3, 0}), 1, 0, 0)},
      {"opacity 0.001", unlit(facing(0), 1, 0, 0, 0.001f)},
  };
  for (const auto& c : cases) {
    deduv::StagePlan plan = tinyPlan();
    plan.items = {c.q};
    EXPECT_EQ(draw(plan), empty) << c.name;
  }
  // 0.02 in front of the eye it shows; at opacity 0.003 too.
  deduv::StagePlan plan = tinyPlan();
  plan.items = {unlit(deduv::makeStageQuad(V3{-1, -1, 2.98}, V3{2, 0, 0}, V3{0, 3, 0}), 1, 0, 0)};
  EXPECT_NE(draw(plan), empty);
  plan.items = {unlit(facing(0), 1, 0, 0, 0.003f)};
  EXPECT_NE(draw(plan), empty);
}

TEST_F(Stage, AnItemWithoutASlotShowsNoSlotsTexture) {
  // 1024 slots, the last one an opaque sheet: an item without a slot must
  // not pick up the last slot's texture.
  deduv::StagePlan plan = tinyPlan();
  plan.textureSlots.resize(deduv::kMaxStageItems);
  for (size_t i = 0; i < plan.textureSlots.size(); ++i) plan.textureSlots[i].key = "no-slot-test-" + std::to_string(i);
  deduv::StageTextureSlot& last = plan.textureSlots.back();
  last.frame.bake(deduv::FlatFrame{}, 0, 24, 8, 8);
  last.x1 = last.width = 8, last.y1 = last.height = 8;
  deduv::StageQuad sampled = facing(0);
  sampled.flags = deduv::kStageUnlit;
  sampled.slot = deduv::kMaxStageItems - 1;
  sampled.texWidth = sampled.texHeight = 8, sampled.texLevels = 4;
  plan.items = {sampled};
  const std::vector<float> empty = draw(tinyPlan());
  EXPECT_NE(draw(plan), empty);  // the last slot's texture is opaque
  // Slot 0 (empty) keeps the textures fetched.
  deduv::StageQuad other = facing(-1);
  other.slot = 0;
  plan.items.push_back(other);
  plan.items[0].slot = -1;
  plan.items[0].texWidth = plan.items[0].texHeight = 0, plan.items[0].texLevels = 1;
  EXPECT_EQ(draw(plan), empty);
}

TEST(StagePixel, ARaySeenEdgeOnNeverHits) {
  // The ray runs inside the quad's plane, across its middle.
  const deduv::StageQuad q = deduv::makeStageQuad(V3{0, 0, 0}, V3{1, 0, 0}, V3{0, 1, 0});
  deduv::StageHit hit;
  EXPECT_FALSE(deduv::hitQuad(q, deduv::StageF3{-1, 0.5f, 0}, deduv::StageF3{1, 0, 0}, hit));
  EXPECT_TRUE(deduv::hitQuad(q, deduv::StageF3{0.5f, 0.5f, 1}, deduv::StageF3{0, 0, -1}, hit));
  EXPECT_FLOAT_EQ(hit.e, 1);
  EXPECT_FLOAT_EQ(hit.u, 0.5f);
  // A triangle keeps only u + v <= 1, a disc only its inscribed circle.
  deduv::StageQuad t = q;
  t.flags = deduv::kStageTriangle;
  EXPECT_FALSE(deduv::hitQuad(t, deduv::StageF3{0.7f, 0.7f, 1}, deduv::StageF3{0, 0, -1}, hit));
  t.flags = deduv::kStageDisc;
  EXPECT_FALSE(deduv::hitQuad(t, deduv::StageF3{0.05f, 0.05f, 1}, deduv::StageF3{0, 0, -1}, hit));
  EXPECT_TRUE(deduv::hitQuad(t, deduv::StageF3{0.5f, 0.95f, 1}, deduv::StageF3{0, 0, -1}, hit));
}

TEST_F(Stage, OnlyTheNearestEightHitsCount) {
  // Nine half-opaque unlit layers; the ninth (farthest) red. Eight layers
  // leave 1/256 of the sky, so a ninth would still show.
  deduv::StagePlan eight = tinyPlan();
  eight.vignette = 0, eight.grain = 0;
  for (int i = 0; i < 8; ++i) eight.items.push_back(unlit(facing(1.0 - 0.1 * i), 0.2f, 0.6f, 0.3f, 0.5f));
  deduv::StagePlan nine = eight;
  nine.items.push_back(unlit(facing(0.0), 1, 0, 0, 0.5f));
  deduv::StagePlan nineFirst = eight;  // the red one listed first: order of listing does not matter
  nineFirst.items.insert(nineFirst.items.begin(), unlit(facing(0.0), 1, 0, 0, 0.5f));
  const std::vector<float> a = draw(eight);
  EXPECT_EQ(draw(nine), a);
  EXPECT_EQ(draw(nineFirst), a);
  deduv::StagePlan seven = eight;
  seven.items.pop_back();
  seven.items.push_back(unlit(facing(0.0), 1, 0, 0, 0.5f));
  EXPECT_NE(draw(seven), a);
}

TEST_F(Stage, ASharpItemIsNeitherFoggedNorBlurred) {
  deduv::StagePlan clear = tinyPlan();
  clear.items = {unlit(facing(-6, 2), 0.9f, 0.5f, 0.2f)};
  clear.items[0].flags |= deduv::kStageSharp;
  deduv::StagePlan hazy = clear;
  hazy.fogNear = 1, hazy.fogFar = 4;   // the quad lies 9 away: wholly fogged if it were
  hazy.aperture = 40, hazy.focus = 2;  // and far out of focus
  const std::vector<float> a = draw(clear), b = draw(hazy);
  for (int y = 12; y < 24; ++y)
    for (int x = 24; x < 40; ++x)
      for (int c = 0; c < 3; ++c) ASSERT_NEAR(at(a, kW, x, y)[c], at(b, kW, x, y)[c], 1e-5) << x << "," << y;
  // Without the flag it is fogged to the background.
  hazy.items[0].flags &= ~deduv::kStageSharp;
  EXPECT_NE(draw(hazy), b);
}

TEST_F(Stage, BloomRadiusBelowOneCellStillBlursOverThreeTaps) {
  deduv::StageParams P;
  P.bloomCols = 5, P.bloomRows = 1, P.bloomRadius = 0.1f;
  EXPECT_EQ(deduv::bloomTaps(0.1f), 1);
  std::vector<float> grid(5 * 4, 0.0f);
  grid[2 * 4] = 1;  // one lit cell in the middle
  float out[4];
  deduv::bloomBlur(P, grid.data(), 1, 0, 1, 0, out);
  EXPECT_GT(out[0], 0.0f);  // the neighbour gets some
  deduv::bloomBlur(P, grid.data(), 0, 0, 1, 0, out);
  EXPECT_EQ(out[0], 0.0f);  // two cells away nothing
  EXPECT_EQ(deduv::bloomTaps(20.0f), 48);
}

TEST_F(Stage, PointsOutsideTheShadowMapAreLit) {
  deduv::StagePlan plan = lampPlan();
  plan.perspective = 0;  // a sun straight down over a 1 x 1 square
  plan.lightPos = deduv::StageF3{0, 10, 0};
  plan.lightDir = deduv::StageF3{0, -1, 0};
  plan.lightRight = deduv::StageF3{1, 0, 0};
  plan.lightUp = deduv::StageF3{0, 0, -1};
  plan.shadowScale = 1;
  plan.shadowSize = 8;
  std::vector<float> map(64, 0.0f);  // every texel a caster right at the light
  float spiral[2 * deduv::kSpiralTaps];
  deduv::fillGoldenSpiral(spiral);
  EXPECT_EQ(deduv::shadowLookup(plan, map.data(), nullptr, spiral, deduv::StageF3{0.2f, 0, 0.3f}, 0), 0.0f);
  EXPECT_EQ(deduv::shadowLookup(plan, map.data(), nullptr, spiral, deduv::StageF3{1.5f, 0, 0}, 0), 1.0f);
  plan.shadows = 0;
  EXPECT_EQ(deduv::shadowLookup(plan, map.data(), nullptr, spiral, deduv::StageF3{0.2f, 0, 0.3f}, 0), 1.0f);
}

// A lookup the map's blocks settle finds what its taps would: over a map
// with open sky (no caster), a flat caster, a ragged caster edge and cut-short
// blocks at the far edges, for points in front of, level with and behind
// the casters, under a sun and a lamp, with soft radii from none to wider
// than a block.
TEST(StageShadowBlocks, SettleALookupOnlyWhereEveryTapAgrees) {
  constexpr int S = 100;
  std::vector<float> map(size_t(S) * S);
  for (int y = 0; y < S; ++y)
    for (int x = 0; x < S; ++x) {
      float m = 1e30f;                                                  // open sky
      if (x >= 35 && x < 70) m = 4.0f;                                  // a flat caster
      if (x >= 70 || (x >= 30 && x < 35 && (x + y) % 3 == 0)) m = 3.0f + 0.02f * float((x * 7 + y * 13) % 50);
      map[size_t(y) * S + x] = m;
    }
  const int across = deduv::shadowBlocksAcross(S);
  ASSERT_EQ(across, 13);
  std::vector<float> blocks(size_t(across) * across * 2);
  for (int by = 0; by < across; ++by)
    for (int bx = 0; bx < across; ++bx)
      deduv::shadowBlockSummary(map.data(), S, bx, by, &blocks[(size_t(by) * across + bx) * 2]);
  float spiral[2 * deduv::kSpiralTaps];
  deduv::fillGoldenSpiral(spiral);

  const struct {
    int perspective;
    float softRadius;
  } lights[] = {{0, 0.0f}, {0, 3.5f}, {0, 11.0f}, {1, 3.5f}, {1, -2.0f}};
  for (const auto& light : lights) {
    SCOPED_TRACE(testing::Message() << "perspective " << light.perspective << ", soft radius " << light.softRadius);
    deduv::StageParams P;
    P.shadows = 1, P.shadowSize = S, P.perspective = light.perspective;
    P.lightPos = deduv::StageF3{0, 0, 0}, P.lightDir = deduv::StageF3{0, 0, 1};
    P.lightRight = deduv::StageF3{1, 0, 0}, P.lightUp = deduv::StageF3{0, 1, 0};
    P.shadowScale = 0.8f, P.shadowBias = 0.004f, P.shadowSoftRadius = light.softRadius;
    int settled[2] = {0, 0}, read = 0;
    for (const float r : {1.0f, 3.2f, 3.9f, 4.0f, 4.05f, 6.0f}) {
      for (float mx = -1.3f; mx < S + 1.5f; mx += 0.83f)
        for (float my = -1.1f; my < S + 1.5f; my += 2.9f)
          for (const float slope : {0.0f, 1.5f}) {
            const float t = light.perspective ? r * P.shadowScale : P.shadowScale;
            const deduv::StageF3 point{(mx / S - 0.5f) * 2.0f * t, (my / S - 0.5f) * 2.0f * t, r};
            const float withBlocks = deduv::shadowLookup(P, map.data(), blocks.data(), spiral, point, slope);
            const float tapsOnly = deduv::shadowLookup(P, map.data(), nullptr, spiral, point, slope);
            ASSERT_EQ(withBlocks, tapsOnly) << "r " << r << " at " << mx << ", " << my;
            const float bias = (slope * 3.0f + 1.0f) * P.shadowBias * (light.perspective ? r : 1.0f);
            const int d = mx >= 0 && mx <= S && my >= 0 && my <= S
                              ? deduv::shadowBlocksDecide(P, blocks.data(), mx, my, r, bias)
                              : 2;
            if (d == 0 || d == 1) ++settled[d];
            if (d == -1) ++read;
          }
    }
    // Wholly shadowed, wholly lit and mixed lookups all came up.
    EXPECT_GT(settled[0], 0);
    EXPECT_GT(settled[1], 0);
    EXPECT_GT(read, 0);
  }
}

TEST_F(Stage, ThreadCountsAndRepeatsGiveTheSameBytes) {
  const deduv::StagePlan plan = deduv::stageDemoPlan(96, 54);
  deduv::WorkerPool one(1), two(2), eight(8);
  const std::vector<float> a = draw(plan, one);
  EXPECT_EQ(draw(plan, two), a);
  EXPECT_EQ(draw(plan, eight), a);
  EXPECT_EQ(draw(plan, eight), a);
}

TEST_F(Stage, OnlyTheWindowInsideTheImageAndThePlanIsWritten) {
  const deduv::StagePlan plan = deduv::stageDemoPlan(kW, kH);
  const std::vector<float> whole = draw(plan);
  // An image whose bounds start at (10, 5) and reach past the plan, a window across both.
  const int bx0 = 10, by0 = 5, bx1 = 80, by1 = 30, stride = (bx1 - bx0) * 4 + 8;
  std::vector<float> image(size_t(by1 - by0) * stride, -7.0f);
  deduv::ImageWindow win;
  win.pixels = image.data();
  win.x0 = bx0, win.y0 = by0, win.x1 = bx1, win.y1 = by1, win.stride = stride;
  deduv::StagePlan copy = plan;
  copy.draw(win, deduv::RenderRect{20, 0, 100, 12}, deduv::workerPool());
  for (int y = by0; y < by1; ++y)
    for (int x = bx0; x < bx1; ++x) {
      const float* p = &image[size_t(y - by0) * stride + size_t(x - bx0) * 4];
      const bool inside = x >= 20 && x < kW && y < 12;
      for (int c = 0; c < 4; ++c)
        ASSERT_EQ(p[c], inside ? at(whole, kW, x, y)[c] : -7.0f) << x << "," << y << " " << c;
    }
}

TEST_F(Stage, BadBinsDrawTheEmptyFrameInsteadOfReadingAstray) {
  deduv::StagePlan plan = tinyPlan();
  plan.items = {unlit(facing(0), 1, 0, 0)};
  deduv::binStagePlan(plan);
  deduv::StagePlan broken = plan;
  broken.tileItems.assign(broken.tileItems.size(), 7);  // no item 7
  const int w = kW, h = kH;
  std::vector<float> a(size_t(w) * h * 4), b(a.size());
  deduv::ImageWindow win;
  win.x1 = w, win.y1 = h, win.stride = w * 4;
  win.pixels = b.data();
  broken.draw(win, deduv::RenderRect{0, 0, w, h}, deduv::workerPool());
  EXPECT_EQ(b, draw(tinyPlan()));
  win.pixels = a.data();
  plan.draw(win, deduv::RenderRect{0, 0, w, h}, deduv::workerPool());
  EXPECT_NE(a, b);
}

// The lamp plan at 320 x 180 with its map cut into 32 x 32 tiles, binned;
// `cardX` moves the red card along x.
deduv::StagePlan lampPlanBinned(double cardX = 0) {
  deduv::StagePlan plan = lampPlan();
  deduv::setStageCamera(plan, 320, 180, deduv::StageLook{V3{0, 0.5, 3}, V3{0, 0.4, 0}, 45, 3, 0});
  plan.shadowSize = 512;
  plan.items[1].origin.x += float(cardX);
  deduv::binStagePlan(plan);
  return plan;
}

TEST_F(Stage, AKeptShadowMapRedrawsOnlyTheTilesWhoseCastersChanged) {
  const deduv::StagePlan still = lampPlanBinned(), moved = lampPlanBinned(0.12);
  deduv::StagePassTimes t;
  deduv::stageShadowCache().clear();
  const std::vector<float> coldMoved = drawCounted(moved, t);
  const int seen = t.shadowTilesDrawn;
  ASSERT_GT(seen, 0);
  EXPECT_EQ(t.shadowTilesKept, 0);
  EXPECT_EQ(seen + t.shadowTilesUnseen, 32 * 32);

  deduv::stageShadowCache().clear();
  const std::vector<float> first = drawCounted(still, t);
  EXPECT_EQ(t.shadowTilesDrawn, seen);
  // The same frame again draws no texel.
  EXPECT_EQ(drawCounted(still, t), first);
  EXPECT_EQ(t.shadowTilesDrawn, 0);
  EXPECT_EQ(t.shadowTilesKept, seen);
  // The card moved: its old and new tiles only, and the cold draw's bytes.
  EXPECT_EQ(drawCounted(moved, t), coldMoved);
  {
    // The kept map's block bounds follow its redrawn texels.
    std::unique_ptr<deduv::StageShadowMap> map =
        deduv::stageShadowCache().take(deduv::stageLightKey(moved), moved.shadowSize, int(moved.shadowTiles));
    const int across = deduv::shadowBlocksAcross(map->size);
    ASSERT_EQ(map->blocks.size(), size_t(across) * across * 2);
    for (int by = 0; by < across; ++by)
      for (int bx = 0; bx < across; ++bx) {
        float b[2];
        deduv::shadowBlockSummary(map->texels.data(), map->size, bx, by, b);
        ASSERT_EQ(b[0], map->blocks[(size_t(by) * across + bx) * 2]) << bx << ", " << by;
        ASSERT_EQ(b[1], map->blocks[(size_t(by) * across + bx) * 2 + 1]) << bx << ", " << by;
      }
    deduv::stageShadowCache().give(std::move(map));
  }
  EXPECT_GT(t.shadowTilesDrawn, 0);
  EXPECT_LT(t.shadowTilesDrawn, seen / 4);
  EXPECT_EQ(t.shadowTilesDrawn + t.shadowTilesKept, seen);

  // What does not cast leaves the map alone; a new light redraws it all.
  deduv::StagePlan glowing = moved;
  glowing.items[1].glow = 0.5f;  // a glowing card casts no shadow
  deduv::StagePlan recoloured = moved;
  recoloured.items[0].brightness = 1.2f;  // a plain surface's shadow is its shape alone
  recoloured.items[0].r = 0.3f;
  recoloured.items[0].strength = 0.5f;
  deduv::StagePlan turned = moved;
  turned.lightPos.x += 0.05f;
  const struct {
    const char* name;
    const deduv::StagePlan& plan;
    int drawn;  // -1: every seen tile, -2: fewer than a quarter of them
  } cases[] = {{"card glows", glowing, -2}, {"floor recoloured", recoloured, 0}, {"lamp moved", turned, -1}};
  for (const auto& c : cases) {
    deduv::stageShadowCache().clear();
    const std::vector<float> cold = drawCounted(c.plan, t);
    const int coldDrawn = t.shadowTilesDrawn;
    deduv::stageShadowCache().clear();
    drawCounted(moved, t);
    EXPECT_EQ(drawCounted(c.plan, t), cold) << c.name;
    if (c.drawn == -1) EXPECT_EQ(t.shadowTilesDrawn, coldDrawn) << c.name;
    else if (c.drawn == -2) EXPECT_LT(t.shadowTilesDrawn, seen / 4) << c.name;
    else EXPECT_EQ(t.shadowTilesDrawn, c.drawn) << c.name;
  }
}

TEST_F(Stage, DrawsFromManyThreadsShareTheKeptMapsSafely) {
  const deduv::StagePlan plans[2] = {lampPlanBinned(), lampPlanBinned(0.12)};
  std::vector<float> cold[2];
  deduv::StagePassTimes t;
  for (int i = 0; i < 2; ++i) {
    deduv::stageShadowCache().clear();
    cold[i] = drawCounted(plans[i], t);
  }
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int k = 0; k < 4; ++k)
    threads.emplace_back([&, k] {
      deduv::StagePassTimes own;
      for (int i = 0; i < 6; ++i)
        if (drawCounted(plans[(i + k) % 2], own) != cold[(i + k) % 2]) ++wrong;
    });
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_LE(deduv::stageShadowCache().totalBytes(), deduv::kStageShadowCacheBudget);
}

// The light of `plan` at pos looking at target (a lamp or a sun).
void aimLight(deduv::StagePlan& plan, const V3& pos, const V3& target) {
  const V3 dir = deduv::normalize(target - pos);
  plan.lightPos = deduv::toF3(pos);
  plan.lightDir = deduv::toF3(dir);
  const V3 right = deduv::normalize(deduv::cross(dir, V3{0, 1, 0}));
  plan.lightRight = deduv::toF3(right);
  plan.lightUp = deduv::toF3(deduv::cross(right, dir));
}

TEST_F(Stage, TheShadowTilesLeftUndrawnAreOnesNoPixelReads) {
  // Every pixel's main colour must be the one a full map gives.
  deduv::StagePlan sun = lampPlanBinned();  // wide, the camera close on the card
  sun.perspective = 0, sun.lampKind = 2;
  aimLight(sun, V3{0, 0.1, 0} - deduv::normalize(V3{0.45, -0.9, -0.45}) * 40.0, V3{0, 0.1, 0});
  sun.shadowScale = 6, sun.shadowBias = 0.012f;
  deduv::StagePlan lampNear = lampPlanBinned();  // the lamp's plane cuts the floor in view
  aimLight(lampNear, V3{0.5, 0.35, 0.9}, V3{0, 0.25, 0.15});
  deduv::StagePlan lampClose = lampPlanBinned();
  for (deduv::StagePlan* p : {&sun, &lampClose})
    deduv::setStageCamera(*p, 160, 90, deduv::StageLook{V3{0.1, 0.4, 1.2}, V3{0, 0.2, 0}, 40, 1.2, 0});
  deduv::setStageCamera(lampNear, 160, 90, deduv::StageLook{});
  const struct {
    const char* name;
    deduv::StagePlan& plan;
    int unseen;  // at least
  } cases[] = {{"sun", sun, 32 * 32 / 2}, {"lamp, close view", lampClose, 100}, {"lamp among the items", lampNear, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    deduv::StagePlan& plan = c.plan;
    deduv::binStagePlan(plan);
    deduv::StagePassTimes t;
    deduv::stageShadowCache().clear();
    drawCounted(plan, t);
    EXPECT_GE(t.shadowTilesUnseen, c.unseen);
    std::unique_ptr<deduv::StageShadowMap> kept = deduv::stageShadowCache().take(deduv::stageLightKey(plan), 512, 32);

    float spiral[2 * deduv::kSpiralTaps];
    deduv::fillGoldenSpiral(spiral);
    deduv::StageSources src{};
    src.items = plan.items.data();
    src.tileStarts = plan.tileStarts.data();
    src.tileItems = plan.tileItems.data();
    src.shadowStarts = plan.shadowTileStarts.data();
    src.shadowItems = plan.shadowTileItems.data();
    src.spiral = spiral;
    std::vector<float> full(size_t(512) * 512);
    for (int b = 0; b < 512; ++b)
      for (int a = 0; a < 512; ++a) full[size_t(b) * 512 + a] = deduv::shadowTexel(plan, src, a, b);
    const std::vector<float> unshadowed(full.size(), 1e30f);
    int shadowed = 0;
    for (int y = 0; y < 90; ++y)
      for (int x = 0; x < 160; ++x) {
        float want[4], got[4], lit[4];
        src.shadowMap = full.data();
        deduv::stageMainPixel(plan, src, x + 0.5f, y + 0.5f, want);
        src.shadowMap = kept->texels.data();
        deduv::stageMainPixel(plan, src, x + 0.5f, y + 0.5f, got);
        for (int k = 0; k < 4; ++k) ASSERT_EQ(got[k], want[k]) << x << "," << y;
        src.shadowMap = unshadowed.data();
        deduv::stageMainPixel(plan, src, x + 0.5f, y + 0.5f, lit);
        shadowed += lit[0] != want[0];
      }
    EXPECT_GT(shadowed, 100);  // the card's shadow is in view
  }
}

TEST(StageShadowCache, KeepsTheLatestMapsWithinItsBudget) {
  const std::size_t map64 = (64 * 64 + 8 * 8 * 2) * sizeof(float) + 4 * 4 * sizeof(std::uint64_t);
  deduv::StageShadowCache cache(2 * map64 + 100);
  auto a = cache.take(1, 64, 4);
  ASSERT_EQ(a->texels.size(), 64u * 64u);
  ASSERT_EQ(a->drawnBy.size(), 16u);
  ASSERT_EQ(a->blocks.size(), 8u * 8u * 2u);
  a->drawnBy[3] = 77, a->texels[5] = 2.5f;
  cache.give(std::move(a));
  cache.give(cache.take(2, 64, 4));
  EXPECT_EQ(cache.size(), 2u);
  EXPECT_EQ(cache.totalBytes(), 2 * map64);
  // The map of light 1 comes back as it was, and is out of the cache meanwhile.
  auto again = cache.take(1, 64, 4);
  EXPECT_EQ(again->drawnBy[3], 77u);
  EXPECT_EQ(again->texels[5], 2.5f);
  EXPECT_EQ(cache.size(), 1u);
  cache.give(std::move(again));
  // A third light over budget recycles the oldest map of its size, its tiles to be redrawn.
  auto third = cache.take(3, 64, 4);
  EXPECT_EQ(cache.size(), 1u);
  EXPECT_EQ(third->drawnBy[3], 0u);
  cache.give(std::move(third));
  EXPECT_EQ(cache.size(), 2u);
  // A map of another size pushes the oldest out; one past the budget is not kept.
  cache.give(cache.take(4, 32, 4));
  EXPECT_LE(cache.totalBytes(), 2 * map64 + 100);
  cache.give(cache.take(5, 256, 4));
  EXPECT_LE(cache.totalBytes(), 2 * map64 + 100);
  cache.clear();
  EXPECT_EQ(cache.size(), 0u);
  EXPECT_EQ(cache.totalBytes(), 0u);
}

// The finished pixel as the gather was first written: every tap out to the
// neighbourhood's largest radius, each tap's radius from its depth.
void referenceFinalPixel(const deduv::StageParams& P, const std::vector<float>& main, int w, int h, const std::vector<float>& grid,
                         int cols, int rows, const float* spiral, int x, int y, float out[4], bool gather = true) {
  const float* m = &main[(size_t(y) * w + x) * 4];
  float c[3] = {m[0], m[1], m[2]};
  const float z = m[3], c0 = deduv::blurRadius(P, z);
  const int bt = P.blurTile, tc = x / bt, tr = y / bt;
  float v = 0.0f;
  for (int j = -1; j <= 1; ++j)
    for (int i = -1; i <= 1; ++i)
      v = std::max(v, grid[size_t(std::clamp(tr + j, 0, rows - 1)) * cols + std::clamp(tc + i, 0, cols - 1)]);
  if (gather && v >= 0.75f) {
    const int n = int(deduv::clampf(v * v * 0.35f, 12.0f, 64.0f));
    const float rot = deduv::hashFraction(deduv::stageHash(deduv::depthOfFieldBase(P.seed), y, x)) * deduv::kTwoPi;
    const float cr = std::cos(rot), sr = std::sin(rot);
    float s[3] = {c[0], c[1], c[2]}, weight = 1.0f;
    for (int j = 1; j < n; ++j) {
      const float radius = std::sqrt(float(j) / float(n)) * v;
      float ca, sa;
      deduv::spiralTap(spiral, j, cr, sr, ca, sa);
      const int sx = std::clamp(int(float(x) + 0.5f + ca * radius), 0, w - 1);
      const int sy = std::clamp(int(float(y) + 0.5f + sa * radius), 0, h - 1);
      const float* q = &main[(size_t(sy) * w + sx) * 4];
      const float rj = deduv::blurRadius(P, q[3]);
      const float e = (q[3] < z || rj < c0) ? rj : c0;
      const float wj = deduv::smooth01(deduv::clamp01((e - (radius - 1.5f)) / 2.0f));
      for (int i = 0; i < 3; ++i) s[i] += q[i] * wj;
      weight += wj;
    }
    for (int i = 0; i < 3; ++i) c[i] = s[i] / weight;
  }
  for (float& k : c) k *= P.exposure;
  deduv::stageFinish(P, x, y, c, out);
}

TEST_F(Stage, TheGatherStopsOnlyWhereNoFartherTapWeighs) {
  // A sharp card near the eye before a far blurred wall, a blurred card
  // nearer still: sharp beside blurred in front and behind. Up to 20 px
  // the taps stay within the 3 x 3 tiles and stop early; at 40 they don't.
  for (const float maxBlur : {3.0f, 20.0f, 40.0f}) {
    SCOPED_TRACE(maxBlur);
    deduv::StagePlan plan = tinyPlan(160, 90);
    plan.focus = 2.0f, plan.aperture = 60, plan.maxBlur = maxBlur;
    plan.items = {unlit(facing(-4, 3), 0.9f, 0.8f, 0.3f), unlit(facing(1.0, 0.25), 0.2f, 0.3f, 0.9f),
                  unlit(deduv::makeStageQuad(V3{0.2, 0.2, 2.2}, V3{0.3, 0, 0}, V3{0, 0.15, 0}), 0.9f, 0.1f, 0.1f)};
    deduv::binStagePlan(plan);
    const int w = 160, h = 90;
    std::vector<float> main(size_t(w) * h * 4);
    deduv::StageSources src{};
    src.items = plan.items.data();
    src.tileStarts = plan.tileStarts.data();
    src.tileItems = plan.tileItems.data();
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) deduv::stageMainPixel(plan, src, x + 0.5f, y + 0.5f, &main[(size_t(y) * w + x) * 4]);
    const int bt = plan.blurTile, cols = (w + bt - 1) / bt, rows = (h + bt - 1) / bt;
    std::vector<float> grid(size_t(cols) * rows, 0.0f);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        float& g = grid[size_t(y / bt) * cols + x / bt];
        g = std::max(g, deduv::blurRadius(plan, main[(size_t(y) * w + x) * 4 + 3]));
      }
    float spiral[2 * deduv::kSpiralTaps];
    deduv::fillGoldenSpiral(spiral);
    const std::vector<float> image = draw(plan);
    int blurred = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        float want[4], sharp[4];
        referenceFinalPixel(plan, main, w, h, grid, cols, rows, spiral, x, y, want);
        for (int c = 0; c < 3; ++c) ASSERT_EQ(at(image, w, x, y)[c], want[c]) << x << "," << y;
        referenceFinalPixel(plan, main, w, h, grid, cols, rows, spiral, x, y, sharp, false);
        blurred += std::abs(want[0] - sharp[0]) > 0.01f;
      }
    EXPECT_GT(blurred, 200);
  }
}

// The main pixel as first written: every hit's colour taken as it is found,
// every shadow lookup reading its 16 taps.
void referenceMainPixel(const deduv::StageParams& P, deduv::StageSources src, float px, float py, float out[4]) {
  using namespace deduv;
  struct Hit {
    float e;
    int32_t item;
    Rgba colour;
    float rim;
  };
  src.shadowBlocks = nullptr;
  const StageF3 o = P.camPos;
  const StageF3 dir = pixelRay(P, px, py);
  const StageF3 dirX = dir + P.camRight * (2.0f / P.width);
  const StageF3 dirY = dir + P.camUp * (2.0f / P.height);
  const int32_t ts = P.tileSize > 0 ? P.tileSize : 1;
  const int32_t tile = clampIndex(int32_t(py) / ts, 0, P.tileRows - 1) * P.tileCols +
                       clampIndex(int32_t(px) / ts, 0, P.tileCols - 1);
  Hit kept[kStageMaxHits];
  int32_t count = 0;
  for (int32_t k = src.tileStarts[tile]; k < src.tileStarts[tile + 1]; ++k) {
    const int32_t index = src.tileItems[k];
    const StageQuad& q = src.items[index];
    StageHit h{};
    if (!hitQuad(q, o, dir, h) || !(h.e > kStageNear)) continue;
    if (count == kStageMaxHits && !(h.e < kept[count - 1].e)) continue;
    UvDerivs d;
    uvStep(q, o, dirX, h.u, h.v, d.dudx, d.dvdx);
    uvStep(q, o, dirY, h.u, h.v, d.dudy, d.dvdy);
    Rgba c = itemColour(q, src, h.u, h.v, d);
    if (q.flags & kStageEdgeAa) {
      const float f = edgeFade(q, h.u, h.v, d);
      c = Rgba{c.r * f, c.g * f, c.b * f, c.a * f};
    }
    c = Rgba{c.r * q.opacity, c.g * q.opacity, c.b * q.opacity, c.a * q.opacity};
    if (c.a <= 0.002f) continue;
    const float rim = P.backlightOn != 0 && P.rim > 0.0f && q.rimWeight > 0.0f
                          ? edgeRim(q, src, P.rimTop != 0.0f, h.u, h.v)
                          : 0.0f;
    int32_t at = count < kStageMaxHits ? count : kStageMaxHits - 1;
    while (at > 0 && kept[at - 1].e > h.e) {
      kept[at] = kept[at - 1];
      --at;
    }
    kept[at] = Hit{h.e, index, c, rim};
    if (count < kStageMaxHits) ++count;
  }
  const StageF3 sky = P.skyOn != 0.0f ? skyColour(P, dir) : StageF3{0, 0, 0};
  StageF3 behind[kStageMaxHits];
  if (P.backlightOn) {
    StageF3 B = P.backlight * P.backlightBackground + sky;
    for (int32_t k = count - 1; k >= 0; --k) {
      behind[k] = B;
      const StageQuad& q = src.items[kept[k].item];
      if (fabsf(q.normal.y) > 0.7f) continue;
      const float a = kept[k].colour.a;
      const StageF3 c = straightLinear(kept[k].colour);
      B = mul(B, StageF3{q.transmission * a * c.x + (1.0f - a), q.transmission * a * c.y + (1.0f - a),
                         q.transmission * a * c.z + (1.0f - a)});
    }
  }
  const float forwardness = dot(dir, P.camForward);
  StageF3 result{0, 0, 0};
  float A = 0.0f, depth = kStageFarDepth;
  bool depthSet = false;
  for (int32_t k = 0; k < count && A < 0.998f; ++k) {
    const StageQuad& q = src.items[kept[k].item];
    const float a = kept[k].colour.a;
    const StageF3 c = straightLinear(kept[k].colour);
    StageF3 L;
    if (q.flags & kStageUnlit) {
      L = c * q.brightness;
    } else {
      StageF3 n = q.normal;
      if (dot(n, dir) > 0.0f) n = n * -1.0f;
      L = mul(litLight(P, src, n, o + dir * kept[k].e), c) * q.brightness;
    }
    if (P.backlightOn) {
      const float O = q.rimWeight * P.rim * kept[k].rim;
      L = L + mul(c * q.transmission + StageF3{O, O, O}, behind[k]) + c * q.glow;
    } else if (q.glow > 0.0f) {
      L = L + c * q.glow;
    }
    const float viewDepth = kept[k].e * forwardness;
    if (P.fogNear < P.fogFar && !(q.flags & kStageSharp)) {
      const float f = clamp01((viewDepth - P.fogNear) / (P.fogFar - P.fogNear));
      L = L + (P.background - L) * f;
    }
    const float weight = (1.0f - A) * a;
    result = result + L * weight;
    A += weight;
    if (!depthSet && A >= 0.5f) {
      depth = (q.flags & kStageSharp) ? P.focus : viewDepth;
      depthSet = true;
    }
  }
  const float rest = 1.0f - A;
  result = result + (P.skyOn != 0.0f ? sky : P.background) * rest;
  if (P.backlightOn) result = result + P.backlight * (rest * P.backlightBackground);
  out[0] = result.x, out[1] = result.y, out[2] = result.z, out[3] = depth;
}

// The main pixel with its shortcuts (shadow blocks, plain surfaces sampled
// only where seen or shone through, each tile's items nearest first, hits
// behind the covering one left unshaded) against the reference, bit for
// bit: papers over opaque cards, glowing, faded and see-through plain items,
// a translucent wall, stacks of cards, with and without the backlight, lit
// and shadowed. The reference takes the bins as binned, the draw's order.
TEST_F(Stage, TheMainPixelsShortcutsGiveTheReferencesBytes) {
  deduv::StagePlan base = lampPlanBinned();
  base.items[0].strength = 0.4f, base.items[0].tileScale = 3, base.items[0].tileIndex = 2;  // a grained floor
  base.items[1].flags |= deduv::kStageEdgeAa;
  deduv::StageQuad paper = unlit(facing(0.6, 0.2), 0.2f, 0.5f, 0.9f, 0.5f);  // half see-through, over the card
  paper.flags = deduv::kStagePlain;
  deduv::StageQuad glowing = unlit(facing(0.3, 0.1), 1.0f, 0.8f, 0.3f);
  glowing.glow = 1.5f;
  glowing.origin.x += 0.35f;
  deduv::StageQuad wall = deduv::makeStageQuad(V3{-2, 0, -0.8}, V3{4, 0, 0}, V3{0, 2, 0});
  wall.flags = deduv::kStagePlain | deduv::kStageEdgeAa;
  wall.r = 0.7f, wall.g = 0.7f, wall.b = 0.6f, wall.strength = 0.3f, wall.tileScale = 2, wall.tileIndex = 1;
  deduv::StageQuad faint = unlit(facing(1.0, 0.3), 0.9f, 0.9f, 0.9f, 0.001f);  // below what counts as a hit
  base.items.insert(base.items.end(), {paper, glowing, wall, faint});

  deduv::StagePlan lit = base;  // no backlight
  deduv::StagePlan backlit = base;
  backlit.backlightOn = 1, backlit.backlight = deduv::StageF3{1.0f, 0.9f, 0.7f}, backlit.rim = 0.8f;
  backlit.backlightBackground = 0.3f;
  deduv::StagePlan translucent = backlit;  // the wall and the card let light through
  translucent.items[4].transmission = 0.3f, translucent.items[1].transmission = 0.2f;
  deduv::StagePlan sun = translucent;
  sun.perspective = 0, sun.lampKind = 2;
  aimLight(sun, V3{0, 0.1, 0} - deduv::normalize(V3{0.45, -0.9, -0.45}) * 40.0, V3{0, 0.1, 0});
  sun.shadowScale = 3, sun.shadowBias = 0.006f;
  deduv::StagePlan wide = backlit;  // taps reaching over several blocks
  wide.shadowSoftRadius = 14;
  // Ten cards in a stack, listed farthest first, more than a pixel keeps:
  // two at one depth (which is in front decides by item order), faint ones,
  // opaque ones behind see-through ones, one as wide as the view.
  deduv::StagePlan stack = lit;
  for (int i = 0; i < 10; ++i) {
    const double z = -0.5 + 0.1 * (i / 2 * 2);  // pairs at one depth
    deduv::StageQuad card = facing(z, i == 0 ? 3.0 : 0.15 + 0.03 * i);
    card.origin.x += float(0.04 * (i % 3) - 0.04);
    card.flags = deduv::kStagePlain | (i % 4 == 1 ? deduv::kStageEdgeAa : 0);
    card.r = 0.1f * float(i), card.g = 0.9f - 0.08f * float(i), card.b = 0.5f;
    card.opacity = i % 3 == 0 ? 1.0f : (i % 3 == 1 ? 0.45f : 0.999f);
    card.strength = i % 2 ? 0.3f : 0.0f, card.tileScale = 2, card.tileIndex = i % 3;
    stack.items.push_back(card);
  }
  deduv::StagePlan stackBacklit = stack;
  stackBacklit.backlightOn = backlit.backlightOn, stackBacklit.backlight = backlit.backlight;
  stackBacklit.rim = backlit.rim, stackBacklit.backlightBackground = backlit.backlightBackground;
  const struct {
    const char* name;
    deduv::StagePlan& plan;
  } cases[] = {{"no backlight", lit}, {"backlight", backlit}, {"translucent", translucent}, {"sun", sun},
               {"wide soft shadows", wide}, {"stack", stack}, {"stack, backlight", stackBacklit}};
  const deduv::TileLibrary& lib = deduv::tileLibraryWith(0x7u);
  float spiral[2 * deduv::kSpiralTaps];
  deduv::fillGoldenSpiral(spiral);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    deduv::StagePlan& plan = c.plan;
    deduv::binStagePlan(plan);
    deduv::StageSources src{};
    src.items = plan.items.data();
    src.tileStarts = plan.tileStarts.data();
    src.tileItems = plan.tileItems.data();
    src.shadowStarts = plan.shadowTileStarts.data();
    src.shadowItems = plan.shadowTileItems.data();
    src.tileTexels = lib.texels.data();
    src.tileDescs = lib.tiles.data();
    src.spiral = spiral;
    const int S = plan.shadowSize, across = deduv::shadowBlocksAcross(S);
    std::vector<float> map(size_t(S) * S), blocks(size_t(across) * across * 2);
    for (int b = 0; b < S; ++b)
      for (int a = 0; a < S; ++a) map[size_t(b) * S + a] = deduv::shadowTexel(plan, src, a, b);
    for (int by = 0; by < across; ++by)
      for (int bx = 0; bx < across; ++bx)
        deduv::shadowBlockSummary(map.data(), S, bx, by, &blocks[(size_t(by) * across + bx) * 2]);
    src.shadowMap = map.data();
    src.shadowBlocks = blocks.data();
    deduv::StagePlan unshadowed = plan;
    unshadowed.shadows = 0;
    // The shortcuts also take each tile's items in the opposite order.
    std::vector<int> reversed = plan.tileItems;
    for (size_t t = 0; t + 1 < plan.tileStarts.size(); ++t)
      std::reverse(reversed.begin() + plan.tileStarts[t], reversed.begin() + plan.tileStarts[t + 1]);
    deduv::StageSources backwards = src;
    backwards.tileItems = reversed.data();
    int differ = 0, shadowed = 0;
    for (int y = 0; y < int(plan.height); ++y)
      for (int x = 0; x < int(plan.width); ++x) {
        float want[4], got[4], gotBackwards[4], open[4];
        referenceMainPixel(plan, src, x + 0.5f, y + 0.5f, want);
        deduv::stageMainPixel(plan, src, x + 0.5f, y + 0.5f, got);
        deduv::stageMainPixel(plan, backwards, x + 0.5f, y + 0.5f, gotBackwards);
        const bool same = std::memcmp(want, got, sizeof want) == 0 && std::memcmp(want, gotBackwards, sizeof want) == 0;
        if (!same && ++differ <= 5)
          ADD_FAILURE() << x << ", " << y << ": " << got[0] << " " << got[1] << " " << got[2] << " " << got[3]
                        << " (backwards " << gotBackwards[0] << " " << gotBackwards[3] << ") against " << want[0]
                        << " " << want[1] << " " << want[2] << " " << want[3];
        if (x % 7 == 0 && y % 5 == 0) {
          deduv::stageMainPixel(unshadowed, src, x + 0.5f, y + 0.5f, open);
          if (open[0] != got[0]) ++shadowed;
        }
      }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(shadowed, 0);  // some of the frame lies in shadow
  }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
