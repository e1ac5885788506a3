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
// footprint width is a template argument, so the tap loops unroll. Built
// for each instruction set.
#include "deduv/tile_run.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "deduv/lanes.h"
#include "deduv/noise.h"
#include "deduv/row_clones.h"
#include "sixteen_lanes.h"
#include "tile_windows.h"
#include "tile_windows_sixteen.h"

namespace deduv {
namespace {

constexpr int32_t kChunk = 128;  // points held on the stack at once
using namespace lanes;

// n rounded up to whole vectors of the widest lanes.
VELLORA_INLINE int32_t padded(int32_t n) { return (n + 15) / 16 * 16; }

struct TileTaps;
#if VELLORA_WIDE_LANES
template <int32_t M, int32_t W>
VELLORA_AVX2 void windowRun(TileTaps& taps, const uint8_t* t, int32_t width, int32_t n, bool next,
                            const TileFootprint& f, float* out);
#endif
#if VELLORA_SIXTEEN_LANES
template <int32_t M, int32_t W>
VELLORA_AVX512 void windowRunSixteen(TileTaps& taps, const uint8_t* t, int32_t width, int32_t n, bool next,
                                     const TileFootprint& f, float* out);
#endif

struct TileTaps {
  alignas(64) float tx[5][kChunk], ty[5][kChunk];
  alignas(64) int32_t c0[5][kChunk], c1[5][kChunk], r0[5][kChunk], r1[5][kChunk];
  // Tap (i, j)'s two texels of its first row and of its next, low byte first.
  alignas(64) int32_t top[25][kChunk], bottom[25][kChunk];
  // Nonzero where some tap's columns of the point are not neighbours.
  alignas(64) int32_t split[kChunk];

  // The taps of axis point k: columns c0, c1 and row offsets r0, r1 as
  // wrapPair wraps them (without divisions where every index lies within a
  // size of the tile). Whether every c1 is its c0 plus one.
  VELLORA_INLINE bool land(int32_t k, const float* u, const float* v, float reach, bool shifted, int32_t width,
                           int32_t height, int32_t n) {
    int32_t* col = c0[k];
    int32_t* row = r0[k];
    for (int32_t i = 0; i < n; ++i) {
      float fi, fj;
      if (shifted)
        bilinearPoint(u[i] + reach, v[i] + reach, fi, fj, tx[k][i], ty[k][i]);
      else
        bilinearPoint(u[i], v[i], fi, fj, tx[k][i], ty[k][i]);
      col[i] = int32_t(fi);
      row[i] = int32_t(fj);
    }
    for (int32_t i = n; i < padded(n); ++i) tx[k][i] = ty[k][i] = 0.0f;
    int32_t next = 1;
    int32_t near = 1;
    for (int32_t i = 0; i < n; ++i)
      near &= int32_t(col[i] >= -width) & int32_t(col[i] < 2 * width) & int32_t(row[i] >= -height) &
              int32_t(row[i] < 2 * height);
    if (near) {
      for (int32_t i = 0; i < n; ++i) {
        const int32_t a = wrapLatticeNear(col[i], width), b = wrapLatticeNear(row[i], height);
        c1[k][i] = a + 1 >= width ? 0 : a + 1;
        r1[k][i] = (b + 1 >= height ? 0 : b + 1) * width;
        col[i] = a;
        row[i] = b * width;
        const int32_t apart = int32_t(c1[k][i] != a + 1);
        split[i] = k == 0 ? apart : split[i] | apart;
        next &= 1 - apart;
      }
      return next != 0;
    }
    for (int32_t i = 0; i < n; ++i) {
      int32_t a, b, c, d;
      wrapPair(col[i], width, a, b);
      wrapPair(row[i], height, c, d);
      col[i] = a;
      c1[k][i] = b;
      row[i] = c * width;
      r1[k][i] = d * width;
      const int32_t apart = int32_t(b != a + 1);
      split[i] = k == 0 ? apart : split[i] | apart;
      next &= 1 - apart;
    }
    return next != 0;
  }

  // The bytes of all m x m taps of every point. Where every tap's columns
  // are neighbours, its two texels of a row are one two-byte load.
  // Point p's taps: where every tap's columns are neighbours (Next), its
  // two texels of a row are one two-byte load.
  template <int32_t M, bool Next>
  VELLORA_INLINE void gatherPoint(const uint8_t* t, int32_t p, const int32_t* x0, const int32_t* x1) {
    if constexpr (Next && std::endian::native == std::endian::little) {
      // Each tap column's texels from its own pointer, a row offset on.
      const uint8_t* column[M];
      for (int32_t j = 0; j < M; ++j) column[j] = t + x0[j];
      for (int32_t i = 0; i < M; ++i) {
        const int32_t a = r0[i][p], c = r1[i][p];
        for (int32_t j = 0; j < M; ++j) {
          uint16_t pair[2];
          std::memcpy(&pair[0], column[j] + a, 2);
          std::memcpy(&pair[1], column[j] + c, 2);
          top[i * M + j][p] = pair[0];
          bottom[i * M + j][p] = pair[1];
        }
      }
      return;
    }
    for (int32_t i = 0; i < M; ++i) {
      const uint8_t* a = t + r0[i][p];
      const uint8_t* c = t + r1[i][p];
      for (int32_t j = 0; j < M; ++j) {
        top[i * M + j][p] = a[x0[j]] | (a[x1[j]] << 8);
        bottom[i * M + j][p] = c[x0[j]] | (c[x1[j]] << 8);
      }
    }
  }

  // The bytes of all m x m taps of every point; next: whether every tap's
  // columns of every point are neighbours (else each point checks its own).
  template <int32_t M>
  VELLORA_INLINE void gather(const uint8_t* t, int32_t n, bool next) {
    padLanes<M>(n);
    gatherRange<M>(t, 0, n, next);
  }

  // The lanes past n of the last vector read zeros.
  template <int32_t M>
  VELLORA_INLINE void padLanes(int32_t n) {
    for (int32_t k = 0; k < M * M; ++k)
      for (int32_t p = n; p < padded(n); ++p) top[k][p] = bottom[k][p] = 0;
  }

  // gather for points from .. to - 1.
  template <int32_t M>
  VELLORA_INLINE void gatherRange(const uint8_t* t, int32_t from, int32_t to, bool next) {
    for (int32_t p = from; p < to; ++p) {
      int32_t x0[M], x1[M];
      const bool pairs = next || split[p] == 0;
      for (int32_t j = 0; j < M; ++j) x0[j] = c0[j][p];
      // Two-byte loads take the second columns from the first.
      if (!pairs || std::endian::native != std::endian::little)
        for (int32_t j = 0; j < M; ++j) x1[j] = c1[j][p];
      if (pairs)
        gatherPoint<M, true>(t, p, x0, x1);
      else
        gatherPoint<M, false>(t, p, x0, x1);
    }
  }

  // Tap (i, j)'s levels at points p .. p + N - 1: tileLevel of their four
  // texels, each lane the one-point operations.
  template <int32_t N, int32_t M>
  VELLORA_INLINE void levels(int32_t i, int32_t j, int32_t p, typename Of<N>::F& level) const {
    using F = typename Of<N>::F;
    using I = typename Of<N>::I;
    I up, down;
    F t, s;
    std::memcpy(&up, top[i * M + j] + p, sizeof up);
    std::memcpy(&down, bottom[i * M + j] + p, sizeof down);
    std::memcpy(&t, tx[j] + p, sizeof t);
    std::memcpy(&s, ty[i] + p, sizeof s);
    blendLevel<N>(up, down, t, s, level);
  }

  // tileLevel of each lane's four texels: its first row's two (up, low
  // byte first) and its next row's (down), blend weights t and s.
  template <int32_t N>
  static VELLORA_INLINE void blendLevel(const typename Of<N>::I& up, const typename Of<N>::I& down,
                                        const typename Of<N>::F& t, const typename Of<N>::F& s,
                                        typename Of<N>::F& level) {
    using F = typename Of<N>::F;
    const F a = __builtin_convertvector(up & 255, F), b = __builtin_convertvector(up >> 8, F);
    const F c = __builtin_convertvector(down & 255, F), d = __builtin_convertvector(down >> 8, F);
    mixLevel<N>(a, b, c, d, t, s, level);
  }

  // blendLevel of each lane's four texels packed in one word, a byte each:
  // the first row's two, then the next row's.
  template <int32_t N>
  static VELLORA_INLINE void blendPacked(const typename Of<N>::U& x, const typename Of<N>::F& t,
                                         const typename Of<N>::F& s, typename Of<N>::F& level) {
    using F = typename Of<N>::F;
    using I = typename Of<N>::I;
    const F a = __builtin_convertvector((I)(x & 255u), F), b = __builtin_convertvector((I)((x >> 8) & 255u), F);
    const F c = __builtin_convertvector((I)((x >> 16) & 255u), F), d = __builtin_convertvector((I)(x >> 24), F);
    mixLevel<N>(a, b, c, d, t, s, level);
  }

  // tileLevel's blend of texels a, b (first row) and c, d (next row).
  template <int32_t N>
  static VELLORA_INLINE void mixLevel(const typename Of<N>::F& a, const typename Of<N>::F& b,
                                      const typename Of<N>::F& c, const typename Of<N>::F& d,
                                      const typename Of<N>::F& t, const typename Of<N>::F& s,
                                      typename Of<N>::F& level) {
    using F = typename Of<N>::F;
    const F across = a + (b - a) * t, next = c + (d - c) * t;
    level = (across + (next - across) * s) / 255.0f;
  }

  // The tent sums of an M x M footprint (M > 0) at every point, N a step.
  template <int32_t N, int32_t M>
  VELLORA_INLINE void sums(const uint8_t* t, int32_t width, int32_t height, const float* u, const float* v,
                           int32_t n, const TileFootprint& f, float* out) {
    bool next = true;
    for (int32_t k = 0; k < M; ++k) next &= land(k, u, v, f.reach[k], true, width, height, n);
#if VELLORA_WIDE_LANES
    if constexpr (N == 8) {
      const int32_t w = tile_windows::windowFor(f.reach[M - 1] - f.reach[0]);
      if (w == 16) return windowRun<M, 16>(*this, t, width, n, next, f, out);
      if (w == 32) return windowRun<M, 32>(*this, t, width, n, next, f, out);
    }
#endif
#if VELLORA_SIXTEEN_LANES
    if constexpr (N == 16) {
      const int32_t w = tile_windows::windowFor(f.reach[M - 1] - f.reach[0]);
      if (w == 16) return windowRunSixteen<M, 16>(*this, t, width, n, next, f, out);
      if (w == 32) return windowRunSixteen<M, 32>(*this, t, width, n, next, f, out);
    }
#endif
    gather<M>(t, n, next);
    using F = typename Of<N>::F;
    float weight[M][M];
    for (int32_t i = 0; i < M; ++i)
      for (int32_t j = 0; j < M; ++j) weight[i][j] = f.tent[j] * f.tent[i];
    for (int32_t p = 0; p < n; p += N) {
      F sum = F{};
      for (int32_t i = 0; i < M; ++i)
        for (int32_t j = 0; j < M; ++j) {
          F level;
          levels<N, M>(i, j, p, level);
          sum += weight[i][j] * level;
        }
      storeN(out, p, n, sum / f.weights);
    }
  }

  // One bilinear read (footprint width 0) at every point, N a step.
  template <int32_t N>
  VELLORA_INLINE void reads(const uint8_t* t, int32_t width, int32_t height, const float* u, const float* v,
                            int32_t n, float* out) {
    gather<1>(t, n, land(0, u, v, 0.0f, false, width, height, n));
    for (int32_t p = 0; p < n; p += N) {
      typename Of<N>::F level;
      levels<N, 1>(0, 0, p, level);
      storeN(out, p, n, level);
    }
  }
};

#if VELLORA_WIDE_LANES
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
#endif

#if VELLORA_SIXTEEN_LANES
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
#endif

// The run with every tap gathered, N points a step.
template <int32_t N>
VELLORA_INLINE void tapRuns(const uint8_t* texels, const pk::TileDesc& tile, const float* u, const float* v,
                            int32_t n, const TileFootprint& f, float* out) {
  TileTaps taps;
  const uint8_t* t = texels + tile.offset;
  for (int32_t p0 = 0; p0 < n; p0 += kChunk) {
    const int32_t m = std::min(kChunk, n - p0);
    const float *cu = u + p0, *cv = v + p0;
    float* co = out + p0;
    switch (f.n) {
      case 0: taps.reads<N>(t, tile.width, tile.height, cu, cv, m, co); break;
      case 2: taps.sums<N, 2>(t, tile.width, tile.height, cu, cv, m, f, co); break;
      case 3: taps.sums<N, 3>(t, tile.width, tile.height, cu, cv, m, f, co); break;
      case 4: taps.sums<N, 4>(t, tile.width, tile.height, cu, cv, m, f, co); break;
      default: taps.sums<N, 5>(t, tile.width, tile.height, cu, cv, m, f, co); break;
    }
  }
}

#include "tile_blocks.h"

#if VELLORA_WIDE_LANES
#pragma GCC push_options
#pragma GCC target("avx2")
#define VELLORA_BLOCK_MASKS 8
namespace wide {
#include "tile_blocks.h"
}  // namespace wide
#undef VELLORA_BLOCK_MASKS
#pragma GCC pop_options
#endif

#if VELLORA_SIXTEEN_LANES
#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw,avx512dq,avx512vl")
#define VELLORA_BLOCK_MASKS 16
namespace sixteen {
#include "tile_blocks.h"
}  // namespace sixteen
#undef VELLORA_BLOCK_MASKS
#pragma GCC pop_options
#endif

#if VELLORA_WIDE_LANES
// Eight points a step, for the CPUs with AVX2 (no FMA: the floats of four).
VELLORA_AVX2 bool blockRunsWide(const uint8_t* texels, const pk::TileDesc& tile, const float* u, const float* v,
                                int32_t n, const TileFootprint& f, float* out) {
  return wide::blockRuns<8>(texels, tile, u, v, n, f, out);
}
#endif

#if VELLORA_SIXTEEN_LANES
// Sixteen points a step, for the CPUs with AVX-512 (no FMA either).
VELLORA_AVX512 bool blockRunsSixteen(const uint8_t* texels, const pk::TileDesc& tile, const float* u, const float* v,
                                     int32_t n, const TileFootprint& f, float* out) {
  return sixteen::blockRuns<16>(texels, tile, u, v, n, f, out);
}
#endif

// Taps at most a texel apart: the blocks hold every tap of a point.
VELLORA_INLINE bool blockFootprint(const TileFootprint& f) {
  return f.n >= 2 && f.n <= 5 && f.reach[1] - f.reach[0] <= 1.0f;
}

#if VELLORA_WIDE_LANES
VELLORA_AVX2 void tapRunsWide(const uint8_t* texels, const pk::TileDesc& tile, const float* u, const float* v,
                              int32_t n, const TileFootprint& f, float* out) {
  tapRuns<8>(texels, tile, u, v, n, f, out);
}
#endif

#if VELLORA_SIXTEEN_LANES
// Footprints whose taps lie in a window (the wide ones) sixteen points a
// step; others as tapRunsWide.
VELLORA_AVX512 void tapRunsSixteen(const uint8_t* texels, const pk::TileDesc& tile, const float* u, const float* v,
                                   int32_t n, const TileFootprint& f, float* out) {
  if (f.n >= 2 && tile_windows::windowFor(f.reach[f.n - 1] - f.reach[0]) != 0)
    tapRuns<16>(texels, tile, u, v, n, f, out);
  else
    tapRuns<8>(texels, tile, u, v, n, f, out);
}
#endif

}  // namespace

VELLORA_ROW_CLONES VELLORA_FLATTEN void sampleTileRunLanes(int32_t lanes, const uint8_t* texels,
                                                           const pk::TileDesc& tile, const float* u, const float* v,
                                                           int32_t n, const TileFootprint& f, float* out) {
  // Row offsets stay within 32 bits; other footprints take the one-point sampler.
  const bool fit = tile.width > 0 && tile.height > 0 && tile.width < (1 << 14) && tile.height < (1 << 14) &&
                   f.n >= 0 && f.n <= 5 && f.n != 1;
  if (!fit) {
    for (int32_t p = 0; p < n; ++p) out[p] = sampleTileFootprint(texels, tile, u[p], v[p], f);
    return;
  }
#if VELLORA_SIXTEEN_LANES
  if (lanes >= 16 && deduv::lanes::hasSixteenLanes()) {
    if (!blockFootprint(f) || !blockRunsSixteen(texels, tile, u, v, n, f, out))
      tapRunsSixteen(texels, tile, u, v, n, f, out);
    return;
  }
#endif
#if VELLORA_WIDE_LANES
  if (lanes >= 8 && deduv::lanes::hasWideLanes()) {
    if (!blockFootprint(f) || !blockRunsWide(texels, tile, u, v, n, f, out)) tapRunsWide(texels, tile, u, v, n, f, out);
    return;
  }
#endif
  if (lanes < 4 || !blockFootprint(f) || !blockRuns<4>(texels, tile, u, v, n, f, out))
    tapRuns<4>(texels, tile, u, v, n, f, out);
}

void sampleTileRun(const uint8_t* texels, const pk::TileDesc& tile, const float* u, const float* v, int32_t n,
                   const TileFootprint& f, float* out) {
  sampleTileRunLanes(16, texels, tile, u, v, n, f, out);
}

}  // namespace deduv
