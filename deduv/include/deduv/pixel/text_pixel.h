#pragma once
// One output pixel of the text card composite: the card picture moved into
// place by the inverse placement and sampled bilinearly (transparent past its
// border), then up to two screen-aligned label layers laid over it. The CPU
// rows (TextFrame::compositeOnto) and velloraTextKernel include this; no C++
// library, no allocation. Rows are bottom-up; four floats a pixel, premultiplied.
#include <stddef.h>
#include <stdint.h>

#include <cmath>

#include "deduv/hd.h"
#include "deduv/maths.h"
#include "deduv/pixel/text_blocks.h"

namespace deduv {

// Adds weight times the picture's pixel (c, r) when it lies in the picture.
VELLORA_HD VELLORA_INLINE void vtTap(const pk::VtComposeU& u, const float* picture, int32_t c, int32_t r, float w,
                                     Rgba& acc) {
  if (c < 0 || c >= u.srcW || r < 0 || r >= u.srcH) return;
  const float* p = picture + (ptrdiff_t(r) * u.srcW + c) * 4;
  acc.r += w * p[0];
  acc.g += w * p[1];
  acc.b += w * p[2];
  acc.a += w * p[3];
}

// A cell whose four taps all lie inside the picture: p0 its top-left pixel,
// p1 the one below it. The same sums in the same order as four vtTap calls
// from zero, without the tests.
VELLORA_HD VELLORA_INLINE Rgba vtCell(const float* p0, const float* p1, float w00, float w10, float w01, float w11) {
  Rgba acc{0.0f, 0.0f, 0.0f, 0.0f};
  acc.r = ((acc.r + w00 * p0[0]) + w10 * p0[4]) + w01 * p1[0];
  acc.g = ((acc.g + w00 * p0[1]) + w10 * p0[5]) + w01 * p1[1];
  acc.b = ((acc.b + w00 * p0[2]) + w10 * p0[6]) + w01 * p1[2];
  acc.a = ((acc.a + w00 * p0[3]) + w10 * p0[7]) + w01 * p1[3];
  acc.r = acc.r + w11 * p1[4];
  acc.g = acc.g + w11 * p1[5];
  acc.b = acc.b + w11 * p1[6];
  acc.a = acc.a + w11 * p1[7];
  return acc;
}

// Lays layer pixel p over acc (premultiplied "over").
VELLORA_HD VELLORA_INLINE void vtOver(const float* p, Rgba& acc) {
  const float k = 1.0f - p[3];
  acc.r = acc.r * k + p[0];
  acc.g = acc.g * k + p[1];
  acc.b = acc.b * k + p[2];
  acc.a = acc.a * k + p[3];
}

// picture: srcW x srcH pixels (may be null when hasImage is 0); layers may be null.
VELLORA_HD inline Rgba vtComposePixel(const pk::VtComposeU& u, const float* picture, const float* layer0,
                                      const float* layer1, int32_t x, int32_t y) {
  Rgba acc{0.0f, 0.0f, 0.0f, 0.0f};
  if (u.hasImage != 0 && picture && x >= u.boundX0 && x < u.boundX1 && y >= u.boundY0 && y < u.boundY1) {
    const float fx = float(x) + 0.5f - u.tx, fy = float(y) + 0.5f - u.ty;
    const float sx = u.inv00 * fx + u.inv01 * fy - 0.5f, sy = u.inv10 * fx + u.inv11 * fy - 0.5f;
    const float fix = floorf(sx), fiy = floorf(sy);
    const float ax = sx - fix, ay = sy - fiy;
    // Far-off positions (a nearly flat placement) stay far off without overflowing.
    const int32_t c = int32_t(fminf(fmaxf(fix, -1.0e9f), 1.0e9f)) - u.srcX0;
    const int32_t r = int32_t(fminf(fmaxf(fiy, -1.0e9f), 1.0e9f)) - u.srcY0;
    const float w00 = (1.0f - ax) * (1.0f - ay), w10 = ax * (1.0f - ay);
    const float w01 = (1.0f - ax) * ay, w11 = ax * ay;
    if (c >= 0 && r >= 0 && c + 1 < u.srcW && r + 1 < u.srcH) {
      const float* p0 = picture + (ptrdiff_t(r) * u.srcW + c) * 4;
      acc = vtCell(p0, p0 + ptrdiff_t(u.srcW) * 4, w00, w10, w01, w11);
    } else {
      vtTap(u, picture, c, r, w00, acc);
      vtTap(u, picture, c + 1, r, w10, acc);
      vtTap(u, picture, c, r + 1, w01, acc);
      vtTap(u, picture, c + 1, r + 1, w11, acc);
    }
  }
  const float* layers[2] = {layer0, layer1};
  for (int32_t i = 0; i < 2 && i < u.layerCount; ++i) {
    if (!layers[i] || u.layerW[i] <= 0 || u.layerH[i] <= 0) break;
    const int32_t lx = x - u.layerX0[i], ly = y - u.layerY0[i];
    if (lx >= 0 && lx < u.layerW[i] && ly >= 0 && ly < u.layerH[i])
      vtOver(layers[i] + (ptrdiff_t(ly) * u.layerW[i] + lx) * 4, acc);
  }
  return acc;
}

}  // namespace deduv
