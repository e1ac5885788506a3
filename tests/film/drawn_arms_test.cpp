// Drawn figure arms and the smooth outline through points: default joints,
// widths, hand styles and sizes, given joints, and the cubics the outline
// is made of.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "film/document/drawing_read.h"
#include "film/document/drawn_arms.h"
#include "film/document/drawn_smooth.h"
#include "json_text.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using filmtest::parsed;

// Builds drawn arms from small JSON settings and compares joints, outlines and hands with values
// worked out by hand, then checks the smoothing that turns points into cubics. Settings and
// optional joints go into one builder call, whose results are gathered in a struct that the lookup
// and measuring helpers read. Expected positions use y growing downward and angles in degrees,
// hence the factor to radians. The smoothing tests stand apart and call the path function
// directly.
constexpr double kDegree = 3.14159265358979323846 / 180.0;

// Everything one builder call writes. The joints go both ways: those given are kept and the
// builder adds the others. Slides run parallel to parts, one number for each.
struct Arms {
  std::map<std::string, sl::V2> joints;
  std::vector<sl::DPart> parts;
  std::vector<double> slides;
  sl::DrawnBounds bounds;
};

// Takes the joints by value, so the builder fills a private copy and the caller's map stays as it
// was.
Arms build(const std::string& arms, std::map<std::string, sl::V2> joints = {}) {
  Arms a;
  a.joints = std::move(joints);
  sl::buildDrawnArms(parsed(arms), a.joints, a.parts, a.slides, a.bounds);
  return a;
}

std::vector<std::string> namesOf(const std::vector<sl::DPart>& parts) {
  std::vector<std::string> names;
  for (const sl::DPart& p : parts) names.push_back(p.name);
  return names;
}

// Finds a part by its exact name. A missing name marks the test as failed and hands back the first
// part so that the test can go on, which needs a list that isn't empty. The reference points into
// the given Arms, so that object must outlive it.
const sl::DPart& part(const Arms& a, const std::string& name) {
  for (const sl::DPart& p : a.parts)
    if (p.name == name) return p;
  ADD_FAILURE() << "no part " << name;
  return a.parts.front();
}

TEST(DrawnArms, DefaultJointsAndParts) {
  const Arms a = build("{}");
  // The upper arm is 46 long and hangs 18 degrees outward from the shoulder at (-50, -184), which
  // puts the left elbow near (-64.2, -140.3). The right one mirrors x.
  const double ex = -50 - 46 * std::sin(18 * kDegree), ey = -184 + 46 * std::cos(18 * kDegree);
  EXPECT_EQ(a.joints.at("shoulder.L").x, -50);
  EXPECT_EQ(a.joints.at("shoulder.L").y, -184);
  EXPECT_NEAR(a.joints.at("elbow.L").x, ex, 1e-9);
  EXPECT_NEAR(a.joints.at("elbow.L").y, ey, 1e-9);
  EXPECT_NEAR(a.joints.at("elbow.R").x, -ex, 1e-9);
  EXPECT_NEAR(a.joints.at("elbow.R").y, ey, 1e-9);
  // The wrist 0.78 of the way down the forearm, the hand 0.3 further.
  const double wx = ex - 46 * std::sin(26 * kDegree), wy = ey + 46 * std::cos(26 * kDegree);
  // The forearm is also 46 long but 26 degrees out, so its full end is near (-84.4, -98.9). The
  // wrist's x is then about -64.2 - 0.78 * 20.2 = -79.9, and the hand uses 0.78 + 0.3 = 1.08.
  EXPECT_NEAR(a.joints.at("wrist.L").x, ex + 0.78 * (wx - ex), 1e-9);
  EXPECT_NEAR(a.joints.at("hand.L").y, ey + 1.08 * (wy - ey), 1e-9);
  // The whole left side comes before the right; the hand style test relies on this when it halves
  // the list.
  EXPECT_EQ(namesOf(a.parts), (std::vector<std::string>{"arm.L", "cuff.L", "hand.L", "fingers.L", "arm.R", "cuff.R",
                                                        "hand.R", "fingers.R"}));
  EXPECT_EQ(a.slides, std::vector<double>(8, 0.0));
  const sl::DPart& arm = part(a, "arm.L");
  EXPECT_EQ(arm.bone, "upperarm.L");
  EXPECT_EQ(arm.pts.size(), 6u);
  // The outline runs down one side and back up the other: points 0 and 5 are the shoulder, 1 and 4
  // the middle, 2 and 3 the wrist. Just the wrist pair are corners, which keeps that end cut
  // straight.
  EXPECT_EQ(arm.corners, (std::vector<std::uint8_t>{0, 0, 1, 1, 0, 0}));
  // Each point names its own bone, so the wrist end follows the forearm while the shoulder end
  // stays with the upper arm.
  EXPECT_EQ(arm.pointBones[2], "forearm.L");
  EXPECT_EQ(arm.pointBones[5], "upperarm.L");
  EXPECT_TRUE(arm.closed);
  EXPECT_EQ(part(a, "cuff.R").bone, "forearm.R");
  EXPECT_EQ(part(a, "cuff.R").weight, 0.8);
  EXPECT_EQ(part(a, "fingers.R").fill, "none");
  EXPECT_EQ(part(a, "fingers.R").weight, 0.55);
  // The bounds hold the arm outlines.
  EXPECT_LT(a.bounds.minX, -50);
  EXPECT_GT(a.bounds.maxX, 50);
}

TEST(DrawnArms, ArmOutlineWidths) {
  // A list of two widths or a bare number gives the same arm as no width at all: 30 at the
  // shoulder, 27 in the middle, 25 at the wrist.
  for (const char* arms : {R"({"width": [20, 18]})", R"({"width": 5})", "{}"}) {
    const Arms a = build(arms);
    const sl::DPart& arm = a.parts.front();
    // Hanging 18 degrees out, the shoulder's normal points out and up; its
    // two points lie 30 apart.
    const double across = std::hypot(arm.pts[0].x - arm.pts[5].x, arm.pts[0].y - arm.pts[5].y);
    EXPECT_NEAR(across, 30, 1e-9) << arms;
    EXPECT_NEAR(std::hypot(arm.pts[2].x - arm.pts[3].x, arm.pts[2].y - arm.pts[3].y), 25, 1e-9) << arms;
    EXPECT_NEAR(std::hypot(arm.pts[1].x - arm.pts[4].x, arm.pts[1].y - arm.pts[4].y), 27, 1e-9) << arms;
  }
  const Arms narrow = build(R"({"width": [10, 8, 6]})");
  const sl::DPart& thin = narrow.parts.front();
  // Three widths are taken, and the last is the wrist's.
  EXPECT_NEAR(std::hypot(thin.pts[2].x - thin.pts[3].x, thin.pts[2].y - thin.pts[3].y), 6, 1e-9);
}

// Measures the right hand's path along x in the path's own coordinates, without the part's
// transform. A hand scale shows up here because it changes the path itself.
double handWidth(const Arms& a) {
  const sl::DPart& hand = part(a, "hand.R");
  const sl::PathBounds b = hand.path->bounds();
  return b.maxX - b.minX;
}

TEST(DrawnArms, HandStyles) {
  const struct {
    const char* arms;
    std::vector<std::string> right;  // the parts of the right side
  } cases[] = {
      {R"({"fingers": "bumps"})", {"arm.R", "cuff.R", "hand.R", "fingers.R"}},
      {R"({"fingers": "claws"})", {"arm.R", "cuff.R", "hand.R"}},
      {R"({"fingers": "mitten"})", {"arm.R", "cuff.R", "hand.R"}},
      {R"({"fingers": "spread"})", {"arm.R", "cuff.R", "hand.R"}},
      {R"({"fingers": "hand"})",
       {"arm.R", "cuff.R", "hand.R", "hand.R~point", "hand.R~grip", "hand.R~wave", "hand.R~thumbs-up"}},
  };
  for (const auto& c : cases) {
    const Arms a = build(c.arms);
    const std::vector<std::string> names = namesOf(a.parts);
    // The second half of the names is the right side: with "hand" there are 14 parts, so it starts
    // at index 7.
    EXPECT_EQ(std::vector<std::string>(names.begin() + long(names.size() / 2), names.end()), c.right) << c.arms;
    // A part carries its shape either as a ready path or as points still to be smoothed; one with
    // neither would draw nothing.
    for (const sl::DPart& p : a.parts) EXPECT_TRUE(p.path || !p.pts.empty()) << c.arms << " " << p.name;
  }
  // An unknown style draws the eight-point paw of "bumps": one closed curve of eight cubics.
  const Arms claws = build(R"({"fingers": "claws"})");
  const sl::DPart& paw = part(claws, "hand.R");
  EXPECT_EQ(std::count(paw.path->verbs.begin(), paw.path->verbs.end(), sl::PathVerb::Cubic), 8);
  EXPECT_EQ(paw.role, "");
  const Arms roles = build(R"({"pawRole": "skin", "role": "coat"})");
  // The paw's role goes to the hand alone; cuff and arm take the general role.
  EXPECT_EQ(part(roles, "hand.L").role, "skin");
  EXPECT_EQ(part(roles, "cuff.L").role, "coat");
  EXPECT_EQ(part(roles, "arm.L").role, "coat");
  // The posed copies sit where the open hand does.
  const Arms posed = build(R"({"fingers": "hand"})");
  EXPECT_EQ(part(posed, "hand.R~grip").xform.e, part(posed, "hand.R").xform.e);
  // The copies hang on the plain hand bone, not on one named after the pose.
  EXPECT_EQ(part(posed, "hand.R~grip").bone, "hand.R");
}

TEST(DrawnArms, HandScaleOnlyForHands) {
  // The default paw is 0.6 of the wrist width of 25, so 15, and a mitten is 2.2 paws wide: 33 by
  // default, 22 for a paw of 10.
  const double paw = 0.6 * 25;
  EXPECT_EQ(handWidth(build(R"({"fingers": "mitten", "handScale": 9})")), handWidth(build(R"({"fingers": "mitten"})")));
  EXPECT_NEAR(handWidth(build(R"({"fingers": "mitten", "paw": 10})")), 2.2 * 10, 1e-9);
  EXPECT_NEAR(handWidth(build(R"({"fingers": "mitten"})")), 2.2 * paw, 1e-9);
  const double big = handWidth(build(R"({"fingers": "hand", "handScale": 9})"));
  // Scales above 2.5 are held there, so 9 and 2.5 give the same hand.
  EXPECT_EQ(big, handWidth(build(R"({"fingers": "hand", "handScale": 2.5})")));
  EXPECT_NEAR(big / handWidth(build(R"({"fingers": "hand", "handScale": 1})")), 2.5, 1e-9);
  // Without a scale the hand is drawn at 1.35.
  EXPECT_NEAR(handWidth(build(R"({"fingers": "hand"})")) / handWidth(build(R"({"fingers": "hand", "handScale": 1})")),
              1.35, 1e-9);
  // The lower limit is 0.5, so 0.1 gives half the width of scale 1.
  EXPECT_NEAR(handWidth(build(R"({"fingers": "hand", "handScale": 0.1})")) /
                  handWidth(build(R"({"fingers": "hand", "handScale": 1})")),
              0.5, 1e-9);
}

TEST(DrawnArms, GivenElbowKeptWhileTheArmBendsAtItsOwn) {
  const Arms given = build("{}", {{"elbow.R", {70, -150}}});
  const Arms plain = build("{}");
  EXPECT_EQ(given.joints.at("elbow.R").x, 70);
  EXPECT_EQ(given.joints.at("elbow.R").y, -150);
  const sl::DPart& a = part(given, "arm.R");
  const sl::DPart& b = part(plain, "arm.R");
  // Exact equality is meant: the outline still bends at the default elbow near (64.2, -140.3), and
  // the given one is just kept in the joints.
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(a.pts[i].x, b.pts[i].x);
    EXPECT_EQ(a.pts[i].y, b.pts[i].y);
  }
  // The wrist, too, is measured from the default elbow.
  EXPECT_NEAR(given.joints.at("wrist.R").x, plain.joints.at("wrist.R").x, 1e-12);
}

TEST(SmoothPath, TwoOneAndCorners) {
  sl::Path two;
  sl::smoothPathThrough({{0, 0}, {60, 0}}, {0, 0}, false, two);
  ASSERT_EQ(two.verbs, (std::vector<sl::PathVerb>{sl::PathVerb::Move, sl::PathVerb::Cubic}));
  // With no points beyond the ends, each end stands in for its missing neighbour, so the handles
  // lie 60 / 6 = 10 inward, at 10 and 50.
  EXPECT_NEAR(two.points[1].x, 10, 1e-12) << "a sixth of the way from each end";
  EXPECT_NEAR(two.points[2].x, 50, 1e-12);
  EXPECT_EQ(two.points[3].x, 60);

  sl::Path one;
  // Fewer than two points leave the path empty, even when it is to be closed.
  sl::smoothPathThrough({{3, 4}}, {0}, true, one);
  EXPECT_TRUE(one.verbs.empty());
  sl::Path none;
  sl::smoothPathThrough({}, {}, false, none);
  EXPECT_TRUE(none.verbs.empty());

  // All corners: straight segments written as cubics, closed.
  sl::Path square;
  const std::vector<sl::V2> pts = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  sl::smoothPathThrough(pts, {1, 1, 1, 1}, true, square);
  // One move, four cubics and the close; the fourth cubic leads back to the first point.
  ASSERT_EQ(square.verbs.size(), 6u);
  EXPECT_EQ(square.verbs.back(), sl::PathVerb::Close);
  for (std::size_t s = 0; s < 4; ++s) {
    // Point 0 belongs to the move, and each cubic adds two handles and an end. Segment 3 thus
    // starts at index 10.
    const sl::V2* c = &square.points[1 + 3 * s];
    EXPECT_EQ(c[0].x, pts[s].x);
    EXPECT_EQ(c[0].y, pts[s].y);
    EXPECT_EQ(c[1].x, pts[(s + 1) % 4].x);
    EXPECT_EQ(c[2].y, pts[(s + 1) % 4].y);
  }

  // Smooth and closed: the neighbours wrap round.
  sl::Path round;
  sl::smoothPathThrough(pts, {0, 0, 0, 0}, true, round);
  // The point before (0, 0) is the last one, (0, 10), and the one after is (10, 0). A sixth of the
  // way between them gives the handle (1.67, -1.67).
  EXPECT_NEAR(round.points[1].x, 0 + (10 - 0) / 6.0, 1e-12);
  EXPECT_NEAR(round.points[1].y, 0 + (0 - 10) / 6.0, 1e-12);
  // Open: the first segment's previous point is the first point itself.
  sl::Path open;
  // An empty corner list counts as all smooth.
  sl::smoothPathThrough({{0, 0}, {10, 0}, {10, 10}}, {}, false, open);
  EXPECT_EQ(open.verbs.size(), 3u);
  EXPECT_NEAR(open.points[1].x, 10 / 6.0, 1e-12);
  EXPECT_NEAR(open.points[1].y, 0, 1e-12);
  // The handle is y = 10 - (10 - 0) / 6, about 8.33.
  EXPECT_NEAR(open.points[5].y, 10 - 10 / 6.0, 1e-12) << "the last segment's next-but-one point is the last point";
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
