// The texel-block runs of tile_run_cpu.cpp: footprints whose taps lie at
// most a texel apart, N points a step, one point to a lane. Included into
// that file's namespace three times: once as it is, once built for AVX2 and
// once for AVX-512 (its templates then compile their vectors to that code;
// built without, GCC splits some of their operations lane by lane).
// Not a header of its own: no guard, no includes; the includer declares
// gatheredRuns, the gathered taps' run its copy takes for leftover points.

// N points a step, one to a lane.
template <int32_t N>
using PointLanes = lanes::Of<N>;

// Where a lane's taps of one axis land: the texel before each tap, ci, and
// its blend weight, t, as bilinearPoint gives them at x + reach[k]; in:
// whether the lane's first tap lies within 2^30 texels. The others lie
// under M texels on from it (the footprint's steps are checked before), so
// in such lanes the floor is the truncation (one less where it rounded up)
// and the conversion cannot overflow. Lanes outside take 0 (theirs may be
// NaN or huge).
template <int32_t N, int32_t M>
VELLORA_INLINE void axisTaps(const typename PointLanes<N>::F& x, const float* reach, typename PointLanes<N>::I& in,
                             typename PointLanes<N>::I* ci, typename PointLanes<N>::F* t) {
  using F = typename PointLanes<N>::F;
  using I = typename PointLanes<N>::I;
  const F first = x + reach[0];
  const I near = (first > F{} - 1073741824.0f) & (first < F{} + 1073741824.0f);
  in &= near;
  for (int32_t k = 0; k < M; ++k) {
    const F f = near ? (k == 0 ? first : x + reach[k]) - 0.5f : F{};
    const I whole = __builtin_convertvector(f, I);
    ci[k] = whole + (I)(__builtin_convertvector(whole, F) > f);
    t[k] = f - __builtin_convertvector(ci[k], F);
  }
}

// Bit k set for each lane k that is 0 in m (m all ones or all zeros).
template <int32_t N>
VELLORA_INLINE uint32_t zeroLanes(const typename PointLanes<N>::I& m) {
  // One mask move where the copy is built for one (VELLORA_BLOCK_MASKS: the
  // lanes of the instruction set the includer builds this copy for).
#if defined(VELLORA_BLOCK_MASKS) && VELLORA_BLOCK_MASKS == 16
  if constexpr (N == 16) return _mm512_cmpeq_epi32_mask((__m512i)m, _mm512_setzero_si512());
#elif defined(VELLORA_BLOCK_MASKS) && VELLORA_BLOCK_MASKS == 8
  if constexpr (N == 8) return ~uint32_t(_mm256_movemask_ps((__m256)m)) & 0xffu;
#elif defined(__SSE2__)
  if constexpr (N == 4) return ~uint32_t(_mm_movemask_ps((__m128)m)) & 0xfu;
#endif
  using U = typename PointLanes<N>::U;
  U bits;
  for (int32_t k = 0; k < N; ++k) bits[k] = 1u << k;
  bits &= ~(U)m;
  // Fold the halves onto each other: lane 0 ends with every bit.
  if constexpr (N == 16) {
    bits |= __builtin_shufflevector(bits, bits, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7);
    bits |= __builtin_shufflevector(bits, bits, 4, 5, 6, 7, 0, 1, 2, 3, 12, 13, 14, 15, 8, 9, 10, 11);
    bits |= __builtin_shufflevector(bits, bits, 2, 3, 0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13);
    bits |= __builtin_shufflevector(bits, bits, 1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14);
  } else if constexpr (N == 8) {
    bits |= __builtin_shufflevector(bits, bits, 4, 5, 6, 7, 0, 1, 2, 3);
    bits |= __builtin_shufflevector(bits, bits, 2, 3, 0, 1, 6, 7, 4, 5);
    bits |= __builtin_shufflevector(bits, bits, 1, 0, 3, 2, 5, 4, 7, 6);
  } else {
    bits |= __builtin_shufflevector(bits, bits, 2, 3, 0, 1);
    bits |= __builtin_shufflevector(bits, bits, 1, 0, 3, 2);
  }
  return bits[0];
}

// The block column (row) where tap k's first texel lies, but for rounding
// (or the one after), for taps at most a texel apart: with the footprint's
// n taps a side its radius is over (n - 1) / 2, so tap k lies over k - 1
// texels on from the first, k where the taps are whole texels apart. Kept
// where the block has a column after the one after.
template <int32_t M, bool Whole>
constexpr int32_t tapStep(int32_t k) {
  const int32_t b = k == 0 ? 0 : Whole ? k : k - 1;
  return b < M - 2 ? b : M - 2;
}

// floor of d, as tapStep takes it; -1 where it is none of them.
inline int32_t stepOf(float d, int32_t taps) {
  if (!(d >= 0.0f && d < float(taps))) return -1;
  const int32_t b = int32_t(d);
  return b < taps - 2 ? b : taps - 2;
}

// Whether the footprint's taps lie at the steps tapStep<M, Whole> gives.
template <int32_t M, bool Whole>
bool footprintSteps(const TileFootprint& f) {
  for (int32_t k = 1; k < M; ++k)
    if (stepOf(f.reach[k] - f.reach[0], M) != tapStep<M, Whole>(k)) return false;
  return true;
}

// The first tap's texel of one axis wrapped into the tile as wrapPair
// wraps it (wrapLatticeNear where the lane is within a tile size of it, a
// remainder one lane at a time further out), whether the lane's block of
// M + 1 texels from it fits before the edge, and the lanes whose tap k
// lies one texel past its step (s[k]); a tap at neither leaves the lane.
template <int32_t N, int32_t M, bool Whole>
VELLORA_INLINE void axisBlock(const typename PointLanes<N>::I* ci, int32_t size, typename PointLanes<N>::I& fit,
                              typename PointLanes<N>::I& first, typename PointLanes<N>::I* s) {
  using I = typename PointLanes<N>::I;
  using U = typename PointLanes<N>::U;
  const I c = ci[0];
  first = c + ((c < 0) & size) - ((c >= size) & size);
  const I far = fit & ((c < -size) | (c >= 2 * size));
  if (zeroLanes<N>(far) != (1u << N) - 1u)
    for (int32_t k = 0; k < N; ++k)
      if (far[k]) {
        const int32_t a = c[k] % size;
        first[k] = a < 0 ? a + size : a;
      }
  fit &= first + M < size;
  for (int32_t k = 1; k < M; ++k) {
    const U b = (U)ci[k] - (U)c - uint32_t(tapStep<M, Whole>(k));
    s[k] = b == 1u;
    fit &= (b == 0u) | s[k];
  }
}

// The M + 1 texels of block row r of each lane (from rows[k] + at), as
// floats: block[c] the lanes' texel c. Rows of up to four texels are one
// four-byte read a lane, longer ones one eight-byte read, split into its
// low and high words across the lanes by one shuffle each.
template <int32_t N, int32_t M>
VELLORA_INLINE void blockRow(const uint8_t* const* rows, ptrdiff_t at, typename PointLanes<N>::F* block) {
  using F = typename PointLanes<N>::F;
  using I = typename PointLanes<N>::I;
  using U = typename PointLanes<N>::U;
  U lo{}, hi{};
  if constexpr (M < 4) {
    for (int32_t k = 0; k < N; ++k) {
      uint32_t word;
      __builtin_memcpy(&word, rows[k] + at, 4);
      lo[k] = word;
    }
  } else {
    typedef uint64_t Q __attribute__((vector_size(4 * N)));
    uint64_t w[N];
    for (int32_t k = 0; k < N; ++k) __builtin_memcpy(&w[k], rows[k] + at, 8);
    if constexpr (N == 16) {
      const Q a = {w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]};
      const Q b = {w[8], w[9], w[10], w[11], w[12], w[13], w[14], w[15]};
      lo = __builtin_shufflevector((U)a, (U)b, 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
      hi = __builtin_shufflevector((U)a, (U)b, 1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31);
    } else if constexpr (N == 8) {
      // Words 0, 1, 4, 5 and 2, 3, 6, 7: each half of the shuffle picks in its own half.
      const Q a = {w[0], w[1], w[4], w[5]}, b = {w[2], w[3], w[6], w[7]};
      lo = __builtin_shufflevector((U)a, (U)b, 0, 2, 8, 10, 4, 6, 12, 14);
      hi = __builtin_shufflevector((U)a, (U)b, 1, 3, 9, 11, 5, 7, 13, 15);
    } else {
      const Q a = {w[0], w[1]}, b = {w[2], w[3]};
      lo = __builtin_shufflevector((U)a, (U)b, 0, 2, 4, 6);
      hi = __builtin_shufflevector((U)a, (U)b, 1, 3, 5, 7);
    }
  }
  for (int32_t c = 0; c <= M; ++c) {
    const U word = c < 4 ? lo : hi;
    block[c] = __builtin_convertvector((I)((word >> (8 * (c & 3))) & 0xffu), F);
  }
}

// Whether tap k > 0 of every lane lies past its step (s[k]) just where
// k is the last, on both axes: each tap whole texels on from the first.
template <int32_t N, int32_t M>
VELLORA_INLINE bool uniformSteps(const typename PointLanes<N>::I* sx, const typename PointLanes<N>::I* sy) {
  using I = typename PointLanes<N>::I;
  I off = I{};
  for (int32_t k = 1; k < M; ++k) {
    const I want = k == M - 1 ? ~I{} : I{};
    off |= (sx[k] ^ want) | (sy[k] ^ want);
  }
  return zeroLanes<N>(off) == (1u << N) - 1u;
}

// The block's tent sum in each lane: each block row blended across each
// tap column (across[r][j], as the one-point sampler blends a tap row's
// texels), then down each tap row. Pick: lanes choose a tap's columns
// (rows) by sx (sy); else each tap lies at the step uniformSteps gives.
template <int32_t N, int32_t M, bool Whole, bool Pick>
VELLORA_INLINE void blockSums(const uint8_t* const* rows, int32_t width, const typename PointLanes<N>::F* tx,
                              const typename PointLanes<N>::F* ty, const typename PointLanes<N>::I* sx,
                              const typename PointLanes<N>::I* sy, const typename PointLanes<N>::F (*weight)[M],
                              typename PointLanes<N>::F& sum) {
  using F = typename PointLanes<N>::F;
  F across[M + 1][M];
  for (int32_t r = 0; r <= M; ++r) {
    F block[M + 1];
    blockRow<N, M>(rows, ptrdiff_t(r) * width, block);
    across[r][0] = block[0] + (block[1] - block[0]) * tx[0];
    for (int32_t j = 1; j < M; ++j) {
      // Column tapStep(j), or the one after where sx.
      const int32_t c = tapStep<M, Whole>(j);
      F a, b;
      if constexpr (Pick) {
        a = sx[j] ? block[c + 1] : block[c];
        b = sx[j] ? block[c + 2] : block[c + 1];
      } else {
        a = j == M - 1 ? block[c + 1] : block[c];
        b = j == M - 1 ? block[c + 2] : block[c + 1];
      }
      across[r][j] = a + (b - a) * tx[j];
    }
  }
  // Summed in a register: stores through sum could alias the weights.
  F acc = F{};
  for (int32_t i = 0; i < M; ++i) {
    const int32_t r = tapStep<M, Whole>(i);
    for (int32_t j = 0; j < M; ++j) {
      F a = across[r][j], c = across[r + 1][j];
      if (i > 0) {
        if constexpr (Pick) {
          a = sy[i] ? across[r + 1][j] : a;
          c = sy[i] ? across[r + 2][j] : c;
        } else if (i == M - 1) {
          a = across[r + 1][j];
          c = across[r + 2][j];
        }
      }
      const F level = (a + (c - a) * ty[i]) / 255.0f;
      acc += weight[i][j] * level;
    }
  }
  sum = acc;
}

// N points whose taps all lie in a block of (M + 1) x (M + 1) texels inside
// the tile, each tap's first texel at its step or one after: the one-point
// sampler's sums in each lane. Returns the lanes it left (bit k for point
// k), to go one at a time.
template <int32_t N, int32_t M, bool Whole>
VELLORA_INLINE uint32_t blockStep(const uint8_t* t, int32_t width, int32_t height, const float* u, const float* v,
                                  const TileFootprint& f, const typename PointLanes<N>::F (*weight)[M], float* out) {
  using F = typename PointLanes<N>::F;
  using I = typename PointLanes<N>::I;
  F pu, pv;
  __builtin_memcpy(&pu, u, sizeof pu);
  __builtin_memcpy(&pv, v, sizeof pv);
  I ci[M], cj[M], sx[M], sy[M], col, row;
  F tx[M], ty[M];
  I fast = ~I{};
  axisTaps<N, M>(pu, f.reach, fast, ci, tx);
  axisTaps<N, M>(pv, f.reach, fast, cj, ty);
  axisBlock<N, M, Whole>(ci, width, fast, col, sx);
  axisBlock<N, M, Whole>(cj, height, fast, row, sy);
  // The block's last row read whole stays inside the tile. Lanes already
  // slow may hold any row (a far point's): they count from 0, not overflow.
  const I corner = (row & fast) * width + (col & fast);
  fast &= corner + (M * width + (M < 4 ? 4 : 8)) <= width * height;
  const uint32_t slow = zeroLanes<N>(fast);
  if (slow == (1u << N) - 1u) return slow;
  // A slow lane reads the block at the tile's corner (which fits, as a
  // fast lane's block does).
  const I at = corner & fast;
  const uint8_t* rows[N];
  for (int32_t k = 0; k < N; ++k) rows[k] = t + uint32_t(at[k]);
  // Taps whole texels apart almost always lie each a texel on from the
  // last (only the last tap past its step): no lane picks its columns.
  F sum;
  if (Whole && uniformSteps<N, M>(sx, sy))
    blockSums<N, M, Whole, false>(rows, width, tx, ty, sx, sy, weight, sum);
  else
    blockSums<N, M, Whole, true>(rows, width, tx, ty, sx, sy, weight, sum);
  sum = sum / f.weights;
  if (slow == 0) {
    __builtin_memcpy(out, &sum, sizeof sum);
  } else {
    for (int32_t k = 0; k < N; ++k)
      if (fast[k]) out[k] = sum[k];
  }
  return slow;
}

// The run N points a step; the last few padded with copies of the last
// point. The lanes a step leaves take the gathered taps (one at a time
// where only a few are left).
template <int32_t N, int32_t M, bool Whole>
VELLORA_INLINE void blockRun(const uint8_t* texels, const pk::TileDesc& tile, const float* u, const float* v,
                             int32_t n, const TileFootprint& f, float* out) {
  const uint8_t* t = texels + tile.offset;
  // Tap (i, j)'s weight, as the one-point sampler works it out.
  typename PointLanes<N>::F weight[M][M];
  for (int32_t i = 0; i < M; ++i)
    for (int32_t j = 0; j < M; ++j) weight[i][j] = typename PointLanes<N>::F{} + f.tent[j] * f.tent[i];
  // The points left, and where they go.
  float lu[kChunk], lv[kChunk], lo[kChunk];
  int32_t at[kChunk];
  int32_t left = 0;
  const auto flush = [&] {
    if (left < 4) {
      for (int32_t q = 0; q < left; ++q) lo[q] = sampleTileFootprint(texels, tile, lu[q], lv[q], f);
    } else {
      // The includer's gathered runs (sixteen lanes leave few points: eight
      // a step gather them).
      gatheredRuns(texels, tile, lu, lv, left, f, lo);
    }
    for (int32_t q = 0; q < left; ++q) out[at[q]] = lo[q];
    left = 0;
  };
  for (int32_t p = 0; p < n; p += N) {
    const float *pu = u + p, *pv = v + p;
    float* po = out + p;
    float su[N], sv[N], so[N];
    const int32_t m = n - p < N ? n - p : N;
    if (m < N) {
      for (int32_t k = 0; k < N; ++k) {
        su[k] = u[p + (k < m ? k : m - 1)];
        sv[k] = v[p + (k < m ? k : m - 1)];
      }
      pu = su;
      pv = sv;
      po = so;
    }
    uint32_t slow = blockStep<N, M, Whole>(t, tile.width, tile.height, pu, pv, f, weight, po);
    if (m < N) {
      slow &= (1u << m) - 1u;
      for (int32_t k = 0; k < m; ++k) out[p + k] = so[k];
    }
    for (; slow != 0; slow &= slow - 1) {
      const int32_t k = p + __builtin_ctz(slow);
      lu[left] = u[k];
      lv[left] = v[k];
      at[left++] = k;
      if (left == kChunk) flush();
    }
  }
  if (left > 0) flush();
}

// blockRun for a footprint of M taps a side; false where its taps do not
// lie at either run of steps (rounding), for the gathered taps instead.
template <int32_t N, int32_t M>
VELLORA_INLINE bool blockRunM(const uint8_t* texels, const pk::TileDesc& tile, const float* u, const float* v,
                              int32_t n, const TileFootprint& f, float* out) {
  if (footprintSteps<M, false>(f))
    blockRun<N, M, false>(texels, tile, u, v, n, f, out);
  else if (footprintSteps<M, true>(f))
    blockRun<N, M, true>(texels, tile, u, v, n, f, out);
  else
    return false;
  return true;
}

// The run through the blocks, N points a step; false as blockRunM.
template <int32_t N>
VELLORA_INLINE bool blockRuns(const uint8_t* texels, const pk::TileDesc& tile, const float* u, const float* v,
                              int32_t n, const TileFootprint& f, float* out) {
  switch (f.n) {
    case 2: return blockRunM<N, 2>(texels, tile, u, v, n, f, out);
    case 3: return blockRunM<N, 3>(texels, tile, u, v, n, f, out);
    case 4: return blockRunM<N, 4>(texels, tile, u, v, n, f, out);
    default: return blockRunM<N, 5>(texels, tile, u, v, n, f, out);
  }
}
