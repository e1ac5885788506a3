// CPU rows of the camera and canvas-move effects: one pixel function per
// effect over the window's rows on the worker pool.
#include <algorithm>
#include <limits>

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

// One screen's taps over a run of n pixels: the grid points of every pixel
// first (plain arithmetic that vectorises: the divisions four or eight at a
// time), then the reads, each added to its pixel's sum in tap order as
// canvasMovePixel adds them.
template <int32_t kRun>
void addScreenTap(const float* px, const pk::ImgDesc& d, float tapX, float tapY, float w, float h, bool wrap,
                  const float* sx, const float* sy, const float* share, const bool* active, int32_t n, Rgba* sum) {
  const int32_t iw = d.x1 - d.x0, ih = d.y1 - d.y0;
  float gx[kRun], gy[kRun];
  for (int32_t i = 0; i < n; ++i) frameScaledPoint(iw, ih, sx[i] - tapX, sy[i] - tapY, w, h, gx[i], gy[i]);
  for (int32_t i = 0; i < n; ++i) {
    if (!active[i] || !(share[i] > 0.0f)) continue;
    // A read whose four taps are inside the source is sampleFrameGrid with
    // every tap a texel, with or without the wrap; the rest take it whole.
    const float x = gx[i], y = gy[i];
    if (fabsf(x) < 1.0e9f && fabsf(y) < 1.0e9f) {
      float fi, fj, tx, ty;
      frameGridSplit(x, y, fi, fj, tx, ty);
      const int32_t c = int32_t(fi), r = int32_t(fj);
      if (c >= 0 && c < iw - 1 && r >= 0 && r < ih - 1) {
        const float* row0 = px + ptrdiff_t(r) * d.stride + ptrdiff_t(c) * 4;
        const float* row1 = row0 + d.stride;
        const Texel4 v = frameGridBlend(texel4(row0), texel4(row0 + 4), texel4(row1), texel4(row1 + 4), tx, ty);
        addTo(sum[i], Rgba{v[0], v[1], v[2], v[3]});
        continue;
      }
    }
    addTo(sum[i], sampleFrameGrid(px, d, x, y, wrap));
  }
}

// canvasMovePixel over pixels x0 .. x1 - 1 of row y, in runs.
VELLORA_ROW_CLONES VELLORA_FLATTEN void canvasMoveRun(const pk::CanvasMoveU& m, const float* pa, const pk::ImgDesc& da, const float* pb,
                   const pk::ImgDesc& db, float* p, int32_t x0, int32_t x1, int32_t y) {
  constexpr int32_t kRun = 64;
  float sx[kRun], sy[kRun], wFrom[kRun], wTo[kRun];
  bool active[kRun];
  Rgba sumFrom[kRun], sumTo[kRun];
  const int32_t taps = canvasMoveTaps(m);
  const bool wrap = m.wrapSample != 0;
  // A screen without pixels reads as zero: canvasMovePixel's sum stays zero.
  const bool readFrom = da.x1 > da.x0 && da.y1 > da.y0, readTo = db.x1 > db.x0 && db.y1 > db.y0;
  for (int32_t xa = x0; xa < x1; xa += kRun) {
    const int32_t n = std::min(kRun, x1 - xa);
    for (int32_t i = 0; i < n; ++i) {
      active[i] = canvasMovePoint(m, xa + i, y, sx[i], sy[i], wFrom[i], wTo[i]);
      sumFrom[i] = sumTo[i] = Rgba{0.0f, 0.0f, 0.0f, 0.0f};
    }
    for (int32_t t = 0; t < taps; ++t) {
      if (readFrom)
        addScreenTap<kRun>(pa, da, m.fromTaps[2 * t], m.fromTaps[2 * t + 1], m.width, m.height, wrap, sx, sy, wFrom,
                           active, n, sumFrom);
      if (readTo)
        addScreenTap<kRun>(pb, db, m.toTaps[2 * t], m.toTaps[2 * t + 1], m.width, m.height, wrap, sx, sy, wTo, active,
                           n, sumTo);
    }
    for (int32_t i = 0; i < n; ++i, p += 4) store(p, canvasMoveFinish(m, sumFrom[i], sumTo[i], wFrom[i], wTo[i], taps));
  }
}

// Whether every tap offset of an image fits in Off (in floats from its first
// pixel, either sign).
template <class Off>
bool offsetsFit(const pk::ImgDesc& d) {
  const int64_t stride = d.stride < 0 ? -int64_t(d.stride) : int64_t(d.stride);
  return int64_t(d.y1 - d.y0) * stride + int64_t(d.x1 - d.x0) * 4 <= int64_t(std::numeric_limits<Off>::max());
}

// cameraPixel over the n pixels of row y from x: the vignette and the source
// points and taps of the samples first, in loops of plain arithmetic that
// vectorise (each tap pair as the offset of its first tap on each row and the
// step to the second column: imageBilinearTaps' offsets, in Off), then the
// reads.
template <class Off>
VELLORA_INLINE void cameraRun(const pk::CameraU& b, const pk::ImgDesc& d, const float* pixels, float* p, int32_t x,
                              int32_t n, int32_t y, bool vignette) {
  constexpr int32_t kRun = 64;
  float shade[kRun], tx[kRun], ty[kRun];
  Off onA[kRun], onB[kRun], step[kRun];
  const float py = float(y) + 0.5f;
  const Off stride = Off(d.stride);
  if (vignette)
    for (int32_t i = 0; i < n; ++i) shade[i] = cameraVignette(b, float(x + i) + 0.5f, py);
  for (int32_t i = 0; i < n; ++i) {
    float sx, sy;
    cameraSourcePoint(b, x + i, y, sx, sy);
    int32_t ca, cb, ra, rb;
    imageBilinearPoint(d, sx, sy, ca, cb, ra, rb, tx[i], ty[i]);
    onA[i] = Off(ra) * stride + Off(ca) * 4;
    onB[i] = Off(rb) * stride + Off(ca) * 4;
    step[i] = Off(cb - ca) * 4;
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
  const bool vignette = b.vignette > 0.0f;
  const bool narrow = offsetsFit<int32_t>(d);  // 32-bit offsets: half the work where they are worked out
  constexpr int32_t kRun = 64;
  for (int32_t x = x0; x < x1; x += kRun, p += 4 * kRun) {
    const int32_t n = std::min(kRun, x1 - x);
    if (narrow)
      cameraRun<int32_t>(b, d, pixels, p, x, n, y, vignette);
    else
      cameraRun<ptrdiff_t>(b, d, pixels, p, x, n, y, vignette);
  }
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
    const pk::CanvasMoveU m = block;  // local: output stores cannot alias it
    const pk::ImgDesc da = a.desc, db = b.desc;
    const float* pa = a.pixels;
    const float* pb = b.pixels;
    for (int32_t y = lo; y < hi; ++y) canvasMoveRun(m, pa, da, pb, db, rowStart(out, r.x0, y), r.x0, r.x1, y);
  });
}

}  // namespace deduv
