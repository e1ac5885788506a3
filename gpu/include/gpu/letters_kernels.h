#pragma once
// The three letters kernels (gpu/kernels/letters_draw.cu), declared for
// their launcher: the word pass, one blur direction, the final pass.
#include <stdint.h>

#include "deduv/img_desc.h"
#include "deduv/pixel/letters_blocks.h"
#include "deduv/tile_desc.h"
#include "gpu/launch.h"

namespace deduv::cu {

// Word and alpha images of rowLength pixels a row, written over the window.
VELLORA_DECLARE_KERNEL(lettersWordKernel, pk::LettersU, pk::LettersPics, const uint8_t*, const pk::TileDesc*, float*,
                       float*, int32_t, int32_t, int32_t, int32_t, int32_t)
// One separable blur direction (vertical != 0) of a one-channel image.
VELLORA_DECLARE_KERNEL(lettersBlurKernel, const float*, float*, int32_t, int32_t, int32_t, float, int32_t, int32_t,
                       int32_t, int32_t)
// The output pixels of the window.
VELLORA_DECLARE_KERNEL(lettersFinalKernel, pk::LettersU, const float*, const float*, int32_t, int32_t, float*,
                       pk::ImgDesc, int32_t, int32_t, int32_t, int32_t)

}  // namespace deduv::cu
