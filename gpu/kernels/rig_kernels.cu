// The rig kernels: the CPU rig's row loops (deduv/src/rig_cpu.cpp) with x and
// y taken from the thread, one pixel function of deduv/pixel/rig_pixel.h each.
#include "../src/rig_kernels.h"
#include "deduv/pixel/rig_pixel.h"
#include "gpu/kernel.h"

namespace deduv::cu {

VELLORA_DEVICE inline bool rigPixel(int32_t ox, int32_t oy, int32_t w, int32_t h, int32_t& x, int32_t& y) {
  const int32_t tx = int32_t(blockIdx.x * 16 + threadIdx.x), ty = int32_t(blockIdx.y * 16 + threadIdx.y);
  if (tx >= w || ty >= h) return false;
  x = ox + tx;
  y = oy + ty;
  return true;
}

VELLORA_DEVICE inline void rigStore(float* out, int32_t ox, int32_t oy, int32_t w, int32_t x, int32_t y,
                                    const Rgba& c) {
  float* o = out + ((int64_t)(y - oy) * w + (x - ox)) * 4;
  o[0] = c.r;
  o[1] = c.g;
  o[2] = c.b;
  o[3] = c.a;
}

#define VELLORA_RIG_ONE_VIEW_KERNEL(name, Block, pixelFn)                                                    \
  VELLORA_KERNEL name(Block u, pk::RView v, float* out, int32_t ox, int32_t oy, int32_t w, int32_t h) {      \
    int32_t x, y;                                                                                           \
    if (!rigPixel(ox, oy, w, h, x, y)) return;                                                              \
    rigStore(out, ox, oy, w, x, y, pixelFn(u, v, x, y));                                                    \
  }                                                                                                         \
  VELLORA_KERNEL_ENTRY(name)

VELLORA_RIG_ONE_VIEW_KERNEL(rigBackK, pk::RBackU, rigBackPixel)
VELLORA_RIG_ONE_VIEW_KERNEL(rigRectK, pk::RRectU, rigRectPixel)
VELLORA_RIG_ONE_VIEW_KERNEL(rigBitK, pk::RBitU, rigBitPixel)
VELLORA_RIG_ONE_VIEW_KERNEL(rigCropK, pk::RCropU, rigCropPixel)
VELLORA_RIG_ONE_VIEW_KERNEL(rigScaleK, pk::RScaleU, rigScalePixel)
VELLORA_RIG_ONE_VIEW_KERNEL(rigCornerK, pk::RCornerU, rigCornerPixel)
VELLORA_RIG_ONE_VIEW_KERNEL(rigShSrcK, pk::RShSrcU, rigShadowSourcePixel)

VELLORA_KERNEL rigMergeK(pk::RMergeU u, pk::RView bg, pk::RView fg, pk::RView mask, float* out, int32_t ox,
                         int32_t oy, int32_t w, int32_t h) {
  int32_t x, y;
  if (!rigPixel(ox, oy, w, h, x, y)) return;
  rigStore(out, ox, oy, w, x, y, rigMergePixel(u, bg, fg, mask, x, y));
}
VELLORA_KERNEL_ENTRY(rigMergeK)

VELLORA_KERNEL rigGainK(pk::RGainU u, pk::RView src, pk::RView mask, float* out, int32_t ox, int32_t oy, int32_t w,
                        int32_t h) {
  int32_t x, y;
  if (!rigPixel(ox, oy, w, h, x, y)) return;
  rigStore(out, ox, oy, w, x, y, rigGainPixel(u, src, mask, x, y));
}
VELLORA_KERNEL_ENTRY(rigGainK)

VELLORA_KERNEL rigShCompK(pk::RShCompU u, pk::RView base, pk::RView shadow, pk::RView fg, float* out, int32_t ox,
                          int32_t oy, int32_t w, int32_t h) {
  int32_t x, y;
  if (!rigPixel(ox, oy, w, h, x, y)) return;
  rigStore(out, ox, oy, w, x, y, rigShadowCompositePixel(u, base, shadow.pixels, fg, x, y));
}
VELLORA_KERNEL_ENTRY(rigShCompK)

VELLORA_KERNEL rigRowsK(const float* src, float* dst, int32_t w, int32_t h, int32_t r) {
  const int32_t t = int32_t(blockIdx.x * blockDim.x + threadIdx.x);
  if (t >= 4 * h) return;
  const int64_t o = (int64_t)(t / 4) * w * 4 + (t % 4);
  rigBoxPass(src + o, dst + o, w, 4, r);
}
VELLORA_KERNEL_ENTRY(rigRowsK)

VELLORA_KERNEL rigColsK(const float* src, float* dst, int32_t w, int32_t h, int32_t r) {
  const int32_t t = int32_t(blockIdx.x * blockDim.x + threadIdx.x);
  if (t >= 4 * w) return;
  const int64_t o = (int64_t)(t / 4) * 4 + (t % 4);
  rigBoxPass(src + o, dst + o, h, (int64_t)w * 4, r);
}
VELLORA_KERNEL_ENTRY(rigColsK)

}  // namespace deduv::cu
