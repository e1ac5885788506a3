#pragma once
// The motion arrow's curve: a smooth polyline through points and a walk
// along it by length.
#include <vector>

#include "film/vector/geometry.h"

namespace sl {

// Uniform Catmull-Rom through the points, `perSegment` samples a segment,
// ending on the last point (open) or back on the first (closed). Fewer than
// two points come back unchanged.
std::vector<V2> splinePoints(const std::vector<V2>& points, bool closed, int perSegment);

// The point at length s along the polyline (s held to 0 .. the total) and
// the heading there in radians; lengths[k] is the length up to point k.
struct PointOnCurve {
  V2 at;
  double heading = 0;
};
PointOnCurve curvePointAtLength(const std::vector<V2>& line, const std::vector<double>& lengths, double s);

}  // namespace sl
