// The lane runs of picture_run_cpu.cpp: N points a step, one point to a
// lane, each lane footprintPoint's (or samplePictureBilinear's) operations
// in their order. Included into that file's namespace twice: once as it
// is, once built for AVX-512 (its templates then compile their 64-byte
// vectors to AVX-512 code; built without, GCC splits some of their
// operations lane by lane), and for eight lanes once built for AVX2 (whose
// sign-mask instructions the lanes' tests use). Not a header of its own:
// no guard, no includes.

// N points a step, one to a lane.
template <int32_t N>
using PointLanes = lanes::Of<N>;

// pictureAxisPoint's first tap and blend weight in the lanes of use, whose
// x - 0.5f is within the int range (and never -0). The floor is the
// truncation, one less where it rounded up. The other lanes take 0 instead
// (theirs may be NaN or past the int range, where the conversion and the
// step down would overflow).
template <int32_t N>
VELLORA_INLINE void axisFloor(const typename PointLanes<N>::F& x, const typename PointLanes<N>::I& use,
                              typename PointLanes<N>::I& i, typename PointLanes<N>::F& t) {
  using F = typename PointLanes<N>::F;
  using I = typename PointLanes<N>::I;
  const F f = use ? x - 0.5f : F{};
#if defined(__SSE2__)
  // Where the lanes have a floor instruction: floorf itself, exact.
  if constexpr (N == 16) {
    // (The masked form: the plain one starts from an undefined vector.)
    const F whole = (F)_mm512_mask_roundscale_ps((__m512)f, (__mmask16)0xffffu, (__m512)f,
                                                 _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
    i = __builtin_convertvector(whole, I);
    t = f - whole;
    return;
  } else if constexpr (N == 8) {
    const F whole = (F)_mm256_round_ps((__m256)f, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
    i = __builtin_convertvector(whole, I);
    t = f - whole;
    return;
  }
#endif
  const I whole = __builtin_convertvector(f, I);
  i = whole + (I)(__builtin_convertvector(whole, F) > f);
  t = f - __builtin_convertvector(i, F);
}

// pictureAxisPoint in each lane; in: whether the lane reads.
template <int32_t N>
VELLORA_INLINE void axisLanes(const typename PointLanes<N>::F& x, float size, typename PointLanes<N>::I& in,
                              typename PointLanes<N>::I& i, typename PointLanes<N>::F& t) {
  using F = typename PointLanes<N>::F;
  in = (x >= F{} - 1.0f) & (x <= F{} + (size + 1.0f));
  axisFloor<N>(x, in, i, t);
}

// Lane k's texels of one block row, from its 16 bytes (the row's first
// four texels): four vectors, one per block column, lane k point k's. The
// loads and a 4 x 4 transpose of words (two at once in eight lanes) stand
// for a scalar read of every word in every lane.
template <int32_t N>
VELLORA_INLINE void rowWords(const uint8_t* const* row, ptrdiff_t at, int32_t bytes,
                             typename PointLanes<N>::U* col) {
  using U = typename PointLanes<N>::U;
  typedef uint32_t U4 __attribute__((vector_size(16)));
  U4 v[N];
  for (int32_t k = 0; k < N; ++k) {
    v[k] = U4{};
    __builtin_memcpy(&v[k], row[k] + at, size_t(bytes));
  }
  U a[4];
  if constexpr (N == 16) {
    // As for eight, in each of the four 16-byte blocks (points k + 4 b).
    typedef uint32_t U8 __attribute__((vector_size(32)));
    for (int32_t k = 0; k < 4; ++k) {
      const U8 low = __builtin_shufflevector(v[k], v[k + 4], 0, 1, 2, 3, 4, 5, 6, 7);
      const U8 high = __builtin_shufflevector(v[k + 8], v[k + 12], 0, 1, 2, 3, 4, 5, 6, 7);
      a[k] = __builtin_shufflevector(low, high, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    }
    const U t0 = __builtin_shufflevector(a[0], a[1], 0, 16, 1, 17, 4, 20, 5, 21, 8, 24, 9, 25, 12, 28, 13, 29);
    const U t1 = __builtin_shufflevector(a[0], a[1], 2, 18, 3, 19, 6, 22, 7, 23, 10, 26, 11, 27, 14, 30, 15, 31);
    const U t2 = __builtin_shufflevector(a[2], a[3], 0, 16, 1, 17, 4, 20, 5, 21, 8, 24, 9, 25, 12, 28, 13, 29);
    const U t3 = __builtin_shufflevector(a[2], a[3], 2, 18, 3, 19, 6, 22, 7, 23, 10, 26, 11, 27, 14, 30, 15, 31);
    col[0] = __builtin_shufflevector(t0, t2, 0, 1, 16, 17, 4, 5, 20, 21, 8, 9, 24, 25, 12, 13, 28, 29);
    col[1] = __builtin_shufflevector(t0, t2, 2, 3, 18, 19, 6, 7, 22, 23, 10, 11, 26, 27, 14, 15, 30, 31);
    col[2] = __builtin_shufflevector(t1, t3, 0, 1, 16, 17, 4, 5, 20, 21, 8, 9, 24, 25, 12, 13, 28, 29);
    col[3] = __builtin_shufflevector(t1, t3, 2, 3, 18, 19, 6, 7, 22, 23, 10, 11, 26, 27, 14, 15, 30, 31);
  } else if constexpr (N == 8) {
    for (int32_t k = 0; k < 4; ++k) a[k] = __builtin_shufflevector(v[k], v[k + 4], 0, 1, 2, 3, 4, 5, 6, 7);
    const U t0 = __builtin_shufflevector(a[0], a[1], 0, 8, 1, 9, 4, 12, 5, 13);
    const U t1 = __builtin_shufflevector(a[0], a[1], 2, 10, 3, 11, 6, 14, 7, 15);
    const U t2 = __builtin_shufflevector(a[2], a[3], 0, 8, 1, 9, 4, 12, 5, 13);
    const U t3 = __builtin_shufflevector(a[2], a[3], 2, 10, 3, 11, 6, 14, 7, 15);
    col[0] = __builtin_shufflevector(t0, t2, 0, 1, 8, 9, 4, 5, 12, 13);
    col[1] = __builtin_shufflevector(t0, t2, 2, 3, 10, 11, 6, 7, 14, 15);
    col[2] = __builtin_shufflevector(t1, t3, 0, 1, 8, 9, 4, 5, 12, 13);
    col[3] = __builtin_shufflevector(t1, t3, 2, 3, 10, 11, 6, 7, 14, 15);
  } else {
    static_assert(N == 4, "four or eight lanes");
    for (int32_t k = 0; k < 4; ++k) a[k] = v[k];
    const U t0 = __builtin_shufflevector(a[0], a[1], 0, 4, 1, 5);
    const U t1 = __builtin_shufflevector(a[0], a[1], 2, 6, 3, 7);
    const U t2 = __builtin_shufflevector(a[2], a[3], 0, 4, 1, 5);
    const U t3 = __builtin_shufflevector(a[2], a[3], 2, 6, 3, 7);
    col[0] = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
    col[1] = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
    col[2] = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
    col[3] = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
  }
}

// The (NX + 1) x (NY + 1) texel words of each lane's block from its corner.
template <int32_t N, int32_t NX, int32_t NY>
VELLORA_INLINE void blockWords(const uint8_t* const* corner, ptrdiff_t stride,
                               typename PointLanes<N>::U (*words)[NX + 1]) {
  static_assert(NX + 1 <= 4, "a block row is at most four texels");
  using U = typename PointLanes<N>::U;
  for (int32_t r = 0; r <= NY; ++r) {
    U col[4];
    rowWords<N>(corner, ptrdiff_t(r) * stride, (NX + 1) * 4, col);
    for (int32_t c = 0; c <= NX; ++c) words[r][c] = col[c];
  }
}

// blockWords where some lanes' blocks cross the picture's edge (bit k of
// edges): those lanes read rows of their own, copied texel by texel, zero
// off the picture (a tap reads them as weighing nothing: each product is
// +0, and adding +0 to the others leaves their sum). Lanes in neither
// inner nor edges read zeros (the picture may hold no whole block).
template <int32_t N, int32_t NX, int32_t NY>
VELLORA_INLINE void edgeBlockWords(const uint8_t* bytes, const pk::PicDesc& pic, const typename PointLanes<N>::I& ci,
                                   const typename PointLanes<N>::I& cj, uint32_t inner, uint32_t edges,
                                   typename PointLanes<N>::U (*words)[NX + 1]) {
  using U = typename PointLanes<N>::U;
  uint8_t own[N][NY + 1][16];
  const uint8_t* rows[NY + 1][N];
  const ptrdiff_t stride = pic.stride;
  for (int32_t k = 0; k < N; ++k) {
    if ((inner >> k) & 1u) {
      const uint8_t* at = bytes + ptrdiff_t(cj[k]) * stride + ptrdiff_t(ci[k]) * 4;
      for (int32_t r = 0; r <= NY; ++r) rows[r][k] = at + ptrdiff_t(r) * stride;
      continue;
    }
    __builtin_memset(own[k], 0, sizeof own[k]);
    for (int32_t r = 0; r <= NY; ++r) rows[r][k] = own[k][r];
    if (((edges >> k) & 1u) == 0) continue;
    for (int32_t r = 0; r <= NY; ++r) {
      const int32_t row = cj[k] + r;
      if (row < 0 || row >= pic.height) continue;
      for (int32_t c = 0; c <= NX; ++c) {
        const int32_t col = ci[k] + c;
        if (col >= 0 && col < pic.width)
          __builtin_memcpy(own[k][r] + 4 * c, bytes + ptrdiff_t(row) * stride + ptrdiff_t(col) * 4, 4);
      }
    }
  }
  for (int32_t r = 0; r <= NY; ++r) {
    U col[4];
    rowWords<N>(rows[r], 0, (NX + 1) * 4, col);
    for (int32_t c = 0; c <= NX; ++c) words[r][c] = col[c];
  }
}

// edgeBlockWords out of line, for sixteen lanes: kept out of the inner
// lanes' register plan (eight and four keep it inline, where it costs less
// than a call built without their instruction set).
template <int32_t N, int32_t NX, int32_t NY>
__attribute__((noinline)) void edgeBlockWordsApart(const uint8_t* bytes, const pk::PicDesc& pic,
                                                   const typename PointLanes<N>::I& ci,
                                                   const typename PointLanes<N>::I& cj, uint32_t inner,
                                                   uint32_t edges, typename PointLanes<N>::U (*words)[NX + 1]) {
  edgeBlockWords<N, NX, NY>(bytes, pic, ci, cj, inner, edges, words);
}

// Bit k set where lane k of m is set (all ones): the lanes' sign bits in
// one instruction (sixteen and eight lanes are only built for the
// instruction sets that have theirs).
template <int32_t N>
VELLORA_INLINE uint32_t laneBits(const typename PointLanes<N>::I& m) {
#if defined(__SSE2__)
  if constexpr (N == 16)
    return uint32_t(_mm512_movepi32_mask((__m512i)m));
  else if constexpr (N == 8)
    return uint32_t(_mm256_movemask_ps((__m256)m));
  else
    return uint32_t(_mm_movemask_ps((__m128)m));
#else
  uint32_t bits = 0;
  for (int32_t k = 0; k < N; ++k) bits |= uint32_t(m[k]) & (1u << k);
  return bits;
#endif
}

// out[k] = the channels of lane k, for every lane: a 4 x N transpose, the
// stores whole. Slow lanes are written too (their points are then read one
// at a time over them).
template <int32_t N>
VELLORA_INLINE void storeLanes(const typename PointLanes<N>::F& r, const typename PointLanes<N>::F& g,
                               const typename PointLanes<N>::F& b, const typename PointLanes<N>::F& a,
                               Rgba* out) {
  using F = typename PointLanes<N>::F;
  F o[4];
  if constexpr (N == 16) {
    // Block b of p[j]: point 4 b + j; then the blocks in point order.
    const F t0 = __builtin_shufflevector(r, g, 0, 16, 1, 17, 4, 20, 5, 21, 8, 24, 9, 25, 12, 28, 13, 29);
    const F t1 = __builtin_shufflevector(r, g, 2, 18, 3, 19, 6, 22, 7, 23, 10, 26, 11, 27, 14, 30, 15, 31);
    const F t2 = __builtin_shufflevector(b, a, 0, 16, 1, 17, 4, 20, 5, 21, 8, 24, 9, 25, 12, 28, 13, 29);
    const F t3 = __builtin_shufflevector(b, a, 2, 18, 3, 19, 6, 22, 7, 23, 10, 26, 11, 27, 14, 30, 15, 31);
    const F p0 = __builtin_shufflevector(t0, t2, 0, 1, 16, 17, 4, 5, 20, 21, 8, 9, 24, 25, 12, 13, 28, 29);
    const F p1 = __builtin_shufflevector(t0, t2, 2, 3, 18, 19, 6, 7, 22, 23, 10, 11, 26, 27, 14, 15, 30, 31);
    const F p2 = __builtin_shufflevector(t1, t3, 0, 1, 16, 17, 4, 5, 20, 21, 8, 9, 24, 25, 12, 13, 28, 29);
    const F p3 = __builtin_shufflevector(t1, t3, 2, 3, 18, 19, 6, 7, 22, 23, 10, 11, 26, 27, 14, 15, 30, 31);
    // Blocks 0, 1 (x, z) and 2, 3 (y, w) of p0 and p1, and of p2 and p3.
    const F x = __builtin_shufflevector(p0, p1, 0, 1, 2, 3, 16, 17, 18, 19, 4, 5, 6, 7, 20, 21, 22, 23);
    const F y = __builtin_shufflevector(p0, p1, 8, 9, 10, 11, 24, 25, 26, 27, 12, 13, 14, 15, 28, 29, 30, 31);
    const F z = __builtin_shufflevector(p2, p3, 0, 1, 2, 3, 16, 17, 18, 19, 4, 5, 6, 7, 20, 21, 22, 23);
    const F w = __builtin_shufflevector(p2, p3, 8, 9, 10, 11, 24, 25, 26, 27, 12, 13, 14, 15, 28, 29, 30, 31);
    o[0] = __builtin_shufflevector(x, z, 0, 1, 2, 3, 4, 5, 6, 7, 16, 17, 18, 19, 20, 21, 22, 23);
    o[1] = __builtin_shufflevector(x, z, 8, 9, 10, 11, 12, 13, 14, 15, 24, 25, 26, 27, 28, 29, 30, 31);
    o[2] = __builtin_shufflevector(y, w, 0, 1, 2, 3, 4, 5, 6, 7, 16, 17, 18, 19, 20, 21, 22, 23);
    o[3] = __builtin_shufflevector(y, w, 8, 9, 10, 11, 12, 13, 14, 15, 24, 25, 26, 27, 28, 29, 30, 31);
  } else if constexpr (N == 8) {
    const F t0 = __builtin_shufflevector(r, g, 0, 8, 1, 9, 4, 12, 5, 13);
    const F t1 = __builtin_shufflevector(r, g, 2, 10, 3, 11, 6, 14, 7, 15);
    const F t2 = __builtin_shufflevector(b, a, 0, 8, 1, 9, 4, 12, 5, 13);
    const F t3 = __builtin_shufflevector(b, a, 2, 10, 3, 11, 6, 14, 7, 15);
    // Points 0 and 4, 1 and 5, 2 and 6, 3 and 7; then in their order.
    const F p04 = __builtin_shufflevector(t0, t2, 0, 1, 8, 9, 4, 5, 12, 13);
    const F p15 = __builtin_shufflevector(t0, t2, 2, 3, 10, 11, 6, 7, 14, 15);
    const F p26 = __builtin_shufflevector(t1, t3, 0, 1, 8, 9, 4, 5, 12, 13);
    const F p37 = __builtin_shufflevector(t1, t3, 2, 3, 10, 11, 6, 7, 14, 15);
    o[0] = __builtin_shufflevector(p04, p15, 0, 1, 2, 3, 8, 9, 10, 11);
    o[1] = __builtin_shufflevector(p26, p37, 0, 1, 2, 3, 8, 9, 10, 11);
    o[2] = __builtin_shufflevector(p04, p15, 4, 5, 6, 7, 12, 13, 14, 15);
    o[3] = __builtin_shufflevector(p26, p37, 4, 5, 6, 7, 12, 13, 14, 15);
  } else {
    const F t0 = __builtin_shufflevector(r, g, 0, 4, 1, 5);
    const F t1 = __builtin_shufflevector(r, g, 2, 6, 3, 7);
    const F t2 = __builtin_shufflevector(b, a, 0, 4, 1, 5);
    const F t3 = __builtin_shufflevector(b, a, 2, 6, 3, 7);
    o[0] = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
    o[1] = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
    o[2] = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
    o[3] = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
  }
  // A store a vector (one copy of all four is a string move on some tunings).
  __builtin_memcpy(out, &o[0], sizeof o[0]);
  __builtin_memcpy(out + N / 4, &o[1], sizeof o[1]);
  __builtin_memcpy(out + 2 * (N / 4), &o[2], sizeof o[2]);
  __builtin_memcpy(out + 3 * (N / 4), &o[3], sizeof o[3]);
}

// Tap i's block step for a footprint of M taps a side whose middle tap
// (of three) steps B1: the first tap's is 0, the last's M - 2.
template <int32_t M, int32_t B1>
constexpr int32_t blockStepOf(int32_t i) {
  return i == 0 ? 0 : i == M - 1 ? M - 2 : B1;
}

// B1 for the footprint's block steps b of M taps a side, or -1 where they
// are not of that form (those go one point at a time).
template <int32_t M>
int32_t middleStep(const int32_t* b) {
  if (b[0] != 0 || b[M - 1] != M - 2) return -1;
  if (M == 3) return b[1] == 0 || b[1] == 1 ? b[1] : -1;
  return 0;
}

// Byte ch of each lane's word (its texel's channel ch) as an int: one byte
// shuffle where the lanes have it, else a shift and a mask.
template <int32_t N>
VELLORA_INLINE typename PointLanes<N>::I channelOf(const typename PointLanes<N>::U& w, int32_t ch) {
  using I = typename PointLanes<N>::I;
  if (ch == 0) return (I)(w & 0xffu);
  if (ch == 3) return (I)(w >> 24u);
#if defined(__SSE2__)
  // Each word's byte ch to its low byte, the others zero (index 0x80).
  const int32_t pick = int32_t(0x80808000u | uint32_t(ch));
  if constexpr (N == 16) {
    const __m512i m = _mm512_setr_epi32(pick, pick + 4, pick + 8, pick + 12, pick, pick + 4, pick + 8, pick + 12, pick,
                                        pick + 4, pick + 8, pick + 12, pick, pick + 4, pick + 8, pick + 12);
    return (I)_mm512_shuffle_epi8((__m512i)w, m);
  } else if constexpr (N == 8) {
    const __m256i m = _mm256_setr_epi32(pick, pick + 4, pick + 8, pick + 12, pick, pick + 4, pick + 8, pick + 12);
    return (I)_mm256_shuffle_epi8((__m256i)w, m);
  }
#endif
  return (I)((w >> uint32_t(8 * ch)) & 0xffu);
}

// The texel words under each tap row, picked per lane: the first tap
// row's are the block's first two rows, the others the rows at the
// footprint's block step or the one after. Picked once for every channel.
template <int32_t N, int32_t NX, int32_t NY, int32_t BY1>
VELLORA_INLINE void tapRowWords(const typename PointLanes<N>::U (*words)[NX + 1], const typename PointLanes<N>::I* sy,
                                typename PointLanes<N>::U (*rows)[2][NX + 1]) {
  using U = typename PointLanes<N>::U;
#pragma GCC unroll 8
  for (int32_t j = 0; j < NY; ++j) {
    const int32_t r0 = blockStepOf<NY, BY1>(j), r1 = r0 + 1 < NY ? r0 + 1 : NY, r2 = r0 + 2 < NY ? r0 + 2 : NY;
#pragma GCC unroll 8
    for (int32_t c = 0; c <= NX; ++c) {
      if (j == 0) {
        rows[j][0][c] = words[0][c];
        rows[j][1][c] = words[1][c];
      } else {
        const U m = (U)sy[j];
        rows[j][0][c] = m ? words[r1][c] : words[r0][c];
        rows[j][1][c] = m ? words[r2][c] : words[r1][c];
      }
    }
  }
}

// One channel of footprintStep's sum over the taps, a tap row at a time:
// the row's texels of the channel converted, then each tap's blend, its
// columns picked per lane.
template <int32_t N, int32_t NX, int32_t NY, int32_t BX1>
VELLORA_INLINE void channelSum(const typename PointLanes<N>::U (*rows)[2][NX + 1], int32_t ch,
                               const typename PointLanes<N>::F (*w)[NX][4], const typename PointLanes<N>::I* sx,
                               const typename PointLanes<N>::F (*tent)[NX], typename PointLanes<N>::F& sum) {
  using F = typename PointLanes<N>::F;
  using I = typename PointLanes<N>::I;
  sum = F{};
#pragma GCC unroll 8
  for (int32_t j = 0; j < NY; ++j) {
    F top[NX + 1], bottom[NX + 1];
#pragma GCC unroll 8
    for (int32_t c = 0; c <= NX; ++c) {
      top[c] = __builtin_convertvector(channelOf<N>(rows[j][0][c], ch), F) * kByteStep;
      bottom[c] = __builtin_convertvector(channelOf<N>(rows[j][1][c], ch), F) * kByteStep;
    }
#pragma GCC unroll 8
    for (int32_t i = 0; i < NX; ++i) {
      const F* t = w[j][i];
      const int32_t c0 = blockStepOf<NX, BX1>(i), c1 = c0 + 1 < NX ? c0 + 1 : NX, c2 = c0 + 2 < NX ? c0 + 2 : NX;
      F v;
      if (i == 0) {
        v = top[0] * t[0] + top[1] * t[1] + bottom[0] * t[2] + bottom[1] * t[3];
      } else {
        const I& s = sx[i];
        v = (s ? top[c1] : top[c0]) * t[0] + (s ? top[c2] : top[c1]) * t[1] + (s ? bottom[c1] : bottom[c0]) * t[2] +
            (s ? bottom[c2] : bottom[c1]) * t[3];
      }
      sum += tent[j][i] * v;
    }
  }
}

// The run's footprint in lanes (each value in every lane) and its picture,
// made once for the run: stores to the output may alias the footprint, so
// without a copy of its own each step would load and spread it again.
// narrow: every block's offset in the picture fits 32 bits.
template <int32_t N, int32_t NX, int32_t NY>
struct RunLanes {
  typename PointLanes<N>::F ox[NX], oy[NY], w[NY][NX], k;
  float rx, ry, width, height;
  int32_t columns, rows;
  ptrdiff_t stride;
  bool narrow;
};

template <int32_t N, int32_t NX, int32_t NY>
VELLORA_INLINE void runLanes(const pk::PicDesc& pic, const PictureFootprint& f, RunLanes<N, NX, NY>& r) {
  using F = typename PointLanes<N>::F;
  for (int32_t i = 0; i < NX; ++i) r.ox[i] = F{} + f.ox[i];
  for (int32_t j = 0; j < NY; ++j) r.oy[j] = F{} + f.oy[j];
  for (int32_t j = 0; j < NY; ++j)
    for (int32_t i = 0; i < NX; ++i) r.w[j][i] = F{} + f.w[j][i];
  r.k = F{} + f.k;
  r.rx = f.rx;
  r.ry = f.ry;
  r.width = float(pic.width);
  r.height = float(pic.height);
  r.columns = pic.width;
  r.rows = pic.height;
  r.stride = pic.stride;
  const int64_t span = int64_t(pic.height) * (pic.stride < 0 ? -int64_t(pic.stride) : int64_t(pic.stride));
  r.narrow = span + int64_t(pic.width) * 4 <= int64_t(INT32_MAX);
}

// N points whose taps all lie in an (NX + 1) x (NY + 1) block of an 8-bit
// picture, each tap's first texel at the footprint's block column (row) or
// the one after: footprintPoint's packed sums in each lane; where the block
// crosses the picture's edge, the texels outside read as zero (which
// pictureBilinearTaps skips, and a tap off the picture does not read).
// Returns the lanes it left (bit k for point k), to go one at a time.
template <int32_t N, int32_t NX, int32_t NY, int32_t BX1, int32_t BY1>
VELLORA_INLINE uint32_t footprintStep(const uint8_t* bytes, const pk::PicDesc& pic, const float* x, const float* y,
                                      const RunLanes<N, NX, NY>& f, Rgba* out) {
  using F = typename PointLanes<N>::F;
  using I = typename PointLanes<N>::I;
  using U = typename PointLanes<N>::U;
  constexpr auto blockX = [](int32_t i) { return blockStepOf<NX, BX1>(i); };
  constexpr auto blockY = [](int32_t j) { return blockStepOf<NY, BY1>(j); };
  const float width = f.width, height = f.height;
  F px, py;
  __builtin_memcpy(&px, x, sizeof px);
  __builtin_memcpy(&py, y, sizeof py);
  // far: every tap lies off the picture, and the one-point form gives +0
  // (as the lanes store for it); a step of them all is not read at all.
  const I far = (px + f.rx < F{} - 1.0f) | (py + f.ry < F{} - 1.0f) | (px - f.rx > F{} + (width + 1.0f)) |
                (py - f.ry > F{} + (height + 1.0f));
  const F zero = F{};
  if (laneBits<N>(~far) == 0) {
    storeLanes<N>(zero, zero, zero, zero, out);
    return 0;
  }
  // fast: the lane's block is read (zeros off the picture); inner: its
  // block lies inside the picture (so all its taps read). Every tap of a
  // point neither far nor NaN lies within a few texels of the picture
  // (less than the footprint's reach from the point): each is placed, and
  // those that do not read have all their texels outside the picture,
  // where a block read with zeros there gives the one-point form's nothing.
  I fast = ~far & (px == px) & (py == py);
  I ci[NX], cj[NY];
  F tx[NX], ty[NY];
  for (int32_t i = 0; i < NX; ++i) axisFloor<N>(px + f.ox[i], fast, ci[i], tx[i]);
  for (int32_t j = 0; j < NY; ++j) axisFloor<N>(py + f.oy[j], fast, cj[j], ty[j]);
  I inner = (ci[0] >= 0) & (ci[0] < f.columns - NX) & (cj[0] >= 0) & (cj[0] < f.rows - NY);
  // sx, sy: the lane's tap lies one column (row) past the footprint's.
  I sx[NX], sy[NY];
  for (int32_t i = 1; i < NX; ++i) {
    const U b = (U)ci[i] - (U)ci[0] - uint32_t(blockX(i));
    sx[i] = b == 1u;
    fast &= (b == 0u) | sx[i];
  }
  for (int32_t j = 1; j < NY; ++j) {
    const U b = (U)cj[j] - (U)cj[0] - uint32_t(blockY(j));
    sy[j] = b == 1u;
    fast &= (b == 0u) | sy[j];
  }
  const uint32_t slow = laneBits<N>(~(fast | far));
  if (laneBits<N>(fast) == 0) {
    storeLanes<N>(zero, zero, zero, zero, out);
    return slow;
  }
  // Each lane's block, channel by channel; a slow lane reads the block at
  // the picture's corner (which fits, as an inner lane's block does).
  inner &= fast;
  const uint32_t edges = laneBits<N>(fast & ~inner);
  U words[NY + 1][NX + 1];
  if (edges == 0) {
    const ptrdiff_t stride = f.stride;
    const uint8_t* corner[N];
    if (f.narrow) {
      // The offsets in lanes: each fits 32 bits (wrapping unsigned, the
      // int's bits where it fits).
      typedef int64_t L __attribute__((vector_size(8 * N)));
      const U at = ((U)cj[0] * uint32_t(stride) + ((U)ci[0] << 2u)) & (U)fast;
      int64_t wide[N];
      const L to = __builtin_convertvector((I)at, L);
      __builtin_memcpy(wide, &to, sizeof wide);
      for (int32_t k = 0; k < N; ++k) corner[k] = bytes + wide[k];
    } else {
      for (int32_t k = 0; k < N; ++k)
        corner[k] = bytes + (fast[k] ? ptrdiff_t(cj[0][k]) * stride + ptrdiff_t(ci[0][k]) * 4 : 0);
    }
    blockWords<N, NX, NY>(corner, stride, words);
  } else {
    if constexpr (N == 16)
      edgeBlockWordsApart<N, NX, NY>(bytes, pic, ci[0], cj[0], laneBits<N>(inner), edges, words);
    else
      edgeBlockWords<N, NX, NY>(bytes, pic, ci[0], cj[0], laneBits<N>(inner), edges, words);
  }
  // A block of clear texels (every byte 0) gives +0 on every channel: each
  // tap's weights are finite and not negative, so every product and sum is +0.
  U any = words[0][0];
  for (int32_t r = 0; r <= NY; ++r)
    for (int32_t c = 0; c <= NX; ++c) any |= words[r][c];
  if (laneBits<N>((I)(any != 0u)) == 0) {
    storeLanes<N>(zero, zero, zero, zero, out);
    return slow;
  }
  // Each tap's four blend weights, then the taps one channel at a time
  // (the channels' sums are apart, so their order is each lane's own).
  F ux[NX], uy[NY];
  for (int32_t i = 0; i < NX; ++i) ux[i] = 1.0f - tx[i];
  for (int32_t j = 0; j < NY; ++j) uy[j] = 1.0f - ty[j];
  F w[NY][NX][4];
#pragma GCC unroll 8
  for (int32_t j = 0; j < NY; ++j)
#pragma GCC unroll 8
    for (int32_t i = 0; i < NX; ++i) {
      w[j][i][0] = ux[i] * uy[j];
      w[j][i][1] = tx[i] * uy[j];
      w[j][i][2] = ux[i] * ty[j];
      w[j][i][3] = tx[i] * ty[j];
    }
  U rows[NY][2][NX + 1];
  tapRowWords<N, NX, NY, BY1>(words, sy, rows);
  F sum[4];
#pragma GCC unroll 8
  for (int32_t ch = 0; ch < 4; ++ch) channelSum<N, NX, NY, BX1>(rows, ch, w, sx, f.w, sum[ch]);
  for (int32_t ch = 0; ch < 4; ++ch) sum[ch] = fast ? sum[ch] * f.k : zero;
  storeLanes<N>(sum[0], sum[1], sum[2], sum[3], out);
  return slow;
}

// N bilinear reads whose four texels lie inside an 8-bit picture:
// samplePictureBilinear's inner sum in each lane; lanes off the picture
// (by more than a texel, or not a number) store its +0. Returns the lanes
// it left (bit k for point k), to go one at a time.
template <int32_t N>
VELLORA_INLINE uint32_t bilinearStep(const uint8_t* bytes, const pk::PicDesc& pic, const float* x, const float* y,
                                     Rgba* out) {
  using F = typename PointLanes<N>::F;
  using I = typename PointLanes<N>::I;
  using U = typename PointLanes<N>::U;
  F px, py;
  __builtin_memcpy(&px, x, sizeof px);
  __builtin_memcpy(&py, y, sizeof py);
  I inX, inY, ci, cj;
  F tx, ty;
  axisLanes<N>(px, float(pic.width), inX, ci, tx);
  axisLanes<N>(py, float(pic.height), inY, cj, ty);
  const I on = inX & inY;
  const I fast = on & (ci >= 0) & (ci < pic.width - 1) & (cj >= 0) & (cj < pic.height - 1);
  const uint32_t slow = laneBits<N>(on & ~fast);
  const F zero = F{};
  if (laneBits<N>(fast) == 0) {
    storeLanes<N>(zero, zero, zero, zero, out);
    return slow;
  }
  // A slow or off lane reads the picture's corner (which fits, as a fast
  // lane's texels do).
  const ptrdiff_t stride = pic.stride;
  const uint8_t* corner[N];
  for (int32_t k = 0; k < N; ++k)
    corner[k] = bytes + (fast[k] ? ptrdiff_t(cj[k]) * stride + ptrdiff_t(ci[k]) * 4 : 0);
  U words[2][2];
  blockWords<N, 1, 1>(corner, stride, words);
  const F ux = 1.0f - tx, uy = 1.0f - ty;
  const F w00 = ux * uy, w10 = tx * uy, w01 = ux * ty, w11 = tx * ty;
  F v[4];
#pragma GCC unroll 8
  for (int32_t ch = 0; ch < 4; ++ch) {
    F t[2][2];
    for (int32_t r = 0; r < 2; ++r)
      for (int32_t c = 0; c < 2; ++c)
        t[r][c] = __builtin_convertvector(channelOf<N>(words[r][c], ch), F) * kByteStep;
    v[ch] = t[0][0] * w00 + t[0][1] * w10 + t[1][0] * w01 + t[1][1] * w11;
    v[ch] = fast ? v[ch] : zero;
  }
  storeLanes<N>(v[0], v[1], v[2], v[3], out);
  return slow;
}

// The run N points a step through step(x, y, out), which returns the
// lanes it left (bit k for point k); the last few points padded with copies
// of the last. The lanes left go one at a time, point(k) for point k.
template <int32_t N, class Step, class Point>
VELLORA_INLINE void laneSteps(const float* x, const float* y, int32_t n, Rgba* out, Step step, Point point) {
  for (int32_t p = 0; p < n; p += N) {
    const int32_t m = n - p < N ? n - p : N;
    uint32_t slow;
    if (m == N) {
      slow = step(x + p, y + p, out + p);
    } else {
      float sx[N], sy[N];
      Rgba so[N];
      for (int32_t k = 0; k < N; ++k) {
        sx[k] = x[p + (k < m ? k : m - 1)];
        sy[k] = y[p + (k < m ? k : m - 1)];
      }
      slow = step(sx, sy, so) & ((1u << m) - 1u);
      for (int32_t k = 0; k < m; ++k) out[p + k] = so[k];
    }
    for (; slow != 0; slow &= slow - 1) {
      const int32_t k = p + __builtin_ctz(slow);
      out[k] = point(k);
    }
  }
}

// samplePictureBilinear over the run, N points a step where it can.
template <int32_t N>
VELLORA_INLINE void bilinearRun(const void* pixels, const pk::PicDesc& pic, const float* x, const float* y, int32_t n,
                                Rgba* out) {
  if (pic.isFloat != 0 || pic.width <= 1 || pic.height <= 1) {
    for (int32_t p = 0; p < n; ++p) out[p] = samplePictureBilinear(pixels, pic, x[p], y[p]);
    return;
  }
  const uint8_t* bytes = static_cast<const uint8_t*>(pixels);
  laneSteps<N>(
      x, y, n, out,
      [&](const float* sx, const float* sy, Rgba* so) VELLORA_LAMBDA_INLINE {
        return bilinearStep<N>(bytes, pic, sx, sy, so);
      },
      [&](int32_t k) VELLORA_LAMBDA_INLINE { return samplePictureBilinear(pixels, pic, x[k], y[k]); });
}

// The run N points a step, the footprint's block steps BX1 and BY1.
template <int32_t N, int32_t NX, int32_t NY, int32_t BX1, int32_t BY1>
VELLORA_INLINE int32_t footprintSteps(const void* pixels, const pk::PicDesc& pic, const float* x, const float* y,
                                      int32_t n, const PictureFootprint& f, Rgba* out) {
  const uint8_t* bytes = static_cast<const uint8_t*>(pixels);
  RunLanes<N, NX, NY> lanes;
  runLanes<N, NX, NY>(pic, f, lanes);
  laneSteps<N>(
      x, y, n, out,
      [&](const float* sx, const float* sy, Rgba* so) VELLORA_LAMBDA_INLINE {
        return footprintStep<N, NX, NY, BX1, BY1>(bytes, pic, sx, sy, lanes, so);
      },
      [&](int32_t k) VELLORA_LAMBDA_INLINE { return footprintPoint<NX, NY>(pixels, pic, x[k], y[k], f); });
  return n;
}

// The run N points a step where it can (N = 1: one at a time throughout).
template <int32_t N, int32_t NX, int32_t NY>
VELLORA_INLINE void footprintRun(const void* pixels, const pk::PicDesc& pic, const float* x, const float* y,
                                 int32_t n, const PictureFootprint& f, Rgba* out) {
  int32_t p = 0;
  if constexpr (N > 1) {
    const int32_t sx = middleStep<NX>(f.bx), sy = middleStep<NY>(f.by);
    if (pic.isFloat == 0 && sx >= 0 && sy >= 0) {
      if (sx == 0 && sy == 0) p = footprintSteps<N, NX, NY, 0, 0>(pixels, pic, x, y, n, f, out);
      if constexpr (NX == 3)
        if (sx == 1 && sy == 0) p = footprintSteps<N, NX, NY, 1, 0>(pixels, pic, x, y, n, f, out);
      if constexpr (NY == 3)
        if (sx == 0 && sy == 1) p = footprintSteps<N, NX, NY, 0, 1>(pixels, pic, x, y, n, f, out);
      if constexpr (NX == 3 && NY == 3)
        if (sx == 1 && sy == 1) p = footprintSteps<N, NX, NY, 1, 1>(pixels, pic, x, y, n, f, out);
    }
  }
  for (; p < n; ++p) out[p] = footprintPoint<NX, NY>(pixels, pic, x[p], y[p], f);
}

// Lanes only for footprints of at most three taps a side (pictures drawn
// up to a third smaller than they are), to keep the code small; wider ones
// go one point at a time.
constexpr int32_t kLaneTaps = 3;

template <int32_t N, int32_t NX>
VELLORA_INLINE void footprintRows(int32_t ny, const void* pixels, const pk::PicDesc& pic, const float* x,
                                  const float* y, int32_t n, const PictureFootprint& f, Rgba* out) {
  switch (ny) {
    case 2: footprintRun<N, NX, 2>(pixels, pic, x, y, n, f, out); break;
    case 3: footprintRun<N, NX, 3>(pixels, pic, x, y, n, f, out); break;
    case 4: footprintRun<1, NX, 4>(pixels, pic, x, y, n, f, out); break;
    default: footprintRun<1, NX, 5>(pixels, pic, x, y, n, f, out); break;
  }
}

template <int32_t N>
VELLORA_INLINE void footprintRuns(int32_t nx, int32_t ny, const void* pixels, const pk::PicDesc& pic, const float* x,
                                  const float* y, int32_t n, const PictureFootprint& f, Rgba* out) {
  switch (nx) {
    case 2: footprintRows<N, 2>(ny, pixels, pic, x, y, n, f, out); break;
    case 3: footprintRows<N, 3>(ny, pixels, pic, x, y, n, f, out); break;
    case 4: footprintRows<1, 4>(ny, pixels, pic, x, y, n, f, out); break;
    default: footprintRows<1, 5>(ny, pixels, pic, x, y, n, f, out); break;
  }
}

// footprintRuns<N> for footprints with lanes.
template <int32_t N>
VELLORA_INLINE void footprintLaneRuns(int32_t nx, int32_t ny, const void* pixels, const pk::PicDesc& pic,
                                      const float* x, const float* y, int32_t n, const PictureFootprint& f,
                                      Rgba* out) {
  if (nx == 2)
    footprintRows<N, 2>(ny, pixels, pic, x, y, n, f, out);
  else
    footprintRows<N, 3>(ny, pixels, pic, x, y, n, f, out);
}
