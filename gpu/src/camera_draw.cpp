// Launchers of the camera and canvas-move kernels on the host's stream.
#include "gpu/camera_draw.h"

#include "camera_kernels.h"
#include "gpu/cuda_services.h"

namespace deduv::cu {

// launchWindow appends the window to the arguments given here, which must follow cameraKernel's
// parameter order.
bool launchCamera(void* stream, const pk::CameraU& block, const float* src, const pk::ImgDesc& srcDesc, float* out,
                  const pk::ImgDesc& outDesc, int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool sync) {
  // launchWindow also accepts an empty window, but returning here skips the stream wait as well.
  if (x0 >= x1 || y0 >= y1) return true;
  if (!launchWindow(cameraKernelRef(), stream, "launch camera", x0, y0, x1, y1, block, src, srcDesc, out, outDesc))
    return false;
  // Without sync, true means only that the launch was taken; out may not be written yet.
  return !sync || syncStream(stream);
}

bool launchCanvasMove(void* stream, const pk::CanvasMoveU& block, const float* from, const pk::ImgDesc& fromDesc,
                      const float* to, const pk::ImgDesc& toDesc, float* out, const pk::ImgDesc& outDesc, int32_t x0,
                      int32_t y0, int32_t x1, int32_t y1, bool sync) {
  if (x0 >= x1 || y0 >= y1) return true;
  // From and To have the same types, so swapping the pairs would still compile.
  if (!launchWindow(canvasMoveKernelRef(), stream, "launch canvas move", x0, y0, x1, y1, block, from, fromDesc, to,
                    toDesc, out, outDesc))
    return false;
  return !sync || syncStream(stream);
}

}  // namespace deduv::cu
