#pragma once
// The text card composite's parameter block, passed by value to
// velloraTextKernel and read by the CPU rows alike. Plain 32-bit fields,
// little-endian; the layer fields are interleaved by field, not by layer.
#include <stddef.h>
#include <stdint.h>

namespace pk {

struct VtComposeU {
  float inv00, inv01, inv10, inv11;  // inverse of the placement's 2 x 2 part
  float tx, ty;                      // placement translation, frame pixels
  int32_t srcX0, srcY0;              // the picture's first column and row, picture coordinates
  int32_t srcW, srcH;                // picture size in pixels (srcW is the row length)
  int32_t boundX0, boundY0;          // output pixels that can show the picture:
  int32_t boundX1, boundY1;          //   boundX0 <= x < boundX1, boundY0 <= y < boundY1
  int32_t hasImage;                  // 1 draw the picture, 0 only the layers
  int32_t layerCount;                // layers in use; only the first two are read
  int32_t layerX0[2];
  int32_t layerY0[2];
  int32_t layerW[2];
  int32_t layerH[2];
};

static_assert(sizeof(VtComposeU) == 96, "VtComposeU layout is shared with the GPU");
static_assert(offsetof(VtComposeU, tx) == 16, "VtComposeU layout is shared with the GPU");
static_assert(offsetof(VtComposeU, srcX0) == 24, "VtComposeU layout is shared with the GPU");
static_assert(offsetof(VtComposeU, boundX0) == 40, "VtComposeU layout is shared with the GPU");
static_assert(offsetof(VtComposeU, hasImage) == 56, "VtComposeU layout is shared with the GPU");
static_assert(offsetof(VtComposeU, layerX0) == 64, "VtComposeU layout is shared with the GPU");
static_assert(offsetof(VtComposeU, layerY0) == 72, "VtComposeU layout is shared with the GPU");
static_assert(offsetof(VtComposeU, layerW) == 80, "VtComposeU layout is shared with the GPU");
static_assert(offsetof(VtComposeU, layerH) == 88, "VtComposeU layout is shared with the GPU");

}  // namespace pk
