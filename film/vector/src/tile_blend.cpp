// A flat colour over a tile's pixels, a pixel a step, or two where the CPU
// has AVX2.
#include "tile_blend.h"

#include "tile_blend_rows.h"

#include <xmmintrin.h>

namespace sl {

// Each public entry point here asks the CPU about AVX2 on its first call, keeps the answer in a
// static, and then either hands its arguments on unchanged or runs the plain steps. blendFlat
// changes finished pixels in place, while the others add to an UnderTile's laid and shrink its
// keep.
void blendFlat(const FlatBlend& f, const float* cov, Shade* px, int x0, int y0, int x1, int y1) {
  static const bool wide = __builtin_cpu_supports("avx2");
  if (wide) {
    blendFlatAvx2(f, cov, px, x0, y0, x1, y1);
    return;
  }
  // The four-lane load and store from &px[i].r cover one whole Shade only while it is exactly four
  // floats.
  static_assert(sizeof(Shade) == 4 * sizeof(float));
  const __m128 toward = _mm_setr_ps(f.r, f.g, f.b, 1.0f);
  const Shade over{f.r, f.g, f.b, 1.0f};
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const int i = y * 16 + x;
      const float v = cov[i];
      // Written as a negation so that a NaN coverage is skipped too.
      if (!(v > 0)) continue;
      // Storing the colour outright avoids the rounding of was + (toward - was).
      if (f.runs && v == 1.0f) {
        px[i] = over;
        continue;
      }
      // With a 0.5, v 0.5 and opacity 1, e is 0.25, so a channel at 0.2 moving toward 1 becomes
      // 0.4.
      const __m128 e = _mm_set1_ps(f.a * v * f.opacity);
      const __m128 was = _mm_loadu_ps(&px[i].r);
      _mm_storeu_ps(&px[i].r, _mm_add_ps(was, _mm_mul_ps(_mm_sub_ps(toward, was), e)));
    }
  }
}

void blendFlatUnder(const FlatBlend& f, const float* cov, UnderTile& t, int x0, int y0, int x1, int y1) {
  static const bool wide = __builtin_cpu_supports("avx2");
  if (wide) {
    blendFlatUnderAvx2(f, cov, t, x0, y0, x1, y1);
    return;
  }
  const float paint[4] = {f.r, f.g, f.b, 1.0f};
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const int i = y * 16 + x;
      blendFlatUnderPixel(f, paint, cov[i], t, i);
    }
  }
}

// rowUnder gathers its inputs in arrays of 16, so n must not exceed 16.
void blendRowUnderPlain(const Shade* cols, const float* v, int n, float opacity, UnderTile& t, int i0) {
  blend::rowUnder(cols, v, n, opacity, t, i0);
}

void blendRowUnderScaledPlain(const float (&paint)[4], const float* const (&f)[3], const float* v, int n,
                              float opacity, UnderTile& t, int i0) {
  blend::rowUnderScaled(paint, f, v, n, opacity, t, i0);
}

void blendRowUnderScaled(const float (&paint)[4], const float* const (&f)[3], const float* v, int n, float opacity,
                         UnderTile& t, int i0) {
  static const bool wide = __builtin_cpu_supports("avx2");
  if (wide) {
    blendRowUnderScaledAvx2(paint, f, v, n, opacity, t, i0);
  } else {
    blendRowUnderScaledPlain(paint, f, v, n, opacity, t, i0);
  }
}

void blendRowUnder(const Shade* cols, const float* v, int n, float opacity, UnderTile& t, int i0) {
  static const bool wide = __builtin_cpu_supports("avx2");
  if (wide) {
    blendRowUnderAvx2(cols, v, n, opacity, t, i0);
  } else {
    blendRowUnderPlain(cols, v, n, opacity, t, i0);
  }
}

}  // namespace sl
