#pragma once
// Tent-filtered picture samples over many points of one footprint, for the
// CPU's row loops: each point the colour samplePictureFootprint
// (piece_shading.h) gives it, bit for bit.
#include <stdint.h>

#include "deduv/maths.h"
#include "deduv/pic_desc.h"

namespace deduv {

// out[p] = samplePictureFootprint(pixels, pic, x[p], y[p], fx, fy) for p < n.
void samplePictureRun(const void* pixels, const pk::PicDesc& pic, const float* x, const float* y, int32_t n, float fx,
                      float fy, Rgba* out);

// The same, at most lanes points a step (16 where the CPU has AVX-512, else
// as 8; 8, or 4 where the CPU lacks AVX2; 4; 1: one at a time).
void samplePictureRunLanes(int32_t lanes, const void* pixels, const pk::PicDesc& pic, const float* x, const float* y,
                           int32_t n, float fx, float fy, Rgba* out);

}  // namespace deduv
