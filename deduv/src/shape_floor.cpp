#include "deduv/shape_floor.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "deduv/lanes.h"
#include "deduv/piece_edges.h"

namespace deduv {

namespace {

constexpr float kNone = -std::numeric_limits<float>::infinity();
// Field values past this could overflow in the bilinear mix.
constexpr float kLargest = 1e30f;
// A box of cells over kSpread a point is read in stretches of kStretch
// points instead.
constexpr int64_t kSpread = 8;
constexpr int32_t kStretch = 16;

template <int32_t N>
using Lanes = lanes::Of<N>;

// The least or the greatest of x and the lanes of v, and whether any lane
// of m is set: the lanes folded in halves. Order does not matter here (the
// values are numbers; a zero's sign makes no floor lower).
template <int32_t N>
VELLORA_INLINE void halves(typename Lanes<N>::F v, lanes::F4& a, lanes::F4& b) {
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
    lanes::F4 a, b;
    halves<N>(v, a, b);
    return foldMin(b < a ? b : a, x);
  }
}
template <int32_t N>
VELLORA_INLINE float lanesMax(typename Lanes<N>::F v, float x) {
  if constexpr (N == 4) {
    return foldMax(v, x);
  } else {
    lanes::F4 a, b;
    halves<N>(v, a, b);
    return foldMax(b > a ? b : a, x);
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

// The lowest value of a plane over cells [i0, i1] x [j0, j1], and the
// largest magnitude there, folded into low and large; false when one is
// not a modest number. N cells a step.
template <int32_t N>
VELLORA_INLINE bool planeLow(const float* plane, int32_t cellsX, int32_t i0, int32_t i1, int32_t j0, int32_t j1,
                             float& low, float& large) {
  using F = typename Lanes<N>::F;
  using I = typename Lanes<N>::I;
  F lo, big;
  for (int32_t l = 0; l < N; ++l) lo[l] = low, big[l] = large;
  I badN = I{};
  bool bad = false;
  const int32_t last = i1 + 1 - N;  // where a row's last full step of N starts
  for (int32_t j = j0; j <= j1; ++j) {
    const float* row = plane + size_t(j) * size_t(cellsX);
    if (last < i0) {
      for (int32_t i = i0; i <= i1; ++i) {
        const float v = row[i];
        bad = bad || !(std::fabs(v) <= kLargest);
        low = std::min(low, v);
        large = std::max(large, std::fabs(v));
      }
      continue;
    }
    // N a step, the last step back to the row's end: cells read twice
    // change neither the least nor the largest.
    for (int32_t i = i0;; i += N) {
      const int32_t at = std::min(i, last);
      F v;
      __builtin_memcpy(&v, row + at, sizeof v);
      const F a = (F)((I)v & 0x7fffffff);
      lo = v < lo ? v : lo;
      big = a > big ? a : big;
      badN |= !(a <= kLargest);
      if (at == last) break;
    }
  }
  low = lanesMin<N>(lo, low);
  large = lanesMax<N>(big, large);
  return !(bad || anyLane<N>(badN));
}

// The least and greatest of v[0 .. n-1] (n > 0); false when one is not
// finite. N values a step.
template <int32_t N>
VELLORA_INLINE bool pointBox(const float* v, int32_t n, float& lo, float& hi) {
  using F = typename Lanes<N>::F;
  using I = typename Lanes<N>::I;
  constexpr float kMax = std::numeric_limits<float>::max();
  F loN;
  for (int32_t l = 0; l < N; ++l) loN[l] = v[0];
  F hiN = loN;
  I nanN = I{};
  bool bad = false;
  lo = v[0], hi = v[0];
  if (n < N) {
    for (int32_t i = 0; i < n; ++i) {
      bad = bad || !std::isfinite(v[i]);
      lo = std::min(lo, v[i]), hi = std::max(hi, v[i]);
    }
    return !bad;
  }
  // N a step, the last step back to the end; a NaN is kept aside, an
  // infinity shows in the least or the greatest.
  for (int32_t i = 0;; i += N) {
    const int32_t at = std::min(i, n - N);
    F x;
    __builtin_memcpy(&x, v + at, sizeof x);
    loN = x < loN ? x : loN;
    hiN = x > hiN ? x : hiN;
    nanN |= x != x;
    if (at == n - N) break;
  }
  lo = lanesMin<N>(loN, lo), hi = lanesMax<N>(hiN, hi);
  return !(anyLane<N>(nanN) || !(lo >= -kMax && hi <= kMax));
}

// The lowest value and largest magnitude of the cells whose corners
// sampleOutlinePlane takes at the points, over one box round them all or,
// when that box holds far more cells than the points read (a run across a
// turned piece is a slanted line in its cells), over the boxes of short
// stretches of them. false when a point or a cell value is not a modest
// number.
template <int32_t N>
VELLORA_INLINE bool cellsLow(const pk::PieceU& p, const float* field, const pk::OutlineDesc& od, const float* lx,
                             const float* ly, int32_t n, float& low, float& large) {
  const bool bare = (p.flags & pk::kPieceBare) != 0;
  const float sx = bare ? p.picScaleX : p.outlineScale, sy = bare ? p.picScaleY : p.outlineScale;
  int32_t step = n;
  for (int32_t g = 0; g < n; g += step) {
    const int32_t m = std::min(step, n - g);
    float x0, x1, y0, y1;
    if (!pointBox<N>(lx + g, m, x0, x1) || !pointBox<N>(ly + g, m, y0, y1)) return false;
    // Each step from a local point to its layout point is monotonic in it,
    // so the box's ends bound every point's.
    int32_t i0, i1, j0, j1;
    if (!cellSpan((x0 + p.halfW) * sx, (x1 + p.halfW) * sx, od.originX, od.invCellSize, od.cellsX, i0, i1) ||
        !cellSpan((y0 + p.halfH) * sy, (y1 + p.halfH) * sy, od.originY, od.invCellSize, od.cellsY, j0, j1))
      return false;
    if (step > kStretch && int64_t(i1 - i0 + 1) * int64_t(j1 - j0 + 1) > kSpread * int64_t(n)) {
      step = kStretch;  // the stretches instead, from the first
      g = -step;
      continue;
    }
    if (!planeLow<N>(field, od.cellsX, i0, i1, j0, j1, low, large)) return false;
    // The hole plane only raises the distance, but one not a number would
    // make it none.
    if (!bare && od.kind >= 1) {
      float holeLow = low, holeLarge = large;
      if (!planeLow<N>(outlinePlane(field, od, 1), od.cellsX, i0, i1, j0, j1, holeLow, holeLarge)) return false;
    }
  }
  return true;
}

bool cellsLowFour(const pk::PieceU& p, const float* field, const pk::OutlineDesc& od, const float* lx,
                  const float* ly, int32_t n, float& low, float& large) {
  return cellsLow<4>(p, field, od, lx, ly, n, low, large);
}

#if VELLORA_WIDE_LANES
// Eight cells a step where the CPU has AVX2.
VELLORA_AVX2 bool cellsLowWide(const pk::PieceU& p, const float* field, const pk::OutlineDesc& od, const float* lx,
                               const float* ly, int32_t n, float& low, float& large) {
  return cellsLow<8>(p, field, od, lx, ly, n, low, large);
}
#endif

}  // namespace

float shapeDistanceFloor(const pk::PieceU& p, const float* field, const pk::OutlineDesc& od, const float* lx,
                         const float* ly, int32_t n) {
  if (n <= 0 || !field || !pieceUsesOutline(p, od) || od.cellsX <= 0 || od.cellsY <= 0) return kNone;
  if (!(p.outlineScale > 0.0f) || !std::isfinite(p.outlineScale) || !std::isfinite(od.cellSize)) return kNone;
  float low = std::numeric_limits<float>::infinity(), large = 0.0f;
#if VELLORA_WIDE_LANES
  const bool read = lanes::hasWideLanes() ? cellsLowWide(p, field, od, lx, ly, n, low, large)
                                          : cellsLowFour(p, field, od, lx, ly, n, low, large);
#else
  const bool read = cellsLowFour(p, field, od, lx, ly, n, low, large);
#endif
  if (!read) return kNone;
  // A bilinear mix of values no lower than low is no lower but for its
  // rounding (a few units in the last place of the largest); the distance
  // added outside the grid is never negative.
  const float v = low - 1e-5f * large;
  if (p.flags & pk::kPieceBare) return v / p.outlineScale;
  float b = v / p.outlineScale - p.margin;
  // A pocket lowers the silhouette's distance by a cell.
  if (od.kind == 2) b = std::min(b, b - od.cellSize / p.outlineScale);
  return std::isfinite(b) ? b : kNone;
}

}  // namespace deduv
