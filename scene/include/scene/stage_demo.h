#pragma once
// A hand-built stage plan: a little paper set (a tiled floor and wall, a
// lit picture card, a paper tree, a glowing moon) under a low sun with its
// shadows, fog, bloom and a shallow depth of field. For the stage-demo tool,
// the bench and the renderer's tests.
#include "scene/stage_plan.h"

namespace deduv {

StagePlan stageDemoPlan(int width, int height);

// Camera, sun, fill and finish of a plan for a width x height frame with the
// camera at `eye` looking at `target` through a lens of `lensDegrees`; no
// items, nothing binned.
struct StageLook {
  V3 eye{0, 0.5, 3}, target{0, 0.4, 0};
  double lensDegrees = 40;
  double focus = 3;
  double cameraAperture = 0;
};
void setStageCamera(StagePlan& plan, int width, int height, const StageLook& look);

}  // namespace deduv
