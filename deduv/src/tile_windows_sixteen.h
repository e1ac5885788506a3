#pragma once
// Wide footprints' tap rows sixteen points at a time, for the AVX-512 loops
// of tile_run_cpu.cpp, as tile_windows.h picks them for eight: a point's
// taps of one texel row lie within a window of W (16 or 32) texels from its
// first tap's column. Four points share a 64-byte register (one window to
// each 128-bit lane), so one byte shuffle picks four points' pairs. Each
// tap's pairs land as one 32-bit word a point: its first texel row's two
// texels in the low bytes, the next row's in the high (low byte first), so
// one turn across the points serves both rows. Built only where the
// sixteen lanes are.
#include <immintrin.h>
#include <stdint.h>

#include "deduv/lanes.h"
#include "sixteen_lanes.h"

#if VELLORA_SIXTEEN_LANES

namespace deduv::tile_windows {

// A 32-bit word a point.
using Words = lanes::Of<16>::I;

// Whether each of the sixteen points from p has every tap's column pair in
// its window, as windowsFit checks eight; d[j]: tap j's column less the
// first's.
template <int32_t M, int32_t W>
VELLORA_AVX512 VELLORA_INLINE bool windowsFitSixteen(const int32_t* const* c0, int32_t p, int32_t width,
                                                      Words* d) {
  Words first;
  __builtin_memcpy(&first, c0[0] + p, sizeof first);
  Words bad = first > width - W;
  d[0] = Words{};
  for (int32_t j = 1; j < M; ++j) {
    __builtin_memcpy(&d[j], c0[j] + p, sizeof d[j]);
    d[j] -= first;
    bad |= (d[j] < 0) | (d[j] > W - 2);
  }
  return _mm512_test_epi32_mask((__m512i)bad, (__m512i)bad) == 0;
}

// Words 0, 1 of each lane of a and b interleaved (low), words 2, 3 (high).
VELLORA_AVX512 VELLORA_INLINE Words low(Words a, Words b) {
  return __builtin_shufflevector(a, b, 0, 16, 1, 17, 4, 20, 5, 21, 8, 24, 9, 25, 12, 28, 13, 29);
}
VELLORA_AVX512 VELLORA_INLINE Words high(Words a, Words b) {
  return __builtin_shufflevector(a, b, 2, 18, 3, 19, 6, 22, 7, 23, 10, 26, 11, 27, 14, 30, 15, 31);
}

// Each word the offsets e, e + 1 of a pair twice (bytes 0-1 and 2-3).
VELLORA_AVX512 VELLORA_INLINE Words pairOffsets(Words e) {
  const Words w = (e << 8) + e + 256;
  return w | (w << 16);
}

// The 4 x 4 words of each 128-bit lane turned: out[m] word 4l + j is in[j]
// word 4l + m. Its own inverse.
VELLORA_AVX512 VELLORA_INLINE void turnLanes(const Words* in, Words* out) {
  typedef int64_t Pairs __attribute__((vector_size(64)));
  const Pairs a0 = (Pairs)low(in[0], in[1]), a1 = (Pairs)high(in[0], in[1]);
  const Pairs a2 = (Pairs)low(in[2], in[3]), a3 = (Pairs)high(in[2], in[3]);
  out[0] = (Words)__builtin_shufflevector(a0, a2, 0, 8, 2, 10, 4, 12, 6, 14);
  out[1] = (Words)__builtin_shufflevector(a0, a2, 1, 9, 3, 11, 5, 13, 7, 15);
  out[2] = (Words)__builtin_shufflevector(a1, a3, 0, 8, 2, 10, 4, 12, 6, 14);
  out[3] = (Words)__builtin_shufflevector(a1, a3, 1, 9, 3, 11, 5, 13, 7, 15);
}

// Where window group m (points m, m + 4, m + 8, m + 12, one to a lane)
// finds tap j's pairs: shuffle[j] word j of lane l for point 4l + m, each
// word the offsets d, d + 1 twice (for the first row's window in the low
// half, the next row's in the high). shuffle[4]: tap 4's, a word a point
// in point order (group m takes words m, m + 4, ...).
template <int32_t M>
VELLORA_AVX512 VELLORA_INLINE void windowShuffles(const Words* d, Words* group, Words& fifth) {
  Words q[4];
  for (int32_t j = 0; j < 4; ++j) q[j] = j < M ? pairOffsets(d[j]) : Words{};
  turnLanes(q, group);
  fifth = M > 4 ? pairOffsets(d[M - 1]) : Words{};
}

// Sixteen bytes h on of a window from offset `at` on t.
VELLORA_AVX512 VELLORA_INLINE __m128i windowBytes(const uint8_t* t, uint32_t at, int32_t h) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + at + 16 * h));
}

// One window row of points m, m + 4, m + 8, m + 12 (from at[m], ... on
// t): W / 16 registers of sixteen bytes a lane.
template <int32_t W>
VELLORA_AVX512 VELLORA_INLINE void windowLoads(const uint8_t* t, const uint32_t* at, int32_t m, __m512i* x) {
  for (int32_t h = 0; h < W / 16; ++h) {
    typedef int64_t Half __attribute__((vector_size(32)));
    const Half lo = (Half)_mm256_inserti128_si256(_mm256_castsi128_si256(windowBytes(t, at[m], h)), windowBytes(t, at[m + 4], h), 1);
    const Half hi = (Half)_mm256_inserti128_si256(_mm256_castsi128_si256(windowBytes(t, at[m + 8], h)), windowBytes(t, at[m + 12], h), 1);
    x[h] = (__m512i)__builtin_shufflevector(lo, hi, 0, 1, 2, 3, 4, 5, 6, 7);
  }
}

// The pairs a shuffle picks from both rows' windows (top, bottom): bytes
// 0, 1 of each word from top, 2, 3 from bottom; bytes beyond keep. Offsets
// 16 on pick from the second register of a 32-texel window.
template <int32_t W>
VELLORA_AVX512 VELLORA_INLINE __m512i pickPairs(__m512i keep, __mmask64 bytes, const __m512i* top,
                                                 const __m512i* bottom, __m512i shuffle) {
  constexpr __mmask64 kLow = 0x3333333333333333ull;
  if constexpr (W == 16) {
    keep = _mm512_mask_shuffle_epi8(keep, bytes & kLow, top[0], shuffle);
    return _mm512_mask_shuffle_epi8(keep, bytes & ~kLow, bottom[0], shuffle);
  } else {
    const __mmask64 first = _mm512_cmplt_epu8_mask(shuffle, _mm512_set1_epi8(16));
    keep = _mm512_mask_shuffle_epi8(keep, bytes & kLow & first, top[0], shuffle);
    keep = _mm512_mask_shuffle_epi8(keep, bytes & kLow & ~first, top[1], shuffle);
    keep = _mm512_mask_shuffle_epi8(keep, bytes & ~kLow & first, bottom[0], shuffle);
    return _mm512_mask_shuffle_epi8(keep, bytes & ~kLow & ~first, bottom[1], shuffle);
  }
}

// Tap row i's pairs of sixteen points: z[j] tap j's, one word a point in
// point order (first row's pair low, next row's high). up, down: each
// point's first and next texel row of its window (offsets on t).
template <int32_t M, int32_t W>
VELLORA_AVX512 VELLORA_INLINE void windowRowSixteen(const uint8_t* t, const uint32_t* up, const uint32_t* down,
                                                     const Words* group, Words fifth, Words* z) {
  Words r[4];
  __m512i tap4 = _mm512_setzero_si512();
  for (int32_t m = 0; m < 4; ++m) {
    __m512i top[W / 16], bottom[W / 16];
    windowLoads<W>(t, up, m, top);
    windowLoads<W>(t, down, m, bottom);
    r[m] = (Words)pickPairs<W>(_mm512_setzero_si512(), ~__mmask64{0}, top, bottom, (__m512i)group[m]);
    // Tap 4's words m, m + 4, ... (bytes 4m .. 4m + 3 of each lane).
    if constexpr (M > 4) tap4 = pickPairs<W>(tap4, 0x000f000f000f000full << (4 * m), top, bottom, (__m512i)fifth);
  }
  Words across[4];
  turnLanes(r, across);
  for (int32_t j = 0; j < M && j < 4; ++j) z[j] = across[j];
  if constexpr (M > 4) z[4] = (Words)tap4;
}

}  // namespace deduv::tile_windows

#endif
