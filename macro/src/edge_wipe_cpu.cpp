// The CPU path of the tearing transitions: edgeWipePixel over the window's
// rows on the worker pool.
#include "deduv/edge_wipe_pixel.h"
#include "deduv/worker_pool.h"
#include "macro/edge_wipe.h"

namespace deduv {

namespace {

const uint8_t kDummyPixel[4] = {0, 0, 0, 0};

bool pixelsCover(const Picture& p) {
  if (p.width <= 0 || p.height <= 0 || p.isFloat != 0 || p.stride < p.width * 4) return false;
  return p.pixels.size() >= size_t(p.stride) * size_t(p.height - 1) + size_t(p.width) * 4;
}

}  // namespace

void renderEdgeWipeCpu(const EdgeWipePlan& plan, const float* from, const pk::ImgDesc& fromDesc, const float* to,
                       const pk::ImgDesc& toDesc, const ImageWindow& out, const RenderRect& window,
                       WorkerPool& pool) {
  pk::EdgeWipeU U = plan.block;
  pk::EdgeWipePics P{};
  // A slot whose pixels do not back its descriptor reads one transparent texel.
  for (int i = 0; i < pk::kWipeSlots; ++i) {
    const Picture* p = plan.pictures[size_t(i)].get();
    if (p && pixelsCover(*p)) {
      P.p[i] = p->pixels.data();
      U.pics[i] = p->desc();
    } else {
      P.p[i] = kDummyPixel;
      U.pics[i] = pk::PicDesc{1, 1, 4, 0};
    }
  }
  const int32_t x0 = window.x0 > out.x0 ? window.x0 : out.x0;
  const int32_t x1 = window.x1 < out.x1 ? window.x1 : out.x1;
  const int32_t y0 = window.y0 > out.y0 ? window.y0 : out.y0;
  const int32_t y1 = window.y1 < out.y1 ? window.y1 : out.y1;
  if (x0 >= x1 || y0 >= y1 || fromDesc.x0 >= fromDesc.x1 || fromDesc.y0 >= fromDesc.y1 || toDesc.x0 >= toDesc.x1 ||
      toDesc.y0 >= toDesc.y1)
    return;
  pool.parallelFor(y0, y1, [&](int32_t lo, int32_t hi) {
    for (int32_t y = lo; y < hi; ++y) {
      float* row = out.pixels + ptrdiff_t(y - out.y0) * out.stride;
      for (int32_t x = x0; x < x1; ++x) {
        const Rgba c = edgeWipePixel(U, P, float(x) + 0.5f, float(y) + 0.5f, from, fromDesc, to, toDesc);
        float* o = row + ptrdiff_t(x - out.x0) * 4;
        o[0] = c.r;
        o[1] = c.g;
        o[2] = c.b;
        o[3] = c.a;
      }
    }
  });
}

}  // namespace deduv
