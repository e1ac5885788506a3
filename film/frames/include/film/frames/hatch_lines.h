#pragma once
// Hand-drawn hatching inside a shape: parallel strokes at an angle, trimmed
// to the shape, their ends and spacing jittered by a seeded generator; joined,
// one zig-zag line running back and forth.
#include <vector>

#include "film/vector/geometry.h"

namespace sl {

// polylines are taken as closed polygons. Joined: one polyline of all
// strokes' ends (empty below two points); else one two-point polyline per
// stroke. Empty for spacing <= 1e-9 or a shape with no height across the
// angle; at most maxLines scanlines.
std::vector<std::vector<V2>> hatchLines(const std::vector<std::vector<V2>>& polylines, double angleDegrees,
                                        double spacing, int seed, bool joined, int maxLines);

}  // namespace sl
