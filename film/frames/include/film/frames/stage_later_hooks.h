#pragma once
// What the stage pass takes from the crowd code (stage_crowd_people.cpp):
// the people of a crowd set in depth.
#include <vector>

#include "film/frames/crowd_place.h"
#include "film/frames/stage_space.h"
#include "film/vector/draw_op.h"

namespace sl {

struct World;

// The placement of the crowd person an op of a crowd layer belongs to; false
// when the op is no person's.
bool crowdPersonPlacement(const World& film, int layer, double t, const LayerPlacement& placement,
                          const DrawOp& op, LayerPlacement& out);
// The same with the crowd's spots at t already laid out (a layer's ops share
// them).
bool crowdPersonPlacement(const World& film, int layer, const std::vector<CrowdSpot>& spots,
                          const LayerPlacement& placement, const DrawOp& op, LayerPlacement& out);

}  // namespace sl
