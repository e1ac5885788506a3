// The text card composite on the GPU: one thread a pixel, the same
// vtComposePixel as the CPU rows of TextFrame::compositeOnto.
#include "deduv/pixel/text_pixel.h"
#include "gpu/kernel.h"
#include "gpu/text_kernels.h"

namespace deduv::cu {

VELLORA_KERNEL velloraTextKernel(VELLORA_BLOCK(pk::VtComposeU) u, const float* picture, const float* layer0,
                                 const float* layer1, float* out, pk::ImgDesc outDesc, int32_t x0, int32_t y0,
                                 int32_t x1, int32_t y1) {
  int32_t x, y;
  if (!windowPixel(x0, y0, x1, y1, x, y)) return;
  storePixel(out, outDesc, x, y, vtComposePixel(u, picture, layer0, layer1, x, y));
}
VELLORA_KERNEL_ENTRY(velloraTextKernel)

}  // namespace deduv::cu
