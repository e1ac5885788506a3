#pragma once
// A stage at one time as the plan the stage renderer draws: the camera, the
// light and finish as plain numbers, the surfaces, card layers, blocks, pen
// dots and contact shadows as items, binned into screen and shadow tiles.
#include <cstdint>

#include "scene/stage_plan.h"

namespace deduv {

struct World;

// frame in frames at fps (stage time frame / fps seconds), the frame's
// pixel size. A World without a stage gives the default, all-zero plan.
// Beyond kMaxStageItems items the first are kept and the rest counted in
// itemsLeftOut; that is logged once per loaded scene.
StagePlan buildStagePlan(const World& world, double frame, double fps, int width, int height);

}  // namespace deduv
