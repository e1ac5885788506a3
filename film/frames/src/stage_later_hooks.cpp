// The stage's later parts as they stand today: layers are plain sheets
// without material, a room set has no props, labels keep the depths they
// were given and floating labels are not drawn, a crowd stands in its own
// plane.
#include "film/frames/stage_later_hooks.h"

namespace sl {

void applyStageMaterial(const StageLayerContext&, StageGroup&, std::vector<StageGroup>&) {}

void arrangeStillLife(const World&, int, int, const CameraView&, const deduv::V3&, const RGBA&, double,
                      const StageFocus&, std::vector<DrawOp>&) {}

void adjustStageReadability(const World&, double, int, int, const std::set<int>&, std::vector<StageGroup>&) {}

void drawFloatingLabels(const World&, double, int, int, const CameraView&, DrawList&) {}

bool crowdPersonPlacement(const World&, int, double, const LayerPlacement&, const DrawOp&, LayerPlacement&) {
  return false;
}

}  // namespace sl
