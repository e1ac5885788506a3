// Tent-filtered tile samples over a run of points. Footprints whose taps
// lie at most a texel apart (all up to radius 2.5) go N points a step, one
// point to a lane: each point's taps all fall in one (M + 1) x (M + 1)
// block of texels, converted once for all the taps that blend them, and
// each texel row's blend across a tap column is made once for the two tap
// rows that use it. Each lane does the one-point sampler's operations in
// its order. Points whose block crosses the tile's edge, lies far out or
// is not finite go one at a time. Wider footprints (and one bilinear read)
// land every tap first (loops that vectorise), then read the taps' bytes
// one point at a time and blend them sixteen, eight or four points a step
// (those spread within a window pick each row's taps from one read). The
// footprint width is a template argument, so the tap loops unroll. This
// file holds the four-lane runs and the choice; the eight- and sixteen-lane
// ones are built for AVX2 and AVX-512 in files of their own.
#include "deduv/tile_run.h"

#include "tile_run_isa.h"
#include "tile_taps.h"

namespace deduv {
namespace {

using namespace lanes;
using namespace tile_taps;

// The gathered taps' sums four points a step.
VELLORA_INLINE void gatheredRuns(const uint8_t* texels, const pk::TileDesc& tile, const float* u, const float* v,
                                 int32_t n, const TileFootprint& f, float* out) {
  tapRuns<4>(texels, tile, u, v, n, f, out,
             [](auto m, TileTaps& taps, const uint8_t* t, int32_t width, int32_t height, const float* cu,
                const float* cv, int32_t k, const TileFootprint& fp, float* co) VELLORA_LAMBDA_INLINE {
               constexpr int32_t M = decltype(m)::value;
               taps.tapSums<4, M>(t, k, taps.landFootprint<M>(cu, cv, width, height, k, fp), fp, co);
             });
}

#include "tile_blocks.h"

}  // namespace

void sampleTileRunLanes(int32_t lanes, const uint8_t* texels, const pk::TileDesc& tile, const float* u,
                        const float* v, int32_t n, const TileFootprint& f, float* out) {
  // Row offsets stay within 32 bits; other footprints take the one-point sampler.
  const bool fit = tile.width > 0 && tile.height > 0 && tile.width < (1 << 14) && tile.height < (1 << 14) &&
                   f.n >= 0 && f.n <= 5 && f.n != 1;
  if (!fit) {
    for (int32_t p = 0; p < n; ++p) out[p] = sampleTileFootprint(texels, tile, u[p], v[p], f);
    return;
  }
#if VELLORA_SIXTEEN_LANES
  if (lanes >= 16 && deduv::lanes::hasSixteenLanes()) {
    if (!blockFootprint(f) || !tile_isa::blockRunsSixteen(texels, tile, u, v, n, f, out))
      tile_isa::tapRunsSixteen(texels, tile, u, v, n, f, out);
    return;
  }
#endif
#if VELLORA_WIDE_LANES
  if (lanes >= 8 && deduv::lanes::hasWideLanes()) {
    if (!blockFootprint(f) || !tile_isa::blockRunsWide(texels, tile, u, v, n, f, out))
      tile_isa::tapRunsWide(texels, tile, u, v, n, f, out);
    return;
  }
#endif
  if (lanes < 4 || !blockFootprint(f) || !blockRuns<4>(texels, tile, u, v, n, f, out))
    gatheredRuns(texels, tile, u, v, n, f, out);
}

void sampleTileRun(const uint8_t* texels, const pk::TileDesc& tile, const float* u, const float* v, int32_t n,
                   const TileFootprint& f, float* out) {
  sampleTileRunLanes(16, texels, tile, u, v, n, f, out);
}

}  // namespace deduv
