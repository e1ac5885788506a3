#pragma once
// One output pixel of the element move: the average of up to nine affine
// taps into the finished frame, each a bilinear read in which texels outside
// the drawn window count as transparent. The CPU rows and the GPU kernel
// include this: inline, no allocation, no host-only calls.
#include <stdint.h>

#include <cmath>

#include "deduv/element_blocks.h"
#include "deduv/hd.h"
#include "deduv/sampling.h"

namespace deduv {

// The drawn window x0..x1 by y0..y1 (ends exclusive); pixel (x, y) starts at
// float (y - y0) * stride + (x - x0) * 4 of pixels.
struct MoveWindow {
  const float* pixels;
  int32_t x0, y0, x1, y1;
  int32_t stride;  // floats per row
};

// The four channels as one value (a vector on the CPU), each lane the
// operations a lone float would get. kInside: the caller knows the texel lies
// in the window.
template <bool kInside = false>
VELLORA_HD VELLORA_INLINE void moveAddTexel(const MoveWindow& w, int32_t x, int32_t y, float weight, Texel4& sum) {
  if (!kInside && (x < w.x0 || x >= w.x1 || y < w.y0 || y >= w.y1)) return;
  const float* p = w.pixels + int64_t(y - w.y0) * w.stride + int64_t(x - w.x0) * 4;
  sum = sum + texel4(p) * weight;
}

// Writes the moved pixel (x, y) into out[0..3]. kInside: the caller knows
// every texel the taps read lies in the window (the CPU rows test a run's
// ends); the pixel is the same either way.
template <bool kInside = false>
VELLORA_HD inline void movePixel(const pka::MoveU& u, const MoveWindow& src, int32_t x, int32_t y, float* out) {
  Texel4 sum = Texel4{};
  if (u.count < 1) {
    out[0] = out[1] = out[2] = out[3] = 0.0f;
    return;
  }
  const float X = float(x) + 0.5f, Y = float(y) + 0.5f;
  const int32_t n = u.count < 9 ? u.count : 9;
  for (int32_t i = 0; i < n; ++i) {
    const pka::MoveTap& t = u.taps[i];
    if (t.hidden != 0) continue;
    const float sx = t.xx * X + t.xy * Y + t.tx - 0.5f;
    const float sy = t.yx * X + t.yy * Y + t.ty - 0.5f;
    if (!(sx > -2.0f && sx < 1.0e8f && sy > -2.0f && sy < 1.0e8f)) continue;  // far outside, or NaN
    const float fx = floorf(sx), fy = floorf(sy);
    const float ax = sx - fx, ay = sy - fy;
    const int32_t ix = truncInt(fx), iy = truncInt(fy);
    moveAddTexel<kInside>(src, ix, iy, (1.0f - ax) * (1.0f - ay), sum);
    moveAddTexel<kInside>(src, ix + 1, iy, ax * (1.0f - ay), sum);
    moveAddTexel<kInside>(src, ix, iy + 1, (1.0f - ax) * ay, sum);
    moveAddTexel<kInside>(src, ix + 1, iy + 1, ax * ay, sum);
  }
  const float inv = 1.0f / float(n);
  out[0] = sum[0] * inv;
  out[1] = sum[1] * inv;
  out[2] = sum[2] * inv;
  out[3] = sum[3] * inv;
}

}  // namespace deduv
