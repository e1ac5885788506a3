// The tile runs sixteen points a step, for the CPUs with AVX-512, as
// tile_run_avx2.cpp has them for eight: the block runs (tile_blocks.h built
// for AVX-512), and the sums of footprints whose taps lie in a window, four
// points' window rows to a register (tile_windows_sixteen.h).
#include "tile_run_isa.h"

#if VELLORA_SIXTEEN_LANES

#include "tile_taps.h"
#include "tile_windows.h"
#include "tile_windows_sixteen.h"

namespace deduv::tile_isa {
namespace {

using namespace lanes;
using namespace tile_taps;

// windowSums for points p .. p + 15, their pairs picked four points to a
// register (tile_windows_sixteen.h).
template <int32_t M, int32_t W>
VELLORA_AVX512 VELLORA_INLINE bool windowSumsSixteen(const TileTaps& taps, const uint8_t* t, int32_t width,
                                                     int32_t p, const Of<16>::F (*weight)[M], Of<16>::F& sum) {
  using namespace tile_windows;
  const int32_t* cols[M];
  for (int32_t j = 0; j < M; ++j) cols[j] = taps.c0[j];
  Words d[M];
  if (!windowsFitSixteen<M, W>(cols, p, width, d)) return false;
  Words group[4], fifth;
  windowShuffles<M>(d, group, fifth);
  Words first;
  std::memcpy(&first, taps.c0[0] + p, sizeof first);
  Of<16>::F acc = Of<16>::F{};
  for (int32_t i = 0; i < M; ++i) {
    // Offsets from 0 on: their 32 bits as they are make the address.
    Words up, down;
    std::memcpy(&up, taps.r0[i] + p, sizeof up);
    std::memcpy(&down, taps.r1[i] + p, sizeof down);
    alignas(64) uint32_t at[2][16];
    up += first;
    down += first;
    std::memcpy(at[0], &up, sizeof up);
    std::memcpy(at[1], &down, sizeof down);
    // Read back from memory: cheaper than taking the lanes out of registers.
    asm("" : "+m"(at));
    Words z[M];
    windowRowSixteen<M, W>(t, at[0], at[1], group, fifth, z);
    Of<16>::F s;
    std::memcpy(&s, taps.ty[i] + p, sizeof s);
    for (int32_t j = 0; j < M; ++j) {
      Of<16>::F tx;
      std::memcpy(&tx, taps.tx[j] + p, sizeof tx);
      Of<16>::F level;
      TileTaps::blendPacked<16>((Of<16>::U)z[j], tx, s, level);
      acc += weight[i][j] * level;
    }
  }
  sum = acc;
  return true;
}

// windowRun sixteen points a step.
template <int32_t M, int32_t W>
VELLORA_AVX512 void windowRunSixteen(TileTaps& taps, const uint8_t* t, int32_t width, int32_t n, bool next,
                                     const TileFootprint& f, float* out) {
  using F = Of<16>::F;
  F weight[M][M];
  for (int32_t i = 0; i < M; ++i)
    for (int32_t j = 0; j < M; ++j) weight[i][j] = F{} + f.tent[j] * f.tent[i];
  taps.padLanes<M>(n);
  for (int32_t p = 0; p < n; p += 16) {
    F sum;
    if (p + 16 > n || !windowSumsSixteen<M, W>(taps, t, width, p, weight, sum)) {
      taps.gatherRange<M>(t, p, std::min(p + 16, n), next);
      sum = F{};
      for (int32_t i = 0; i < M; ++i)
        for (int32_t j = 0; j < M; ++j) {
          F level;
          taps.levels<16, M>(i, j, p, level);
          sum += weight[i][j] * level;
        }
    }
    storeN(out, p, n, sum / f.weights);
  }
}

// The sums of an M x M footprint sixteen points a step, from the windows
// (tapRunsSixteen takes this way only where the taps spread within one).
template <int32_t M>
VELLORA_AVX512 VELLORA_INLINE void sixteenSums(TileTaps& taps, const uint8_t* t, int32_t width, int32_t height,
                                               const float* u, const float* v, int32_t n, const TileFootprint& f,
                                               float* out) {
  const bool next = taps.landFootprint<M>(u, v, width, height, n, f);
  const int32_t w = tile_windows::windowFor(f.reach[M - 1] - f.reach[0]);
  if (w == 16) return windowRunSixteen<M, 16>(taps, t, width, n, next, f, out);
  if (w == 32) return windowRunSixteen<M, 32>(taps, t, width, n, next, f, out);
  taps.tapSums<16, M>(t, n, next, f, out);
}

// Leftover points eight a step, as the AVX2 runs gather them.
VELLORA_INLINE void gatheredRuns(const uint8_t* texels, const pk::TileDesc& tile, const float* u, const float* v,
                                 int32_t n, const TileFootprint& f, float* out) {
  tapRunsWide(texels, tile, u, v, n, f, out);
}

#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw,avx512dq,avx512vl")
#define VELLORA_BLOCK_MASKS 16
namespace sixteen {
#include "tile_blocks.h"
}  // namespace sixteen
#undef VELLORA_BLOCK_MASKS
#pragma GCC pop_options

}  // namespace

VELLORA_AVX512 bool blockRunsSixteen(const uint8_t* texels, const pk::TileDesc& tile, const float* u, const float* v,
                                     int32_t n, const TileFootprint& f, float* out) {
  return sixteen::blockRuns<16>(texels, tile, u, v, n, f, out);
}

// Footprints whose taps lie in a window (the wide ones) sixteen points a
// step; the others eight, as the AVX2 runs gather them.
VELLORA_AVX512 void tapRunsSixteen(const uint8_t* texels, const pk::TileDesc& tile, const float* u, const float* v,
                                   int32_t n, const TileFootprint& f, float* out) {
  if (f.n >= 2 && tile_windows::windowFor(f.reach[f.n - 1] - f.reach[0]) != 0) {
    tapRuns<16>(texels, tile, u, v, n, f, out,
                [](auto m, TileTaps& taps, const uint8_t* t, int32_t width, int32_t height, const float* cu,
                   const float* cv, int32_t k, const TileFootprint& fp, float* co) VELLORA_AVX512 {
                  sixteenSums<decltype(m)::value>(taps, t, width, height, cu, cv, k, fp, co);
                });
    return;
  }
  tapRunsWide(texels, tile, u, v, n, f, out);
}

}  // namespace deduv::tile_isa

#endif
