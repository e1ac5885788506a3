#pragma once
// Wide footprints' tap rows eight points at a time, for the AVX2 loops of
// tile_run_cpu.cpp: a point's taps of one texel row lie within a window of
// W (16 or 32) texels from its first tap's column, so each texel row is one
// (or two) 16-byte reads a point, and one byte shuffle a point picks every
// tap's two texels out of it. The picked pairs are turned across the eight
// points (16-bit words), which gives each tap its texels in lanes, as the
// gathered taps hold them. Built only where the wide lanes are.
#include <immintrin.h>
#include <stdint.h>

#include "deduv/lanes.h"

#if VELLORA_WIDE_LANES

namespace deduv::tile_windows {

// The window width for taps spread over `spread` texels (last tap's offset
// less the first's): 0 where no window holds every tap's pair.
inline int32_t windowFor(float spread) {
  if (!(spread >= 0.0f)) return 0;
  // A tap lies under spread + 1 texels on from the first's column, its pair
  // one further: both inside the window.
  if (spread <= 13.0f) return 16;
  if (spread <= 29.0f) return 32;
  return 0;
}

// Whether each of the eight points from p has every tap's column pair in
// its window: the first column's window ends inside the row, each tap's
// column lies 0 .. W - 2 on from the first. d[j]: those offsets.
template <int32_t M, int32_t W>
VELLORA_AVX2 VELLORA_INLINE bool windowsFit(const int32_t* const* c0, int32_t p, int32_t width, __m256i* d) {
  const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c0[0] + p));
  __m256i bad = _mm256_cmpgt_epi32(first, _mm256_set1_epi32(width - W));
  d[0] = _mm256_setzero_si256();
  for (int32_t j = 1; j < M; ++j) {
    d[j] = _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(c0[j] + p)), first);
    bad = _mm256_or_si256(bad, _mm256_cmpgt_epi32(_mm256_setzero_si256(), d[j]));
    bad = _mm256_or_si256(bad, _mm256_cmpgt_epi32(d[j], _mm256_set1_epi32(W - 2)));
  }
  return _mm256_testz_si256(bad, bad) != 0;
}

// Each point's byte shuffle: word j the offsets of tap j's two texels in
// its window (d, d + 1), words past the taps zeroed (0x80). The same in
// both halves of the point's register: the first texel row's window in the
// low half, the next row's in the high. mask[k] for point k.
template <int32_t M>
VELLORA_AVX2 VELLORA_INLINE void windowMasks(const __m256i* d, __m256i* mask) {
  __m256i w[8];
  for (int32_t j = 0; j < 8; ++j)
    w[j] = j < M ? _mm256_add_epi32(_mm256_add_epi32(_mm256_slli_epi32(d[j], 8), d[j]), _mm256_set1_epi32(256))
                 : _mm256_set1_epi32(0x8080);
  // Words of rows (taps) 2m, 2m + 1 of points 0-3 (low half) and 4-7 (high).
  const __m256i q0 = _mm256_packus_epi32(w[0], w[1]), q1 = _mm256_packus_epi32(w[2], w[3]);
  const __m256i q2 = _mm256_packus_epi32(w[4], w[5]), q3 = _mm256_packus_epi32(w[6], w[7]);
  // Taps 0-3 (4-7) of points 0, 1 (c, e) and 2, 3 (g, h), and of 4-7 above.
  const __m256i a = _mm256_unpacklo_epi16(q0, q1), b = _mm256_unpackhi_epi16(q0, q1);
  const __m256i c = _mm256_unpacklo_epi16(a, b), g = _mm256_unpackhi_epi16(a, b);
  const __m256i a2 = _mm256_unpacklo_epi16(q2, q3), b2 = _mm256_unpackhi_epi16(q2, q3);
  const __m256i e = _mm256_unpacklo_epi16(a2, b2), h = _mm256_unpackhi_epi16(a2, b2);
  const __m256i m[4] = {_mm256_unpacklo_epi64(c, e), _mm256_unpackhi_epi64(c, e), _mm256_unpacklo_epi64(g, h),
                        _mm256_unpackhi_epi64(g, h)};
  for (int32_t k = 0; k < 4; ++k) {
    mask[k] = _mm256_permute4x64_epi64(m[k], 0x44);
    mask[k + 4] = _mm256_permute4x64_epi64(m[k], 0xee);
  }
}

// Point k's pairs of one tap row: its window of the first texel row
// (from top) in the low half, of the next (from bottom) in the high, each
// tap's two texels one 16-bit word (low byte first).
template <int32_t W>
VELLORA_AVX2 VELLORA_INLINE __m256i windowPairs(const uint8_t* top, const uint8_t* bottom, __m256i mask) {
  const __m256i x = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(top))),
                                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom)), 1);
  if constexpr (W == 16) {
    return _mm256_shuffle_epi8(x, mask);
  } else {
    // Offsets 16 on take the second reads: the first shuffle zeroes them
    // (their bit 4 raised to bit 7), the second the ones before (16 less,
    // negative).
    const __m256i y = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(top + 16))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + 16)), 1);
    const __m256i low = _mm256_or_si256(mask, _mm256_slli_epi16(_mm256_and_si256(mask, _mm256_set1_epi8(16)), 3));
    const __m256i high = _mm256_sub_epi8(mask, _mm256_set1_epi8(16));
    return _mm256_or_si256(_mm256_shuffle_epi8(x, low), _mm256_shuffle_epi8(y, high));
  }
}

// The eight points' pairs (y[k], word j for tap j) turned across: z[j]
// holds tap j's first-row pairs of points 0-7 in its low half, the next
// row's in its high half.
template <int32_t M>
VELLORA_AVX2 VELLORA_INLINE void turnPairs(const __m256i* y, __m256i* z) {
  // a[2q]: taps 0-3 of points 2q, 2q + 1 interleaved; a[2q + 1]: taps 4-7.
  __m256i a[8], b[6];
  for (int32_t q = 0; q < 4; ++q) {
    a[2 * q] = _mm256_unpacklo_epi16(y[2 * q], y[2 * q + 1]);
    if constexpr (M > 4) a[2 * q + 1] = _mm256_unpackhi_epi16(y[2 * q], y[2 * q + 1]);
  }
  // b[0], b[3]: taps 0, 1 of points 0-3, 4-7; b[1], b[4]: taps 2, 3; b[2], b[5]: taps 4, 5.
  for (int32_t h = 0; h < 2; ++h) {
    b[3 * h] = _mm256_unpacklo_epi32(a[4 * h], a[4 * h + 2]);
    if constexpr (M > 2) b[3 * h + 1] = _mm256_unpackhi_epi32(a[4 * h], a[4 * h + 2]);
    if constexpr (M > 4) b[3 * h + 2] = _mm256_unpacklo_epi32(a[4 * h + 1], a[4 * h + 3]);
  }
  z[0] = _mm256_unpacklo_epi64(b[0], b[3]);
  z[1] = _mm256_unpackhi_epi64(b[0], b[3]);
  if constexpr (M > 2) z[2] = _mm256_unpacklo_epi64(b[1], b[4]);
  if constexpr (M > 3) z[3] = _mm256_unpackhi_epi64(b[1], b[4]);
  if constexpr (M > 4) z[4] = _mm256_unpacklo_epi64(b[2], b[5]);
}

// Tap j's pairs of the first row (up) and the next (down), a lane a point.
VELLORA_AVX2 VELLORA_INLINE void tapPairs(__m256i z, lanes::Of<8>::I& up, lanes::Of<8>::I& down) {
  up = (lanes::Of<8>::I)_mm256_cvtepu16_epi32(_mm256_castsi256_si128(z));
  down = (lanes::Of<8>::I)_mm256_cvtepu16_epi32(_mm256_extracti128_si256(z, 1));
}

}  // namespace deduv::tile_windows

#endif
