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
  float* kr = t.keep[0] + i0;
  float* kg = t.keep[1] + i0;
  float* kb = t.keep[2] + i0;
  float* ka = t.keep[3] + i0;
  float* lr = t.laid[0] + i0;
  float* lg = t.laid[1] + i0;
  float* lb = t.laid[2] + i0;
  float* la = t.laid[3] + i0;
  for (int k = 0; k < n; ++k) {
    // Chosen rather than branched, so that the loop vectorises; a pixel of
    // no coverage keeps its values, whatever the colour.
    const bool on = v[k] > 0;
    const float e = cols[k].a * v[k] * opacity, through = 1 - e;
    lr[k] = on ? lr[k] + kr[k] * cols[k].r * e : lr[k];
    lg[k] = on ? lg[k] + kg[k] * cols[k].g * e : lg[k];
    lb[k] = on ? lb[k] + kb[k] * cols[k].b * e : lb[k];
    la[k] = on ? la[k] + ka[k] * e : la[k];
    kr[k] = on ? kr[k] * through : kr[k];
    kg[k] = on ? kg[k] * through : kg[k];
    kb[k] = on ? kb[k] * through : kb[k];
    ka[k] = on ? ka[k] * through : ka[k];
  }
}

// rowUnder for one colour times a factor a pixel on each channel:
// colour paint[ch] * f[ch][k], alpha paint[3].
inline void rowUnderScaled(const float (&paint)[4], const float* const (&f)[3], const float* v, int n,
                           float opacity, UnderTile& t, int i0) {
  for (int ch = 0; ch < 3; ++ch) {
    float* kp = t.keep[ch] + i0;
    float* lp = t.laid[ch] + i0;
    const float* fc = f[ch];
    const float p = paint[ch];
    for (int k = 0; k < n; ++k) {
      const bool on = v[k] > 0;
      const float e = paint[3] * v[k] * opacity;
      lp[k] = on ? lp[k] + kp[k] * (p * fc[k]) * e : lp[k];
      kp[k] = on ? kp[k] * (1 - e) : kp[k];
    }
  }
  float* ka = t.keep[3] + i0;
  float* la = t.laid[3] + i0;
  for (int k = 0; k < n; ++k) {
    const bool on = v[k] > 0;
    const float e = paint[3] * v[k] * opacity;
    la[k] = on ? la[k] + ka[k] * e : la[k];
    ka[k] = on ? ka[k] * (1 - e) : ka[k];
  }
}

}  // namespace
}  // namespace sl::blend
