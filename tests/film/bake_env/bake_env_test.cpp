// The bake cache's switches that are read once per process: each case runs
// in a process of its own with its variable set (see tests/film/CMakeLists.txt).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "bake_fixture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using baketest::addShapes;
using baketest::draw;
using baketest::live;

TEST(BakeSwitches, NoBakeLeavesEveryFrameLive) {
  ASSERT_NE(std::getenv("SL_NOBAKE"), nullptr);
  sl::OpList list;
  addShapes(list, 24, 1, 0.1);
  const baketest::Drawn reference = draw(live(list), 480, 320);
  for (int frame = 0; frame < 4; ++frame) {
    sl::OpList baked;
    sl::TileFrame tf;
    EXPECT_FALSE(sl::bakeStaticItems(list, {}, 480, 320, baked, tf));
    EXPECT_TRUE(baked.ops.empty());
    const baketest::Drawn d = draw(list, 480, 320);
    EXPECT_EQ(d.bakedOps, 0);
    EXPECT_EQ(baketest::distance(d.px, reference.px).max, 0.0);
  }
}

TEST(BakeSwitches, RunSeenWaitsForTheThirdFrame) {
  ASSERT_NE(std::getenv("SL_BAKE_RUNSEEN"), nullptr);
  sl::OpList list;
  addShapes(list, 12, 2, 0.2);
  const int expected[] = {0, 0, 12, 12};
  for (int frame = 0; frame < 4; ++frame) EXPECT_EQ(draw(list, 480, 320).bakedOps, expected[frame]) << frame;
}

// SL_BAKE_BUDGET of 0 or 1: one new cell a frame until the run is whole.
TEST(BakeSwitches, ABudgetBelowTwoDrawsOneCellAFrame) {
  ASSERT_NE(std::getenv("SL_BAKE_BUDGET"), nullptr);
  sl::OpList list;
  addShapes(list, 24, 3, 0.3, 20, 20);
  int frames = 0, cells = 0;
  for (int frame = 0; frame < 20; ++frame) {
    const baketest::Drawn d = draw(list, 480, 320);
    if (frame == 0) continue;
    EXPECT_LE(d.bakeNew, 1) << frame;
    cells += d.bakeNew;
    if (d.bakedOps == 24) break;
    EXPECT_EQ(d.bakeNew, 1) << frame;
    ++frames;
  }
  EXPECT_GT(frames, 1);
  EXPECT_EQ(cells, frames + 1);
}

TEST(BakeSwitches, PartsBakeTheOpsOfAGroupThatStayTheSame) {
  ASSERT_NE(std::getenv("SL_BAKE_PARTS"), nullptr);
  // One group whose two middle ops change colour every frame.
  sl::OpList list;
  addShapes(list, 30, 4, 0.4, 20, 20);
  for (int frame = 0; frame < 5; ++frame) {
    sl::OpList now = list;
    now.ops[15].color.r = now.ops[16].color.r = float(frame) * 0.1f;
    const baketest::Drawn d = draw(now, 480, 320);
    if (frame >= 2) {
      EXPECT_EQ(d.bakedOps, 28) << frame;
    }
    if (frame == 4) baketest::expectClose(d.px, draw(live(now), 480, 320).px);
  }
  sl::BakeCache& cache = sl::bakeCache();
  {
    std::lock_guard<std::mutex> lock(cache.mutex);
    ASSERT_EQ(cache.partKeys.count(4), 1u);
  }
  // A tag not met for two purges is forgotten.
  for (int i = 0; i < 130; ++i) draw(sl::OpList{}, 64, 64);
  std::lock_guard<std::mutex> lock(cache.mutex);
  EXPECT_EQ(cache.partKeys.count(4), 0u);
}

TEST(BakeSwitches, OneTapFactorComesFromTheEnvironment) {
  ASSERT_STREQ(std::getenv("SL_BAKE_ONETAP"), "2");
  EXPECT_EQ(sl::bakeOneTapFactor(), 2.0);
  sl::DrawOp op;
  op.path = sl::rectanglePath(0, 0, 20, 20);
  op.paint = sl::kPaintPicture;
  op.fromBake = op.aliased = op.pictureMatrixGiven = true;
  op.pictureMatrix[0] = op.pictureMatrix[4] = 1.8;
  sl::OpTiles tiles;
  sl::buildTileSegments(op, {}, 64, 64, false, false, true, tiles);
  ASSERT_TRUE(tiles.valid);
  EXPECT_EQ(tiles.cmd.atlasTaps, 2.0f);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
