// blendFlat two pixels a step, for CPUs with AVX2: the same float steps on
// each lane, the choices made by masks.
#include <immintrin.h>

#include "tile_blend.h"
#include "tile_blend_rows.h"

namespace sl {

// The box functions take whole groups of pixels along each row and finish the remainder one at a
// time, with compare masks standing in for the plain code's branches. Products keep the order a,
// v, opacity, since another order could round differently. The row functions run the shared loops
// of tile_blend_rows.h. Nothing here tests the CPU, so callers must have done so first.
void blendFlatAvx2(const FlatBlend& f, const float* cov, Shade* px, int x0, int y0, int x1, int y1) {
  const __m256 toward = _mm256_setr_ps(f.r, f.g, f.b, 1.0f, f.r, f.g, f.b, 1.0f);
  const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f);
  for (int y = y0; y < y1; ++y) {
    int x = x0;
    // From x0 3 to x1 8 this takes 3 and 4, then 5 and 6, and leaves 7 to the loop below.
    for (; x + 2 <= x1; x += 2) {
      const int i = y * 16 + x;
      // Each pixel's coverage over its four lanes.
      const __m256 v = _mm256_setr_m128(_mm_set1_ps(cov[i]), _mm_set1_ps(cov[i + 1]));
      const __m256 e = _mm256_mul_ps(_mm256_mul_ps(_mm256_set1_ps(f.a), v), _mm256_set1_ps(f.opacity));
      float* p = &px[i].r;
      const __m256 was = _mm256_loadu_ps(p);
      __m256 now = _mm256_add_ps(was, _mm256_mul_ps(_mm256_sub_ps(toward, was), e));
      if (f.runs) now = _mm256_blendv_ps(now, toward, _mm256_cmp_ps(v, one, _CMP_EQ_OQ));
      // This mask comes last and is false for zero, negative or NaN coverage, so such a pixel gets
      // its old value written back.
      _mm256_storeu_ps(p, _mm256_blendv_ps(was, now, _mm256_cmp_ps(v, zero, _CMP_GT_OQ)));
    }
    for (; x < x1; ++x) {
      const int i = y * 16 + x;
      const float v = cov[i];
      if (!(v > 0)) continue;
      if (f.runs && v == 1.0f) {
        px[i] = {f.r, f.g, f.b, 1.0f};
        continue;
      }
      const float e = f.a * v * f.opacity;
      Shade& o = px[i];
      o.r += (f.r - o.r) * e;
      o.g += (f.g - o.g) * e;
      o.b += (f.b - o.b) * e;
      o.a += (1 - o.a) * e;
    }
  }
}

void blendFlatUnderAvx2(const FlatBlend& f, const float* cov, UnderTile& t, int x0, int y0, int x1, int y1) {
  const float paint[4] = {f.r, f.g, f.b, 1.0f};
  const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f);
  for (int y = y0; y < y1; ++y) {
    int x = x0;
    // A plane holds one channel, so eight floats are eight neighbouring pixels; a full row of 16
    // takes two steps.
    for (; x + 8 <= x1; x += 8) {
      const int i = y * 16 + x;
      const __m256 v = _mm256_loadu_ps(cov + i);
      // f.a * v * f.opacity, in blendOnto's order.
      const __m256 e = _mm256_mul_ps(_mm256_mul_ps(_mm256_set1_ps(f.a), v), _mm256_set1_ps(f.opacity));
      const __m256 on = _mm256_cmp_ps(v, zero, _CMP_GT_OQ);
      const __m256 through = _mm256_sub_ps(one, e);
      for (int ch = 0; ch < 4; ++ch) {
        const __m256 k = _mm256_loadu_ps(t.keep[ch] + i), o = _mm256_loadu_ps(t.laid[ch] + i);
        // laid needs keep as it was before this blend. From keep 1 and laid 0, paint 0.8 at e 0.25
        // gives laid 0.2 and keep 0.75; the same again adds only 0.15.
        const __m256 o2 = _mm256_add_ps(o, _mm256_mul_ps(_mm256_mul_ps(k, _mm256_set1_ps(paint[ch])), e));
        _mm256_storeu_ps(t.laid[ch] + i, _mm256_blendv_ps(o, o2, on));
        _mm256_storeu_ps(t.keep[ch] + i, _mm256_blendv_ps(k, _mm256_mul_ps(k, through), on));
      }
    }
    for (; x < x1; ++x) {
      const int i = y * 16 + x;
      blendFlatUnderPixel(f, paint, cov[i], t, i);
    }
  }
}

void blendRowUnderScaledAvx2(const float (&paint)[4], const float* const (&f)[3], const float* v, int n,
                             float opacity, UnderTile& t, int i0) {
  blend::rowUnderScaled(paint, f, v, n, opacity, t, i0);
}

// As in the plain copy, n is at most 16, the size of rowUnder's arrays.
void blendRowUnderAvx2(const Shade* cols, const float* v, int n, float opacity, UnderTile& t, int i0) {
  blend::rowUnder(cols, v, n, opacity, t, i0);
}

}  // namespace sl
