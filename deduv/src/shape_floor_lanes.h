#pragma once
// shapeDistanceFloor at a chosen width, for the tests that hold its forms
// against each other.
#include <stdint.h>

#include "deduv/scene_blocks.h"

namespace deduv {

// shapeDistanceFloor four points and cells a step (lanes 4) or eight where
// the CPU has AVX2 (lanes 8); every width gives the same float.
float shapeDistanceFloorLanes(int32_t lanes, const pk::PieceU& p, const float* field, const pk::OutlineDesc& od,
                              const float* lx, const float* ly, int32_t n);

}  // namespace deduv
