// The camera and canvas-move launchers on a build without a CUDA runtime:
// an empty window needs no device, anything else fails with a clear error.
#include "gpu/camera_draw.h"
#include "gpu/cuda_services.h"

namespace deduv::cu {

bool launchCamera(void*, const pk::CameraU&, const float*, const pk::ImgDesc&, float*, const pk::ImgDesc&, int32_t x0,
                  int32_t y0, int32_t x1, int32_t y1, bool) {
  if (x0 >= x1 || y0 >= y1) return true;
  setLastError("launch camera", "no CUDA runtime in this build");
  return false;
}

bool launchCanvasMove(void*, const pk::CanvasMoveU&, const float*, const pk::ImgDesc&, const float*,
                      const pk::ImgDesc&, float*, const pk::ImgDesc&, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                      bool) {
  if (x0 >= x1 || y0 >= y1) return true;
  setLastError("launch canvas move", "no CUDA runtime in this build");
  return false;
}

}  // namespace deduv::cu
