// Procedural texture marks: shapes too small for their marks, the density
// floor, seeds, the inside test of open outlines, unknown kinds, hatch with no
// light, the work bound on shapes far larger than their marks, the scatter
// grid's cell cap, and the process-wide cache's keys and clearing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "film/frames/texture_marks.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

const std::vector<std::string> kKinds = {"leaves", "bark",  "grain",  "hatch", "stipple", "moss",
                                         "grass",  "stone", "rivets", "tiles", "brick"};
// The kinds that draw random numbers, so their marks follow the seed.
const std::vector<std::string> kSeeded = {"leaves", "bark", "grain", "hatch", "stipple", "moss", "grass", "stone",
                                          "brick"};

sl::Path rect(double x, double y, double w, double h) {
  sl::Path p;
  p.addRect(x, y, w, h);
  return p;
}

sl::Path ellipse(double cx, double cy, double rx, double ry) {
  sl::Path p;
  p.addEllipse(cx, cy, rx, ry);
  return p;
}

bool samePath(const sl::Path& a, const sl::Path& b) {
  if (a.verbs != b.verbs || a.points.size() != b.points.size()) return false;
  for (std::size_t i = 0; i < a.points.size(); ++i)
    if (a.points[i].x != b.points[i].x || a.points[i].y != b.points[i].y) return false;
  return true;
}

bool sameMarks(const sl::TextureMarks& a, const sl::TextureMarks& b) {
  return samePath(*a.lines, *b.lines) && samePath(*a.dots, *b.dots);
}

bool empty(const sl::TextureMarks& m) { return m.lines->verbs.empty() && m.dots->verbs.empty(); }

sl::TextureMarks fill(const sl::Path& shape, const std::string& kind, double size = 10, double density = 1,
                      std::uint32_t seed = 1, sl::V2 light = {-0.7071, -0.7071}, double angle = 45) {
  return sl::textureFill(shape, kind, size, density, seed, light, angle);
}

TEST(TextureFill, EveryKindMarksAShapeLargeEnoughAndNothingSmaller) {
  const sl::Path big = ellipse(200, 150, 180, 130);
  for (const std::string& kind : kKinds) {
    const sl::TextureMarks m = fill(big, kind);
    ASSERT_TRUE(m.lines && m.dots) << kind;
    EXPECT_FALSE(empty(m)) << kind;
    // Smaller than 1.1 x size in one direction, and size 0 or below.
    EXPECT_TRUE(empty(fill(rect(0, 0, 400, 10.9), kind))) << kind;
    EXPECT_TRUE(empty(fill(rect(0, 0, 10.9, 400), kind))) << kind;
    EXPECT_TRUE(empty(fill(big, kind, 0))) << kind;
    EXPECT_TRUE(empty(fill(big, kind, -3))) << kind;
  }
  // Paths that flatten to no ring of three points give nothing.
  sl::Path line;
  line.moveTo(0, 0);
  line.lineTo(500, 500);
  EXPECT_TRUE(empty(fill(line, "stipple")));
  EXPECT_TRUE(empty(fill(sl::Path{}, "stipple")));
}

TEST(TextureFill, DensityBelowTheFloorCountsAsTheFloor) {
  const sl::Path shape = rect(0, 0, 300, 200);
  for (const std::string& kind : kKinds) {
    const sl::TextureMarks floor = fill(shape, kind, 10, 0.05);
    EXPECT_TRUE(sameMarks(fill(shape, kind, 10, 0.01), floor)) << kind;
    EXPECT_TRUE(sameMarks(fill(shape, kind, 10, -4), floor)) << kind;
  }
  EXPECT_FALSE(sameMarks(fill(shape, "stipple", 10, 0.05), fill(shape, "stipple", 10, 0.5)));
}

TEST(TextureFill, SameArgumentsSameMarksAndSeedsDiffer) {
  const sl::Path shape = ellipse(150, 150, 140, 120);
  for (const std::string& kind : kKinds) {
    EXPECT_TRUE(sameMarks(fill(shape, kind, 10, 1, 1), fill(shape, kind, 10, 1, 1))) << kind;
  }
  for (const std::string& kind : kSeeded) {
    EXPECT_FALSE(sameMarks(fill(shape, kind, 10, 1, 1), fill(shape, kind, 10, 1, 2))) << kind;
  }
}

TEST(TextureFill, UnknownKindsGiveTwoEmptyPaths) {
  const sl::Path shape = rect(0, 0, 300, 200);
  for (const char* kind : {"none", "", "Leaves", "leaves ", "dots"}) {
    const sl::TextureMarks m = fill(shape, kind);
    ASSERT_TRUE(m.lines && m.dots) << kind;
    EXPECT_TRUE(empty(m)) << kind;
  }
}

TEST(TextureFill, AnOpenOutlineIsClosedForTheInsideTest) {
  // A thick U drawn as an open line: its notch is outside, its arms inside.
  sl::Path u;
  const std::vector<sl::V2> pts = {{0, 0}, {60, 0}, {60, 140}, {140, 140}, {140, 0}, {200, 0}, {200, 200}, {0, 200}};
  u.moveTo(pts[0].x, pts[0].y);
  for (std::size_t i = 1; i < pts.size(); ++i) u.lineTo(pts[i].x, pts[i].y);
  const sl::FlatShape flat = sl::FlatShape::of(u, 0.5);
  ASSERT_EQ(flat.rings.size(), 1u);
  EXPECT_TRUE(flat.contains({30, 100}));
  EXPECT_TRUE(flat.contains({100, 170}));
  EXPECT_TRUE(flat.contains({170, 60}));
  EXPECT_FALSE(flat.contains({100, 60})) << "the notch";
  EXPECT_FALSE(flat.contains({250, 60}));
  // The closing edge from (0, 200) back to (0, 0) counts for the distance too.
  EXPECT_NEAR(flat.edgeDistance({3, 100}), 3, 1e-12);

  const sl::TextureMarks m = fill(u, "stipple", 10, 2);
  ASSERT_FALSE(m.dots->verbs.empty());
  for (const sl::V2& p : m.dots->points) {
    EXPECT_FALSE(p.x > 62 && p.x < 138 && p.y < 138) << "a dot in the notch at " << p.x << ", " << p.y;
  }
}

TEST(TextureFill, HatchWithoutLightHatchesOnlyLinesOfNegativeThresholdWhole) {
  // Every point has shade 0, so a line is hatched all along or not at all.
  const sl::Path shape = rect(0, 0, 400, 300);
  const sl::TextureMarks lit = fill(shape, "hatch", 10, 1, 1, {0, 0}, 0);
  ASSERT_FALSE(lit.lines->verbs.empty());
  // Horizontal lines: group the strokes by their y.
  std::map<double, std::pair<double, double>> rows;  // y -> smallest and largest x
  const sl::Path& p = *lit.lines;
  for (const sl::V2& pt : p.points) {
    auto [it, added] = rows.try_emplace(pt.y, pt.x, pt.x);
    it->second.first = std::min(it->second.first, pt.x);
    it->second.second = std::max(it->second.second, pt.x);
  }
  // The threshold is below 0 for about 27% of the lines; the shape holds
  // 300 / 3.4 of them.
  EXPECT_GT(rows.size(), 10u);
  EXPECT_LT(rows.size(), 45u);
  // A hatched line runs from edge to edge (less the margin and one stride).
  for (const auto& [y, xs] : rows) {
    EXPECT_LT(xs.first, 1 + 1.4 + 1e-9) << "line at " << y;
    EXPECT_GT(xs.second, 399 - 1.4 - 1e-9) << "line at " << y;
  }
}

TEST(TextureFill, AShapeFarLargerThanItsMarksStaysWithinTheStepLimit) {
  // 100,000 mark sizes across: the hatch would walk about 2e11 positions, lit
  // ones spending no marks. It coarsens instead, and every kind stops at the
  // step limit, with marks still bounded.
  const sl::Path huge = rect(0, 0, 1e5, 1e5);
  for (const sl::V2 light : {sl::V2{0, 0}, sl::V2{1, 0}, sl::V2{-0.7071, -0.7071}}) {
    std::uint64_t steps = 0;
    const sl::TextureMarks m = sl::textureFill(huge, "hatch", 1, 1, 1, light, 45, &steps);
    EXPECT_GT(steps, 0u);
    EXPECT_LE(steps, sl::kTextureStepLimit);
    EXPECT_LE(m.lines->points.size(), sl::kTextureStepLimit);
  }
  std::uint64_t steps = 0;
  const sl::TextureMarks lit = sl::textureFill(huge, "hatch", 1, 1, 1, {1, 0}, 45, &steps);
  EXPECT_FALSE(lit.lines->verbs.empty()) << "the dark side is still hatched";
  for (const std::string& kind : kKinds) {
    const sl::TextureMarks m = sl::textureFill(huge, kind, 0.01, 1e6, 1, {1, 0}, 0, &steps);
    EXPECT_LE(steps, sl::kTextureStepLimit) << kind;
    EXPECT_LE(m.lines->points.size() + m.dots->points.size(), 40 * sl::kTextureStepLimit) << kind;
  }
  // A shape of ordinary size walks every hatch position: nothing coarsens.
  sl::textureFill(rect(0, 0, 100, 100), "hatch", 10, 1, 1, {0, 0}, 0, &steps);
  const double r = 0.5 * std::hypot(100, 100);
  EXPECT_EQ(steps, std::uint64_t((std::trunc(2 * r / 3.4) + 1) * (std::trunc(2 * r / 1.4) + 1)));
}

TEST(TextureFill, ScatterGridGrowsItsSpacingPastTwentyThousandCells) {
  const sl::FlatShape flat = sl::FlatShape::of(rect(0, 0, 10000, 5000), 1);
  sl::TextureRun run;
  run.budget = 1e9;
  int cells = 0;
  sl::scatterJittered(flat, 1, run, [&](sl::V2, double) { ++cells; });
  EXPECT_LE(cells, 20000);
  EXPECT_GT(cells, 19000);

  // Under the cap the spacing stands: 10 x 5 cells.
  sl::TextureRun small;
  cells = 0;
  sl::scatterJittered(flat, 1000, small, [&](sl::V2, double) { ++cells; });
  EXPECT_EQ(cells, 50);
  // A spent budget stops before the next cell.
  small.budget = 0.5;
  cells = 0;
  sl::scatterJittered(flat, 1000, small, [&](sl::V2, double) { ++cells; });
  EXPECT_EQ(cells, 0);
}

TEST(TextureCache, KeysRoundTheParametersAndIgnoreTheTransform) {
  const sl::Path a = ellipse(100, 100, 90, 70);
  const sl::Path b = ellipse(100, 100, 90, 70);  // same content, another object
  const sl::TextureMarks m = sl::cachedTextureFill(a, "leaves", 10.0001, 1.0001, 3, {0.701, 0.704}, 45.01);
  const sl::TextureMarks same = sl::cachedTextureFill(b, "leaves", 10.0002, 1.0004, 3, {0.704, 0.701}, 45.04);
  EXPECT_EQ(m.lines, same.lines);
  EXPECT_EQ(m.dots, same.dots);
  // Generated from the caller's exact values, not the key's shortened ones.
  EXPECT_TRUE(sameMarks(m, sl::textureFill(a, "leaves", 10.0001, 1.0001, 3, {0.701, 0.704}, 45.01)));

  struct Case {
    const char* what;
    double size, density;
    std::uint32_t seed;
    sl::V2 light;
    double angle;
    const char* kind;
  };
  const Case differ[] = {
      {"size at 4 digits", 10.01, 1, 3, {0.7, 0.7}, 45, "leaves"},
      {"density at 3 digits", 10, 1.01, 3, {0.7, 0.7}, 45, "leaves"},
      {"seed", 10, 1, 4, {0.7, 0.7}, 45, "leaves"},
      {"light x", 10, 1, 3, {0.71, 0.7}, 45, "leaves"},
      {"light y", 10, 1, 3, {0.7, 0.71}, 45, "leaves"},
      {"angle", 10, 1, 3, {0.7, 0.7}, 45.1, "leaves"},
      {"kind", 10, 1, 3, {0.7, 0.7}, 45, "moss"},
  };
  const sl::TextureMarks base = sl::cachedTextureFill(a, "leaves", 10, 1, 3, {0.7, 0.7}, 45);
  for (const Case& c : differ) {
    EXPECT_NE(sl::cachedTextureFill(a, c.kind, c.size, c.density, c.seed, c.light, c.angle).dots, base.dots)
        << c.what;
  }

  // 0.0 and -0.0 are different bytes, so different shapes.
  sl::Path plus = rect(0, 0, 100, 100), minus = plus;
  minus.points[0].x = -0.0;
  EXPECT_NE(sl::cachedTextureFill(plus, "stipple", 10, 1, 1, {1, 0}, 0).dots,
            sl::cachedTextureFill(minus, "stipple", 10, 1, 1, {1, 0}, 0).dots);
}

TEST(TextureCache, ThreadsAskingForOneNewFillShareOneGeneration) {
  const sl::Path shape = ellipse(100, 100, 90, 70);
  std::vector<std::shared_ptr<const sl::Path>> got(8);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < got.size(); ++i)
    threads.emplace_back([&, i] {
      // Every thread also makes a fill of its own.
      sl::cachedTextureFill(shape, "stipple", 10, 1, std::uint32_t(100 + i), {1, 0}, 0);
      got[i] = sl::cachedTextureFill(shape, "leaves", 10, 1, 5, {1, 0}, 0).lines;
    });
  for (std::thread& t : threads) t.join();
  for (const auto& lines : got) EXPECT_EQ(lines, got[0]);
  EXPECT_FALSE(got[0]->verbs.empty());
}

TEST(TextureCache, EmptiesBeforeStoringTheFillPastItsLimit) {
  // A shape too small for its marks generates nothing, quickly.
  const sl::Path tiny = rect(0, 0, 5, 5);
  const std::size_t before = sl::textureCacheEntries();
  const sl::TextureMarks first = sl::cachedTextureFill(tiny, "stipple", 10, 1, 0, {1, 0}, 0);
  for (std::uint32_t seed = 1; sl::textureCacheEntries() < sl::kTextureCacheLimit; ++seed) {
    sl::cachedTextureFill(tiny, "stipple", 10, 1, seed, {1, 0}, 0);
    ASSERT_LT(seed, 2 * sl::kTextureCacheLimit) << "the cache never filled (held " << before << " at the start)";
  }
  EXPECT_EQ(sl::cachedTextureFill(tiny, "stipple", 10, 1, 0, {1, 0}, 0).lines, first.lines) << "still held";
  // The next new fill empties the cache before it is stored.
  sl::cachedTextureFill(tiny, "stipple", 10, 1, 999999, {1, 0}, 0);
  EXPECT_EQ(sl::textureCacheEntries(), 1u);
  EXPECT_NE(sl::cachedTextureFill(tiny, "stipple", 10, 1, 0, {1, 0}, 0).lines, first.lines) << "made again";
  EXPECT_EQ(sl::textureCacheEntries(), 2u);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
