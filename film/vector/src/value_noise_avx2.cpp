// Value noise over a row, eight points a step, for CPUs with AVX2: its 32-bit
// multiplies are one instruction a lane there, where SSE2 takes five. The
// steps are noiseAt's, in its order and without FMA, so the floats are its.
#include <immintrin.h>

#include "value_noise.h"

namespace sl::noise {
namespace {

struct Floor8 {
  __m256 fl;
  __m256i i;
};

// latticeFloor on eight lanes.
inline Floor8 floor8(__m256 f) {
  const __m256 fits = _mm256_and_ps(_mm256_cmp_ps(f, _mm256_set1_ps(-2147483648.0f), _CMP_GE_OQ),
                                    _mm256_cmp_ps(f, _mm256_set1_ps(2147483648.0f), _CMP_LT_OQ));
  const __m256 fc = _mm256_and_ps(f, fits);
  __m256i t = _mm256_cvttps_epi32(fc);
  // t - 1 where float(t) > fc: the comparison's lanes are all ones (-1).
  t = _mm256_add_epi32(t, _mm256_castps_si256(_mm256_cmp_ps(_mm256_cvtepi32_ps(t), fc, _CMP_GT_OQ)));
  const __m256i i = _mm256_and_si256(t, _mm256_castps_si256(fits));
  return {_mm256_blendv_ps(f, _mm256_cvtepi32_ps(t), fits), i};
}

// latticeFrom on eight lanes.
inline __m256 latticeFrom8(__m256i hv) {
  hv = _mm256_xor_si256(hv, _mm256_srli_epi32(hv, 13));
  hv = _mm256_mullo_epi32(hv, _mm256_set1_epi32(1274126177));
  hv = _mm256_and_si256(_mm256_xor_si256(hv, _mm256_srli_epi32(hv, 16)), _mm256_set1_epi32(0xFFFFFF));
  // Exact: a 24-bit integer, and a power of two.
  return _mm256_mul_ps(_mm256_cvtepi32_ps(hv), _mm256_set1_ps(1.0f / 16777216.0f));
}

// a kStepA + b kStepB on eight lanes, wrapping as the scalar sum does.
inline __m256i hashStart8(__m256i a, __m256i b) {
  return _mm256_add_epi32(_mm256_mullo_epi32(a, _mm256_set1_epi32(static_cast<std::int32_t>(kStepA))),
                          _mm256_mullo_epi32(b, _mm256_set1_epi32(static_cast<std::int32_t>(kStepB))));
}

inline __m256 noise8(__m256 u, __m256 v) {
  const Floor8 a = floor8(u), b = floor8(v);
  const __m256 fu = _mm256_sub_ps(u, a.fl), fv = _mm256_sub_ps(v, b.fl);
  const __m256i h = hashStart8(a.i, b.i);
  const __m256i stepA = _mm256_set1_epi32(static_cast<std::int32_t>(kStepA));
  const __m256i stepB = _mm256_set1_epi32(static_cast<std::int32_t>(kStepB));
  const __m256 c00 = latticeFrom8(h), c10 = latticeFrom8(_mm256_add_epi32(h, stepA)),
               c01 = latticeFrom8(_mm256_add_epi32(h, stepB)),
               c11 = latticeFrom8(_mm256_add_epi32(_mm256_add_epi32(h, stepA), stepB));
  const __m256 three = _mm256_set1_ps(3.0f), two = _mm256_set1_ps(2.0f);
  const __m256 su = _mm256_mul_ps(_mm256_mul_ps(_mm256_sub_ps(three, _mm256_mul_ps(two, fu)), fu), fu);
  const __m256 sv = _mm256_mul_ps(_mm256_mul_ps(_mm256_sub_ps(three, _mm256_mul_ps(two, fv)), fv), fv);
  __m256 r = _mm256_add_ps(c00, _mm256_mul_ps(_mm256_sub_ps(c10, c00), su));
  r = _mm256_add_ps(r, _mm256_mul_ps(_mm256_sub_ps(c01, c00), sv));
  const __m256 cross = _mm256_add_ps(_mm256_sub_ps(_mm256_sub_ps(c00, c10), c01), c11);
  return _mm256_add_ps(r, _mm256_mul_ps(_mm256_mul_ps(cross, su), sv));
}

inline __m256 noiseOnLine8(__m256 u, std::int32_t j) {
  const Floor8 a = floor8(u);
  const __m256 fu = _mm256_sub_ps(u, a.fl);
  const __m256i h =
      _mm256_add_epi32(_mm256_mullo_epi32(a.i, _mm256_set1_epi32(static_cast<std::int32_t>(kStepA))),
                       _mm256_set1_epi32(static_cast<std::int32_t>(static_cast<std::uint32_t>(j) * kStepB)));
  const __m256 c00 = latticeFrom8(h),
               c10 = latticeFrom8(_mm256_add_epi32(h, _mm256_set1_epi32(static_cast<std::int32_t>(kStepA))));
  const __m256 su = _mm256_mul_ps(
      _mm256_mul_ps(_mm256_sub_ps(_mm256_set1_ps(3.0f), _mm256_mul_ps(_mm256_set1_ps(2.0f), fu)), fu), fu);
  return _mm256_add_ps(c00, _mm256_mul_ps(_mm256_sub_ps(c10, c00), su));
}

}  // namespace

void noiseOnLineRowAvx2(const float* u, std::int32_t j, float* out, int n) {
  int k = 0;
  for (; k + 8 <= n; k += 8) _mm256_storeu_ps(out + k, noiseOnLine8(_mm256_loadu_ps(u + k), j));
  for (; k < n; ++k) out[k] = noiseOnLine(u[k], j);
}

void noiseRowAvx2(const float* u, const float* v, float* out, int n) {
  int k = 0;
  for (; k + 8 <= n; k += 8) _mm256_storeu_ps(out + k, noise8(_mm256_loadu_ps(u + k), _mm256_loadu_ps(v + k)));
  for (; k < n; ++k) out[k] = noiseAt(u[k], v[k]);
}

}  // namespace sl::noise
