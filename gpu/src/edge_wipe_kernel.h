#pragma once
// edgeWipeKernel's parameters, seen by its launcher and by the kernel itself.
#include "deduv/edge_wipe_block.h"
#include "deduv/img_desc.h"
#include "gpu/launch.h"

namespace deduv::cu {

VELLORA_DECLARE_KERNEL(edgeWipeKernel, pk::EdgeWipeU, pk::EdgeWipePics, const float*, pk::ImgDesc, const float*,
                       pk::ImgDesc, float*, pk::ImgDesc, int32_t, int32_t, int32_t, int32_t)

}  // namespace deduv::cu
