#pragma once
// The outline of a drawing as polygons, which the fill-dots component fills.
#include <vector>

#include "film/document/drawing.h"
#include "film/vector/geometry.h"

namespace sl {

// Every filled part with a path, flattened under transform x the part's own
// (tolerance 1), depth first, a part before its children; each polyline of
// at least three points is appended to out. Line-only parts add nothing.
void outlinePolygons(const std::vector<DPart>& parts, const Affine& transform, std::vector<std::vector<V2>>& out);

}  // namespace sl
