#pragma once
// One tap row or column of the separable background blur; the column pass
// also puts the vignette back on. Kernels include this too.
#include <stdint.h>

#include <cmath>

#include "deduv/hd.h"
#include "deduv/img_desc.h"
#include "deduv/maths.h"
#include "deduv/sampling.h"
#include "deduv/scene_blocks.h"
#include "deduv/scene_pixel.h"

namespace deduv {

// Tap weights computed per pixel (kernels).
struct BlurWeightsInline {
  float k;
  VELLORA_HD float operator()(int32_t i) const { return expf(float(i) * float(i) * k); }
};

// Tap weights from a table of 2 * radius + 1 entries filled once per pass
// (blurWeights below), so a pixel pays no exponentials.
struct BlurWeightsTable {
  const float* w;
  int32_t radius;
  VELLORA_HD float operator()(int32_t i) const { return w[i + radius]; }
};

VELLORA_HD inline float blurFalloff(const pk::BlurU& blur) { return -1.0f / (2.0f * blur.sigma * blur.sigma); }

// Fills out[0 .. 2 * radius] with the tap weights the kernel form computes.
inline void blurWeights(const pk::BlurU& blur, float* out) {
  const BlurWeightsInline inline_{blurFalloff(blur)};
  for (int32_t i = -blur.radius; i <= blur.radius; ++i) out[i + blur.radius] = inline_(i);
}

// Same taps, same order of summation whichever weights are used.
template <class Weights>
VELLORA_HD inline Rgba blurPixelWith(const pk::BlurU& blur, const Weights& weightOf, const float* src,
                                     const pk::ImgDesc& win, int32_t x, int32_t y) {
  const bool vertical = blur.vertical != 0;
  const int32_t cx = clampIndex(x, win.x0, win.x1 - 1) - win.x0;
  const int32_t cy = clampIndex(y, win.y0, win.y1 - 1) - win.y0;
#if defined(__GNUC__) && !defined(__CUDACC__) && !defined(__clang__)
  // The four channels side by side in one register: each lane does the same
  // multiply and add, in the same order, as the scalar form below.
  typedef float Lanes __attribute__((vector_size(16), aligned(4), may_alias));
  Lanes sum = {0.0f, 0.0f, 0.0f, 0.0f};
  float weights = 0.0f;
  for (int32_t i = -blur.radius; i <= blur.radius; ++i) {
    const float w = weightOf(i);
    int32_t tx = cx, ty = cy;
    if (vertical) ty = clampIndex(y + i, win.y0, win.y1 - 1) - win.y0;
    else tx = clampIndex(x + i, win.x0, win.x1 - 1) - win.x0;
    const Lanes p = *reinterpret_cast<const Lanes*>(src + ptrdiff_t(ty) * win.stride + ptrdiff_t(tx) * 4);
    sum += w * p;
    weights += w;
  }
  const float r = sum[0], g = sum[1], b = sum[2], a = sum[3];
#else
  float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f, weights = 0.0f;
  for (int32_t i = -blur.radius; i <= blur.radius; ++i) {
    const float w = weightOf(i);
    int32_t tx = cx, ty = cy;
    if (vertical) ty = clampIndex(y + i, win.y0, win.y1 - 1) - win.y0;
    else tx = clampIndex(x + i, win.x0, win.x1 - 1) - win.x0;
    const float* p = src + ptrdiff_t(ty) * win.stride + ptrdiff_t(tx) * 4;
    r += w * p[0];
    g += w * p[1];
    b += w * p[2];
    a += w * p[3];
    weights += w;
  }
#endif
  const float n = 1.0f / weights;
  Rgba out{r * n, g * n, b * n, a * n};
  if (vertical && blur.vignette > 0.0f) {
    out = applyVignette(out, float(x) + 0.5f - blur.width / 2.0f, float(y) + 0.5f - blur.height / 2.0f, blur.width,
                        blur.height, blur.vignette, blur.vignetteSoftness);
  }
  return out;
}

VELLORA_HD inline Rgba blurPixel(const pk::BlurU& blur, const float* src, const pk::ImgDesc& win, int32_t x,
                                 int32_t y) {
  return blurPixelWith(blur, BlurWeightsInline{blurFalloff(blur)}, src, win, x, y);
}

}  // namespace deduv
