#pragma once
// How far the marks of a drawing's flow have run along its line by a time,
// with its speed, its reverse time and its speed changes.
#include "scene/drawing.h"

namespace deduv {

// The distance travelled by t (screen widths along the flow's line; 0 before
// the run starts) and, in direction, +1 or -1 for the way the marks go.
double flowTravelAt(const DrawingPart& part, double t, double& direction);

}  // namespace deduv
