// Link routes and their geometry: elbows, via corners, the bent curve,
// even resampling, points along a route, pipe widths, strip outlines, the
// blend of a pipe's contents, and the sample cap for links a billion units
// long.
#include <gtest/gtest.h>

#include <cmath>

#include "film/document/world.h"
#include "film/frames/link_geometry.h"
#include "film/frames/frame_hooks.h"
#include "film/frames/link_pass.h"
#include "frames_fixture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using filmtest::addAction;

sl::Link makeLink(const std::string& route, std::vector<sl::V2> via = {}) {
  sl::Link l;
  l.id = "l";
  l.route = route;
  l.via = std::move(via);
  return l;
}

void expectPoint(sl::V2 p, double x, double y, const char* what) {
  EXPECT_NEAR(p.x, x, 1e-9) << what;
  EXPECT_NEAR(p.y, y, 1e-9) << what;
}

TEST(LinkRoute, ElbowsRunAlongTheLongerSideFirstWithRoundedCorners) {
  // Right to x = 50, down to y = 40, right to 100; radius min(50, 40) x 0.45.
  const auto r = sl::routeLink(makeLink("elbow"), {0, 0}, {100, 40});
  ASSERT_EQ(r.size(), 20u);
  expectPoint(r[0], 0, 0, "start");
  expectPoint(r[1], 50 - 18, 0, "first corner begins");
  expectPoint(r[9], 50, 18, "first corner ends");
  expectPoint(r[10], 50, 40 - 18, "second corner begins");
  expectPoint(r[18], 50 + 18, 40, "second corner ends");
  expectPoint(r[19], 100, 40, "end");
  // Taller than wide: down first.
  const auto down = sl::routeLink(makeLink("elbow"), {0, 0}, {40, 100});
  expectPoint(down[1], 0, 50 - 18, "down first");
  // elbow-v is always vertical first; the corner radius is at most 28.
  const auto v = sl::routeLink(makeLink("elbow-v"), {0, 0}, {300, 200});
  expectPoint(v[1], 0, 100 - 28, "vertical first, radius 28");
  // A flat elbow has a zero leg: its corners stay sharp, and nothing is NaN.
  const auto flat = sl::routeLink(makeLink("elbow"), {0, 0}, {100, 0});
  ASSERT_EQ(flat.size(), 4u);
  expectPoint(flat[1], 50, 0, "sharp");
}

TEST(LinkRoute, ViaCornersStraightAndCurve) {
  // Legs of 100 and 200: radius 30, not 45.
  const auto r = sl::routeLink(makeLink("curve", {{100, 0}}), {0, 0}, {100, 200});
  ASSERT_EQ(r.size(), 11u);
  expectPoint(r[1], 70, 0, "corner begins");
  expectPoint(r[9], 100, 30, "corner ends");
  // A leg under 1 / 0.45 keeps the corner sharp.
  const auto sharp = sl::routeLink(makeLink("curve", {{2, 0}}), {0, 0}, {2, 100});
  ASSERT_EQ(sharp.size(), 3u);
  expectPoint(sharp[1], 2, 0, "sharp corner");

  const auto straight = sl::routeLink(makeLink("straight"), {0, 0}, {100, 50});
  ASSERT_EQ(straight.size(), 2u);

  sl::Link bent = makeLink("curve");
  const auto curve = sl::routeLink(bent, {0, 0}, {100, 0});
  ASSERT_EQ(curve.size(), 41u);
  expectPoint(curve[20], 50, 10, "middle of a curve whose control is (50, 20)");
  bent.bend = 0;
  const auto flat = sl::routeLink(bent, {0, 0}, {100, 0});
  ASSERT_EQ(flat.size(), 41u);
  expectPoint(flat[20], 50, 0, "bend 0");
}

TEST(LinkRoute, EndsThatMeetGiveTwoPointsAndNoGeometry) {
  for (const char* route : {"curve", "elbow", "straight"}) {
    const auto r = sl::routeLink(makeLink(route), {5, 5}, {5, 5 + 1e-7});
    EXPECT_EQ(r.size(), 2u) << route;
    EXPECT_TRUE(sl::resampleRoute(r, 12).points.empty()) << route;
  }
  sl::World w;
  sl::Link l = makeLink("curve");
  l.from = "@10,10";
  l.to = "@10,10";
  sl::SampledRoute g;
  EXPECT_FALSE(sl::linkGeometryAt(w, l, 0, g));
  l.to = "@110,10";
  ASSERT_TRUE(sl::linkGeometryAt(w, l, 0, g));
  l.to = "nobody";
  EXPECT_FALSE(sl::linkGeometryAt(w, l, 0, g));
}

TEST(LinkRoute, ResamplingCountsAndPlaces) {
  struct Case {
    double length;
    std::size_t samples;
  };
  for (const Case c : {Case{100, 10}, Case{20, 3}, Case{5, 2}, Case{12, 2}, Case{24.5, 4}}) {
    const auto s = sl::resampleRoute({{0, 0}, {c.length, 0}}, 12);
    EXPECT_EQ(s.points.size(), c.samples) << c.length;
    EXPECT_EQ(s.distances.size(), c.samples) << c.length;
    EXPECT_DOUBLE_EQ(s.total, c.length);
  }
  // Around a corner: 100 long, 9 steps of 11.11; the seventh sample lies
  // 6.67 down the second leg.
  const auto s = sl::resampleRoute({{0, 0}, {60, 0}, {60, 40}}, 12);
  ASSERT_EQ(s.points.size(), 10u);
  EXPECT_NEAR(s.distances[1], 100.0 / 9, 1e-9);
  expectPoint(s.points[6], 60, 600.0 / 9 - 60, "past the corner");
  expectPoint(s.points[9], 60, 40, "last");
  // Zero-length segments inside a route are stepped over.
  const auto z = sl::resampleRoute({{0, 0}, {0, 0}, {30, 0}, {30, 0}}, 12);
  ASSERT_EQ(z.points.size(), 4u);
  expectPoint(z.points[1], 10, 0, "after a repeated point");
}

TEST(LinkRoute, PointsAtDistancesAndTangents) {
  const auto s = sl::resampleRoute({{0, 0}, {60, 0}, {60, 40}}, 12);
  sl::V2 t;
  expectPoint(sl::pointAtDistance(s, -5, &t), 0, 0, "before the start");
  expectPoint(t, 1, 0, "tangent at the start");
  expectPoint(sl::pointAtDistance(s, 500, &t), 60, 40, "beyond the end");
  EXPECT_NEAR(std::hypot(t.x, t.y), 1, 1e-9);
  expectPoint(sl::pointAtDistance(s, 30, nullptr), 30, 0, "on the first leg");

  const std::vector<sl::V2> pts{{0, 0}, {10, 0}, {10, 10}, {20, 10}};
  const std::vector<double> d{0, 10, 20, 30};
  expectPoint(sl::pointAtLength(pts, d, -1), 0, 0, "below 0");
  expectPoint(sl::pointAtLength(pts, d, 15), 10, 5, "inside");
  expectPoint(sl::pointAtLength(pts, d, 20), 10, 10, "on a point");
  expectPoint(sl::pointAtLength(pts, d, 99), 20, 10, "beyond");
  expectPoint(sl::pointAtLength(pts, d, std::nan("")), 0, 0, "not a number");
  expectPoint(sl::pointAtLength({}, {}, 3), 0, 0, "no points");
}

TEST(LinkWidths, WallsBoresAndBulges) {
  sl::Link live;
  live.kind = "pipe";
  live.width = 10;
  live.wall = "metal";
  ASSERT_TRUE(sl::isLivePipe(live));
  EXPECT_DOUBLE_EQ(sl::linkWallThickness(live, 10), 2.5);
  EXPECT_DOUBLE_EQ(sl::linkBoreAt(live, 0.5), 5);
  sl::Link plain;
  plain.kind = "pipe";
  plain.width = 10;
  EXPECT_FALSE(sl::isLivePipe(plain));
  EXPECT_DOUBLE_EQ(sl::linkWallThickness(plain, 10), 1.9);
  plain.width = -1;
  EXPECT_DOUBLE_EQ(sl::linkWidthAt(plain, 0.3), 26);
  for (auto change : {+[](sl::Link& l) { l.endWidth = 8; }, +[](sl::Link& l) { l.blendTo = "sea"; },
                      +[](sl::Link& l) { l.valves = {0.5}; }}) {
    sl::Link l;
    l.kind = "pipe";
    change(l);
    EXPECT_TRUE(sl::isLivePipe(l));
    l.kind = "wire";
    EXPECT_FALSE(sl::isLivePipe(l));
  }
  sl::Link narrowing = live;
  narrowing.width = 20;
  narrowing.endWidth = 10;
  EXPECT_DOUBLE_EQ(sl::linkWidthAt(narrowing, 0.5), 15);
  EXPECT_DOUBLE_EQ(sl::linkWidthAt(narrowing, 2), 10);
  // A bulge of width 30 at distance 50: the full width at its centre,
  // exp(-0.9) of the way a length away, nothing far off.
  const std::vector<sl::PipeBulge> bulges{{50, 30, 20}};
  EXPECT_NEAR(sl::pipeBoreAt(live, 100, 50, bulges), 30, 1e-9);
  EXPECT_NEAR(sl::pipeBoreAt(live, 100, 70, bulges), 5 + std::exp(-0.9) * 25, 1e-9);
  EXPECT_NEAR(sl::pipeBoreAt(live, 100, 0, {{50, 30, 0}}), 5, 1e-9);
  EXPECT_NEAR(sl::outerHalfWidth(live, 100, {})(10), 2.5 + 2.5, 1e-9);
  EXPECT_NEAR(sl::innerHalfWidth(live, 100, {})(10), 2.5, 1e-9);
}

TEST(LinkWidths, StripOutlines) {
  const auto route = sl::resampleRoute({{0, 0}, {100, 0}}, 12);
  const sl::HalfWidth five = [](double) { return 5.0; };
  // 25 long: 4 samples a side; with both caps two half circles of 9.
  const auto capped = sl::ribbonPath(route, 10, 35, five, true, true);
  EXPECT_EQ(capped->points.size(), 2u * 4 + 2u * 9);
  EXPECT_EQ(capped->verbs.back(), sl::PathVerb::Close);
  const auto open = sl::ribbonPath(route, 10, 35, five, false, false);
  EXPECT_EQ(open->points.size(), 8u);
  // Left side is +y for a route running along +x (y down); the end cap
  // bulges beyond b.
  double most = -1e9;
  for (const sl::V2& p : capped->points) most = std::max(most, p.x);
  EXPECT_GT(most, 35 + 4.9);
  EXPECT_LE(most, 35 + 5 + 1e-9);
  expectPoint(open->points[0], 10, 5, "first left point");
  EXPECT_TRUE(sl::ribbonPath(route, 30, 30, five, true, true)->verbs.empty());
}

TEST(LinkBlend, MixesAlongTheStretchAndRecoloursRamp) {
  sl::World w;
  sl::Link l;
  l.id = "main";
  l.kind = "pipe";
  l.role = "water";
  l.blendTo = "sea";
  std::string role, blend;
  double mix = -1;
  sl::linkCarriedRoleAt(w, l, 0.5, 0, role, blend, mix);
  EXPECT_EQ(role, "water");
  EXPECT_EQ(blend, "sea");
  EXPECT_DOUBLE_EQ(mix, 0.5);
  role = "oil";
  sl::linkCarriedRoleAt(w, l, 0.7, 0, role, blend, mix);
  EXPECT_EQ(role, "sea");
  EXPECT_DOUBLE_EQ(mix, 0);
  role = "oil";
  mix = -1;
  sl::linkCarriedRoleAt(w, l, 0.3, 0, role, blend, mix);  // before the stretch: untouched
  EXPECT_EQ(role, "oil");
  EXPECT_EQ(mix, -1);

  // A recolour with "along" takes over from its start and ramps in over 0.6 s.
  sl::Action& a = addAction(w, "recolor", "main", 2);
  a.hasSpan = true;
  a.spanStart = 0.7;
  a.spanEnd = 0.7;  // raised to 0.701
  a.toText = "fire";
  addAction(w, "move", "other", 9);
  const sl::LinkBlend before = sl::linkBlendAt(w, l, 1);
  EXPECT_EQ(before.target, "sea");
  const sl::LinkBlend during = sl::linkBlendAt(w, l, 2.3);
  EXPECT_EQ(during.target, "fire");
  EXPECT_NEAR(during.amount, 0.5, 1e-12);
  EXPECT_NEAR(during.alongEnd, 0.701, 1e-12);
  sl::Link quiet;
  quiet.id = "quiet";
  EXPECT_FALSE(sl::linkBlendAt(w, quiet, 5).active);
}

TEST(LinkRoute, AFilmCoordinateLinkOfABillionUnitsKeepsItsSamplesCapped) {
  sl::Link l;
  l.kind = "pipe";
  l.wall = "metal";
  l.route = "straight";
  l.from = "@0,0";
  l.to = "@1e9,0";
  sl::World w;
  sl::SampledRoute g;
  ASSERT_TRUE(sl::linkGeometryAt(w, l, 0, g));
  EXPECT_LE(g.points.size(), std::size_t(sl::kMaxLinkSamples));
  EXPECT_DOUBLE_EQ(g.total, 1e9);
  expectPoint(g.points.back(), 1e9, 0, "the far end");
  const auto strip = sl::ribbonPath(g, 0, g.total, sl::outerHalfWidth(l, g.total, {}), true, true);
  EXPECT_LE(strip->points.size(), 2u * sl::kMaxLinkSamples + 18);
}

TEST(LinkRoute, LinksWhoseEndsNameEachOtherDoNotRecurseForever) {
  sl::World w;
  sl::Link a;
  a.id = "a";
  a.from = "b";
  a.to = "@0,0";
  sl::Link b = a;
  b.id = "b";
  b.from = "a";
  b.index = 1;
  w.links = {a, b};
  w.linkIndex = {{"a", 0}, {"b", 1}};
  std::vector<sl::V2> route;
  EXPECT_FALSE(sl::linkRouteAt(w, w.links[0], 0, route));
  EXPECT_TRUE(sl::linkRouteAt(w, 1, 0).empty());
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
