// The scene frame's kernels: the CPU draw's row loops (deduv/src/scene_draw_cpu.cpp)
// with x and y taken from the thread, over the same pixel functions.
#include "deduv/blur_pixel.h"
#include "deduv/print_pixel.h"
#include "deduv/scene_pixel.h"
#include "gpu/kernel.h"
#include "scene_kernels.h"

namespace deduv::cu {

VELLORA_KERNEL sceneKernel(VELLORA_BLOCK(pk::SceneU) sc, VELLORA_BLOCK(pk::BackgroundU) bg, const pk::PieceU* pieces, const SceneTables* tables,
                           const uint8_t* tiles, const pk::TileDesc* tileDescs, float* out, pk::ImgDesc outDesc,
                           int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  int32_t x, y;
  if (!windowPixel(x0, y0, x1, y1, x, y)) return;
  const Rgba c = sceneFramePixel(sc, bg, pieces, tables->tables, tables->slots, tiles, tileDescs, float(x) + 0.5f,
                                 float(y) + 0.5f);
  storePixel(out, outDesc, x, y, c);
}
VELLORA_KERNEL_ENTRY(sceneKernel)

VELLORA_KERNEL printKernel(VELLORA_BLOCK(pk::PrintU) print, const float* src, pk::ImgDesc srcDesc, float* out, pk::ImgDesc outDesc,
                           int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  int32_t x, y;
  if (!windowPixel(x0, y0, x1, y1, x, y)) return;
  storePixel(out, outDesc, x, y, printPixel(print, src, srcDesc, x, y));
}
VELLORA_KERNEL_ENTRY(printKernel)

VELLORA_KERNEL blurKernel(VELLORA_BLOCK(pk::BlurU) blur, const float* src, pk::ImgDesc srcDesc, float* out, pk::ImgDesc outDesc,
                          int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  int32_t x, y;
  if (!windowPixel(x0, y0, x1, y1, x, y)) return;
  storePixel(out, outDesc, x, y, blurPixel(blur, src, srcDesc, x, y));
}
VELLORA_KERNEL_ENTRY(blurKernel)

}  // namespace deduv::cu
