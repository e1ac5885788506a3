// Card motions: the pose clock, the envelopes, each kind's pose and the
// motions applied to a card's content frame.
#include <gtest/gtest.h>

#include <cmath>

#include "scene/card_motions.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

constexpr double kPi = 3.14159265358979323846;

deduv::CardMotion motion(const std::string& kind) {
  deduv::CardMotion m;
  m.kind = kind;
  return m;
}

double angleOf(const deduv::MotionPose& p) { return std::atan2(p.c, p.a) * 180 / kPi; }

TEST(CardMotions, PoseTimeStepsByTwelfths) {
  const struct {
    double t, want;
  } cases[] = {{0.0833, 0.0}, {1.0 / 12.0, 1.0 / 12.0}, {1.0, 1.0}, {0.17, 2.0 / 12.0}, {-0.01, -1.0 / 12.0}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(deduv::poseTime(c.t), c.want) << c.t;
}

TEST(CardMotions, TipEasesOverAndBack) {
  deduv::CardMotion tip = motion("tip");
  tip.at = 2;
  // Upright before, full 35 degrees 0.8 s after "at", held.
  const struct {
    double until, t, degrees;
  } cases[] = {{-1, 1.9, 0}, {-1, 2.0, 0}, {-1, 2.8, -35}, {-1, 9, -35}, {5, 4.9, -35}, {5, 5.8, 0}, {5, 7, 0}};
  for (const auto& c : cases) {
    tip.until = c.until;
    const deduv::MotionPose p = deduv::cardMotionAt(tip, c.t, 1, 0, -1);
    EXPECT_NEAR(angleOf(p), c.degrees, 1e-9) << "until " << c.until << " t " << c.t;
    EXPECT_TRUE(p.bottomPivot);
  }
  tip.until = 5;
  const double halfway = angleOf(deduv::cardMotionAt(tip, 5.4, 1, 0, -1));
  EXPECT_LT(halfway, -1);
  EXPECT_GT(halfway, -34);
}

TEST(CardMotions, TipAmount) {
  const struct {
    double amount, degrees;
  } cases[] = {{-1, -35}, {0, 0}, {90, -90}};
  for (const auto& c : cases) {
    deduv::CardMotion tip = motion("tip");
    tip.amount = c.amount;
    EXPECT_NEAR(angleOf(deduv::cardMotionAt(tip, 3, 1, 0, -1)), c.degrees, 1e-9) << c.amount;
  }
}

TEST(CardMotions, SpinStillBeforeAtAndHeldAfterUntil) {
  deduv::CardMotion spin = motion("spin");
  spin.at = 1;
  spin.until = 3;
  spin.speed = 0.1;  // 36 degrees a second, clockwise
  const struct {
    double t, degrees;
  } cases[] = {{0, 0}, {1, 0}, {2, -36}, {3, -72}, {10, -72}};
  for (const auto& c : cases) EXPECT_NEAR(angleOf(deduv::cardMotionAt(spin, c.t, 1, 0, -1)), c.degrees, 1e-9) << c.t;
  // A squash narrows the disc's height: c = q sin, b = -sin / q.
  spin.squash = 0.5;
  const deduv::MotionPose p = deduv::cardMotionAt(spin, 2, 1, 0, -1);
  EXPECT_NEAR(p.c, 0.5 * std::sin(-36 * kPi / 180), 1e-12);
  EXPECT_NEAR(p.b, -std::sin(-36 * kPi / 180) / 0.5, 1e-12);
}

TEST(CardMotions, FallCycle) {
  const deduv::CardMotion fall = motion("fall");
  const double period = 1 / 1.4;
  const struct {
    double m, scale;
  } cases[] = {{0.0, 1.0}, {0.5, 0.85}, {0.85, 0.745}, {0.999999, 0.001}};
  for (const auto& c : cases) {
    const double t = 10 * period + c.m * period;  // a later cycle: the fade is over
    const deduv::MotionPose p = deduv::cardMotionAt(fall, t, 2.0, 0, -1);
    EXPECT_NEAR(p.a, c.scale, 1e-6) << c.m;
    EXPECT_EQ(p.a, p.d);
    EXPECT_NEAR(p.dy, -0.35 * 2.0 * c.m, 1e-5) << c.m;
  }
  // The size override sets the drop's length, not the shrink.
  const deduv::MotionPose p = deduv::cardMotionAt(fall, 10 * period + 0.5 * period, 2.0, 0, 4.0);
  EXPECT_NEAR(p.dy, -0.35 * 4.0 * 0.5, 1e-9);
}

TEST(CardMotions, PhaseStaggerBetweenPositions) {
  const deduv::CardMotion sway = motion("sway");
  for (const double t : {0.3, 1.7}) {
    // Position 1 runs 0.37 rad ahead: its angle at t is position 0's at t + 0.37 / (2 pi 0.5).
    const double a1 = angleOf(deduv::cardMotionAt(sway, t, 1, 1, -1));
    const double a0 = angleOf(deduv::cardMotionAt(sway, t + 0.37 / (2 * kPi * 0.5), 1, 0, -1));
    EXPECT_NEAR(a1, a0, 1e-9) << t;
  }
  const deduv::CardMotion fall = motion("fall");
  const double t = 3.1;
  const deduv::MotionPose f1 = deduv::cardMotionAt(fall, t, 1, 1, -1);
  const deduv::MotionPose f0 = deduv::cardMotionAt(fall, t + 0.37 * 0.159 / 1.4, 1, 0, -1);
  EXPECT_NEAR(f1.dy, f0.dy, 1e-9);
}

TEST(CardMotions, QuadAndUnknownKindsGiveTheIdentity) {
  for (const char* kind : {"wiggle", "open", "globe", "dance"}) {
    const deduv::MotionPose p = deduv::cardMotionAt(motion(kind), 1.3, 1, 2, -1);
    EXPECT_EQ(p.a, 1);
    EXPECT_EQ(p.b, 0);
    EXPECT_EQ(p.c, 0);
    EXPECT_EQ(p.d, 1);
    EXPECT_EQ(p.dy, 0);
    EXPECT_FALSE(p.bottomPivot);
  }
  EXPECT_TRUE(deduv::isQuadMotion(motion("wiggle")));
  EXPECT_FALSE(deduv::isQuadMotion(motion("sway")));
}

TEST(CardMotions, EnvelopesFadeInAndOut) {
  deduv::CardMotion m = motion("bob");
  EXPECT_EQ(deduv::motionFade(m, 5), 1);
  m.at = 1;
  m.until = 3;
  EXPECT_EQ(deduv::motionFade(m, 1), 0);
  EXPECT_NEAR(deduv::motionFade(m, 1.15), 0.5, 1e-12);
  EXPECT_EQ(deduv::motionFade(m, 2), 1);
  EXPECT_NEAR(deduv::motionFade(m, 3.15), 0.5, 1e-12);
  EXPECT_EQ(deduv::motionFade(m, 3.3), 0);
  // The eased envelope takes the motion's seconds over the ramp.
  m.until = -1;
  m.seconds = 2;
  EXPECT_LT(deduv::motionEnvelope(m, 2.9, 0.8), 1);
  EXPECT_EQ(deduv::motionEnvelope(m, 3.1, 0.8), 1);
  m.seconds = -1;
  EXPECT_EQ(deduv::motionEnvelope(m, 1.9, 0.8), 1);
  EXPECT_EQ(deduv::motionEnvelope(m, 1.0, 0.0), 0);  // a ramp of at least 0.05 s
  EXPECT_EQ(deduv::motionEnvelope(m, 1.06, 0.0), 1);
}

TEST(CardMotions, BobCurlAndPulse) {
  deduv::CardMotion bob = motion("bob");
  EXPECT_NEAR(deduv::cardMotionAt(bob, 1 / (4 * 0.6), 2, 0, -1).dy, 0.03 * 2, 1e-12);
  deduv::CardMotion pulse = motion("pulse");
  const deduv::MotionPose p = deduv::cardMotionAt(pulse, 1 / (4 * 0.8), 1, 0, -1);
  EXPECT_NEAR(p.a, 1.06, 1e-12);
  EXPECT_EQ(p.a, p.d);
  // A curl is a sway whose top bends: same c, other a, b and d.
  const deduv::MotionPose sway = deduv::cardMotionAt(motion("sway"), 0.7, 1, 0, -1);
  deduv::CardMotion curl = motion("curl");
  curl.speed = 0.5;
  curl.amount = 5;
  const deduv::MotionPose bent = deduv::cardMotionAt(curl, 0.7, 1, 0, -1);
  EXPECT_NEAR(bent.c, sway.c, 1e-12);
  EXPECT_NE(bent.a, sway.a);
  EXPECT_TRUE(bent.bottomPivot);
}

TEST(CardMotions, ApplyMovesNamedPartsOnly) {
  deduv::FlatFrame frame;
  frame.items.resize(3);
  for (deduv::FlatItem& item : frame.items) item.size = 0.2;
  deduv::StageCard card;
  deduv::CardMotion tip = motion("tip");
  tip.part = "flag";
  tip.partIndex = 1;
  deduv::CardMotion missing = tip;  // names a piece the card does not hold
  missing.partIndex = -1;
  deduv::CardMotion beyond = tip;
  beyond.partIndex = 3;
  deduv::CardMotion wiggle = motion("wiggle");
  wiggle.part = "flag";
  wiggle.partIndex = 2;
  deduv::CardMotion whole = motion("pulse");  // no part: the whole card, not its content
  whole.partIndex = 0;
  deduv::CardMotion pulse = motion("pulse");
  pulse.part = "flag";
  pulse.partIndex = 1;
  card.motions = {missing, beyond, wiggle, whole, tip, pulse};
  deduv::applyCardMotions(frame, card, 1 / (4 * 0.8));
  EXPECT_EQ(frame.items[0].rotation, 0);
  EXPECT_EQ(frame.items[0].size, 0.2);
  EXPECT_EQ(frame.items[2].rotation, 0);
  EXPECT_EQ(frame.items[2].size, 0.2);
  EXPECT_NEAR(frame.items[1].rotation, -35, 1e-9);           // the tip turns it,
  EXPECT_NEAR(frame.items[1].size, 0.2 * (1 + 0.06 * std::cos(0.37)), 1e-9);  // then the pulse (0.37 ahead) grows it
  EXPECT_EQ(frame.items[1].y, 0.5);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
