// The tearing transitions on the GPU: one thread a pixel, the same
// edgeWipePixel as the CPU rows of renderEdgeWipeCpu.
#include "deduv/edge_wipe_pixel.h"
#include "edge_wipe_kernel.h"
#include "gpu/kernel.h"

namespace deduv::cu {

VELLORA_KERNEL edgeWipeKernel(pk::EdgeWipeU u, pk::EdgeWipePics pics, const float* from, pk::ImgDesc fromDesc,
                              const float* to, pk::ImgDesc toDesc, float* out, pk::ImgDesc outDesc, int32_t x0,
                              int32_t y0, int32_t x1, int32_t y1) {
  int32_t x, y;
  if (!windowPixel(x0, y0, x1, y1, x, y)) return;
  const Rgba c = edgeWipePixel(u, pics, float(x) + 0.5f, float(y) + 0.5f, from, fromDesc, to, toDesc);
  storePixel(out, outDesc, x, y, c);
}
VELLORA_KERNEL_ENTRY(edgeWipeKernel)

}  // namespace deduv::cu
