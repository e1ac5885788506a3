// A crowd on the stage: each person's ops stand on the ground line, their
// row pushed back into the set by the crowd's depth extent.
#include "film/document/world.h"
#include "film/frames/stage_reach.h"
#include "film/frames/crowd_place.h"
#include "film/frames/stage_frame.h"
#include "film/frames/stage_later_hooks.h"

namespace sl {

bool crowdPersonPlacement(const World& film, int layer, double t, const LayerPlacement& placement,
                          const DrawOp& op, LayerPlacement& out) {
  if (op.crowdIndex < 0) return false;
  return crowdPersonPlacement(film, layer, crowdLayout(film, layer, t), placement, op, out);
}

bool crowdPersonPlacement(const World& film, int layer, const std::vector<CrowdSpot>& spots,
                          const LayerPlacement& placement, const DrawOp& op, LayerPlacement& out) {
  if (op.crowdIndex < 0 || std::size_t(op.crowdIndex) >= spots.size()) return false;
  const CrowdSpot& spot = spots[std::size_t(op.crowdIndex)];
  double y = spot.y;
  if (placement.scale != 1) y = placement.scalePivotY + (spot.y - placement.scalePivotY) * placement.scale;
  out = placement;
  out.yOffset = heldGround(film) - y;
  out.baseY = heldGround(film);
  out.z = crowdPersonZ(film, placement.z, crowdDepth(film, layer) * spot.depth);
  return true;
}

}  // namespace sl
