#pragma once
// The smooth outline through a list of points, some of them sharp corners:
// what a drawn figure's point-list parts are drawn with.
#include <cstdint>
#include <vector>

#include "film/vector/geometry.h"
#include "film/vector/path.h"

namespace sl {

// Appends to path one cubic per segment through the points (Catmull-Rom
// tangents, a sixth of the neighbours' span; none at a corner), closed or
// open. Fewer than two points append nothing. A missing corner flag counts
// as smooth.
void smoothPathThrough(const std::vector<V2>& points, const std::vector<std::uint8_t>& corners, bool closed,
                       Path& path);

}  // namespace sl
