#include "gpu/kernel.h"
#include "test_kernels.h"

namespace deduv::cu::testing {

VELLORA_KERNEL markKernel(float a, float b, int32_t* hits, float* values, pk::ImgDesc d,
                          int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  int32_t x, y;
  const bool inside = windowPixel(x0, y0, x1, y1, x, y);
  if (!inside) return;
  const ptrdiff_t i = ptrdiff_t(y - d.y0) * d.stride + (x - d.x0);
  hits[i] += 1;
  values[i] = lerpf(a, b, float(x - d.x0) / float(d.x1 - d.x0));
}
VELLORA_KERNEL_ENTRY(markKernel)

}  // namespace deduv::cu::testing
