#pragma once
// A floor under a piece's shape distance over a group of local points, so
// the row loops can tell a run far from a piece's silhouette without working
// the distance out at each point.
#include <stdint.h>

#include "deduv/scene_blocks.h"

namespace deduv {

// A number that pieceShapeDistance(p, field, od, lx[i], ly[i]) is never
// below for i < n, or -infinity when none can be given cheaply (no outline,
// points or scales not finite, a field value not a number).
float shapeDistanceFloor(const pk::PieceU& p, const float* field, const pk::OutlineDesc& od, const float* lx,
                         const float* ly, int32_t n);

}  // namespace deduv
