// The outline measure: raster fit, top edge and foot.
#include <gtest/gtest.h>

#include "scene/outline_fit.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using deduv::measureOutline;
using deduv::OutlineFit;
using deduv::ShapePolygon;

TEST(OutlineFit, AUnitSquareFillsTheRasterAndIsFlatOnTop) {
  const OutlineFit f = measureOutline({{{0, 0}, {1, 0}, {1, 1}, {0, 1}}});
  EXPECT_DOUBLE_EQ(f.scale, 634);
  EXPECT_DOUBLE_EQ(f.side, 640);
  EXPECT_DOUBLE_EQ(f.centreX, 0.5);
  EXPECT_DOUBLE_EQ(f.centreY, 0.5);
  ASSERT_EQ(f.topEdge.size(), 33u);
  EXPECT_NEAR(f.topEdge.front()[0], 0.002, 1e-12);
  EXPECT_NEAR(f.topEdge.back()[0], 0.998, 1e-12);
  for (const auto& s : f.topEdge) EXPECT_DOUBLE_EQ(s[1], 1);
  EXPECT_DOUBLE_EQ(f.footMinX, 0);
  EXPECT_DOUBLE_EQ(f.footMaxX, 1);
}

TEST(OutlineFit, AWideShapeSpansTheLongerSide) {
  const OutlineFit f = measureOutline({{{3, -1}, {5, -1}, {5, 0}, {3, 0}}});
  EXPECT_DOUBLE_EQ(f.scale, 317);
  EXPECT_DOUBLE_EQ(f.side, 640);  // 640 across, 323 down
  EXPECT_DOUBLE_EQ(f.centreX, (320 - 3) / 317.0 + 3);
  EXPECT_DOUBLE_EQ(f.centreY, (161.5 - 3) / 317.0 - 1);
  EXPECT_DOUBLE_EQ(f.minX, 3);
  EXPECT_DOUBLE_EQ(f.maxY, 0);
}

TEST(OutlineFit, OutlinesWithoutAreaGiveTheDefaults) {
  const std::vector<std::vector<ShapePolygon>> cases = {
      {},                               // nothing
      {{}},                             // an empty polyline
      {{{2, 3}}},                       // a point
      {{{0, 1}, {4, 1}, {2, 1}}},       // a horizontal line
      {{{1, 0}, {1, 5}}},               // a vertical line
      {{{0, 0}, {1e308, 1}, {-1e308, 2}}},  // a width beyond a double
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    const OutlineFit f = measureOutline(cases[i]);
    EXPECT_EQ(f.scale, 1);
    EXPECT_EQ(f.side, 640);
    EXPECT_EQ(f.centreX, 0);
    EXPECT_EQ(f.maxX, 0);
    EXPECT_TRUE(f.topEdge.empty());
  }
}

TEST(OutlineFit, TwoPointsAreOneEdgeOnTopAndAClosedPairAtTheFoot) {
  // A falling line from (0, 10) to (1, 0), and a lone point that adds no
  // edge to either measure.
  const OutlineFit f = measureOutline({{{0, 10}, {1, 0}}, {{0.5, 5}}});
  ASSERT_EQ(f.topEdge.size(), 33u);
  for (const auto& s : f.topEdge) EXPECT_NEAR(s[1], 10 - 10 * s[0], 1e-9);
  // The foot line, 1.5 % of the height up, meets the line and its closing
  // edge at the same place.
  EXPECT_NEAR(f.footMinX, 1 - 0.015, 1e-12);
  EXPECT_NEAR(f.footMaxX, 1 - 0.015, 1e-12);
  // An open "L": the foot meets its upright and the closing edge back to
  // the first point.
  const OutlineFit l = measureOutline({{{0, 0}, {4, 0}, {4, 2}}});
  EXPECT_NEAR(l.footMinX, 0.015 * 2 * 2, 1e-12);
  EXPECT_DOUBLE_EQ(l.footMaxX, 4);
  // Two flat lines, one above the other: no edge meets the foot line, so
  // the foot is the whole width.
  const OutlineFit bars = measureOutline({{{0, 0}, {1, 0}}, {{-1, 2}, {3, 2}}});
  EXPECT_DOUBLE_EQ(bars.footMinX, -1);
  EXPECT_DOUBLE_EQ(bars.footMaxX, 3);
}

TEST(OutlineFit, ASampleThroughAPeakCountsThePeakOnce) {
  // Sample 16 passes exactly through the peak: the edge leaving it meets the
  // line (half-open on the left), so the top there is the peak's height.
  const double x16 = 16 * 0.996 * 0.03125 + 0.002;
  const OutlineFit f = measureOutline({{{0, 0}, {x16, 1}, {1, 0}}});
  ASSERT_EQ(f.topEdge.size(), 33u);
  EXPECT_EQ(f.topEdge[16][0], x16);
  EXPECT_DOUBLE_EQ(f.topEdge[16][1], 1);
  // A sample through a valley between two rising edges meets the edge that
  // leaves the valley, not both.
  const OutlineFit v = measureOutline({{{0, 0}, {0, 2}, {x16, 1}, {1, 2}, {1, 0}}});
  ASSERT_EQ(v.topEdge.size(), 33u);
  EXPECT_DOUBLE_EQ(v.topEdge[16][1], 1);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
