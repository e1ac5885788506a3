#pragma once
// Tent-filtered tile samples over many points at once, for the CPU's row
// loops: each point the floats sampleTileFootprint (sampling.h) gives it,
// bit for bit.
#include <stdint.h>

#include "deduv/sampling.h"

namespace deduv {

// out[p] = sampleTileFootprint(texels, tile, u[p], v[p], f) for p < n.
void sampleTileRun(const uint8_t* texels, const pk::TileDesc& tile, const float* u, const float* v, int32_t n,
                   const TileFootprint& f, float* out);

// The same, at most lanes points a step (16 where the CPU has AVX-512, else
// as 8; 8, or 4 where the CPU lacks AVX2; 4; 1: no texel blocks, every
// footprint's taps gathered, four a step).
void sampleTileRunLanes(int32_t lanes, const uint8_t* texels, const pk::TileDesc& tile, const float* u,
                        const float* v, int32_t n, const TileFootprint& f, float* out);

}  // namespace deduv
