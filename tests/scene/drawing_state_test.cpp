// A drawing at a time: drawn length, pen, part state, colour, size, moves
// and a flow's marks.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "drawing_fixture.h"
#include "scene/drawing_state.h"
#include "scene/flow_travel.h"
#include "scene/world.h"

namespace { namespace VELLORA_TEST_FILE {

using deduv::Drawing;
using deduv::DrawingLine;
using deduv::DrawingPart;
using deduv::PartChange;

namespace {

// Three horizontal strokes of length 1, one above the other.
Drawing threeStrokes() {
  Drawing d;
  d.x = 0.5;
  d.y = 0.25;
  d.strokes = {{{0, 0}, {1, 0}}, {{0, 1}, {1, 1}}, {{0, 2}, {1, 2}}};
  // Besides the bounds this lays out the pen path, where a hop between strokes counts 0.02
  // whatever its distance: the strokes start at 0, 1.02 and 2.04 and the total is 3.04, the
  // divisor in the timing cases.
  d.fitBounds();
  return d;
}

// Fields not passed in keep their defaults. By the cases below, kind 0 changes the colour, 1 the
// opacity, 2 the size and 3 a flow's speed.
PartChange change(int kind, double at, double seconds, double value) {
  PartChange c;
  c.kind = kind;
  c.at = at;
  c.seconds = seconds;
  c.value = value;
  return c;
}

}  // namespace

// The arguments are the time, the start and the duration. A quarter of the way in, p * p * (3 - 2
// * p) gives 0.0625 * 2.5 = 0.15625; outside the change the result is held at 0 or 1.
TEST(DrawingState, ChangesEaseWithSmoothstep) {
  struct Case {
    double t, want;
  };
  for (const Case& k : std::vector<Case>{{0, 0}, {1, 0}, {1.5, 0.5}, {1.25, 0.15625}, {2, 1}, {9, 1}}) {
    SCOPED_TRACE(k.t);
    EXPECT_NEAR(deduv::changeProgress(k.t, 1, 1), k.want, 1e-12);
  }
  EXPECT_EQ(deduv::changeProgress(1 + 1e-5, 1, 0), 1) << "a change without seconds is a step";
}

TEST(DrawingState, DrawnLengthAndPen) {
  deduv::World w;
  struct Case {
    const char* what;
    double appear, drawSeconds;
    // An entry of -1 gives a stroke no time of its own: it is drawn within the segment of the
    // timed stroke before it.
    std::vector<double> at, seconds;
    double t;
    double want;     // drawn length on the scale full = 1 (2: finished or whole)
    bool penDown;
  };
  // Even drawing moves linearly along the 3.04 path: at t = 4 half of the 4 s have gone, so the
  // pen is at 1.52, inside the stroke that starts at 1.02. In the timed cases the first segment
  // runs to 2.02, the end of stroke 1, and a quarter of it is 0.25 * 2.02. The next one covers the
  // rest, hop included: 3.04 - 2.02 = 1.02, so halfway adds 0.51.
  const std::vector<Case> cases = {
      {"no draw time: whole from the start", -1, 0, {}, {}, 0, 2, false},
      {"no draw time, later", -1, 0, {}, {}, 50, 2, false},
      {"even: not yet", 2, 4, {}, {}, 1, 0, false},
      {"even: half drawn at half time", 2, 4, {}, {}, 4, 0.5, true},
      {"even: pen up on the travel between strokes", 2, 4, {}, {}, 2 + 4 * 1.01 / 3.04, 1.01 / 3.04, false},
      {"even: a quarter, pen down in stroke 1", 2, 4, {}, {}, 3, 0.25, true},
      {"even: exactly full at the end", 2, 4, {}, {}, 6, 1, false},
      // Stroke 0 from 1 for 1 s, stroke 2's own "at" 0.5 is earlier: it waits
      // for stroke 0 and 1's segment to end at 2.
      {"timed: first segment a quarter", -1, 0, {1, -1, 0.5}, {1, -1, 1}, 1.25, 0.25 * 2.02 / 3.04, true},
      {"timed: stroke 2 waits", -1, 0, {1, -1, 0.5}, {1, -1, 1}, 1.9, 0.9 * 2.02 / 3.04, true},
      {"timed: stroke 2 halfway", -1, 0, {1, -1, 0.5}, {1, -1, 1}, 2.5, (2.02 + 0.51) / 3.04, true},
      {"timed: finished", -1, 0, {1, -1, 0.5}, {1, -1, 1}, 3, 2, false},
      // Stroke 1 at 5, after stroke 0 (0 to 1 s): the pen rests in between.
      {"timed: pen rests between segments", 0, 0, {0, 5}, {1, 1}, 3, 1.0 / 3.04, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Drawing d = threeStrokes();
    d.appear = k.appear;
    d.drawSeconds = k.drawSeconds;
    d.strokeAt = k.at;
    d.strokeSeconds = k.seconds;
    // The plan is made from what the drawing holds at this call, so it has to come after the four
    // assignments above.
    w.planDrawOn(d, -1);
    EXPECT_NEAR(d.drawnLengthAt(k.t, 1), k.want, 1e-9);
    double x = 0, y = 0;
    EXPECT_EQ(d.penAt(k.t, x, y), k.penDown);
  }
}

// Lengths run along the pen path and the points are in the strokes' own coordinates, without the
// drawing's place. A length of 1.01 lies halfway through the 0.02 hop from (1, 0) to (0, 1), hence
// (0.5, 0.5) with the pen up; 1.52 is 0.5 into the stroke that starts at 1.02.
TEST(DrawingState, PenPointFollowsThePenPath) {
  Drawing d = threeStrokes();
  struct Case {
    double length, x, y;
    bool down;
  };
  const std::vector<Case> cases = {
      {0, 0, 0, true},        // inside the first stroke's first span
      {-1, 0, 0, false},      // before the start: the first point, pen up
      {0.5, 0.5, 0, true},
      {1.01, 0.5, 0.5, false},  // halfway on the travel to stroke 2
      {1.52, 0.5, 1, true},
      {9, 1, 2, false},  // past the end: the last point, pen up
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.length);
    double x = -9, y = -9;
    // Starting from the opposite answer makes the check fail if penPointAt leaves down unwritten.
    bool down = !k.down;
    d.penPointAt(k.length, x, y, down);
    EXPECT_NEAR(x, k.x, 1e-9);
    EXPECT_NEAR(y, k.y, 1e-9);
    EXPECT_EQ(down, k.down);
  }
  // Drawing 3.04 of path in 3.04 s moves the pen one unit a second, so at 0.5 s it is at (0.5, 0),
  // and adding the place (0.5, 0.25) gives (1.0, 0.25).
  d.appear = 0;
  d.drawSeconds = 3.04;
  double x = 0, y = 0;
  ASSERT_TRUE(d.penAt(0.5, x, y));
  EXPECT_NEAR(x, 1.0, 1e-9) << "the drawing's place is added";
  EXPECT_NEAR(y, 0.25, 1e-9);
}

TEST(DrawingState, PartOpacityAndSlide) {
  struct Case {
    const char* what;
    DrawingPart part;
    double t;
    double opacity, dx;
  };
  // The defaults fade to 0.3 over 0.3 s: after 0.15 s the opacity is halfway between 1 and 0.3,
  // which is 0.65.
  DrawingPart dim;
  dim.dimAt = 2;
  DrawingPart leave;
  // leaveAt is the end of the fade, not its start: the opacity is already 0.5 at 9.96 and reaches
  // 0 at 10.
  leave.leaveAt = 10;
  DrawingPart appear;
  appear.fadeInAt = 1;
  DrawingPart open;
  open.openAt = 1;
  open.openSeconds = 2;
  open.openByX = 0.2;
  DrawingPart flow = open;
  // On a flow, openAt says when the marks start to run, so the copied openByX of 0.2 must not move
  // the part.
  flow.flowStroke = 0;
  DrawingPart level;
  level.changes = {change(1, 3, 0.3, 0), change(0, 3, 1, 0)};
  DrawingPart levels;
  levels.changes = {change(1, 1, 0.4, 0.5), change(1, 3, 0.4, 1)};
  const std::vector<Case> cases = {
      {"dim before", dim, 2, 1, 0},
      {"dim at 0.65 after 0.15 s", dim, 2.15, 0.65, 0},
      {"dim done", dim, 9, 0.3, 0},
      {"leave 0.5 at 9.96", leave, 9.96, 0.5, 0},
      {"left at 10", leave, 10, 0, 0},
      {"left after", leave, 12, 0, 0},
      {"appear half at 0.125 s", appear, 1.125, 0.5, 0},
      {"open halfway", open, 2, 1, 0.1},
      {"open done", open, 5, 1, 0.2},
      {"a flow's run start is not an open", flow, 5, 1, 0},
      {"level change halfway", level, 3.15, 0.5, 0},
      {"level changes in order", levels, 2, 0.5, 0},
      {"level shown again", levels, 4, 1, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Drawing d = threeStrokes();
    d.parts = {DrawingPart{}, k.part};
    double dx = -1, dy = -1, opacity = -1;
    d.partStateAt(1, k.t, dx, dy, opacity);
    EXPECT_NEAR(opacity, k.opacity, 1e-9);
    EXPECT_NEAR(dx, k.dx, 1e-9);
    EXPECT_EQ(dy, 0);
  }
  Drawing d = threeStrokes();
  d.parts = {DrawingPart{}, dim};
  // Indexes outside the two parts get full opacity and no slide. At t = 5 the dimmed part itself
  // gives 0.3, so an index clamped to the last part would fail here.
  for (int part : {-1, 2, 99}) {
    double dx = -1, dy = -1, opacity = -1;
    d.partStateAt(part, 5, dx, dy, opacity);
    EXPECT_EQ(opacity, 1) << part;
    EXPECT_EQ(dx, 0);
  }
}

// A recolour starts from the part's own colour; a colour change on a part without one starts from
// the drawing's ink (0.1, 0.1, 0.11). Halfway to red at t = 1.5 the second gives (0.1 + 1) / 2 =
// 0.55 for the first channel. An index with no part, here 7, also gets the ink.
TEST(DrawingState, PartColour) {
  Drawing d = threeStrokes();
  DrawingPart recolour;
  recolour.hasColour = true;
  recolour.colour = {1, 0, 0};
  recolour.recolorAt = 2;
  recolour.recolour = {0, 0, 1};
  DrawingPart change;
  PartChange red;
  red.kind = 0;
  red.at = 1;
  red.seconds = 1;
  red.colour = {1, 0, 0};
  change.changes = {red};
  d.parts = {DrawingPart{}, recolour, change};
  struct Case {
    int part;
    double t;
    std::array<double, 3> want;
  };
  const std::vector<Case> cases = {
      {0, 5, {0.1, 0.1, 0.11}},    {1, 2, {1, 0, 0}},       {1, 2.2, {0.5, 0, 0.5}}, {1, 9, {0, 0, 1}},
      {2, 1, {0.1, 0.1, 0.11}},    {2, 1.5, {0.55, 0.05, 0.055}}, {2, 3, {1, 0, 0}},   {7, 3, {0.1, 0.1, 0.11}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.part) + " at " + std::to_string(k.t));
    std::array<double, 3> c{};
    d.partColourAt(k.part, k.t, c);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(c[std::size_t(i)], k.want[std::size_t(i)], 1e-9);
  }
}

TEST(DrawingState, SizeChangesScaleAboutTheirCentre) {
  DrawingPart p;
  double sx = 0, sy = 0, cx = 0, cy = 0;
  EXPECT_FALSE(p.scaleAt(5, sx, sy, cx, cy));
  PartChange level;
  level.kind = 2;
  level.at = 5;
  level.seconds = 1;
  level.scaleY = 0.5;
  level.pivotX = 0.5;
  level.pivotY = 0;
  p.changes = {level};
  EXPECT_FALSE(p.scaleAt(5, sx, sy, cx, cy)) << "not scaled before the change starts";
  EXPECT_EQ(cx, 0.5) << "the first change sets the centre";
  ASSERT_TRUE(p.scaleAt(6, sx, sy, cx, cy));
  EXPECT_NEAR(sy, 0.5, 1e-12);
  EXPECT_EQ(sx, 1);

  // A tank of height 1 standing on y = 0 halves its height towards its bottom.
  Drawing d;
  d.strokes = {{{0, 0}, {0, 1}, {1, 1}, {1, 0}}};
  d.strokePart = {1};
  d.fitBounds();
  d.parts = {DrawingPart{}, p};
  std::vector<DrawingLine> lines;
  std::vector<double> widths, starts;
  // Halfway through the change the height factor is 0.75, between 1 and 0.5. The top drops from y
  // = 1 to 0.75, while the points at the pivot's height, y = 0, stay where they are.
  d.partStrokesAt(1, 5.5, lines, widths, starts);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(drawingtest::pointsText(lines[0]), "0,0 0,0.75 1,0.75 1,0");
  d.partStrokesAt(1, 9, lines, widths, starts);
  EXPECT_EQ(drawingtest::pointsText(lines[0]), "0,0 0,0.5 1,0.5 1,0");
  double x = 0, y = 0;
  d.partPointAt(1, 9, 1, 1, x, y);
  EXPECT_NEAR(y, 0.5, 1e-12);
}

// partStrokesAt fills three lists that run in step: a part's polylines, their widths and their
// starts on the pen path. Stroke 2 has no entry in the width list either and gets 0.006.
TEST(DrawingState, StrokesOfAPartWithWidthsAndStarts) {
  Drawing d = threeStrokes();
  d.strokePart = {1, 2};  // stroke 2 is beyond the list: part 0
  d.strokeWidths = {0.01, 0};
  // A stroke in a group returns a negative marker in place of a pen width: group 3 comes back as
  // -103.
  d.strokeGroup = {-1, 3, -1};
  d.parts = {DrawingPart{}, DrawingPart{}, DrawingPart{}};
  struct Case {
    int part;
    std::string strokes;
    double width, start;
  };
  for (const Case& k : std::vector<Case>{{0, "0,2 1,2", 0.006, 2.04}, {1, "0,0 1,0", 0.01, 0}, {2, "0,1 1,1", -103, 1.02}}) {
    SCOPED_TRACE(k.part);
    std::vector<DrawingLine> lines{{{9, 9}}};
    std::vector<double> widths{1}, starts{1};
    d.partStrokesAt(k.part, 0, lines, widths, starts);
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(widths.size(), 1u);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(drawingtest::pointsText(lines[0]), k.strokes);
    EXPECT_NEAR(widths[0], k.width, 1e-12);
    EXPECT_NEAR(starts[0], k.start, 1e-12);
  }
  std::vector<DrawingLine> lines{{{9, 9}}};
  std::vector<double> widths{1}, starts{1};
  d.partStrokesAt(3, 0, lines, widths, starts);
  EXPECT_TRUE(lines.empty() && widths.empty() && starts.empty()) << "no such part: no strokes";
}

// Followers are shifted inside partStrokesAt, while the leader's own slide is reported by
// partStateAt instead. The stretched line blends the shifts of its two ends: with part 1 moved by
// 0.2 and part 0 still, the points at x = 0, 0.5 and 1 move by 0.2, 0.1 and 0.
TEST(DrawingState, StrokesMoveWithTheirParts) {
  // Part 1 slides right by 0.2 from 1 to 2 s; part 2 follows it rigidly
  // from its anchor; part 3 is a line stretched between parts 1 and 0.
  Drawing d;
  d.strokes = {{{0, 0}, {0.1, 0}}, {{0.3, 0}, {0.4, 0}}, {{0, 1}, {0.5, 1}, {1, 1}}, {{0, 2}, {1, 2}, {2, 2}, {3, 2}}};
  d.strokePart = {1, 2, 3, 4};
  d.fitBounds();
  DrawingPart slide;
  slide.openAt = 1;
  slide.openSeconds = 1;
  slide.openByX = 0.2;
  DrawingPart rigid;
  rigid.follows = true;
  rigid.followFrom = 1;
  rigid.anchorX = 0.05;
  DrawingPart stretch;
  stretch.followFrom = 1;
  stretch.followTo = 0;
  DrawingPart bound;
  // The numbers are the first point, the last point and the parts those two follow, with -1 for an
  // end that stays. Point 1 therefore moves from x = 1 to 1.2 while point 2 keeps its place.
  bound.followSegments = {{1, 2, 1, -1}, {2, 9, 1, 1}};  // the second runs past the line: left alone
  d.parts = {DrawingPart{}, slide, rigid, stretch, bound};
  struct Case {
    int part;
    double t;
    std::string strokes;
  };
  const std::vector<Case> cases = {
      {1, 5, "0,0 0.1,0"},  // the slide is the caller's
      {2, 0.5, "0.3,0 0.4,0"},
      {2, 5, "0.5,0 0.6,0"},
      {3, 5, "0.2,1 0.6,1 1,1"},
      {3, 1.5, "0.1,1 0.55,1 1,1"},
      {4, 5, "0,2 1.2,2 2,2 3,2"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.part) + " at " + std::to_string(k.t));
    std::vector<DrawingLine> lines;
    std::vector<double> widths, starts;
    d.partStrokesAt(k.part, k.t, lines, widths, starts);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(drawingtest::pointsText(lines[0]), k.strokes);
  }
  DrawingLine empty;
  d.moveStrokeWithPart(2, 5, empty);
  EXPECT_TRUE(empty.empty());
}

// The outputs are a point and the unit direction there. At a corner the next segment decides the
// direction, so length 1 gives (0, 1). Lengths outside 0 to 3 are held at the ends and keep the
// end segment's direction.
TEST(DrawingState, PointAtLength) {
  const DrawingLine line{{0, 0}, {1, 0}, {1, 2}};
  const std::vector<double> cumulative{0, 1, 3};
  struct Case {
    double length, x, y, dx, dy;
  };
  for (const Case& k : std::vector<Case>{{-1, 0, 0, 1, 0}, {0.5, 0.5, 0, 1, 0}, {1, 1, 0, 0, 1}, {2, 1, 1, 0, 1},
                                         {7, 1, 2, 0, 1}}) {
    SCOPED_TRACE(k.length);
    double x = 0, y = 0, dx = 0, dy = 0;
    deduv::pointAtLength(3, cumulative, line, k.length, x, y, dx, dy);
    EXPECT_NEAR(x, k.x, 1e-12);
    EXPECT_NEAR(y, k.y, 1e-12);
    EXPECT_NEAR(dx, k.dx, 1e-12);
    EXPECT_NEAR(dy, k.dy, 1e-12);
  }
}

namespace {

// A flow along a straight line of length 1 from (0, 0) to (1, 0).
Drawing flowDrawing(const DrawingPart& flow) {
  Drawing d;
  d.strokes = {{{0, 0}, {1, 0}}};
  d.strokePart = {1};
  d.fitBounds();
  DrawingPart line;
  d.parts = {DrawingPart{}, line, flow};
  d.parts[2].flowStroke = 0;
  return d;
}

std::vector<DrawingLine> marksAt(const Drawing& d, double t, std::vector<double>* widths = nullptr,
                                 std::vector<double>* starts = nullptr) {
  std::vector<DrawingLine> lines;
  std::vector<double> w, s;
  d.partStrokesAt(2, t, lines, w, s);
  if (widths) *widths = w;
  if (starts) *starts = s;
  return lines;
}

}  // namespace

TEST(DrawingState, FlowMarks) {
  DrawingPart forward;
  forward.markSpeed = 0.1;
  forward.markSpacing = 0.25;
  forward.markSize = 0.02;
  std::vector<double> widths, starts;
  auto marks = marksAt(flowDrawing(forward), 1, &widths, &starts);
  // Travelled 0.1: marks at 0.1, 0.35, 0.6, 0.85, chevrons pointing forward.
  ASSERT_EQ(marks.size(), 4u);
  // With size 0.02 the arms begin 0.014 behind the tip and 0.012 to either side, that is 0.7 and
  // 0.6 of the size.
  EXPECT_EQ(drawingtest::pointsText(marks[0]), "0.086,0.012 0.1,0 0.086,-0.012");
  EXPECT_NEAR(starts[1], 0.35, 1e-12);
  EXPECT_NEAR(widths[0], 0.0064, 1e-12);

  DrawingPart backward = forward;
  backward.markSpeed = -0.1;
  marks = marksAt(flowDrawing(backward), 1);
  // Travelled -0.1: the first mark at 0.15; the chevrons point back.
  ASSERT_EQ(marks.size(), 4u);
  EXPECT_EQ(drawingtest::pointsText(marks[0]), "0.164,-0.012 0.15,0 0.164,0.012");

  DrawingPart reversing = forward;
  // Running from 1 to 4 s covers 0.3, and the second after the reversal takes 0.1 back. The travel
  // is still positive at 5 s, so the chevrons have to turn by the direction, not by the travel's
  // sign.
  reversing.openAt = 1;
  reversing.reverseAt = 4;
  double direction = 0;
  EXPECT_NEAR(deduv::flowTravelAt(reversing, 4, direction), 0.3, 1e-12);
  EXPECT_NEAR(deduv::flowTravelAt(reversing, 5, direction), 0.2, 1e-12);
  marks = marksAt(flowDrawing(reversing), 5);
  ASSERT_FALSE(marks.empty());
  EXPECT_EQ(drawingtest::pointsText(marks[0]), "0.214,-0.012 0.2,0 0.214,0.012") << "running back after 4 s";

  // The tail keeps marks off 0.05 at both ends. After 0.305 s the travel is 0.0305, which leaves
  // 0.0005 within a spacing of 0.01, so the marks run from 0.0505 to 0.9405.
  DrawingPart tail = forward;
  tail.markSpacing = 0.01;
  tail.tail = 0.05;
  std::vector<double> tailStarts;
  marks = marksAt(flowDrawing(tail), 0.305, nullptr, &tailStarts);
  ASSERT_FALSE(marks.empty());
  for (double c : tailStarts) {
    EXPECT_GE(c, 0.05);
    EXPECT_LE(c, 0.95);
  }
  EXPECT_LT(tailStarts.front(), 0.06) << "marks right up to the tail";
  EXPECT_GT(tailStarts.back(), 0.94);
}

TEST(DrawingState, StopAtBringsAFlowToRestWithoutAJump) {
  DrawingPart flow;
  flow.markSpeed = 0.1;
  flow.changes = {change(3, 2, 0.6, 0)};
  double direction = 0, last = 0;
  double biggest = 0;
  // A step of 1/64 s is exact in binary, so t gathers no rounding error and one step at full speed
  // covers 0.1 / 64.
  for (double t = 0; t <= 4; t += 1.0 / 64) {
    const double travel = deduv::flowTravelAt(flow, t, direction);
    biggest = std::max(biggest, travel - last);
    EXPECT_GE(travel, last - 1e-12) << t;
    last = travel;
  }
  EXPECT_LE(biggest, 0.1 / 64 + 1e-9) << "never faster than the speed it had";
  EXPECT_EQ(direction, 1) << "at rest the marks keep their last direction";
  const Drawing d = flowDrawing(flow);
  EXPECT_EQ(drawingtest::pointsText(marksAt(d, 3)[0]), drawingtest::pointsText(marksAt(d, 30)[0]));
}

TEST(DrawingState, ASpeedChangeKeepsTheFlowRunningAfterAnHour) {
  // Sped up to 0.3 at 2 s: from 2.6 s on the marks run at 0.3 for good,
  // however long the video.
  DrawingPart flow;
  flow.markSpeed = 0.1;
  // The flow turns back at 1 s, but the later change to a positive speed overrides that, hence
  // direction 1 at 10 s.
  flow.reverseAt = 1;
  flow.changes = {change(3, 2, 0.6, 0.3)};
  double direction = 0;
  const double at10 = deduv::flowTravelAt(flow, 10, direction);
  EXPECT_EQ(direction, 1);
  for (const double t : {20.0, 100.0, 3000.0, 5000.0, 100000.0}) {
    SCOPED_TRACE(t);
    // Measuring from the travel at 10 s keeps the easing between 2 and 2.6 s out of the expected
    // value. The tolerance grows with t, as rounding does.
    EXPECT_NEAR(deduv::flowTravelAt(flow, t, direction), at10 + 0.3 * (t - 10), 1e-6 * t);
    EXPECT_EQ(direction, 1);
  }
  // Before the change settles, the sum in steps as ever: backwards from 1 s.
  EXPECT_NEAR(deduv::flowTravelAt(flow, 1.5, direction), 0.1 - 0.05, 1e-9);
  EXPECT_EQ(direction, -1);
}

// After 2 s at speed 0.1 the marks stand at 0.2 and 0.7; the next place, 1.2, is past the end of
// the line, which leaves two marks.
TEST(DrawingState, MarkStyles) {
  struct Case {
    int kind;
    std::size_t points;
    double width;
  };
  for (const Case& k : std::vector<Case>{{0, 3, 0.0032}, {1, 11, 0.0032}, {2, 2, 0.0032}, {3, 13, 0.005},
                                         {4, 9, 0.0032}, {5, 5, 0.005}, {6, 13, 0.0014}}) {
    SCOPED_TRACE(k.kind);
    DrawingPart flow;
    flow.markKind = k.kind;
    flow.markSize = 0.01;
    flow.markSpacing = 0.5;
    flow.markSpeed = 0.1;
    std::vector<double> widths;
    const auto marks = marksAt(flowDrawing(flow), 2, &widths);
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[0].size(), k.points);
    EXPECT_NEAR(widths[0], k.width, 1e-12);
    if (k.kind == 2) {
      EXPECT_EQ(drawingtest::pointsText(marks[0]), "0.2,0 0.4,0");
    }
  }
}

// The key leaves out what is at rest, so a drawing in its plain state gives an empty text. A g
// entry carries slide and opacity, k colour and size, l the shift and size taken from a leader,
// and o a flow's opacity. The f number fits 24 steps a second counted from time 0, not from the
// run start: 0.5 * 24 = 12, and 2.01 * 24 = 48.24 is cut to 48.
TEST(DrawingState, StateKeyNamesEveryVisibleChange) {
  const std::array<double, 3> ink{0.1, 0.1, 0.11};
  struct Case {
    const char* what;
    void (*dress)(Drawing&);
    double t;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"no parts", [](Drawing& d) { d.parts.clear(); }, 1, ""},
      {"parts at rest", [](Drawing&) {}, 1, ""},
      {"part 0 dimmed to half", [](Drawing& d) { d.parts[0].dimAt = 0, d.parts[0].dimLevel = 0.5; }, 1,
       "g0:0.0000,0.0000,0.500"},
      {"recolour of part 2 begun 0.1 s ago", [](Drawing& d) { d.parts[2].recolorAt = 1; }, 1.1, "c2:6"},
      {"recolour not yet begun", [](Drawing& d) { d.parts[2].recolorAt = 1; }, 1, ""},
      {"part 1 slid open",
       [](Drawing& d) { d.parts[1].openAt = 0, d.parts[1].openByX = 0.2, d.parts[1].openByY = -0.1; }, 5,
       "g1:0.2000,-0.1000,1.000"},
      {"part 1 grown, part 2 rigidly following it",
       [](Drawing& d) {
         PartChange grow = change(2, 0, 0.5, 1);
         grow.scaleX = 2, grow.scaleY = 1.5;
         d.parts[1].changes = {grow};
         // Both ends follow part 1, so the same l entry is written twice.
         d.parts[2].follows = true, d.parts[2].followFrom = d.parts[2].followTo = 1;
       },
       1, "k1:0.100,0.100,0.110,2.0000,1.5000l2:1:0.0000,0.0000,2.0000,1.5000l2:1:0.0000,0.0000,2.0000,1.5000"},
      {"a binding to a moved part and a still one",
       [](Drawing& d) {
         d.parts[0].openAt = 0, d.parts[0].openByX = 0.5;
         d.parts[2].followSegments = {{0, 1, 0, 1}};
       },
       5, "g0:0.5000,0.0000,1.000l2:0:0.5000,0.0000,1.0000,1.0000"},
      {"a flow before its run start, fading in",
       [](Drawing& d) { d.parts[2].flowStroke = 0, d.parts[2].openAt = d.parts[2].fadeInAt = 1; }, 0.5, "o2:0.000"},
      {"a running flow", [](Drawing& d) { d.parts[2].flowStroke = 0, d.parts[2].openAt = d.parts[2].fadeInAt = 1; },
       2.01, "f48o2:1.000"},
      {"a flow running from the start", [](Drawing& d) { d.parts[2].flowStroke = 0; }, 0.5, "f12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Drawing d = threeStrokes();
    d.colour = ink;
    // Three parts must exist before dress runs, because the cases index parts[0] to parts[2].
    d.parts.resize(3);
    d.strokePart = {0, 1, 2};
    c.dress(d);
    EXPECT_EQ(d.stateKeyAt(c.t), c.want);
  }
  // A part whose opacity is not a number is never taken for one at rest.
  Drawing d = threeStrokes();
  d.parts.resize(1);
  // An ordering comparison with NaN is false, so a test such as "below 1" would miss this part.
  // The printed form of NaN varies between platforms, so the key is compared up to the opacity.
  d.parts[0].dimAt = 0, d.parts[0].dimLevel = std::nan("");
  EXPECT_EQ(d.stateKeyAt(1).rfind("g0:0.0000,0.0000,", 0), 0u) << d.stateKeyAt(1);
}

}}  // namespace VELLORA_TEST_FILE
