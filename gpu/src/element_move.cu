// The element move on the GPU (CPU twin: deduv/src/element_move_cpu.cpp);
// the per-pixel maths is deduv/move_pixel.h.
#include "deduv/move_pixel.h"
#include "element_kernels.h"
#include "gpu/kernel.h"

namespace deduv::cu {

VELLORA_KERNEL moveKernel(pka::MoveU u, const float* src, float* out, int32_t stride, int32_t x0, int32_t y0,
                          int32_t x1, int32_t y1) {
  int32_t x, y;
  if (!windowPixel(x0, y0, x1, y1, x, y)) return;
  const MoveWindow window{src, x0, y0, x1, y1, stride};
  movePixel(u, window, x, y, out + int64_t(y - y0) * stride + int64_t(x - x0) * 4);
}
VELLORA_KERNEL_ENTRY(moveKernel)

}  // namespace deduv::cu
