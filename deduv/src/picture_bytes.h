#pragma once
// What the pictures drawn in this library share: the outline's grid and the
// rounding of a channel value to a byte.
#include <cmath>
#include <cstdint>

namespace deduv {

// Cells across the outline makeOutline builds for a drawn picture.
inline constexpr int kOutlineCells = 320;

// Nearest integer, halves away from zero, held to a byte (NaN gives 0).
inline uint8_t toByte(double v) {
  if (!(v > 0.0)) return 0;
  if (v >= 255.0) return 255;
  return uint8_t(std::lround(v));
}

}  // namespace deduv
