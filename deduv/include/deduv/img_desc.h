#pragma once
// A window of a float RGBA image as kernels receive it (by value).
// Shared with the GPU kernels: keep it a plain struct with no C++ library use.
#include <stddef.h>
#include <stdint.h>

namespace pk {

// The pixel pointer that goes with it addresses pixel (x0, y0); pixel (x, y)
// starts at float (y - y0) * stride + (x - x0) * 4.
struct ImgDesc {
  int32_t x0, y0;       // first column and row, frame pixels
  int32_t x1, y1;       // one past the last column and row
  int32_t stride;       // floats per row
  int32_t reserved[3];  // 0
};

static_assert(sizeof(ImgDesc) == 32, "ImgDesc layout is shared with the GPU");
static_assert(offsetof(ImgDesc, x1) == 8, "ImgDesc layout is shared with the GPU");
static_assert(offsetof(ImgDesc, stride) == 16, "ImgDesc layout is shared with the GPU");

}  // namespace pk
