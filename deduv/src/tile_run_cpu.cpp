// Tent-filtered tile samples over a run of points: where every tap lands
// (loops that vectorise), the taps' bytes (one point at a time, all its
// taps with its columns and rows held in registers), then the blends and
// the tent sum across the points with each point's sum kept in a register,
// each lane the one-point sampler's operations in its order. The footprint
// width is a template argument, so the tap loops unroll. Built for each
// instruction set.
#include "deduv/tile_run.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "deduv/lanes.h"
#include "deduv/noise.h"
#include "deduv/row_clones.h"

namespace deduv {
namespace {

constexpr int32_t kChunk = 128;  // points held on the stack at once
using namespace lanes;

VELLORA_INLINE F4 load4(const float* p) {
  F4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
VELLORA_INLINE I4 load4(const int32_t* p) {
  I4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
// lerpf in each lane.
// n rounded up to whole vectors.
VELLORA_INLINE int32_t padded(int32_t n) { return (n + kLanes - 1) / kLanes * kLanes; }
// The lanes of v that fall below n into out[p ...].
VELLORA_INLINE void put(float* out, int32_t p, int32_t n, F4 v) {
  if (p + kLanes <= n) {
    std::memcpy(out + p, &v, sizeof v);
    return;
  }
  for (int32_t k = 0; p + k < n; ++k) out[p + k] = v[k];
}

struct TileTaps {
  alignas(64) float tx[5][kChunk], ty[5][kChunk];
  alignas(64) int32_t c0[5][kChunk], c1[5][kChunk], r0[5][kChunk], r1[5][kChunk];
  // Tap (i, j)'s two texels of its first row and of its next, low byte first.
  alignas(64) int32_t top[25][kChunk], bottom[25][kChunk];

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
        next &= int32_t(c1[k][i] == a + 1);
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
      next &= int32_t(b == a + 1);
    }
    return next != 0;
  }

  // The bytes of all m x m taps of every point. Where every tap's columns
  // are neighbours, its two texels of a row are one two-byte load.
  template <int32_t M, bool Next>
  VELLORA_INLINE void gather(const uint8_t* t, int32_t n) {
    // The lanes past n of the last vector read zeros.
    for (int32_t k = 0; k < M * M; ++k)
      for (int32_t p = n; p < padded(n); ++p) top[k][p] = bottom[k][p] = 0;
    for (int32_t p = 0; p < n; ++p) {
      int32_t x0[M], x1[M];
      for (int32_t j = 0; j < M; ++j) {
        x0[j] = c0[j][p];
        x1[j] = c1[j][p];
      }
      for (int32_t i = 0; i < M; ++i) {
        const uint8_t* a = t + r0[i][p];
        const uint8_t* c = t + r1[i][p];
        for (int32_t j = 0; j < M; ++j) {
          if constexpr (Next && std::endian::native == std::endian::little) {
            uint16_t pair[2];
            std::memcpy(&pair[0], a + x0[j], 2);
            std::memcpy(&pair[1], c + x0[j], 2);
            top[i * M + j][p] = pair[0];
            bottom[i * M + j][p] = pair[1];
          } else {
            top[i * M + j][p] = a[x0[j]] | (a[x1[j]] << 8);
            bottom[i * M + j][p] = c[x0[j]] | (c[x1[j]] << 8);
          }
        }
      }
    }
  }

  // Tap (i, j)'s levels at points p .. p + 3: tileLevel of their four
  // texels, each lane the one-point operations.
  template <int32_t M>
  VELLORA_INLINE F4 levels(int32_t i, int32_t j, int32_t p) const {
    const I4 up = load4(top[i * M + j] + p), down = load4(bottom[i * M + j] + p);
    const F4 a = __builtin_convertvector(up & 255, F4), b = __builtin_convertvector(up >> 8, F4);
    const F4 c = __builtin_convertvector(down & 255, F4), d = __builtin_convertvector(down >> 8, F4);
    const F4 across = lerp4(a, b, load4(tx[j] + p)), next = lerp4(c, d, load4(tx[j] + p));
    return lerp4(across, next, load4(ty[i] + p)) / splat(255.0f);
  }

  // The tent sums of an M x M footprint (M > 0) at every point.
  template <int32_t M>
  VELLORA_INLINE void sums(const uint8_t* t, int32_t width, int32_t height, const float* u, const float* v,
                           int32_t n, const TileFootprint& f, float* out) {
    bool next = true;
    for (int32_t k = 0; k < M; ++k) next &= land(k, u, v, f.reach[k], true, width, height, n);
    if (next)
      gather<M, true>(t, n);
    else
      gather<M, false>(t, n);
    F4 weight[M][M];
    for (int32_t i = 0; i < M; ++i)
      for (int32_t j = 0; j < M; ++j) weight[i][j] = splat(f.tent[j] * f.tent[i]);
    const F4 weights = splat(f.weights);
    for (int32_t p = 0; p < n; p += kLanes) {
      F4 sum = splat(0.0f);
      for (int32_t i = 0; i < M; ++i)
        for (int32_t j = 0; j < M; ++j) sum += weight[i][j] * levels<M>(i, j, p);
      put(out, p, n, sum / weights);
    }
  }

  // One bilinear read (footprint width 0) at every point.
  VELLORA_INLINE void reads(const uint8_t* t, int32_t width, int32_t height, const float* u, const float* v,
                            int32_t n, float* out) {
    if (land(0, u, v, 0.0f, false, width, height, n))
      gather<1, true>(t, n);
    else
      gather<1, false>(t, n);
    for (int32_t p = 0; p < n; p += kLanes) put(out, p, n, levels<1>(0, 0, p));
  }
};

}  // namespace

VELLORA_ROW_CLONES VELLORA_FLATTEN void sampleTileRun(const uint8_t* texels, const pk::TileDesc& tile, const float* u,
                                                      const float* v, int32_t n, const TileFootprint& f,
                                                      float* out) {
  // Row offsets stay within 32 bits; other footprints take the one-point sampler.
  const bool fit = tile.width > 0 && tile.height > 0 && tile.width < (1 << 14) && tile.height < (1 << 14) &&
                   f.n >= 0 && f.n <= 5 && f.n != 1;
  if (!fit) {
    for (int32_t p = 0; p < n; ++p) out[p] = sampleTileFootprint(texels, tile, u[p], v[p], f);
    return;
  }
  TileTaps taps;
  const uint8_t* t = texels + tile.offset;
  for (int32_t p0 = 0; p0 < n; p0 += kChunk) {
    const int32_t m = std::min(kChunk, n - p0);
    const float *cu = u + p0, *cv = v + p0;
    float* co = out + p0;
    switch (f.n) {
      case 0: taps.reads(t, tile.width, tile.height, cu, cv, m, co); break;
      case 2: taps.sums<2>(t, tile.width, tile.height, cu, cv, m, f, co); break;
      case 3: taps.sums<3>(t, tile.width, tile.height, cu, cv, m, f, co); break;
      case 4: taps.sums<4>(t, tile.width, tile.height, cu, cv, m, f, co); break;
      default: taps.sums<5>(t, tile.width, tile.height, cu, cv, m, f, co); break;
    }
  }
}

}  // namespace deduv
