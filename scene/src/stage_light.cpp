// Times of day and light changes. The tables' colours are k/255 of an
// sRGB byte, kept as such: the plan converts to linear light.
#include "scene/stage_light.h"

#include <algorithm>
#include <cmath>

namespace deduv {
namespace {

// Works out the light of a stage at a given time. baseLight copies the stage's settings into a
// LightState, buildLightChanges derives the full state that a named change leads to, and
// stageLightAt fades from the first through the states stored on the stage. applyTimeOfDay edits a
// StageDef in place, so buildLightChanges runs it on a copy. Lists of changes and states are
// matched by index.
constexpr StageColour rgb(double r, double g, double b) { return {r / 255.0, g / 255.0, b / 255.0}; }

// x moved towards target by a; a whole step lands on the target exactly.
double towards(double x, double target, double a) { return a >= 1 ? target : x + (target - x) * a; }

void towards(StageColour& x, const StageColour& target, double a) {
  for (int k = 0; k < 3; ++k) x[k] = towards(x[k], target[k], a);
}

// Eases in and out, with no slope at either end: 0.25 gives 0.156 and 0.5 gives 0.5.
double smoothstep01(double p) {
  p = std::clamp(p, 0.0, 1.0);
  return p * p * (3 - 2 * p);
}

}  // namespace

// Strengths are multiplied, so a second call on the same definition compounds: noon twice makes
// the lamp 1.3225 times as strong. Morning and an empty name mean the stage as defined. An unknown
// name returns false and changes nothing.
bool StageDef::applyTimeOfDay(const std::string& name) {
  const double dx = lampPos.x - lampTarget.x, dy = lampPos.y - lampTarget.y, dz = lampPos.z - lampTarget.z;
  const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
  if (name.empty() || name == "morning") return true;
  if (name == "noon") {
    // Keeps the lamp at its old distance, since 0.96 squared plus 0.28 squared is 1.
    lampPos = {lampTarget.x, lampTarget.y + 0.96 * d, lampTarget.z + 0.28 * d};
    lampIntensity *= 1.15;
    lampColour = rgb(255, 244, 230);
    fillStrength *= 1.2;
    fillSky = rgb(201, 214, 230);
    return true;
  }
  if (name == "evening") {
    // Swings the lamp to the other side and lower: an offset of (2, 4, 2) from the target becomes
    // (-3, 2.6, 1.7).
    lampPos = {lampTarget.x - 1.5 * dx, lampTarget.y + 0.65 * dy, lampTarget.z + 0.85 * dz};
    lampIntensity *= 0.95;
    lampColour = rgb(255, 174, 107);
    fillStrength *= 0.8;
    fillSky = rgb(154, 138, 168);
    fillGround = rgb(59, 36, 24);
    return true;
  }
  if (name == "night") {
    lampIntensity *= 0.75;
    lampColour = rgb(255, 176, 96);
    fillStrength *= 0.53;
    fillSky = rgb(74, 90, 138);
    fillGround = rgb(26, 20, 16);
    return true;
  }
  return false;
}

LightState baseLight(const StageDef& s) {
  LightState l;
  l.lampKind = s.lampKind;
  l.lampPos = s.lampPos;
  l.lampTarget = s.lampTarget;
  l.lampAngle = s.lampAngle;
  l.lampSoftness = s.lampSoftness;
  l.lampIntensity = s.lampIntensity;
  l.lampWarmth = s.lampWarmth;
  l.lampArea = s.lampArea;
  l.shadowSoftness = s.lampShadowSoftness;
  l.lampColor = s.lampColour;
  l.fillStrength = s.fillStrength;
  l.fillSky = s.fillSky;
  l.fillGround = s.fillGround;
  l.background = s.background;
  l.backlightColor = s.backlightColour;
  // A backlight that is off becomes strength 0, as the state has no switch of its own here.
  l.backlightIntensity = s.backlightOn ? s.backlightIntensity : 0;
  l.skyTop = s.skyTop;
  l.skyHorizon = s.skyHorizon;
  l.readable = std::max(s.readable, 0.0);
  // A night set lit from behind or under a sky would leave its cards black.
  if (s.readable < 0 && s.timeOfDay == "night" && (s.backlightOn || s.skyOn)) l.readable = 0.16;
  return l;
}

void lightChangeColours(const std::string& name, V3& top, V3& horizon) {
  StageColour t, h;
  if (name == "dawn") {
    t = rgb(90, 90, 146), h = rgb(255, 180, 138);
  } else if (name == "day" || name == "noon") {
    t = rgb(255, 207, 140), h = rgb(255, 243, 220);
  } else if (name == "evening" || name == "dusk") {
    t = rgb(106, 53, 96), h = rgb(255, 150, 64);
  } else if (name == "night") {
    t = rgb(10, 16, 48), h = rgb(44, 60, 128);
  } else {
    t = rgb(232, 181, 140), h = rgb(255, 240, 216);
  }
  top = {t[0], t[1], t[2]};
  horizon = {h[0], h[1], h[2]};
}

// Factors are taken from the original stage, not from the light in force before the change, so the
// result does not depend on earlier changes. A name without a case keeps the stage's own light,
// apart from explicit overrides and the sky and readable rules below.
LightState buildLightChanges(const StageDef& stage, const StageLightChange& change) {
  std::string name = change.to;
  if (name == "day") name = "noon";
  if (name == "dusk") name = "evening";

  StageDef copy = stage;
  double f = stage.backlightIntensity;
  StageColour c = stage.backlightColour;
  double background = 1.0;
  StageColour tint{1.0, 1.0, 1.0};
  if (name == "dawn") {
    copy.applyTimeOfDay("evening");
    // Replaces the evening's lamp strength instead of scaling it; the evening's lamp position,
    // fill strength and ground colour remain.
    copy.lampIntensity = stage.lampIntensity * 0.7;
    copy.lampColour = rgb(255, 196, 168);
    copy.fillSky = rgb(184, 166, 200);
    f = stage.backlightIntensity * 0.8, c = rgb(255, 184, 160), background = 0.8;
    tint = {1.25, 0.98, 0.88};
  } else if (name == "noon") {
    copy.applyTimeOfDay("noon");
    f = stage.backlightIntensity * 1.25, c = rgb(255, 242, 220), background = 1.0;
    tint = {1.35, 1.12, 0.85};
  } else if (name == "evening") {
    copy.applyTimeOfDay("evening");
    c = rgb(255, 154, 72), background = 0.7;
    tint = {1.4, 0.95, 0.7};
  } else if (name == "night") {
    copy.applyTimeOfDay("night");
    // Comes on top of the night's own 0.75, which leaves 0.45 of the stage's lamp.
    copy.lampIntensity *= 0.6;
    f = stage.backlightIntensity * 0.55, c = rgb(106, 128, 232), background = 0.45;
    tint = {0.8, 0.95, 1.35};
  }
  // Explicit values come after the presets so that they win. A negative number means not given.
  // The intensity is absolute, while lamp is a share of the stage's original strength.
  if (change.colourGiven) c = change.colour;
  if (change.intensity >= 0) f = change.intensity;
  if (change.lamp >= 0) copy.lampIntensity = change.lamp * stage.lampIntensity;

  LightState l = baseLight(copy);
  l.backlightColor = c;
  for (int k = 0; k < 3; ++k) l.background[k] = stage.background[k] * background;
  l.backlightIntensity = stage.backlightOn ? f : 0;
  const bool lightBehind = stage.backlightOn || stage.skyOn;
  // With light behind, the background also takes the tint, capped at 1: at noon a red of 0.9 would
  // reach 1.215.
  if (lightBehind)
    for (int k = 0; k < 3; ++k) l.background[k] = std::min(1.0, background * stage.background[k] * tint[k]);
  if (stage.skyOn && stage.skyFollowsTimeOfDay && name != "morning") {
    V3 top, horizon;
    lightChangeColours(name, top, horizon);
    l.skyTop = {top.x, top.y, top.z};
    l.skyHorizon = {horizon.x, horizon.y, horizon.z};
  }
  // A value set on the stage beats the automatic one.
  if (stage.readable >= 0) l.readable = stage.readable;
  else if (lightBehind) l.readable = name == "night" ? 0.16 : name == "evening" ? 0.08 : 0.0;
  return l;
}

// Each change blends from the result of those before it, so a change that starts during another's
// fade sets out from the half-way light. The changes must be ordered by start time, because the
// loop stops at the first that has not begun. Lamp kind, target, angle, softness, warmth and area
// keep their base values throughout.
LightState stageLightAt(const StageDef& stage, double t) {
  LightState l = baseLight(stage);
  const std::size_t n = std::min(stage.lightChanges.size(), stage.lightStates.size());
  for (std::size_t i = 0; i < n; ++i) {
    const StageLightChange& change = stage.lightChanges[i];
    // The floor on the duration avoids dividing by zero and makes a change of 0 seconds a near
    // cut. A change at 10 lasting 4 seconds has a = 0.156 at t = 11.
    const double a = smoothstep01((t - change.at) / std::max(change.seconds, 0.001));
    if (!(a > 0)) break;  // later changes have not started either
    const LightState& to = stage.lightStates[i];
    l.lampPos = {towards(l.lampPos.x, to.lampPos.x, a), towards(l.lampPos.y, to.lampPos.y, a),
                 towards(l.lampPos.z, to.lampPos.z, a)};
    l.lampIntensity = towards(l.lampIntensity, to.lampIntensity, a);
    towards(l.lampColor, to.lampColor, a);
    l.fillStrength = towards(l.fillStrength, to.fillStrength, a);
    towards(l.fillSky, to.fillSky, a);
    towards(l.fillGround, to.fillGround, a);
    towards(l.background, to.background, a);
    towards(l.backlightColor, to.backlightColor, a);
    l.backlightIntensity = towards(l.backlightIntensity, to.backlightIntensity, a);
    towards(l.skyTop, to.skyTop, a);
    towards(l.skyHorizon, to.skyHorizon, a);
    l.readable = towards(l.readable, to.readable, a);
  }
  return l;
}

// An unknown name gives -1, which is no valid share, so a caller must test for it before using the
// result.
double materialTransmission(const std::string& m) {
  if (m == "opaque") return 0;
  if (m == "card") return 0.15;
  if (m == "deduv") return 0.4;
  if (m == "thin") return 0.65;
  if (m == "tissue") return 0.85;
  if (m == "tracing") return 0.95;
  return -1;
}

}  // namespace deduv
