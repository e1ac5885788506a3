#pragma once
// The state of a drawing at a time: the easing of its timed changes and the
// lookup of a point along a polyline. The per-drawing answers are members
// of Drawing and DrawingPart (scene/drawing.h); a flow's travel is in
// scene/flow_travel.h.
#include <vector>

#include "scene/drawing.h"

namespace deduv {

// Eased progress (smoothstep) of a change starting at `at` and lasting
// `seconds`: 0 until at, 1 from at + seconds.
double changeProgress(double t, double at, double seconds);

// The point at `length` along `line` (cumulative lengths in `cumulative`,
// `total` the last of them), clamped to the line, and the unit direction of
// the segment it lies on.
void pointAtLength(double total, const std::vector<double>& cumulative, const DrawingLine& line, double length,
                   double& x, double& y, double& dx, double& dy);

}  // namespace deduv
