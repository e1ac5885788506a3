#pragma once
// Four float lanes in 16 bytes for the CPU row files (never the kernels):
// wider vectors turn scalar in the clones built without AVX2. Each lane does
// the one-point maths' operations in its order, so lanes give its floats.
#include <math.h>
#include <stdint.h>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "deduv/hd.h"

// A lambda inlined wherever it is called (lambdas take no inline keyword).
#if defined(__GNUC__)
#define VELLORA_LAMBDA_INLINE __attribute__((always_inline))
#else
#define VELLORA_LAMBDA_INLINE
#endif

namespace deduv::lanes {

typedef float F4 __attribute__((vector_size(16)));
typedef int32_t I4 __attribute__((vector_size(16)));
typedef uint32_t U4 __attribute__((vector_size(16)));

constexpr int32_t kLanes = 4;

VELLORA_INLINE F4 splat(float v) { return F4{v, v, v, v}; }
// m ? a : b in each lane, m all ones or all zeros.
VELLORA_INLINE F4 pick(I4 m, F4 a, F4 b) { return m ? a : b; }
// lerpf in each lane.
VELLORA_INLINE F4 lerp4(F4 a, F4 b, F4 t) { return a + (b - a) * t; }
// maxf and minf in each lane: a > b ? a : b and a < b ? a : b.
VELLORA_INLINE F4 max4(F4 a, F4 b) { return pick(a > b, a, b); }
VELLORA_INLINE F4 min4(F4 a, F4 b) { return pick(a < b, a, b); }
// sqrtf in each lane (correctly rounded either way).
VELLORA_INLINE F4 sqrt4(F4 v) {
#if defined(__SSE2__)
  return (F4)_mm_sqrt_ps((__m128)v);
#else
  for (int32_t k = 0; k < kLanes; ++k) v[k] = sqrtf(v[k]);
  return v;
#endif
}

// N lanes in 4 N bytes, for row code written once for four and eight.
template <int32_t N>
struct Of {
  typedef float F __attribute__((vector_size(4 * N)));
  typedef int32_t I __attribute__((vector_size(4 * N)));
  typedef uint32_t U __attribute__((vector_size(4 * N)));
};

// v in every lane of a vector of any width.
template <class F>
VELLORA_INLINE F splatN(float v) {
  F r;
  for (int32_t k = 0; k < int32_t(sizeof(F) / sizeof(float)); ++k) r[k] = v;
  return r;
}

// The floats a[i ..] up to n in a vector, zeros past n; and back.
template <class F>
VELLORA_INLINE F loadN(const float* a, int32_t i, int32_t n) {
  constexpr int32_t kN = int32_t(sizeof(F) / sizeof(float));
  F v = splatN<F>(0.0f);
  if (i + kN <= n) {
    __builtin_memcpy(&v, a + i, sizeof v);
  } else {
    for (int32_t k = 0; i + k < n; ++k) v[k] = a[i + k];
  }
  return v;
}

template <class F>
VELLORA_INLINE void storeN(float* a, int32_t i, int32_t n, F v) {
  constexpr int32_t kN = int32_t(sizeof(F) / sizeof(float));
  if (i + kN <= n) {
    __builtin_memcpy(a + i, &v, sizeof v);
  } else {
    for (int32_t k = 0; i + k < n; ++k) a[i + k] = v[k];
  }
}

// Eight lanes only in functions built for AVX2 (VELLORA_AVX2; no FMA, so
// the floats of four), chosen at run time by hasWideLanes. GCC on x86-64.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && !defined(__CUDACC__)
#define VELLORA_WIDE_LANES 1
#define VELLORA_AVX2 __attribute__((target("avx2")))
inline bool hasWideLanes() { return __builtin_cpu_supports("avx2"); }
#else
#define VELLORA_WIDE_LANES 0
#endif

}  // namespace deduv::lanes
