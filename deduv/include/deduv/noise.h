#pragma once
// Hashes and noise of the deduv look: integer hashes, no tables, so the CPU
// and the GPU give the same values. All arithmetic on hash words wraps at 2^32.
#include <stdint.h>

#include <cmath>

#include "deduv/hd.h"
#include "deduv/maths.h"

namespace deduv {

// Hash of a 32-bit word to [0, 1) in steps of 2^-24.
VELLORA_HD inline float unitHash(uint32_t h) {
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  return float(int32_t(h >> 8)) * (1.0f / 16777216.0f);  // 24 bits: the signed convert vectorises
}

VELLORA_HD inline float smooth3(float t) { return t * t * (3.0f - 2.0f * t); }

// Lattice index wrapped into [0, period) with C's truncating remainder.
VELLORA_HD inline int32_t wrapLattice(int32_t i, int32_t period) {
  if (uint32_t(i) < uint32_t(period)) return i;  // already inside: skip the divisions
  // A cell's right or lower neighbour is often one period out (the whole
  // last row and column of cells): a subtraction gives the same index.
  if (i >= period && i - period < period) return i - period;
  if (i < 0 && i + period >= 0) return i + period;
  return ((i % period) + period) % period;
}

// wrapLattice for an index in [-period, 2 * period) only: no division and no
// branch, so a loop over pixels vectorises (the period added or taken by a
// mask, not a multiply). latticeNear tells when it applies.
VELLORA_HD VELLORA_INLINE int32_t wrapLatticeNear(int32_t i, int32_t period) {
  return i + (i < 0 ? period : 0) - (i >= period ? period : 0);
}

// Whether both lattice indices valueNoise takes at coordinate x lie in
// wrapLatticeNear's range; always true for an unwrapped axis (period <= 0).
VELLORA_HD VELLORA_INLINE bool latticeNear(float x, int32_t period) {
  const float f = floorf(x);
  return (period <= 0) | ((f >= -float(period)) & (f + 1.0f < 2.0f * float(period)));
}

// Value noise in [0, 1); a period > 0 wraps that axis of the lattice through
// wrap (wrapLattice, or wrapLatticeNear where latticeNear holds).
template <class Wrap>
VELLORA_HD VELLORA_INLINE float valueNoiseWrapped(float x, float y, uint32_t seed, int32_t px, int32_t py,
                                                  const Wrap& wrap) {
  const float fi = floorf(x);
  const float fj = floorf(y);
  const int32_t i = truncInt(fi);
  const int32_t j = truncInt(fj);
  // Only an axis with a period > 0 wraps.
  const int32_t c0 = px > 0 ? wrap(i, px) : i, c1 = px > 0 ? wrap(i + 1, px) : i + 1;
  const int32_t r0 = py > 0 ? wrap(j, py) : j, r1 = py > 0 ? wrap(j + 1, py) : j + 1;
  const uint32_t s = 43915367u - seed * 887442657u;
  const uint32_t x0 = uint32_t(c0) * 0x8DA6B343u, x1 = uint32_t(c1) * 0x8DA6B343u;
  const uint32_t y0 = uint32_t(r0) * 0xD8163841u, y1 = uint32_t(r1) * 0xD8163841u;
  const float v00 = unitHash(x0 ^ y0 ^ s);
  const float v10 = unitHash(x1 ^ y0 ^ s);
  const float v01 = unitHash(x0 ^ y1 ^ s);
  const float v11 = unitHash(x1 ^ y1 ^ s);
  const float sx = smooth3(x - fi);
  const float sy = smooth3(y - fj);
  return lerpf(lerpf(v00, v10, sx), lerpf(v01, v11, sx), sy);
}

struct LatticeWrap {
  VELLORA_HD VELLORA_INLINE int32_t operator()(int32_t i, int32_t period) const { return wrapLattice(i, period); }
};
struct LatticeWrapNear {
  VELLORA_HD VELLORA_INLINE int32_t operator()(int32_t i, int32_t period) const { return wrapLatticeNear(i, period); }
};

VELLORA_HD VELLORA_INLINE float valueNoise(float x, float y, uint32_t seed, int32_t px, int32_t py) {
  return valueNoiseWrapped(x, y, seed, px, py, LatticeWrap{});
}

VELLORA_HD VELLORA_INLINE float valueNoise(float x, float y, uint32_t seed) { return valueNoise(x, y, seed, 0, 0); }

// Three octaves of unwrapped value noise, in [0, 1).
VELLORA_HD inline float fractalNoise(float x, float y, uint32_t seed) {
  return (0.5f * valueNoise(x, y, seed) +
          0.25f * valueNoise(2.03f * x + 17.1f, 2.03f * y - 9.4f, seed + 1u) +
          0.125f * valueNoise(4.11f * x - 3.7f, 4.11f * y + 5.2f, seed + 2u)) /
         0.875f;
}

// Per-step random value in [-1, 1); double so every caller agrees on it.
VELLORA_HD inline double sinHashNoise(double a, double b) {
  const double v = (sin(12.9898 * a + b) + 1.0) * 43758.5453;
  return 2.0 * (v - floor(v)) - 1.0;
}

struct CellSample {
  float idX, idY;  // hash of the nearest cell, [0, 1)
  float edge;      // distance to the second nearest feature minus the nearest
};

// Worley noise over unit cells with one jittered feature point each.
VELLORA_HD inline CellSample cellNoise(float x, float y, uint32_t seed) {
  const uint32_t g = seed * 887442657u;
  const int32_t bx = cellOf(x);
  const int32_t by = cellOf(y);
  float f1 = 1e9f, f2 = 1e9f;
  uint32_t nx = 0, ny = 0;
  for (int32_t j = -1; j <= 1; ++j) {
    const int32_t cy = cellOffset(by, j);
    for (int32_t i = -1; i <= 1; ++i) {
      const int32_t cx = cellOffset(bx, i);
      const uint32_t hx = uint32_t(cx) * 0x8DA6B343u;
      const uint32_t hy = ~(uint32_t(cy) * 0xD8163841u);
      const float fx = float(cx) + 0.15f + 0.7f * unitHash(hx ^ hy ^ (g - 43915368u));
      const float fy = float(cy) + 0.15f + 0.7f * unitHash(hx ^ hy ^ (g + 1873215935u));
      const float dx = fx - x, dy = fy - y;
      const float d = dx * dx + dy * dy;
      if (d < f1) {
        f2 = f1;
        f1 = d;
        nx = hx;
        ny = hy;
      } else if (d < f2) {
        f2 = d;
      }
    }
  }
  CellSample c;
  c.idX = unitHash((g - 1392062715u) ^ ny ^ nx);
  c.idY = unitHash(nx ^ (g - 77882091u) ^ ny);
  c.edge = sqrtf(f2) - sqrtf(f1);
  return c;
}

}  // namespace deduv
