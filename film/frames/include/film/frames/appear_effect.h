#pragma once
// How a layer comes in and goes out: its appear style (pop, grow, fade, rise,
// drop, wipe, draw, type), its leave (shrink, else fade) and its pulse, as
// the transform, opacity and draw-on share the layer painter draws it with.
// Pure: the same state gives the same picture, whatever was drawn before.
#include "film/vector/geometry.h"

namespace sl {

struct LayerState;
struct World;

// c^3 (k + 1) + 1 + c^2 k with c = clamp(x, 0, 1) - 1: 0 at 0, 1 at 1, and
// above 1 in between by more as k grows.
double easeOutBack(double x, double k);

// world (the layer's own units to the film) with the state's appear, leave
// and pulse applied about the centre of the layer's box; opacity is
// multiplied in place, progress is set to the share drawn or typed so far (1
// when whole). A "burst" component plays its own entrance, so only its leave
// and pulse apply. A layer index out of range gives world unchanged.
Affine appearEffect(const World& film, int layer, const LayerState& state, const Affine& world, double& opacity,
                    double& progress);

}  // namespace sl
