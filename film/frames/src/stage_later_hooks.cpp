// The stage's later parts as they stand today: a crowd stands in its own plane.
#include "film/frames/stage_later_hooks.h"

namespace sl {

bool crowdPersonPlacement(const World&, int, double, const LayerPlacement&, const DrawOp&, LayerPlacement&) {
  return false;
}

}  // namespace sl
