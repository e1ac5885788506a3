#pragma once
// The CPU draws' view of an output image, and the rectangle a draw writes.
#include <stddef.h>
#include <stdint.h>

#include "deduv/img_desc.h"

namespace deduv {

// Float RGBA pixels of the window x0..x1 by y0..y1 (ends exclusive), rows
// y-up; pixel (x, y) starts at float (y - y0) * stride + (x - x0) * 4.
struct ImageWindow {
  float* pixels = nullptr;
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  int32_t stride = 0;  // floats per row

  pk::ImgDesc desc() const {
    pk::ImgDesc d{};
    d.x0 = x0;
    d.y0 = y0;
    d.x1 = x1;
    d.y1 = y1;
    d.stride = stride;
    return d;
  }
};

// Frame pixels a draw writes, x1 and y1 exclusive.
struct RenderRect {
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

}  // namespace deduv
