#pragma once
// GPU launchers of the camera and canvas-move effects. Each runs one kernel
// over the window x0..x1 by y0..y1 (frame pixels, ends exclusive) on the
// host's stream, computing per pixel what the CPU rows compute. An empty
// window returns true at once; a failing step keeps its name and the device's
// error text as the last GPU error and returns false. Sync waits for the stream.
#include <cstdint>

#include "deduv/img_desc.h"
#include "deduv/pixel/camera_blocks.h"

namespace deduv::cu {

bool launchCamera(void* stream, const pk::CameraU& block, const float* src, const pk::ImgDesc& srcDesc, float* out,
                  const pk::ImgDesc& outDesc, int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool sync);

bool launchCanvasMove(void* stream, const pk::CanvasMoveU& block, const float* from, const pk::ImgDesc& fromDesc,
                      const float* to, const pk::ImgDesc& toDesc, float* out, const pk::ImgDesc& outDesc, int32_t x0,
                      int32_t y0, int32_t x1, int32_t y1, bool sync);

}  // namespace deduv::cu
