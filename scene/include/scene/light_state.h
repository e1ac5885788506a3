#pragma once
// The lighting of a stage at one instant: 37 doubles in a fixed order
// (the first 16 are the stage's lamp, member for member). Colours are
// sRGB-encoded; the plan turns them into linear light once a frame.
#include "scene/stage_vec.h"

namespace deduv {

struct LightState {
  double lampKind = 1;  // 0 none, 1 lamp (spot), 2 sun
  V3 lampPos{-0.85, 1.55, 0.75};
  V3 lampTarget{-0.05, 0.05, -0.15};
  double lampAngle = 80.0;  // whole cone, degrees
  double lampSoftness = 0.7;
  double lampIntensity = 1.0;
  double lampWarmth = 0.6;  // carried, not drawn with
  double lampArea = 8.0;
  double shadowSoftness = 1.0;
  StageColour lampColor{1.0, 0.85, 0.63};
  double fillStrength = 0.75;
  StageColour fillSky{};
  StageColour fillGround{};
  StageColour background{};
  StageColour backlightColor{};
  double backlightIntensity = 0;  // 0 without a backlight
  StageColour skyTop{};
  StageColour skyHorizon{};
  double readable = 0;  // least light a lit card gets, 0 off
};

static_assert(sizeof(LightState) == 37 * sizeof(double), "the light state is 37 doubles");

}  // namespace deduv
