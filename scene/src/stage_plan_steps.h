#pragma once
// What the plan builder's passes share: the stage, the time, the camera
// axes and the plan being filled. Internal to scene/src/stage_plan_*.cpp.
#include <vector>

#include "scene/stage.h"
#include "scene/stage_plan.h"
#include "scene/world.h"

namespace deduv {

struct PlanBuild {
  const World& world;
  const StageDef& stage;
  StagePlan& plan;
  double t = 0, ts = 0;     // seconds; ts stepped to twelfths
  int width = 0, height = 0;
  V3 eye{}, forward{0, 0, -1}, right{1, 0, 0}, up{0, 1, 0};
  double k = 1;             // tan(lens / 2)
  bool spikeA = false;      // card layers also shown as pieces
};

// Step 11: the items of every shown card, in stage order.
void addCardItems(PlanBuild& b);

}  // namespace deduv
