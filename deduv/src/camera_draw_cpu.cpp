// CPU rows of the camera and canvas-move effects: one pixel function per
// effect over the window's rows on the worker pool.
#include <algorithm>

#include "deduv/camera.h"
#include "deduv/pixel/camera_pixel.h"
#include "deduv/pixel/canvas_move_pixel.h"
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

}  // namespace

void cameraRow(const pk::CameraU& block, const SourceView& src, const ImageWindow& out, int32_t x0, int32_t x1,
               int32_t y) {
  // Local copies: the stores to the output could otherwise alias the block
  // and the descriptor, and every pixel would read them again.
  const pk::CameraU b = block;
  const pk::ImgDesc d = src.desc;
  const float* pixels = src.pixels;
  float* p = rowStart(out, x0, y);
  for (int32_t x = x0; x < x1; ++x, p += 4) store(p, cameraPixel(b, pixels, d, x, y));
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
    for (int32_t y = lo; y < hi; ++y) {
      float* p = rowStart(out, r.x0, y);
      for (int32_t x = r.x0; x < r.x1; ++x, p += 4) store(p, canvasMovePixel(m, pa, da, pb, db, x, y));
    }
  });
}

}  // namespace deduv
