#pragma once
// The row loop of blendRowUnder (tile_blend.h), built twice: into the copy
// for CPUs with AVX2 (tile_blend_avx2.cpp) and the one for the others
// (tile_blend.cpp); the same steps, so the same floats. The loop lives in an
// unnamed namespace so that neither copy's code can stand in for the other's.
#include "tile_blend.h"

namespace sl::blend {
namespace {

// blendUnder's over step for pixels i0..i0+n-1 of a tile: colour cols[k],
// coverage v[k] (0 or less where the command leaves the pixel alone).
inline void rowUnder(const Shade* cols, const float* v, int n, float opacity, UnderTile& t, int i0) {
  // The colours a channel at a time, and the ink a pixel.
  float c[3][16], e[16];
  for (int k = 0; k < n; ++k) {
    c[0][k] = cols[k].r;
    c[1][k] = cols[k].g;
    c[2][k] = cols[k].b;
    e[k] = cols[k].a * v[k] * opacity;
  }
  for (int ch = 0; ch < 4; ++ch) {
    float* __restrict kp = t.keep[ch] + i0;
    float* __restrict lp = t.laid[ch] + i0;
    const float* __restrict cc = c[ch < 3 ? ch : 0];
    for (int k = 0; k < n; ++k) {
      // Chosen rather than branched, so that the loop vectorises; a pixel of
      // no coverage keeps its values, whatever the colour.
      const bool on = v[k] > 0;
      const float ink = ch < 3 ? kp[k] * cc[k] * e[k] : kp[k] * e[k];
      lp[k] = on ? lp[k] + ink : lp[k];
      kp[k] = on ? kp[k] * (1 - e[k]) : kp[k];
    }
  }
}

// rowUnder for one colour times a factor a pixel on each channel:
// colour paint[ch] * f[ch][k], alpha paint[3].
inline void rowUnderScaled(const float (&paint)[4], const float* const (&f)[3], const float* v, int n,
                           float opacity, UnderTile& t, int i0) {
  // The ink a pixel, once for the four channels.
  float e[16];
  const float alpha = paint[3];
  for (int k = 0; k < n; ++k) e[k] = alpha * v[k] * opacity;
  for (int ch = 0; ch < 4; ++ch) {
    float* __restrict kp = t.keep[ch] + i0;
    float* __restrict lp = t.laid[ch] + i0;
    const float* __restrict fc = ch < 3 ? f[ch] : nullptr;
    const float p = paint[ch < 3 ? ch : 0];
    for (int k = 0; k < n; ++k) {
      const bool on = v[k] > 0;
      // alpha takes the ink alone; a colour channel its paint times its factor.
      const float ink = ch < 3 ? kp[k] * (p * fc[k]) * e[k] : kp[k] * e[k];
      lp[k] = on ? lp[k] + ink : lp[k];
      kp[k] = on ? kp[k] * (1 - e[k]) : kp[k];
    }
  }
}

}  // namespace
}  // namespace sl::blend
