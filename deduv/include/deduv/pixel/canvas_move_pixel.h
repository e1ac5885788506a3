#pragma once
// One output pixel of the canvas move: the frame swung about its centre,
// wrapped onto one endless sheet on the background layer, the outgoing (From)
// and incoming (To) screens each shifted by their tap offsets, split by a soft
// seam and averaged over the motion-blur taps. The CPU rows and the
// canvas-move kernel both call canvasMovePixel. No std::, no allocation.
#include "deduv/hd.h"
#include "deduv/img_desc.h"
#include "deduv/maths.h"
#include "deduv/pixel/camera_blocks.h"
#include "deduv/sampling.h"

namespace deduv {

// Grey of the flat deduv laid under a draft frame.
inline constexpr float kCanvasDraftGrey = 0.9398f;

// c taken into [0, n) with a positive remainder; most taps are inside already.
VELLORA_HD inline int32_t wrapInto(int32_t c, int32_t n) {
  if (uint32_t(c) < uint32_t(n)) return c;
  return ((c % n) + n) % n;
}

// Where a source of iw x ih pixels stretched over the W x H frame is read at
// frame point (x, y): its texel grid point (fx, fy), texel centres at whole
// numbers.
VELLORA_HD inline void frameScaledPoint(int32_t iw, int32_t ih, float x, float y, float w, float h, float& fx,
                                        float& fy) {
  fx = float(iw) * x / w - 0.5f;
  fy = float(ih) * y / h - 0.5f;
}

// A texel grid point (fx, fy) split into its first tap's column and row
// (fi, fj, whole numbers) and the blend weights (tx, ty) towards the next.
VELLORA_HD VELLORA_INLINE void frameGridSplit(float fx, float fy, float& fi, float& fj, float& tx, float& ty) {
  fi = floorf(fx);
  fj = floorf(fy);
  tx = fx - fi;
  ty = fy - fj;
}

// The blend of a grid read's four corners: c00, c10 on the first row, c01, c11 on the next.
VELLORA_HD VELLORA_INLINE Texel4 frameGridBlend(Texel4 c00, Texel4 c10, Texel4 c01, Texel4 c11, float tx, float ty) {
  return lerp4(lerp4(c00, c10, tx), lerp4(c01, c11, tx), ty);
}

// The bilinear read of sampleFrameScaled at texel grid point (fx, fy).
VELLORA_HD inline Rgba sampleFrameGrid(const float* px, const pk::ImgDesc& d, float fx, float fy, bool wrap) {
  Rgba out{0.0f, 0.0f, 0.0f, 0.0f};
  const int32_t iw = d.x1 - d.x0;
  const int32_t ih = d.y1 - d.y0;
  if (iw <= 0 || ih <= 0) return out;
  // Also catches NaN: such a point has no pixel.
  if (!(fabsf(fx) < 1.0e9f) || !(fabsf(fy) < 1.0e9f)) return out;
  float fi, fj, tx, ty;
  frameGridSplit(fx, fy, fi, fj, tx, ty);
  const int32_t ci = truncInt(fi), rj = truncInt(fj);
  // Columns and rows of the four taps, worked out once per axis.
  int32_t c0 = ci, c1 = ci + 1, r0 = rj, r1 = rj + 1;
  bool c0in = true, c1in = true, r0in = true, r1in = true;
  if (wrap) {
    c0 = wrapInto(c0, iw);
    c1 = wrapInto(c1, iw);
    r0 = wrapInto(r0, ih);
    r1 = wrapInto(r1, ih);
  } else {
    c0in = c0 >= 0 && c0 < iw;
    c1in = c1 >= 0 && c1 < iw;
    r0in = r0 >= 0 && r0 < ih;
    r1in = r1 >= 0 && r1 < ih;
  }
  const float* row0 = r0in ? px + ptrdiff_t(r0) * d.stride : px;  // never outside the image
  const float* row1 = r1in ? px + ptrdiff_t(r1) * d.stride : px;
  // Each corner's four channels as one value (a vector on the CPU; each lane
  // gets lerpf's operations), transparent where the corner is outside.
  const Texel4 none{};
  const Texel4 c00 = (r0in && c0in) ? texel4(row0 + ptrdiff_t(c0) * 4) : none;
  const Texel4 c10 = (r0in && c1in) ? texel4(row0 + ptrdiff_t(c1) * 4) : none;
  const Texel4 c01 = (r1in && c0in) ? texel4(row1 + ptrdiff_t(c0) * 4) : none;
  const Texel4 c11 = (r1in && c1in) ? texel4(row1 + ptrdiff_t(c1) * 4) : none;
  const Texel4 v = frameGridBlend(c00, c10, c01, c11, tx, ty);
  out.r = v[0];
  out.g = v[1];
  out.b = v[2];
  out.a = v[3];
  return out;
}

// A source stretched over the W x H frame, sampled bilinearly at frame point
// (x, y). With wrap the source repeats; without, it is transparent outside.
VELLORA_HD inline Rgba sampleFrameScaled(const float* px, const pk::ImgDesc& d, float x, float y, float w, float h,
                                         bool wrap) {
  const int32_t iw = d.x1 - d.x0;
  const int32_t ih = d.y1 - d.y0;
  if (iw <= 0 || ih <= 0) return Rgba{0.0f, 0.0f, 0.0f, 0.0f};
  float fx, fy;
  frameScaledPoint(iw, ih, x, y, w, h, fx, fy);
  return sampleFrameGrid(px, d, fx, fy, wrap);
}

VELLORA_HD inline void addTo(Rgba& sum, const Rgba& c) {
  sum.r += c.r;
  sum.g += c.g;
  sum.b += c.b;
  sum.a += c.a;
}

// Where output pixel (x, y) lies on the sheet, (sx, sy), and the shares of
// the From and To screens there; false when no tap is read (outside the
// frame without the wrap).
VELLORA_HD inline bool canvasMovePoint(const pk::CanvasMoveU& m, int32_t x, int32_t y, float& sx, float& sy,
                                       float& wFrom, float& wTo) {
  const float w = m.width;
  const float h = m.height;
  const float px = float(x) + 0.5f;
  const float py = float(y) + 0.5f;
  const float dx = px - w * 0.5f;
  const float dy = py - h * 0.5f;
  // Locals written back once at the end: the CPU rows' loop of these then
  // has no conditional stores and vectorises.
  float ax = dx * m.cosSwing + dy * m.sinSwing + w * 0.5f;
  float ay = dy * m.cosSwing - dx * m.sinSwing + h * 0.5f;
  if (m.wrapFrame != 0) {
    ax = ax - floorf(ax / w) * w;
    ay = ay - floorf(ay / h) * h;
  }
  float from = 1.0f, to = 1.0f;
  if (m.seam != 0) {
    // To lies on the side the sheet travels towards.
    const float s = (ax - m.splitX) * m.directionX + (ay - m.splitY) * m.directionY + 0.5f;
    to = clamp01(s);
    from = 1.0f - to;
  }
  sx = ax;
  sy = ay;
  wFrom = from;
  wTo = to;
  const bool inside = (ax >= 0.0f) & (ay >= 0.0f) & (ax <= w) & (ay <= h);  // false for NaN
  return (m.wrapFrame != 0) | inside;
}

// The motion-blur taps used, 1 .. kCanvasMaxTaps.
VELLORA_HD inline int32_t canvasMoveTaps(const pk::CanvasMoveU& m) {
  const int32_t n = m.tapCount;
  return n < 1 ? 1 : (n > pk::kCanvasMaxTaps ? pk::kCanvasMaxTaps : n);
}

// The pixel from the summed taps of both screens: their average, split by
// the shares, over the draft grey.
VELLORA_HD inline Rgba canvasMoveFinish(const pk::CanvasMoveU& m, const Rgba& sumFrom, const Rgba& sumTo, float wFrom,
                                        float wTo, int32_t n) {
  const float count = float(n);
  Rgba o;
  o.r = (sumFrom.r * wFrom + sumTo.r * wTo) / count;
  o.g = (sumFrom.g * wFrom + sumTo.g * wTo) / count;
  o.b = (sumFrom.b * wFrom + sumTo.b * wTo) / count;
  o.a = (sumFrom.a * wFrom + sumTo.a * wTo) / count;
  if (m.draft != 0) {
    const float under = 1.0f - o.a;
    o.r += m.deduvFill * kCanvasDraftGrey * under;
    o.g += m.deduvFill * kCanvasDraftGrey * under;
    o.b += m.deduvFill * kCanvasDraftGrey * under;
    o.a = m.deduvFill * under + o.a;
  }
  return o;
}

// Pixel (x, y) of the output.
VELLORA_HD inline Rgba canvasMovePixel(const pk::CanvasMoveU& m, const float* from, const pk::ImgDesc& fromDesc,
                                       const float* to, const pk::ImgDesc& toDesc, int32_t x, int32_t y) {
  float sx, sy, wFrom, wTo;
  const bool active = canvasMovePoint(m, x, y, sx, sy, wFrom, wTo);
  const int32_t n = canvasMoveTaps(m);
  Rgba sumFrom{0.0f, 0.0f, 0.0f, 0.0f};
  Rgba sumTo{0.0f, 0.0f, 0.0f, 0.0f};
  if (active) {
    const float w = m.width;
    const float h = m.height;
    const bool wrap = m.wrapSample != 0;
    for (int32_t i = 0; i < n; ++i) {
      if (wFrom > 0.0f)
        addTo(sumFrom, sampleFrameScaled(from, fromDesc, sx - m.fromTaps[2 * i], sy - m.fromTaps[2 * i + 1], w, h,
                                         wrap));
      if (wTo > 0.0f)
        addTo(sumTo, sampleFrameScaled(to, toDesc, sx - m.toTaps[2 * i], sy - m.toTaps[2 * i + 1], w, h, wrap));
    }
  }
  return canvasMoveFinish(m, sumFrom, sumTo, wFrom, wTo, n);
}

}  // namespace deduv
