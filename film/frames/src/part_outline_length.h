#pragma once
// The length of a path's outline in its own units, closing segments of closed
// subpaths included, flattened within tolerance.
#include "film/vector/path.h"

namespace sl {

double outlineLength(const Path& path, double tolerance);

}  // namespace sl
