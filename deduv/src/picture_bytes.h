#pragma once
// The rounding of a channel value to a byte that the pictures drawn in this
// library share.
#include <cmath>
#include <cstdint>

namespace deduv {

// Nearest integer, halves away from zero, held to a byte (NaN gives 0).
inline uint8_t toByte(double v) {
  if (!(v > 0.0)) return 0;
  if (v >= 255.0) return 255;
  return uint8_t(std::lround(v));
}

}  // namespace deduv
