#pragma once
// A CPU buffer over a box of the frame: the text card's body and ink planes.
// Four floats a pixel (R, G, B, A, premultiplied), rows from y0 upward like
// the host's images.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "deduv/float_shelf.h"

namespace macro {

struct RgbaPlane {
  int32_t x0 = 0, y0 = 0, width = 0, height = 0;
  deduv::KeptFloats rgba;  // width * height * 4

  RgbaPlane() = default;
  RgbaPlane(int32_t boxX0, int32_t boxY0, int32_t boxWidth, int32_t boxHeight) {
    reset(boxX0, boxY0, boxWidth, boxHeight);
  }
  // Takes the box and clears every pixel (negative sizes count as 0).
  void reset(int32_t boxX0, int32_t boxY0, int32_t boxWidth, int32_t boxHeight) {
    x0 = boxX0;
    y0 = boxY0;
    width = boxWidth > 0 ? boxWidth : 0;
    height = boxHeight > 0 ? boxHeight : 0;
    rgba.assign(size_t(width) * size_t(height) * 4, 0.0f);
  }
  bool sameBox(int32_t bx0, int32_t by0, int32_t bw, int32_t bh) const {
    return x0 == bx0 && y0 == by0 && width == bw && height == bh &&
           rgba.size() == size_t(width) * size_t(height) * 4;
  }
  bool contains(int32_t x, int32_t y) const { return x >= x0 && y >= y0 && x < x0 + width && y < y0 + height; }
  // The pixel at frame position (x, y); the caller keeps it inside the box.
  float* at(int32_t x, int32_t y) { return rgba.data() + (size_t(y - y0) * size_t(width) + size_t(x - x0)) * 4; }
  const float* at(int32_t x, int32_t y) const {
    return rgba.data() + (size_t(y - y0) * size_t(width) + size_t(x - x0)) * 4;
  }
};

// The part of the frame the card can cover: x0, y0 inclusive, x1, y1
// exclusive, frame pixels, y upward.
struct CardBox {
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  int32_t width() const { return x1 - x0; }
  int32_t height() const { return y1 - y0; }
  bool empty() const { return x1 <= x0 || y1 <= y0; }
};

}  // namespace macro
