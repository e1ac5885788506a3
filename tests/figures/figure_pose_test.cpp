// Posing a figure: the rest shape, ramps in and out, held actions, blending,
// the bone chain, facing, turning through its thinnest, props handed over
// or taken, travel, and many threads posing one figure.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "figure_fixture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using deduv::Figure;
using deduv::FigureAction;
using deduv::FigurePartPose;
using deduv::LimbAngles;

constexpr double kPi = 3.14159265358979323846;

enum Part { kRoot, kLeg, kArm, kCup, kFore };

// A hand-made figure of one person: a root at the hips (100 units up), a
// leg, an arm from the shoulder (150 up) with its forearm from the elbow
// (120 up), and a cup in the near hand. 1000 units a screen, placed at
// (0.1, -0.2), its origin at the hips.
Figure person() {
  Figure f;
  f.bones = {{"root", -1, 0, 100}, {"legNear", 0, 0, 100}, {"armNear", 0, 0, 150}, {"foreNear", 2, 0, 120}};
  f.partBone = {0, 1, 2, 3, 3};
  f.partMember = {0, 0, 0, 0, 0};
  f.partHideable = {false, false, false, true, false};
  f.partAnchorX = {0, 0, 0, 0, 0};
  f.partAnchorY = {125, 75, 135, 100, 110};
  f.partCount = 5;
  f.members = {deduv::CrowdMember{}};
  f.scale = 0.001;
  f.originX = 0;
  f.originY = 100;
  f.x = 0.1;
  f.y = -0.2;
  return f;
}

FigureAction action(const char* verb, double at, double seconds = -1, double until = -1) {
  FigureAction a;
  a.verb = verb;
  a.at = at;
  a.seconds = seconds;
  a.until = until;
  a.hasUntil = until >= 0;
  return a;
}

std::vector<FigurePartPose> pose(const Figure& f, double t, bool noTravel = false) {
  std::vector<FigurePartPose> out;
  f.poseAt(t, noTravel, out);
  return out;
}

TEST(FigurePose, TheRestShape) {
  const Figure f = person();
  const auto p = pose(f, 3);
  ASSERT_EQ(p.size(), 5u);
  for (std::size_t k = 0; k < p.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(p[k].x, 0.1 + f.partAnchorX[k] * 0.001, 1e-12);
    EXPECT_NEAR(p[k].y, -0.2 + (f.partAnchorY[k] - 100) * 0.001, 1e-12);
    EXPECT_EQ(p[k].angle, 0);
    EXPECT_FALSE(p[k].hidden);
    EXPECT_EQ(p[k].turnScale, 1);
    EXPECT_NEAR(p[k].turnAxisX, 0.1, 1e-12);
  }
}

TEST(FigurePose, RampsInAndOut) {
  // From 1 s with 0.5 s ramps: in over 1..1.5, out over 3.1..3.6.
  Figure f = person();
  f.actions = {action("point", 1, 0.5)};
  const struct {
    double t, arm;
  } cases[] = {{0.9, 0}, {1, 0}, {1.25, 42.5}, {1.5, 85}, {3, 85}, {3.1, 85}, {3.35, 42.5}, {3.6, 0}, {9, 0}};
  for (const auto& c : cases) EXPECT_NEAR(pose(f, c.t)[kArm].angle, c.arm, 1e-9) << c.t;
}

TEST(FigurePose, ASitIsHeldUnlessItHasAnUntil) {
  Figure f = person();
  f.actions = {action("sit", 1)};
  const double rest = -0.2 + 25 * 0.001;
  auto p = pose(f, 100);
  EXPECT_NEAR(p[kLeg].angle, 85, 1e-9);
  EXPECT_NEAR(p[kRoot].y, rest - 47 * 0.95 * 0.001, 1e-12);  // dropped by 0.95 thighs

  f.actions = {action("sit", 1, -1, 5)};
  EXPECT_NEAR(pose(f, 5)[kLeg].angle, 85, 1e-9);
  EXPECT_NEAR(pose(f, 5.2)[kLeg].angle, 42.5, 1e-9);
  p = pose(f, 5.4);
  EXPECT_NEAR(p[kLeg].angle, 0, 1e-9);
  EXPECT_NEAR(p[kRoot].y, rest, 1e-12);
}

TEST(FigurePose, ASeatedFigureThatTalksStaysSeated) {
  // The talk writes no drop: the body stays as low as the sit put it.
  Figure f = person();
  f.actions = {action("sit", 0), action("talk", 1), action("kneel", 3, 1)};
  const double rest = -0.2 + 25 * 0.001, seated = rest - 47 * 0.95 * 0.001;
  EXPECT_NEAR(pose(f, 0.2)[kRoot].y, rest + (seated - rest) * 0.5, 1e-12);  // halfway down
  EXPECT_NEAR(pose(f, 2)[kRoot].y, seated, 1e-12);
  EXPECT_NEAR(pose(f, 3.5)[kRoot].y, seated, 1e-12);  // from a sit into a kneel: as low
}

TEST(FigurePose, OverlappingActionsBlendInListOrder) {
  Figure f = person();
  f.actions = {action("point", 0), action("raise", 0)};
  EXPECT_NEAR(pose(f, 1)[kArm].angle, 165, 1e-9);  // the later one at full weight
  f.actions = {action("point", 0), action("raise", 0, 1)};
  EXPECT_NEAR(pose(f, 0.5)[kArm].angle, 125, 1e-9);  // halfway from 85 to 165
  f.actions = {action("raise", 0, 1), action("point", 0)};
  EXPECT_NEAR(pose(f, 0.5)[kArm].angle, 85, 1e-9);
}

TEST(FigurePose, TheBoneChain) {
  // Pointing: the arm 85 degrees forward, the forearm 5 more.
  Figure f = person();
  f.actions = {action("point", 0)};
  const auto p = pose(f, 1);
  EXPECT_NEAR(p[kFore].angle, 90, 1e-9);
  const double a = 85 * kPi / 180;
  const double elbowX = 30 * std::sin(a), elbowY = 150 - 30 * std::cos(a);
  EXPECT_NEAR(p[kFore].x, 0.1 + (elbowX + 10) * 0.001, 1e-12);
  EXPECT_NEAR(p[kFore].y, -0.2 + (elbowY - 100) * 0.001, 1e-12);

  // The whole figure turned 90 degrees turns every place about (x, y).
  f.actions.clear();
  f.rotation = 90;
  const auto q = pose(f, 0);
  EXPECT_NEAR(q[kLeg].x, 0.1 + 0.025, 1e-12);
  EXPECT_NEAR(q[kLeg].y, -0.2, 1e-12);
  EXPECT_NEAR(q[kLeg].angle, 0, 1e-12);
}

TEST(FigurePose, FacingLeftMirrorsTheLimbAngles) {
  Figure f = person();
  f.members[0].facesLeft = true;
  f.actions = {action("point", 0)};
  EXPECT_NEAR(pose(f, 1)[kArm].angle, -85, 1e-9);
}

TEST(FigurePose, ATurnPassesThroughItsThinnest) {
  // Facing left, turning right over 1 s from 1 s, then back to the camera
  // (its own facing) over 1 s from 4 s.
  Figure f = person();
  f.members[0].facesLeft = true;
  FigureAction right = action("turn", 1, 1);
  right.turnDirection = 1;
  f.actions = {right, action("turn", 4, 1)};
  const struct {
    double t, scale;
  } cases[] = {{0.5, 1},      {1, 1},      {1.25, 0.6875}, {1.5, 0.04}, {1.75, -0.6875},
               {2, -1},       {3, -1},     {4.25, -0.6875}, {4.5, 0.04}, {5, 1}, {9, 1}};
  for (const auto& c : cases) {
    const auto p = pose(f, c.t);
    for (const FigurePartPose& part : p) EXPECT_NEAR(part.turnScale, c.scale, 1e-9) << c.t;
  }
  // The default turn lasts 0.45 s; a turn to the way it already faces does nothing.
  f.actions = {action("turn", 1)};
  EXPECT_EQ(pose(f, 1.2)[kArm].turnScale, 1);
  f.members[0].facesLeft = false;
  FigureAction left = action("turn", 1);
  left.turnDirection = -1;
  f.actions = {left};
  EXPECT_NEAR(std::abs(pose(f, 1.225)[kArm].turnScale), 0.04, 1e-12);
  EXPECT_EQ(pose(f, 1.45)[kArm].turnScale, -1);
}

TEST(FigurePose, GiveAndTakeHideTheHeldProp) {
  const struct {
    const char* verb;
    double timeOffset;
    bool startsWithProps;
    double t;
    bool hidden;
  } cases[] = {
      // A give hides the prop from at + ramp + 0.15 = 1.55 s on.
      {"give", 0, true, 1.54, false},
      {"give", 0, true, 1.56, true},
      {"give", 0, true, 50, true},
      {"give", 0.5, true, 2.04, false},  // a member half a second late
      {"give", 0.5, true, 2.06, true},
      // With a take the prop shows only from then on.
      {"take", 0, false, 0, true},
      {"take", 0, false, 1.54, true},
      {"take", 0, false, 1.56, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.verb) + " " + std::to_string(c.t));
    Figure f = person();
    f.members[0].timeOffset = c.timeOffset;
    f.startsWithProps = c.startsWithProps;
    f.actions = {action(c.verb, 1)};
    const auto p = pose(f, c.t);
    EXPECT_EQ(p[kCup].hidden, c.hidden);
    EXPECT_FALSE(p[kFore].hidden);  // the hand itself stays
  }
}

TEST(FigurePose, WalkingToAPointAndTheNoTravelFlag) {
  Figure f = person();
  FigureAction walk = action("walk", 0, -1, 2);
  walk.toX = 0.5;
  walk.toY = -0.2;
  walk.hasTo = true;
  f.actions = {walk};
  const auto moving = pose(f, 1.25);
  const auto staying = pose(f, 1.25, true);
  EXPECT_NEAR(moving[kRoot].x, 0.1 + 0.4 * 0.625, 1e-12);
  EXPECT_NEAR(staying[kRoot].x, 0.1, 1e-12);
  const double leg = 24 * std::sin(2 * kPi * 0.9 * 1.25);
  EXPECT_NEAR(moving[kLeg].angle, leg, 1e-9);
  EXPECT_NEAR(staying[kLeg].angle, leg, 1e-9);
  EXPECT_NEAR(pose(f, 7)[kRoot].x, 0.5, 1e-12);  // arrived, and stays there
  EXPECT_NEAR(moving[kArm].turnAxisX, moving[kRoot].x, 1e-12);
}

TEST(FigurePose, EndTimes) {
  const struct {
    const char* verb;
    double at, seconds, until, end;
  } cases[] = {
      {"wave", 1, 0.5, -1, 3.1}, {"wave", 1, -1, -1, 2.95}, {"wave", 1, 0.1, -1, 2.95}, {"wave", 1, 0.5, 7, 7},
      {"sit", 1, 0.5, -1, -1},   {"kneel", 1, -1, -1, -1},   {"carry", 1, -1, -1, -1},   {"hold", 1, -1, -1, -1},
      {"turn", 1, -1, -1, -1},   {"sit", 1, -1, 4, 4},
  };
  for (const auto& c : cases) EXPECT_NEAR(action(c.verb, c.at, c.seconds, c.until).endTime(), c.end, 1e-12) << c.verb;
}

TEST(FigurePose, ArmAnglesBySide) {
  const struct {
    const char* side;
    bool nearArm, farArm;
  } cases[] = {{"near", true, false}, {"far", false, true}, {"both", true, true}, {"middle", false, false}};
  for (const auto& c : cases) {
    FigureAction a = action("point", 0);
    a.side = c.side;
    LimbAngles g;
    deduv::setArmAngles(a, 30, 40, g);
    const int arm = LimbAngles::indexOf("armNear"), fore = LimbAngles::indexOf("foreNear");
    const int armFar = LimbAngles::indexOf("armFar"), foreFar = LimbAngles::indexOf("foreFar");
    EXPECT_EQ(g.written[std::size_t(arm)], c.nearArm) << c.side;
    EXPECT_EQ(g.written[std::size_t(fore)], c.nearArm) << c.side;
    EXPECT_EQ(g.written[std::size_t(armFar)], c.farArm) << c.side;
    EXPECT_EQ(g.written[std::size_t(foreFar)], c.farArm) << c.side;
    if (c.nearArm) {
      EXPECT_EQ(g.value[std::size_t(fore)], 40);
    }
  }
}

TEST(FigurePose, RigFormulas) {
  // x in seconds of the action; a = 50 (thigh), b = 200 (height).
  const struct {
    const char* verb;
    double x;
    const char* limb;
    double angle, drop, bob;
  } cases[] = {
      {"walk", 0.25 / 0.9, "legNear", 24, 0, 0},  // a quarter step: sin = 1
      {"walk", 0.25 / 0.9, "shinFar", -32, 0, 0},
      {"walk", 0, "shinNear", -6, 0, 200 * 0.012},
      {"run", 0.25 / 1.5, "armFar", 40, 0, 0},
      {"run", 0, "torso", -12, 0, 200 * 0.012},
      {"march", 0.25, "legFar", -22, 0, 0},
      {"wave", 0, "foreNear", 15, 0, 0},
      {"cheer", 0.25 / 1.6, "armFar", 150, 0, 200 * 0.02},
      {"talk", 0.25 / 0.9, "head", 4, 0, 0},
      {"thrust", 0.25 / 1.2, "armNear", 83, 0, 0},
      {"sit", 0, "shinFar", -80, 50 * 0.95, 0},
      {"kneel", 0, "shinFar", -90, 50 * 0.95, 0},
      {"bow", 0, "torso", -35, 0, 0},
      {"nod", 0.25 / 1.2, "head", -12, 0, 0},
      {"carry", 0, "foreFar", 80, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.verb) + " " + c.limb);
    LimbAngles g;
    double drop = -1, bob = -1;
    Figure::rig(action(c.verb, 0), c.x, g, drop, bob, 50, 200);
    const int limb = LimbAngles::indexOf(c.limb);
    ASSERT_GE(limb, 0);
    EXPECT_TRUE(g.written[std::size_t(limb)]);
    EXPECT_NEAR(g.value[std::size_t(limb)], c.angle, 1e-9);
    EXPECT_NEAR(drop, c.drop, 1e-9);
    EXPECT_NEAR(bob, c.bob, 1e-9);
  }
  LimbAngles g;
  double drop = -1, bob = -1;
  Figure::rig(action("turn", 0), 1, g, drop, bob, 50, 200);
  for (bool w : g.written) EXPECT_FALSE(w);
  EXPECT_EQ(drop, 0);
  EXPECT_EQ(bob, 0);
}

TEST(FigurePose, ManyThreadsPosingOneFigureGetTheSameParts) {
  const auto w = figtest::readScene(R"({"figure": "adult", "prop": "cup", "crowd": {"count": 12, "rows": 2},
      "actions": [{"do": "walk", "at": 0, "to": [0.3, 0]}, {"do": "wave", "at": 1}, {"do": "give", "at": 2},
                  {"do": "turn", "at": 3, "to": "left"}]})");
  ASSERT_EQ(w->figures.size(), 1u);
  const Figure& f = w->figures[0];
  std::vector<std::vector<FigurePartPose>> want(48);
  for (std::size_t i = 0; i < want.size(); ++i) f.poseAt(double(i) * 0.1, false, want[i]);
  std::vector<std::thread> threads;
  std::vector<int> mismatches(8, 0);
  for (int k = 0; k < 8; ++k)
    threads.emplace_back([&, k] {
      std::vector<FigurePartPose> got;
      for (int round = 0; round < 20; ++round)
        for (std::size_t i = std::size_t(k); i < want.size(); i += 3) {
          f.poseAt(double(i) * 0.1, false, got);
          for (std::size_t p = 0; p < got.size(); ++p)
            if (got[p].x != want[i][p].x || got[p].y != want[i][p].y || got[p].angle != want[i][p].angle ||
                got[p].hidden != want[i][p].hidden || got[p].turnScale != want[i][p].turnScale)
              ++mismatches[std::size_t(k)];
        }
    });
  for (auto& t : threads) t.join();
  for (int m : mismatches) EXPECT_EQ(m, 0);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
