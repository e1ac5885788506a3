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

// pixels: the picture's rows (8-bit or float RGBA as d says); d.width and
// d.height above 0.
VELLORA_HD inline uint8_t coverageCell(const void* pixels, const pk::PicDesc& d, const pk::OutlineGridU& g, int32_t i,
                                       int32_t j) {
  const float offsets[3] = {1.0f / 6.0f, 0.5f, 5.0f / 6.0f};
  const float w = float(g.layoutW), h = float(g.layoutH);
  const float* fpx = static_cast<const float*>(pixels);
  const uint8_t* bpx = static_cast<const uint8_t*>(pixels);
  float sum = 0;
  for (int32_t b = 0; b < 3; ++b) {
    const float y = (float(j) + offsets[b]) * g.cellSize - g.margin;
    if (y < 0 || y >= h) continue;
    for (int32_t a = 0; a < 3; ++a) {
      const float x = (float(i) + offsets[a]) * g.cellSize - g.margin;
      if (x < 0 || x >= w) continue;
      int32_t px = int32_t(x * g.scaleX), py = int32_t(y * g.scaleY);
      px = px < d.width - 1 ? (px > 0 ? px : 0) : d.width - 1;
      py = py < d.height - 1 ? (py > 0 ? py : 0) : d.height - 1;
      const size_t at = size_t(py) * size_t(d.stride) + size_t(px) * 4 + 3;
      sum += d.isFloat ? fpx[at] : float(bpx[at]) / 255.0f;
    }
  }
  return sum / 9.0f >= 0.5f ? 1 : 0;
}

}  // namespace deduv
