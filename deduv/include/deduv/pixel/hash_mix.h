#pragma once
// The integer finaliser that spreads every bit of a 32-bit key over the whole
// word: scenery seeds, path mark variation and the stage's grain all draw
// from it. Kernels include this too.
#include <stdint.h>

#include "deduv/hd.h"

namespace deduv {

VELLORA_HD inline uint32_t hashMix32(uint32_t x) {
  x ^= x >> 15;
  x *= 0x2c1b3c6du;
  x ^= x >> 12;
  x *= 0x297a2d39u;
  x ^= x >> 15;
  return x;
}

}  // namespace deduv
