#pragma once
// The rig kernels as their launcher (cuda_rig.cpp) and source see them.
// Image kernels: block, input views, output pixels, output x0, y0, w, h.
#include <stdint.h>

#include "deduv/pixel/rig_blocks.h"
#include "gpu/launch.h"

namespace deduv::cu {

VELLORA_DECLARE_KERNEL(rigBackK, pk::RBackU, pk::RView, float*, int32_t, int32_t, int32_t, int32_t)
VELLORA_DECLARE_KERNEL(rigRectK, pk::RRectU, pk::RView, float*, int32_t, int32_t, int32_t, int32_t)
VELLORA_DECLARE_KERNEL(rigBitK, pk::RBitU, pk::RView, float*, int32_t, int32_t, int32_t, int32_t)
VELLORA_DECLARE_KERNEL(rigMergeK, pk::RMergeU, pk::RView, pk::RView, pk::RView, float*, int32_t, int32_t, int32_t,
                       int32_t)
VELLORA_DECLARE_KERNEL(rigGainK, pk::RGainU, pk::RView, pk::RView, float*, int32_t, int32_t, int32_t, int32_t)
VELLORA_DECLARE_KERNEL(rigCropK, pk::RCropU, pk::RView, float*, int32_t, int32_t, int32_t, int32_t)
VELLORA_DECLARE_KERNEL(rigScaleK, pk::RScaleU, pk::RView, float*, int32_t, int32_t, int32_t, int32_t)
VELLORA_DECLARE_KERNEL(rigCornerK, pk::RCornerU, pk::RView, float*, int32_t, int32_t, int32_t, int32_t)
VELLORA_DECLARE_KERNEL(rigShSrcK, pk::RShSrcU, pk::RView, float*, int32_t, int32_t, int32_t, int32_t)
// Base view, shadow view (its float pixels only), foreground view.
VELLORA_DECLARE_KERNEL(rigShCompK, pk::RShCompU, pk::RView, pk::RView, pk::RView, float*, int32_t, int32_t, int32_t,
                       int32_t)
// Source, destination, width, height, radius: one thread per row (columns)
// and channel.
VELLORA_DECLARE_KERNEL(rigRowsK, const float*, float*, int32_t, int32_t, int32_t)
VELLORA_DECLARE_KERNEL(rigColsK, const float*, float*, int32_t, int32_t, int32_t)

}  // namespace deduv::cu
