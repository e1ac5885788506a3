// Transforms, path builders, bounds and flattening, with their degenerate cases.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "film/vector/path.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using sl::Affine;
using sl::Path;
using sl::PathVerb;
using sl::V2;

void expectNear(V2 p, V2 q, double eps = 1e-9) {
  EXPECT_NEAR(p.x, q.x, eps);
  EXPECT_NEAR(p.y, q.y, eps);
}

TEST(FilmGeometry, Transforms) {
  const Affine a = Affine::translation(5, -3) * Affine::rotation(30) * Affine::scaling(2, 0.5);
  const V2 p{1.5, -4};
  // A * B applies B first.
  expectNear(a.apply(p), Affine::translation(5, -3).apply(Affine::rotation(30).apply(Affine::scaling(2, 0.5).apply(p))));
  expectNear(a.inverse().apply(a.apply(p)), p);
  // With y down, +90 degrees turns x into y: clockwise on screen.
  expectNear(Affine::rotation(90).apply({1, 0}), {0, 1});
  EXPECT_DOUBLE_EQ(Affine::scaling(2, 8).scaleFactor(), 4);
  EXPECT_DOUBLE_EQ((Affine::rotation(33) * Affine::scaling(3, 3)).scaleFactor(), 3);
  // A singular transform has no inverse: the identity stands in.
  const Affine flat = Affine::scaling(1e-8, 1e-8);
  const Affine inv = flat.inverse();
  EXPECT_EQ(inv.a, 1);
  EXPECT_EQ(inv.d, 1);
  EXPECT_EQ(inv.e, 0);
}

TEST(FilmGeometry, RoundRectDegeneratesToARect) {
  Path rect;
  rect.addRect(10, 20, 30, 40);
  const struct {
    double w, h, r;
  } flat[] = {{30, 40, 0}, {30, 40, -5}, {-30, 40, 5}, {30, -40, 5}};
  for (const auto& c : flat) {
    Path p, expected;
    p.addRoundRect(10, 20, c.w, c.h, c.r);
    expected.addRect(10, 20, c.w, c.h);
    EXPECT_EQ(p.verbs, expected.verbs) << c.w << " " << c.h << " " << c.r;
    ASSERT_EQ(p.points.size(), expected.points.size());
    for (size_t i = 0; i < p.points.size(); ++i) expectNear(p.points[i], expected.points[i]);
  }
  // A radius past half the shorter side is cut to it.
  Path round;
  round.addRoundRect(0, 0, 100, 40, 500);
  expectNear(round.points[0], {20, 0});
  expectNear(round.points[1], {80, 0});
  EXPECT_EQ(round.verbs.size(), 10u);
}

TEST(FilmGeometry, Arcs) {
  Path line;
  line.arcTo(0, 0, 0, 10, 0, false, true, 5, 5);
  EXPECT_EQ(line.verbs, std::vector<PathVerb>{PathVerb::Line});
  Path none;
  none.arcTo(3, 3, 10, 10, 0, true, true, 3, 3);
  EXPECT_TRUE(none.verbs.empty());
  // Radii too small for the chord grow until the arc just fits: a half circle
  // around the chord's midpoint.
  Path half;
  half.arcTo(10, 80, 1, 1, 0, false, false, 125, 125);
  const V2 mid{67.5, 102.5};
  const double radius = std::hypot(115, 45) / 2;
  ASSERT_FALSE(half.verbs.empty());
  EXPECT_LE(half.verbs.size(), 4u);
  for (size_t i = 2; i < half.points.size(); i += 3)
    EXPECT_NEAR(std::hypot(half.points[i].x - mid.x, half.points[i].y - mid.y), radius, 1e-5);
  // The large way round is still at most four cubics.
  for (const bool large : {false, true})
    for (const bool sweep : {false, true}) {
      Path p;
      p.arcTo(0, 0, 50, 30, 20, large, sweep, 10, 1);
      EXPECT_GE(p.verbs.size(), 1u);
      EXPECT_LE(p.verbs.size(), 4u);
      expectNear(p.points.back(), {10, 1}, 1e-9);
    }
}

TEST(FilmGeometry, Bounds) {
  Path empty;
  const auto e = empty.bounds();
  EXPECT_EQ(e.minX, 0);
  EXPECT_EQ(e.maxY, 0);
  Path one;
  one.moveTo(3, -4);
  const auto b = one.bounds();
  EXPECT_EQ(b.minX, 3);
  EXPECT_EQ(b.maxX, 3);
  EXPECT_EQ(b.minY, -4);
  EXPECT_EQ(b.maxY, -4);
  // Control points count; a transform maps every point first.
  Path curve;
  curve.moveTo(0, 0);
  curve.quadTo(5, 10, 10, 0);
  const auto c = curve.bounds(Affine::translation(1, 1));
  EXPECT_EQ(c.maxY, 11);
  EXPECT_EQ(c.minX, 1);
}

TEST(FilmGeometry, Flatten) {
  std::vector<std::vector<V2>> out;
  std::vector<bool> closed;
  // Begins with a line: the polyline starts at (0, 0) of the mapped space.
  Path p;
  p.lineTo(10, 0);
  p.lineTo(10, 10);
  p.close();
  p.lineTo(0, 10);  // after a close: starts again at the closed polyline's first point
  p.moveTo(1, 1);
  p.moveTo(2, 2);  // two moves: a polyline of one point, then one of the next
  p.quadTo(3, 3, 4, 4);  // control on the chord's midpoint: one segment
  out.push_back({{-1, -1}});  // what is there already stays
  closed.push_back(false);
  p.flatten(Affine::translation(100, 0), 0.2, out, &closed);
  ASSERT_EQ(out.size(), 5u);
  ASSERT_EQ(closed.size(), 5u);
  EXPECT_EQ(out[1].size(), 3u);
  expectNear(out[1][0], {0, 0});  // the start is not mapped
  expectNear(out[1][1], {110, 0});
  EXPECT_TRUE(closed[1]);
  ASSERT_EQ(out[2].size(), 2u);
  expectNear(out[2][0], {0, 0});
  expectNear(out[2][1], {100, 10});
  EXPECT_FALSE(closed[2]);
  EXPECT_EQ(out[3].size(), 1u);
  EXPECT_EQ(out[4].size(), 2u);

  // However small the tolerance, a curve has a bounded number of segments.
  Path curves;
  curves.moveTo(0, 0);
  curves.quadTo(1000, 0, 1000, 1000);
  curves.moveTo(0, 0);
  curves.cubicTo(1000, 0, 0, 1000, 1000, 1000);
  std::vector<std::vector<V2>> fine;
  curves.flatten(Affine{}, 1e-12, fine);
  ASSERT_EQ(fine.size(), 2u);
  EXPECT_EQ(fine[0].size(), 257u);
  EXPECT_EQ(fine[1].size(), 513u);

  // Coordinates that overflow or are not numbers give no undefined segment
  // count: the most the curve may have.
  const double huge = std::numeric_limits<double>::max();
  Path wild;
  wild.moveTo(0, 0);
  wild.cubicTo(huge, -huge, -huge, huge, std::numeric_limits<double>::quiet_NaN(), 1);
  wild.quadTo(huge, huge, -huge, 0);
  std::vector<std::vector<V2>> bounded;
  wild.flatten(Affine::scaling(10, 10), 0.2, bounded);
  ASSERT_EQ(bounded.size(), 1u);
  EXPECT_LE(bounded[0].size(), 1u + 512 + 256);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
