// The single-stroke capitals: glyph parsing and the layout of lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "deduv/kit_lettering.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using namespace deduv;

struct Extent {
  double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
  std::size_t points = 0;
};

Extent extentOf(const std::vector<LetterStroke>& strokes, std::size_t first = 0, std::size_t count = ~std::size_t(0)) {
  Extent e;
  for (std::size_t s = first; s < strokes.size() && s - first < count; ++s)
    for (const auto& p : strokes[s]) {
      e.minX = std::min(e.minX, p[0]), e.maxX = std::max(e.maxX, p[0]);
      e.minY = std::min(e.minY, p[1]), e.maxY = std::max(e.maxY, p[1]);
      ++e.points;
    }
  return e;
}

TEST(KitLettering, TableHoldsEveryGlyphAsWritten) {
  const auto& table = kitGlyphTable();
  EXPECT_EQ(table.size(), 55u);
  EXPECT_EQ(table.at('B'), "0,5 3.6,5 a:3.6,7.5,2.2,2.5,-90,90 0,10 0,0 3.8,0 a:3.8,2.5,2.4,2.5,-90,90 3.6,5");
  EXPECT_EQ(table.at('&'), "6,0 1,7.4 a:2.6,8,1.7,2,200,-20 0.6,2.6 a:2.6,2.4,2,2.4,180,330 6,4");
  EXPECT_EQ(table.at('"'), "2,10 2,7.5 | 4,10 4,7.5");
  EXPECT_EQ(table.count('a'), 0u);
  EXPECT_EQ(table.count(';'), 0u);
  // Every glyph draws something.
  for (const auto& [c, glyph] : table) EXPECT_FALSE(parseGlyphStrokes(glyph).empty()) << c;
}

TEST(KitLettering, GlyphDescriptions) {
  const auto o = parseGlyphStrokes(kitGlyphTable().at('O'));
  ASSERT_EQ(o.size(), 1u);
  ASSERT_EQ(o[0].size(), 25u);
  EXPECT_NEAR(o[0].front()[0], o[0].back()[0], 1e-9);
  EXPECT_NEAR(o[0].front()[1], o[0].back()[1], 1e-9);
  EXPECT_NEAR(o[0].front()[1], 10, 1e-9);  // from 90 degrees: the top

  // A bare arc: radius 0 and angle 0 still gives n = 4, five equal points.
  const auto dot = parseGlyphStrokes("a:3,5");
  ASSERT_EQ(dot.size(), 1u);
  ASSERT_EQ(dot[0].size(), 5u);
  for (const auto& p : dot[0]) EXPECT_EQ(p, (std::array<double, 2>{3, 5}));

  // Pen lines; empty lines and unreadable tokens leave nothing.
  const auto h = parseGlyphStrokes("| 0,0 0,10 | | 6,0 junk 6,10 |");
  ASSERT_EQ(h.size(), 2u);
  EXPECT_EQ(h[1], (LetterStroke{{6, 0}, {6, 10}}));
  EXPECT_TRUE(parseGlyphStrokes("").empty());
}

TEST(KitLettering, LinesAreLaidOutAndCentred) {
  // A spans 0..6, B starts at 8.8 and reaches 6.2 further: the cursor ends
  // at 17.8 and the line, without its last gap, is centred.
  const auto ab = kitLetteringStrokes("AB", 10, false);
  const Extent e = extentOf(ab);
  EXPECT_NEAR(e.minX, -7.5, 1e-9);
  EXPECT_NEAR(e.maxX, 7.5, 1e-9);
  EXPECT_NEAR(e.minY, -5, 1e-9);
  EXPECT_NEAR(e.maxY, 5, 1e-9);
  const auto left = kitLetteringStrokes("AB", 10, true);
  EXPECT_NEAR(extentOf(left).minX, 0, 1e-9);
  EXPECT_NEAR(extentOf(left, 2).minX, 8.8, 1e-9);  // A has two pen lines

  EXPECT_EQ(kitLetteringStrokes("approved 1", 3, false), kitLetteringStrokes("APPROVED 1", 3, false));

  // A space is 5 units at cap height 10; bytes without a glyph take no room.
  const auto spaced = kitLetteringStrokes("A B", 10, true);
  EXPECT_NEAR(extentOf(spaced, 2).minX - extentOf(left, 2).minX, 5, 1e-9);
  EXPECT_EQ(kitLetteringStrokes("A\t;\xc3\xa9\rB", 10, true), left);

  // Two lines 1.6 cap heights apart, centred on y = 0, the first on top.
  const auto two = kitLetteringStrokes("L\nL", 10, true);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_NEAR(two[0][1][1], 3, 1e-9);  // L's corner stands on the baseline
  EXPECT_NEAR(two[1][1][1], -13, 1e-9);
  // A trailing line feed counts an empty last line.
  const auto trailing = kitLetteringStrokes("L\n", 10, true);
  ASSERT_EQ(trailing.size(), 1u);
  EXPECT_NEAR(trailing[0][1][1], 3, 1e-9);
  EXPECT_TRUE(kitLetteringStrokes("", 10, false).empty());
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
