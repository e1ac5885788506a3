#pragma once
// The camera and canvas-move kernels as their launchers and sources see them.
#include <stdint.h>

#include "deduv/img_desc.h"
#include "deduv/pixel/camera_blocks.h"
#include "gpu/launch.h"

namespace deduv::cu {

// Block, source, its descriptor, output, its descriptor, window x0, y0, x1, y1.
VELLORA_DECLARE_KERNEL(cameraKernel, pk::CameraU, const float*, pk::ImgDesc, float*, pk::ImgDesc, int32_t, int32_t,
                       int32_t, int32_t)
// Block, From and its descriptor, To and its descriptor, output and its descriptor, window.
VELLORA_DECLARE_KERNEL(canvasMoveKernel, pk::CanvasMoveU, const float*, pk::ImgDesc, const float*, pk::ImgDesc,
                       float*, pk::ImgDesc, int32_t, int32_t, int32_t, int32_t)

}  // namespace deduv::cu
