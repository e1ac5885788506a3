// The screen key and its matte erode on the GPU (CPU twin:
// deduv/src/keyer_cpu.cpp); the per-pixel maths is deduv/keyer_pixel.h.
#include "deduv/keyer_pixel.h"
#include "element_kernels.h"
#include "gpu/kernel.h"

namespace deduv::cu {

VELLORA_KERNEL keyKernel(pkk::KeyerU u, const float* src, int32_t width, int32_t height, int32_t srcStride,
                         float* out, float* matte, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  int32_t x, y;
  if (!windowPixel(x0, y0, x1, y1, x, y)) return;
  const int64_t i = int64_t(y) * width + x;
  const float a = keyPixel(u, src + int64_t(y) * srcStride + int64_t(x) * 4, out + i * 4);
  if (matte) matte[i] = a;
}
VELLORA_KERNEL_ENTRY(keyKernel)

VELLORA_KERNEL erodeRows(const float* matte, float* temp, int32_t width, int32_t height, int32_t r, int32_t grow,
                         int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  int32_t x, y;
  if (!windowPixel(x0, y0, x1, y1, x, y)) return;
  temp[int64_t(y) * width + x] = erodeRowValue(matte + int64_t(y) * width, width, x, r, grow != 0);
}
VELLORA_KERNEL_ENTRY(erodeRows)

VELLORA_KERNEL erodeCols(const float* temp, float* out, int32_t width, int32_t height, int32_t r, int32_t grow,
                         int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  int32_t x, y;
  if (!windowPixel(x0, y0, x1, y1, x, y)) return;
  erodeColumnPixel(temp, width, height, x, y, r, grow != 0, out + (int64_t(y) * width + x) * 4);
}
VELLORA_KERNEL_ENTRY(erodeCols)

}  // namespace deduv::cu
