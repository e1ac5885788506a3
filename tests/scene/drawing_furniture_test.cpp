// Drawing furniture: arrows, dimension lines, callouts and title blocks.
#include <gtest/gtest.h>

#include <cmath>

#include "drawing_fixture.h"
#include "scene/drawing_reader.h"
#include "scene/scene.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using namespace deduv;
using drawingtest::pointsText;
using drawingtest::problems;
using drawingtest::scene;

// The centre of the bounds of strokes first..end.
DrawingPoint centreOf(const Drawing& d, std::size_t first, std::size_t end) {
  // Takes the half-open range [first, end), so passing strokes.size() as end covers the rest of
  // the drawing. The strokes are copied because linesBounds works on a whole list of lines.
  DrawingLines lines(d.strokes.begin() + std::ptrdiff_t(first), d.strokes.begin() + std::ptrdiff_t(end));
  double minX, minY, maxX, maxY;
  EXPECT_TRUE(linesBounds(lines, minX, minY, maxX, maxY));
  return {(minX + maxX) / 2, (minY + maxY) / 2};
}

// An arrow is stored as its shaft followed by one stroke per head. A head's middle point, index 1,
// is the tip, so the checks on [1] show which end of the shaft a head sits on.
TEST(DrawingFurniture, Arrows) {
  {
    const auto w = scene(R"([{"arrow": [[0, 0], [0.2, 0]]}])");
    ASSERT_EQ(w->drawings.size(), 1u) << problems(*w);
    const Drawing& d = w->drawings[0];
    ASSERT_EQ(d.strokes.size(), 2u);
    EXPECT_EQ(pointsText(d.strokes[0]), "0,0 0.2,0");
    EXPECT_EQ(d.strokes[1][1], (DrawingPoint{0.2, 0}));
    // The barb is 0.014 long and leaves the shaft at 0.45 radians, so it begins 0.014 * cos(0.45),
    // about 0.0126, behind the tip: near x = 0.1874.
    EXPECT_NEAR(0.2 - d.strokes[1][0][0], 0.014 * std::cos(0.45), 1e-12);
  }
  {
    // A list may mix good and bad entries: the one-point arrow is reported and skipped while the
    // first is still drawn. With "both" the second head sits at the start, and "at" lands on the
    // shaft alone, leaving -1 (no time of their own) on the heads.
    const auto w = scene(R"([{"arrow": [{"points": [[0, 0], [0.1, 0]], "both": true, "at": 2}, {"points": [[0, 0]]}]}])");
    ASSERT_EQ(w->drawings.size(), 1u);
    EXPECT_EQ(problems(*w), "error: pieces[0].arrow: needs at least two points\n");
    const Drawing& d = w->drawings[0];
    ASSERT_EQ(d.strokes.size(), 3u);
    EXPECT_EQ(d.strokes[1][1], (DrawingPoint{0.1, 0}));
    EXPECT_EQ(d.strokes[2][1], (DrawingPoint{0, 0}));
    EXPECT_EQ(d.strokeAt, (std::vector<double>{2, -1, -1}));
  }
  // "arrow": true belongs to a picture piece, never a drawing.
  EXPECT_TRUE(scene(R"([{"strokes": [[[0, 0], [1, 0]]], "arrow": true}])")->drawings[0].strokes.size() == 1);
}

// The stroke order is fixed: two extension lines, the dimension line, a head at "to", a head at
// "from", then the label's letters from index 5 on. Both signs of the offset run through the same
// checks, with s mirroring the expected y values.
TEST(DrawingFurniture, DimensionLines) {
  for (const double offset : {0.03, -0.03}) {
    SCOPED_TRACE(offset);
    const std::string o = std::to_string(offset);
    const auto w =
        scene(R"([{"dimension": {"from": [0, 0], "to": [0.2, 0], "label": "2 M", "offset": )" + o + "}}]");
    ASSERT_EQ(w->drawings.size(), 1u) << problems(*w);
    const Drawing& d = w->drawings[0];
    ASSERT_GT(d.strokes.size(), 5u);
    const double s = offset > 0 ? 1 : -1;
    // ASSERT_EQ returns from this lambda alone, so a wrong point count skips the loop that would
    // index past the end, but the test goes on to its next check.
    auto near = [](const DrawingLine& l, const DrawingLine& want) {
      ASSERT_EQ(l.size(), want.size());
      for (std::size_t i = 0; i < l.size(); ++i) {
        EXPECT_NEAR(l[i][0], want[i][0], 1e-12);
        EXPECT_NEAR(l[i][1], want[i][1], 1e-12);
      }
    };
    near(d.strokes[0], {{0, s * 0.0036}, {0, s * 0.036}});
    near(d.strokes[1], {{0.2, s * 0.0036}, {0.2, s * 0.036}});
    near(d.strokes[2], {{0, s * 0.03}, {0.2, s * 0.03}});
    EXPECT_EQ(d.strokes[3][1], (DrawingPoint{0.2, s * 0.03}));
    EXPECT_EQ(d.strokes[4][1], (DrawingPoint{0, s * 0.03}));
    // The label is centred on the line's middle and stands 0.9 * 0.014 = 0.0126 further out than
    // the line, so at y = 0.0426 for offset 0.03 and -0.0426 for -0.03.
    const DrawingPoint label = centreOf(d, 5, d.strokes.size());
    EXPECT_NEAR(label[0], 0.1, 1e-9);
    EXPECT_NEAR(label[1], s * (0.03 + 0.9 * 0.014), 1e-9);
  }
  // Reversed, the label is turned by pi against the line so it still reads
  // left to right: the same letters, only on the other side of the line.
  const auto a = scene(R"([{"dimension": {"from": [0, 0], "to": [0.2, 0], "label": "L", "offset": 0}}])");
  // With offset 0 the two labels sit 0.0126 above and 0.0126 below the line, so a's points lie 2 *
  // 0.0126 = 0.0252 higher than b's while their x values agree.
  const auto b = scene(R"([{"dimension": {"from": [0.2, 0], "to": [0, 0], "label": "L", "offset": 0}}])");
  ASSERT_EQ(a->drawings.size(), 1u);
  ASSERT_EQ(b->drawings.size(), 1u);
  const DrawingLine& la = a->drawings[0].strokes.back();
  const DrawingLine& lb = b->drawings[0].strokes.back();
  ASSERT_EQ(la.size(), lb.size());
  for (std::size_t i = 0; i < la.size(); ++i) {
    EXPECT_NEAR(la[i][0], lb[i][0], 1e-9);
    EXPECT_NEAR(la[i][1] - 2 * 0.9 * 0.014, lb[i][1], 1e-9) << "b's label sits below the line";
  }

  // A point far off the sheet is no point: its lines would reach nowhere.
  const auto bad =
      scene(R"([{"strokes": [[[0, 0], [1, 0]]], "dimension": [{"from": [0, 0]}, 3, {"from": [1e9, 0], "to": [0, 0]}]}])");
  // One message per refused entry, in list order. The out-of-range "from" gets the same text as a
  // missing one, and the piece's own strokes are not blamed.
  EXPECT_EQ(problems(*bad),
            "error: pieces[0].dimension: needs \"from\" and \"to\" ([x, y])\n"
            "error: pieces[0].dimension: should be { \"from\": [x, y], \"to\": [x, y], \"offset\": 0.03, \"label\": "
            "\"2.4 m\" }\n"
            "error: pieces[0].dimension: needs \"from\" and \"to\" ([x, y])\n");
}

// The number is pasted in as raw JSON, so the cases cover a string, a number and a boolean. The
// boolean is left out without a message, but the leader and the ring are still drawn.
TEST(DrawingFurniture, Callouts) {
  struct Case {
    const char* number;
    bool written;
  };
  for (const Case& k : {Case{"\"A\"", true}, Case{"2.5", true}, Case{"true", false}}) {
    SCOPED_TRACE(k.number);
    const auto w = scene(std::string(R"([{"callout": {"from": [0, 0], "to": [0.1, 0], "number": )") + k.number + "}}]");
    ASSERT_EQ(w->drawings.size(), 1u) << problems(*w);
    const Drawing& d = w->drawings[0];
    // The leader stops at the ring, not at its centre: 0.1 - 0.018 = 0.082. The ring has 33 points
    // because the first is repeated at the end to close it, and it starts and ends where the
    // leader meets it.
    EXPECT_EQ(pointsText(d.strokes[0]), "0,0 0.082,0");
    ASSERT_EQ(d.strokes[1].size(), 33u);
    EXPECT_NEAR(d.strokes[1].front()[0], 0.082, 1e-12);
    EXPECT_NEAR(d.strokes[1].back()[0], 0.082, 1e-12);
    EXPECT_EQ(d.strokes.size() > 2, k.written);
    if (k.written) {
      const DrawingPoint c = centreOf(d, 2, d.strokes.size());
      EXPECT_NEAR(c[0], 0.1, 0.002);
      EXPECT_NEAR(c[1], 0, 0.002);
    }
  }
}

TEST(DrawingFurniture, TitleBlocks) {
  // Strokes: two frames, the rules (divider and separators), the title,
  // then the captions and values.
  const auto only = scene(R"([{"titleBlock": {"title": "PUMP"}}])");
  ASSERT_EQ(only->drawings.size(), 1u) << problems(*only);
  const Drawing& d = only->drawings[0];
  // These repeat the block's proportions for a width of 0.34: margin m = 0.00408, height h =
  // 0.1224, and the divider 42% of the way up, at yd = -0.0612 + 0.0514, about -0.0098.
  const double m = 0.34 * 0.012, h = 0.34 * 0.36, yd = -h / 2 + h * 0.42;
  ASSERT_GE(d.strokes.size(), 4u);
  EXPECT_EQ(d.strokes[0].size(), 5u);
  EXPECT_NEAR(d.strokes[2][0][0], -0.17 + m, 1e-12);
  EXPECT_NEAR(d.strokes[2][0][1], yd, 1e-12);
  for (std::size_t i = 3; i < d.strokes.size(); ++i)
    for (const DrawingPoint& p : d.strokes[i]) EXPECT_GT(p[1], yd) << "nothing below the divider";

  // Two filled-in fields make two cells, so one separator follows the divider, at index 3. "place"
  // moves the whole block, which puts that separator at x = 0.1.
  const auto two = scene(R"([{"titleBlock": {"title": "PUMP", "by": "AB", "sheet": "1 OF 1", "place": [0.1, 0]}}])");
  ASSERT_EQ(two->drawings.size(), 1u) << problems(*two);
  const Drawing& t = two->drawings[0];
  // One separator, upright, between the two cells.
  EXPECT_EQ(pointsText(t.strokes[3]), pointsText({{0.1, -h / 2 + m}, {0.1, yd}}));
  std::size_t below = 0;
  // Counts strokes by their first point. The 1e-9 margins leave out the divider, which lies on yd,
  // and the separator, which starts below yd but at x = 0.1; the size check keeps l[0] valid for
  // an empty stroke.
  for (const DrawingLine& l : t.strokes)
    if (l.size() > 0 && l[0][1] < yd - 1e-9 && std::abs(l[0][0] - 0.1) > 1e-9) ++below;
  EXPECT_GT(below, 8u) << "DRAWN, SHEET and their values";

  const auto bad = scene(R"([{"strokes": [[[0, 0], [1, 0]]], "titleBlock": {"place": 3}}, {"strokes": [[[0, 0], [1, 0]]], "titleBlock": 1}])");
  EXPECT_EQ(problems(*bad),
            "error: pieces[0].titleBlock.place: should be [x, y] (its centre, screen widths)\n"
            "error: pieces[1].titleBlock: should be { \"title\": \"HEAT PUMP\", \"by\": \"...\", \"scale\": \"1:20\", "
            "\"sheet\": \"1 OF 1\", \"at\": [x, y] }\n");
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
