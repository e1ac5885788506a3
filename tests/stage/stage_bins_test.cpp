// Screen and shadow-map tile bins.
#include <gtest/gtest.h>

#include <vector>

#include "scene/stage_bins.h"
#include "scene/stage_plan.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using deduv::V3;

// An eye at the origin looking down -z at a 320 x 320 target, 90 degrees across.
deduv::BinProjection straightView() {
  deduv::BinProjection p;
  p.eye = V3{0, 0, 0};
  p.right = V3{1, 0, 0}, p.up = V3{0, 1, 0}, p.forward = V3{0, 0, -1};
  p.tanX = p.tanY = 1;
  p.width = p.height = 320;
  return p;
}

bool project(const V3& corner, const V3& u, const V3& v, double box[4]) {
  const deduv::BinProjection p = straightView();
  return deduv::projectQuad(p.eye, p.right, p.up, p.forward, p.tanX, p.tanY, p.width, p.height, 0.01, corner, u, v,
                            box[0], box[1], box[2], box[3]);
}

std::vector<int> tilesOf(const std::vector<int>& starts, const std::vector<int>& index, int item) {
  std::vector<int> tiles;
  for (size_t t = 0; t + 1 < starts.size(); ++t)
    for (int k = starts[t]; k < starts[t + 1]; ++k)
      if (index[size_t(k)] == item) tiles.push_back(int(t));
  return tiles;
}

TEST(StageBins, AQuadBehindTheEyeIsInNoTile) {
  double box[4];
  EXPECT_FALSE(project(V3{-1, -1, 0.5}, V3{2, 0, 0}, V3{0, 2, 0}, box));
  EXPECT_FALSE(project(V3{-1, -1, -0.005}, V3{2, 0, 0}, V3{0, 2, 0}, box));  // nearer than the near distance

  std::vector<deduv::StageQuad> items{deduv::makeStageQuad(V3{-1, -1, 0.5}, V3{2, 0, 0}, V3{0, 2, 0})};
  std::vector<int> starts, index;
  deduv::binItemsView(items, 10, 10, 32, 32, straightView(), starts, index);
  EXPECT_TRUE(tilesOf(starts, index, 0).empty());
}

TEST(StageBins, AQuadCrossingTheNearPlaneIsCutThere) {
  // A floor strip from z = +1 (behind) to z = -1 (in front), 0.5 below the eye:
  // only its front part is projected, cut at z = -0.01, so its box reaches
  // down far below the target rather than wrapping round.
  double box[4];
  ASSERT_TRUE(project(V3{-0.1, -0.5, 1}, V3{0.2, 0, 0}, V3{0, 0, -2}, box));
  // The cut corner at depth 0.01: y = -0.5 / 0.01 -> far below the frame.
  EXPECT_LT(box[1], -1000);
  // The far edge at depth 1: y = (-0.5 * 0.5 + 0.5) * 320 = 80, x within +-0.1 / 1.
  EXPECT_NEAR(box[3], 80 + 2, 1e-6);
  // Across, the cut end is widest: +-0.1 / 0.01.
  EXPECT_NEAR(box[0], (-0.1 / 0.01 * 0.5 + 0.5) * 320 - 2, 1e-6);
}

TEST(StageBins, AQuadJustOutsideTheFrameStillLandsInTheEdgeTiles) {
  // Its right edge 1.5 pixels left of the frame.
  const double x = (-1.5 / 320 * 2 - 1) * 1.0;  // screen x = -1.5 px at depth 1
  std::vector<deduv::StageQuad> items{deduv::makeStageQuad(V3{x - 0.2, -0.1, -1}, V3{0.2, 0, 0}, V3{0, 0.2, 0})};
  std::vector<int> starts, index;
  deduv::binItemsView(items, 10, 10, 32, 32, straightView(), starts, index);
  const std::vector<int> tiles = tilesOf(starts, index, 0);
  ASSERT_FALSE(tiles.empty());
  for (int t : tiles) EXPECT_EQ(t % 10, 0) << t;  // the left column only

  // 2.5 pixels out: no tile.
  const double far = (-2.5 / 320 * 2 - 1) * 1.0;
  items[0] = deduv::makeStageQuad(V3{far - 0.2, -0.1, -1}, V3{0.2, 0, 0}, V3{0, 0.2, 0});
  deduv::binItemsView(items, 10, 10, 32, 32, straightView(), starts, index);
  EXPECT_TRUE(tilesOf(starts, index, 0).empty());
}

TEST(StageBins, AFullHdFrameHas60By34TilesAndNoItemsGiveTheSingleZero) {
  deduv::StagePlan plan;
  plan.width = 1920, plan.height = 1080;
  plan.camForward = deduv::StageF3{0, 0, -1};
  plan.camRight = deduv::StageF3{1.7777778f, 0, 0};
  plan.camUp = deduv::StageF3{0, 1, 0};
  deduv::binStagePlan(plan);
  EXPECT_EQ(plan.tileCols, 60);
  EXPECT_EQ(plan.tileRows, 34);
  EXPECT_EQ(plan.tileStarts.size(), 2041u);
  EXPECT_EQ(plan.tileItems, std::vector<int>{0});
  for (int s : plan.tileStarts) EXPECT_EQ(s, 0);
}

TEST(StageBins, ListsKeepItemOrderAndShadowBinsLeaveOutNonCasters) {
  std::vector<deduv::StageQuad> items;
  for (int i = 0; i < 3; ++i) items.push_back(deduv::makeStageQuad(V3{-0.5, -0.5, -1.0 - i}, V3{1, 0, 0}, V3{0, 1, 0}));
  items[1].flags = deduv::kStageNoShadow;
  std::vector<int> starts, index;
  deduv::binItemsLamp(items, 10, 10, 32, 32, straightView(), starts, index);
  const int centre = 5 * 10 + 5;
  EXPECT_EQ(std::vector<int>(index.begin() + starts[centre], index.begin() + starts[centre + 1]),
            (std::vector<int>{0, 2}));
  deduv::binItemsView(items, 10, 10, 32, 32, straightView(), starts, index);
  EXPECT_EQ(std::vector<int>(index.begin() + starts[centre], index.begin() + starts[centre + 1]),
            (std::vector<int>{0, 1, 2}));

  // The sun: straight along -z over a square of half size 2 on 320 texels.
  deduv::BinProjection sun = straightView();
  sun.halfExtent = 2;
  deduv::binItemsSun(items, 10, 10, 32, 32, sun, starts, index);
  EXPECT_EQ(std::vector<int>(index.begin() + starts[centre], index.begin() + starts[centre + 1]),
            (std::vector<int>{0, 2}));
  // Item 0 spans x -0.5..0.5 -> texels 120..200, grown by 2: columns 3..6.
  const std::vector<int> tiles = tilesOf(starts, index, 0);
  ASSERT_FALSE(tiles.empty());
  EXPECT_EQ(tiles.front(), 3 * 10 + 3);
  EXPECT_EQ(tiles.back(), 6 * 10 + 6);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
