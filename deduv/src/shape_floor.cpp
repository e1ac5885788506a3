// The eight-lane steps pass 32-byte vectors between helpers of this file
// and of the edge run's lanes, all inlined into the AVX2 function: no call
// crosses the file, so no ABI is at stake.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif
#include "deduv/shape_floor.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#include "deduv/lanes.h"
#include "deduv/piece_edges.h"
#include "edge_shape_lanes.h"
#include "shape_floor_lanes.h"

namespace deduv {

namespace {

constexpr float kNone = -std::numeric_limits<float>::infinity();
// Field values past this could overflow in the bilinear mix.
constexpr float kLargest = 1e30f;
// A run whose box of cells holds no more than this many a point is read
// over the box; one spread wider (a run across a turned piece over fine
// cells is a slanted line in them), each point's corners instead.
constexpr float kSpread = 8.0f;

template <int32_t N>
using Lanes = lanes::Of<N>;

// The least or the greatest of x and the lanes of v, and whether any lane
// of m is set: the lanes folded in halves. Order does not matter here (the
// values are numbers; a zero's sign makes no floor lower).
template <class V, class H>
VELLORA_INLINE void halves(V v, H& a, H& b) {
  static_assert(sizeof(V) == 2 * sizeof(H));
  __builtin_memcpy(&a, &v, sizeof a);
  __builtin_memcpy(&b, reinterpret_cast<const char*>(&v) + sizeof a, sizeof b);
}

VELLORA_INLINE float foldMin(lanes::F4 v, float x) {
  lanes::F4 s = __builtin_shufflevector(v, v, 2, 3, 0, 1);
  v = s < v ? s : v;
  s = __builtin_shufflevector(v, v, 1, 0, 3, 2);
  v = s < v ? s : v;
  return std::min(x, v[0]);
}
VELLORA_INLINE float foldMax(lanes::F4 v, float x) {
  lanes::F4 s = __builtin_shufflevector(v, v, 2, 3, 0, 1);
  v = s > v ? s : v;
  s = __builtin_shufflevector(v, v, 1, 0, 3, 2);
  v = s > v ? s : v;
  return std::max(x, v[0]);
}

template <int32_t N>
VELLORA_INLINE float lanesMin(typename Lanes<N>::F v, float x) {
  if constexpr (N == 4) {
    return foldMin(v, x);
  } else {
    typename Lanes<N / 2>::F a, b;
    halves(v, a, b);
    return lanesMin<N / 2>(b < a ? b : a, x);
  }
}
template <int32_t N>
VELLORA_INLINE float lanesMax(typename Lanes<N>::F v, float x) {
  if constexpr (N == 4) {
    return foldMax(v, x);
  } else {
    typename Lanes<N / 2>::F a, b;
    halves(v, a, b);
    return lanesMax<N / 2>(b > a ? b : a, x);
  }
}
template <int32_t N>
VELLORA_INLINE bool anyLane(typename Lanes<N>::I m) {
  int64_t w[N / 2];
  __builtin_memcpy(w, &m, sizeof w);
  int64_t any = 0;
  for (int32_t k = 0; k < N / 2; ++k) any |= w[k];
  return any != 0;
}

// The cells sampleOutlinePlane reads along one axis for layout coordinates
// between a and b: [lo, hi]. Its steps from a coordinate to a cell are each
// monotonic, so the ends' cells bound every coordinate's.
VELLORA_INLINE bool cellSpan(float a, float b, float origin, float inv, int32_t cells, int32_t& lo, int32_t& hi) {
  const float ga = (a - origin) * inv - 0.5f, gb = (b - origin) * inv - 0.5f;
  if (!std::isfinite(ga) || !std::isfinite(gb)) return false;
  const float top = float(cells - 1);
  const float c0 = std::min(std::max(std::min(ga, gb), 0.0f), top);
  const float c1 = std::min(std::max(std::max(ga, gb), 0.0f), top);
  lo = int32_t(std::floor(c0));
  hi = std::min(int32_t(std::floor(c1)) + 1, cells - 1);
  return true;
}

// A float's magnitude as an int: its bits with the sign cleared, which
// order as the magnitudes do, a NaN above every number.
VELLORA_INLINE int32_t magnitudeBits(float v) {
  int32_t b;
  std::memcpy(&b, &v, sizeof b);
  return b & 0x7fffffff;
}

// The greatest lane of v and x: the lanes folded in halves.
VELLORA_INLINE int32_t foldMaxI(lanes::I4 v, int32_t x) {
  lanes::I4 s = __builtin_shufflevector(v, v, 2, 3, 0, 1);
  v = s > v ? s : v;
  s = __builtin_shufflevector(v, v, 1, 0, 3, 2);
  v = s > v ? s : v;
  return std::max(x, v[0]);
}
template <int32_t N>
VELLORA_INLINE int32_t lanesMaxI(typename Lanes<N>::I v, int32_t x) {
  if constexpr (N == 4) {
    return foldMaxI(v, x);
  } else {
    typename Lanes<N / 2>::I a, b;
    halves(v, a, b);
    return lanesMaxI<N / 2>(b > a ? b : a, x);
  }
}

// One step of planesLow: N cells from at.
template <int32_t N, bool kHoles>
VELLORA_INLINE void cellsStep(const float* plane, const float* holes, size_t at, typename Lanes<N>::F& lo,
                              typename Lanes<N>::I& big, typename Lanes<N>::I& holeBig) {
  using F = typename Lanes<N>::F;
  using I = typename Lanes<N>::I;
  F v;
  __builtin_memcpy(&v, plane + at, sizeof v);
  const I a = (I)v & 0x7fffffff;
  lo = v < lo ? v : lo;
  big = a > big ? a : big;
  if (kHoles) {
    I h;
    __builtin_memcpy(&h, holes + at, sizeof h);
    h &= 0x7fffffff;
    holeBig = h > holeBig ? h : holeBig;
  }
}

// The lowest value of a plane over cells [i0, i1] x [j0, j1] and its
// largest magnitude there, folded into low and large; with kHoles, the
// hole plane's cells there read as well, for their magnitudes alone. false
// when a value of either plane is not a modest number. N cells a step, the
// magnitudes kept as ints (magnitudeBits), so a NaN shows as a value past
// the largest and one test at the end finds it.
template <int32_t N, bool kHoles>
VELLORA_INLINE bool planesLow(const float* plane, const float* holes, int32_t cellsX, int32_t i0, int32_t i1,
                              int32_t j0, int32_t j1, float& low, float& large) {
  using F = typename Lanes<N>::F;
  using I = typename Lanes<N>::I;
  const int32_t last = i1 + 1 - N;  // where a row's last full step of N starts
  int32_t big = magnitudeBits(large), holeBig = 0;
  if (last < i0) {
    for (int32_t j = j0; j <= j1; ++j) {
      const size_t at = size_t(j) * size_t(cellsX);
      for (int32_t i = i0; i <= i1; ++i) {
        const float v = plane[at + size_t(i)];
        low = std::min(low, v);
        big = std::max(big, magnitudeBits(v));
        if (kHoles) holeBig = std::max(holeBig, magnitudeBits(holes[at + size_t(i)]));
      }
    }
  } else {
    // Lanes from nothing (the least from +infinity), low and big folded in
    // at the end.
    F lo = F{} + std::numeric_limits<float>::infinity();
    I bigN = I{}, holeN = I{};
    for (int32_t j = j0; j <= j1; ++j) {
      const size_t row = size_t(j) * size_t(cellsX);
      // N a step, the last step back to the row's end: cells read twice
      // change neither the least nor the largest.
      for (int32_t i = i0; i < last; i += N) cellsStep<N, kHoles>(plane, holes, row + size_t(i), lo, bigN, holeN);
      cellsStep<N, kHoles>(plane, holes, row + size_t(last), lo, bigN, holeN);
    }
    low = lanesMin<N>(lo, low);
    big = lanesMaxI<N>(bigN, big);
    if (kHoles) holeBig = lanesMaxI<N>(holeN, holeBig);
  }
  const int32_t top = magnitudeBits(kLargest);
  if (big > top || holeBig > top) return false;
  std::memcpy(&large, &big, sizeof large);
  return true;
}

// One step of pointBoxes: N values from x and from y.
template <int32_t N>
VELLORA_INLINE void boxStep(const float* x, const float* y, typename Lanes<N>::F (&lo)[2],
                            typename Lanes<N>::F (&hi)[2], typename Lanes<N>::I& nan) {
  typename Lanes<N>::F v[2];
  __builtin_memcpy(&v[0], x, sizeof v[0]);
  __builtin_memcpy(&v[1], y, sizeof v[1]);
  for (int32_t k = 0; k < 2; ++k) {
    lo[k] = v[k] < lo[k] ? v[k] : lo[k];
    hi[k] = v[k] > hi[k] ? v[k] : hi[k];
    nan |= v[k] != v[k];
  }
}

// The least and greatest of x[0 .. n-1] and of y[0 .. n-1] (n > 0); false
// when one is not finite. N values a step.
template <int32_t N>
VELLORA_INLINE bool pointBoxes(const float* x, const float* y, int32_t n, float& x0, float& x1, float& y0,
                               float& y1) {
  using F = typename Lanes<N>::F;
  using I = typename Lanes<N>::I;
  constexpr float kMax = std::numeric_limits<float>::max();
  x0 = x1 = x[0], y0 = y1 = y[0];
  if (n < N) {
    bool bad = false;
    for (int32_t i = 0; i < n; ++i) {
      bad = bad || !std::isfinite(x[i]) || !std::isfinite(y[i]);
      x0 = std::min(x0, x[i]), x1 = std::max(x1, x[i]);
      y0 = std::min(y0, y[i]), y1 = std::max(y1, y[i]);
    }
    return !bad;
  }
  // N a step from the first, the last step back to the end; a NaN is kept
  // aside, an infinity shows in the least or the greatest.
  F lo[2], hi[2];
  __builtin_memcpy(&lo[0], x, sizeof lo[0]);
  __builtin_memcpy(&lo[1], y, sizeof lo[1]);
  hi[0] = lo[0], hi[1] = lo[1];
  I nan = (lo[0] != lo[0]) | (lo[1] != lo[1]);
  for (int32_t i = N; i < n - N; i += N) boxStep<N>(x + i, y + i, lo, hi, nan);
  boxStep<N>(x + n - N, y + n - N, lo, hi, nan);
  x0 = lanesMin<N>(lo[0], x0), x1 = lanesMax<N>(hi[0], x1);
  y0 = lanesMin<N>(lo[1], y0), y1 = lanesMax<N>(hi[1], y1);
  return !(anyLane<N>(nan) || !(x0 >= -kMax && x1 <= kMax && y0 >= -kMax && y1 <= kMax));
}

template <int32_t N>
VELLORA_INLINE typename Lanes<N>::I magnitudesN(typename Lanes<N>::F v) {
  return (typename Lanes<N>::I)v & 0x7fffffff;
}
template <class I>
VELLORA_INLINE I maxI(I a, I b) {
  return a > b ? a : b;
}

// What one step of cellsLow keeps across the points: the least corner of
// the plane, the largest magnitudes of its corners and of the hole plane's,
// and the largest magnitude of a grid coordinate (a point not finite, or
// one whose grid coordinate overflowed, shows there past every finite
// number).
template <int32_t N>
struct CornerFold {
  typename Lanes<N>::F low;
  typename Lanes<N>::I big, holeBig, point;
};

// The corners sampleOutlinePlane reads at N points (x, y) already in the
// outline's layout, folded into f: its own cell steps (planeCells), so the
// same cells.
template <int32_t N, bool kHoles>
VELLORA_INLINE void cornerStep(const float* plane, const float* holes, const pk::OutlineDesc& od,
                               typename Lanes<N>::F x, typename Lanes<N>::F y, CornerFold<N>& f) {
  using F = typename Lanes<N>::F;
  const F gx = (x - od.originX) * od.invCellSize, gy = (y - od.originY) * od.invCellSize;
  f.point = maxI(f.point, maxI(magnitudesN<N>(gx), magnitudesN<N>(gy)));
  const edge_lanes::PlaneCells<N> c = edge_lanes::planeCells<N>(od, x, y);
  const F a = edge_lanes::readAt<N>(plane, c.a), b = edge_lanes::readAt<N>(plane, c.b);
  const F d = edge_lanes::readAt<N>(plane, c.c), e = edge_lanes::readAt<N>(plane, c.d);
  f.low = edge_lanes::minN(f.low, edge_lanes::minN(edge_lanes::minN(a, b), edge_lanes::minN(d, e)));
  f.big = maxI(f.big, maxI(maxI(magnitudesN<N>(a), magnitudesN<N>(b)), maxI(magnitudesN<N>(d), magnitudesN<N>(e))));
  if (kHoles) {
    const F ha = edge_lanes::readAt<N>(holes, c.a), hb = edge_lanes::readAt<N>(holes, c.b);
    const F hc = edge_lanes::readAt<N>(holes, c.c), hd = edge_lanes::readAt<N>(holes, c.d);
    f.holeBig = maxI(f.holeBig,
                     maxI(maxI(magnitudesN<N>(ha), magnitudesN<N>(hb)), maxI(magnitudesN<N>(hc), magnitudesN<N>(hd))));
  }
}

// cornerStep at the N local points from (x, y), taken to the outline's
// layout with the scales (sx, sy). (A function, not a lambda: a lambda
// takes no target attribute, so an unoptimised build would call it with
// wide vectors across an ABI it lacks.)
template <int32_t N, bool kHoles>
VELLORA_INLINE void pointsStep(const pk::PieceU& p, const float* plane, const float* holes,
                               const pk::OutlineDesc& od, float sx, float sy, const float* x, const float* y,
                               CornerFold<N>& f) {
  typename Lanes<N>::F vx, vy;
  __builtin_memcpy(&vx, x, sizeof vx);
  __builtin_memcpy(&vy, y, sizeof vy);
  cornerStep<N, kHoles>(plane, holes, od, (vx + p.halfW) * sx, (vy + p.halfH) * sy, f);
}

// The lowest value and largest magnitude of the cells whose corners
// sampleOutlinePlane takes at the points, each point's four read as it
// reads them (a box round the points would take in cells no point reads:
// a run across a turned piece is a slanted line in its cells); with holes,
// the hole plane's corners there too, for their magnitudes alone. N points
// a step, the last step back to the run's end (points read twice change
// neither the least nor the largest), a run shorter than a step padded
// with its first point. false when a point or a cell value is not a modest
// number.
template <int32_t N, bool kHoles>
VELLORA_INLINE bool cornersLow(const pk::PieceU& p, const float* field, const float* holes,
                               const pk::OutlineDesc& od, float sx, float sy, const float* lx, const float* ly,
                               int32_t n, float& low, float& large) {
  using F = typename Lanes<N>::F;
  using I = typename Lanes<N>::I;
  CornerFold<N> f{F{} + std::numeric_limits<float>::infinity(), I{}, I{}, I{}};
  if (n < N) {
    float x[N], y[N];
    for (int32_t i = 0; i < N; ++i) x[i] = lx[i < n ? i : 0], y[i] = ly[i < n ? i : 0];
    pointsStep<N, kHoles>(p, field, holes, od, sx, sy, x, y, f);
  } else {
    for (int32_t i = 0; i < n - N; i += N) pointsStep<N, kHoles>(p, field, holes, od, sx, sy, lx + i, ly + i, f);
    pointsStep<N, kHoles>(p, field, holes, od, sx, sy, lx + n - N, ly + n - N, f);
  }
  const int32_t point = lanesMaxI<N>(f.point, 0);
  const int32_t big = lanesMaxI<N>(f.big, 0), holeBig = kHoles ? lanesMaxI<N>(f.holeBig, 0) : 0;
  const int32_t top = magnitudeBits(kLargest);
  if (point > magnitudeBits(std::numeric_limits<float>::max()) || big > top || holeBig > top) return false;
  low = lanesMin<N>(f.low, low);
  std::memcpy(&large, &big, sizeof large);
  return true;
}

// The lowest value and largest magnitude of the cells in the box round the
// points, whose corners sampleOutlinePlane takes among them. false when a
// point or a cell value is not a modest number.
template <int32_t N>
VELLORA_INLINE bool boxLow(const pk::PieceU& p, const float* field, const float* holes, const pk::OutlineDesc& od,
                           float sx, float sy, const float* lx, const float* ly, int32_t n, float& low,
                           float& large) {
  float x0, x1, y0, y1;
  if (!pointBoxes<N>(lx, ly, n, x0, x1, y0, y1)) return false;
  // Each step from a local point to its layout point is monotonic in it,
  // so the box's ends bound every point's.
  int32_t i0, i1, j0, j1;
  if (!cellSpan((x0 + p.halfW) * sx, (x1 + p.halfW) * sx, od.originX, od.invCellSize, od.cellsX, i0, i1) ||
      !cellSpan((y0 + p.halfH) * sy, (y1 + p.halfH) * sy, od.originY, od.invCellSize, od.cellsY, j0, j1))
    return false;
  return holes ? planesLow<N, true>(field, holes, od.cellsX, i0, i1, j0, j1, low, large)
               : planesLow<N, false>(field, nullptr, od.cellsX, i0, i1, j0, j1, low, large);
}

// Whether the box round the points is worth reading whole: about how many
// cells it holds, from the cells of the run's ends (a run is a line of
// points), against the points. The same choice at every width.
VELLORA_INLINE bool boxIsSmall(const pk::PieceU& p, const pk::OutlineDesc& od, float sx, float sy, const float* lx,
                               const float* ly, int32_t n) {
  const float gx0 = ((lx[0] + p.halfW) * sx - od.originX) * od.invCellSize;
  const float gx1 = ((lx[n - 1] + p.halfW) * sx - od.originX) * od.invCellSize;
  const float gy0 = ((ly[0] + p.halfH) * sy - od.originY) * od.invCellSize;
  const float gy1 = ((ly[n - 1] + p.halfH) * sy - od.originY) * od.invCellSize;
  return (std::fabs(gx1 - gx0) + 2.0f) * (std::fabs(gy1 - gy0) + 2.0f) <= kSpread * float(n);
}

// The lowest value and largest magnitude of the cells whose corners
// sampleOutlinePlane takes at the points: over the box round them where it
// is small, else each point's corners; with holes, the hole plane's cells
// as well, for their magnitudes alone (the hole plane only raises the
// distance, but one not a number would make it none). false when a point
// or a cell value is not a modest number.
template <int32_t N>
VELLORA_INLINE bool cellsLow(const pk::PieceU& p, const float* field, const pk::OutlineDesc& od, const float* lx,
                             const float* ly, int32_t n, float& low, float& large) {
  const bool bare = (p.flags & pk::kPieceBare) != 0;
  const float sx = bare ? p.picScaleX : p.outlineScale, sy = bare ? p.picScaleY : p.outlineScale;
  const float* holes = !bare && od.kind >= 1 ? outlinePlane(field, od, 1) : nullptr;
  if (boxIsSmall(p, od, sx, sy, lx, ly, n)) return boxLow<N>(p, field, holes, od, sx, sy, lx, ly, n, low, large);
  return holes ? cornersLow<N, true>(p, field, holes, od, sx, sy, lx, ly, n, low, large)
               : cornersLow<N, false>(p, field, nullptr, od, sx, sy, lx, ly, n, low, large);
}

bool cellsLowFour(const pk::PieceU& p, const float* field, const pk::OutlineDesc& od, const float* lx,
                  const float* ly, int32_t n, float& low, float& large) {
  return cellsLow<4>(p, field, od, lx, ly, n, low, large);
}

#if VELLORA_WIDE_LANES
// Eight points or cells a step where the CPU has AVX2.
VELLORA_AVX2 bool cellsLowWide(const pk::PieceU& p, const float* field, const pk::OutlineDesc& od, const float* lx,
                               const float* ly, int32_t n, float& low, float& large) {
  return cellsLow<8>(p, field, od, lx, ly, n, low, large);
}

#endif

// cellsLow at eight lanes where the CPU has AVX2 and lanes allows, or at
// four. (Sixteen, for AVX-512, read no faster: the rows are short and each
// step's load spans two cache lines.)
bool cellsLowLanes(int32_t lanes, const pk::PieceU& p, const float* field, const pk::OutlineDesc& od,
                   const float* lx, const float* ly, int32_t n, float& low, float& large) {
#if VELLORA_WIDE_LANES
  if (lanes >= 8 && lanes::hasWideLanes()) return cellsLowWide(p, field, od, lx, ly, n, low, large);
#endif
  return cellsLowFour(p, field, od, lx, ly, n, low, large);
}

}  // namespace

float shapeDistanceFloorLanes(int32_t lanes, const pk::PieceU& p, const float* field, const pk::OutlineDesc& od,
                              const float* lx, const float* ly, int32_t n) {
  if (n <= 0 || !field || !pieceUsesOutline(p, od) || od.cellsX <= 0 || od.cellsY <= 0) return kNone;
  if (!(p.outlineScale > 0.0f) || !std::isfinite(p.outlineScale) || !std::isfinite(od.cellSize)) return kNone;
  float low = std::numeric_limits<float>::infinity(), large = 0.0f;
  if (!cellsLowLanes(lanes, p, field, od, lx, ly, n, low, large)) return kNone;
  // A bilinear mix of values no lower than low is no lower but for its
  // rounding (a few units in the last place of the largest); the distance
  // added outside the grid is never negative.
  // (low + 0 is low but for a zero, made +0 whichever zero the lanes kept.)
  const float v = (low + 0.0f) - 1e-5f * large;
  if (p.flags & pk::kPieceBare) return v / p.outlineScale;
  float b = v / p.outlineScale - p.margin;
  // A pocket lowers the silhouette's distance by a cell.
  if (od.kind == 2) b = std::min(b, b - od.cellSize / p.outlineScale);
  return std::isfinite(b) ? b : kNone;
}

float shapeDistanceFloor(const pk::PieceU& p, const float* field, const pk::OutlineDesc& od, const float* lx,
                         const float* ly, int32_t n) {
  return shapeDistanceFloorLanes(8, p, field, od, lx, ly, n);
}

}  // namespace deduv
