// Card motions: tip, fall, rise, spin, sway, curl, bob and pulse as poses.
#include "scene/card_motions.h"

#include <algorithm>
#include <cmath>

#include "scene/stage_camera.h"
#include "shared_helpers.h"

namespace deduv {
namespace {

// Works out how a card motion poses its part at a given time, and applies such poses to the items
// of a flat frame. cardMotionAt picks the formula by kind and returns a 2 x 2 matrix with a
// vertical shift; motionFade and motionEnvelope bring motions in and out. Negative speeds, amounts
// and times mean unset. applyCardMotions folds each pose into its item, so several motions on one
// part add up.
void turnPose(MotionPose& p, double angle) {
  p.a = std::cos(angle);
  p.b = -std::sin(angle);
  p.c = std::sin(angle);
  p.d = std::cos(angle);
}

// "fall" shrinks a piece as it drops away, "rise" grows it in as it climbs.
MotionPose fallOrRise(const CardMotion& m, double t, double size, double f, double sizeOverride) {
  MotionPose p;
  const bool fall = m.kind == "fall";
  const double e = motionFade(m, t);
  const double g = sizeOverride > 0 ? sizeOverride : size;
  const double speed = m.speed >= 0 ? m.speed : fall ? 1.4 : 0.6;
  const double cycle = speed * t + 0.159 * f;
  // The position within the current cycle, from 0 up to 1. The piece shrinks away near the end,
  // which hides the jump back to the start. Halfway through a fall with default settings, dy is
  // -0.175 g and the size factor is 0.85.
  const double c = cycle - std::floor(cycle);
  double u = 0;
  if (fall) {
    p.dy = -(m.amount >= 0 ? m.amount : 0.35) * g * c;
    const double v = c > 0.85 ? 1 - smooth(std::clamp((c - 0.85) / 0.15, 0.0, 1.0)) : 1;
    u = (1 - 0.3 * c) * v;
  } else {
    p.dy = (m.amount >= 0 ? m.amount : 0.4) * g * c;
    const double v = c > 0.8 ? 1 - smooth(std::clamp((c - 0.8) / 0.2, 0.0, 1.0)) : 1;
    u = smooth(std::clamp(c / 0.1, 0.0, 1.0)) * (0.7 * c + 0.5) * v;
  }
  // Full size once the fade passes one half. The floor of 0.001 keeps the matrix from collapsing
  // to zero.
  const double k = std::max(0.001, (e > 0.5 ? 1 : 2 * e) * u);
  p.a = p.d = k;
  return p;
}

}  // namespace

// Holds each pose for a twelfth of a second: 0.3 becomes 0.25. The small addition keeps a time
// that is a hair under a step, through rounding, from dropping to the previous one.
double poseTime(double t) { return std::floor(12 * t + 1e-9) / 12; }

double motionFade(const CardMotion& m, double t) {
  const double in = m.at < 0 ? 1 : smooth((t - m.at) / 0.3);
  const double out = m.until < 0 ? 1 : 1 - smooth((t - m.until) / 0.3);
  return in * out;
}

double motionEnvelope(const CardMotion& m, double t, double ramp) {
  // The motion's own seconds replace the caller's ramp, and the floor of 0.05 keeps the division
  // defined.
  const double r = std::max(m.seconds > 0 ? m.seconds : ramp, 0.05);
  double e = m.at < 0 ? 1 : shotEase((t - m.at) / r);
  if (m.until >= 0 && t > m.until) e *= 1 - shotEase((t - m.until) / r);
  return e;
}

bool isQuadMotion(const CardMotion& m) { return m.kind == "wiggle" || m.kind == "open" || m.kind == "globe"; }

MotionPose cardMotionAt(const CardMotion& m, double t, double size, int index, double sizeOverride) {
  MotionPose p;
  // Shifts the phase by piece index, so pieces sharing a motion do not move in step.
  const double f = 0.37 * index + m.phase;
  const std::string& kind = m.kind;
  if (kind == "tip") {
    const double amount = m.amount >= 0 ? m.amount : 35;
    turnPose(p, -(amount * kDegree) * motionEnvelope(m, t, 0.8));
    p.bottomPivot = true;
    return p;
  }
  if (kind == "fall" || kind == "rise") return fallOrRise(m, t, size, f, sizeOverride);
  // These kinds are not expressed as a matrix here, so the default pose is returned.
  if (isQuadMotion(m)) return p;
  if (kind == "spin") {
    double T = t;
    // Counts only the time between the two marks, so the part stops at its last angle: from 1 to
    // 3, any t past 3 gives T = 2, one full turn at the default speed.
    if (m.at >= 0) T = std::max(0.0, std::min(m.until >= 0 ? m.until : t, t) - m.at);
    const double angle = -2 * kPi * (m.speed >= 0 ? m.speed : 0.5) * T;
    // Turns along an ellipse q times as high as it is wide; 1 is a plain turn. It divides, so it
    // must not be zero.
    const double q = m.squash;
    p.a = std::cos(angle);
    p.b = -std::sin(angle) / q;
    p.c = q * std::sin(angle);
    p.d = std::cos(angle);
    return p;
  }
  if (kind == "sway" || kind == "curl") {
    const bool curl = kind == "curl";
    const double speed = m.speed >= 0 ? m.speed : curl ? 0.6 : 0.5;
    const double amount = m.amount >= 0 ? m.amount : curl ? 9 : 5;
    const double phase = 2 * kPi * speed * t + f;
    const double reach = motionFade(m, t) * amount * kDegree;
    const double angle = reach * std::sin(phase);
    turnPose(p, angle);
    p.bottomPivot = true;
    if (curl) {
      // The top bends and breathes as well.
      const double v = std::sin(phase - 1.6) * 0.35 * (reach / 0.15707963267948966);
      const double w = 1 + 0.06 * std::sin(2 * kPi * speed * 1.3 * t + f);
      // A stretch by w, the turn, then a lean by v, multiplied out. p.c needs no change and stays
      // as turnPose left it.
      p.a = std::cos(angle) + v * std::sin(angle);
      p.b = (v * std::cos(angle) - std::sin(angle)) * w;
      p.d = w * std::cos(angle);
    }
    return p;
  }
  if (kind == "bob") {
    const double speed = m.speed >= 0 ? m.speed : 0.6, amount = m.amount >= 0 ? m.amount : 0.03;
    p.dy = motionFade(m, t) * amount * size * std::sin(2 * kPi * speed * t + f);
    return p;
  }
  if (kind == "pulse") {
    const double speed = m.speed >= 0 ? m.speed : 0.8, amount = m.amount >= 0 ? m.amount : 0.06;
    p.a = p.d = 1 + motionFade(m, t) * amount * std::sin(2 * kPi * speed * t + f);
  }
  return p;
}

void applyCardMotions(FlatFrame& frame, const StageCard& card, double t) {
  for (const CardMotion& m : card.motions) {
    if (m.part.empty() || m.partIndex < 0 || std::size_t(m.partIndex) >= frame.items.size() || isQuadMotion(m))
      continue;
    FlatItem& item = frame.items[std::size_t(m.partIndex)];
    // Reads the size as left by earlier motions on this item, so the order of the card's motions
    // can matter.
    const MotionPose p = cardMotionAt(m, t, item.size, m.partIndex, -1);
    item.rotation += std::atan2(p.c, p.a) / kDegree;
    item.y += 0.5 * p.dy;
    // An item has one size, so the matrix is reduced to the square root of its area factor: a
    // pulse of 1.06 both ways gives 1.06, and a plain turn gives 1.
    item.size *= std::sqrt(std::fabs(p.a * p.d - p.b * p.c));
  }
}

}  // namespace deduv
