// CPU rows of the camera and canvas-move effects: one pixel function per
// effect over the window's rows on the worker pool.
#include <algorithm>
#include <cstdint>

#include "deduv/camera.h"
#include "deduv/pixel/camera_pixel.h"
#include "deduv/pixel/canvas_move_pixel.h"
#include "deduv/row_clones.h"
#include "deduv/worker_pool.h"

namespace deduv {

namespace {

// The window cut to the output image: nothing is written outside either.
RenderRect clipTo(const RenderRect& r, const ImageWindow& w) {
  return RenderRect{std::max(r.x0, w.x0), std::max(r.y0, w.y0), std::min(r.x1, w.x1), std::min(r.y1, w.y1)};
}

void store(float* p, const Rgba& c) {
  p[0] = c.r;
  p[1] = c.g;
  p[2] = c.b;
  p[3] = c.a;
}

void store4(float* p, Texel4 c) { __builtin_memcpy(p, &c, sizeof c); }

float* rowStart(const ImageWindow& w, int32_t x, int32_t y) {
  return w.pixels + ptrdiff_t(y - w.y0) * w.stride + ptrdiff_t(x - w.x0) * 4;
}

// Clears the rect: what a source without pixels gives.
void clearRect(const ImageWindow& out, const RenderRect& r, WorkerPool& pool) {
  pool.parallelFor(r.y0, r.y1, [&](int32_t lo, int32_t hi) {
    for (int32_t y = lo; y < hi; ++y) std::fill_n(rowStart(out, r.x0, y), size_t(r.x1 - r.x0) * 4, 0.0f);
  });
}

bool empty(const SourceView& v) { return !v.pixels || v.desc.x0 >= v.desc.x1 || v.desc.y0 >= v.desc.y1; }

// Whether every texel offset of an image (in floats from its first pixel,
// either sign) fits in 32 bits: the runs work them out four or eight at a
// time in 32-bit lanes. Larger images take the pixel functions one by one.
bool offsetsFit(const pk::ImgDesc& d) {
  const int64_t stride = d.stride < 0 ? -int64_t(d.stride) : int64_t(d.stride);
  return int64_t(d.y1 - d.y0) * stride + int64_t(d.x1 - d.x0) * 4 <= int64_t(INT32_MAX);
}

constexpr int32_t kCanvasRun = 64;

// Where one screen's reads land over a run, per tap and pixel: the offset of
// the first of the four texels, the blend weights, and whether all four are
// inside the source (else the read is sampleFrameGrid whole).
struct CanvasReads {
  int32_t at[pk::kCanvasMaxTaps][kCanvasRun];
  float tx[pk::kCanvasMaxTaps][kCanvasRun], ty[pk::kCanvasMaxTaps][kCanvasRun];
  int32_t inside[pk::kCanvasMaxTaps][kCanvasRun];
};

// One screen's taps summed, in tap order as canvasMovePixel sums them, for the
// pixels lo .. hi - 1 of a run that read it (need); the other sums are zero.
// Where every tap lands comes first, in loops of plain arithmetic that
// vectorise (the divisions eight at a time); then each pixel's reads, its
// sum held in one vector. A read whose four taps are inside the source is
// sampleFrameGrid with every tap a texel, with or without the wrap.
VELLORA_INLINE void sumScreen(const float* px, const pk::ImgDesc& d, const float* taps, int32_t count, float w,
                              float h, bool wrap, const float* sx, const float* sy, const int32_t* need, int32_t lo,
                              int32_t hi, Texel4* sum) {
  CanvasReads reads;
  int32_t allInside[kCanvasRun];
  const int32_t iw = d.x1 - d.x0, ih = d.y1 - d.y0;
  const int32_t stride = d.stride;
  for (int32_t t = 0; t < count; ++t) {
    const float tapX = taps[2 * t], tapY = taps[2 * t + 1];
    int32_t* at = reads.at[t];
    float* tx = reads.tx[t];
    float* ty = reads.ty[t];
    int32_t* inside = reads.inside[t];
    for (int32_t i = lo; i < hi; ++i) {
      float gx, gy, fi, fj;
      frameScaledPoint(iw, ih, sx[i] - tapX, sy[i] - tapY, w, h, gx, gy);
      frameGridSplit(gx, gy, fi, fj, tx[i], ty[i]);
      // Bitwise ands and selects: no branch, so the loop vectorises.
      const bool finite = (fabsf(gx) < 1.0e9f) & (fabsf(gy) < 1.0e9f);
      const int32_t c = int32_t(finite ? fi : -1.0f), r = int32_t(finite ? fj : -1.0f);
      const bool in = (c >= 0) & (c < iw - 1) & (r >= 0) & (r < ih - 1);
      inside[i] = in;
      at[i] = (in ? r : 0) * stride + (in ? c : 0) * 4;
    }
  }
  // Pixels whose every read is straight take the loop without tests.
  const int32_t* all = reads.inside[0];
  if (count > 1) {
    for (int32_t i = lo; i < hi; ++i) allInside[i] = reads.inside[0][i];
    for (int32_t t = 1; t < count; ++t)
      for (int32_t i = lo; i < hi; ++i) allInside[i] &= reads.inside[t][i];
    all = allInside;
  }
  const ptrdiff_t down = d.stride;
  auto straight = [&](int32_t t, int32_t i) {
    const float* q = px + ptrdiff_t(reads.at[t][i]);
    return frameGridBlend(texel4(q), texel4(q + 4), texel4(q + down), texel4(q + down + 4), reads.tx[t][i],
                          reads.ty[t][i]);
  };
  for (int32_t i = lo; i < hi; ++i) {
    Texel4 s{0.0f, 0.0f, 0.0f, 0.0f};
    if (need[i] && all[i]) {
      if (count == 1) {  // no motion blur: one read, no loop
        s = s + straight(0, i);
      } else {
        for (int32_t t = 0; t < count; ++t) s = s + straight(t, i);
      }
    } else if (need[i]) {
      for (int32_t t = 0; t < count; ++t) {
        if (reads.inside[t][i]) {
          s = s + straight(t, i);
        } else {
          float gx, gy;
          frameScaledPoint(iw, ih, sx[i] - taps[2 * t], sy[i] - taps[2 * t + 1], w, h, gx, gy);
          const Rgba c = sampleFrameGrid(px, d, gx, gy, wrap);
          s = s + Texel4{c.r, c.g, c.b, c.a};
        }
      }
    }
    sum[i] = s;
  }
}

// The sums of one screen over a run: zero where no pixel reads it.
VELLORA_INLINE void screenSums(const SourceView& v, const float* taps, int32_t count, float w, float h,
                               bool wrap, const float* sx, const float* sy, const int32_t* need, int32_t n,
                               Texel4* sum) {
  int32_t readers = 0;
  for (int32_t i = 0; i < n; ++i) readers += need[i];
  int32_t lo = 0, hi = 0;
  if (readers > 0) {
    hi = n;
    while (!need[lo]) ++lo;
    while (!need[hi - 1]) --hi;
  }
  for (int32_t i = 0; i < lo; ++i) sum[i] = Texel4{0.0f, 0.0f, 0.0f, 0.0f};
  for (int32_t i = hi; i < n; ++i) sum[i] = Texel4{0.0f, 0.0f, 0.0f, 0.0f};
  if (readers == 0) return;
  sumScreen(v.pixels, v.desc, taps, count, w, h, wrap, sx, sy, need, lo, hi, sum);
}

// canvasMovePixel over pixels x0 .. x1 - 1 of row y, in runs.
VELLORA_ROW_CLONES VELLORA_FLATTEN void canvasMoveRun(const pk::CanvasMoveU& block, SourceView a, SourceView b,
                                                      float* p, int32_t x0, int32_t x1, int32_t y) {
  const pk::CanvasMoveU m = block;  // local: its fields may be read ahead, and output stores cannot alias it
  constexpr int32_t kRun = kCanvasRun;
  float sx[kRun], sy[kRun], wFrom[kRun], wTo[kRun];
  int32_t needFrom[kRun], needTo[kRun];
  Texel4 sumFrom[kRun], sumTo[kRun];
  const int32_t taps = canvasMoveTaps(m);
  const bool wrap = m.wrapSample != 0;
  // A screen without pixels reads as zero: canvasMovePixel's sum stays zero.
  const bool readFrom = !empty(a), readTo = !empty(b);
  if (!offsetsFit(a.desc) || !offsetsFit(b.desc)) {
    for (int32_t x = x0; x < x1; ++x, p += 4) store(p, canvasMovePixel(m, a.pixels, a.desc, b.pixels, b.desc, x, y));
    return;
  }
  for (int32_t xa = x0; xa < x1; xa += kRun) {
    const int32_t n = std::min(kRun, x1 - xa);
    for (int32_t i = 0; i < n; ++i) {
      const bool active = canvasMovePoint(m, xa + i, y, sx[i], sy[i], wFrom[i], wTo[i]);
      needFrom[i] = readFrom & active & (wFrom[i] > 0.0f);
      needTo[i] = readTo & active & (wTo[i] > 0.0f);
    }
    screenSums(a, m.fromTaps, taps, m.width, m.height, wrap, sx, sy, needFrom, n, sumFrom);
    screenSums(b, m.toTaps, taps, m.width, m.height, wrap, sx, sy, needTo, n, sumTo);
    for (int32_t i = 0; i < n; ++i, p += 4) {
      const Texel4 f = sumFrom[i], t = sumTo[i];
      store(p, canvasMoveFinish(m, Rgba{f[0], f[1], f[2], f[3]}, Rgba{t[0], t[1], t[2], t[3]}, wFrom[i], wTo[i],
                                taps));
    }
  }
}

// cameraPixel over the n pixels of row y from x: the vignette and the source
// points and taps of the samples first, in loops of plain arithmetic that
// vectorise (each tap pair as the offset of its first tap on each row and the
// step to the second column: imageBilinearTaps' offsets), then the reads.
VELLORA_INLINE void cameraRun(const pk::CameraU& b, const pk::ImgDesc& d, const float* pixels, float* p, int32_t x,
                              int32_t n, int32_t y, bool vignette) {
  constexpr int32_t kRun = 64;
  float shade[kRun], tx[kRun], ty[kRun];
  int32_t onA[kRun], onB[kRun], step[kRun];
  const float py = float(y) + 0.5f;
  const int32_t stride = d.stride;
  auto point = [&](int32_t i) {
    float sx, sy;
    cameraSourcePoint(b, x + i, y, sx, sy);
    int32_t ca, cb, ra, rb;
    imageBilinearPoint(d, sx, sy, ca, cb, ra, rb, tx[i], ty[i]);
    onA[i] = ra * stride + ca * 4;
    onB[i] = rb * stride + ca * 4;
    step[i] = (cb - ca) * 4;
  };
  if (vignette) {
    for (int32_t i = 0; i < n; ++i) {
      shade[i] = cameraVignette(b, float(x + i) + 0.5f, py);
      point(i);
    }
  } else {
    for (int32_t i = 0; i < n; ++i) point(i);
  }
  for (int32_t i = 0; i < n; ++i, p += 4) {
    const ptrdiff_t a = onA[i], c = onB[i], s = step[i];
    const Texel4 o = bilinear4(pixels, a, a + s, c, c + s, tx[i], ty[i]);
    store4(p, vignette ? vignetteTexel(o, shade[i]) : o);
  }
}

VELLORA_ROW_CLONES VELLORA_FLATTEN void cameraRowRuns(const pk::CameraU& block, const SourceView& src,
                                                      const ImageWindow& out, int32_t x0, int32_t x1, int32_t y) {
  // Local copies: the stores to the output could otherwise alias the block
  // and the descriptor, and every pixel would read them again.
  const pk::CameraU b = block;
  const pk::ImgDesc d = src.desc;
  const float* pixels = src.pixels;
  float* p = rowStart(out, x0, y);
  if (d.x1 <= d.x0 || d.y1 <= d.y0) {  // no pixels: cameraPixel's transparent black
    std::fill_n(p, size_t(x1 - x0) * 4, 0.0f);
    return;
  }
  if (!offsetsFit(d)) {
    for (int32_t x = x0; x < x1; ++x, p += 4) store(p, cameraPixel(b, pixels, d, x, y));
    return;
  }
  const bool vignette = b.vignette > 0.0f;
  constexpr int32_t kRun = 64;
  for (int32_t x = x0; x < x1; x += kRun, p += 4 * kRun)
    cameraRun(b, d, pixels, p, x, std::min(kRun, x1 - x), y, vignette);
}

}  // namespace

void cameraRow(const pk::CameraU& block, const SourceView& src, const ImageWindow& out, int32_t x0, int32_t x1,
               int32_t y) {
  cameraRowRuns(block, src, out, x0, x1, y);
}

void cameraRowsCpu(const pk::CameraU& block, const SourceView& src, const ImageWindow& out, const RenderRect& window,
                   WorkerPool& pool) {
  const RenderRect r = clipTo(window, out);
  if (r.x0 >= r.x1 || r.y0 >= r.y1) return;
  if (empty(src)) return clearRect(out, r, pool);
  pool.parallelFor(r.y0, r.y1, [&](int32_t lo, int32_t hi) {
    for (int32_t y = lo; y < hi; ++y) cameraRow(block, src, out, r.x0, r.x1, y);
  });
}

void canvasMoveRowsCpu(const pk::CanvasMoveU& block, const SourceView& from, const SourceView& to,
                       const ImageWindow& out, const RenderRect& window, WorkerPool& pool) {
  const RenderRect r = clipTo(window, out);
  if (r.x0 >= r.x1 || r.y0 >= r.y1) return;
  // A source with no pixels reads as transparent, like the outside of one.
  static const float kNone[4] = {0, 0, 0, 0};
  const SourceView none{kNone, pk::ImgDesc{}};
  const SourceView& a = empty(from) ? none : from;
  const SourceView& b = empty(to) ? none : to;
  pool.parallelFor(r.y0, r.y1, [&](int32_t lo, int32_t hi) {
    for (int32_t y = lo; y < hi; ++y) canvasMoveRun(block, a, b, rowStart(out, r.x0, y), r.x0, r.x1, y);
  });
}

}  // namespace deduv
