#pragma once
// Kernels of the device layer's own tests.
#include <stdint.h>

#include "deduv/img_desc.h"
#include "gpu/launch.h"

namespace deduv::cu::testing {

// Adds one to the int of every window pixel and writes lerp(a, b, x / width)
// into its float.
VELLORA_DECLARE_KERNEL(markKernel, float, float, int32_t*, float*, pk::ImgDesc, int32_t, int32_t, int32_t,
                       int32_t)

}  // namespace deduv::cu::testing
