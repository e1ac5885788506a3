#pragma once
// One cell of the coverage grid an outline is traced on: covered when the
// mean alpha of nine samples inside it is at least one half. Kernels include
// this too: inline, no allocation, no host-only calls.
#include <stddef.h>
#include <stdint.h>

#include "deduv/hd.h"
#include "deduv/pic_desc.h"

namespace pk {

// The grid's geometry as the cell function reads it (32 bytes).
struct OutlineGridU {
  int32_t cellsX, cellsY;    // cells
  int32_t layoutW, layoutH;  // the picture's size in outline space
  float cellSize, margin;    // outline-space pixels
  float scaleX, scaleY;      // picture pixels per outline-space pixel
};

static_assert(sizeof(OutlineGridU) == 32, "OutlineGridU layout is shared with the GPU");

}  // namespace pk

namespace deduv {

// The picture pixel, along one axis, of sample a (0..2) of cell i: -1 when
// the sample lies outside the layout's length; size (the picture's) above 0.
VELLORA_HD inline int32_t coverageSampleAxis(int32_t i, int32_t a, float cellSize, float margin, int32_t layout,
                                             float scale, int32_t size) {
  const float offsets[3] = {1.0f / 6.0f, 0.5f, 5.0f / 6.0f};
  const float v = (float(i) + offsets[a]) * cellSize - margin;
  if (v < 0 || v >= float(layout)) return -1;
  const int32_t p = int32_t(v * scale);
  return p < size - 1 ? (p > 0 ? p : 0) : size - 1;
}

// The picture column of sample a of cell column i, or -1; d.width above 0.
VELLORA_HD inline int32_t coverageSampleColumn(const pk::PicDesc& d, const pk::OutlineGridU& g, int32_t i, int32_t a) {
  return coverageSampleAxis(i, a, g.cellSize, g.margin, g.layoutW, g.scaleX, d.width);
}

// The picture row of sample b of cell row j, or -1; d.height above 0.
VELLORA_HD inline int32_t coverageSampleRow(const pk::PicDesc& d, const pk::OutlineGridU& g, int32_t j, int32_t b) {
  return coverageSampleAxis(j, b, g.cellSize, g.margin, g.layoutH, g.scaleY, d.height);
}

// The alpha of picture pixel (px, py).
VELLORA_HD inline float coverageSampleAlpha(const void* pixels, const pk::PicDesc& d, int32_t px, int32_t py) {
  const size_t at = size_t(py) * size_t(d.stride) + size_t(px) * 4 + 3;
  return d.isFloat ? static_cast<const float*>(pixels)[at] : float(static_cast<const uint8_t*>(pixels)[at]) / 255.0f;
}

// Covered when the sum of the samples inside the layout, over nine, is at least one half.
VELLORA_HD inline uint8_t coverageFromSum(float sum) { return sum / 9.0f >= 0.5f ? 1 : 0; }

// pixels: the picture's rows (8-bit or float RGBA as d says); d.width and
// d.height above 0. Samples are added row by row, left to right.
VELLORA_HD inline uint8_t coverageCell(const void* pixels, const pk::PicDesc& d, const pk::OutlineGridU& g, int32_t i,
                                       int32_t j) {
  float sum = 0;
  for (int32_t b = 0; b < 3; ++b) {
    const int32_t py = coverageSampleRow(d, g, j, b);
    if (py < 0) continue;
    for (int32_t a = 0; a < 3; ++a) {
      const int32_t px = coverageSampleColumn(d, g, i, a);
      if (px < 0) continue;
      sum += coverageSampleAlpha(pixels, d, px, py);
    }
  }
  return coverageFromSum(sum);
}

}  // namespace deduv
