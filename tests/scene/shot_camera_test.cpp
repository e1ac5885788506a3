// Shot timing, the stage camera and shot framing on stages built by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "scene/shot_framing.h"
#include "scene/shot_kinds.h"
#include "scene/shot_timing.h"
#include "scene/stage_camera.h"
#include "scene/stage_subjects.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using deduv::StageCamera;
using deduv::StageCard;
using deduv::StageDef;
using deduv::StageShot;
using deduv::V3;

constexpr double kPi = 3.14159265358979323846;
// Multiplying by this turns degrees into radians, dividing turns radians into degrees.
constexpr double kDegree = kPi / 180;

void expectNear(const V3& a, const V3& b, double tolerance = 1e-9) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

// Compares each field by itself, so a failure names the one that is off. The drift is part of the
// eye, which is why the stages here start with handheld at 0.
void expectSameCamera(const StageCamera& a, const StageCamera& b, double tolerance = 1e-9) {
  expectNear(a.eye, b.eye, tolerance);
  expectNear(a.look, b.look, tolerance);
  EXPECT_NEAR(a.lens, b.lens, tolerance);
  EXPECT_NEAR(a.focus, b.focus, tolerance);
  EXPECT_NEAR(a.aperture, b.aperture, tolerance);
}

// Sets just the kind, subject and landing time and leaves the rest at StageShot's defaults, so
// planShots has to work out the move. A test that wants a given start, length or blend sets it
// afterwards.
StageShot shot(int32_t kind, const char* subject, double arrive) {
  StageShot s;
  s.kind = kind;
  s.name = deduv::shotKindName(kind);
  s.subject = subject;
  s.arrive = arrive;
  return s;
}

// The position is the foot of the card: with y at 0 and a half height of 0.2 it is 0.4 high and
// its middle sits at 0.2, which the framing tests rely on.
StageCard standingCard(const char* name, double x, double z) {
  StageCard c;
  c.name = name;
  c.pos = {x, 0, z};
  c.boundsHalfWidth = 0.1;
  c.boundsHalfHeight = 0.2;
  return c;
}

// Two standing cards, one behind the other, and no drift.
StageDef twoCards() {
  // The cards are 0.8 apart in depth, enough for a rack or an aperture to tell them apart.
  StageDef stage;
  stage.handheld = 0;
  stage.cards = {standingCard("near", -0.3, 0.2), standingCard("far", 0.4, -0.6)};
  return stage;
}

TEST(ShotTiming, MoveWindows) {
  struct Case {
    const char* what;
    std::vector<StageShot> shots;
    std::size_t index;
    double moveStart, moveEnd;
  };
  // A given length needs its flag as well: seconds with secondsFixed, and likewise blend with
  // blendGiven below. The tests set each pair together.
  StageShot fixedSeconds = shot(deduv::ShotPushIn, "", 1);
  fixedSeconds.seconds = 0.5;
  fixedSeconds.secondsFixed = true;
  StageShot blended = shot(deduv::ShotWide, "", 2);
  blended.blend = 0.01;
  blended.blendGiven = true;
  StageShot started = shot(deduv::ShotPushIn, "", 0);
  started.start = 2;
  // An orbit at 2 s followed by a shot that starts room seconds later. The next shot's own start
  // and length are fixed, so planning can't move it to make space and the orbit has to adapt.
  const auto orbitWithRoom = [](double room) {
    StageShot next = shot(deduv::ShotWide, "", 0);
    next.start = 2 + room;
    next.secondsFixed = true;
    next.seconds = 1;
    return std::vector<StageShot>{shot(deduv::ShotOrbit, "", 2), next};
  };
  // A push-in takes 2.5 s and should land at its arrive time: at 5 it moves from 2.5 to 5, but at
  // 1 it would begin at -1.5, so it runs from 1 to 3.5 instead. A blend of 0.01 is raised to 0.05
  // s. The orbits last 5, 10 and 3 s for 6, 20 and 2 s of room, so a long gap isn't filled and a
  // short one is overrun.
  const Case cases[] = {
      // The first shot cannot start before 0: it starts where it should land.
      {"push-in at 1 s", {shot(deduv::ShotPushIn, "", 1)}, 0, 1.0, 3.5},
      {"push-in at 5 s", {shot(deduv::ShotPushIn, "", 5)}, 0, 2.5, 5},
      {"given seconds", {fixedSeconds}, 0, 0.5, 1},
      {"blend 0.01", {shot(deduv::ShotHold, "", 0), blended}, 1, 1.95, 2.0},
      {"start", {started}, 0, 2, 4.5},
      // The second move began inside the first one's hold (to 5 s):
      // shortened to 1.75 s, then moved to begin when the hold ends.
      {"push-in after push-in",
       {shot(deduv::ShotHold, "", 0), shot(deduv::ShotPushIn, "", 4), shot(deduv::ShotPushIn, "", 6)},
       2, 5, 6.75},
      {"the first of two push-ins", {shot(deduv::ShotHold, "", 0), shot(deduv::ShotPushIn, "", 4),
                                     shot(deduv::ShotPushIn, "", 6)}, 1, 1.5, 4},
      // As the stage's first two shots, the first makes room for the second instead.
      {"first push-in of two", {shot(deduv::ShotPushIn, "", 4), shot(deduv::ShotPushIn, "", 6)}, 0, 1.5, 3.25},
      {"second push-in of two", {shot(deduv::ShotPushIn, "", 4), shot(deduv::ShotPushIn, "", 6)}, 1, 4.25, 6},
      {"orbit with 6 s", orbitWithRoom(6), 0, 2, 7},
      {"orbit with 20 s", orbitWithRoom(20), 0, 2, 12},
      {"orbit with 2 s", orbitWithRoom(2), 0, 2, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh stage for each case, because planShots writes its results into the shots it is
    // given.
    StageDef stage = twoCards();
    stage.shots = c.shots;
    deduv::planShots(stage, 30);
    const StageShot& s = stage.shots[c.index];
    EXPECT_NEAR(s.moveStart, c.moveStart, 1e-9);
    EXPECT_NEAR(s.moveEnd, c.moveEnd, 1e-9);
    // The length must be brought in line with the final window: a push-in squeezed to 1.75 s has
    // to report 1.75 and not its usual 2.5.
    EXPECT_NEAR(s.seconds, c.moveEnd - c.moveStart, 1e-9);
  }
}

TEST(ShotTiming, CutsEndsAndHoldsOnKeyWords) {
  StageDef stage = twoCards();
  StageShot waiting = shot(deduv::ShotPushIn, "near", 3);
  // Without the wait the move would begin at 3 - 2.5 = 0.5 s. The wait puts the move off to 1.0,
  // while the cut stays at 0.5, so the opening view stands still for half a second.
  waiting.wait = 0.5;
  StageShot ignored = shot(deduv::ShotPushIn, "far", 8);
  ignored.wait = 2;
  stage.shots = {waiting, ignored};
  deduv::planShots(stage, 12);
  EXPECT_NEAR(stage.shots[0].moveStart, 1.0, 1e-9);
  EXPECT_NEAR(stage.shots[0].cutTime, 0.5, 1e-9);
  EXPECT_EQ(stage.shots[1].wait, 0);  // only the first shot and cuts wait
  EXPECT_NEAR(stage.shots[1].cutTime, 5.5, 1e-9);
  // Shots join without a gap: each ends where the next one's cut time lies, and the last one ends
  // with the length given to planShots.
  EXPECT_NEAR(stage.shots[0].end, 5.5, 1e-9);
  EXPECT_NEAR(stage.shots[1].end, 12, 1e-9);

  // With holds only on key words the next move may follow at once.
  StageDef keyHolds = twoCards();
  // The same three shots as "push-in after push-in" above, where the last move had to wait until 5
  // s. Here it begins at 4, the moment the one before lands, and fills the 2 s left until its
  // landing at 6.
  keyHolds.holdsOnKeyWordsOnly = true;
  keyHolds.shots = {shot(deduv::ShotHold, "", 0), shot(deduv::ShotPushIn, "", 4), shot(deduv::ShotPushIn, "", 6)};
  deduv::planShots(keyHolds, 30);
  EXPECT_NEAR(keyHolds.shots[2].moveStart, 4, 1e-9);
  EXPECT_NEAR(keyHolds.shots[2].moveEnd, 6, 1e-9);
}

TEST(ShotTiming, RackKeepsToThePreviousCamerasSide) {
  // The camera before sits 6 degrees to the right after a low-across, 40
  // after an orbit: the rack turns that way, by at most 35 degrees.
  struct Case {
    int32_t before;
    double degrees;
  };
  for (const Case& c : {Case{deduv::ShotLowAcross, 6}, Case{deduv::ShotOrbit, 35}}) {
    SCOPED_TRACE(deduv::shotKindName(c.before));
    StageDef stage = twoCards();
    // A rack has two subjects, from and to, in place of the single one, and focus passes from the
    // first to the second.
    StageShot rack = shot(deduv::ShotRack, "", 9);
    rack.from = "near";
    rack.to = "far";
    stage.shots = {shot(c.before, "near", 0), rack};
    deduv::planShots(stage, 12);
    const StageShot& r = stage.shots[1];
    // The direction means something only when this flag is set, so the test stops here if it
    // isn't.
    ASSERT_TRUE(r.carriedDirectionSet);
    // The angle is measured from +z towards +x, so a positive value is the right side. The
    // low-across angle of 6 passes unchanged and the orbit's 40 is held to 35.
    EXPECT_NEAR(std::atan2(r.carriedDirection.x, r.carriedDirection.z), c.degrees * kDegree, 1e-6);
    // The first shot has no camera before it, so nothing is carried over.
    EXPECT_FALSE(stage.shots[0].carriedDirectionSet);
  }
}

TEST(StageCamera, ShotEase) {
  EXPECT_EQ(deduv::shotEase(-1), 0);
  EXPECT_EQ(deduv::shotEase(0), 0);
  // The expected values fit a curve that speeds up as 2u² to 0.125 at u = 0.25 and then runs
  // straight with slope 1, to 0.125 + 0.2 = 0.325 at 0.45. Dividing by 0.545 makes it end at
  // exactly 1.
  EXPECT_NEAR(deduv::shotEase(0.25), 0.125 / 0.545, 1e-12);
  EXPECT_NEAR(deduv::shotEase(0.45), 0.325 / 0.545, 1e-12);
  EXPECT_NEAR(deduv::shotEase(1), 1, 1e-12);
  EXPECT_EQ(deduv::shotEase(2), 1);
  // The curve must not fall anywhere, or a camera would back up in the middle of its move.
  double last = 0;
  for (int i = 1; i <= 100; ++i) {
    const double e = deduv::shotEase(i / 100.0);
    EXPECT_GE(e, last) << i;
    last = e;
  }
}

TEST(StageCamera, TheShotOnScreen) {
  // A first shot that starts late is on screen from 0 s.
  StageDef late = twoCards();
  StageShot first = shot(deduv::ShotPushIn, "near", 0);
  first.start = 5;
  late.shots = {first, shot(deduv::ShotWide, "", 12)};
  deduv::planShots(late, 20);
  EXPECT_EQ(deduv::stageShotAt(late, 0), 0u);
  // The last two arguments of frameShot are the time and how far the move has got, from 0 to 1. At
  // 0 s the move hasn't begun, so the shot's opening framing is expected; at 19 s the wide has
  // landed.
  expectSameCamera(deduv::stageCameraAt(late, 0), deduv::frameShot(late, late.shots[0], 0, 0));
  expectSameCamera(deduv::stageCameraAt(late, 19), deduv::frameShot(late, late.shots[1], 19, 1));

  // A hold keeps the camera before it, unless it follows a cut.
  for (const bool cut : {false, true}) {
    SCOPED_TRACE(cut ? "after a cut" : "no cut");
    StageDef stage = twoCards();
    StageShot hold = shot(deduv::ShotHold, "far", 6);
    hold.cut = cut;
    stage.shots = {shot(deduv::ShotPushIn, "near", 3), hold};
    deduv::planShots(stage, 12);
    // The two candidates for what is on screen at 8 s: the hold's own framing of "far", and the
    // camera of the push-in on "near" carried on to that time.
    const StageCamera own = deduv::frameShot(stage, stage.shots[1], 8, 1);
    const StageCamera before = deduv::stageShotCameraAt(stage, 0, 8);
    expectSameCamera(deduv::stageCameraAt(stage, 8), cut ? own : before);
    // Makes sure the two candidates really differ; otherwise the comparison above would pass
    // whichever one was shown.
    EXPECT_GT(length(own.eye - before.eye), 0.1);
  }
}

TEST(StageCamera, BlendsAndCraneArcs) {
  StageDef stage = twoCards();
  // The landings are far enough apart that each move ends before the next begins, so every blend
  // starts from a landed camera.
  stage.shots = {shot(deduv::ShotPushIn, "near", 2), shot(deduv::ShotCraneDown, "far", 9),
                 shot(deduv::ShotPullOut, "near", 16)};
  deduv::planShots(stage, 20);
  const StageShot& crane = stage.shots[1];
  const StageShot& pull = stage.shots[2];
  // Before its move a shot shows the camera before it; once landed, its own framing.
  expectSameCamera(deduv::stageShotCameraAt(stage, 1, crane.moveStart),
                   deduv::stageShotCameraAt(stage, 0, crane.moveStart));
  expectSameCamera(deduv::stageShotCameraAt(stage, 1, crane.moveEnd),
                   deduv::frameShot(stage, crane, crane.moveEnd, 1));
  expectSameCamera(deduv::stageShotCameraAt(stage, 2, pull.moveStart),
                   deduv::stageShotCameraAt(stage, 1, pull.moveStart));
  expectSameCamera(deduv::stageShotCameraAt(stage, 2, pull.moveEnd + 1),
                   deduv::frameShot(stage, pull, pull.moveEnd + 1, 1));
  // Halfway the crane swings round its landing's look-at point.
  const double mid = (crane.moveStart + crane.moveEnd) / 2;
  // The two ends of the blend, both taken at the middle moment: the shot before as it stands then,
  // and the crane's own framing as if already landed.
  const StageCamera a = deduv::stageShotCameraAt(stage, 0, mid), b = deduv::frameShot(stage, crane, mid, 1);
  const StageCamera m = deduv::stageShotCameraAt(stage, 1, mid);
  const double p = deduv::shotEase(0.5);
  const double ra = length(a.eye - b.look), rb = length(b.eye - b.look);
  // The distance changes by ratio rather than by difference. From 4 to 1 at p = 0.5 it would be 4
  // * (1/4)^0.5 = 2, where a straight mean gives 2.5.
  EXPECT_NEAR(length(m.eye - b.look), ra * std::pow(rb / ra, p), 1e-9);
}

TEST(StageCamera, DriftAndIsometricBlur) {
  StageDef stage = twoCards();
  stage.shots = {shot(deduv::ShotWide, "", 0)};
  deduv::planShots(stage, 10);
  // stageShotCameraAt leaves the drift out and stageCameraAt adds it, so this camera serves as the
  // baseline for both checks. With handheld at 0 the two must agree.
  const StageCamera still = deduv::stageShotCameraAt(stage, 0, 3);
  expectSameCamera(deduv::stageCameraAt(stage, 3), still);
  stage.handheld = 0.05;
  const StageCamera drifting = deduv::stageCameraAt(stage, 3);
  // The drift is a sine of the time alone, so the same moment gives the same picture in any
  // render. Sideways it reaches the full 0.05, up and down 0.6 of that, which is 0.03.
  EXPECT_NEAR(drifting.eye.x, still.eye.x + 0.05 * std::sin(0.73 * 3), 1e-12);
  EXPECT_NEAR(drifting.eye.y, still.eye.y + 0.03 * std::sin(0.91 * 3 + 1.3), 1e-12);
  expectNear(drifting.look, still.look);
  // The aperture must be above 0 here, or the zero expected from the isometric stage below would
  // prove nothing.
  EXPECT_GT(still.aperture, 0);
  stage.isometric = true;
  stage.lens = 1;
  EXPECT_EQ(deduv::stageCameraAt(stage, 3).aperture, 0);
}

TEST(StageCamera, KeysEaseFromKeyToKey) {
  StageDef stage = twoCards();
  StageShot keys = shot(deduv::ShotKeys, "", 0);
  deduv::ShotKey a, b;
  // The keys differ in what they leave out: the first has no aperture and the second no focus
  // distance, so the blend has to fill in both.
  a.t = 1, a.pos = {0, 1, 4}, a.look = {0, 1, 0}, a.lens = 30, a.focusDistance = 3;
  b.t = 3, b.pos = {2, 1, 4}, b.look = {0, 1, 0}, b.lens = 40, b.aperture = 0.4;
  keys.keys = {a, b};
  stage.shots = {keys};
  deduv::planShots(stage, 10);
  // A keys shot takes its window from the first and last key, not from its arrive time of 0.
  EXPECT_EQ(stage.shots[0].moveStart, 1);
  EXPECT_EQ(stage.shots[0].moveEnd, 3);
  // Before the first key the camera rests on that key and doesn't extrapolate backwards.
  const StageCamera before = deduv::keysCameraAt(stage, stage.shots[0], 0);
  expectNear(before.eye, a.pos);
  EXPECT_EQ(before.focus, 3);
  EXPECT_EQ(before.aperture, 0.8);  // a key without an aperture
  // Time 2 lies halfway between the keys and gives exactly half of each value. This isn't
  // shotEase, which is already near 0.6 at 0.45.
  const StageCamera mid = deduv::keysCameraAt(stage, stage.shots[0], 2);
  expectNear(mid.eye, {1, 1, 4});
  EXPECT_NEAR(mid.lens, 35, 1e-12);
  // The key without a focus distance focuses on the blended look-at point: the eye is (1, 0, 4)
  // away from it, about 4.12, so the focus is 1.5 + 2.06, about 3.56.
  EXPECT_NEAR(mid.focus, 0.5 * 3 + 0.5 * length(mid.eye - mid.look), 1e-12);
  EXPECT_NEAR(mid.aperture, 0.6, 1e-12);
}

// The camera's angle above the horizontal in degrees, seen from the point it looks at. Negative
// would mean looking up from below.
double riseOf(const StageCamera& c) {
  const V3 d = c.eye - c.look;
  return std::asin(d.y / length(d)) / kDegree;
}

// The share of the frame height a subject of that height fills.
double heightFill(const StageCamera& c, double height) {
  // The lens is the vertical angle in degrees, so the frame is 2 * distance * tan(lens / 2) high
  // at the look-at point. With a 90 degree lens at distance 1 that is 2, and a height of 0.4 fills
  // 0.2 of it.
  return height / (2 * length(c.eye - c.look) * std::tan(c.lens * kDegree / 2));
}

TEST(ShotFraming, PushInFillsAndRises) {
  StageDef stage = twoCards();
  StageShot push = shot(deduv::ShotPushIn, "near", 3);
  stage.shots = {push};
  // The shot is framed directly, without planShots: the progress is passed in, so no move window
  // is needed.
  const StageCamera start = deduv::frameShot(stage, push, 0, 0), end = deduv::frameShot(stage, push, 0, 1);
  EXPECT_NEAR(heightFill(start, 0.4), 0.42, 1e-9);
  EXPECT_NEAR(heightFill(end, 0.4), 0.62, 1e-9);
  EXPECT_NEAR(riseOf(start), 12, 1e-9);
  EXPECT_NEAR(riseOf(end), 9, 1e-9);
  expectNear(end.look, {-0.3, 0.2, 0.2});

  // A key shot fills 1.2 times as much, at most 95%.
  push.key = true;
  // 0.62 * 1.2 is 0.744, still under the limit, so the factor applies in full here.
  EXPECT_NEAR(heightFill(deduv::frameShot(stage, push, 0, 1), 0.4), 0.62 * 1.2, 1e-9);
  deduv::FramingContext context;
  context.height = 0.4;
  context.width = 0.1;
  context.keyFactor = 1.2;
  // 0.9 * 1.2 would be 1.08, taller than the frame, so the limit of 0.95 decides. The subject is
  // much taller than wide, which leaves the height in charge of the distance.
  const double d = deduv::framingDistance(0.9, 10, context);
  EXPECT_NEAR(0.4 / (2 * d * context.k), 0.95, 1e-12);
}

TEST(ShotFraming, IsometricLooksDownFromTheSide) {
  StageDef stage = twoCards();
  stage.isometric = true;
  stage.lens = 1;
  for (const int32_t kind : {deduv::ShotWide, deduv::ShotPushIn, deduv::ShotCraneUp, deduv::ShotLowAcross,
                             deduv::ShotOrbit, deduv::ShotFlyIn, deduv::ShotFlyPast, deduv::ShotHold}) {
    for (const char* side : {"right", "left"}) {
      SCOPED_TRACE(std::string(deduv::shotKindName(kind)) + " " + side);
      StageShot s = shot(kind, "near", 3);
      s.side = side;
      const StageCamera c = deduv::frameShot(stage, s, 0, 0);
      // The rise of an isometric view is atan(1/√2), about 35.26439 degrees. The code uses the
      // rounded 35.264, and this tolerance is tight enough to notice the difference.
      EXPECT_NEAR(riseOf(c), 35.264, 1e-9);
      const V3 d = c.eye - c.look;
      // The side picks one of two fixed corners, 45 degrees to either side of +z, whatever the
      // kind of shot.
      EXPECT_NEAR(std::atan2(d.x, d.z) / kDegree, std::string(side) == "left" ? -45 : 45, 1e-9);
      EXPECT_EQ(c.lens, 1);
    }
  }
  // Top-down is the exception: it keeps its view from above on an isometric stage too.
  const StageCamera top = deduv::frameShot(stage, shot(deduv::ShotTopDown, "near", 3), 0, 0);
  EXPECT_GT(riseOf(top), 80);
}

TEST(ShotFraming, FlatMapFillsTheFrame) {
  // Seen from above, a map that can fill the frame within the zoom limit
  // leaves at most 6% of it empty; a tall one is zoomed in only as far as
  // the limit allows.
  struct Case {
    double width, depth;
    bool fills;
  };
  // The first map has the frame's 16:9 shape, the second is a little taller and can still fill it
  // by running over the edge, and the third is far too tall for that.
  for (const Case& m : {Case{3.2, 1.8, true}, Case{3, 2, true}, Case{2, 4, false}}) {
    SCOPED_TRACE(std::to_string(m.width) + " x " + std::to_string(m.depth));
    StageDef stage;
    stage.handheld = 0;
    deduv::StageSurface map;
    map.name = map.kind = "map";
    map.width = m.width;
    map.depth = m.depth;
    stage.surfaces = {map};
    const StageShot top = shot(deduv::ShotTopDown, "map", 3);
    const double k = std::tan(32 * kDegree / 2);
    const V3 direction = deduv::viewDirection(deduv::ShotTopDown, {0, 0, 1}, 5, 88.5);
    // The distance goes in as a first guess and comes out fitted, along with the offset of the
    // look-at point from the subject's centre.
    double distance = 4;
    V3 offset;
    ASSERT_TRUE(deduv::fitFlatSubject(stage, "map", 0, {}, direction, 32, distance, offset, false, 1.22));
    std::vector<V3> corners;
    ASSERT_TRUE(deduv::subjectCorners(stage, "map", 0, corners));
    const double empty = deduv::emptyFrameShare({}, offset, direction, corners, k, distance);
    deduv::ScreenBox box;
    ASSERT_TRUE(deduv::subjectScreenBox({}, offset, direction, corners, k, distance, box));
    // Screen boxes run from -1 to 1 across the frame, so half the larger side is 1 when the map
    // just reaches the edges, and 1.22 when it runs over them by as much as is allowed.
    const double half = std::max(box.x1 - box.x0, box.y1 - box.y0) / 2;
    if (m.fills) {
      EXPECT_LE(empty, 0.06);
      EXPECT_LT(half, 1.22);
    } else {
      EXPECT_GT(empty, 0.06);
      // The tall map stops exactly at the limit. Its height then reaches 1.22 while its width
      // covers only about a third of the frame, which is where the empty share comes from.
      EXPECT_NEAR(half, 1.22, 1e-3);
    }
    // The shot lands on that framing (fitted from its own first distance).
    const StageCamera c = deduv::frameShot(stage, top, 0, 1);
    expectNear(c.look, offset, 0.02);
    EXPECT_NEAR(length(c.eye - c.look), distance, 0.01 * distance);
  }
}

TEST(ShotFraming, RackPullsFocusAfterLanding) {
  StageDef stage = twoCards();
  StageShot rack = shot(deduv::ShotRack, "", 3);
  rack.from = "near";
  rack.to = "far";
  // planShots isn't called, so the window and the length of the focus pull are set by hand: the
  // move ends at 3 s and the pull runs from there to 3.7.
  rack.moveStart = 1;
  rack.moveEnd = 3;
  rack.rackSeconds = 0.7;
  // Depth is measured along the view axis, not straight from the eye, since points in focus lie on
  // a plane across that axis.
  const auto depthOf = [&](const StageCamera& c, const char* name) {
    V3 centre, facing;
    double size = 0, floor = 0;
    deduv::subjectAt(stage, name, 0, centre, size, facing, floor);
    return dot(centre - c.eye, normalize(c.look - c.eye));
  };
  const StageCamera landing = deduv::frameShot(stage, rack, 3, 1);
  EXPECT_NEAR(landing.focus, depthOf(landing, "near"), 1e-9);
  EXPECT_NEAR(deduv::frameShot(stage, rack, 2, 0.5).focus,
              depthOf(deduv::frameShot(stage, rack, 2, 0.5), "near"), 1e-9);
  // 3.35 s is halfway through the 0.7 s pull, so the focus lies midway between the two depths.
  // During the move it stays on "near".
  const StageCamera half = deduv::frameShot(stage, rack, 3.35, 1);
  EXPECT_NEAR(half.focus, (depthOf(half, "near") + depthOf(half, "far")) / 2, 1e-9);
  const StageCamera pulled = deduv::frameShot(stage, rack, 3.7, 1);
  EXPECT_NEAR(pulled.focus, depthOf(pulled, "far"), 1e-9);
}

TEST(ShotFraming, DepthApertureNeedsTwoCards) {
  StageDef one = twoCards();
  one.cards.pop_back();
  StageCamera camera;
  camera.eye = {0, 0.5, 3};
  camera.look = {0, 0.2, 0};
  camera.focus = 3;
  double near = 0, far = 0;
  // With a single card there is no depth to separate, so the answer is -1 and not an aperture. The
  // near and far distances are still written, and are equal.
  EXPECT_EQ(deduv::depthAperture(one, camera, 0, true, false, &near, &far), -1);
  EXPECT_GT(near, 0);
  EXPECT_EQ(near, far);

  StageDef deep = twoCards();
  deep.cards[1].pos = {0.4, 0, -4};
  deep.cards[1].boundsHalfHeight = 0.6;
  deep.cards[1].boundsHalfWidth = 0.4;
  EXPECT_GT(deduv::depthAperture(deep, camera, 0, false, false, &near, &far), 0);
  // The far card stands about 7 units from the camera and the near one about 2.8, more than twice
  // as far.
  EXPECT_GT(far, 2 * near);
  // Hidden cards do not count.
  deep.cards[1].appear = 5;
  // At time 0 the card that appears at 5 s isn't there yet, which leaves one card and the same -1
  // as above. The two distance pointers may be left out.
  EXPECT_EQ(deduv::depthAperture(deep, camera, 0, false, false), -1);
}

TEST(ShotFraming, Geometry) {
  const std::vector<V3> quad = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
  struct Ray {
    V3 origin, direction;
    bool hits;
    double at;
  };
  // The square spans -1 to 1 at z = 0. The misses are a ray just past its edge, one pointing away
  // and one parallel to it; the last ray hits from behind, so both faces count.
  const Ray rays[] = {
      {{0, 0, 5}, {0, 0, -1}, true, 5},   {{0.9, 0.9, 2}, {0, 0, -1}, true, 2}, {{1.1, 0, 2}, {0, 0, -1}, false, 0},
      {{0, 0, 5}, {0, 0, 1}, false, 0},   {{0, 0, 5}, {1, 0, 0}, false, 0},     {{0, 0, -3}, {0, 0, 1}, true, 3},
  };
  for (const Ray& r : rays) {
    double hit = -1;
    EXPECT_EQ(deduv::rayHitsQuad(r.origin, r.direction, quad, hit), r.hits);
    // On a miss there is no distance to compare, so hit is looked at only after a hit.
    if (r.hits) {
      EXPECT_NEAR(hit, r.at, 1e-12);
    }
  }
  const deduv::LookBasis b = deduv::lookBasis({0, 0, 5}, {0, 0, 0});
  expectNear(b.forward, {0, 0, -1});
  expectNear(b.right, {1, 0, 0});
  expectNear(b.up, {0, 1, 0});
  // Looking straight down, the usual up direction is parallel to the view and gives no sideways
  // axis, so a fixed one is needed: the top of the picture then points to -z.
  const deduv::LookBasis down = deduv::lookBasis({0, 5, 0}, {0, 0, 0});
  expectNear(down.up, {0, 0, -1});
  // Turning by 90 degrees takes a view from +z round to +x, which fixes the sign of the angles.
  // Top-down leans by 0.02 towards the facing side, so it avoids the exactly vertical case above.
  expectNear(deduv::viewDirection(deduv::ShotWide, {0, 0, 1}, 90, 0), {1, 0, 0});
  expectNear(deduv::viewDirection(deduv::ShotTopDown, {0, 0, 1}, 0, 0), normalize(V3{0, 1, 0.02}));
  // The screen box's centroid of a centred square is the frame's middle.
  deduv::ScreenBox box;
  ASSERT_TRUE(deduv::subjectScreenBox({0, 0, 0}, {}, {0, 0, 1}, quad, 0.5, 4, box));
  EXPECT_NEAR(box.cx, 0, 1e-12);
  // At distance 4 with k = 0.5 the frame is 2 high to each side, so an edge at 1 lands at 1 / (4 *
  // 0.5) = 0.5. Across, the 16:9 shape reduces that to about 0.28.
  EXPECT_NEAR(box.y1, 0.5, 1e-12);
  EXPECT_NEAR(box.x1, 0.5 / (16.0 / 9.0), 1e-12);
  // With the square only 0.01 in front of the eye no box is given, so callers have to check the
  // result before using it.
  EXPECT_FALSE(deduv::subjectScreenBox({0, 0, 0}, {}, {0, 0, 1}, quad, 0.5, 0.01, box));
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
