#pragma once
// Where a layer's own box lands on the film at a time: one affine transform,
// layer units to film units.
#include <vector>

#include "film/vector/geometry.h"

namespace sl {

struct LayerState;
struct World;

// live: evaluate the layer's state at t; else take it from states (indexed by
// layer) when given. The box centre goes to the layer's "at" plus the state's
// offset, scaled to the layer's "size" and the state's scale and turned by
// the layer's and the state's turn. The identity for an index out of range.
Affine layerTransformAt(const World& film, int layer, double t, bool live, const std::vector<LayerState>* states);

// The centre of the layer's own box, in layer units; (50, 50) for an index
// out of range.
V2 layerLocalCenter(const World& film, int layer);

}  // namespace sl
