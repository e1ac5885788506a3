// Drawing pieces read into drawings: the common keys, strokes, SVG
// outlines, hatching and writing, the stroke order, the draw-on plan, and
// drawings as camera subjects, caption owners and overview contents.
#include <gtest/gtest.h>

#include <cmath>

#include "drawing_fixture.h"
#include "scene/camera.h"
#include "scene/drawing_reader.h"
#include "scene/scene.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using namespace deduv;
using drawingtest::pointsText;
using drawingtest::problems;
using drawingtest::scene;

// Each row pins both the number of drawings and the full problem text, because the two vary
// independently: a piece can be reported and still give a drawing, as when a bad "hand" is refused
// but the strokes are good.
TEST(DrawingReader, PiecesReadOrRefused) {
  struct Case {
    const char* pieces;
    std::size_t drawings;
    const char* problems;
  };
  // An empty problem text means the input passes in silence. That covers an empty line next to a
  // good one, and also "arrow": true, the lettering "TEMPLATE" and the entrance "zoom" on a
  // drawing. When several keys are wrong, the messages must come in the order given here.
  const Case cases[] = {
      {R"([{"strokes": [[[0, 0], [0.1, 0]], []]}])", 1, ""},
      {R"([{"strokes": []}])", 0, "error: pieces[0]: has no lines to draw\n"},
      {R"([{"strokes": 3}])", 0,
       "error: pieces[0].strokes: should be a list of lines, each a list of points [x, y] (or { \"points\", "
       "\"width\", \"at\", \"seconds\" })\n"},
      {R"([{"strokes": [{"width": 0.01}]}])", 0, "error: pieces[0].strokes[0]: needs \"points\": [[x, y], ...]\n"},
      {R"([{"strokes": [[[0, 0], [0.1]]]}])", 0,
       "error: pieces[0].strokes[0]: each point should be [x, y] (screen widths, y up)\n"},
      {R"([{"strokes": [{"points": 4}]}])", 0,
       "error: pieces[0].strokes[0].points: should be a list of points [x, y]\n"},
      {R"([{"svg": ""}])", 0, "error: pieces[0].svg: has no lines\n"},
      {R"([{"svg": "Q"}])", 0, "error: pieces[0].svg: svg: Q needs 4 numbers\n"},
      {R"([{"write": ""}])", 0, "error: pieces[0]: has no lines to draw\n"},
      // A piece of part kinds only is a drawing; a working model without
      // parts still leaves the piece's own lines to draw.
      {R"([{"myth": {"wrong": "X"}}])", 1, ""},
      {R"([{"system": {}, "strokes": [[[0, 0], [1, 0]]]}])", 1,
       "error: pieces[0].system.parts: needs a list of parts: [ { \"name\": \"compressor\", \"place\": [x, y], "
       "\"build\": [...] (tools/piece.py part ...), \"ports\": { \"in\": [x, y] } } ]\n"},
      {R"([{"name": "d", "strokes": [[[0, 0], [1, 0]]], "flow": {}}])", 1,
       "error: pieces[0] (\"d\").flow: needs \"points\": at least two [x, y]\n"},
      {R"([{"strokes": [[[0, 0], [1, 0]]], "arrow": true}])", 1, ""},
      {R"([{"strokes": [[[0, 0], [1, 0]]], "lettering": "TEMPLATE"}])", 1, ""},
      {R"([{"write": "ab", "lettering": "fancy"}])", 1,
       "error: pieces[0].lettering: should be \"heavy\" (solid, bold type), \"kit\" (single-stroke capitals) or "
       "\"hand\"\n"},
      {R"([{"strokes": [[[0, 0], [1, 0]]], "entrance": "zoom"}])", 1, ""},
      {R"([{"strokes": [[[0, 0], [1, 0]]], "entrance": 3}])", 1,
       "error: pieces[0].entrance: should be \"draw\" or {\"style\": \"draw\", \"duration\": 2}\n"},
      {R"([{"strokes": [[[0, 0], [1, 0]]], "hand": "both", "tip": "spark", "colour": 1}])", 1,
       "error: pieces[0].hand: should be \"right\", \"left\" or \"none\"\n"
       "error: pieces[0].tip: should be \"glow\" or \"none\"\n"
       "warning: pieces[0]: unknown key \"colour\" (ignored) - did you mean \"color\"?\n"},
      {R"([{"hatch": [{"outline": [[0, 0], [0.1, 0], [0.1, 0.1]], "angle": 400}, 5, {"spacing": 0.1}]}])", 1,
       "error: pieces[0].hatch.angle: 400 is out of range (-360 to 360)\n"
       "error: pieces[0].hatch: should be { \"outline\": [[x, y], ...], \"spacing\": 0.01, \"angle\": 45 }\n"
       "error: pieces[0].hatch: needs \"outline\" (points) or \"svg\" (path data, screen widths, y down)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pieces);
    const auto w = scene(c.pieces);
    EXPECT_EQ(w->drawings.size(), c.drawings);
    EXPECT_EQ(problems(*w), c.problems);
  }
}

// The first scene sets nearly all the shared keys, the second almost none, so together they show
// what is read and what is filled in.
TEST(DrawingReader, CommonKeysAndDefaults) {
  const auto w = scene(
      R"([{"name": "d", "x": 0.5, "y": -0.2, "width": 0.01, "color": "#ff0000", "appear": 2, "disappear": 9,
           "hand": "LEFT", "tip": "glow", "tipColor": [0, 0, 1],
           "strokes": [[[0, 0], [0.3, 0]], [[0, 0.1]]]}])",
      R"("look": "whiteboard", "whiteboard": {"drawSpeed": 0.5})");
  ASSERT_EQ(w->drawings.size(), 1u) << problems(*w);
  const Drawing& d = w->drawings[0];
  EXPECT_EQ(d.name, "d");
  EXPECT_EQ(d.pieceIndex, 0);
  EXPECT_DOUBLE_EQ(d.x, 0.5);
  EXPECT_DOUBLE_EQ(d.y, -0.2);
  EXPECT_DOUBLE_EQ(d.lineWidth, 0.01);
  EXPECT_DOUBLE_EQ(d.colour[0], 1);
  EXPECT_DOUBLE_EQ(d.appear, 2);
  EXPECT_DOUBLE_EQ(d.disappear, 9);
  // The value is lower-cased on reading, so later code can compare it with "left" directly.
  EXPECT_EQ(d.hand, "left");
  EXPECT_TRUE(d.tipGlow);
  EXPECT_DOUBLE_EQ(d.tipColour[2], 1);
  // A single point adds one pen point and no length; 0.02 between strokes.
  EXPECT_DOUBLE_EQ(d.totalLength, 0.32);
  // Two points from the first stroke and one from the single-point stroke.
  EXPECT_EQ(d.penX.size(), 3u);
  // The length to draw includes the pen's travel between strokes: 0.3 + 0.02 + 0 = 0.32, which at
  // the whiteboard's speed of 0.5 takes 0.64 s. No plan is made, since no stroke has a time of its
  // own.
  EXPECT_DOUBLE_EQ(d.drawSeconds, 0.32 / 0.5);
  EXPECT_TRUE(d.drawPlan.empty());
  // Only the base part, no widths, no fill groups: the lists are emptied.
  EXPECT_TRUE(d.parts.empty());
  EXPECT_TRUE(d.strokePart.empty());
  EXPECT_TRUE(d.strokeWidths.empty());
  EXPECT_TRUE(d.strokeGroup.empty());
  // Unlike the lists above, strokeAt keeps an entry per stroke even when no stroke is timed.
  EXPECT_EQ(d.strokeAt.size(), 2u);

  // The deduv look draws without a hand unless asked; "entrance" with a
  // duration sets the draw-on time.
  const auto plain = scene(R"([{"strokes": [[[0, 0], [1, 0]]], "entrance": {"style": "draw", "duration": 3}}])");
  ASSERT_EQ(plain->drawings.size(), 1u);
  EXPECT_EQ(plain->drawings[0].hand, "none");
  EXPECT_DOUBLE_EQ(plain->drawings[0].drawSeconds, 3);
  EXPECT_DOUBLE_EQ(plain->drawings[0].lineWidth, 0.006);
}

// A stroke's own "dash" wins over the drawing's, so "solid" keeps the first line whole while the
// third, with none of its own, falls back to "dotted".
TEST(DrawingReader, StrokeObjectsWidthsAndDashes) {
  const auto w = scene(R"([{"strokes": [
      {"points": [[0, 0], [0.1, 0]], "at": 2, "seconds": 1, "dash": "solid"},
      {"points": [[0, 0.1], [0.05, 0.1]], "dash": [0.012, 0.007], "width": 0.01, "at": 5, "seconds": 2},
      [[0, 0.2], [0.1, 0.2]]], "dash": "dotted"}])");
  ASSERT_EQ(w->drawings.size(), 1u) << problems(*w);
  // The second line is 0.05 long and its pattern repeats every 0.012 + 0.007 = 0.019, so its
  // dashes start at 0, 0.019 and 0.038. They become strokes 1 to 3, and the dotted line begins at
  // stroke 4.
  const Drawing& d = w->drawings[0];
  // 1 + three dashes of the second line + the dotted third line.
  ASSERT_GT(d.strokes.size(), 5u);
  EXPECT_EQ(d.strokeAt[0], 2);
  EXPECT_EQ(d.strokeSeconds[0], 1);
  // The time and duration go to the first dash alone. The others keep -1 and follow it in the same
  // run; repeating the 5 on each of them would break the line into several runs.
  EXPECT_EQ(d.strokeAt[1], 5);
  EXPECT_EQ(d.strokeSeconds[1], 2);
  EXPECT_EQ(d.strokeAt[2], -1);
  EXPECT_EQ(d.strokeAt[3], -1);
  // The last dash ends exactly with the line: 0.038 + 0.012 = 0.05.
  EXPECT_EQ(pointsText(d.strokes[3]), "0.038,0.1 0.05,0.1");
  // One stroke with a width keeps the list, -1 elsewhere.
  ASSERT_EQ(d.strokeWidths.size(), d.strokes.size());
  EXPECT_EQ(d.strokeWidths[0], -1);
  EXPECT_EQ(d.strokeWidths[1], 0.01);
  EXPECT_EQ(d.strokeWidths[4], -1);
  // The dotted pattern cuts the third line (dots 0.0025 long).
  EXPECT_NEAR(std::hypot(d.strokes[4][1][0] - d.strokes[4][0][0], d.strokes[4][1][1] - d.strokes[4][0][1]), 0.0025,
              1e-12);
  // The plan: stroke 0's segment from 2, the dashes' from 5.
  ASSERT_EQ(d.drawPlan.size(), 2u);
  // The dotted line has no time, so it joins the second segment instead of opening a third. With
  // no "appear" given, the drawing appears when its first segment starts.
  EXPECT_EQ(d.drawPlan[0].start, 2);
  EXPECT_EQ(d.drawPlan[1].start, 5);
  EXPECT_DOUBLE_EQ(d.appear, 2);
}

// A step of 1e-20 is lost when added to a position such as 0.5 in a double, so a loop that walks
// the line by such steps would never reach its end. The list has to be refused before any cutting
// starts.
TEST(DrawingReader, DashesThatNeverEnd) {
  // Refused with the dash message, so the line is drawn whole and the read
  // ends at once.
  const auto w = scene(R"([{"strokes": [{"points": [[0, 0], [1, 0]], "dash": [1e-20, 1e-20]}], "dash": [1e-9, 1e-9]}])");
  // The drawing's own dash list is refused too, so the stroke has no pattern to fall back on and
  // stays one stroke. The drawing's message comes before the stroke's.
  ASSERT_EQ(w->drawings.size(), 1u);
  EXPECT_EQ(w->drawings[0].strokes.size(), 1u);
  EXPECT_EQ(problems(*w),
            "error: pieces[0].dash: a dash list is pairs of on and off lengths [0.012, 0.007] (screen widths)\n"
            "error: pieces[0].strokes[0].dash: a dash list is pairs of on and off lengths [0.012, 0.007] (screen "
            "widths)\n");
}

// Covers the separate limits in turn: the range of a coordinate, the points a drawing may hold,
// the estimates made for words and path data, and the dashes cut from one line. All but the last
// refuse the drawing.
TEST(DrawingReader, PointsAreBounded) {
  // An outline a million screens wide is refused by its points; one as wide
  // as points may be, hatched finely, by what it would make.
  const auto wide = scene(R"([{"name": "field", "hatch": {"outline": [[-1e6, 0], [1e6, 0], [1e6, 1], [-1e6, 1]],
                                 "spacing": 0.001, "angle": 90}}])");
  EXPECT_TRUE(wide->drawings.empty());
  EXPECT_EQ(problems(*wide),
            "error: pieces[0] (\"field\").hatch.outline: each point should be [x, y] (screen widths, y up)\n"
            "error: pieces[0] (\"field\"): has no lines to draw\n");
  // These corners are accepted, but 2000 / 0.001 gives two million rows of two points each, about
  // four million points against the limit of 2000000.
  const auto fine = scene(R"([{"name": "field", "hatch": {"outline": [[-1000, -1000], [1000, -1000], [1000, 1000],
                                 [-1000, 1000]], "spacing": 0.001, "angle": 0}}])");
  EXPECT_TRUE(fine->drawings.empty());
  EXPECT_EQ(problems(*fine),
            "error: pieces[0] (\"field\"): drawing \"field\" makes too many points (at most 2000000 in one drawing, "
            "8000000 in all the drawings of a scene); draw it smaller, with wider hatching or with fewer dashes\n");
  // Words and path data are counted before they are made: a long text or
  // SVG path is refused without lettering or parsing it.
  const std::string words(300000, 'W');
  const auto written = scene(R"([{"name": "essay", "write": ")" + words + R"(", "lettering": "hand"}])");
  EXPECT_TRUE(written->drawings.empty());
  // Exactly one error: a drawing refused for its size is not also reported as having no lines.
  ASSERT_EQ(written->errors.size(), 1u);
  EXPECT_NE(written->errors[0].find("drawing \"essay\" makes too many points"), std::string::npos);
  // In path data ".1.1" reads as two numbers, and further pairs after M are implied lines, so each
  // nine-character repeat packs in two line ends. About 122,000 repeats fill the text.
  std::string path = "M 0 0";
  while (path.size() < 1100000) path += " .1.1.1.1";
  const auto curves = scene(R"([{"name": "curves", "svg": ")" + path + R"("}])");
  EXPECT_TRUE(curves->drawings.empty());
  ASSERT_EQ(curves->errors.size(), 1u);
  EXPECT_NE(curves->errors[0].find("drawing \"curves\" makes too many points"), std::string::npos);
  // Dashes count too: a long line of the finest dashes is cut at the cap.
  const auto dashed =
      scene(R"([{"strokes": [{"points": [[-1000, 0], [1000, 0]], "dash": [0.0005, 0.0005]}]}])");
  // 2000 / 0.001 would make two million dashes. Unlike the point limit, this cap does not refuse
  // the drawing: the line keeps exactly kMaxDashesPerLine strokes.
  ASSERT_EQ(dashed->drawings.size(), 1u) << problems(*dashed);
  EXPECT_EQ(dashed->drawings[0].strokes.size(), kMaxDashesPerLine);
}

// A run is a stroke with a time plus the untimed strokes after it; untimed strokes at the front
// form a run that starts at the appear time. Whole runs move, so the order inside one is kept.
TEST(DrawingReader, RunsAreOrderedByTheirStart) {
  // The first run starts at the appear time (2), the second at 1: swapped.
  const auto w = scene(R"([{"appear": 2, "strokes": [[[0, 0], [1, 0]], [[0, 1], [1, 1]],
                                                     {"points": [[0, 2], [1, 2]], "at": 1}]}])");
  ASSERT_EQ(w->drawings.size(), 1u) << problems(*w);
  const Drawing& d = w->drawings[0];
  ASSERT_EQ(d.strokes.size(), 3u);
  EXPECT_EQ(pointsText(d.strokes[0]), "0,2 1,2");
  EXPECT_EQ(pointsText(d.strokes[1]), "0,0 1,0");
  EXPECT_EQ(pointsText(d.strokes[2]), "0,1 1,1");
  // The moved run keeps its -1 values: sorting uses the appear time as its start but does not
  // write it into the strokes.
  EXPECT_EQ(d.strokeAt, (std::vector<double>{1, -1, -1}));
  // Runs in order are left alone.
  const auto same = scene(R"([{"appear": 0.5, "strokes": [[[0, 0], [1, 0]], {"points": [[0, 2], [1, 2]], "at": 1}]}])");
  ASSERT_EQ(same->drawings.size(), 1u);
  EXPECT_EQ(pointsText(same->drawings[0].strokes[0]), "0,0 1,0");
}

// Strokes are referred to by index from parts and labels, and described by lists that run parallel
// to them, so a reorder has to update all of these together. The drawing is built by hand to check
// that without the reader.
TEST(DrawingReader, OrderingCarriesLabelsAndFlows) {
  Drawing d;
  d.strokes = {{{0, 0}}, {{1, 1}}, {{2, 2}}};
  // Strokes 0 and 1 form a run at 3 and stroke 2 a run at 1, so the new order is 2, 0, 1: old
  // index 0 becomes 1, 1 becomes 2 and 2 becomes 0.
  d.strokeAt = {3, -1, 1};
  d.strokeSeconds = {-1, -1, -1};
  d.strokeGroup = {7};  // shorter: the rest have none
  d.parts.resize(2);
  d.parts[1].flowStroke = 2;
  d.labels = {{"a", 0, 0, 0, 0, 0, 1}, {"end", 0, 0, 0, 0, 0, 3}};
  orderDrawingStrokes(d);
  EXPECT_EQ(d.strokes[0][0][0], 2);
  // The short list is first filled up to {7, -1, -1}, then reordered, so the 7 stays with its
  // stroke, now at index 1.
  EXPECT_EQ(d.strokeGroup, (std::vector<int32_t>{-1, 7, -1}));
  EXPECT_EQ(d.parts[1].flowStroke, 0);
  // The last number of a label is its stroke index. Label "a" follows stroke 1 to index 2.
  EXPECT_EQ(d.labels[0].stroke, 2);
  EXPECT_EQ(d.labels[1].stroke, 3);  // after the last stroke: kept
}

// The path is 2 wide and 1 high. Size 0.5 makes the width 0.5, a scale of 0.25, so the height
// becomes 0.25, and centring puts the edges at x = -0.25 and 0.25 and y = -0.125 and 0.125.
TEST(DrawingReader, SvgOutlinesAreScaledAndCentred) {
  const auto w = scene(R"([{"svg": "M 0 0 L 2 0 L 2 1", "size": 0.5}])");
  ASSERT_EQ(w->drawings.size(), 1u) << problems(*w);
  const Drawing& d = w->drawings[0];
  ASSERT_EQ(d.strokes.size(), 1u);
  // The starting values lie on the wrong side of any point expected here, so the first point
  // replaces them.
  double minX = 1, maxX = -1, minY = 1, maxY = -1;
  for (const DrawingPoint& p : d.strokes[0]) {
    minX = std::min(minX, p[0]), maxX = std::max(maxX, p[0]);
    minY = std::min(minY, p[1]), maxY = std::max(maxY, p[1]);
  }
  EXPECT_DOUBLE_EQ(minX, -0.5 * 0.5);
  EXPECT_DOUBLE_EQ(maxX, 0.5 * 0.5);
  EXPECT_DOUBLE_EQ(minY, -0.125);
  EXPECT_DOUBLE_EQ(maxY, 0.125);
}

// Rows lie half a spacing in from the edge, at y = 0.01, 0.03, 0.05, 0.07 and 0.09, so a height of
// 0.1 with spacing 0.02 holds five and none falls on the outline itself.
TEST(DrawingReader, HatchRowsGoBackAndForth) {
  const auto w = scene(R"([{"hatch": {"outline": [[0, 0], [0.1, 0], [0.1, 0.1], [0, 0.1]],
                                      "spacing": 0.02, "angle": 0, "at": 3}}])");
  ASSERT_EQ(w->drawings.size(), 1u) << problems(*w);
  const Drawing& d = w->drawings[0];
  ASSERT_EQ(d.strokes.size(), 5u);
  for (std::size_t k = 0; k < 5; ++k) {
    SCOPED_TRACE(k);
    ASSERT_EQ(d.strokes[k].size(), 2u);
    EXPECT_NEAR(d.strokes[k][0][1], 0.01 + 0.02 * double(k), 1e-12);
    // Odd rows run from right to left, so the pen starts a row on the side where it finished the
    // one before, and its travel between them stays short.
    EXPECT_NEAR(d.strokes[k][0][0], k % 2 ? 0.1 : 0, 1e-12);
    EXPECT_NEAR(d.strokes[k][1][0], k % 2 ? 0 : 0.1, 1e-12);
  }
  EXPECT_EQ(d.strokeAt[0], 3);
  // A refused angle keeps 45 degrees.
  const auto bad = scene(R"([{"hatch": {"outline": [[0, 0], [0.1, 0], [0.1, 0.1], [0, 0.1]], "angle": 400}}])");
  // Written out at 45 degrees for comparison: the strokes must match exactly, so a refused angle
  // behaves as if the default had been asked for.
  const auto diagonal = scene(R"([{"hatch": {"outline": [[0, 0], [0.1, 0], [0.1, 0.1], [0, 0.1]], "angle": 45}}])");
  ASSERT_EQ(bad->drawings.size(), 1u);
  EXPECT_EQ(bad->drawings[0].strokes, diagonal->drawings[0].strokes);
  // Two outlines, one inside the other: the inner is a hole.
  const auto ring = scene(R"([{"hatch": {"outline": [[0, 0], [1, 0], [1, 1], [0, 1]], "svg": "M 0 0 L 1 0",
                                         "spacing": 0.5, "angle": 0}},
                              {"hatch": {"svg": "M 0 0 L 0.3 0 L 0.3 -0.3 L 0 -0.3 Z M 0.1 -0.1 L 0.2 -0.1 L 0.2 -0.2 L 0.1 -0.2 Z",
                                         "spacing": 0.3, "angle": 0}}])");
  ASSERT_EQ(ring->drawings.size(), 2u) << problems(*ring);
  ASSERT_EQ(ring->drawings[1].strokes.size(), 2u);  // the one row, split by the hole
  // The row crosses the middle of the square, through the hole from 0.1 to 0.2, so its first piece
  // ends at the hole's left edge. Hatch path data is used at its own scale, not fitted to a size
  // like a piece's "svg".
  EXPECT_NEAR(ring->drawings[1].strokes[0][1][0], 0.1, 1e-12);
}

// The centred version is the reference the others are compared with, stroke for stroke.
TEST(DrawingReader, WritingAndAlignment) {
  const auto centred = scene(R"([{"write": "HI", "textSize": 0.05}])");
  const auto right = scene(R"([{"write": "HI", "textSize": 0.05, "align": "right"}])");
  const auto left = scene(R"([{"write": "HI", "textSize": 0.05, "align": "LEFT"}])");
  const auto lower = scene(R"([{"write": "hi", "textSize": 0.05}])");
  ASSERT_EQ(centred->drawings.size(), 1u);
  ASSERT_EQ(right->drawings.size(), 1u);
  ASSERT_EQ(left->drawings.size(), 1u);
  EXPECT_EQ(problems(*right), "");
  // "right" is accepted without a message and gives the same strokes as the default; of the
  // alignments tried here, "left" is the one that moves the words.
  EXPECT_EQ(right->drawings[0].strokes, centred->drawings[0].strokes);
  EXPECT_EQ(lower->drawings[0].strokes, centred->drawings[0].strokes);  // capitals either way
  EXPECT_NEAR(centred->drawings[0].centreX, 0, 0.01);
  // Left-aligned words start at the origin, so the smallest x over all the strokes has to be 0.
  double minX = 1;
  for (const auto& s : left->drawings[0].strokes)
    for (const auto& p : s) minX = std::min(minX, p[0]);
  EXPECT_NEAR(minX, 0, 1e-12);
  // Hand lettering wobbles; "heavy" is the labels' lettering, so written
  // words stay single strokes.
  const auto hand = scene(R"([{"write": "HI", "textSize": 0.05, "lettering": "Hand"}])");
  ASSERT_EQ(hand->drawings.size(), 1u);
  EXPECT_NE(hand->drawings[0].strokes, centred->drawings[0].strokes);
  const auto heavy = scene(R"([{"write": "HI", "textSize": 0.05, "lettering": "heavy"}])");
  EXPECT_EQ(heavy->drawings[0].strokes, centred->drawings[0].strokes);
}

// Calls planDrawOn directly. Along the pen's path the three strokes cover 0 to 1, 1.02 to 2.02 and
// 2.04 to 3.04, and a segment's default duration is its length divided by 0.5.
TEST(DrawOnPlan, SegmentsFromTheStrokesOwnTimes) {
  struct Case {
    const char* name;
    // In both lists -1 means that the stroke gives no value; appear and firstSeconds use -1 in the
    // same way.
    std::vector<double> at, seconds;
    double appear, firstSeconds;
    const char* plan;  // "start+seconds:from-to" per segment
    double wantAppear, wantDrawSeconds;
  };
  // Three strokes of length 1, 0.02 apart; drawSpeed 0.5.
  const Case cases[] = {
      {"untimed", {-1, -1, -1}, {-1, -1, -1}, -1, -1, "", -1, 7},
      // A segment runs from where the one before ended, the pen's travel
      // to its first stroke included.
      {"one timed stroke", {-1, 4, -1}, {-1, -1, -1}, 1, -1, "1+2:0-1 4+4.08:1-3.04 ", 1, 7.08},
      // Stroke 2 asks to start before stroke 1's segment ends: it waits.
      {"later start first", {5, -1, 2}, {1, -1, -1}, -1, -1, "5+1:0-2.02 6+2.04:2.02-3.04 ", 5, 3.04},
      // Seconds without a start go to the segment they join when it has none.
      {"seconds join", {1, -1, -1}, {-1, 3, 9}, -1, -1, "1+3:0-3.04 ", 1, 3},
      {"entrance duration", {-1, -1, 6}, {-1, -1, -1}, 0, 1.5, "0+1.5:0-2.02 6+2.04:2.02-3.04 ", 0, 8.04},
  };
  // Worked example, "one timed stroke": the first segment starts at the appear time 1 and takes 1
  // / 0.5 = 2 s. The second starts at 4 and covers 1 to 3.04, so 2.04 / 0.5 = 4.08 s. It ends at
  // 8.08, which is 7.08 s after the drawing appears.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
    w.drawSpeed = 0.5;
    Drawing d;
    d.strokes = {{{0, 0}, {1, 0}}, {{0, 1}, {1, 1}}, {{0, 2}, {1, 2}}};
    d.strokeAt = c.at;
    d.strokeSeconds = c.seconds;
    d.appear = c.appear;
    // A marker value: the untimed case expects the 7 back, which shows that planDrawOn leaves the
    // duration alone when it makes no plan.
    d.drawSeconds = 7;
    w.planDrawOn(d, c.firstSeconds);
    std::string plan;
    char buf[96];
    for (const DrawOnSegment& s : d.drawPlan) {
      std::snprintf(buf, sizeof buf, "%g+%g:%g-%g ", s.start, s.seconds, s.from, s.to);
      plan += buf;
    }
    EXPECT_EQ(plan, c.plan);
    // The appear time becomes the start of the first segment, and the duration runs from there to
    // the end of the last one, waits between segments included. In "later start first" that is 6 +
    // 2.04 - 5 = 3.04.
    EXPECT_DOUBLE_EQ(d.appear, c.wantAppear);
    EXPECT_NEAR(d.drawSeconds, c.wantDrawSeconds, 1e-12);
  }
}

// Moments recorded under a generated drawing's keys are renamed to the keys of the system they
// came from. After that, several may share one path, and the first of them is kept.
TEST(DrawingMoments, PathsMapToTheSystemOnce) {
  Drawing d;
  d.moments = {{1, "a opens", {"build", "0", "open", "at"}},
               {2, "b opens", {"build", "1", "open", "at"}},
               {3, "label a", {"labels", "0", "at"}},
               {4, "a again", {"build", "0", "open", "at"}},
               {5, "free", {"flow", "at"}},
               {6, "empty", {}},
               {7, "empty too", {}}};
  // "build", "0", "open" stands before the shorter "build", "0", so the first moment takes the
  // "move" path and not the part's general one. What follows the matched prefix, here "at", is
  // carried over.
  mapMomentPaths(d, {{{"build", "0", "open"}, {"system", "parts", "2", "move"}},
                     {{"build", "0"}, {"system", "parts", "2"}},
                     {{"build", "1"}, {"system", "parts", "2"}},
                     {{"labels", "0"}, {"system", "parts", "2", "label"}}});
  // Seven become five: "a again" ends up on the same path as "a opens", and "empty too" repeats
  // the empty path. "free" matches no prefix and stays.
  ASSERT_EQ(d.moments.size(), 5u);
  EXPECT_EQ(d.moments[0].keyPath, (std::vector<std::string>{"system", "parts", "2", "move", "at"}));
  EXPECT_EQ(d.moments[1].keyPath, (std::vector<std::string>{"system", "parts", "2", "open", "at"}));
  EXPECT_EQ(d.moments[2].keyPath, (std::vector<std::string>{"system", "parts", "2", "label", "at"}));
  EXPECT_EQ(d.moments[3].description, "free");
  EXPECT_EQ(d.moments[4].description, "empty");
}

// A drawing and a piece share a name, so the fitted x shows which of the two was chosen: the
// drawing lies around 1.3 and the piece at -5.
TEST(DrawingCamera, SubjectsFitDrawingsAndTheirParts) {
  World w;
  Drawing d;
  d.name = "pump";
  d.x = 1;
  d.strokes = {{{0, 0}, {0.2, 0.1}}, {{0.5, 0.5}, {0.6, 0.6}}};
  d.parts.resize(3);
  d.parts[1].name = "lid";
  d.parts[2].name = "base";
  // One stroke for each named part, so fitting a part uses that stroke's bounds alone.
  d.strokePart = {1, 2};
  w.drawings.push_back(d);
  Piece same;
  same.name = "pump";
  same.x = -5;
  same.picture = "p.png";
  w.pieces.push_back(same);
  // An object with no keys, so the stop gives no settings of its own and the fit depends on the
  // subject.
  const JsonValue stop(std::vector<std::pair<std::string, JsonValue>>{});
  CameraStop s;
  fitSubject(w, stop, "camera.stops[0]", "pump", s);
  // The strokes span 0 to 0.6 both ways, so their centre is 0.3, and the drawing's own x of 1 is
  // added.
  EXPECT_DOUBLE_EQ(s.x, 1.3);  // the drawing, not the piece of that name
  EXPECT_DOUBLE_EQ(s.y, 0.3);
  fitSubject(w, stop, "camera.stops[0]", "pump/lid", s);
  // The lid's stroke spans 0 to 0.2 by 0 to 0.1, so its centre is (0.1, 0.05) before the drawing's
  // x is added.
  EXPECT_DOUBLE_EQ(s.x, 1.1);
  EXPECT_DOUBLE_EQ(s.y, 0.05);
  fitSubject(w, stop, "camera.stops[0]", "pump/valve", s);
  // Exactly one error also shows that the two fits before it reported nothing. The message lists
  // the named parts and leaves out part 0, the base.
  ASSERT_EQ(w.errors.size(), 1u);
  EXPECT_EQ(w.errors[0], "camera.stops[0].subject: \"pump\" has no part called \"valve\" (its parts: lid, base)");
  // Drawing names are matched exactly; pieces by their lower-cased name.
  fitSubject(w, stop, "camera.stops[0]", "PUMP", s);
  EXPECT_DOUBLE_EQ(s.x, -5);
}

TEST(DrawingCaptions, WrittenOnceTheDrawingIsFinished) {
  // The drawing is 1 long at drawSpeed 0.5: finished at 2 + 2.
  const std::string sketch =
      R"({"name": "Sketch", "appear": 2, "strokes": [[[0, 0], [1, 0]]]})";
  const std::string more = R"("look": "whiteboard", "whiteboard": {"drawSpeed": 0.5})";
  // The caption names its drawing in lower case and is still matched. The drawing is not stored
  // among the pieces, so the text is pieces[0] in the world while messages use its place in the
  // JSON, pieces[1].
  const auto named = scene("[" + sketch + R"(, {"text": "a pump", "caption": "sketch", "x": 3}])", more);
  ASSERT_EQ(named->pieces.size(), 1u) << problems(*named);
  EXPECT_EQ(problems(*named),
            "warning: pieces[1] (\"piece 2\"): the frame would cut this text off at stop \"start\", so it is hidden "
            "there: move it (or the stop) so it fits inside that stop's frame\n");
  // A linked text takes its drawing's finishing time as its own appear time, and captionOf stays
  // -1 although linked is set.
  EXPECT_DOUBLE_EQ(named->pieces[0].appear, 4);
  EXPECT_TRUE(named->pieces[0].linked);
  EXPECT_EQ(named->pieces[0].flat.enter, 7);
  EXPECT_EQ(named->pieces[0].captionOf, -1);
  // Paired by nearness only when it has no time of its own.
  const auto nearby = scene("[" + sketch + R"(, {"text": "near", "x": 0.2}, {"text": "early", "x": 0.1, "appear": 1}])",
                            more);
  ASSERT_EQ(nearby->pieces.size(), 2u) << problems(*nearby);
  EXPECT_DOUBLE_EQ(nearby->pieces[0].appear, 4);
  EXPECT_TRUE(nearby->pieces[0].linked);
  // An explicit "appear" wins over nearness, so this text keeps its 1 s and is not linked.
  EXPECT_DOUBLE_EQ(nearby->pieces[1].appear, 1);
  EXPECT_FALSE(nearby->pieces[1].linked);
  // The finishing time of 4 s falls after the text's "disappear" of 3 s, so it could never be
  // seen; this is reported as an error.
  const auto gone =
      scene("[" + sketch + R"(, {"text": "gone", "caption": "Sketch", "disappear": 3}])", more);
  EXPECT_EQ(problems(*gone),
            "error: pieces[1]: is written once its drawing \"Sketch\" is finished (4.00 s) but disappears "
            "before that\n");
}

// Calls stopPieceBounds directly, on a world that holds a drawing and no pieces.
TEST(DrawingOverview, BoxesTakeInDrawings) {
  World w;
  Drawing d;
  d.x = 4;
  d.y = 1;
  d.lineWidth = 0.01;
  d.strokes = {{{0, 0}, {1, 0.5}}};
  w.drawings.push_back(d);
  // Chapter -1 asks for the whole scene. The box is the strokes' bounds moved to (4, 1) and
  // widened by the line width of 0.01 on all sides: 4 - 0.01 = 3.99 to 5 + 0.01 = 5.01 across.
  const SceneBox all = stopPieceBounds(w, {}, {}, -1);
  EXPECT_DOUBLE_EQ(all.minX, 3.99);
  EXPECT_DOUBLE_EQ(all.maxX, 5.01);
  EXPECT_DOUBLE_EQ(all.minY, 0.99);
  EXPECT_DOUBLE_EQ(all.maxY, 1.51);
  // Chapter membership goes by the drawing's place.
  const std::vector<StopPlace> table{{"a", 0, 0}, {"b", 4, 1}};
  EXPECT_DOUBLE_EQ(stopPieceBounds(w, table, {0, 1}, 1).maxX, 5.01);
  EXPECT_DOUBLE_EQ(stopPieceBounds(w, table, {0, 1}, 0).maxX, 0.5);  // empty: the default box
}

}  // namespace

namespace {

// Builds the same scene twice, with and without the drawing, and compares the overview stops, so
// the test does not depend on the exact box sizes.
TEST(DrawingOverview, ChapterAndSceneOverviewsGrowToDrawings) {
  const std::string camera =
      R"("camera": {"stops": [{"name": "l"}, {"name": "r", "x": 4}], "overview": true},
         "chapters": [{"overview": true}, {"start": 1, "overview": true}])";
  const std::string picture = R"({"picture": "p.png", "x": 0, "size": 0.2})";
  const auto without = scene("[" + picture + "]", camera);
  // The picture is 0.2 in size around x = 0, while the drawing reaches x = 0.8 and y = 0.5, well
  // outside it, so a box that takes the drawing in has to grow both ways.
  const auto with = scene("[" + picture + R"(, {"x": 0.3, "y": 0.1, "strokes": [[[0, 0], [0.5, 0.4]]]}])", camera);
  // Returns a copy, so the result does not depend on the world's list of stops. A missing name is
  // recorded as a failure and gives a default stop, which lets the remaining checks run.
  auto stop = [](const World& w, const std::string& name) {
    for (const CameraStop& s : w.stops)
      if (s.name == name) return s;
    ADD_FAILURE() << "no stop " << name;
    return CameraStop{};
  };
  for (const char* name : {"chapter 1 overview", "overview"}) {
    SCOPED_TRACE(name);
    const CameraStop a = stop(*without, name), b = stop(*with, name);
    EXPECT_GT(b.boxWidth, a.boxWidth);
    EXPECT_GT(b.boxHeight, a.boxHeight);
  }
  // The drawing belongs to the first chapter: the second's box is unchanged.
  EXPECT_DOUBLE_EQ(stop(*with, "chapter 2 overview").boxWidth, stop(*without, "chapter 2 overview").boxWidth);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
