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
// This file holds the four-lane runs and the choice; the eight- and
// sixteen-lane ones are built for AVX2 and AVX-512 in files of their own.
#include "deduv/picture_run.h"

#include "picture_point.h"
#include "picture_run_isa.h"


namespace deduv {
namespace {

using picture_isa::PictureFootprint;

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

namespace plain {
#include "picture_lanes.h"
}  // namespace plain

// The block column where a tap d texels on from the first one starts its
// read, but for rounding (or the one before): floor(d), kept where the
// block has a column after it.
int32_t blockStep(float d, int32_t taps) {
  if (!(d >= 1.0f)) return 0;
  return d >= float(taps - 2) ? taps - 2 : int32_t(d);
}

}  // namespace

void samplePictureRunLanes(int32_t lanes, const void* pixels, const pk::PicDesc& pic, const float* x, const float* y,
                           int32_t n, float fx, float fy, Rgba* out) {
  if (fx <= 1.0f && fy <= 1.0f) {
#if VELLORA_SIXTEEN_LANES
    if (lanes >= 16 && deduv::lanes::hasSixteenLanes()) return picture_isa::bilinearRunSixteen(pixels, pic, x, y, n, out);
#endif
#if VELLORA_WIDE_LANES
    if (lanes >= 8 && deduv::lanes::hasWideLanes()) return picture_isa::bilinearRunWide(pixels, pic, x, y, n, out);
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
      return picture_isa::footprintRunsSixteen(nx, ny, pixels, pic, x, y, n, f, out);
#endif
#if VELLORA_WIDE_LANES
    if (lanes >= 8 && deduv::lanes::hasWideLanes()) return picture_isa::footprintRunsWide(nx, ny, pixels, pic, x, y, n, f, out);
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
