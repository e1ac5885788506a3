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

// The picture column of sample a (0..2) of cell column i, or -1 when the
// sample lies outside the layout; d.width above 0.
VELLORA_HD inline int32_t coverageSampleColumn(const pk::PicDesc& d, const pk::OutlineGridU& g, int32_t i, int32_t a) {
  const float offsets[3] = {1.0f / 6.0f, 0.5f, 5.0f / 6.0f};
  const float x = (float(i) + offsets[a]) * g.cellSize - g.margin;
  if (x < 0 || x >= float(g.layoutW)) return -1;
  const int32_t px = int32_t(x * g.scaleX);
  return px < d.width - 1 ? (px > 0 ? px : 0) : d.width - 1;
}

// The picture row of sample b (0..2) of cell row j, or -1 outside the layout;
// d.height above 0.
VELLORA_HD inline int32_t coverageSampleRow(const pk::PicDesc& d, const pk::OutlineGridU& g, int32_t j, int32_t b) {
  const float offsets[3] = {1.0f / 6.0f, 0.5f, 5.0f / 6.0f};
  const float y = (float(j) + offsets[b]) * g.cellSize - g.margin;
  if (y < 0 || y >= float(g.layoutH)) return -1;
  const int32_t py = int32_t(y * g.scaleY);
  return py < d.height - 1 ? (py > 0 ? py : 0) : d.height - 1;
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
