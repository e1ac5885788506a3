#pragma once
// Shared with the GPU kernels: keep it a plain struct with no C++ library use.
#include <stddef.h>
#include <stdint.h>

namespace pk {

// How a kernel reads one picture slot.
struct PicDesc {
  int32_t width;
  int32_t height;
  int32_t stride;   // elements per row: bytes for 8-bit pictures, floats for float ones
  int32_t isFloat;  // 0: 8-bit premultiplied RGBA, 1: float RGBA
};

static_assert(sizeof(PicDesc) == 16, "PicDesc layout is shared with the GPU");
static_assert(offsetof(PicDesc, stride) == 8, "PicDesc layout is shared with the GPU");
static_assert(offsetof(PicDesc, isFloat) == 12, "PicDesc layout is shared with the GPU");

}  // namespace pk
