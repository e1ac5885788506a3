// The bake cache: which runs bake and when, cells kept while a run moves,
// runs cut off screen, empty cells, baked pictures against live ones, the
// deduv and pictures in the keys, tiles held by frames not yet drawn, the
// purge of old records, and the debug lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "bake_fixture.h"
#include "environment.h"
#include "film/vector/pixel_paint.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using baketest::addShapes;
using baketest::draw;
using baketest::Drawn;
using baketest::live;

// Draws list `frames` times; the frames' bake counts.
std::vector<Drawn> drawFrames(const sl::OpList& list, int frames, int w = 480, int h = 320, sl::Affine view = {}) {
  std::vector<Drawn> out;
  for (int i = 0; i < frames; ++i) out.push_back(draw(list, w, h, view));
  return out;
}

TEST(BakeCache, SmallFramesAndShortRunsAreNeverBaked) {
  struct Case {
    int ops, width, height;
    bool baked;
  } cases[] = {{12, 480, 320, true}, {11, 480, 320, false}, {12, 63, 320, false}, {12, 480, 63, false}};
  double salt = 0.011;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.ops) + " ops, " + std::to_string(c.width) + "x" + std::to_string(c.height));
    sl::OpList list;
    addShapes(list, c.ops, 3, salt += 0.01, 4, 4);
    const auto frames = drawFrames(list, 4, c.width, c.height);
    // The first frame only meets the run.
    EXPECT_EQ(frames[0].bakedOps, 0);
    for (int i = 1; i < 4; ++i) EXPECT_EQ(frames[std::size_t(i)].bakedOps, c.baked ? c.ops : 0) << "frame " << i;
    const Drawn reference = draw(live(list), c.width, c.height);
    baketest::expectClose(frames[3].px, reference.px);
  }
}

TEST(BakeCache, ARunMovingSteadilyKeepsItsCells) {
  sl::OpList list;
  addShapes(list, 12, 4, 0.123, 30, 40);
  for (int frame = 0; frame < 7; ++frame) {
    sl::OpList moved = list;
    for (sl::DrawOp& op : moved.ops) op.xf = sl::Affine::translation(3.0 * frame, 2.0 * frame) * op.xf;
    const Drawn d = draw(moved, 480, 320);
    if (frame == 0) continue;
    EXPECT_EQ(d.bakedOps, 12) << "frame " << frame;
    if (frame >= 2) {
      EXPECT_EQ(d.bakeNew, 0) << "frame " << frame;
    }
    if (frame == 6) baketest::expectClose(d.px, draw(live(moved), 480, 320).px);
  }
}

TEST(BakeCache, ARunSplitsWhereANeighbourStandsStill) {
  // Two tags of one static group: the first drifts, the second stays.
  sl::OpList list;
  addShapes(list, 12, 5, 0.231, 20, 30);
  addShapes(list, 12, 6, 0.232, 20, 160);
  for (int frame = 0; frame < 6; ++frame) {
    sl::OpList moved = list;
    for (std::size_t i = 0; i < 12; ++i) moved.ops[i].xf = sl::Affine::translation(4.0 * frame, 0) * moved.ops[i].xf;
    const Drawn d = draw(moved, 480, 320);
    if (frame < 1) continue;
    EXPECT_EQ(d.bakedOps, 24) << "frame " << frame;
    // Taken as one run, its key would change with every frame.
    if (frame >= 2) {
      EXPECT_EQ(d.bakeNew, 0) << "frame " << frame;
    }
  }
  // Neither half alone is long enough when they cannot join.
  sl::OpList halves;
  addShapes(halves, 8, 7, 0.233, 20, 30);
  addShapes(halves, 8, 8, 0.234, 20, 160);
  for (int frame = 0; frame < 4; ++frame) {
    sl::OpList moved = halves;
    for (std::size_t i = 0; i < 8; ++i) moved.ops[i].xf = sl::Affine::translation(4.0 * frame, 0) * moved.ops[i].xf;
    EXPECT_EQ(draw(moved, 480, 320).bakedOps, 0) << "frame " << frame;
  }
}

TEST(BakeCache, ARunOffScreenLeavesTheList) {
  sl::OpList list;
  addShapes(list, 12, 9, 0.345, 2000, 30);
  sl::DrawOp onScreen = list.ops[0];
  onScreen.staticGroup = 0;
  onScreen.xf = sl::Affine::translation(10, 10);
  list.ops.push_back(onScreen);
  for (int frame = 0; frame < 3; ++frame) {
    sl::OpList baked;
    sl::TileFrame tf;
    const bool changed = sl::bakeStaticItems(list, {}, 480, 320, baked, tf);
    EXPECT_EQ(changed, frame > 0) << "frame " << frame;
    if (frame > 0) {
      ASSERT_EQ(baked.ops.size(), 1u);
      EXPECT_EQ(baked.ops[0].tag, onScreen.tag);
      EXPECT_FALSE(baked.ops[0].fromBake);
      EXPECT_EQ(tf.bakeNew, 0);
    }
  }
}

TEST(BakeCache, ARunLedByAFarShapeDrawsLive) {
  // The run's cells count from its first shape, here far off screen while
  // the rest stand on it: no cell index can reach that far, so the run draws
  // as it is, frame after frame.
  for (const double far : {1e12, 1e300, -1e300}) {
    SCOPED_TRACE(far);
    sl::OpList list;
    addShapes(list, 12, 10, 0.456 + 1e-3 * std::log10(std::fabs(far)) + (far < 0 ? 0.01 : 0), 20, 20);
    list.ops[0].xf = sl::Affine::translation(far, far);
    const auto frames = drawFrames(list, 3);
    for (const Drawn& d : frames) EXPECT_EQ(d.bakedOps, 0);
    baketest::expectClose(frames[2].px, draw(live(list), 480, 320).px);
  }
}

TEST(BakeCache, TransparentCellsAreRememberedEmpty) {
  // Two clusters far apart: the cells between them hold nothing.
  sl::OpList list;
  addShapes(list, 6, 10, 0.456, 10, 20);
  addShapes(list, 6, 10, 0.457, 1100, 20);
  const auto frames = drawFrames(list, 4, 1280, 200);
  EXPECT_EQ(frames[1].bakedOps, 12);
  EXPECT_GT(frames[1].bakeNew, frames[1].bakeCells);
  EXPECT_EQ(frames[2].bakeNew, 0);
  EXPECT_EQ(frames[2].bakeCells, frames[1].bakeCells);
  baketest::expectClose(frames[3].px, draw(live(list), 1280, 200).px);

  sl::OpList clear;
  addShapes(clear, 12, 11, 0.458, 10, 20);
  for (sl::DrawOp& op : clear.ops) op.color.a = 0;
  const auto none = drawFrames(clear, 3);
  EXPECT_EQ(none[1].bakedOps, 12);
  EXPECT_EQ(none[1].bakeCells, 0);
  EXPECT_EQ(none[2].bakeNew, 0);
}

// Every kind of op the bake keeps, under views that scale and turn.
TEST(BakeCache, BakedFramesStayCloseToLiveFrames) {
  sl::OpList list;
  list.background = {0.95f, 0.93f, 0.9f, 1};
  addShapes(list, 24, 12, 0.567, 30, 30);
  sl::DrawOp soft;
  soft.path = sl::rectanglePath(40, 120, 160, 80);
  soft.feather = 4;
  soft.color = {0.2f, 0.5f, 0.3f, 0.8f};
  soft.tag = 12;
  soft.staticGroup = 1;
  sl::DrawOp edge = soft;
  edge.path = sl::rectanglePath(220, 120, 120, 90);
  edge.feather = 0;
  edge.edgeAmount = 0.8f;
  edge.edgeWidth = 3;
  edge.edgeD = 1.5f;
  edge.edgeB = 0.4f;
  sl::DrawOp grad = soft;
  grad.feather = 0;
  grad.path = sl::rectanglePath(40, 220, 300, 50);
  grad.paint = sl::kPaintLinear;
  grad.gradFrom = {40, 220};
  grad.gradTo = {340, 270};
  grad.color2 = {0.9f, 0.2f, 0.1f, 1};
  sl::DrawOp pencil = soft;
  pencil.feather = 0;
  auto line = std::make_shared<sl::Path>();
  line->moveTo(360, 40);
  line->cubicTo(400, 120, 320, 200, 380, 280);
  pencil.path = line;
  pencil.stroke = true;
  pencil.width = 3;
  pencil.strokeStyle = 1;
  pencil.styleParams[0] = 0.6f;
  pencil.pen = 0.8f;
  pencil.seed = 17;
  for (const sl::DrawOp& op : {soft, edge, grad, pencil}) list.ops.push_back(op);

  const sl::Affine views[] = {{}, sl::Affine::scaling(0.8, 0.8),
                              sl::Affine::translation(40, -30) * sl::Affine::rotation(8) * sl::Affine::scaling(1.7, 1.7)};
  for (const sl::Affine& view : views) {
    SCOPED_TRACE(view.a);
    const auto frames = drawFrames(list, 5, 480, 320, view);
    EXPECT_EQ(frames[4].bakedOps, 28);
    EXPECT_EQ(frames[4].bakeNew, 0);
    baketest::expectClose(frames[4].px, draw(live(list), 480, 320, view).px);
  }
}

// Objects built in one fixed place, so that a new one takes a freed one's
// address as an allocator may.
template <class T>
class SamePlace {
 public:
  template <class... Args>
  std::shared_ptr<const T> make(Args&&... args) {
    EXPECT_FALSE(*busy_);
    *busy_ = true;
    T* made = new (storage_) T(std::forward<Args>(args)...);
    auto busy = busy_;
    return std::shared_ptr<const T>(made, [busy](const T* p) {
      p->~T();
      *busy = false;
    });
  }
  bool free() const { return !*busy_; }

 private:
  alignas(T) unsigned char storage_[sizeof(T)];
  std::shared_ptr<bool> busy_ = std::make_shared<bool>(false);
};

std::vector<std::uint8_t> noiseDeduv(int side, unsigned seed) {
  std::vector<std::uint8_t> px(std::size_t(side) * side * 4 * 2);
  std::mt19937 rng(seed);
  for (auto& b : px) b = std::uint8_t(rng() % 256);
  return px;
}

TEST(BakeCache, ANewDeduvRedrawsTheCells) {
  constexpr int kSide = 64;
  sl::OpList list;
  sl::DrawOp sheet;
  sheet.path = sl::rectanglePath(10, 10, 440, 280);
  sheet.color = {0.8f, 0.7f, 0.5f, 1};
  sheet.tag = 13;
  sheet.staticGroup = 1;
  list.ops.push_back(sheet);
  addShapes(list, 14, 13, 0.678, 20, 20);
  for (sl::DrawOp& op : list.ops) {
    op.texKind = 2;
    op.texAmount = 1;
    op.texScale = 0.1;
    op.texAnchored = true;
  }
  list.deduvSize = kSide;
  // A second buffer of its own, and one made where the first one was.
  for (const bool reuseAddress : {false, true}) {
    SCOPED_TRACE(reuseAddress ? "same address" : "another buffer");
    static SamePlace<std::vector<std::uint8_t>> place;
    sl::OpList first = list;
    for (sl::DrawOp& op : first.ops) op.color.b = reuseAddress ? 0.45f : 0.35f;
    first.deduv = place.make(noiseDeduv(kSide, 1));
    const auto before = drawFrames(first, 3);
    ASSERT_EQ(before[2].bakedOps, 15);
    const void* address = first.deduv.get();
    sl::OpList second = first;
    first.deduv.reset();
    second.deduv.reset();
    if (reuseAddress) {
      ASSERT_TRUE(place.free());
      second.deduv = place.make(noiseDeduv(kSide, 2));
      ASSERT_EQ(static_cast<const void*>(second.deduv.get()), address);
    } else {
      second.deduv = std::make_shared<const std::vector<std::uint8_t>>(noiseDeduv(kSide, 2));
    }
    const Drawn after = draw(second, 480, 320);
    EXPECT_GT(after.bakeNew, 0);
    const Drawn reference = draw(live(second), 480, 320);
    baketest::expectClose(after.px, reference.px);
    EXPECT_GT(baketest::distance(before[2].px, reference.px).mean, 6.0) << "the deduv should show";
  }
}

// A texture fixed to the screen slides over a run that stands still while
// the camera pans; cells drawn before the pan must not be shown after it.
TEST(BakeCache, ScreenTexturesFollowThePan) {
  constexpr int kSide = 64;
  sl::OpList list;
  sl::DrawOp sheet;
  sheet.path = sl::rectanglePath(10, 10, 440, 280);
  sheet.color = {0.8f, 0.7f, 0.5f, 1};
  sheet.tag = 14;
  sheet.staticGroup = 1;
  list.ops.push_back(sheet);
  addShapes(list, 14, 14, 0.789, 20, 20);
  for (sl::DrawOp& op : list.ops) {
    op.texKind = 2;
    op.texAmount = 1;
    op.texScale = 0.1;
    op.texAnchored = false;
  }
  list.deduvSize = kSide;
  list.deduv = std::make_shared<const std::vector<std::uint8_t>>(noiseDeduv(kSide, 3));
  const auto before = drawFrames(list, 3);
  ASSERT_EQ(before[2].bakedOps, 15);
  const sl::Affine panned = sl::Affine::translation(-37, -23);
  const Drawn after = drawFrames(list, 3, 480, 320, panned)[2];
  const Drawn reference = draw(live(list), 480, 320, panned);
  baketest::expectClose(after.px, reference.px);
}

TEST(BakeCache, APictureMadeWhereAnOldOneWasIsNotTakenForIt) {
  static SamePlace<sl::ImageRGBA> place;
  auto picture = [](std::uint8_t r, std::uint8_t g) {
    sl::ImageRGBA img;
    img.width = img.height = 8;
    for (int i = 0; i < 64; ++i) img.pixels.insert(img.pixels.end(), {r, g, 40, 255});
    return img;
  };
  sl::OpList list;
  addShapes(list, 12, 14, 0.789, 20, 20);
  sl::DrawOp pic;
  pic.path = sl::rectanglePath(0, 0, 8, 8);
  pic.xf = sl::Affine::translation(40, 120) * sl::Affine::scaling(10, 10);
  pic.paint = sl::kPaintPicture;
  pic.color = {1, 1, 1, 1};
  pic.tag = 14;
  pic.staticGroup = 1;
  list.ops.push_back(pic);
  list.ops.back().picture = place.make(picture(250, 10));
  const auto before = drawFrames(list, 3);
  ASSERT_EQ(before[2].bakedOps, 13);
  const void* address = list.ops.back().picture.get();
  // The prep keeps the pictures of its last few frames; give it enough
  // others to forget this one, then let go.
  for (int k = 0; k < 12; ++k) {
    sl::OpList other;
    sl::DrawOp otherPic = pic;
    otherPic.staticGroup = 0;
    otherPic.xf = sl::Affine::scaling(4, 4);
    otherPic.picture = std::make_shared<const sl::ImageRGBA>(picture(std::uint8_t(k), 0));
    other.ops.push_back(otherPic);
    draw(other, 64, 64);
  }
  list.ops.back().picture.reset();
  ASSERT_TRUE(place.free());
  list.ops.back().picture = place.make(picture(10, 250));
  ASSERT_EQ(static_cast<const void*>(list.ops.back().picture.get()), address);
  // Drawn live while the new picture is met, then baked anew.
  const auto after = drawFrames(list, 3);
  const Drawn reference = draw(live(list), 480, 320);
  EXPECT_EQ(after[2].bakedOps, 13);
  for (const Drawn& d : after) baketest::expectClose(d.px, reference.px);
  EXPECT_GT(baketest::distance(before[2].px, reference.px).max, 150.0) << "the pictures should differ";
  list.ops.back().picture.reset();
}

// A still list that fills a 1024 x 768 frame: 20 cells, none empty.
sl::OpList fullScreen(double salt) {
  sl::OpList list;
  sl::DrawOp ground;
  ground.path = sl::rectanglePath(0, 0, 1024, 768);
  ground.color = {float(salt), 0.3f, 0.6f, 1};
  ground.tag = 15;
  ground.staticGroup = 1;
  list.ops.push_back(ground);
  addShapes(list, 11, 15, salt, 100, 100);
  return list;
}

TEST(BakeCache, TilesAFrameSamplesAreNotRedrawnBeforeItIsDrawn) {
  sl::TileFrame frame;
  ASSERT_EQ(baketest::prepareHeld(16, 0.891, frame), 24);
  const std::vector<float> expected = baketest::rasterOf(frame, 512, 256);

  // Other films' frames fill the atlas several times over meanwhile.
  int drawn = 0;
  for (int k = 0; k < 14; ++k) {
    const sl::OpList other = fullScreen(0.05 + 0.06 * k);
    for (int f = 0; f < 2; ++f) drawn += draw(other, 1024, 768).bakeNew;
  }
  ASSERT_GT(drawn, sl::kAtlasTiles);
  const baketest::Distance d = baketest::distance(baketest::rasterOf(frame, 512, 256), expected);
  EXPECT_EQ(d.max, 0.0);

  // Once the frame is gone its tiles serve others again.
  frame = sl::TileFrame{};
  sl::BakeCache& cache = sl::bakeCache();
  for (const auto& pin : cache.tilePins) EXPECT_EQ(pin.load(), 0);
}

// A pixel of a row that an atlas cell only partly covers is painted and then
// masked; what it samples must still lie in the cell's own tile, one its
// frame holds, and never in a neighbour that another frame's bake may be
// drawing at that moment.
TEST(BakeCache, AtlasOpsReadOnlyTheTilesTheirFrameHolds) {
  sl::TileFrame frame;
  ASSERT_EQ(baketest::prepareHeld(16, 0.517, frame), 24);
  const sl::BakeCache& cache = sl::bakeCache();
  int atlasCmds = 0;
  for (const sl::TileCmd& c : frame.cmds) {
    if (c.paint != sl::kPaintPicture || !(c.atlasTaps > 0)) continue;
    ++atlasCmds;
    EXPECT_EQ(c.pictureWidth, sl::kAtlasTile);
    EXPECT_EQ(c.pictureHeight, sl::kAtlasTile);
    ASSERT_EQ(c.atlasX % sl::kAtlasTile, 0);
    ASSERT_EQ(c.atlasY % sl::kAtlasTile, 0);
    const int tile = c.atlasY / sl::kAtlasTile * (sl::kAtlasSide / sl::kAtlasTile) + c.atlasX / sl::kAtlasTile;
    ASSERT_TRUE(tile >= 0 && tile < sl::kAtlasTiles) << tile;
    EXPECT_GT(cache.tilePins[std::size_t(tile)].load(), 0) << "tile " << tile << " is not held";
  }
  EXPECT_GT(atlasCmds, 0);

  // The sampler keeps to the tile wherever the point maps: tile (1, 2) holds
  // 7s, every other atlas byte is 200.
  std::vector<std::uint8_t> atlas(std::size_t(sl::kAtlasSide) * sl::kAtlasSide * 4, 200);
  sl::TileCmd cmd;
  cmd.atlasX = sl::kAtlasTile;
  cmd.atlasY = 2 * sl::kAtlasTile;
  cmd.pictureWidth = cmd.pictureHeight = sl::kAtlasTile;
  for (int y = cmd.atlasY; y < cmd.atlasY + sl::kAtlasTile; ++y)
    std::fill_n(&atlas[(std::size_t(y) * sl::kAtlasSide + std::size_t(cmd.atlasX)) * 4], sl::kAtlasTile * 4, 7);
  const float x0 = float(cmd.atlasX), y0 = float(cmd.atlasY), side = float(sl::kAtlasTile);
  const struct {
    float u, v;
  } points[] = {{x0 + 128, y0 + 128}, {x0 + 0.2f, y0 + 3},       {x0 + side - 0.1f, y0 + 9},
                {x0 + 9, y0 + side},  {x0 - 1.5f, y0 - 40},      {x0 + side + 300, y0 + side + 2},
                {-1e30f, 1e30f},      {std::nanf(""), y0 + 5}};
  for (const auto& p : points) {
    float sum[4] = {0, 0, 0, 0};
    sl::sampleAtlas(atlas.data(), cmd, p.u, p.v, 1.0f, sum);
    for (float v : sum) EXPECT_FLOAT_EQ(v, 7.0f) << p.u << ", " << p.v;
  }
}

std::set<std::uint64_t> keysOf(const sl::BakeMap<std::uint64_t, std::int32_t>& map) {
  std::set<std::uint64_t> keys;
  for (const auto& [k, v] : map) keys.insert(k);
  return keys;
}

TEST(BakeCache, OldLevelsAndEmptyCellsArePurged) {
  sl::BakeCache& cache = sl::bakeCache();
  sl::OpList list;
  addShapes(list, 6, 17, 0.912, 10, 20);
  addShapes(list, 6, 17, 0.913, 1100, 20);
  std::set<std::uint64_t> levelsBefore, emptyBefore;
  {
    std::lock_guard<std::mutex> lock(cache.mutex);
    levelsBefore = keysOf(cache.runLevel);
    emptyBefore = keysOf(cache.emptyCells);
  }
  drawFrames(list, 2, 1280, 200);
  std::vector<std::uint64_t> levels, empties;
  {
    std::lock_guard<std::mutex> lock(cache.mutex);
    for (std::uint64_t k : keysOf(cache.runLevel))
      if (!levelsBefore.count(k)) levels.push_back(k);
    for (std::uint64_t k : keysOf(cache.emptyCells))
      if (!emptyBefore.count(k)) empties.push_back(k);
  }
  ASSERT_FALSE(levels.empty());
  ASSERT_FALSE(empties.empty());
  // Two purges later, a run not met since is forgotten.
  for (int i = 0; i < 130; ++i) draw(sl::OpList{}, 64, 64);
  std::lock_guard<std::mutex> lock(cache.mutex);
  for (std::uint64_t k : levels) EXPECT_EQ(cache.runLevel.count(k), 0u);
  for (std::uint64_t k : empties) EXPECT_EQ(cache.emptyCells.count(k), 0u);
}

TEST(BakeCache, IdentitiesAreNeverReused) {
  sl::BakeCache& cache = sl::bakeCache();
  static SamePlace<int> place;
  std::lock_guard<std::mutex> lock(cache.mutex);
  auto a = place.make(1);
  const std::uint64_t first = cache.identityOf(a);
  EXPECT_EQ(cache.identityOf(a), first);
  const void* address = a.get();
  a.reset();
  auto b = place.make(2);
  ASSERT_EQ(static_cast<const void*>(b.get()), address);
  EXPECT_NE(cache.identityOf(b), first);
  EXPECT_EQ(cache.identityOf(nullptr), 0u);
}

TEST(BakeCache, DebugLinesNameRunsAndSegments) {
  filmtest::Environment env;
  env.set("SL_BAKE_DEBUG", "1");
  env.set("SL_BAKE_TAG", "18");
  sl::OpList list;
  addShapes(list, 12, 18, 0.934, 20, 20);
  draw(list, 480, 320);
  testing::internal::CaptureStderr();
  draw(list, 480, 320);
  const std::string text = testing::internal::GetCapturedStderr();
  EXPECT_NE(text.find("bake frame "), std::string::npos) << text;
  EXPECT_NE(text.find("  runs: [18..18 g1 12 items]"), std::string::npos) << text;
  EXPECT_NE(text.find("  segs: 18s1"), std::string::npos) << text;
  EXPECT_NE(text.find("  tag 18 item 11: path "), std::string::npos) << text;
  env.set("SL_BAKE_DEBUG", nullptr);
  env.set("SL_BAKE_TAG", nullptr);
  testing::internal::CaptureStderr();
  draw(list, 480, 320);
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("bake frame"), std::string::npos);
}

TEST(BakeCache, AtlasOpsTakeOneSampleWhenNearlyUnscaled) {
  struct Case {
    double atlasPerPixel;
    float taps;
  } cases[] = {{1.0, 2.0f}, {1.3, 2.0f}, {1.4, 1.0f}, {2.0, 1.0f}};
  for (const Case& c : cases) {
    sl::DrawOp op;
    op.path = sl::rectanglePath(0, 0, 20, 20);
    op.paint = sl::kPaintPicture;
    op.fromBake = op.aliased = op.pictureMatrixGiven = true;
    op.pictureMatrix[0] = op.pictureMatrix[4] = c.atlasPerPixel;
    sl::OpTiles tiles;
    sl::buildTileSegments(op, {}, 64, 64, false, false, true, tiles);
    ASSERT_TRUE(tiles.valid);
    EXPECT_EQ(tiles.cmd.atlasTaps, c.taps) << c.atlasPerPixel;
  }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
