#pragma once
// The tile runs built for AVX2 and for AVX-512, each in a file of its own
// (tile_run_avx2.cpp, tile_run_avx512.cpp) so they compile in parallel;
// sampleTileRunLanes picks one by what the CPU has.
#include <stdint.h>

#include "deduv/tile_run.h"
#include "sixteen_lanes.h"

namespace deduv::tile_isa {

#if VELLORA_WIDE_LANES
// Eight points a step (no FMA: the floats of four). blockRunsWide: false
// where the footprint's steps do not suit the blocks.
bool blockRunsWide(const uint8_t* texels, const pk::TileDesc& tile, const float* u, const float* v, int32_t n,
                   const TileFootprint& f, float* out);
void tapRunsWide(const uint8_t* texels, const pk::TileDesc& tile, const float* u, const float* v, int32_t n,
                 const TileFootprint& f, float* out);
#endif

#if VELLORA_SIXTEEN_LANES
// Sixteen points a step (no FMA either), as the eight.
bool blockRunsSixteen(const uint8_t* texels, const pk::TileDesc& tile, const float* u, const float* v, int32_t n,
                      const TileFootprint& f, float* out);
void tapRunsSixteen(const uint8_t* texels, const pk::TileDesc& tile, const float* u, const float* v, int32_t n,
                    const TileFootprint& f, float* out);
#endif

}  // namespace deduv::tile_isa
