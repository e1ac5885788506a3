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

VELLORA_HD inline Rgba blurPixel(const pk::BlurU& blur, const float* src, const pk::ImgDesc& win, int32_t x,
                                 int32_t y) {
  const bool vertical = blur.vertical != 0;
  const float k = -1.0f / (2.0f * blur.sigma * blur.sigma);
  const int32_t cx = clampIndex(x, win.x0, win.x1 - 1) - win.x0;
  const int32_t cy = clampIndex(y, win.y0, win.y1 - 1) - win.y0;
  float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f, weights = 0.0f;
  for (int32_t i = -blur.radius; i <= blur.radius; ++i) {
    const float w = expf(float(i) * float(i) * k);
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
  const float n = 1.0f / weights;
  Rgba out{r * n, g * n, b * n, a * n};
  if (vertical && blur.vignette > 0.0f) {
    out = applyVignette(out, float(x) + 0.5f - blur.width / 2.0f, float(y) + 0.5f - blur.height / 2.0f, blur.width,
                        blur.height, blur.vignette, blur.vignetteSoftness);
  }
  return out;
}

}  // namespace deduv
