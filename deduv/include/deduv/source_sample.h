#pragma once
// Where the element samples a source frame for its content fingerprint: a
// sparse grid whose columns shift from row to row, so a still grid does not
// miss thin lines. The CPU gather and the GPU kernel include this: inline, no
// allocation, no host-only calls.
#include <stdint.h>

#include "deduv/hd.h"

namespace deduv {

inline constexpr int32_t kSignatureSamples = 128;  // along each side at most

// Sample (i, j) of an nx x ny grid over a width x height frame.
VELLORA_HD inline void signatureSamplePosition(int32_t i, int32_t j, int32_t width, int32_t height, int32_t nx,
                                               int32_t ny, int32_t& x, int32_t& y) {
  y = int32_t((int64_t(2 * j + 1) * height) / (2 * ny));
  x = int32_t(((int64_t(2 * i + 1) * width) / (2 * nx) + j) % width);
}

}  // namespace deduv
