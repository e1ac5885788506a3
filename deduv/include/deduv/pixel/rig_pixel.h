#pragma once
// One output pixel of each rig image operation, at frame pixel (x, y). The
// CPU rig's row loops and the rig kernels both call these, so the two
// backends agree. Images are float RGBA, premultiplied; reads outside a
// view's data are transparent.
#include <math.h>
#include <stdint.h>

#include "deduv/hd.h"
#include "deduv/maths.h"
#include "deduv/pixel/rig_blocks.h"

namespace deduv {

VELLORA_HD inline Rgba rigZero() { return Rgba{0.0f, 0.0f, 0.0f, 0.0f}; }
VELLORA_HD inline bool rigIsZero(const Rgba& c) { return c.r == 0.0f && c.g == 0.0f && c.b == 0.0f && c.a == 0.0f; }

// The float pixel at (x, y), or transparent outside the data window.
VELLORA_HD inline Rgba rigDirect(const pk::RView& v, int32_t x, int32_t y) {
  if (v.empty || !v.pixels || x < v.x0 || y < v.y0 || x >= v.x0 + v.width || y >= v.y0 + v.height) return rigZero();
  const float* p = v.pixels + ((int64_t)(y - v.y0) * v.width + (x - v.x0)) * 4;
  return Rgba{p[0], p[1], p[2], p[3]};
}

VELLORA_HD inline Rgba rigTexel(const pk::RView& v, int32_t x, int32_t y) {
  const uint8_t* t = v.bake + (int64_t)y * v.bakeStride + (int64_t)x * 4;
  const float k = 1.0f / 255.0f;
  return Rgba{t[0] * k, t[1] * k, t[2] * k, t[3] * k};
}

VELLORA_HD inline int32_t rigEdgeIndex(int32_t i, int32_t n, int32_t mode) {
  if (mode == pk::kEdgeWrap) return ((i % n) + n) % n;
  if (mode == pk::kEdgeDuplicate) return i < 0 ? 0 : (i >= n ? n - 1 : i);
  int32_t m = ((i % (2 * n)) + 2 * n) % (2 * n);
  return m >= n ? 2 * n - 1 - m : m;
}

// Bilinear read at continuous (sx, sy), pixel centres at .5. Whole views
// (a bake, or float data covering the full size) apply the edge mode to
// neighbours outside; partial views skip them.
VELLORA_HD inline Rgba rigSample(const pk::RView& v, float sx, float sy, int32_t edge) {
  if (v.empty || (!v.pixels && !v.bake) || v.width < 1 || v.height < 1) return rigZero();
  const float fx = sx - 0.5f, fy = sy - 0.5f;
  const float flx = floorf(fx), fly = floorf(fy);
  const int32_t X = (int32_t)flx, Y = (int32_t)fly;
  const float wx = fx - flx, wy = fy - fly;
  const bool whole = v.bake || (v.x0 == 0 && v.y0 == 0 && v.width == v.fullWidth && v.height == v.fullHeight);
  const int32_t n = v.bake ? v.fullWidth : v.width;
  Rgba s = rigZero();
  if (whole && (v.fullWidth < 1 || v.fullHeight < 1)) return s;
  (void)n;
  // All four taps inside the data: the same reads, weights and sums in the
  // same order as the loop below, without its tests at every tap.
  const int32_t lx = v.bake ? 0 : v.x0, ly = v.bake ? 0 : v.y0;
  const int32_t hx = v.bake ? v.fullWidth : v.x0 + v.width, hy = v.bake ? v.fullHeight : v.y0 + v.height;
  if (X >= lx && Y >= ly && X < hx - 1 && Y < hy - 1) {
    for (int32_t k = 0; k < 4; ++k) {
      const int32_t cx = X + (k & 1), cy = Y + (k >> 1);
      const float w = ((k & 1) ? wx : 1.0f - wx) * ((k >> 1) ? wy : 1.0f - wy);
      Rgba t;
      if (v.bake) {
        t = rigTexel(v, cx, cy);
      } else {
        const float* p = v.pixels + ((int64_t)(cy - v.y0) * v.width + (cx - v.x0)) * 4;
        t = Rgba{p[0], p[1], p[2], p[3]};
      }
      s.r += w * t.r;
      s.g += w * t.g;
      s.b += w * t.b;
      s.a += w * t.a;
    }
    return s;
  }
  // All four taps outside the data where outside reads as transparent: the
  // loop below would skip every one of them.
  if ((!whole || edge == pk::kEdgeCanvas) && (X < lx - 1 || Y < ly - 1 || X >= hx || Y >= hy)) return s;
  for (int32_t k = 0; k < 4; ++k) {
    int32_t cx = X + (k & 1), cy = Y + (k >> 1);
    const float w = ((k & 1) ? wx : 1.0f - wx) * ((k >> 1) ? wy : 1.0f - wy);
    Rgba t;
    if (whole) {
      if (cx < 0 || cx >= v.fullWidth) {
        if (edge == pk::kEdgeCanvas) continue;
        cx = rigEdgeIndex(cx, v.fullWidth, edge);
      }
      if (cy < 0 || cy >= v.fullHeight) {
        if (edge == pk::kEdgeCanvas) continue;
        cy = rigEdgeIndex(cy, v.fullHeight, edge);
      }
      t = v.bake ? rigTexel(v, cx, cy) : rigDirect(v, cx, cy);
    } else {
      if (cx < v.x0 || cy < v.y0 || cx >= v.x0 + v.width || cy >= v.y0 + v.height) continue;
      t = rigDirect(v, cx, cy);
    }
    s.r += w * t.r;
    s.g += w * t.g;
    s.b += w * t.b;
    s.a += w * t.a;
  }
  return s;
}

// A source as operations read it: bakes through the sampler, floats directly.
VELLORA_HD inline Rgba rigSource(const pk::RView& v, int32_t x, int32_t y) {
  if (v.bake) return rigSample(v, x + 0.5f, y + 0.5f, pk::kEdgeCanvas);
  return rigDirect(v, x, y);
}

// 1 with no mask connected (a non-empty view without data); else the mask's
// alpha (never a bake's), inverted on request.
VELLORA_HD inline float rigMask(const pk::RView& v, int32_t x, int32_t y, int32_t invert) {
  if (!v.empty && !v.pixels && !v.bake) return 1.0f;
  const float a = rigDirect(v, x, y).a;
  return invert ? 1.0f - a : a;
}

VELLORA_HD inline Rgba rigBackPixel(const pk::RBackU& u, const pk::RView& mask, int32_t x, int32_t y) {
  const float m = rigMask(mask, x, y, u.invertMask);
  return Rgba{m * u.red, m * u.green, m * u.blue, m * u.alpha};
}

VELLORA_HD inline Rgba rigRectPixel(const pk::RRectU& u, const pk::RView& mask, int32_t x, int32_t y) {
  float r = minf(u.cornerRadius, minf(u.halfWidth, u.halfHeight));
  if (r < 0.0f) r = 0.0f;
  const float qx = fabsf(x + 0.5f - u.centreX) - (u.halfWidth - r);
  const float qy = fabsf(y + 0.5f - u.centreY) - (u.halfHeight - r);
  const float ox = maxf(qx, 0.0f), oy = maxf(qy, 0.0f);
  const float d = sqrtf(ox * ox + oy * oy) + minf(maxf(qx, qy), 0.0f) - r;
  float m = clamp01(0.5f - d / maxf(2.0f * u.softness, 1.0f));
  if (u.invert) m = 1.0f - m;
  const float t = rigDirect(mask, x, y).a;
  return Rgba{0.0f, 0.0f, 0.0f, t + m - t * m};
}

VELLORA_HD inline Rgba rigBitPixel(const pk::RBitU& u, const pk::RView& src, int32_t x, int32_t y) {
  const float a = rigSource(src, x, y).a;
  return Rgba{0.0f, 0.0f, 0.0f, u.invert ? 1.0f - a : a};
}

VELLORA_HD inline float rigSoftLight(float b, float f) {
  if (f <= 0.5f) return b - (1.0f - 2.0f * f) * b * (1.0f - b);
  const float d = b <= 0.25f ? ((16.0f * b - 12.0f) * b + 4.0f) * b : sqrtf(maxf(b, 0.0f));
  return b + (2.0f * f - 1.0f) * (d - b);
}

VELLORA_HD inline float rigApplyChannel(int32_t mode, float bc, float ba, float fc, float fa, float gain, float k) {
  const float B = ba > 0.0f ? bc / ba : 0.0f;
  const float F = fa > 0.0f ? gain * fc / fa : 0.0f;
  float R;
  if (mode == pk::kApplySoftLight) R = rigSoftLight(B, F);
  else if (mode == pk::kApplyScreen) R = 1.0f - (1.0f - B) * (1.0f - F);
  else R = B * F;
  return ba * (B + (R - B) * k * fa);
}

VELLORA_HD inline Rgba rigMergePixel(const pk::RMergeU& u, const pk::RView& bg, const pk::RView& fg,
                                     const pk::RView& mask, int32_t x, int32_t y) {
  const Rgba b = rigSource(bg, x, y);
  if ((u.applyMode != 0 || u.op != 0) && rigIsZero(b)) return rigZero();
  Rgba f;
  if (u.identity) {
    f = rigDirect(fg, x, y);
  } else {
    const float dx = x + 0.5f - u.centreX, dy = y + 0.5f - u.centreY;
    float fu = (u.cosA * dx + u.sinA * dy) / u.size;
    float fv = (u.cosA * dy - u.sinA * dx) / u.size;
    if (u.flipX) fu = -fu;
    if (u.flipY) fv = -fv;
    f = rigSample(fg, u.fgWidth * 0.5f + fu, u.fgHeight * 0.5f + fv, u.edges);
  }
  if (u.op == 0 && u.applyMode == 0 && rigIsZero(f)) return b;
  const float k = u.blend, g = u.gain;
  Rgba r;
  if (u.applyMode != 0) {
    r.r = rigApplyChannel(u.applyMode, b.r, b.a, f.r, f.a, g, k);
    r.g = rigApplyChannel(u.applyMode, b.g, b.a, f.g, f.a, g, k);
    r.b = rigApplyChannel(u.applyMode, b.b, b.a, f.b, f.a, g, k);
    r.a = b.a;
  } else if (u.op == pk::kOpIn) {
    r.r = b.r + k * (b.a * g * f.r - b.r);
    r.g = b.g + k * (b.a * g * f.g - b.g);
    r.b = b.b + k * (b.a * g * f.b - b.b);
    r.a = b.a + k * (b.a * f.a - b.a);
  } else if (u.op == pk::kOpAtop) {
    r.r = k * b.a * g * f.r + b.r * (1.0f - k * f.a);
    r.g = k * b.a * g * f.g + b.g * (1.0f - k * f.a);
    r.b = k * b.a * g * f.b + b.b * (1.0f - k * f.a);
    r.a = b.a;
  } else if (u.op == pk::kOpMask) {
    r.r = b.r + k * (b.r * f.a - b.r);
    r.g = b.g + k * (b.g * f.a - b.g);
    r.b = b.b + k * (b.b * f.a - b.b);
    r.a = b.a + k * (b.a * f.a - b.a);
  } else {
    r.r = k * g * f.r + b.r * (1.0f - k * f.a);
    r.g = k * g * f.g + b.g * (1.0f - k * f.a);
    r.b = k * g * f.b + b.b * (1.0f - k * f.a);
    r.a = k * f.a + b.a * (1.0f - k * f.a);
  }
  const float m = rigMask(mask, x, y, u.invertMask);
  return Rgba{b.r + m * (r.r - b.r), b.g + m * (r.g - b.g), b.b + m * (r.b - b.b), b.a + m * (r.a - b.a)};
}

VELLORA_HD inline Rgba rigGainPixel(const pk::RGainU& u, const pk::RView& src, const pk::RView& mask, int32_t x,
                                    int32_t y) {
  const Rgba c = rigSource(src, x, y);
  const float k = u.blend * rigMask(mask, x, y, u.invertMask);
  return Rgba{c.r + k * (c.r * u.red - c.r), c.g + k * (c.g * u.green - c.g), c.b + k * (c.b * u.blue - c.b),
              c.a + k * (c.a * u.alpha - c.a)};
}

VELLORA_HD inline Rgba rigCropPixel(const pk::RCropU& u, const pk::RView& src, int32_t x, int32_t y) {
  return rigSample(src, (float)(x + u.offsetX) + 0.5f, (float)(y + u.offsetY) + 0.5f, pk::kEdgeCanvas);
}

VELLORA_HD inline Rgba rigScalePixel(const pk::RScaleU& u, const pk::RView& src, int32_t x, int32_t y) {
  return rigSample(src, (x + 0.5f) / u.scaleX, (y + 0.5f) / u.scaleY, pk::kEdgeCanvas);
}

// Where the corner map reads its source for pixel (x, y); false where the
// pixel is transparent without a read.
VELLORA_HD inline bool rigCornerPoint(const pk::RCornerU& u, const pk::RView& src, int32_t x, int32_t y, float& sx,
                                      float& sy) {
  if (!u.valid) return false;
  const float X = x + 0.5f, Y = y + 0.5f;
  const float w = u.h[6] * X + u.h[7] * Y + u.h[8];
  if (fabsf(w) < 1e-12f) return false;
  const float fu = (u.h[0] * X + u.h[1] * Y + u.h[2]) / w;
  const float fv = (u.h[3] * X + u.h[4] * Y + u.h[5]) / w;
  if (fu < -0.01f || fu > 1.01f || fv < -0.01f || fv > 1.01f) return false;
  sx = fu * src.fullWidth;
  sy = fv * src.fullHeight;
  return true;
}

VELLORA_HD inline Rgba rigCornerPixel(const pk::RCornerU& u, const pk::RView& src, int32_t x, int32_t y) {
  float sx, sy;
  if (!rigCornerPoint(u, src, x, y, sx, sy)) return rigZero();
  return rigSample(src, sx, sy, pk::kEdgeCanvas);
}

VELLORA_HD inline Rgba rigShadowSourcePixel(const pk::RShSrcU& u, const pk::RView& src, int32_t x, int32_t y) {
  const int32_t n = u.factor;
  if (n < 1) return rigZero();
  float sum = 0.0f;
  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = 0; j < n; ++j)
      sum += rigSample(src, (float)(x * n + u.startX + j) + 0.5f - u.shiftX,
                       (float)(y * n + u.startY + i) + 0.5f - u.shiftY, pk::kEdgeCanvas)
                 .a;
  return Rgba{0.0f, 0.0f, 0.0f, sum / (float)(n * n)};
}

// The shadow's two taps along one axis for frame coordinate v: cells i0 and
// i1 of n, weight w on i1; at factor 1 the one clamped cell (w 0).
struct RigShadowTaps {
  int32_t i0, i1;
  float w;
};

VELLORA_HD inline RigShadowTaps rigShadowTaps(int32_t v, int32_t origin, int32_t n, int32_t factor) {
  RigShadowTaps t;
  if (factor <= 1) {
    int32_t i = v - origin;
    i = i < 0 ? 0 : (i >= n ? n - 1 : i);
    t.i0 = t.i1 = i;
    t.w = 0.0f;
    return t;
  }
  const float s = (float)factor;
  const float f = (v - origin + 0.5f) / s - 0.5f;
  int32_t i0 = (int32_t)floorf(f);
  i0 = i0 < 0 ? 0 : (i0 >= n ? n - 1 : i0);
  t.i0 = i0;
  t.i1 = i0 + 1 < n ? i0 + 1 : n - 1;
  t.w = clamp01(f - (float)i0);
  return t;
}

// The shadow's level (before its opacity) at taps tx, ty.
VELLORA_HD inline float rigShadowLevel(const float* shadow, int32_t sw, int32_t factor, const RigShadowTaps& tx,
                                       const RigShadowTaps& ty) {
  if (factor <= 1) return shadow[((int64_t)ty.i0 * sw + tx.i0) * 4 + 3];
  const float wx = tx.w, wy = ty.w;
  const float a00 = shadow[((int64_t)ty.i0 * sw + tx.i0) * 4 + 3], a10 = shadow[((int64_t)ty.i0 * sw + tx.i1) * 4 + 3];
  const float a01 = shadow[((int64_t)ty.i1 * sw + tx.i0) * 4 + 3], a11 = shadow[((int64_t)ty.i1 * sw + tx.i1) * 4 + 3];
  return (a00 * (1.0f - wx) + a10 * wx) * (1.0f - wy) + (a01 * (1.0f - wx) + a11 * wx) * wy;
}

// Whether the block draws a shadow from these pixels.
VELLORA_HD inline bool rigHasShadow(const pk::RShCompU& u, const float* shadow) {
  return u.hasShadow && shadow && u.shadowWidth > 0 && u.shadowHeight > 0;
}

// The card b with the shadow's level l (after its opacity) under it and the
// foreground g (the tape layer) over it.
VELLORA_HD inline Rgba rigShadowCompositeOf(const pk::RShCompU& u, const Rgba& b, float l, const Rgba& g) {
  if (u.hasForeground && l > 0.0f) l *= 1.0f - clamp01(g.a / maxf(u.fade, 0.000001f));
  const float a1 = b.a + (1.0f - b.a) * l;
  Rgba out{b.r, b.g, b.b, a1};
  if (u.hasForeground) {
    const float k = u.fgOpacity * g.a;
    out.r = u.fgOpacity * g.r + (1.0f - k) * b.r;
    out.g = u.fgOpacity * g.g + (1.0f - k) * b.g;
    out.b = u.fgOpacity * g.b + (1.0f - k) * b.b;
    out.a = (1.0f - k) * a1 + k;
  }
  return out;
}

VELLORA_HD inline Rgba rigShadowCompositePixel(const pk::RShCompU& u, const pk::RView& base, const float* shadow,
                                               const pk::RView& fg, int32_t x, int32_t y) {
  const Rgba b = rigDirect(base, x, y);
  float l = 0.0f;
  if (rigHasShadow(u, shadow)) {
    const RigShadowTaps tx = rigShadowTaps(x, u.shadowX0, u.shadowWidth, u.factor);
    const RigShadowTaps ty = rigShadowTaps(y, u.shadowY0, u.shadowHeight, u.factor);
    l = rigShadowLevel(shadow, u.shadowWidth, u.factor, tx, ty);
    l *= u.shadowOpacity;
  }
  const Rgba g = u.hasForeground ? rigDirect(fg, x, y) : rigZero();
  return rigShadowCompositeOf(u, b, l, g);
}

// One box pass of radius r over n samples `step` floats apart; samples
// outside count as 0 and the divisor stays 2r + 1, so edges fade out.
VELLORA_HD inline void rigBoxPass(const float* src, float* dst, int32_t n, int64_t step, int32_t r) {
  if (r <= 0) {
    for (int32_t i = 0; i < n; ++i) dst[i * step] = src[i * step];
    return;
  }
  const float inv = 1.0f / (float)(2 * r + 1);
  double sum = 0.0;
  for (int32_t i = 0; i <= r && i < n; ++i) sum += src[i * step];
  for (int32_t i = 0; i < n; ++i) {
    dst[i * step] = (float)(sum * inv);
    const int32_t leave = i - r, enter = i + r + 1;
    if (leave >= 0) sum -= src[leave * step];
    if (enter < n) sum += src[enter * step];
  }
}

}  // namespace deduv
