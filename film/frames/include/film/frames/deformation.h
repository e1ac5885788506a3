#pragma once
// Squash, stretch, bend, fold and the other body deformations of a layer:
// deformLayer (layer_paint_hooks.h) sums them at a time; every one is built
// from a scaling along a turned axis.
#include "film/vector/geometry.h"

namespace sl {

// rotation(angle) x scaling(sx, sy) x rotation(-angle), angle in degrees.
Affine scaleAlongAngle(double angle, double sx, double sy);

}  // namespace sl
