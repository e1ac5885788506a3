/*
 * Writes a stage's shots, and the stage's state at evenly spaced times, as plain text. The report
 * opens with one line per shot, then adds a block per sampled time: the current shot, how far its
 * move has got, the camera, the light and each card's pose. A block is worked out from the stage
 * and its time alone, and the camera comes before the cards because their poses take its eye.
 */
#include "scene/shot_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "scene/card_pose.h"
#include "scene/fields.h"
#include "scene/shot_kinds.h"
#include "scene/stage_camera.h"
#include "scene/stage_light.h"

namespace deduv {
namespace {

// Names go on one line: control letters would break it.
std::string oneLineQuoted(const std::string& s) { return "\"" + oneLineText(s) + "\""; }

// Fixed decimals without a "-0.000" that would differ by a rounding.
std::string fixedNumber(double v, int decimals = 3) {
  // Half of the last printed digit: with 3 decimals it is 0.0005, so -0.0004 becomes 0 and prints
  // "0.000". Infinities and NaN pass through unchanged.
  const double half = 0.5 * std::pow(10.0, -decimals);
  if (std::fabs(v) < half || !std::isfinite(v)) v = std::isfinite(v) ? 0.0 : v;
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

std::string vec(const V3& v) { return fixedNumber(v.x) + " " + fixedNumber(v.y) + " " + fixedNumber(v.z); }

std::string colour(const StageColour& c) { return fixedNumber(c[0]) + " " + fixedNumber(c[1]) + " " + fixedNumber(c[2]); }

std::string shotList(const StageDef& stage) {
  std::string out = "shots " + std::to_string(stage.shots.size()) + "\n";
  for (std::size_t i = 0; i < stage.shots.size(); ++i) {
    const StageShot& s = stage.shots[i];
    out += "  " + std::to_string(i) + " " + oneLineQuoted(s.name) + " " + shotKindName(s.kind) + " on " +
           oneLineQuoted(s.kind == ShotRack ? s.from + " -> " + s.to : s.subject) + "  cut " + fixedNumber(s.cutTime, 2) +
           "  move " + fixedNumber(s.moveStart, 2) + " to " + fixedNumber(s.moveEnd, 2) + "  ends " + fixedNumber(s.end, 2);
    if (s.depthOfField >= 0) out += "  aperture " + fixedNumber(s.depthOfField);
    out += "\n";
  }
  return out;
}

std::string timeBlock(const StageDef& stage, double t) {
  const std::size_t i = stageShotAt(stage, t);
  const StageShot& s = stage.shots[i];
  std::string out = "t " + fixedNumber(t) + "  shot " + std::to_string(i) + " " + oneLineQuoted(s.name) + " ";
  // A move from 2 to 4.5 s reads "moving 40%" at 3 s. The 1e-9 floor keeps the divisor above zero.
  if (t < s.moveStart) out += "waiting";
  else if (t >= s.moveEnd) out += "landed";
  else out += "moving " + fixedNumber(100 * (t - s.moveStart) / std::max(s.moveEnd - s.moveStart, 1e-9), 0) + "%";
  out += "\n";
  const StageCamera c = stageCameraAt(stage, t);
  out += "  camera eye " + vec(c.eye) + "  look " + vec(c.look) + "  lens " + fixedNumber(c.lens, 2) + "  focus " +
         fixedNumber(c.focus) + "  aperture " + fixedNumber(c.aperture) + "\n";
  const LightState l = stageLightAt(stage, t);
  out += "  light lamp " + fixedNumber(l.lampIntensity) + " colour " + colour(l.lampColor) + "  fill " +
         fixedNumber(l.fillStrength) + "  background " + colour(l.background) + "\n";
  for (const StageCard& card : stage.cards) {
    const CardPose p = cardPoseAt(stage, card, t, &c.eye, true);
    out += "  card " + oneLineQuoted(card.name) + (p.shown ? "" : " hidden") + "  at " + vec(p.position) + "  up " +
           vec(p.up) + "  facing " + vec(p.normal) + "  scale " + fixedNumber(p.scale) + "  opacity " + fixedNumber(p.opacity, 2) +
           "\n";
  }
  return out;
}

}  // namespace

std::string stageShotsReport(const World& world, double from, double to, double step) {
  if (!world.stage) return "no stage\n";
  const StageDef& stage = *world.stage;
  std::string out = shotList(stage);
  // timeBlock indexes the shot list, so a stage without shots must stop here.
  if (stage.shots.empty()) return out;
  // Each time from its index, so the steps don't add up rounding.
  const long count = static_cast<long>(std::floor((to - from) / step + 1e-9)) + 1;
  // The 1e-9 in the count keeps the last time when division falls just short: 0 to 0.3 by 0.1
  // divides to slightly under 3, yet still gives four blocks.
  for (long i = 0; i < count; ++i) out += timeBlock(stage, from + static_cast<double>(i) * step);
  return out;
}

}  // namespace deduv
