#pragma once
// The stage's camera at a time: the shot on screen, moved along its move
// and blended in from the shot before, with the stage's hand-held drift.
#include "scene/stage.h"

namespace deduv {

struct World;

struct StageCamera {
  V3 eye{};
  V3 look{};
  double lens = 32;       // vertical angle of view, degrees
  double focus = 2;       // sharp distance along the view, stage units
  double aperture = 0.8;  // blur strength, 0 = all sharp
};

// The default camera for a World without a stage or shots.
StageCamera stageCameraAt(const World& world, double t);
StageCamera stageCameraAt(const StageDef& stage, double t);
// The index of the shot on screen at t (0 before the first starts).
std::size_t stageShotAt(const StageDef& stage, double t);
// Shot i's camera at t, on screen or not.
StageCamera stageShotCameraAt(const StageDef& stage, std::size_t i, double t);
StageCamera keysCameraAt(const StageDef& stage, const StageShot& shot, double t);
// The move's ease over x in [0, 1]: a gathering start, a straight middle
// and a long landing.
double shotEase(double x);

}  // namespace deduv
