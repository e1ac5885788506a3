// Tent-filtered picture samples over a run of points sharing one footprint:
// the tap offsets, tent weights and their total are worked out once for the
// run, the footprint's width and height are template arguments (so the tap
// loops unroll), and each point's taps are summed with its four channels in
// one vector, each lane the one-point sampler's operations in its order.
// Where all of a point's taps lie inside an 8-bit picture, they are read
// without the per-tap edge test, and where the taps also lie at most a
// texel apart (as they do but for rounding) each texel under them is
// converted once for all the taps that blend it. Such points also go four
// (or, where the CPU has AVX2, eight; AVX-512, sixteen) a step, one point to
// a lane, each lane the one-point operations in their order, the last few
// padded with copies of the last point; the others go one at a time.
// A lane's block rows are whole loads, turned into one vector per texel by
// a transpose; the footprint's block steps are template arguments (so the
// block is indexed by constants); a step whose texels are all clear, or
// whose points all lie off the picture, stores +0 without blending. One
// bilinear read a point goes the same way, four texels a lane.
// Built for each instruction set.
#include "deduv/picture_run.h"

#include "deduv/lanes.h"
#include "deduv/piece_shading.h"
#include "deduv/row_clones.h"
#include "sixteen_lanes.h"

#if !defined(VELLORA_LAMBDA_INLINE) && defined(__GNUC__)
#define VELLORA_LAMBDA_INLINE __attribute__((always_inline))
#elif !defined(VELLORA_LAMBDA_INLINE)
#define VELLORA_LAMBDA_INLINE
#endif

namespace deduv {
namespace {

// The run's footprint: per column and row of taps, its offset from the
// point (a * r) and tent weight, each tap's weight and 1 / their total;
// bx and by: the block column (row) where a tap's first texel lies, or the
// one after it (all but rounding put it there; the lanes take those two).
struct PictureFootprint {
  float rx, ry;
  float ox[5], oy[5];
  float w[5][5];
  float k;
  int32_t bx[5], by[5];
};

// A footprint's tap places (a: -1 to 1 across it) and tent weights for n
// taps a side, and each tap's weight and 1 / their total for nx by ny:
// samplePictureFootprint's floats (each step rounded to a float, as it
// runs), worked out while compiling.
struct TentSide {
  float a[5], w[5];
};

constexpr TentSide tentSide(int32_t n) {
  TentSide s{};
  for (int32_t i = 0; i < n; ++i) {
    s.a[i] = 2.0f * (float(i) + 0.5f) / float(n) - 1.0f;
    s.w[i] = 1.0f - (s.a[i] < 0.0f ? -s.a[i] : s.a[i]);
  }
  return s;
}

struct TentTaps {
  float w[5][5];
  float k;
};

constexpr TentTaps tentTaps(int32_t nx, int32_t ny) {
  const TentSide x = tentSide(nx), y = tentSide(ny);
  TentTaps t{};
  float weights = 0.0f;
  for (int32_t j = 0; j < ny; ++j)
    for (int32_t i = 0; i < nx; ++i) {
      t.w[j][i] = x.w[i] * y.w[j];
      weights += t.w[j][i];
    }
  t.k = 1.0f / weights;
  return t;
}

constexpr TentSide kTentSides[4] = {tentSide(2), tentSide(3), tentSide(4), tentSide(5)};
constexpr TentTaps kTentTaps[4][4] = {{tentTaps(2, 2), tentTaps(3, 2), tentTaps(4, 2), tentTaps(5, 2)},
                                      {tentTaps(2, 3), tentTaps(3, 3), tentTaps(4, 3), tentTaps(5, 3)},
                                      {tentTaps(2, 4), tentTaps(3, 4), tentTaps(4, 4), tentTaps(5, 4)},
                                      {tentTaps(2, 5), tentTaps(3, 5), tentTaps(4, 5), tentTaps(5, 5)}};

// One point's colour.
template <int32_t NX, int32_t NY>
VELLORA_INLINE Rgba footprintPoint(const void* pixels, const pk::PicDesc& pic, float px, float py,
                                   const PictureFootprint& f) {
  const float width = float(pic.width), height = float(pic.height);
  const uint8_t* bytes = static_cast<const uint8_t*>(pixels);
  const ptrdiff_t stride = pic.stride;
  if (px + f.rx < -1.0f || py + f.ry < -1.0f || px - f.rx > width + 1.0f || py - f.ry > height + 1.0f)
    return zeroRgba();
  int32_t ci[NX] = {}, cj[NY] = {};
  float tx[NX], ty[NY];
  bool inX[NX], inY[NY];
  bool inside = pic.isFloat == 0;
  for (int32_t i = 0; i < NX; ++i) {
    inX[i] = pictureAxisPoint(px + f.ox[i], width, ci[i], tx[i]);
    inside &= inX[i] && ci[i] >= 0 && ci[i] + 1 < pic.width;
  }
  for (int32_t j = 0; j < NY; ++j) {
    inY[j] = pictureAxisPoint(py + f.oy[j], height, cj[j], ty[j]);
    inside &= inY[j] && cj[j] >= 0 && cj[j] + 1 < pic.height;
  }
  Texel4 sum = {0.0f, 0.0f, 0.0f, 0.0f};
  // Taps at most a texel apart: every tap's four texels lie in the
  // (NX + 1) x (NY + 1) block from (ci[0], cj[0]), each converted once.
  int32_t bx[NX], by[NY];
  bool packed = inside && ci[0] + NX < pic.width && cj[0] + NY < pic.height;
  for (int32_t i = 0; i < NX; ++i) {
    bx[i] = ci[i] - ci[0];
    packed &= bx[i] >= 0 && bx[i] < NX;
  }
  for (int32_t j = 0; j < NY; ++j) {
    by[j] = cj[j] - cj[0];
    packed &= by[j] >= 0 && by[j] < NY;
  }
  if (packed) {
    Texel4 block[NY + 1][NX + 1];
    const uint8_t* corner = bytes + ptrdiff_t(cj[0]) * stride + ptrdiff_t(ci[0]) * 4;
    for (int32_t r = 0; r <= NY; ++r)
      for (int32_t c = 0; c <= NX; ++c) block[r][c] = texel4(corner + ptrdiff_t(r) * stride + ptrdiff_t(c) * 4);
    // A tap's four blend weights, w00, w10, w01 and w11, as one product.
    Texel4 across[NX], down[NY];
    for (int32_t i = 0; i < NX; ++i) across[i] = Texel4{1.0f - tx[i], tx[i], 1.0f - tx[i], tx[i]};
    for (int32_t j = 0; j < NY; ++j) down[j] = Texel4{1.0f - ty[j], 1.0f - ty[j], ty[j], ty[j]};
    for (int32_t j = 0; j < NY; ++j) {
      const Texel4* top = block[by[j]];
      const Texel4* bottom = block[by[j] + 1];
      for (int32_t i = 0; i < NX; ++i) {
        const Texel4 w = across[i] * down[j];
        const int32_t c = bx[i];
        const Texel4 v = top[c] * w[0] + top[c + 1] * w[1] + bottom[c] * w[2] + bottom[c + 1] * w[3];
        sum += f.w[j][i] * v;
      }
    }
  } else if (inside) {
    // pictureBilinearTaps' inner read at every tap.
    for (int32_t j = 0; j < NY; ++j) {
      const uint8_t* row = bytes + ptrdiff_t(cj[j]) * stride;
      for (int32_t i = 0; i < NX; ++i) {
        const float w00 = (1.0f - tx[i]) * (1.0f - ty[j]), w10 = tx[i] * (1.0f - ty[j]);
        const float w01 = (1.0f - tx[i]) * ty[j], w11 = tx[i] * ty[j];
        const uint8_t* a = row + ptrdiff_t(ci[i]) * 4;
        const uint8_t* c = a + stride;
        const Texel4 v = texel4(a) * w00 + texel4(a + 4) * w10 + texel4(c) * w01 + texel4(c + 4) * w11;
        sum += f.w[j][i] * v;
      }
    }
  } else {
    for (int32_t j = 0; j < NY; ++j)
      for (int32_t i = 0; i < NX; ++i) {
        const Rgba s =
            inX[i] && inY[j] ? pictureBilinearTaps(pixels, pic, ci[i], cj[j], tx[i], ty[j]) : zeroRgba();
        sum += f.w[j][i] * Texel4{s.r, s.g, s.b, s.a};
      }
  }
  const Texel4 r = sum * f.k;
  return Rgba{r[0], r[1], r[2], r[3]};
}

namespace plain {
#include "picture_lanes.h"
}  // namespace plain

#if VELLORA_WIDE_LANES
#pragma GCC push_options
#pragma GCC target("avx2")
namespace wide {
#include "picture_lanes.h"
}  // namespace wide
#pragma GCC pop_options
#endif

#if VELLORA_SIXTEEN_LANES
#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw,avx512dq,avx512vl")
namespace sixteen {
#include "picture_lanes.h"
}  // namespace sixteen
#pragma GCC pop_options
#endif

#if VELLORA_WIDE_LANES
// Eight points a step, for the CPUs with AVX2 (no FMA: the floats of four).
VELLORA_AVX2 void footprintRunsWide(int32_t nx, int32_t ny, const void* pixels,
                                                        const pk::PicDesc& pic, const float* x, const float* y,
                                                        int32_t n, const PictureFootprint& f, Rgba* out) {
  wide::footprintLaneRuns<8>(nx, ny, pixels, pic, x, y, n, f, out);
}

#if VELLORA_SIXTEEN_LANES
// Sixteen points a step, for the CPUs with AVX-512 (no FMA either).
VELLORA_AVX512 void footprintRunsSixteen(int32_t nx, int32_t ny, const void* pixels, const pk::PicDesc& pic,
                                         const float* x, const float* y, int32_t n, const PictureFootprint& f,
                                         Rgba* out) {
  sixteen::footprintLaneRuns<16>(nx, ny, pixels, pic, x, y, n, f, out);
}

VELLORA_AVX512 void bilinearRunSixteen(const void* pixels, const pk::PicDesc& pic, const float* x, const float* y,
                                       int32_t n, Rgba* out) {
  sixteen::bilinearRun<16>(pixels, pic, x, y, n, out);
}
#endif

VELLORA_AVX2 void bilinearRunWide(const void* pixels, const pk::PicDesc& pic, const float* x, const float* y,
                                  int32_t n, Rgba* out) {
  wide::bilinearRun<8>(pixels, pic, x, y, n, out);
}
#endif

// The block column where a tap d texels on from the first one starts its
// read, but for rounding (or the one before): floor(d), kept where the
// block has a column after it.
int32_t blockStep(float d, int32_t taps) {
  if (!(d >= 1.0f)) return 0;
  return d >= float(taps - 2) ? taps - 2 : int32_t(d);
}

}  // namespace

VELLORA_ROW_CLONES VELLORA_FLATTEN void samplePictureRunLanes(int32_t lanes, const void* pixels, const pk::PicDesc& pic,
                                                              const float* x, const float* y, int32_t n, float fx,
                                                              float fy, Rgba* out) {
  if (fx <= 1.0f && fy <= 1.0f) {
#if VELLORA_SIXTEEN_LANES
    if (lanes >= 16 && deduv::lanes::hasSixteenLanes()) return bilinearRunSixteen(pixels, pic, x, y, n, out);
#endif
#if VELLORA_WIDE_LANES
    if (lanes >= 8 && deduv::lanes::hasWideLanes()) return bilinearRunWide(pixels, pic, x, y, n, out);
#endif
    if (lanes >= 4) return plain::bilinearRun<4>(pixels, pic, x, y, n, out);
    for (int32_t p = 0; p < n; ++p) out[p] = samplePictureBilinear(pixels, pic, x[p], y[p]);
    return;
  }
  // samplePictureFootprint's footprint, worked out as it does for each point.
  PictureFootprint f;
  f.rx = maxf(fx, 1.0f);
  f.ry = maxf(fy, 1.0f);
  const int32_t nx = int32_t(minf(maxf(ceilf(2.0f * f.rx), 2.0f), 5.0f));
  const int32_t ny = int32_t(minf(maxf(ceilf(2.0f * f.ry), 2.0f), 5.0f));
  if (nx < 2 || nx > 5 || ny < 2 || ny > 5) {
    for (int32_t p = 0; p < n; ++p) out[p] = samplePictureFootprint(pixels, pic, x[p], y[p], fx, fy);
    return;
  }
  // The tap places and weights depend on the counts alone.
  const TentSide& sx = kTentSides[nx - 2];
  const TentSide& sy = kTentSides[ny - 2];
  for (int32_t i = 0; i < nx; ++i) f.ox[i] = sx.a[i] * f.rx;
  for (int32_t j = 0; j < ny; ++j) f.oy[j] = sy.a[j] * f.ry;
  const TentTaps& taps = kTentTaps[ny - 2][nx - 2];
  __builtin_memcpy(f.w, taps.w, sizeof f.w);
  f.k = taps.k;
  for (int32_t i = 0; i < nx; ++i) f.bx[i] = blockStep(f.ox[i] - f.ox[0], nx);
  for (int32_t j = 0; j < ny; ++j) f.by[j] = blockStep(f.oy[j] - f.oy[0], ny);
  if (nx <= plain::kLaneTaps && ny <= plain::kLaneTaps) {
#if VELLORA_SIXTEEN_LANES
    if (lanes >= 16 && deduv::lanes::hasSixteenLanes())
      return footprintRunsSixteen(nx, ny, pixels, pic, x, y, n, f, out);
#endif
#if VELLORA_WIDE_LANES
    if (lanes >= 8 && deduv::lanes::hasWideLanes()) return footprintRunsWide(nx, ny, pixels, pic, x, y, n, f, out);
#endif
    if (lanes >= 4) return plain::footprintLaneRuns<4>(nx, ny, pixels, pic, x, y, n, f, out);
  }
  plain::footprintRuns<1>(nx, ny, pixels, pic, x, y, n, f, out);
}

void samplePictureRun(const void* pixels, const pk::PicDesc& pic, const float* x, const float* y, int32_t n, float fx,
                      float fy, Rgba* out) {
  samplePictureRunLanes(16, pixels, pic, x, y, n, fx, fy, out);
}

}  // namespace deduv
