// The element's source fingerprint samples on the GPU (CPU twin: the gather
// in plugin/element/element_effect.cpp); positions from deduv/source_sample.h.
#include "deduv/source_sample.h"
#include "element_kernels.h"
#include "gpu/kernel.h"

namespace deduv::cu {

VELLORA_KERNEL signatureKernel(const float* src, int32_t width, int32_t height, int32_t stride, int32_t nx, int32_t ny,
                               float* out, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  int32_t i, j;
  if (!windowPixel(x0, y0, x1, y1, i, j)) return;
  int32_t x, y;
  signatureSamplePosition(i, j, width, height, nx, ny, x, y);
  const float* p = src + int64_t(y) * stride + int64_t(x) * 4;
  float* o = out + (int64_t(j) * nx + i) * 4;
  o[0] = p[0];
  o[1] = p[1];
  o[2] = p[2];
  o[3] = p[3];
}
VELLORA_KERNEL_ENTRY(signatureKernel)

}  // namespace deduv::cu
