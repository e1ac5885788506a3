// CPU rows of the element move (GPU twin: gpu/src/element_move.cu).
#include "deduv/element_passes.h"
#include "deduv/row_clones.h"
#include "deduv/worker_pool.h"

namespace deduv {

namespace {

// Rows lo .. hi - 1 of the window, the pixel maths inlined into each clone.
VELLORA_ROW_CLONES VELLORA_FLATTEN void moveRows(const pka::MoveU& u, const MoveWindow& src, float* dst,
                                                 int32_t dstStride, int32_t lo, int32_t hi) {
  for (int32_t y = lo; y < hi; ++y) {
    float* out = dst + size_t(y - src.y0) * size_t(dstStride);
    for (int32_t x = src.x0; x < src.x1; ++x, out += 4) movePixel(u, src, x, y, out);
  }
}

}  // namespace

void moveElementCpu(const pka::MoveU& u, const MoveWindow& src, float* dst, int32_t dstStride, WorkerPool& pool) {
  if (src.x0 >= src.x1 || src.y0 >= src.y1) return;
  pool.parallelFor(src.y0, src.y1, [&](int32_t lo, int32_t hi) { moveRows(u, src, dst, dstStride, lo, hi); });
}

}  // namespace deduv
