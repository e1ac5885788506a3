// The tile runs eight points a step, for the CPUs with AVX2: the block
// runs (tile_blocks.h built for AVX2), and the gathered taps' sums, where
// wide footprints whose taps lie in a window pick each tap row from one
// read (tile_windows.h). The footprint width is a template argument, so the
// tap loops unroll.
#include "tile_run_isa.h"

#if VELLORA_WIDE_LANES

#include "tile_taps.h"
#include "tile_windows.h"

namespace deduv::tile_isa {
namespace {

using namespace lanes;
using namespace tile_taps;

// Tap row i's pairs of points p .. p + 7 (taps.c0[0] + p in first, their
// byte shuffles in mask), turned across as turnPairs gives them.
template <int32_t M, int32_t W>
VELLORA_AVX2 VELLORA_INLINE void windowRow(const TileTaps& taps, const uint8_t* t, int32_t p, int32_t i,
                                           __m256i first, const __m256i* mask, __m256i* z) {
  using namespace tile_windows;
  alignas(32) int32_t up[8], down[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(up),
                     _mm256_add_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(taps.r0[i] + p)), first));
  _mm256_store_si256(reinterpret_cast<__m256i*>(down),
                     _mm256_add_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(taps.r1[i] + p)), first));
  __m256i y[8];
  // Offsets from 0 on: their 32 bits as they are make the address.
  for (int32_t k = 0; k < 8; ++k) y[k] = windowPairs<W>(t + uint32_t(up[k]), t + uint32_t(down[k]), mask[k]);
  turnPairs<M>(y, z);
}

// Whether points p .. p + 7 have every tap in their windows; if so their
// first columns (first) and byte shuffles (mask).
template <int32_t M, int32_t W>
VELLORA_AVX2 VELLORA_INLINE bool windowSetup(const TileTaps& taps, int32_t width, int32_t p, __m256i& first,
                                             __m256i* mask) {
  using namespace tile_windows;
  const int32_t* cols[M];
  for (int32_t j = 0; j < M; ++j) cols[j] = taps.c0[j];
  __m256i d[M];
  if (!windowsFit<M, W>(cols, p, width, d)) return false;
  windowMasks<M>(d, mask);
  first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(taps.c0[0] + p));
  return true;
}

// The tent sums of points p .. p + 7 from their tap rows' windows (W
// texels), each lane the one-point sampler's operations in its order;
// false where some point's taps do not lie in its window.
template <int32_t M, int32_t W>
VELLORA_AVX2 VELLORA_INLINE bool windowSums(const TileTaps& taps, const uint8_t* t, int32_t width, int32_t p,
                                            const Of<8>::F (*weight)[M], Of<8>::F& sum) {
  using namespace tile_windows;
  __m256i first, mask[8];
  if (!windowSetup<M, W>(taps, width, p, first, mask)) return false;
  // Summed in a register: stores through sum could alias the weights.
  Of<8>::F acc = Of<8>::F{};
  for (int32_t i = 0; i < M; ++i) {
    __m256i z[M];
    windowRow<M, W>(taps, t, p, i, first, mask, z);
    Of<8>::F s;
    std::memcpy(&s, taps.ty[i] + p, sizeof s);
    for (int32_t j = 0; j < M; ++j) {
      Of<8>::I a, c;
      tapPairs(z[j], a, c);
      Of<8>::F tx;
      std::memcpy(&tx, taps.tx[j] + p, sizeof tx);
      Of<8>::F level;
      TileTaps::blendLevel<8>(a, c, tx, s, level);
      acc += weight[i][j] * level;
    }
  }
  sum = acc;
  return true;
}

// The sums of an M x M footprint whose taps are landed: eight points a
// step from their windows, or from their gathered taps where some tap
// lies outside a point's window.
template <int32_t M, int32_t W>
VELLORA_AVX2 void windowRun(TileTaps& taps, const uint8_t* t, int32_t width, int32_t n, bool next,
                            const TileFootprint& f, float* out) {
  using F = Of<8>::F;
  F weight[M][M];
  for (int32_t i = 0; i < M; ++i)
    for (int32_t j = 0; j < M; ++j) weight[i][j] = F{} + f.tent[j] * f.tent[i];
  taps.padLanes<M>(n);
  for (int32_t p = 0; p < n; p += 8) {
    F sum;
    if (p + 8 > n || !windowSums<M, W>(taps, t, width, p, weight, sum)) {
      taps.gatherRange<M>(t, p, std::min(p + 8, n), next);
      sum = F{};
      for (int32_t i = 0; i < M; ++i)
        for (int32_t j = 0; j < M; ++j) {
          F level;
          taps.levels<8, M>(i, j, p, level);
          sum += weight[i][j] * level;
        }
    }
    storeN(out, p, n, sum / f.weights);
  }
}

// The sums of an M x M footprint eight points a step: from the windows
// where the footprint's taps spread within one, else from the gathered taps.
template <int32_t M>
VELLORA_AVX2 VELLORA_INLINE void wideSums(TileTaps& taps, const uint8_t* t, int32_t width, int32_t height,
                                          const float* u, const float* v, int32_t n, const TileFootprint& f,
                                          float* out) {
  const bool next = taps.landFootprint<M>(u, v, width, height, n, f);
  const int32_t w = tile_windows::windowFor(f.reach[M - 1] - f.reach[0]);
  if (w == 16) return windowRun<M, 16>(taps, t, width, n, next, f, out);
  if (w == 32) return windowRun<M, 32>(taps, t, width, n, next, f, out);
  taps.tapSums<8, M>(t, n, next, f, out);
}

// The gathered taps' runs eight points a step.
VELLORA_AVX2 VELLORA_INLINE void gatheredRuns(const uint8_t* texels, const pk::TileDesc& tile, const float* u,
                                              const float* v, int32_t n, const TileFootprint& f, float* out) {
  tapRuns<8>(texels, tile, u, v, n, f, out,
             [](auto m, TileTaps& taps, const uint8_t* t, int32_t width, int32_t height, const float* cu,
                const float* cv, int32_t k, const TileFootprint& fp, float* co) VELLORA_AVX2 {
               wideSums<decltype(m)::value>(taps, t, width, height, cu, cv, k, fp, co);
             });
}

#pragma GCC push_options
#pragma GCC target("avx2")
#define VELLORA_BLOCK_MASKS 8
namespace wide {
#include "tile_blocks.h"
}  // namespace wide
#undef VELLORA_BLOCK_MASKS
#pragma GCC pop_options

}  // namespace

VELLORA_AVX2 bool blockRunsWide(const uint8_t* texels, const pk::TileDesc& tile, const float* u, const float* v,
                                int32_t n, const TileFootprint& f, float* out) {
  return wide::blockRuns<8>(texels, tile, u, v, n, f, out);
}

VELLORA_AVX2 void tapRunsWide(const uint8_t* texels, const pk::TileDesc& tile, const float* u, const float* v,
                              int32_t n, const TileFootprint& f, float* out) {
  gatheredRuns(texels, tile, u, v, n, f, out);
}

}  // namespace deduv::tile_isa

#endif
