#pragma once
// The outline grid's kernel (outline_grid.cu) as its launcher sees it.
#include <stdint.h>

#include "deduv/coverage_cell.h"
#include "gpu/launch.h"

namespace deduv::cu {

VELLORA_DECLARE_KERNEL(outlineGridKernel, const float*, pk::PicDesc, pk::OutlineGridU, uint8_t*)

}  // namespace deduv::cu
