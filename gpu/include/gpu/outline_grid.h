#pragma once
// The coverage grid of an outline, computed on the GPU and read back.
#include "deduv/pic_desc.h"

namespace deduv {
struct OutlineGrid;
}

namespace deduv::cu {

// Fills grid.coverage from a float picture's device pixels. False with the
// last GPU error set on a device failure; false at once, the error untouched,
// for null pixels, an empty grid or an 8-bit picture.
bool launchOutlineGrid(void* stream, const void* devicePixels, const pk::PicDesc& desc, OutlineGrid& grid);

}  // namespace deduv::cu
