// The turned views of drawn figures: what front and back keep, how far the
// arms shift, turned outlines, the head squeeze, mirrored names, and the
// hand pose outlines.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "film/document/drawing_read.h"
#include "film/document/drawn_hand.h"
#include "film/document/drawn_views.h"
#include "json_text.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using filmtest::parsed;

// For well-formed figures: a problem fails the test at once, though the drawing is still returned.
// Warnings are not collected here, so a misspelt kind of value in a test's text would go
// unnoticed.
sl::Drawing read(const std::string& drawn) {
  sl::Drawing d;
  std::vector<std::string> problems;
  sl::readDrawingEntry("d", parsed("{\"drawn\": " + drawn + "}"), d, problems);
  EXPECT_TRUE(problems.empty()) << problems.front();
  return d;
}

const std::string kFace = R"("face": {"eyes": [0, -200], "mouth": [0, -170]})";

// Finds the first part of that name. In a turned view the sides are swapped, so ask for the
// mirrored name. A miss is recorded as a failure and the first part stands in, since a reference
// has to be returned; the view must therefore hold at least one part and outlive the result.
const sl::DPart& partOf(const sl::DrawingView& view, const std::string& name) {
  for (const sl::DPart& p : view.parts)
    if (p.name == name) return p;
  ADD_FAILURE() << "no part " << name;
  return view.parts.front();
}

// Slides, arms and the shape squeeze are all switched on here, and each of them scales with the
// turn. At a turn of 0 they must come to nothing, so any movement in these two views is an error.
TEST(DrawnViews, FrontAndBackKeepTheDrawing) {
  const sl::Drawing d = read(R"({"parts": [{"name": "body", "pts": [[-30, -180], [30, -180], [0, -100]], "slide": 5},
      {"name": "badge.L", "circle": [10, -150, 4], "at": [1, 2], "slide": 8}], "arms": {}, "turns": {"shape": true}, )" +
                             kFace + "}");
  for (const char* name : {"front", "back"}) {
    const sl::DrawingView& view = d.views.at(name);
    EXPECT_EQ(view.turn, 0) << name;
    const sl::DPart& body = partOf(view, "body");
    EXPECT_EQ(body.pts[0].x, -30) << name;
    EXPECT_EQ(body.pts[2].y, -100) << name;
    EXPECT_EQ(body.xform.e, 0) << name;
    ASSERT_TRUE(body.path) << name;
    EXPECT_EQ(body.path->points.front().x, -30) << "the outline is rebuilt from the points";
    const sl::DPart& arm = partOf(view, "arm.L");
    EXPECT_EQ(arm.bone, "upperarm.L") << "no swap before the figure turns";
    EXPECT_EQ(view.joints.at("shoulder.L").x, -50) << name;
  }
  const sl::DPart& badge = partOf(d.views.at("front"), "badge.L");
  // The offset is just the "at" of the part; the slide of 8 adds 8 * 0.
  EXPECT_EQ(badge.xform.e, 1);
  EXPECT_EQ(badge.xform.f, 2);
  EXPECT_EQ(d.views.at("back").parts.size(), d.views.at("front").parts.size() - 1) << "the badge is left out behind";
}

// The arm shift of a side view, for parts and joints.
TEST(DrawnViews, ArmsShiftWithTheTurn) {
  // The switch changes the factors, and the 27.5 and 20 below hold for the default ones, so the
  // test stops rather than report a row of misleading differences.
  ASSERT_EQ(std::getenv("SL_ARMS_TODAY"), nullptr) << "the default factors; the switch has its own test process";
  const sl::Drawing d = read(R"({"parts": [{"name": "body", "pts": [[-30, -180], [30, -180], [0, -100]]}], "arms": {}, )" +
                             kFace + "}");
  const sl::DrawingView& front = d.views.at("front");
  const struct {
    const char* view;
    // Shifts grow in proportion to the turn. The three-quarter view has 0.55 / 0.9, about 0.611 of
    // the side view's, so 27.5 becomes about 16.8 and 20 about 12.2.
    double share;  // of the side view's shift
  } cases[] = {{"side", 1.0}, {"three-quarter", 0.55 / 0.9}};
  for (const auto& c : cases) {
    const sl::DrawingView& view = d.views.at(c.view);
    // Drawn on the left, the arm carries ".R" names once turned: the near factor.
    EXPECT_NEAR(view.joints.at("shoulder.R").x, front.joints.at("shoulder.L").x + 27.5 * c.share, 1e-9) << c.view;
    // The two arms move against each other: the near one by +27.5, from -50 to -22.5 in the side
    // view, and the far one by 20 towards -x.
    EXPECT_NEAR(view.joints.at("shoulder.L").x, front.joints.at("shoulder.R").x - 20 * c.share, 1e-9) << c.view;
    EXPECT_NEAR(view.joints.at("hand.L").x, front.joints.at("hand.R").x - 20 * c.share, 1e-9) << c.view;
    EXPECT_EQ(view.joints.at("hip.L").x, front.joints.at("hip.R").x) << "legs do not shift";
    const sl::DPart& farArm = partOf(view, "arm.L");  // drawn as arm.R
    const sl::DPart& drawnRight = partOf(front, "arm.R");
    // The points themselves are shifted, in step with the joints, so the outline stays on its
    // bones. A cuff carries the same shift in its transform instead.
    for (std::size_t i = 0; i < 6; ++i) EXPECT_NEAR(farArm.pts[i].x, drawnRight.pts[i].x - 20 * c.share, 1e-9);
    EXPECT_EQ(farArm.bone, "upperarm.L");
    EXPECT_EQ(farArm.pointBones[2], "forearm.L");
    const sl::DPart& nearCuff = partOf(view, "cuff.R");
    EXPECT_NEAR(nearCuff.xform.e, partOf(front, "cuff.L").xform.e + 27.5 * c.share, 1e-9) << c.view;
    EXPECT_EQ(partOf(view, "body").pts[0].x, -30) << "the body stays";
  }
  EXPECT_NEAR(d.views.at("three-quarter").turn, 0.55, 1e-12);
  EXPECT_NEAR(d.views.at("side").turn, 0.9, 1e-12);

  // Without an "arms" object the shoulder half-width is 0: no shift, even
  // of parts and joints with arm names.
  const sl::Drawing bare =
      read(R"({"parts": [{"name": "hand.L", "bone": "hand.L", "pts": [[-60, -120], [-50, -110]]}],
              "joints": {"shoulder.L": [-40, -180]}, )" + kFace + "}");
  EXPECT_EQ(bare.views.at("side").joints.at("shoulder.R").x, -40);
  EXPECT_EQ(partOf(bare.views.at("side"), "hand.R").pts[0].x, -60);
}

// With a shoulder half-width of 50, the near factor 0.55 gives 27.5 and the far factor 0.4 gives
// -20. The turn counts as a share of 0.9 and stops at 1: 0.45 gives half, 13.75, and 1.8 gives no
// more than 0.9.
TEST(DrawnViews, ArmTurnShiftTable) {
  const struct {
    double shoulder;
    // Names match by their beginning, so "hands" counts as a hand, but "arm.R" and "hip.R" are not
    // among them. Just a name that ends in ".R" is near: "wrist" and "hand.R~grip" take the far
    // factor.
    const char* name;
    double turn;
    bool turned;
    double shift;
  } cases[] = {
      {50, "upperarm.R", 0.9, true, 27.5},   {50, "forearm.L", 0.9, true, -20},  {50, "wrist", 0.9, true, -20},
      {50, "hand.R~grip", 0.9, true, -20},   {50, "elbow.R", 1.8, true, 27.5},   {50, "elbow.R", 0.45, true, 13.75},
      {50, "shoulder.R", 0.9, false, 0},     {0, "shoulder.R", 0.9, true, 0},    {-5, "shoulder.R", 0.9, true, 0},
      {50, "hip.R", 0.9, true, 0},           {50, "arm.R", 0.9, true, 0},        {50, "", 0.9, true, 0},
      {40, "hands", 0.9, true, -16},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(sl::armTurnShift(c.shoulder, c.name, c.turn, c.turned), c.shift, 1e-12) << c.name << " " << c.turn;
}

TEST(DrawnViews, TurnedOutlines) {
  const std::string parts = R"({"parts": [{"name": "head", "bone": "head",
      "pts": [[-40, -260], [40, -260], [40, -180], [-40, -180]], "turned": [[-20, -260], [50, -260], [50, -180], [-20, -180]]},
      {"name": "hair", "bone": "head", "pts": [[-40, -270], [40, -270]]}], "turns": {"side": 1.5, "three-quarter": 0.5, "shape": true}, )";
  // The side turn is set past 1 to show the limit, and the three-quarter turn to 0.5 so that
  // points land midway: -40 towards -20 gives -30, and 40 towards 50 gives 45.
  const sl::Drawing d = read(parts + kFace + "}");
  const sl::DPart& side = partOf(d.views.at("side"), "head");
  EXPECT_EQ(side.pts[0].x, -20) << "past a turn of 1 the turned outline is taken as it is";
  EXPECT_EQ(side.pts[1].x, 50);
  const sl::DPart& half = partOf(d.views.at("three-quarter"), "head");
  EXPECT_EQ(half.pts[0].x, -30) << "half way, and no squeeze on top";
  EXPECT_EQ(half.pts[2].x, 45);
  // The part without a turned outline is squeezed.
  EXPECT_NE(partOf(d.views.at("three-quarter"), "hair").pts[0].x, -40);
}

TEST(DrawnViews, HeadSqueeze) {
  // Set by hand so that both extents are centred on 0, with half-widths of 40 for the head and 30
  // for the body. That makes each expected value a plain product.
  sl::DrawnTurnContext c;
  c.shape = true;
  c.headMinX = -40;
  c.headMaxX = 40;
  c.headMaxY = -160;
  c.eyeY = -200;
  c.bodyMinX = -30;
  c.bodyMaxX = 30;
  // Far side pressed, near side stretched, everything towards +x.
  const sl::V2 far = sl::turnShapeWarp(c, {-40, -220}, "head", 0.5);
  // The far edge keeps 0.79 of its distance, -31.6, and the whole head moves by 2.4, which gives
  // -29.2. The near edge below goes from 40 to 42 + 2.4 = 44.4.
  EXPECT_NEAR(far.x, -40 * (1 - 0.21) + 0.06 * 40, 1e-9);
  EXPECT_EQ(far.y, -220);
  EXPECT_NEAR(sl::turnShapeWarp(c, {40, -220}, "ear.L", 0.5).x, 40 * 1.05 + 0.06 * 40, 1e-9);
  // Below the eyes the middle of the face comes forward.
  const double chin = sl::turnShapeWarp(c, {0, -160}, "head", 0.5).x;
  // The lowest point of the head gets the full forward push: 7.6, plus the 2.4 of the whole head,
  // is 10.
  EXPECT_NEAR(chin, 1.0 * 0.38 * 0.5 * 40 + 0.06 * 40, 1e-9);
  // The body has factors of its own: -30 * 0.7 + 1.5 = -19.5. The hips further down stop at 1.2
  // half-widths, so a point at -300 lands on -23.7.
  EXPECT_NEAR(sl::turnShapeWarp(c, {-30, -100}, "torso", 1).x, -30 * 0.7 + 0.05 * 30, 1e-9);
  // Outside 1.2 half-widths the squeeze stops growing.
  EXPECT_NEAR(sl::turnShapeWarp(c, {-300, -100}, "hips", 1).x, -1.2 * 0.7 * 30 + 0.05 * 30, 1e-9);
  const struct {
    sl::V2 at;
    const char* bone;
    double turn;
  } unchanged[] = {{{-30, -100}, "upperarm.L", 1}, {{-30, -100}, "torso", 0}, {{-30, -100}, "ea", 1}};
  for (const auto& u : unchanged) EXPECT_EQ(sl::turnShapeWarp(c, u.at, u.bone, u.turn).x, u.at.x) << u.bone;
  // Smallest above largest is how an extent looks before any point was added, so this context
  // stands for a figure whose head has no points.
  c.headMinX = 1e300;
  c.headMaxX = -1e300;
  EXPECT_EQ(sl::turnShapeWarp(c, {-40, -220}, "head", 0.5).x, -40) << "no head points, no head squeeze";
  c.shape = false;
  EXPECT_EQ(sl::turnShapeWarp(c, {-30, -100}, "torso", 1).x, -30);

  const struct {
    const char* name;
    bool head;
  } names[] = {{"head", true}, {"ear", true}, {"ear.L", true}, {"ears", true}, {"ea", false}, {"head.L", false},
               {"Head", false}, {"", false}};
  // "head" must match in full and "ear" as a beginning, both with the case respected. So "ears"
  // passes while "head.L" and "Head" do not.
  for (const auto& n : names) EXPECT_EQ(sl::isHeadOrEar(n.name), n.head) << n.name;
}

// Ellipses have no points to warp one by one. The ear is moved as a whole by what the squeeze does
// to its centre: -40 goes to -20.56, a shift of 19.44 in the transform.
TEST(DrawnViews, HeadWithoutPointsMovesWhole) {
  const sl::Drawing d = read(R"({"parts": [{"name": "head", "pts": [[-40, -260], [40, -260], [40, -180], [-40, -180]]},
      {"name": "ear.L", "bone": "ear.L", "ellipse": [-40, -250, 8, 12]},
      {"name": "hat", "bone": "hat", "ellipse": [-40, -250, 8, 12]}], "turns": {"shape": true}, )" + kFace + "}");
  const sl::DPart& front = partOf(d.views.at("front"), "ear.L");
  const sl::DPart& side = partOf(d.views.at("side"), "ear.R");
  EXPECT_EQ(side.bone, "ear.R");
  EXPECT_EQ(side.path, front.path) << "the ear keeps its shape";
  // The centre (-40, -250) at turn 0.9: d = -1, e = -1 (1 - 0.378).
  EXPECT_NEAR(side.xform.e, 40 * (-0.622 + 0.108) + 40, 1e-9);
  EXPECT_EQ(side.xform.f, 0);
  EXPECT_EQ(partOf(d.views.at("side"), "hat").xform.e, 0) << "only head and ear parts move";
}

// Turning renames sides everywhere a name is used: part, clip, point bones and joints. Positions
// stay, so the hip drawn at -28 is now called "hip.R". Names without a side, such as "tail", are
// kept.
TEST(DrawnViews, TurnedViewsSwapSides) {
  const sl::Drawing d = read(R"({"parts": [{"name": "eye.L", "bone": "head", "clip": "head.L",
      "pts": [[-10, -200, "ear.L"], [-8, -200]]}], "joints": {"tail": [0, -100]}, )" + kFace + "}");
  for (const char* view : {"three-quarter", "side"}) {
    const sl::DPart& eye = d.views.at(view).parts.at(0);
    EXPECT_EQ(eye.name, "eye.R") << view;
    EXPECT_EQ(eye.clip, "head.R") << view;
    EXPECT_EQ(eye.pointBones, (std::vector<std::string>{"ear.R", ""})) << view;
    EXPECT_EQ(d.views.at(view).joints.at("hip.R").x, -28) << view;
    EXPECT_EQ(d.views.at(view).joints.count("tail"), 1u);
  }
  EXPECT_EQ(d.views.at("front").parts.at(0).name, "eye.L");
}

// The number of fingers is held to 3..4, so 5 draws four, and 2, 0 or -7 draw three. An outline is
// 2 points, then 5 for each finger, then 6 that include the thumb: 28 or 23 in all.
TEST(HandPose, FingerCountsAndPoints) {
  const struct {
    int fingers;
    std::size_t drawn;
  } counts[] = {{5, 4}, {4, 4}, {3, 3}, {2, 3}, {0, 3}, {-7, 3}};
  for (const auto& c : counts) {
    for (const std::string& pose : sl::handPoseNames()) {
      // Filled beforehand, with lengths that do not even agree, to show that the function replaces
      // both lists and does not append to them.
      std::vector<sl::V2> points = {{1, 1}};
      std::vector<std::uint8_t> corners = {1, 1, 1};
      sl::stockHandPose(pose, 20, c.fingers, points, corners);
      EXPECT_EQ(points.size(), 2 + 5 * c.drawn + 6) << pose << " " << c.fingers;
      EXPECT_EQ(corners.size(), points.size());
      EXPECT_EQ(corners.front(), 1);
      EXPECT_EQ(corners.back(), 1);
      EXPECT_EQ(corners[2], 0) << "the first finger written starts smooth";
      EXPECT_EQ(corners[7], 1) << "the next one starts at a corner";
    }
  }
  std::vector<sl::V2> p;
  std::vector<std::uint8_t> k;
  sl::stockHandPose("open", 10, 4, p, k);
  EXPECT_NEAR(p[0].y, 6.97, 1e-9);
  EXPECT_NEAR(p[1].x, 6.375, 1e-9);
  EXPECT_NEAR(p[1].y, 8.364, 1e-9);
  EXPECT_NEAR(p.back().y, -6.56, 1e-9);
}

TEST(HandPose, Poses) {
  const double x = 10;
  std::vector<sl::V2> p;
  std::vector<std::uint8_t> k;
  // A finger's length, from the middle of its base to its tip point.
  const auto fingerLength = [&](int written) {
    const sl::V2 base = {(p[2 + 5 * written].x + p[6 + 5 * written].x) / 2, (p[2 + 5 * written].y + p[6 + 5 * written].y) / 2};
    const sl::V2 tip = p[4 + 5 * written];
    return std::hypot(tip.x - base.x, tip.y - base.y);
  };
  sl::stockHandPose("thumbs-up", x, 4, p, k);
  // At x = 10 this is 1.71, so a curled finger measures 2.8 + 1.71 = 4.51. A hand with three
  // fingers has wider ones, hence 0.22 in place of 0.18 further down.
  const double tip = 0.95 * 0.18 * x;  // how far the tip point stands past the finger's end
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(fingerLength(i), 0.28 * x + tip, 1e-9) << "curled " << i;
  // The thumb straight up (-y) at 0.95x: its tip point right above its base.
  const sl::V2 thumbTip = p[2 + 20 + 2];
  EXPECT_NEAR(thumbTip.x, 0.45 * x, 1e-9);
  EXPECT_NEAR(thumbTip.y, -0.6396 * x - 0.95 * x - 0.55 * 0.36 * x, 1e-9);

  sl::stockHandPose("point", x, 4, p, k);
  EXPECT_NEAR(fingerLength(3), 1.25 * x + tip, 1e-9) << "the finger on the thumb's side points";
  EXPECT_NEAR(fingerLength(0), 0.28 * x + tip, 1e-9);
  sl::stockHandPose("grip", x, 3, p, k);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(fingerLength(i), 0.34 * x + 0.95 * 0.22 * x, 1e-9);
  sl::stockHandPose("open", x, 3, p, k);
  EXPECT_NEAR(fingerLength(1), x + 0.95 * 0.22 * x, 1e-9);
  EXPECT_NEAR(fingerLength(0), 0.88 * x + 0.95 * 0.22 * x, 1e-9);
  // Wave spreads wider than open.
  std::vector<sl::V2> wave;
  // Needs a list of its own, because p is overwritten by the open pose it is compared with.
  // Indices 4 and 19 are the tips of the first and last finger.
  sl::stockHandPose("wave", x, 4, wave, k);
  sl::stockHandPose("open", x, 4, p, k);
  EXPECT_GT(wave[4].y - wave[19].y, 0) << "the first finger written lies on the +y side";
  EXPECT_GT(std::fabs(wave[4].y - wave[19].y), std::fabs(p[4].y - p[19].y));
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
