#pragma once
// The element's kernels as their launchers and sources see them: the screen
// key with the two erode passes (gpu/src/keyer.cu) and the move
// (gpu/src/element_move.cu). Every kernel takes its window last.
#include <stdint.h>

#include "deduv/element_blocks.h"
#include "gpu/launch.h"

namespace deduv::cu {

// Keys width x height pixels (rows of srcStride floats) into out (rows of
// 4 * width floats); writes each pixel's alpha into matte when it is given.
VELLORA_DECLARE_KERNEL(keyKernel, pkk::KeyerU, const float*, int32_t, int32_t, int32_t, float*, float*, int32_t,
                       int32_t, int32_t, int32_t)
// Row pass of the erode: matte to temp (width floats per row).
VELLORA_DECLARE_KERNEL(erodeRows, const float*, float*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                       int32_t)
// Column pass: temp to the packed output's alpha, colours scaled with it.
VELLORA_DECLARE_KERNEL(erodeCols, const float*, float*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                       int32_t)
// Moves the window of src into out; both have rows of stride floats and
// point at the window's first pixel.
VELLORA_DECLARE_KERNEL(moveKernel, pka::MoveU, const float*, float*, int32_t, int32_t, int32_t, int32_t, int32_t)

}  // namespace deduv::cu
