#pragma once
// The edge run's shape distances and the curve edge's finish, N points a
// step (four in 16-byte vectors, eight in 32-byte ones inside functions
// built for AVX2, sixteen in 64-byte ones inside functions built for
// AVX-512): each lane the operations of sampleOutlinePlane,
// pieceShapeDistance, curveShapeDistance and curveEdgeFinish
// (piece_edges.h) in their order, so the same floats. CPU row code only,
// included by edge_run_cpu.cpp.
#include <stdint.h>

#if defined(__x86_64__) && !defined(__CUDACC__)
#include <immintrin.h>  // declares the AVX2 builtins for the eight-lane functions
#endif

#include "deduv/lanes.h"
#include "deduv/piece_edges.h"

// Sixteen lanes only in functions built for AVX-512 (VELLORA_EDGE_AVX512;
// its FMA is never contracted under -ffp-contract=off, so the floats of
// four), chosen at run time by hasEdge512. GCC on x86-64, as the eight.
#if VELLORA_WIDE_LANES
#define VELLORA_EDGE_512 1
#define VELLORA_EDGE_AVX512 __attribute__((target("avx512f")))
#else
#define VELLORA_EDGE_512 0
#endif

namespace deduv::edge_lanes {

#if VELLORA_EDGE_512
inline bool hasEdge512() { return __builtin_cpu_supports("avx512f"); }
#endif

template <int32_t N>
using Lanes = lanes::Of<N>;

// v in every lane, one broadcast at eight and sixteen lanes (lane stores
// stay a chain of inserts there, redone each step of a loop).
template <int32_t N>
VELLORA_INLINE typename Lanes<N>::F broadcastN(float v) {
#if VELLORA_WIDE_LANES
  if constexpr (N == 8) return __builtin_ia32_vbroadcastss_ps256(lanes::F4{v});
#endif
#if VELLORA_EDGE_512
  if constexpr (N == 16)
    return __builtin_ia32_broadcastss512(lanes::F4{v}, typename Lanes<N>::F{}, (__mmask16)0xFFFF);
#endif
  return lanes::splatN<typename Lanes<N>::F>(v);
}

// v in every lane of a vector of any width.
template <class F>
VELLORA_INLINE F splatN(float v) {
  return broadcastN<int32_t(sizeof(F) / sizeof(float))>(v);
}

#if VELLORA_WIDE_LANES
// The lanes below k set (0 <= k <= 8), for AVX2's masked loads and stores.
VELLORA_INLINE lanes::Of<8>::I lanesBelow(int32_t k) {
  const lanes::Of<8>::I at = {0, 1, 2, 3, 4, 5, 6, 7};
  return at < k;
}
#endif

// a[i ..] up to n in the lanes of F, zeros past n (lanes::loadN); at eight
// and sixteen lanes a short step is one masked load, which reads nothing
// past n.
template <class F>
VELLORA_INLINE F loadN(const float* a, int32_t i, int32_t n) {
#if VELLORA_WIDE_LANES
  if constexpr (sizeof(F) == 32) {
    if (i + 8 > n) return __builtin_ia32_maskloadps256(reinterpret_cast<const F*>(a + i), lanesBelow(n - i));
  }
#endif
#if VELLORA_EDGE_512
  if constexpr (sizeof(F) == 64) {
    if (i + 16 > n) return __builtin_ia32_loadups512_mask(a + i, F{}, (__mmask16)((1u << (n - i)) - 1u));
  }
#endif
  return lanes::loadN<F>(a, i, n);
}

// The lanes of v to a[i ..] up to n (lanes::storeN), a masked store at
// eight and sixteen.
template <class F>
VELLORA_INLINE void storeN(float* a, int32_t i, int32_t n, F v) {
#if VELLORA_WIDE_LANES
  if constexpr (sizeof(F) == 32) {
    if (i + 8 > n) return __builtin_ia32_maskstoreps256(reinterpret_cast<F*>(a + i), lanesBelow(n - i), v);
  }
#endif
#if VELLORA_EDGE_512
  if constexpr (sizeof(F) == 64) {
    if (i + 16 > n) return __builtin_ia32_storeups512_mask(a + i, v, (__mmask16)((1u << (n - i)) - 1u));
  }
#endif
  lanes::storeN<F>(a, i, n, v);
}

template <class F>
VELLORA_INLINE F maxN(F a, F b) {
  return a > b ? a : b;
}
template <class F>
VELLORA_INLINE F minN(F a, F b) {
  return a < b ? a : b;
}
template <class F>
VELLORA_INLINE F lerpN(F a, F b, F t) {
  return a + (b - a) * t;
}
// clamp01 in each lane (NaN comes out as 0).
template <class F>
VELLORA_INLINE F clamp01N(F x) {
  return minN(x > 0.0f ? x : splatN<F>(0.0f), splatN<F>(1.0f));
}
// fabsf in each lane: the sign bit cleared.
template <int32_t N>
VELLORA_INLINE typename Lanes<N>::F absN(typename Lanes<N>::F x) {
  using F = typename Lanes<N>::F;
  using I = typename Lanes<N>::I;
  return (F)((I)x & 0x7fffffff);
}

// sqrtf in each lane (correctly rounded at every width).
template <int32_t N>
VELLORA_INLINE typename Lanes<N>::F sqrtN(typename Lanes<N>::F v) {
#if VELLORA_WIDE_LANES
  if constexpr (N == 8) return __builtin_ia32_sqrtps256(v);
#endif
#if VELLORA_EDGE_512
  if constexpr (N == 16) return __builtin_ia32_sqrtps512_mask(v, v, (__mmask16)0xFFFF, 4);
#endif
  if constexpr (N == 4) return lanes::sqrt4(v);
  for (int32_t k = 0; k < N; ++k) v[k] = sqrtf(v[k]);
  return v;
}

// plane[at[k]] in lane k: one gather at eight lanes, a load a lane at four.
template <int32_t N>
VELLORA_INLINE typename Lanes<N>::F readAt(const float* plane, typename Lanes<N>::I at) {
  using F = typename Lanes<N>::F;
#if VELLORA_WIDE_LANES
  if constexpr (N == 8) return __builtin_ia32_gathersiv8sf(F{}, plane, at, (F)(at == at), 4);
#endif
#if VELLORA_EDGE_512
  if constexpr (N == 16) return __builtin_ia32_gathersiv16sf(F{}, plane, at, (__mmask16)0xFFFF, 4);
#endif
  F v;
  for (int32_t k = 0; k < N; ++k) v[k] = plane[at[k]];
  return v;
}

// Where sampleOutlinePlane reads at N layout points: each lane's four
// corners, its weights and its distance off the grid. The same for every
// plane.
template <int32_t N>
struct PlaneCells {
  typename Lanes<N>::I a, b, c, d;
  typename Lanes<N>::F tx, ty, off;
};

template <int32_t N>
VELLORA_INLINE PlaneCells<N> planeCells(const pk::OutlineDesc& od, typename Lanes<N>::F x,
                                        typename Lanes<N>::F y) {
  using F = typename Lanes<N>::F;
  using I = typename Lanes<N>::I;
  const F gx = (x - od.originX) * od.invCellSize - 0.5f;
  const F gy = (y - od.originY) * od.invCellSize - 0.5f;
  const F cx = minN(maxN(gx, splatN<F>(0.0f)), splatN<F>(float(od.cellsX - 1)));
  const F cy = minN(maxN(gy, splatN<F>(0.0f)), splatN<F>(float(od.cellsY - 1)));
  // cx and cy lie in [+0, cells - 1] (NaN went to +0): truncation is floorf.
  const I i0 = __builtin_convertvector(cx, I), j0 = __builtin_convertvector(cy, I);
  const F fi = __builtin_convertvector(i0, F), fj = __builtin_convertvector(j0, F);
  PlaneCells<N> c;
  // The second corner one cell on, but at the grid's last cell that cell
  // again: steps of 0 or 1 along x, 0 or a row along y. Within the plane,
  // so each index fits as the plane's size does.
  const I dx = i0 + 1 < od.cellsX ? I{} + 1 : I{};
  const I dy = j0 + 1 < od.cellsY ? I{} + od.cellsX : I{};
  c.a = j0 * od.cellsX + i0;
  c.b = c.a + dx;
  c.c = c.a + dy;
  c.d = c.c + dx;
  c.tx = cx - fi, c.ty = cy - fj;
  const F ex = (gx - cx) * od.cellSize, ey = (gy - cy) * od.cellSize;
  const F e2 = ex * ex + ey * ey;
#if VELLORA_EDGE_512
  // At sixteen lanes the points mostly lie on the grid, where e2 is +0 in
  // every lane and so its root: the slow root is left out then.
  if constexpr (N == 16) {
    if (__builtin_ia32_cmpps512_mask(e2, F{}, 4 /* not equal, unordered too */, (__mmask16)0xFFFF, 4) == 0) {
      c.off = e2;
      return c;
    }
  }
#endif
  c.off = sqrtN<N>(e2);
  return c;
}

// sampleOutlinePlane of one plane at the points of c.
template <int32_t N>
VELLORA_INLINE typename Lanes<N>::F readPlane(const float* plane, const PlaneCells<N>& cells, float outside) {
  using F = typename Lanes<N>::F;
  const F a = readAt<N>(plane, cells.a), b = readAt<N>(plane, cells.b);
  const F c = readAt<N>(plane, cells.c), d = readAt<N>(plane, cells.d);
  const F v = lerpN(lerpN(a, b, cells.tx), lerpN(c, d, cells.tx), cells.ty);
  return v + outside * cells.off;
}

template <int32_t N>
VELLORA_INLINE typename Lanes<N>::F samplePlane(const float* plane, const pk::OutlineDesc& od,
                                                typename Lanes<N>::F x, typename Lanes<N>::F y, float outside) {
  return readPlane<N>(plane, planeCells<N>(od, x, y), outside);
}

// Where a point is not in a pocket: its pocket level above top or the
// outline no more than gap above it, (m > top) | (o <= m + gap). At sixteen
// lanes the compares go straight to mask registers: GCC 12 took this one a
// lane at a time there.
template <int32_t N>
VELLORA_INLINE typename Lanes<N>::I pocketOpen(typename Lanes<N>::F m, typename Lanes<N>::F o, float top, float gap) {
#if VELLORA_EDGE_512
  if constexpr (N == 16) {
    using F = typename Lanes<N>::F;
    using I = typename Lanes<N>::I;
    const __mmask16 all = 0xFFFF;
    const __mmask16 open = __builtin_ia32_cmpps512_mask(m, splatN<F>(top), 0x1E /* >, ordered */, all, 4) |
                           __builtin_ia32_cmpps512_mask(o, m + gap, 0x12 /* <=, ordered */, all, 4);
    return __builtin_ia32_movdqa32_512_mask(I{} - 1, I{}, open);
  }
#endif
  return (m > top) | (o <= m + gap);
}

// roundedBoxSdf in each lane.
template <int32_t N>
VELLORA_INLINE typename Lanes<N>::F boxDistance(typename Lanes<N>::F x, typename Lanes<N>::F y, float hx, float hy) {
  using F = typename Lanes<N>::F;
  const F qx = absN<N>(x) - hx, qy = absN<N>(y) - hy;
  const F ox = maxN(qx, splatN<F>(0.0f)), oy = maxN(qy, splatN<F>(0.0f));
  return sqrtN<N>(ox * ox + oy * oy) + minN(maxN(qx, qy), splatN<F>(0.0f));
}

// pieceShapeDistance at n points, N a step: the plane 0 sample the outline
// and pocket tests share taken once, as both take it at the same point.
// Where the outline has pockets or holes and pocket is given, pocket and
// hole get the terms curveShapeDistance takes at the same point (A, the
// pocket's level or none, and H), the same floats.
template <int32_t N>
VELLORA_INLINE void shapeDistances(const pk::PieceU& p, const float* field, const pk::OutlineDesc& od,
                                   const float* lx, const float* ly, int32_t n, float* r, float* pocket = nullptr,
                                   float* hole = nullptr) {
  using F = typename Lanes<N>::F;
  using I = typename Lanes<N>::I;
  const F none = splatN<F>(-1e9f);
  if (!pieceUsesOutline(p, od)) {
    const float hx = p.halfW + p.margin, hy = p.halfH + p.margin;
    for (int32_t i = 0; i < n; i += N) {
      const F b = boxDistance<N>(loadN<F>(lx, i, n), loadN<F>(ly, i, n), hx, hy);
      storeN<F>(r, i, n, maxN(b, none));
    }
    return;
  }
  if (p.flags & pk::kPieceBare) {
    for (int32_t i = 0; i < n; i += N) {
      const F x = loadN<F>(lx, i, n), y = loadN<F>(ly, i, n);
      const F b =
          samplePlane<N>(field, od, (x + p.halfW) * p.picScaleX, (y + p.halfH) * p.picScaleY, 1.0f) / p.outlineScale;
      storeN<F>(r, i, n, maxN(b, none));
    }
    return;
  }
  const float s = p.outlineScale;
  const float pocketTop = p.margin * s, pocketGap = 0.01f * od.cellSize, pocketStep = od.cellSize / p.outlineScale;
  const float* holes = outlinePlane(field, od, 1);
  const float* pockets = outlinePlane(field, od, 2);
  for (int32_t i = 0; i < n; i += N) {
    const F x = (loadN<F>(lx, i, n) + p.halfW) * s, y = (loadN<F>(ly, i, n) + p.halfH) * s;
    const PlaneCells<N> cells = planeCells<N>(od, x, y);
    const F o = readPlane<N>(field, cells, 1.0f);
    F b = o / s - p.margin;
    if (od.kind == 2) {
      const F m = readPlane<N>(pockets, cells, 1.0f);
      const I open = pocketOpen<N>(m, o, pocketTop, pocketGap);
      b = open ? b : b - pocketStep;
      if (pocket) storeN<F>(pocket, i, n, open ? none : b);
    }
    const F h = od.kind != 0 ? readPlane<N>(holes, cells, -1.0f) / s - p.margin : none;
    if (hole) storeN<F>(hole, i, n, h);
    storeN<F>(r, i, n, maxN(b, h));
  }
}

// outlineDistance at N points.
template <int32_t N>
VELLORA_INLINE typename Lanes<N>::F outlineDistances(const pk::PieceU& p, const float* field,
                                                     const pk::OutlineDesc& od, typename Lanes<N>::F x,
                                                     typename Lanes<N>::F y) {
  if (!pieceUsesOutline(p, od)) return boxDistance<N>(x, y, p.halfW + p.margin, p.halfH + p.margin);
  if (p.flags & pk::kPieceBare)
    return samplePlane<N>(field, od, (x + p.halfW) * p.picScaleX, (y + p.halfH) * p.picScaleY, 1.0f) /
           p.outlineScale;
  const float s = p.outlineScale;
  return samplePlane<N>(field, od, (x + p.halfW) * s, (y + p.halfH) * s, 1.0f) / s - p.margin;
}

// curveShapeDistance at the n points (lx, ly) with curves c, N a step. The
// pocket test's outline sample is outlineDistance's, as both take it at the
// same point. With pocket (and hole) given, the terms at the points
// themselves come from shapeDistances instead of being read again.
template <int32_t N>
VELLORA_INLINE void curveShapeDistances(const pk::PieceU& p, const float* field, const pk::OutlineDesc& od,
                                        const float* lx, const float* ly, const float* c, int32_t n, float* r,
                                        const float* pocket = nullptr, const float* hole = nullptr) {
  using F = typename Lanes<N>::F;
  using I = typename Lanes<N>::I;
  const F none = splatN<F>(-1e9f);
  const bool outline = pieceUsesOutline(p, od) && !(p.flags & pk::kPieceBare);
  const bool pockets = outline && od.kind == 2, holes = outline && od.kind != 0;
  const float s = p.outlineScale;
  const float pocketTop = p.margin * s, pocketGap = 0.01f * od.cellSize, pocketStep = od.cellSize / p.outlineScale;
  const float* holePlane = outlinePlane(field, od, 1);
  const float* pocketPlane = outlinePlane(field, od, 2);
  for (int32_t i = 0; i < n; i += N) {
    const F x = loadN<F>(lx, i, n), y = loadN<F>(ly, i, n);
    const F q = 1.0f - (loadN<F>(c, i, n) - 0.5f) * p.curveAmount;
    F A = none, H = none, D;
    if (outline) {
      if (pocket) {
        if (pockets) A = loadN<F>(pocket, i, n);
        if (holes) H = loadN<F>(hole, i, n);
      } else if (pockets || holes) {
        const PlaneCells<N> at = planeCells<N>(od, (x + p.halfW) * s, (y + p.halfH) * s);
        if (pockets) {
          const F m = readPlane<N>(pocketPlane, at, 1.0f);
          const F o = readPlane<N>(field, at, 1.0f);
          // Open, not in a pocket; the test not negated, which GCC would
          // take a lane at a time at sixteen lanes.
          const I open = pocketOpen<N>(m, o, pocketTop, pocketGap);
          A = open ? none : (o / s - p.margin) - pocketStep;
        }
        if (holes) H = readPlane<N>(holePlane, at, -1.0f) / s - p.margin;
      }
      const F qx = q * x, qy = q * y;
      const PlaneCells<N> scaled = planeCells<N>(od, (qx + p.halfW) * s, (qy + p.halfH) * s);
      const F o = readPlane<N>(field, scaled, 1.0f);
      D = o / s - p.margin;
      if (pockets) {
        const F m = readPlane<N>(pocketPlane, scaled, 1.0f);
        const I open = pocketOpen<N>(m, o, pocketTop, pocketGap);
        D = open ? D : m / s - p.margin;
      }
    } else {
      D = outlineDistances<N>(p, field, od, q * x, q * y);
    }
    storeN<F>(r, i, n, maxN(maxN(D / q, H), A));
  }
}

// curveEdgeFinish at the n points (lx, ly) with curves c (and, with
// kShade, the bevel's curves b, bx, by), shape distances r: d the
// distance, shade the darkening.
template <bool kShade, int32_t N>
VELLORA_INLINE void curveEdgeFinishes(const pk::PieceU& p, const float* lx, const float* ly, const float* c,
                                      const float* b, const float* bx, const float* by, const float* r, int32_t n,
                                      float* d, float* shade) {
  using F = typename Lanes<N>::F;
  const float t = bevelStep(p);
  const float e0 = -p.tearWidth - 2.0f, e1 = -0.25f * p.tearWidth;
  const float e10 = e1 - e0;
  const bool rim = p.rimMargin > 0.0f;
  const float rx = p.margin + p.halfW + p.rimMargin, ry = p.margin + p.halfH + p.rimMargin;
  for (int32_t i = 0; i < n; i += N) {
    const F x = loadN<F>(lx, i, n), y = loadN<F>(ly, i, n);
    F dist = loadN<F>(r, i, n);
    F s = splatN<F>(1.0f);
    if (kShade) {
      const F cb = clamp01N(loadN<F>(b, i, n));
      const F gx = clamp01N(loadN<F>(bx, i, n)) - cb, gy = clamp01N(loadN<F>(by, i, n)) - cb;
      const F G = sqrtN<N>(gx * gx + gy * gy) * sqrtN<N>(x * x + y * y) * p.curveAmount / t;
      const F u = clamp01N((G - 0.1f) / 0.9f);
      const F v = clamp01N((dist - e0) / e10);
      const F band = v * v * (3.0f - 2.0f * v);
      s = 1.0f - u * u * (3.0f - 2.0f * u) * (band * p.edgeShade * 5.0f) * (1.0f - 0.5f * cb);
    }
    if (rim) {
      const F pr = 1.0f - (loadN<F>(c, i, n) - 0.5f) * p.rimCurve;
      const F V = boxDistance<N>(pr * x, pr * y, rx, ry) / pr;
      const typename Lanes<N>::I over = dist > V;
      if (kShade) s = over ? s + (1.0f - s) * clamp01N(dist + 0.5f) : s;
      dist = over ? V : dist;
    }
    storeN<F>(d, i, n, dist);
    if (kShade) storeN<F>(shade, i, n, s);
  }
}

}  // namespace deduv::edge_lanes
