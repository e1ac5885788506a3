#pragma once
// Shared with the GPU kernels: keep it a plain struct with no C++ library use.
#include <stddef.h>
#include <stdint.h>

namespace pk {

struct TileDesc {
  int32_t width;     // texels
  int32_t height;    // texels
  int32_t offset;    // byte offset of the first texel in the texel store
  uint32_t reserved; // 0
};

static_assert(sizeof(TileDesc) == 16, "TileDesc layout is shared with the GPU");
static_assert(offsetof(TileDesc, width) == 0, "TileDesc layout is shared with the GPU");
static_assert(offsetof(TileDesc, height) == 4, "TileDesc layout is shared with the GPU");
static_assert(offsetof(TileDesc, offset) == 8, "TileDesc layout is shared with the GPU");
static_assert(offsetof(TileDesc, reserved) == 12, "TileDesc layout is shared with the GPU");

}  // namespace pk
