// The drawing reader's shared operations: dashes, arcs, scribbles, the
// label queue and fill groups of addStrokes, the pen path, and the three
// letterings.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "scene/drawing_strokes.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using namespace deduv;

double lengthOf(const DrawingLine& line) {
  double l = 0;
  for (std::size_t i = 1; i < line.size(); ++i) l += std::hypot(line[i][0] - line[i - 1][0], line[i][1] - line[i - 1][1]);
  return l;
}

// A newline ends each message, so an empty list gives an empty text and the cases without an error
// can expect "".
std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

// Style names are read without regard to case, and true stands for the hidden pattern. In a list,
// negative entries are dropped before the pairs are counted: [0.01, -1, 0.02] leaves one valid
// pair, while one or three lengths are refused.
TEST(DrawingDash, StylesAndLists) {
  struct Case {
    const char* json;  // the "dash" value
    bool ok;
    DashPattern want;
    const char* error;
  };
  const char* listMessage = "d: a dash list is pairs of on and off lengths [0.012, 0.007] (screen widths)\n";
  const Case cases[] = {
      {R"("centre")", true, {0.03, 0.006, 0.004, 0.006}, ""},
      {R"("CENTER")", true, {0.03, 0.006, 0.004, 0.006}, ""},
      {R"("hidden")", true, {0.012, 0.007}, ""},
      {R"(true)", true, {0.012, 0.007}, ""},
      {R"(false)", true, {}, ""},
      {R"("none")", true, {}, ""},
      {R"([0.01, -1, 0.02])", true, {0.01, 0.02}, ""},
      {R"([0.01])", false, {}, listMessage},
      {R"([0.01, 0.02, 0.03])", false, {}, listMessage},
      // Lengths thinner than the narrowest pen never get anywhere along a
      // line (or cut it into a billion dashes).
      {R"([1e-20, 1e-20])", false, {}, listMessage},
      {R"([1e-9, 1e-9])", false, {}, listMessage},
      {R"([0.0005, 0.0005])", true, {0.0005, 0.0005}, ""},
      {R"("wavy")", false, {},
       "d: should be \"dashed\", \"center\", \"dotted\", \"phantom\", \"solid\" or a list [on, off, ...] (screen "
       "widths)\n"},
      {R"(3)", false, {}, "d: should be \"dashed\", \"center\", \"dotted\" or a list [on, off, ...]\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const std::string text = c.json;
    JsonReader reader(text);
    JsonValue value;
    ASSERT_TRUE(reader.readValue(value, 0));
    World w;
    // The 9 is stale content: readDash has to clear the output when it fails or finds no dashes,
    // too.
    DashPattern out{9};
    EXPECT_EQ(readDash(w, &value, "d", out), c.ok);
    EXPECT_EQ(out, c.want);
    EXPECT_EQ(joined(w.errors), c.error);
  }
  World w;
  DashPattern out{9};
  EXPECT_TRUE(readDash(w, nullptr, "d", out));
  EXPECT_TRUE(out.empty());
}

TEST(DrawingDash, CutsALineIntoDashesAndGaps) {
  const DrawingLines dashes = dashLines({{0, 0}, {0.1, 0}}, {0.012, 0.007});
  // A dash and its gap take 0.019, so dashes start at 0, 0.019 and so on up to 0.095, where 0.005
  // of the line is left for the sixth.
  ASSERT_EQ(dashes.size(), 6u);
  for (std::size_t k = 0; k < dashes.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(dashes[k].front()[0], 0.019 * double(k), 1e-12);
    EXPECT_NEAR(lengthOf(dashes[k]), k < 5 ? 0.012 : 0.005, 1e-12);  // the last is cut at the line's end
  }
  // A dash runs round a corner as one polyline.
  const DrawingLines corner = dashLines({{0, 0}, {0.01, 0}, {0.01, 0.01}}, {0.015, 0.005});
  // The line is 0.02 long. The dash uses 0.01 up to the corner and 0.005 after it, and the gap
  // takes the last 0.005, so no second dash begins.
  ASSERT_EQ(corner.size(), 1u);
  EXPECT_EQ(corner[0].size(), 3u);
  EXPECT_NEAR(lengthOf(corner[0]), 0.015, 1e-12);
  // No pattern, or one point: the line itself.
  EXPECT_EQ(dashLines({{0, 0}, {1, 0}}, {}).size(), 1u);
  EXPECT_EQ(dashLines({{0, 0}}, {0.01, 0.01}).size(), 1u);
}

TEST(DrawingDash, NeverRunsAway) {
  // Lengths no reader lets through are not cut at all, and a line cut into
  // more dashes than a line may have stops at the cap.
  EXPECT_EQ(dashLines({{0, 0}, {0.1, 0}}, {1e-20, 1e-20}).size(), 1u);
  const DrawingLines many = dashLines({{-1000, 0}, {1000, 0}}, {kMinDashLength, kMinDashLength});
  EXPECT_EQ(many.size(), kMaxDashesPerLine);
}

// Arcs get more points the wider their angle, with a floor for narrow ones. The scribbles fill a
// shape with one polyline whose rows alternate in direction, so the pen need not lift between
// rows.
TEST(DrawingShapes, ArcsScribblesAndArrowHeads) {
  EXPECT_EQ(arcLine(0, 0, 1, 0, M_PI / 2).size(), 13u);  // 12 segments
  EXPECT_EQ(arcLine(0, 0, 1, 0, 0.1).size(), 9u);        // at least 8
  const DrawingLine arc = arcLine(1, 2, 0.5, 0, M_PI);
  EXPECT_NEAR(arc.front()[0], 1.5, 1e-12);
  EXPECT_NEAR(arc.back()[0], 0.5, 1e-12);

  // A box thinner than the pen still gets one row.
  const DrawingLine thin = scribbleBox(0, 0, 0.1, 0.001, 0.004);
  ASSERT_EQ(thin.size(), 2u);
  EXPECT_DOUBLE_EQ(thin[0][1], 0.001 - 0.002);
  // Rows 0.7 pens apart, back and forth, the last at the top less half a pen.
  const DrawingLine box = scribbleBox(0, 0, 0.1, 0.02, 0.01);
  // Rows start half a pen up, at 0.005, and the next is 0.7 * 0.01 higher, at 0.012. A third at
  // 0.019 would pass the top, so it is held at 0.02 - 0.005 = 0.015. Three rows of two points make
  // six.
  ASSERT_EQ(box.size(), 6u);
  EXPECT_DOUBLE_EQ(box[0][0], 0.005);
  EXPECT_DOUBLE_EQ(box[2][0], 0.095);
  EXPECT_DOUBLE_EQ(box[2][1], 0.012);
  EXPECT_DOUBLE_EQ(box[4][1], 0.015);
  // With a pen of 0 the step between rows is 0 too, and a loop that waited to reach the top would
  // not end.
  EXPECT_TRUE(scribbleBox(0, 0, 1, 1, 0).size() == 2u);  // a pen of no width stops at once

  const DrawingLine circle = scribbleCircle(0, 0, 0.05, 0.01);
  ASSERT_GE(circle.size(), 4u);
  EXPECT_LT(circle[0][0], circle[1][0]);
  EXPECT_GT(circle[2][0], circle[3][0]);
  EXPECT_EQ(scribbleSlice(0, 0, 0.1, 0.2, 0, 0.001, 0.01).size(), 6u);  // two rays at least

  DrawingLines head;
  // The head is one polyline whose ends lie 0.1 from the tip (1, 0), turned 0.45 radians to either
  // side of the line back to the start.
  addArrowHead(head, {0, 0}, {1, 0}, 0.1);
  ASSERT_EQ(head.size(), 1u);
  ASSERT_EQ(head[0].size(), 3u);
  EXPECT_NEAR(head[0][0][0], 1 - 0.1 * std::cos(0.45), 1e-12);
  EXPECT_NEAR(head[0][0][1], -0.1 * std::sin(0.45), 1e-12);
  EXPECT_NEAR(head[0][2][1], 0.1 * std::sin(0.45), 1e-12);
}

// The empty stroke adds no pen point and no hop, but keeps its entry in strokeStart so that the
// indexes still match the strokes. The total is thus one hop of 0.02 plus 1 + 2 of drawn length.
// penDown is 0 at the point where the third stroke begins, since the pen arrives there lifted.
TEST(DrawingPenPath, StrokesOfOneNoneAndThreePoints) {
  Drawing d;
  d.strokes = {{{0, 0}}, {}, {{1, 1}, {1, 2}, {3, 2}}};
  d.fitBounds();
  EXPECT_EQ(d.penX.size(), 4u);
  EXPECT_DOUBLE_EQ(d.totalLength, 0.02 + 3);
  EXPECT_EQ(d.penDown, (std::vector<uint8_t>{1, 0, 1, 1}));
  EXPECT_EQ(d.strokeStart, (std::vector<double>{0, 0, 0.02}));
  EXPECT_DOUBLE_EQ(d.centreX, 1.5);
  EXPECT_DOUBLE_EQ(d.centreY, 1);
  Drawing none;
  none.fitBounds();
  EXPECT_EQ(none.totalLength, 0);
  EXPECT_EQ(none.centreX, 0);
}

// The empty polyline is skipped, so the time goes to the first stroke really added and the other
// gets -1. at is passed by reference and reset to -1, which keeps a later call with the same
// variable from using that time again.
TEST(DrawingAddStrokes, TimingGoesToTheFirstStrokeAppended) {
  DrawingReadContext c;
  c.currentPart = 2;
  double at = 3, seconds = 1;
  addStrokesOnce(c, {{}, {{0, 0}, {1, 0}}, {{0, 1}, {1, 1}}}, 0.01, at, seconds);
  EXPECT_EQ(at, -1);
  EXPECT_EQ(c.drawing.strokeAt, (std::vector<double>{3, -1}));
  EXPECT_EQ(c.drawing.strokeSeconds, (std::vector<double>{1, -1}));
  EXPECT_EQ(c.drawing.strokeWidths, (std::vector<double>{0.01, 0.01}));
  EXPECT_EQ(c.drawing.strokePart, (std::vector<int32_t>{2, 2}));
  EXPECT_EQ(c.drawing.strokeGroup, (std::vector<int32_t>{-1, -1}));
}

// textLinesAt puts a marker polyline among its lines and queues a label. When addStrokes meets the
// marker it drops it, takes the label off the queue and records the index of the text's first
// stroke. The part is the one current at that moment, not the one current when the text was
// lettered.
TEST(DrawingLettering, LabelsWaitForTheirMarkers) {
  DrawingReadContext c;
  addStrokes(c, {{{0, 0}, {1, 0}}, {{0, 1}, {1, 1}}, {{0, 2}, {1, 2}}}, -1, -1, -1);
  const DrawingLines first = textLinesAt(c, "AB", 0.02, 0.5, 0.5);
  const DrawingLines second = textLinesAt(c, "CD", 0.02, 0.5, 0.8);
  ASSERT_EQ(c.labelQueue.size(), 2u);
  addStrokes(c, first, -1, -1, -1);
  ASSERT_EQ(c.drawing.labels.size(), 1u);
  EXPECT_EQ(c.drawing.labels[0].text, "AB");
  EXPECT_EQ(c.drawing.labels[0].stroke, 3);
  EXPECT_NEAR((c.drawing.labels[0].minX + c.drawing.labels[0].maxX) / 2, 0.5, 1e-9);
  ASSERT_EQ(c.labelQueue.size(), 1u);
  const int32_t before = int32_t(c.drawing.strokes.size());
  c.currentPart = 1;
  addStrokes(c, second, -1, -1, -1);
  ASSERT_EQ(c.drawing.labels.size(), 2u);
  EXPECT_EQ(c.drawing.labels[1].stroke, before);
  EXPECT_EQ(c.drawing.labels[1].part, 1);
  // The marker polylines are not strokes.
  EXPECT_EQ(std::size_t(before), 3 + first.size() - 1);
}

// A label queued for a blank text would have no strokes to belong to.
TEST(DrawingLettering, EmptyTextQueuesNothing) {
  for (bool heavy : {false, true}) {
    DrawingReadContext c;
    c.heavyLettering = heavy;
    EXPECT_TRUE(textLinesAt(c, "", 0.02, 0, 0).empty());
    EXPECT_TRUE(textLinesAt(c, "   ", 0.02, 0, 0).empty());
    EXPECT_TRUE(c.labelQueue.empty());
  }
}

// The contours of one text share a group, holes included, and the next text takes the next number:
// "AB" gets 500 and "O" 501.
TEST(DrawingLettering, HeavyTextsFillOneGroupEach) {
  DrawingReadContext c;
  c.heavyLettering = true;
  addStrokes(c, textLinesAt(c, "AB", 0.02, 0, 0), -1, -1, -1);
  const std::size_t firstCount = c.drawing.strokes.size();
  addStrokes(c, textLinesAt(c, "O", 0.02, 0, 0.1), -1, -1, -1);
  ASSERT_GT(firstCount, 2u);
  ASSERT_GT(c.drawing.strokes.size(), firstCount + 1);  // "O" has its hole
  for (std::size_t i = 0; i < c.drawing.strokes.size(); ++i)
    EXPECT_EQ(c.drawing.strokeGroup[i], i < firstCount ? 500 : 501) << i;
  ASSERT_EQ(c.drawing.labels.size(), 2u);
  EXPECT_EQ(c.drawing.labels[1].stroke, int32_t(firstCount));
}

// The wobble depends on the whole text, not on the letter alone: equal texts give equal lines,
// while the "A" of "AB" and of "AC" differ. It moves points but keeps the number of strokes of the
// plain lettering.
TEST(DrawingLettering, HandLetteringIsRepeatableAndPerText) {
  DrawingReadContext hand;
  hand.handLettering = true;
  const DrawingLines once = letteringLines(hand, "AB", 0.05, false);
  EXPECT_EQ(letteringLines(hand, "AB", 0.05, false), once);
  const DrawingLines other = letteringLines(hand, "AC", 0.05, false);
  ASSERT_FALSE(once.empty());
  ASSERT_FALSE(other.empty());
  // The same "A", wobbled another way.
  EXPECT_NE(once[0][0], other[0][0]);
  const DrawingLines kit = letteringLines(DrawingReadContext{}, "AB", 0.05, false);
  EXPECT_EQ(kit.size(), once.size());
  EXPECT_NE(kit[0][0], once[0][0]);
  // Long pen lines are spread into points, so the wave shows along them.
  EXPECT_GT(once[0].size(), kit[0].size());
}

TEST(DrawingLettering, HeavyLinesAndBytes) {
  double minX, minY, maxX, maxY;
  // One "H" per line: lines 1.45 capital heights apart, centred on 0.
  const DrawingLines two = heavyLetteringOutlines("H\nH", 1.0, false);
  ASSERT_FALSE(two.empty());
  // Both lines hold the same letter, so half of the contours belong to each. Line centres 1.45
  // apart lie at 0.725 and -0.725, and a capital of height 1 then spans 0.225 to 1.225 in the
  // upper line.
  const std::size_t half = two.size() / 2;
  ASSERT_TRUE(linesBounds(DrawingLines(two.begin(), two.begin() + std::ptrdiff_t(half)), minX, minY, maxX, maxY));
  EXPECT_NEAR(minY, 0.225, 1e-3);
  EXPECT_NEAR(maxY, 1.225, 2e-3);
  EXPECT_NEAR(minX + maxX, 0, 0.05);
  ASSERT_TRUE(linesBounds(DrawingLines(two.begin() + std::ptrdiff_t(half), two.end()), minX, minY, maxX, maxY));
  EXPECT_NEAR(minY, -1.225, 1e-3);
  // Bytes outside 32..126 draw nothing and leave no gap.
  const DrawingLines plain = heavyLetteringOutlines("AB", 0.1, true);
  EXPECT_EQ(heavyLetteringOutlines("A\tB", 0.1, true), plain);
  // The literal is split because a hex escape takes in every hex digit that follows, and "B" would
  // be read as part of it.
  EXPECT_EQ(heavyLetteringOutlines("A\xC3\xA9" "B", 0.1, true), plain);
  EXPECT_TRUE(heavyLetteringOutlines(" ", 0.1, true).empty());
  // Left-aligned text starts at the origin.
  ASSERT_TRUE(linesBounds(plain, minX, minY, maxX, maxY));
  EXPECT_GE(minX, 0);
  EXPECT_LT(minX, 0.01);
  // Every contour is closed and solid: at least three points.
  for (const DrawingLine& l : heavyLetteringOutlines("Hello, World! ~", 0.1, false)) EXPECT_GE(l.size(), 3u);
}

// text gives the size of the lettering without a leader. A target that is away adds two polylines
// in front of it, the dot and the leader line.
TEST(DrawingLettering, LeaderOnlyWhenTheTargetIsAway) {
  DrawingReadContext c;
  const DrawingLines text = textLinesAt(c, "PUMP", 0.02, 0, 0);
  c.labelQueue.clear();
  double minX, minY, maxX, maxY;
  ASSERT_TRUE(linesBounds(text, minX, minY, maxX, maxY));
  // Within the box grown by half a capital height: no dot, no leader.
  const DrawingPoint near{maxX + 0.005, 0};
  EXPECT_EQ(labelLines(c, "PUMP", 0.02, {0, 0}, &near).size(), text.size());
  EXPECT_EQ(labelLines(c, "PUMP", 0.02, {0, 0}, nullptr).size(), text.size());
  // The target lies beyond the box both to the right and above, so the leader ends at the corner
  // of the box grown by 0.5 * 0.02 = 0.01.
  const DrawingPoint far{maxX + 0.1, 0.3};
  const DrawingLines lines = labelLines(c, "PUMP", 0.02, {0, 0}, &far);
  ASSERT_EQ(lines.size(), text.size() + 2);
  EXPECT_NEAR(std::hypot(lines[0][0][0] - far[0], lines[0][0][1] - far[1]), 0.16 * 0.02, 1e-12);  // the dot
  ASSERT_EQ(lines[1].size(), 2u);  // the leader, from the target to the grown box's edge
  EXPECT_EQ(lines[1][0], far);
  EXPECT_NEAR(lines[1][1][0], maxX + 0.01, 1e-12);
  EXPECT_NEAR(lines[1][1][1], maxY + 0.01, 1e-12);
}

TEST(DrawingPoints, CoordinatesAreBounded) {
  struct Case {
    const char* json;
    bool ok;
  };
  const Case cases[] = {
      {"[[0, 0], [1000, -1000]]", true},
      {"[[0, 0], [1e6, 0]]", false},
      {"[[0, 0], [0, -1000.5]]", false},
      {"[[0, 0], [1, 2, 3]]", false},
      {"[[0, \"a\"]]", false},
      {"[]", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const std::string text = c.json;
    JsonReader reader(text);
    JsonValue value;
    ASSERT_TRUE(reader.readValue(value, 0));
    World w;
    DrawingLine line;
    EXPECT_EQ(readPointList(w, value, "p", line), c.ok);
    EXPECT_EQ(joined(w.errors), c.ok ? "" : "p: each point should be [x, y] (screen widths, y up)\n");
  }
}

TEST(DrawingParts, NamesColoursAndCharts) {
  World w;
  DrawingReadContext c;
  JsonValue object(std::vector<std::pair<std::string, JsonValue>>{{"color", JsonValue("#ff0000")}});
  // An empty name adds nothing and returns part 0, which is there from the start.
  EXPECT_EQ(addPart(w, c, "", nullptr, "color", "p"), 0);
  EXPECT_EQ(addPart(w, c, "lid", &object, "color", "p"), 1);
  EXPECT_TRUE(c.drawing.parts[1].hasColour);
  EXPECT_DOUBLE_EQ(c.drawing.parts[1].colour[0], 1);
  EXPECT_FALSE(c.drawing.parts[0].hasColour);
  const std::map<std::string, int32_t> names{{"lid", 1}};
  const JsonValue lid("lid"), other("pot"), number(1.0);
  EXPECT_EQ(partIndexByName(names, &lid), 1);
  EXPECT_EQ(partIndexByName(names, &other), -1);
  EXPECT_EQ(partIndexByName(names, &number), -1);

  ChartContext chart;
  chart.kind = "pie";
  chart.values = {1, 2, 4};
  chart.x0 = 0, chart.x1 = 1, chart.y0 = 0, chart.y1 = 1, chart.textSize = 0.1, chart.max = 4;
  std::vector<DrawingPart> parts(4);
  for (int32_t k = 0; k < 3; ++k) chartPartColour(chart, parts, k, k + 1);
  EXPECT_FALSE(parts[1].hasColour);
  EXPECT_EQ(parts[2].colour, chart.accent);
  EXPECT_EQ(parts[3].colour, chart.grey);
  chart.kind = "bar";
  // The fraction is cut off, so 1.7 marks bar 1; rounding would mark bar 2.
  chart.highlight = 1.7;
  std::vector<DrawingPart> bars(3);
  for (int32_t k = 0; k < 3; ++k) chartPartColour(chart, bars, k, k);
  EXPECT_EQ(bars[0].colour, chart.grey);
  EXPECT_EQ(bars[1].colour, chart.accent);
  const DrawingPoint p = chartLinePoint(chart, 2);
  EXPECT_DOUBLE_EQ(p[0], 1);
  // The value 4 equals the maximum, yet its point stays below the chart's top at y = 1.
  EXPECT_DOUBLE_EQ(p[1], 0.84);
  chart.decimals = 9;
  chart.unit = " %";
  // Decimals are held between 0 and 4, so 9 gives four and -3 gives none. 2.5 without decimals is
  // exactly halfway and goes to the even 2. For 1e300 the text has 301 digits, a point and four
  // decimals.
  EXPECT_EQ(valueText(chart, 2.5), "2.5000 %");
  EXPECT_EQ(fixedText(2.5, -3), "2");
  EXPECT_EQ(fixedText(1e300, 4).size(), 301u + 5u);  // written whole
  EXPECT_EQ(chartAtKeyPath(chart, 2), (std::vector<std::string>{"chart", "at"}));
  chart.atIsList = true;
  EXPECT_EQ(chartAtKeyPath(chart, 2), (std::vector<std::string>{"chart", "at", "2"}));
}

}  // namespace

namespace {

TEST(DrawingLettering, PointsAreCountedBeforeLettering) {
  for (const char* text : {"", "AB", "Hello, World!\n\tsecond line \xC3\xA9", "~~~ 0123456789"}) {
    SCOPED_TRACE(text);
    // The sums start at 1 because the count is one above the points themselves, even for an empty
    // text; heavy lettering adds one more per contour. The three loops use different sizes and
    // alignments, and letteringPointCount takes neither, so the number of points must not depend
    // on them.
    uint64_t kit = 1, hand = 1, heavy = 1;
    DrawingReadContext c;
    for (const DrawingLine& l : letteringLines(c, text, 0.03, false)) kit += l.size();
    c.handLettering = true;
    for (const DrawingLine& l : letteringLines(c, text, 0.07, true)) hand += l.size();
    for (const DrawingLine& l : heavyLetteringOutlines(text, 0.02, false)) heavy += l.size() + 1;
    EXPECT_EQ(letteringPointCount(text, false, false), kit);
    EXPECT_EQ(letteringPointCount(text, true, false), hand);
    EXPECT_EQ(letteringPointCount(text, false, true), heavy);
  }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
