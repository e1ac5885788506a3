#pragma once
// One pixel of the screen keyer and one pixel of each matte erode pass. A
// pixel is premultiplied float RGBA. The CPU rows and the GPU kernels include
// this: inline, no allocation, no host-only calls.
#include <stdint.h>

#include "deduv/element_blocks.h"
#include "deduv/hd.h"
#include "deduv/maths.h"

#if defined(__SSE__) && !defined(__CUDACC__)
#include <xmmintrin.h>
#endif

namespace deduv {

// a < b ? a : b and a > b ? a : b, lane by lane (a NaN or an equal pair gives b).
template <class T>
VELLORA_HD inline T keyMin(const T& a, const T& b) {
  return a < b ? a : b;
}
template <class T>
VELLORA_HD inline T keyMax(const T& a, const T& b) {
  return a > b ? a : b;
}
#if defined(__SSE__) && !defined(__CUDACC__)
// The CPU rows' four lanes: minps and maxps are exactly these selects, one
// instruction where the compiler would compare and blend.
typedef float KeyLanes __attribute__((vector_size(16)));
inline KeyLanes keyMin(const KeyLanes& a, const KeyLanes& b) { return KeyLanes(_mm_min_ps(__m128(a), __m128(b))); }
inline KeyLanes keyMax(const KeyLanes& a, const KeyLanes& b) { return KeyLanes(_mm_max_ps(__m128(a), __m128(b))); }
#endif
// The key of one colour, shared by keyPixel and the CPU rows, which run it on
// four pixels at once: T is a float or a vector of floats (the comparisons
// and selects then work per lane, each lane doing one pixel's operations).
// r, g, b are the straight colour and A the alpha; out gets the four
// premultiplied outputs. Arguments by reference: a vector passed by value
// would change the calling convention between instruction sets.
#define VELLORA_KEY_MIN(a, b) keyMin(T(a), T(b))
#define VELLORA_KEY_MAX(a, b) keyMax(T(a), T(b))
#define VELLORA_KEY_CLAMP01(x) keyMin(keyMax(T(x), zero), one)
template <class T>
VELLORA_HD inline void keyColour(const pkk::KeyerU& u, const T& r, const T& g, const T& b, const T& A, T* out) {
  const T zero = T{};
  const T one = zero + 1.0f;
  const T wr = r * u.weightR, wg = g * u.weightG, wb = b * u.weightB;
  // The two other channels enter in a fixed order, first and second.
  T d, o1, o2, u1, u2;
  if (u.dominant == 0) {
    d = wr, o1 = wg, o2 = wb, u1 = g, u2 = b;
  } else if (u.dominant == 2) {
    d = wb, o1 = wr, o2 = wg, u1 = r, u2 = g;
  } else {
    d = wg, o1 = wr, o2 = wb, u1 = r, u2 = b;
  }
  T k = (d - ((1.0f - u.balance) * o2 + u.balance * o1)) * u.invSpread;
  if (u.protect > 0.0f) {
    const T e = VELLORA_KEY_CLAMP01(u.protect * VELLORA_KEY_MAX(u1, u2));
    const T rest = one - e;
    k = e > VELLORA_KEY_CLAMP01(one - k) ? rest : k;
  }
  k = k * u.tolerance;
  const T alpha = one - VELLORA_KEY_CLAMP01(k);
  T rr, gg, bb;
  if (u.despill != 0) {
    const T spill = one - alpha;
    rr = VELLORA_KEY_MAX(r - spill * u.keyR, zero);
    gg = VELLORA_KEY_MAX(g - spill * u.keyG, zero);
    bb = VELLORA_KEY_MAX(b - spill * u.keyB, zero);
  } else {
    rr = r * alpha;
    gg = g * alpha;
    bb = b * alpha;
  }
  out[0] = VELLORA_KEY_MIN(rr, alpha) * A;
  out[1] = VELLORA_KEY_MIN(gg, alpha) * A;
  out[2] = VELLORA_KEY_MIN(bb, alpha) * A;
  out[3] = alpha * A;
}
#undef VELLORA_KEY_MIN
#undef VELLORA_KEY_MAX
#undef VELLORA_KEY_CLAMP01

// Keys in[0..3] into out[0..3]; returns the output alpha (the matte).
VELLORA_HD inline float keyPixel(const pkk::KeyerU& u, const float* in, float* out) {
  const float A = in[3];
  if (u.enabled == 0) {
    out[0] = in[0];
    out[1] = in[1];
    out[2] = in[2];
    out[3] = A;
    return A;
  }
  if (A <= 0.000001f) {
    out[0] = out[1] = out[2] = out[3] = 0.0f;
    return 0.0f;
  }
  const float r = in[0] / A, g = in[1] / A, b = in[2] / A;
  keyColour(u, r, g, b, A, out);
  return out[3];
}

// Row pass of the erode: the maximum (grow) or minimum of row[x - n .. x + n]
// clipped to [0, width).
VELLORA_HD inline float erodeRowValue(const float* row, int32_t width, int32_t x, int32_t n, bool grow) {
  const int32_t lo = x - n > 0 ? x - n : 0;
  const int32_t hi = x + n < width - 1 ? x + n : width - 1;
  float v = row[lo];
  for (int32_t i = lo + 1; i <= hi; ++i) v = grow ? maxf(v, row[i]) : minf(v, row[i]);
  return v;
}

// Gives the premultiplied pixel the eroded alpha a: colours scale down with
// a shrinking alpha and stay where it grows.
VELLORA_HD inline void applyMatteAlpha(float a, float* pixel) {
  const float old = pixel[3];
  if (a < old) {
    const float f = old > 0.000001f ? a / old : 0.0f;
    pixel[0] *= f;
    pixel[1] *= f;
    pixel[2] *= f;
  }
  pixel[3] = a;
}

// Column pass of the erode over the row pass's plane (width floats per row),
// then the new alpha applied to the premultiplied pixel.
VELLORA_HD inline void erodeColumnPixel(const float* plane, int32_t width, int32_t height, int32_t x, int32_t y,
                                        int32_t n, bool grow, float* pixel) {
  const int32_t lo = y - n > 0 ? y - n : 0;
  const int32_t hi = y + n < height - 1 ? y + n : height - 1;
  float a = plane[int64_t(lo) * width + x];
  for (int32_t j = lo + 1; j <= hi; ++j) {
    const float v = plane[int64_t(j) * width + x];
    a = grow ? maxf(a, v) : minf(a, v);
  }
  applyMatteAlpha(a, pixel);
}

}  // namespace deduv
