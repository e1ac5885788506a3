#pragma once
// expf over a run of floats, four at a time, each result the bits the C
// library's own expf gives (glibc 2.27 on). That expf works in doubles:
// k = x * 32 / ln 2 rounded to an integer, 2^(k / 32) from a table of 32,
// times a cubic in the remainder, rounded to float once. The lanes do the
// same operations in the same order. glibc builds it twice and calls the
// build with fused multiply-adds where the processor has FMA and AVX2: the
// two differ in the last bit for a few inputs, so the lanes have both forms
// too and take the one that agrees with the library on inputs where they
// differ; where neither does, expf is called lane by lane. Lanes the library
// works out apart (|x| >= 88, NaN) call expf. CPU row code only.
#include <math.h>
#include <stdint.h>
#include <string.h>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(__CUDACC__)
#include <immintrin.h>
#define VELLORA_EXPF_LANES 1
#else
#define VELLORA_EXPF_LANES 0
#endif

namespace deduv::expf_lanes {

// n results y[i] = expf(x[i]); x and y may be the same array.
using Form = void (*)(const float* x, float* y, int32_t n);

// The library's expf called at run time: the compiler would fold a call on
// a known float with its own correctly rounded exp, which is not always the
// library's.
inline float libraryExpf(float x) {
  float (*volatile call)(float) = expf;
  return call(x);
}

// The library's expf at each point, one call each.
inline void scalarForm(const float* x, float* y, int32_t n) {
  for (int32_t i = 0; i < n; ++i) y[i] = expf(x[i]);
}

#if VELLORA_EXPF_LANES

// The library's constants: 2^(i / 32) with i << 47 taken from its bits, 32 /
// ln 2, the cubic's coefficients (highest power first, scaled to the
// remainder's units), and the shift whose addition rounds to an integer.
inline constexpr uint64_t kTable[32] = {
    0x3ff0000000000000, 0x3fefd9b0d3158574, 0x3fefb5586cf9890f, 0x3fef9301d0125b51, 0x3fef72b83c7d517b,
    0x3fef54873168b9aa, 0x3fef387a6e756238, 0x3fef1e9df51fdee1, 0x3fef06fe0a31b715, 0x3feef1a7373aa9cb,
    0x3feedea64c123422, 0x3feece086061892d, 0x3feebfdad5362a27, 0x3feeb42b569d4f82, 0x3feeab07dd485429,
    0x3feea47eb03a5585, 0x3feea09e667f3bcd, 0x3fee9f75e8ec5f74, 0x3feea11473eb0187, 0x3feea589994cce13,
    0x3feeace5422aa0db, 0x3feeb737b0cdc5e5, 0x3feec49182a3f090, 0x3feed503b23e255d, 0x3feee89f995ad3ad,
    0x3feeff76f2fb5e47, 0x3fef199bdd85529c, 0x3fef3720dcef9069, 0x3fef5818dcfba487, 0x3fef7c97337b9b5f,
    0x3fefa4afa2a490da, 0x3fefd0765b6e4540};
inline constexpr double kInvLn2N = 0x1.71547652b82fep+5;
inline constexpr double kC0 = 0x1.c6af84b912394p-20, kC1 = 0x1.ebfce50fac4f3p-13, kC2 = 0x1.62e42ff0c52d6p-6;
inline constexpr double kShift = 0x1.8p+52;

// The lanes of x whose magnitude's top bits are 88.0f's or more (NaN too):
// the library's early branch takes them.
inline int apartLanes(__m128 x) {
  const __m128i mag = _mm_and_si128(_mm_castps_si128(x), _mm_set1_epi32(0x7fffffff));
  return _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(mag, _mm_set1_epi32(0x42afffff))));
}

// Stores four results, the lanes in apart through expf of their x.
inline void storeFour(float* y, __m128 e, __m128 x, int apart) {
  if (apart != 0) {
    float in[4], out[4];
    _mm_storeu_ps(in, x);
    _mm_storeu_ps(out, e);
    for (int l = 0; l < 4; ++l)
      if (apart >> l & 1) out[l] = expf(in[l]);
    e = _mm_loadu_ps(out);
  }
  _mm_storeu_ps(y, e);
}

// Two lanes of the form without fused operations, in SSE2.
inline __m128d plainTwo(__m128d xd) {
  const __m128d shift = _mm_set1_pd(kShift);
  const __m128d z = _mm_mul_pd(_mm_set1_pd(kInvLn2N), xd);
  __m128d kd = _mm_add_pd(z, shift);
  const __m128i ki = _mm_castpd_si128(kd);
  kd = _mm_sub_pd(kd, shift);
  const __m128d r = _mm_sub_pd(z, kd);
  const __m128i at = _mm_and_si128(ki, _mm_set1_epi64x(31));
  const uint64_t t0 = kTable[_mm_cvtsi128_si64(at)], t1 = kTable[_mm_cvtsi128_si64(_mm_unpackhi_epi64(at, at))];
  const __m128i t = _mm_add_epi64(_mm_set_epi64x(int64_t(t1), int64_t(t0)), _mm_slli_epi64(ki, 47));
  const __m128d s = _mm_castsi128_pd(t);
  const __m128d c = _mm_add_pd(_mm_mul_pd(_mm_set1_pd(kC0), r), _mm_set1_pd(kC1));
  const __m128d r2 = _mm_mul_pd(r, r);
  const __m128d y = _mm_add_pd(_mm_mul_pd(_mm_set1_pd(kC2), r), _mm_set1_pd(1.0));
  return _mm_mul_pd(_mm_add_pd(_mm_mul_pd(c, r2), y), s);
}

inline __m128 plainFour(__m128 x) {
  const __m128d lo = plainTwo(_mm_cvtps_pd(x)), hi = plainTwo(_mm_cvtps_pd(_mm_movehl_ps(x, x)));
  return _mm_movelh_ps(_mm_cvtpd_ps(lo), _mm_cvtpd_ps(hi));
}

// Four lanes of the form with fused multiply-adds, where glibc's build fuses.
__attribute__((target("avx2,fma"))) inline __m128 fusedFour(__m128 x) {
  const __m256d xd = _mm256_cvtps_pd(x), shift = _mm256_set1_pd(kShift), inv = _mm256_set1_pd(kInvLn2N);
  const __m256d ks = _mm256_fmadd_pd(inv, xd, shift);
  const __m256i ki = _mm256_castpd_si256(ks);
  const __m256d kd = _mm256_sub_pd(ks, shift);
  const __m256d r = _mm256_fmsub_pd(inv, xd, kd);
  const __m256i at = _mm256_and_si256(ki, _mm256_set1_epi64x(31));
  const __m256i t = _mm256_add_epi64(_mm256_i64gather_epi64(reinterpret_cast<const long long*>(kTable), at, 8),
                                     _mm256_slli_epi64(ki, 47));
  const __m256d c = _mm256_fmadd_pd(_mm256_set1_pd(kC0), r, _mm256_set1_pd(kC1));
  const __m256d r2 = _mm256_mul_pd(r, r);
  const __m256d y = _mm256_fmadd_pd(_mm256_set1_pd(kC2), r, _mm256_set1_pd(1.0));
  return _mm256_cvtpd_ps(_mm256_mul_pd(_mm256_fmadd_pd(c, r2, y), _mm256_castsi256_pd(t)));
}

// The whole groups of four of the n points (n a multiple of four).
inline void plainGroups(const float* x, float* y, int32_t n) {
  for (int32_t i = 0; i < n; i += 4) {
    const __m128 v = _mm_loadu_ps(x + i);
    storeFour(y + i, plainFour(v), v, apartLanes(v));
  }
}

// The same with the fused lanes, built with the instructions they use.
__attribute__((target("avx2,fma"))) inline void fusedGroups(const float* x, float* y, int32_t n) {
  for (int32_t i = 0; i < n; i += 4) {
    const __m128 v = _mm_loadu_ps(x + i);
    storeFour(y + i, fusedFour(v), v, apartLanes(v));
  }
}

// A form over any n: the whole groups, then the last n % 4 points in a
// zero-padded group.
template <void (*Groups)(const float*, float*, int32_t)>
inline void anyLength(const float* x, float* y, int32_t n) {
  if (n <= 0) return;
  const int32_t whole = n & ~int32_t(3);
  Groups(x, y, whole);
  if (whole == n) return;
  float in[4] = {0.0f, 0.0f, 0.0f, 0.0f}, out[4];
  memcpy(in, x + whole, sizeof(float) * size_t(n - whole));
  Groups(in, out, 4);
  memcpy(y + whole, out, sizeof(float) * size_t(n - whole));
}

inline void plainForm(const float* x, float* y, int32_t n) { anyLength<plainGroups>(x, y, n); }
inline void fusedForm(const float* x, float* y, int32_t n) { anyLength<fusedGroups>(x, y, n); }

// Whether glibc's choice of build has the instructions the fused lanes use.
inline bool fusedUsable() { return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"); }

// The two floats (of all 2^32) where the fused and plain forms round
// differently, and a few ordinary points: a form whose results there are the
// library's has the library's operations.
inline constexpr uint32_t kProbes[] = {0x4202422fu, 0xc27c65d9u, 0x3f800000u, 0xbf800000u,
                                       0x00000001u, 0x3e800001u, 0x42aa0000u, 0xc2ae0000u};

inline bool agrees(Form form) {
  constexpr int32_t kN = int32_t(sizeof kProbes / sizeof kProbes[0]);
  float x[kN], y[kN];
  memcpy(x, kProbes, sizeof x);
  form(x, y, kN);
  for (int32_t i = 0; i < kN; ++i) {
    const float e = libraryExpf(x[i]);
    if (memcmp(&e, &y[i], sizeof e) != 0) return false;
  }
  return true;
}

inline Form chooseForm() {
  if (fusedUsable() && agrees(fusedForm)) return fusedForm;
  if (agrees(plainForm)) return plainForm;
  return scalarForm;
}

#else

inline Form chooseForm() { return scalarForm; }

#endif

// The form this process uses, chosen on first use.
inline Form chosenForm() {
  static const Form form = chooseForm();
  return form;
}

// y[i] = expf(x[i]) for the n points, bit for bit; x and y may be the same array.
inline void expfRun(const float* x, float* y, int32_t n) { chosenForm()(x, y, n); }

}  // namespace deduv::expf_lanes
