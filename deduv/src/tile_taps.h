#pragma once
// The gathered taps of tile_run_cpu.cpp and the files that build its runs
// for each instruction set: a chunk of points' taps landed, their texels
// gathered, and the tent sums of the gathered taps, N points a step, each
// lane the one-point sampler's operations in its order. Every function is
// inlined into a run of one of those files, so each compiles it for its own
// instruction set.
#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>

#include "deduv/lanes.h"
#include "deduv/noise.h"
#include "deduv/tile_run.h"

namespace deduv::tile_taps {
namespace {

constexpr int32_t kChunk = 128;  // points held on the stack at once
using namespace lanes;

// n rounded up to whole vectors of the widest lanes.
VELLORA_INLINE int32_t padded(int32_t n) { return (n + 15) / 16 * 16; }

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
      col[i] = truncInt(fi);
      row[i] = truncInt(fj);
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

  // Lands the taps of an M x M footprint (M > 0) at every point; whether
  // every tap's columns of every point are neighbours.
  template <int32_t M>
  VELLORA_INLINE bool landFootprint(const float* u, const float* v, int32_t width, int32_t height, int32_t n,
                                    const TileFootprint& f) {
    bool next = true;
    for (int32_t k = 0; k < M; ++k) next &= land(k, u, v, f.reach[k], true, width, height, n);
    return next;
  }

  // The tent sums of an M x M footprint whose taps are landed, from the
  // gathered taps, N points a step.
  template <int32_t N, int32_t M>
  VELLORA_INLINE void tapSums(const uint8_t* t, int32_t n, bool next, const TileFootprint& f, float* out) {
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

// The run with every tap landed, N points a step, kChunk points at a time:
// one bilinear read each, or sums(Width<M>, taps, t, width, height, u, v,
// n, f, out) for an M x M footprint (the instruction set's own sums).
template <int32_t M>
using Width = std::integral_constant<int32_t, M>;

template <int32_t N, class Sums>
VELLORA_INLINE void tapRuns(const uint8_t* texels, const pk::TileDesc& tile, const float* u, const float* v,
                            int32_t n, const TileFootprint& f, float* out, const Sums& sums) {
  TileTaps taps;
  const uint8_t* t = texels + tile.offset;
  for (int32_t p0 = 0; p0 < n; p0 += kChunk) {
    const int32_t m = std::min(kChunk, n - p0);
    const float *cu = u + p0, *cv = v + p0;
    float* co = out + p0;
    switch (f.n) {
      case 0: taps.reads<N>(t, tile.width, tile.height, cu, cv, m, co); break;
      case 2: sums(Width<2>{}, taps, t, tile.width, tile.height, cu, cv, m, f, co); break;
      case 3: sums(Width<3>{}, taps, t, tile.width, tile.height, cu, cv, m, f, co); break;
      case 4: sums(Width<4>{}, taps, t, tile.width, tile.height, cu, cv, m, f, co); break;
      default: sums(Width<5>{}, taps, t, tile.width, tile.height, cu, cv, m, f, co); break;
    }
  }
}

// Taps at most a texel apart: the blocks hold every tap of a point.
VELLORA_INLINE bool blockFootprint(const TileFootprint& f) {
  return f.n >= 2 && f.n <= 5 && f.reach[1] - f.reach[0] <= 1.0f;
}

}  // namespace
}  // namespace deduv::tile_taps
