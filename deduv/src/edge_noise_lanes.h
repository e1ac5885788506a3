#pragma once
// The curve edge's octave noise and the piece's edge run N points a step
// (gcc/clang vector extensions), each lane the scalar gradientNoise3 and
// edgeCurveTerm operation for operation, so the same floats; what an
// octave does not take from the point (its z, seed and fade) is worked out
// once per call. The shape distances and the curve edge's finish come at
// the same widths (edge_shape_lanes.h). Included by edge_run_cpu.cpp (four
// lanes) and by the files built for AVX2 and AVX-512 (eight and sixteen).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "deduv/lanes.h"
#include "deduv/piece_edges.h"
#include "edge_run_isa.h"
#include "edge_shape_lanes.h"

namespace deduv {
namespace {

using edge_isa::Octave;
using edge_isa::curveOctaves;
using namespace lanes;

constexpr int32_t kChunk = 128;  // points held on the stack at once

// The noise's lanes: four (16 bytes) everywhere, eight (32 bytes) where the
// CPU has AVX2 (the functions built for it pick them at run time). Both
// widths do each lane's operations in the one-point order.

template <int32_t N>
using Lanes = lanes::Of<N>;

using edge_lanes::lerpN;
using edge_lanes::loadN;
using edge_lanes::splatN;
using edge_lanes::storeN;

// floorf in each lane: the truncation, one less where it rounded up. Lanes
// already whole (2^23 and past), zeros (their sign) and NaNs keep x, as
// floorf gives them. At eight and sixteen lanes one rounding toward
// -infinity does it: the same for every number and zero, and for a NaN the
// same floats after the subtraction that follows (which returns x's NaN
// either way).
template <int32_t N>
VELLORA_INLINE typename Lanes<N>::F floorN(typename Lanes<N>::F x) {
  using F = typename Lanes<N>::F;
  using I = typename Lanes<N>::I;
#if VELLORA_WIDE_LANES
  if constexpr (N == 8) return __builtin_ia32_roundps256(x, 0x09);  // toward -inf, no exceptions
#endif
#if VELLORA_EDGE_512
  if constexpr (N == 16) return __builtin_ia32_rndscaleps_mask(x, 0x09, x, (__mmask16)0xFFFF, 4);
#endif
  const F t = __builtin_convertvector(__builtin_convertvector(x, I), F);
  const F f = t - (F)((t > x) & (I)splatN<F>(1.0f));
  const I small = (F)((I)x & 0x7fffffff) < splatN<F>(8388608.0f);
  return (small & (x != splatN<F>(0.0f))) ? f : x;
}


// A corner's gradient dotted with the offset (u, v, w): the corner of
// gradientNoise3 with hash word h, given after the hash's first step
// (h ^ h >> 15). Its gradient index g = h & 15 is read a bit at a time: bit
// 3 picks p, bits 3 and 2 and g & 13 == 12 pick q, bits 0 and 1 flip their
// signs.
template <int32_t N>
VELLORA_INLINE typename Lanes<N>::F cornerN(typename Lanes<N>::U h, typename Lanes<N>::F u, typename Lanes<N>::F v,
                                            typename Lanes<N>::F w) {
  using F = typename Lanes<N>::F;
  using I = typename Lanes<N>::I;
  using U = typename Lanes<N>::U;
  h *= 739982445u;
  h ^= h >> 12;
  h *= 695872825u;
  h ^= h >> 15;
  F p, q;
#if VELLORA_EDGE_512
  if constexpr (N == 16) {
    // AVX-512 tests the bits straight into mask registers (the compiler
    // would and, then compare): g >= 8 picks p, g >= 4 and g & 13 == 12 q.
    const __mmask16 all = 0xFFFF;
    const __mmask16 g8 = __builtin_ia32_ptestmd512((I)h, I{} + 8, all);
    const __mmask16 g4 = __builtin_ia32_ptestmd512((I)h, I{} + 12, all);
    const __mmask16 gu = __builtin_ia32_pcmpeqd512_mask((I)(h & 13u), I{} + 12, all);
    p = __builtin_ia32_blendmps_512_mask(u, v, g8);
    q = __builtin_ia32_blendmps_512_mask(v, __builtin_ia32_blendmps_512_mask(w, u, gu), g4);
  } else
#endif
  {
    const U b3 = h << 28;  // bit 3 on top: g >= 8
    p = (I)b3 < 0 ? v : u;
    q = (I)(b3 | (h << 29)) < 0 ? ((I)(h & 13u) == 12 ? u : w) : v;
  }
  // The sign flips of gradientNoise3, on the sign bit as negation does.
  const F sp = (F)((U)p ^ (h << 31));
  const F sq = (F)((U)q ^ ((h << 30) & 0x80000000u));
  return sp + sq;
}

// gradientNoise3(x, y, z, seed) with z and seed those of octave o.
template <int32_t N>
VELLORA_INLINE typename Lanes<N>::F gradientNoiseN(typename Lanes<N>::F x, typename Lanes<N>::F y, const Octave& o) {
  using F = typename Lanes<N>::F;
  using I = typename Lanes<N>::I;
  using U = typename Lanes<N>::U;
  const F fx0 = floorN<N>(x), fy0 = floorN<N>(y);
  const U hx0 = (U)__builtin_convertvector(fx0, I) * 2376512323u;
  const U hy0 = (U)__builtin_convertvector(fy0, I) * 3625334849u;
  const F fx = x - fx0, fy = y - fy0;
  const U hx1 = hx0 + 2376512323u, hy1 = hy0 + 3625334849u;
  const F fx1 = fx - 1.0f, fy1 = fy - 1.0f;
  const F fz = edge_lanes::broadcastN<N>(o.fz), fz1 = edge_lanes::broadcastN<N>(o.fz1);
  // The hash's first step, h ^ h >> 15, is linear over xor: each (x, y)
  // share takes it once for both z layers, z's share once an octave.
  // Written out, not a lambda: a lambda takes no target attribute, so an
  // unoptimised build would call it with wide vectors across an ABI it lacks.
  const U x00 = hx0 ^ hy0, x10 = hx1 ^ hy0, x01 = hx0 ^ hy1, x11 = hx1 ^ hy1;
  const U h00 = x00 ^ (x00 >> 15), h10 = x10 ^ (x10 >> 15), h01 = x01 ^ (x01 >> 15), h11 = x11 ^ (x11 >> 15);
  const F v0 = cornerN<N>(h00 ^ o.hz0, fx, fy, fz);
  const F v1 = cornerN<N>(h10 ^ o.hz0, fx1, fy, fz);
  const F v2 = cornerN<N>(h01 ^ o.hz0, fx, fy1, fz);
  const F v3 = cornerN<N>(h11 ^ o.hz0, fx1, fy1, fz);
  const F v4 = cornerN<N>(h00 ^ o.hz1, fx, fy, fz1);
  const F v5 = cornerN<N>(h10 ^ o.hz1, fx1, fy, fz1);
  const F v6 = cornerN<N>(h01 ^ o.hz1, fx, fy1, fz1);
  const F v7 = cornerN<N>(h11 ^ o.hz1, fx1, fy1, fz1);
  const F sx = fx * fx * fx * (fx * (fx * 6.0f - 15.0f) + 10.0f);
  const F sy = fy * fy * fy * (fy * (fy * 6.0f - 15.0f) + 10.0f);
  const F a = lerpN(lerpN(v0, v1, sx), lerpN(v2, v3, sx), sy);
  const F b = lerpN(lerpN(v4, v5, sx), lerpN(v6, v7, sx), sy);
  return lerpN(a, b, edge_lanes::broadcastN<N>(o.sz));
}

// edgeCurveTerm at octave o.
template <int32_t N>
VELLORA_INLINE typename Lanes<N>::F curveTermN(typename Lanes<N>::F x, typename Lanes<N>::F y, const Octave& o) {
  using F = typename Lanes<N>::F;
  using I = typename Lanes<N>::I;
  const F v = 0.3866f * gradientNoiseN<N>(o.scale * x + o.dx, o.scale * y - o.dy, o);
  // fabsf(clamp(v) * 2 * weight) as |v| held to 0.2575, times 2 weight:
  // clamping commutes with the sign, doubling is exact and weight a power
  // of two, so both round the one product |clamp(v)| 2 weight, and a NaN
  // keeps its payload with the sign cleared either way.
  const F a = (F)((I)v & 0x7fffffff);
  const F c = splatN<F>(0.2575f);
  return (c < a ? c : a) * o.weight2;
}

// The sums of edgeCurvePair over the octaves oct at n points, N a step;
// fewer may be null (the sum over every octave alone).
template <int32_t N>
VELLORA_INLINE void curveSumsN(const float* x, const float* y, int32_t n, const Octave* oct, int32_t count,
                               float amplitude, float* out, float* fewer) {
  using F = typename Lanes<N>::F;
  // Each sum takes a leading run of the octaves: the ones both take, then
  // the rest of the longer, so the loops test no octave's flags.
  uint32_t inSum = 0, inFewer = 0;
  while (int32_t(inSum) < count && oct[inSum].inSum) ++inSum;
  while (fewer && int32_t(inFewer) < count && oct[inFewer].inFewer) ++inFewer;
  const uint32_t both = std::min(inSum, inFewer);
  for (int32_t i = 0; i < n; i += N) {
    const F px = loadN<F>(x, i, n), py = loadN<F>(y, i, n);
    F sum = splatN<F>(0.0f), sumFewer = splatN<F>(0.0f);
    for (uint32_t k = 0; k < both; ++k) {
      const F t = curveTermN<N>(px, py, oct[k]);
      sum += t * oct[k].fade;
      sumFewer += t * oct[k].fadeFewer;
    }
    for (uint32_t k = both; k < inSum; ++k) sum += curveTermN<N>(px, py, oct[k]) * oct[k].fade;
    for (uint32_t k = both; k < inFewer; ++k) sumFewer += curveTermN<N>(px, py, oct[k]) * oct[k].fadeFewer;
    storeN<F>(out, i, n, 1.0f - sum * amplitude);
    if (fewer) storeN<F>(fewer, i, n, 1.0f - sumFewer * amplitude);
  }
}


// The points of r[0 .. n) in the band, their indices to at; returns how
// many. Eight distances a test where the CPU has AVX2.
template <int32_t N>
VELLORA_INLINE int32_t bandPoints(const TearBand& band, const float* r, int32_t n, int32_t* at) {
  if (!band.on) return 0;
  int32_t m = 0, i = 0;
#if VELLORA_WIDE_LANES
  if constexpr (N >= 8) {
    using F8 = Lanes<8>::F;
    using I8 = Lanes<8>::I;
    for (; i + 8 <= n; i += 8) {
      F8 v;
      std::memcpy(&v, r + i, sizeof v);
      // Outside is above outer or below inner; a NaN is inside, as inTearBand has it.
      const I8 out = (v > band.outer) | (v < band.inner);
      for (uint32_t in = ~uint32_t(__builtin_ia32_movmskps256((F8)out)) & 0xFFu; in != 0; in &= in - 1)
        at[m++] = i + __builtin_ctz(in);
    }
  }
#endif
  for (; i < n; ++i)
    if (inTearBand(band, r[i])) at[m++] = i;
  return m;
}

// Whether the bevel cannot change a shade: curveEdgeFinish's band factor
// smoothstep(e0, e1, r) is 0 where (r - e0) / (e1 - e0) is not above 0 (a
// NaN too), and with a finite edgeShade that zero makes the darkening a
// zero whatever the bevel's curves, so the shade 1.
struct BevelBand {
  float e0, e10;
  bool skips;
  VELLORA_INLINE bool flat(float r) const { return skips && !((r - e0) / e10 > 0.0f); }
};

VELLORA_INLINE BevelBand bevelBand(const pk::PieceU& p) {
  const float e0 = -p.tearWidth - 2.0f, e1 = -0.25f * p.tearWidth;
  return {e0, e1 - e0, std::isfinite(p.edgeShade)};
}

// The bevel's curves one step along x (bx) and along y (by) at the m band
// points (lx, ly) with shape distances r; where the bevel cannot change the
// shade they are left at 1 and their noise is not taken. Both steps' points
// go through the noise as one run (the steps along x, then those along y),
// so only its end leaves lanes empty.
template <int32_t N>
VELLORA_INLINE void bevelSums(const pk::PieceU& p, const Octave* bevel, int32_t bevelCount, const float* lx,
                              const float* ly, const float* x, const float* y, const float* r, int32_t m,
                              float* bx, float* by) {
  const float fq = p.curveFrequency, t = bevelStep(p);
  const BevelBand band = bevelBand(p);
  alignas(64) float X[2 * kChunk], Y[2 * kChunk], B[2 * kChunk];
  int32_t at[kChunk];
  int32_t k = 0;
  for (int32_t j = 0; j < m; ++j) {
    bx[j] = by[j] = 1.0f;
    if (band.flat(r[j])) continue;
    at[k++] = j;
  }
  if (k == 0) return;
  for (int32_t i = 0; i < k; ++i) {
    const int32_t j = at[i];
    X[i] = fq * (lx[j] + t);
    Y[i] = y[j];
    X[k + i] = x[j];
    Y[k + i] = fq * (ly[j] + t);
  }
  curveSumsN<N>(X, Y, 2 * k, bevel, bevelCount, p.curveAmplitude, B, nullptr);
  for (int32_t i = 0; i < k; ++i) {
    bx[at[i]] = B[i];
    by[at[i]] = B[k + i];
  }
}

// pieceEdgeDistanceOf over the points of a curve-edged piece, N points a
// step: the band's points found first, their noise taken together (the
// octaves worked out once a run has a band point), then their shape
// distances, the bevel's noise where the shade can show it, and the finish. p and od are copies the output arrays cannot alias, so the
// piece's constants stay out of the loops.
template <bool kShade, int32_t N>
VELLORA_INLINE void curveEdgeRun(const pk::PieceU p, const float* field, const pk::OutlineDesc od, const float* lx,
                                 const float* ly, int32_t n, float* d, float* shade) {
  // The octaves are worked out at the first band point: most runs have none.
  Octave oct[10], bevel[10];
  int32_t count = -1, bevelCount = 0;
  const float fq = p.curveFrequency;
  const TearBand band = tearBand(p);
  alignas(64) float X[kChunk], Y[kChunk];
  alignas(64) float C[kChunk], B[kChunk], BX[kChunk], BY[kChunk];
  alignas(64) float R[kChunk], LX[kChunk], LY[kChunk], S[kChunk];
  // The pocket and hole terms at the points, kept from the shape distances
  // for the band's curve distances (an outline with pockets or holes).
  alignas(64) float A[kChunk], H[kChunk], AB[kChunk], HB[kChunk];
  const bool keep = pieceUsesOutline(p, od) && !(p.flags & pk::kPieceBare) && od.kind != 0;
  int32_t at[kChunk];
  for (int32_t i0 = 0; i0 < n; i0 += kChunk) {
    const int32_t i1 = std::min(n, i0 + kChunk);
    edge_lanes::shapeDistances<N>(p, field, od, lx + i0, ly + i0, i1 - i0, R, keep ? A : nullptr,
                                  keep ? H : nullptr);
    const int32_t m = bandPoints<N>(band, R, i1 - i0, at);
    for (int32_t k = 0; k < m; ++k) {
      const int32_t i = i0 + at[k];
      LX[k] = lx[i];
      LY[k] = ly[i];
      X[k] = fq * lx[i];
      Y[k] = fq * ly[i];
    }
    if (keep) {
      for (int32_t k = 0; k < m; ++k) HB[k] = H[at[k]];
      if (od.kind == 2)
        for (int32_t k = 0; k < m; ++k) AB[k] = A[at[k]];
    }
    // Every point's shape distance and no darkening; the band's points are
    // written over below (their coordinates are read by now).
    std::memcpy(d + i0, R, sizeof(float) * size_t(i1 - i0));
    if (kShade) std::fill(shade + i0, shade + i1, 1.0f);
    if (m == 0) continue;
    if (count < 0) {
      const uint32_t h = edgeNoiseSeed(p) + 11u;
      count = curveOctaves(h, p.curveOctaves, kShade ? bevelOctaves(p) : p.curveOctaves, oct);
      // The bevel's octaves are the leading ones the fewer sum takes, with
      // its fades: curveOctaves(h, bevel octaves, bevel octaves) without
      // working them out again.
      if (kShade) {
        for (; bevelCount < count && oct[bevelCount].inFewer; ++bevelCount) {
          bevel[bevelCount] = oct[bevelCount];
          bevel[bevelCount].fade = oct[bevelCount].fadeFewer;
          bevel[bevelCount].inSum = true;
        }
      }
    }
    curveSumsN<N>(X, Y, m, oct, count, p.curveAmplitude, C, kShade ? B : nullptr);
    edge_lanes::curveShapeDistances<N>(p, field, od, LX, LY, C, m, R, keep ? AB : nullptr, keep ? HB : nullptr);
    if (kShade) bevelSums<N>(p, bevel, bevelCount, LX, LY, X, Y, R, m, BX, BY);
    edge_lanes::curveEdgeFinishes<kShade, N>(p, LX, LY, C, B, BX, BY, R, m, R, S);
    for (int32_t k = 0; k < m; ++k) {
      d[i0 + at[k]] = R[k];
      if (kShade) shade[i0 + at[k]] = S[k];
    }
  }
}

// pieceEdgeDistanceOf over the points of a torn or plain piece: the shape
// distance N points a step, the torn band's noise a point at a time.
template <int32_t N>
VELLORA_INLINE void tornEdgeRun(const pk::PieceU& p, const float* field, const pk::OutlineDesc& od, const float* lx,
                                const float* ly, int32_t n, float* d, float* shade) {
  const TearBand band = tearBand(p);
  alignas(64) float R[kChunk];
  for (int32_t i0 = 0; i0 < n; i0 += kChunk) {
    const int32_t i1 = std::min(n, i0 + kChunk);
    edge_lanes::shapeDistances<N>(p, field, od, lx + i0, ly + i0, i1 - i0, R);
    for (int32_t i = i0; i < i1; ++i) {
      const float r = R[i - i0];
      float s = 1.0f;
      if (!inTearBand(band, r)) {
        d[i] = r;
      } else if (shade) {
        d[i] = tornEdgeDistance<true>(p, lx[i], ly[i], r, s);
      } else {
        d[i] = tornEdgeDistance<false>(p, lx[i], ly[i], r, s);
      }
      if (shade) shade[i] = s;
    }
  }
}

template <int32_t N>
VELLORA_INLINE void edgeRun(const pk::PieceU& p, const float* field, const pk::OutlineDesc& od, const float* lx,
                            const float* ly, int32_t n, float* d, float* shade) {
  if (p.curveAmount <= 0.0f) {
    tornEdgeRun<N>(p, field, od, lx, ly, n, d, shade);
  } else if (shade) {
    curveEdgeRun<true, N>(p, field, od, lx, ly, n, d, shade);
  } else {
    curveEdgeRun<false, N>(p, field, od, lx, ly, n, d, nullptr);
  }
}

}  // namespace
}  // namespace deduv
