#pragma once
// Where a shape outline sits in its square raster, and the parts of it that
// scenery rests on: the top edge (ground that others stand on) and the foot
// (where it stands). Measured once per outline when a depth scene is read.
#include <array>
#include <vector>

#include "deduv/scene_pictures.h"

namespace deduv {

// The measure of one outline (polylines, y up). The defaults are the answer
// for an outline without area.
struct OutlineFit {
  double scale = 1;   // raster pixels per outline unit
  double side = 640;  // side of the square raster, pixels
  double centreX = 0, centreY = 0;  // the outline point under the middle of its own pixel extent
  double minX = 0, maxX = 0, minY = 0, maxY = 0;
  double footMinX = 0, footMaxX = 0;  // across, just above the lowest point
  std::vector<std::array<double, 2>> topEdge;  // (x, top) at up to 33 places across
};

// Pure; safe on any thread.
OutlineFit measureOutline(const std::vector<ShapePolygon>& outline);

}  // namespace deduv
