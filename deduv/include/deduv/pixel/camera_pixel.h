#pragma once
// One output pixel of the camera effect: the source resampled through the
// held pose (rotation, zoom and shift about the frame centre), then the
// vignette. The CPU rows and the camera kernel both call cameraPixel, so the
// two paths give the same floats. No std::, no allocation.
#include "deduv/hd.h"
#include "deduv/img_desc.h"
#include "deduv/maths.h"
#include "deduv/pixel/camera_blocks.h"
#include "deduv/sampling.h"

namespace deduv {

VELLORA_HD inline float smoothUnit(float t) { return t * t * (3.0f - 2.0f * t); }

// Darkening of the vignette at pixel centre (px, py), 0 .. amount.
VELLORA_HD inline float cameraVignette(const pk::CameraU& c, float px, float py) {
  const float dx = px - c.width * 0.5f;
  const float dy = py - c.height * 0.5f;
  const float r = 2.0f * sqrtf(dx * dx + dy * dy) / sqrtf(c.width * c.width + c.height * c.height);
  const float sa = smoothUnit(clamp01((r - 0.22f) / 0.73f));
  const float sb = smoothUnit(clamp01((r - 0.7f) * 4.0f));
  return (sb + (sa - sb) * c.vignetteSoftness) * c.vignette;
}

// The vignette laid over a sampled colour's four channels: darker, and more
// opaque. One value for all four (a vector on the CPU, where the colour lanes
// take o * (1 - v) and alpha o + (1 - o) * v, each the lone-float operations).
VELLORA_HD VELLORA_INLINE Texel4 vignetteTexel(Texel4 o, float v) {
  const Texel4 one{1.0f, 1.0f, 1.0f, 1.0f}, amount{v, v, v, v};
  const Texel4 dark = o * (one - amount);
  const Texel4 cover = o + (one - o) * amount;
  return Texel4{dark[0], dark[1], dark[2], cover[3]};
}

VELLORA_HD inline Rgba applyVignette(Rgba o, float v) {
  const Texel4 t = vignetteTexel(Texel4{o.r, o.g, o.b, o.a}, v);
  return Rgba{t[0], t[1], t[2], t[3]};
}

// The source point (sx, sy) under output pixel (x, y) through the held pose.
VELLORA_HD inline void cameraSourcePoint(const pk::CameraU& c, int32_t x, int32_t y, float& sx, float& sy) {
  const float dx = (float(x) + 0.5f) - c.centreX;
  const float dy = (float(y) + 0.5f) - c.centreY;
  sx = (dx * c.cosA + dy * c.sinA) * c.zoom + c.centreX - c.offsetX;
  sy = (dy * c.cosA - dx * c.sinA) * c.zoom + c.centreY - c.offsetY;
}

// The source under output pixel (x, y) through the held pose; the source
// repeats its edge pixels outside it (it must have pixels).
VELLORA_HD inline Rgba cameraSample(const pk::CameraU& c, const float* src, const pk::ImgDesc& srcDesc, int32_t x,
                                    int32_t y) {
  float sx, sy;
  cameraSourcePoint(c, x, y, sx, sy);
  return sampleImageBilinear(src, srcDesc, sx, sy);
}

// Pixel (x, y) of the output; a source without pixels gives transparent black.
VELLORA_HD inline Rgba cameraPixel(const pk::CameraU& c, const float* src, const pk::ImgDesc& srcDesc, int32_t x,
                                   int32_t y) {
  if (srcDesc.x1 <= srcDesc.x0 || srcDesc.y1 <= srcDesc.y0) return Rgba{0.0f, 0.0f, 0.0f, 0.0f};  // no pixels
  const Rgba o = cameraSample(c, src, srcDesc, x, y);
  if (!(c.vignette > 0.0f)) return o;
  return applyVignette(o, cameraVignette(c, float(x) + 0.5f, float(y) + 0.5f));
}

}  // namespace deduv
