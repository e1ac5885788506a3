#pragma once
// velloraTextKernel (gpu/kernels/vellora_text_draw.cu), declared for its
// launcher: the text card and its label layers over a window of the output.
#include <stdint.h>

#include "deduv/img_desc.h"
#include "deduv/pixel/text_blocks.h"
#include "gpu/launch.h"

namespace deduv::cu {

// picture, layer 0 and layer 1 are device pointers (a layer may be null).
VELLORA_DECLARE_KERNEL(velloraTextKernel, pk::VtComposeU, const float*, const float*, const float*, float*,
                       pk::ImgDesc, int32_t, int32_t, int32_t, int32_t)

}  // namespace deduv::cu
