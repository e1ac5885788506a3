#pragma once
// The host's images: 32-bit float RGBA, row 0 at the bottom (bounds.y1),
// premultiplied unless alpha says otherwise.

#include <string>
#include <vector>

#include "ofxCore.h"

namespace vh {

enum class Alpha { Premultiplied, Straight, Opaque };

struct Image {
  OfxRectI bounds{0, 0, 0, 0};
  std::vector<float> pixels;  // 4 floats per pixel, rows bottom to top
  Alpha alpha = Alpha::Premultiplied;

  static Image make(int width, int height);  // transparent black
  static Image make(const OfxRectI& bounds);
  int width() const { return bounds.x2 - bounds.x1; }
  int height() const { return bounds.y2 - bounds.y1; }
  bool empty() const { return width() <= 0 || height() <= 0; }
  int rowBytes() const { return width() * 4 * static_cast<int>(sizeof(float)); }
  // Pixel at absolute coordinates; nullptr outside the bounds.
  float* at(int x, int y);
  const float* at(int x, int y) const;
  // Same bounds and bit-identical pixels.
  bool sameAs(const Image& other) const;
};

// Resamples to the given bounds (bilinear, coordinates scaled by sx, sy),
// used to hand out inputs at a render scale below 1.
Image scaleImage(const Image& src, double sx, double sy);

}  // namespace vh
