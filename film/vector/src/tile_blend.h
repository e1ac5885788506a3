#pragma once
// A flat colour over-blended onto a box of a tile's pixels by their
// coverage: the rasteriser's commonest step, a pixel of each command that
// covers it. Each channel moves toward (r, g, b, 1) by a * v * opacity, in
// blendOnto's float steps; a pixel of no coverage is left as it is, and one
// fully covered by an opaque colour takes it (runs).
#include "film/vector/tile_frame.h"

namespace sl {

struct FlatBlend {
  float r = 0, g = 0, b = 0, a = 0, opacity = 0;
  bool runs = false;
};

// Pixels x0..x1-1, y0..y1-1 of px, coverage cov, both 16 a row.
void blendFlat(const FlatBlend& f, const float* cov, Shade* px, int x0, int y0, int x1, int y1);
// The same two pixels a step, for CPUs with AVX2 (tile_blend_avx2.cpp).
void blendFlatAvx2(const FlatBlend& f, const float* cov, Shade* px, int x0, int y0, int x1, int y1);

}  // namespace sl
