// The camera and canvas-move kernels: the CPU rows of deduv/src/camera_draw_cpu.cpp
// with x and y taken from the thread, one pixel function each.
#include "camera_kernels.h"
#include "deduv/pixel/camera_pixel.h"
#include "deduv/pixel/canvas_move_pixel.h"
#include "gpu/kernel.h"

namespace deduv::cu {

VELLORA_KERNEL cameraKernel(pk::CameraU block, const float* src, pk::ImgDesc srcDesc, float* out, pk::ImgDesc outDesc,
                            int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  int32_t x, y;
  if (!windowPixel(x0, y0, x1, y1, x, y)) return;
  storePixel(out, outDesc, x, y, cameraPixel(block, src, srcDesc, x, y));
}
VELLORA_KERNEL_ENTRY(cameraKernel)

VELLORA_KERNEL canvasMoveKernel(pk::CanvasMoveU block, const float* from, pk::ImgDesc fromDesc, const float* to,
                                pk::ImgDesc toDesc, float* out, pk::ImgDesc outDesc, int32_t x0, int32_t y0,
                                int32_t x1, int32_t y1) {
  int32_t x, y;
  if (!windowPixel(x0, y0, x1, y1, x, y)) return;
  storePixel(out, outDesc, x, y, canvasMovePixel(block, from, fromDesc, to, toDesc, x, y));
}
VELLORA_KERNEL_ENTRY(canvasMoveKernel)

}  // namespace deduv::cu
