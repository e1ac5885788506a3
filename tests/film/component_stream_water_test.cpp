// The stream and water components through the dispatcher: one table of cases
// each, and the same frame drawn twice.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "component_test_film.h"
#include "film/frames/component_water.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using comptest::centreOf;
using comptest::dials;
using comptest::Drawn;

double rnd(double u) {
  const double v = std::sin(12.9898 * u) * 43758.5453;
  return v - std::floor(v);
}

bool hasVerb(const sl::DrawOp& op, sl::PathVerb v) {
  for (sl::PathVerb x : op.path->verbs)
    if (x == v) return true;
  return false;
}

TEST(StreamComponent, KindsShapesAndMovement) {
  // No spread, gravity or drift: a piece goes straight down from (100, 0),
  // so its centre tells how it moves.
  const std::string still = R"("spread": 0, "gravity": 0, "drift": 0, "w": 200, "h": 600)";
  struct Case {
    const char* what;
    std::string params;
    int ribbonOps;    // ribbon and streaks ahead of the pieces
    int pieces;
  } cases[] = {
      // rate 16 x 2.5 for water: indices 0 .. floor(40 x 0.5) all alive.
      {"water", "{\"kind\": \"water\", \"_t\": 0.5, " + still + "}", 5, 21},
      {"drops", "{\"kind\": \"drops\", \"_t\": 0.5, " + still + "}", 0, 9},
      {"nothing at T 0", "{\"kind\": \"water\", \"_t\": 0, " + still + "}", 0, 0},
      {"amount 0", "{\"kind\": \"grain\", \"_t\": 1, \"amount\": 0, " + still + "}", 0, 0},
      {"unknown kind", "{\"kind\": \"snow\", \"_t\": 1, " + still + "}", 0, 17},
  };
  for (const Case& c : cases) {
    Drawn d;
    const auto& ops = d.draw("stream", dials("stream", c.params));
    EXPECT_EQ(int(ops.size()), c.ribbonOps + c.pieces) << c.what;
  }

  // Water drops are 0.45 of "size" across the shoulder, drops 0.6.
  for (const char* kind : {"water", "drops"}) {
    Drawn d;
    const auto& ops = d.draw("stream", dials("stream", std::string("{\"kind\": \"") + kind + "\", \"_t\": 0.5, " + still + "}"));
    const sl::DrawOp& piece = ops.back();
    const double i = std::string(kind) == "water" ? 20 : 8;
    const double want = (0.6 * rnd(0.73 * i + 2.3) + 0.7) * (std::string(kind) == "water" ? 0.45 : 0.6) * 9;
    const sl::PathBounds b = piece.path->bounds();
    EXPECT_NEAR(b.maxX - b.minX, 2 * want, 1e-9) << kind;
  }

  // An unknown kind moves like grain (straight, no wander) and is a leaf.
  {
    Drawn d;
    const auto& ops = d.draw("stream", dials("stream", "{\"kind\": \"snow\", \"_t\": 1, " + still + "}"));
    ASSERT_FALSE(ops.empty());
    const sl::DrawOp& leaf = ops.front();  // index 0, one second old
    EXPECT_TRUE(hasVerb(leaf, sl::PathVerb::Quad));
    EXPECT_FALSE(hasVerb(leaf, sl::PathVerb::Cubic));
    const double sp = (0.4 * rnd(0.9) + 0.8) * 200;
    EXPECT_NEAR(centreOf(leaf).x, 100, 1e-9);
    EXPECT_NEAR(centreOf(leaf).y, sp * 1, 1e-9);
  }
}

TEST(StreamComponent, BecomesKeepsTheMovement) {
  Drawn d;
  const auto& ops = d.draw("stream", dials("stream", R"({"kind": "grain", "becomes": "powder", "becomesAt": 0.5,
      "_t": 2, "spread": 0, "gravity": 0, "w": 200, "h": 600})"));
  // life 3 s; piece i is 2 - i / 16 old; past half its own life it is a puff.
  int puffs = 0, grains = 0;
  for (std::size_t k = 0; k < ops.size(); ++k) {
    const double i = double(k);
    const double f = 2 - i / 16, lifeI = (0.4 * rnd(0.73 * i + 2.3) + 0.8) * 3;
    const bool puff = f / lifeI > 0.5;
    EXPECT_EQ(hasVerb(ops[k], sl::PathVerb::Cubic), puff) << k;
    puff ? ++puffs : ++grains;
    // Grain movement either way: straight down at its own speed.
    const double sp = (0.4 * rnd(3.3 * i + 0.9) + 0.8) * 200;
    EXPECT_NEAR(centreOf(ops[k]).x, 100, 1e-6) << k;
    EXPECT_NEAR(centreOf(ops[k]).y, sp * f, 1e-6) << k;
    if (puff) {
      const double u = f / lifeI, op = std::min(f / 0.08, 1.0) * (1 - u * u * u * u);
      EXPECT_NEAR(ops[k].opacity, 0.75 * op, 1e-9) << k;
    }
  }
  EXPECT_GT(puffs, 0);
  EXPECT_GT(grains, 0);
}

TEST(StreamComponent, RingsAreThrownOutwards) {
  Drawn d;
  const auto& ops = d.draw("stream", dials("stream", R"({"kind": "ring", "_t": 1.5, "size": 1, "gravity": 0,
      "spread": 0, "speed": 300, "w": 600, "h": 400})"));
  ASSERT_GT(ops.size(), 10u);
  int outside = 0;
  for (const sl::DrawOp& op : ops) {
    const sl::V2 c = centreOf(op);
    const double rx = (c.x - 300) / 300, ry = (c.y - 200) / 200;
    // On the inscribed oval or beyond it (wander moves x by 1.6 at most).
    EXPECT_GE(std::hypot(rx, ry), 1 - 1.7 / 200) << c.x << "," << c.y;
    if (std::hypot(rx, ry) > 1.1) ++outside;
  }
  EXPECT_GT(outside, int(ops.size()) / 2);
}

TEST(StreamComponent, SameFrameTwiceAndMirror) {
  const sl::Json p = dials("stream", R"({"kind": "water", "_t": 1.3, "mirror": true, "angle": 45, "amount": 0.5})");
  Drawn a, b;
  EXPECT_TRUE(comptest::sameOps(a.draw("stream", p), b.draw("stream", p)));
  // Two ribbons, each with four streaks, come first.
  const auto& ops = a.list.ops;
  ASSERT_GE(ops.size(), 10u);
  EXPECT_FALSE(ops[0].stroke);
  EXPECT_TRUE(ops[1].stroke);
  EXPECT_FALSE(ops[5].stroke);
  // The second stream leaves at 135 degrees from (W - x0, y0): its ribbon
  // mirrors the first across the box's centre line.
  const sl::PathBounds r0 = ops[0].path->bounds(), r1 = ops[5].path->bounds();
  EXPECT_NEAR(r0.minX + r1.maxX, 200, 1e-6);
  EXPECT_NEAR(r0.maxY, r1.maxY, 1e-6);
  // "amount" 0.5 keeps only pieces whose K is at most 0.5.
  Drawn full;
  const auto& all = full.draw("stream", dials("stream", R"({"kind": "water", "_t": 1.3, "mirror": true, "angle": 45})"));
  EXPECT_LT(ops.size() - 10, (all.size() - 10) * 2 / 3);
  EXPECT_GT(ops.size() - 10, (all.size() - 10) / 3);
}

TEST(WaterComponent, Kinds) {
  // River in the default 1200 x 300 box: top line 36, amplitude 9.
  {
    Drawn d;
    const auto& ops = d.draw("water", dials("water", R"({"_t": 1.25})"));
    ASSERT_GE(ops.size(), 2u);
    EXPECT_NEAR(ops[0].path->points[0].y, sl::surfaceHeight(0, 36, 9, 1.25), 1e-9);
    EXPECT_NEAR(sl::surfaceHeight(0, 36, 9, 0), 36 + 9 * (0.4 * std::sin(1.3)), 1e-9);
    EXPECT_TRUE(ops[1].stroke);
    // Streaks never cross an edge: they pop in and out whole.
    for (std::size_t k = 2; k < ops.size(); ++k) {
      const sl::PathBounds b = ops[k].path->bounds();
      EXPECT_GE(b.minX, 0);
      EXPECT_LE(b.maxX, 1200);
    }
  }
  // Speed -160 moves the streaks left, 160 right.
  for (double speed : {160.0, -160.0}) {
    const std::string p = "{\"speed\": " + std::to_string(speed) + ", \"streaks\": 1, \"foam\": 0, \"_t\": ";
    int seen = 0;
    for (double t = 0; t < 10; t += 0.5) {
      Drawn a, b;
      const auto& s0 = a.draw("water", dials("water", p + std::to_string(t) + "}"));
      const auto& s1 = b.draw("water", dials("water", p + std::to_string(t + 0.05) + "}"));
      if (s0.size() != 3 || s1.size() != 3) continue;  // the streak is off the edge
      ++seen;
      const double dx = s1[2].path->points[0].x - s0[2].path->points[0].x;
      EXPECT_GT(dx * speed, 0) << speed << " at " << t;
    }
    EXPECT_GT(seen, 3) << speed;
  }
  // Fill at level 0.5: the top line at half height; level 0 draws nothing.
  {
    Drawn d;
    const auto& ops = d.draw("water", dials("water", R"({"kind": "fill", "level": 0.5, "_t": 0})"));
    ASSERT_FALSE(ops.empty());
    EXPECT_NEAR(ops[0].path->points[0].y, sl::surfaceHeight(0, 150, 9, 0), 1e-9);
    Drawn e;
    EXPECT_TRUE(e.draw("water", dials("water", R"({"kind": "fill", "level": 0, "_t": 1})")).empty());
  }
}

TEST(WaterComponent, FlowRipplesOnOneSide) {
  Drawn d;
  const auto& ops = d.draw("water", dials("water", R"({"kind": "flow", "_t": 0.7})"));
  ASSERT_GE(ops.size(), 5u);  // ribbon, then at least four streaks
  const sl::Path& r = *ops[0].path;
  const std::size_t n = r.points.size() / 2;  // rippling edge, then straight edge
  // The path [[0,150],[600,120],[1200,170]]: the rippling edge is on +y.
  auto offset = [](sl::V2 p) {
    // Signed distance from the polyline's segment under p, + below.
    const sl::V2 a = p.x < 600 ? sl::V2{0, 150} : sl::V2{600, 120};
    const sl::V2 b = p.x < 600 ? sl::V2{600, 120} : sl::V2{1200, 170};
    const double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
    return ((p.x - a.x) * -dy + (p.y - a.y) * dx) / len;
  };
  double lo = 1e9, hi = -1e9;
  for (std::size_t k = 1; k + 1 < n; ++k) {
    const double o = offset(r.points[k]);
    lo = std::min(lo, o), hi = std::max(hi, o);
  }
  EXPECT_GT(lo, 20 * 0.88 - 0.5);
  EXPECT_LT(hi, 20 * 1.12 + 0.5);
  EXPECT_GT(hi - lo, 3) << "the +y edge ripples";
  for (std::size_t k = n + 1; k + 1 < r.points.size(); ++k) EXPECT_NEAR(offset(r.points[k]), -20, 0.5) << k;
  Drawn e;
  EXPECT_TRUE(e.draw("water", dials("water", R"({"kind": "flow", "amount": 0, "_t": 1})")).empty());
  Drawn f;
  EXPECT_TRUE(f.draw("water", dials("water", R"({"kind": "flow", "path": [[0, 1]], "_t": 1})")).empty());
}

TEST(WaterComponent, SplashAndDripBursts) {
  struct Case {
    const char* what;
    const char* params;
    int ops;
    double firstRing;  // x radius of the first ring drawn; 0 when none
  } cases[] = {
      // U = 2.22: bursts 1 (0.55 s old) and 2 (0.1 s) of -1 .. 2; 14 drops
      // and 3 rings each; the oldest first.
      {"splash at 1.0", R"({"kind": "splash", "_t": 1.0})", 34, 60 * 0.55 / 0.75 + 20},
      // A wheel turned 90 degrees with 8 paddles: U = 2 whatever the clock.
      {"wheel", R"({"kind": "splash", "_t": 7.3, "_beat": 90})", 34, 60 * 0.45 / 0.75 + 20},
      {"drips of 14", R"({"kind": "drips", "every": 2, "_t": 0.1})", 2, 0},
      {"drips of 3", R"({"kind": "drips", "every": 2, "drops": 3, "_t": 0.1})", 1, 0},
      {"amount 0", R"({"kind": "splash", "amount": 0, "_t": 1.0})", 0, 0},
  };
  for (const Case& c : cases) {
    Drawn d;
    const auto& ops = d.draw("water", dials("water", c.params));
    ASSERT_EQ(int(ops.size()), c.ops) << c.what;
    if (c.firstRing > 0) {
      const sl::PathBounds b = ops[14].path->bounds();
      EXPECT_TRUE(ops[14].stroke) << c.what;
      EXPECT_NEAR((b.maxX - b.minX) / 2, c.firstRing, 1e-9) << c.what;
    }
  }
  EXPECT_NEAR(sl::splashLaunchSpeed(140, 0.5), 355, 0.1);
  EXPECT_NEAR(sl::splashLaunchSpeed(140, 0.5) * sl::splashLaunchSpeed(140, 0.5) / 1800, 70, 1e-9);
  const sl::Json p = dials("water", R"({"kind": "splash", "_t": 2.71})");
  Drawn a, b;
  EXPECT_TRUE(comptest::sameOps(a.draw("water", p), b.draw("water", p)));
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
