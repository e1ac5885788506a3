// Hatch lines inside a shape: scanlines, jittered ends, joined zig-zags, the
// line-count cap, holes and the seed.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "film/frames/hatch_lines.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using Polylines = std::vector<std::vector<sl::V2>>;

Polylines square(double x, double y, double s) { return {{{x, y}, {x + s, y}, {x + s, y + s}, {x, y + s}}}; }

TEST(HatchLines, StrokesInsideASquare) {
  const Polylines lines = sl::hatchLines(square(0, 0, 100), 0, 10, 5, false, 60);
  ASSERT_GE(lines.size(), 8u);
  double previous = -1e9;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    ASSERT_EQ(lines[i].size(), 2u);
    sl::V2 a = lines[i][0], b = lines[i][1];
    if (a.x > b.x) std::swap(a, b);  // odd scanlines run backwards
    EXPECT_EQ(lines[i][0].x > lines[i][1].x, i % 2 == 1) << i;
    const double y = (a.y + b.y) / 2;
    EXPECT_NEAR(a.y, b.y, 0.8);
    if (i == 0) {
      EXPECT_NEAR(y, 5, 0.4);
    } else {
      EXPECT_GE(y - previous, 8.2 - 0.8);
      EXPECT_LE(y - previous, 11.8 + 0.8);
    }
    previous = y;
    EXPECT_GE(a.x, 0);
    EXPECT_LE(a.x, 3.5);
    EXPECT_LE(b.x, 100);
    EXPECT_GE(b.x, 96.5);
  }

  const Polylines joined = sl::hatchLines(square(0, 0, 100), 0, 10, 5, true, 60);
  ASSERT_EQ(joined.size(), 1u);
  EXPECT_EQ(joined[0].size() % 2, 0u);
  for (sl::V2 p : joined[0]) {
    EXPECT_GE(p.x, -1.5);
    EXPECT_LE(p.x, 101.5);
  }

  const Polylines capped = sl::hatchLines(square(0, 0, 100), 0, 10, 5, false, 4);
  ASSERT_FALSE(capped.empty());
  EXPECT_NEAR((capped[0][0].y + capped[0][1].y) / 2, 12.5, 1.0) << "spacing widened to 25";
}

TEST(HatchLines, HolesSeedsAndEmptyShapes) {
  Polylines ring = square(0, 0, 100);
  ring.push_back(square(30, 30, 40)[0]);
  for (const auto& l : sl::hatchLines(ring, 0, 10, 3, false, 60)) {
    const double mid = (l[0].x + l[1].x) / 2, y = l[0].y;
    if (y > 32 && y < 68) {
      EXPECT_TRUE(mid < 30 || mid > 70) << "no stroke across the hole at y " << y;
    }
  }
  const Polylines a = sl::hatchLines(square(0, 0, 100), 28, 7, 77, true, 60);
  const Polylines b = sl::hatchLines(square(0, 0, 100), 28, 7, 77, true, 60);
  ASSERT_EQ(a.size(), 1u);
  ASSERT_EQ(b.size(), 1u);
  ASSERT_EQ(a[0].size(), b[0].size());
  for (std::size_t i = 0; i < a[0].size(); ++i) {
    EXPECT_EQ(a[0][i].x, b[0][i].x);
    EXPECT_EQ(a[0][i].y, b[0][i].y);
  }
  const Polylines other = sl::hatchLines(square(0, 0, 100), 28, 7, 78, true, 60);
  EXPECT_NE(other[0][0].x, a[0][0].x) << "another seed, other jitter";
  EXPECT_TRUE(sl::hatchLines({{{0, 0}, {100, 0}}}, 0, 10, 1, true, 60).empty()) << "no area";
  EXPECT_TRUE(sl::hatchLines(square(0, 0, 100), 0, 0, 1, true, 60).empty()) << "no spacing";
  EXPECT_TRUE(sl::hatchLines({}, 0, 10, 1, false, 60).empty());
}

TEST(HatchLines, TheLineCapBoundsTheWork) {
  // A tiny spacing over a big shape: the cap widens the spacing, so at most
  // cap / 0.82 + 1 scanlines are drawn whatever the spacing asked for.
  for (const int cap : {1, 10, 140}) {
    const Polylines lines = sl::hatchLines(square(0, 0, 5000), 33, 1e-6, 4, false, cap);
    EXPECT_GE(lines.size(), std::size_t(cap) / 2) << cap;
    EXPECT_LE(double(lines.size()), cap / 0.82 + 1) << cap;
  }
}

TEST(HatchLines, FarFromTheOriginEnds) {
  // 16 units tall at y = 1e17, where one step is smaller than the rounding of
  // y: the scanline cannot move on, so hatching stops instead of spinning.
  const Polylines far = {{{0, 1e17}, {100, 1e17}, {100, 1e17 + 16}, {0, 1e17 + 16}}};
  const Polylines lines = sl::hatchLines(far, 0, 2, 9, false, 60);
  EXPECT_LE(lines.size(), 1u);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
