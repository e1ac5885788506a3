// Card poses at a time and the subjects a shot can name, on stages built
// by hand.
#include <gtest/gtest.h>

#include <cmath>

#include "scene/card_pose.h"
#include "scene/flow_travel.h"
#include "scene/stage_subjects.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using deduv::CardPose;
using deduv::StageCard;
using deduv::StageDef;
using deduv::StageSurface;
using deduv::V3;

// Checks each axis on its own with an absolute tolerance. A failure is reported at these lines,
// not at the caller, so the table tests add SCOPED_TRACE to show which row it was.
void expectNear(const V3& a, const V3& b, double tolerance = 1e-9) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

// For a wall, depth is measured upwards: a wall of depth 2 has its centre at height 1. Fields not
// set here keep their defaults, which leave the surface unturned at the origin.
StageSurface surface(const char* name, const char* kind, double width, double depth) {
  StageSurface s;
  s.name = name;
  s.kind = kind;
  s.width = width;
  s.depth = depth;
  return s;
}

// The bounds are half sizes, so the card is 0.2 wide and 0.4 high. Most sizes and corners expected
// below follow from these two numbers.
StageCard card(const char* name) {
  StageCard c;
  c.name = name;
  c.boundsHalfWidth = 0.1;
  c.boundsHalfHeight = 0.2;
  return c;
}

TEST(CardPose, SurfaceFramesFollowTheKindAndTurn) {
  StageSurface table = surface("table", "table", 2, 1);
  // A quarter turn about the vertical takes +x to -z, -z to -x and +z to +x. The table's across
  // and back directions and the wall's normal are these three results.
  table.turn = 90;
  table.height = 0.5;
  StageSurface wall = surface("wall", "wall", 4, 2);
  wall.turn = 90;
  wall.z = -1;
  const deduv::SurfaceFrame t = deduv::surfaceFrame(table), w = deduv::surfaceFrame(wall);
  expectNear(t.origin, {0, 0.5, 0});
  expectNear(t.across, {0, 0, -1});
  expectNear(t.second, {-1, 0, 0});  // its back
  expectNear(t.normal, {0, 1, 0});
  EXPECT_FALSE(t.upright);
  expectNear(w.across, {0, 0, -1});
  // On an upright surface the second axis points up instead of back, so the same pair of card
  // coordinates means a height there.
  expectNear(w.second, {0, 1, 0});
  expectNear(w.normal, {1, 0, 0});
  EXPECT_TRUE(w.upright);
}

TEST(CardPose, PlacementByPoseAndSurface) {
  StageDef stage;
  stage.surfaces = {surface("table", "table", 2, 1), surface("wall", "wall", 4, 2)};
  stage.surfaces[0].height = 0.5;
  StageCard standing = card("a");
  standing.surface = 0;
  // The pair is across and back. Back runs along -z, so on the table of height 0.5 this becomes
  // (0.3, 0.5, -0.2).
  standing.at = {0.3, 0.2};
  StageCard lying = standing;
  lying.pose = "lie";
  StageCard pinned = card("c");
  pinned.surface = 1;
  pinned.at = {0.5, 1.0};
  StageCard free = card("d");
  free.pos = {1, 2, 3};
  free.turn = 90;

  const CardPose s = deduv::cardPoseAt(stage, standing, 0, nullptr, true);
  expectNear(s.position, {0.3, 0.5, -0.2});
  expectNear(s.up, {0, 1, 0});
  expectNear(s.normal, {0, 0, 1});  // an unturned standing card faces the audience
  const CardPose l = deduv::cardPoseAt(stage, lying, 0, nullptr, true);
  // A lying card rests 0.003 above its surface, here 0.5 + 0.003, whereas a standing card touches
  // it at exactly 0.5.
  expectNear(l.position, {0.3, 0.503, -0.2});
  expectNear(l.up, {0, 0, -1});
  expectNear(l.normal, {0, 1, 0});
  const CardPose p = deduv::cardPoseAt(stage, pinned, 0, nullptr, true);
  // Pinned to a wall, the second coordinate is the height, and the card sits 0.002 out from the
  // wall along its normal.
  expectNear(p.position, {0.5, 1.0, 0.002});
  expectNear(p.up, {0, 1, 0});
  const CardPose f = deduv::cardPoseAt(stage, free, 0, nullptr, true);
  expectNear(f.position, {1, 2, 3});
  expectNear(f.normal, {1, 0, 0});

  // A card that faces the camera turns to it.
  StageCard facing = standing;
  facing.facesCamera = true;
  // The card is at x 0.3 and z -0.2, so the eye lies 5 away straight along +x. It is also higher
  // than the card, yet the expected normal stays level: the card turns but does not tilt.
  const V3 eye{5.3, 1, -0.2};
  expectNear(deduv::cardPoseAt(stage, facing, 0, &eye, true).normal, {1, 0, 0});
  // Without an eye the card keeps the direction it would have had anyway.
  expectNear(deduv::cardPoseAt(stage, facing, 0, nullptr, true).normal, {0, 0, 1});
}

TEST(CardPose, EntrancesAndSpin) {
  StageDef stage;
  StageCard c = card("a");
  c.appear = 2;

  // Hidden before it appears, whatever its entrance.
  EXPECT_FALSE(deduv::cardPoseAt(stage, c, 1.99, nullptr, true).shown);
  EXPECT_TRUE(deduv::cardPoseAt(stage, c, 2.0, nullptr, true).shown);
  // With the last argument false, timing is ignored: the card counts as shown a second before it
  // appears, and only its placement matters.
  EXPECT_TRUE(deduv::cardPoseAt(stage, c, 1.0, nullptr, false).shown);  // placement only

  // A popup starts lying on its back.
  StageCard popup = c;
  popup.entrance = 1;
  popup.entranceSeconds = 0.55;
  const CardPose lyingBack = deduv::cardPoseAt(stage, popup, 2.0, nullptr, true);
  expectNear(lyingBack.up, {0, 0, -1});
  expectNear(lyingBack.normal, {0, 1, 0});
  // The popup is fully up at its appear time plus its entrance seconds, 2 + 0.55.
  expectNear(deduv::cardPoseAt(stage, popup, 2.55, nullptr, true).up, {0, 1, 0});

  // A thump stays hidden for the first 40% of its seconds.
  StageCard thump = c;
  thump.entrance = 5;
  thump.entranceSeconds = 0.35;
  // The limit is 2 + 0.4 * 0.35 = 2.14; the two checks fall at 2.1365 and 2.1435.
  EXPECT_FALSE(deduv::cardPoseAt(stage, thump, 2 + 0.39 * 0.35, nullptr, true).shown);
  EXPECT_TRUE(deduv::cardPoseAt(stage, thump, 2 + 0.41 * 0.35, nullptr, true).shown);

  // A pop grows past its size and settles back.
  StageCard pop = c;
  pop.entrance = 3;
  pop.entranceSeconds = 1;
  // Seven tenths of the way in, the scale is 8% over. It must be back at 1 when the entrance ends,
  // or the card would keep a wrong size.
  EXPECT_NEAR(deduv::cardPoseAt(stage, pop, 2.7, nullptr, true).scale, 1.08, 1e-12);
  EXPECT_NEAR(deduv::cardPoseAt(stage, pop, 3.0, nullptr, true).scale, 1.0, 1e-12);

  // Spin turns from the appear time on, never before it.
  StageCard spin = c;
  spin.spin = 1;
  expectNear(deduv::cardPoseAt(stage, spin, 1.0, nullptr, true).across, {1, 0, 0});
  expectNear(deduv::cardPoseAt(stage, spin, 2.0, nullptr, true).across, {1, 0, 0});
  // A spin of 1 is one turn per second, so a quarter second after appearing the across axis has
  // gone from right to down, clockwise for the audience.
  expectNear(deduv::cardPoseAt(stage, spin, 2.25, nullptr, true).across, {0, -1, 0});

  // Leaving: gone 0.3 s after disappear.
  StageCard leaving = card("b");
  leaving.disappear = 4;
  // The two times straddle 4 + 0.3 = 4.3; until then the card still counts as shown while it
  // leaves.
  EXPECT_TRUE(deduv::cardPoseAt(stage, leaving, 4.29, nullptr, true).shown);
  EXPECT_FALSE(deduv::cardPoseAt(stage, leaving, 4.31, nullptr, true).shown);
}

TEST(CardPose, LiesDownByItsEvents) {
  StageDef stage;
  stage.surfaces = {surface("table", "table", 2, 1)};
  StageCard c = card("a");
  c.surface = 0;
  c.lieEvents = {{1, 0.5, true}};
  const CardPose half = deduv::cardPoseAt(stage, c, 1.25, nullptr, true);
  // Halfway through the half-second event the card leans back 45 degrees, so its up axis splits
  // evenly between up and back, each the square root of 0.5.
  expectNear(half.up, {0, std::sqrt(0.5), -std::sqrt(0.5)});
  const CardPose down = deduv::cardPoseAt(stage, c, 2, nullptr, true);
  expectNear(down.up, {0, 0, -1});
  // Once down by an event, the card has the same 0.003 lift as one whose pose is "lie" from the
  // start.
  expectNear(down.position, {0, 0.003, 0});
}

TEST(CardPose, MarchesByTimesOrEvenly) {
  StageDef stage;
  stage.surfaces = {surface("floor", "floor", 40, 40)};
  StageCard c = card("walker");
  c.surface = 0;
  c.figure = 0;  // a figure walks without hopping
  // Two legs of length 1 each. Marching evenly from 2 to 4 covers one unit per second, so 3.5 is
  // 1.5 along the path, at (1, 0.5).
  c.marchPath = {{0, 0}, {1, 0}, {1, 1}};
  c.marchStart = 2;
  c.marchEnd = 4;
  struct Case {
    std::vector<double> times;
    double t;
    double across, back;
  };
  const Case cases[] = {
      {{}, 1, 0, 0},          {{}, 2.5, 0.5, 0},       {{}, 3.5, 1, 0.5},       {{}, 9, 1, 1},
      {{1, 5}, 3.5, 1, 0.5},  // a time list shorter than the path: the even march
      {{0, 2, 6}, 1, 0.5, 0}, {{0, 2, 6}, 4, 1, 0.5}, {{0, 2, 6}, 7, 1, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.t);
    StageCard m = c;
    m.marchTimes = k.times;
    expectNear(deduv::cardPoseAt(stage, m, k.t, nullptr, true).position, {k.across, 0, -k.back});
    // With timing off the march is skipped and the card stays where it was placed, whatever the
    // time.
    expectNear(deduv::cardPoseAt(stage, m, k.t, nullptr, false).position, {0, 0, 0});
  }
}

TEST(StageSubjects, NamesTheirFormsFindAndWhatNothingGives) {
  StageDef empty;
  V3 centre, facing;
  double size = 0, floor = -1;
  // Even when nothing is found, the centre and size are filled in, so a caller that ignores the
  // result still has somewhere to aim. The size is 2 for the whole stage and 1 for an unknown
  // name.
  EXPECT_FALSE(deduv::subjectAt(empty, "", 0, centre, size, facing, floor));
  expectNear(centre, {0, 0.3, 0});
  EXPECT_EQ(size, 2);
  EXPECT_FALSE(deduv::subjectAt(empty, "nobody", 0, centre, size, facing, floor));
  expectNear(centre, {0, 0.3, 0});
  EXPECT_EQ(size, 1);

  StageDef stage;
  stage.surfaces = {surface("table", "table", 2, 1), surface("wall", "wall", 4, 2)};
  StageCard a = card("a");
  a.surface = 0;
  a.at = {-0.5, 0};
  StageCard b = card("b");
  b.surface = 0;
  b.at = {0.5, 0.4};
  b.pose = "lie";
  // The numbers are left, right, bottom and top in the card's own drawing, so the door's centre is
  // (0.05, 0). On the lying card at (0.5, 0.4) that gives x 0.55 and z -0.4.
  b.partBoxes = {{"door", 0.0, 0.1, -0.1, 0.1}};
  stage.cards = {a, b};
  double width = 0, height = 0;
  ASSERT_TRUE(deduv::subjectAt(stage, "a", 0, centre, size, facing, floor, &width, &height));
  // A standing card is placed by its foot, so its centre is half its height up, at 0.2.
  expectNear(centre, {-0.5, 0.2, 0});
  EXPECT_NEAR(size, 0.4, 1e-12);
  EXPECT_NEAR(floor, 0, 1e-12);
  EXPECT_NEAR(width, 0.2, 1e-12);
  EXPECT_NEAR(height, 0.4, 1e-12);
  expectNear(facing, {0, 0, 1});
  ASSERT_TRUE(deduv::subjectAt(stage, "b", 0, centre, size, facing, floor, &width, &height));
  EXPECT_NEAR(floor, centre.y, 1e-12);  // a lying card's floor is its centre
  EXPECT_NEAR(height, 0.2, 1e-12);
  ASSERT_TRUE(deduv::subjectAt(stage, "b/door", 0, centre, size, facing, floor, &width, &height));
  expectNear(centre, {0.55, 0.003, -0.4});
  ASSERT_TRUE(deduv::subjectAt(stage, "", 0, centre, size, facing, floor, &width, &height));
  // An empty name frames the cards, not the surfaces: they reach from -0.5 - 0.1 to 0.5 + 0.1,
  // which is 1.2, though the table is 2 wide.
  EXPECT_NEAR(width, 1.2, 1e-12);
  EXPECT_NEAR(floor, 0, 1e-12);
  ASSERT_TRUE(deduv::subjectAt(stage, "wall", 0, centre, size, facing, floor, &width, &height));
  expectNear(centre, {0, 1, 0});
  EXPECT_EQ(size, 2);
  EXPECT_FALSE(deduv::subjectAt(stage, "a/window", 0, centre, size, facing, floor));

  std::vector<V3> corners;
  EXPECT_FALSE(deduv::subjectCorners(stage, "a", 0, corners));  // it stands
  ASSERT_TRUE(deduv::subjectCorners(stage, "b", 0, corners));
  ASSERT_EQ(corners.size(), 4u);
  // Corners 0 and 2 are opposite: the centre (0.5, -0.4) in x and z, less and plus the half sizes
  // 0.1 across and 0.2 back.
  expectNear(corners[0], {0.4, 0.003, -0.2});
  expectNear(corners[2], {0.6, 0.003, -0.6});
  ASSERT_TRUE(deduv::subjectCorners(stage, "", 0, corners));
  EXPECT_EQ(corners.size(), 8u);
  ASSERT_TRUE(deduv::subjectCorners(stage, "wall", 0, corners));
  // The vector held eight corners before this call, yet index 2 is now the wall's own, so the call
  // replaces the contents instead of adding to them.
  expectNear(corners[2], {2, 2, 0});
}

TEST(StageSubjects, WhatLiesFlat) {
  StageDef stage;
  // Cards refer to surfaces by their position in this list. "bench" is a second surface of kind
  // "table", so the two differ only in what is on them.
  stage.surfaces = {surface("map", "map", 2, 1), surface("table", "table", 2, 1), surface("bench", "table", 2, 1),
                    surface("wall", "wall", 4, 2)};
  StageCard standing = card("standing");
  standing.surface = 1;
  StageCard lying = card("lying");
  lying.surface = 2;
  lying.pose = "lie";
  StageCard onMap = card("on map");
  onMap.surface = 0;
  StageCard pinned = card("pinned");
  pinned.surface = 3;
  pinned.pose = "lie";
  stage.cards = {standing, lying, onMap, pinned};
  struct Case {
    const char* name;
    bool flat;
    double depth;  // -1: none
  };
  // A map is flat by itself, a table only when a card lies on it. A card with the pose "lie" on a
  // wall is not flat, since the wall is upright. A table has a depth even when it does not count
  // as flat.
  const Case cases[] = {
      {"map", true, 1},      {"table", false, 1},  {"bench", true, 1},  {"wall", false, -1},
      {"lying", true, 0.4},  {"standing", false, -1}, {"pinned", false, -1}, {"", false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(deduv::subjectLiesFlat(stage, c.name), c.flat);
    double depth = -1;
    EXPECT_EQ(deduv::flatSubjectDepth(stage, c.name, depth), c.depth >= 0);
    if (c.depth >= 0) {
      EXPECT_NEAR(depth, c.depth, 1e-12);
    }
  }
}

TEST(StageSubjects, RideLoopsOnAClosedFlowAndStopsOnAnOpenOne) {
  StageDef stage;
  StageCard c = card("river");
  c.pos = {0, 0, 0};
  c.pose = "lie";  // centred on its position, drawing y along -z
  deduv::CardPart loop;
  loop.name = "loop";
  // The first point is repeated at the end, which makes the outline closed. At speed 0.5 a round
  // of length 4 takes 8 seconds, so times 1, 9 and 17 all fall on (0.5, 0).
  loop.outline = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};  // length 4
  loop.part.markSpeed = 0.5;
  deduv::CardPart line = loop;
  line.name = "line";
  // Its ends differ, so the ride stops: length 2 at speed 0.5 is used up at 4, and at 40 it is
  // still at the end.
  line.outline = {{0, 0}, {2, 0}};
  c.drawingParts = {loop, line};
  stage.cards = {c};
  V3 centre, facing;
  double size = 0, floor = 0;
  struct Case {
    const char* subject;
    double t;
    double x, y;
  };
  const Case cases[] = {
      {"river/loop@ride", 1, 0.5, 0},    {"river/loop@ride", 3, 1, 0.5}, {"river/loop@ride", 9, 0.5, 0},
      {"river/loop@ride", 17, 0.5, 0},  // still going round
      {"river/line@ride", 2, 1, 0},      {"river/line@ride", 4, 2, 0},  {"river/line@ride", 40, 2, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.subject) + " at " + std::to_string(k.t));
    ASSERT_TRUE(deduv::subjectAt(stage, k.subject, k.t, centre, size, facing, floor));
    expectNear(centre, {k.x, 0, -k.y});
  }
  EXPECT_FALSE(deduv::subjectAt(stage, "river/none@ride", 1, centre, size, facing, floor));
}

TEST(FlowTravel, RunsReversesAndChangesSpeed) {
  deduv::DrawingPart flow;
  flow.markSpeed = 0.1;
  flow.openAt = 1;
  flow.reverseAt = 4;
  double direction = 0;
  EXPECT_NEAR(deduv::flowTravelAt(flow, 0.5, direction), 0, 1e-12);
  EXPECT_NEAR(deduv::flowTravelAt(flow, 4, direction), 0.3, 1e-12);
  EXPECT_EQ(direction, 1);
  // Three seconds forward give 0.3, then one second back takes off 0.1. The direction turns to -1
  // only after reverseAt; at exactly 4 it is still 1.
  EXPECT_NEAR(deduv::flowTravelAt(flow, 5, direction), 0.2, 1e-12);
  EXPECT_EQ(direction, -1);

  deduv::DrawingPart stopping;
  stopping.markSpeed = 0.1;
  deduv::PartChange stop;
  stop.kind = 3;
  stop.at = 2;
  stop.seconds = 0.6;
  stop.value = 0;
  stopping.changes = {stop};
  const double at2 = deduv::flowTravelAt(stopping, 2, direction);
  EXPECT_NEAR(at2, 0.2, 1e-9);
  const double rest = deduv::flowTravelAt(stopping, 3, direction);
  EXPECT_GT(rest, at2);
  // The slowdown lasts 0.6 seconds at no more than 0.1, so it can add at most 0.06. It must also
  // add something, since the flow eases out rather than stopping dead.
  EXPECT_LT(rest, at2 + 0.06);
  EXPECT_NEAR(deduv::flowTravelAt(stopping, 10, direction), rest, 1e-9);
  EXPECT_EQ(direction, 1);

  // A run that starts very late still ends: its steps are counted, not
  // added to a time too large to notice them.
  stopping.openAt = 1e15;
  // The stop moves along with the start, so the check ten seconds in sees plain speed: 10 * 0.1 =
  // 1. Near 1e15 neighbouring doubles are 0.125 apart, so a small step added to the time would be
  // rounded away.
  stopping.changes[0].at = 1e15 + 100;
  EXPECT_NEAR(deduv::flowTravelAt(stopping, 1e15 + 10, direction), 1.0, 1e-9);
}

TEST(CardPose, CentreAndContentRect) {
  StageDef stage;
  StageCard c = card("a");
  c.pos = {1, 0, 0};
  c.scale = 2;
  V3 centre;
  double size = 0;
  ASSERT_TRUE(deduv::cardCentreAt(stage, c, 0, centre, size));
  // Scale works from the card's foot: the half height 0.2 doubles to 0.4, which lifts the centre,
  // and the full height 0.4 becomes a size of 0.8.
  expectNear(centre, {1, 0.4, 0});
  EXPECT_NEAR(size, 0.8, 1e-12);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
