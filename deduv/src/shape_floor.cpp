#include "deduv/shape_floor.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#include "deduv/piece_edges.h"

namespace deduv {

namespace {

constexpr float kNone = -std::numeric_limits<float>::infinity();
// Field values past this could overflow in the bilinear mix.
constexpr float kLargest = 1e30f;

// The cells sampleOutlinePlane reads along one axis for layout coordinates
// between a and b: [lo, hi]. Its steps from a coordinate to a cell are each
// monotonic, so the ends' cells bound every coordinate's.
bool cellSpan(float a, float b, float origin, float inv, int32_t cells, int32_t& lo, int32_t& hi) {
  const float ga = (a - origin) * inv - 0.5f, gb = (b - origin) * inv - 0.5f;
  if (!std::isfinite(ga) || !std::isfinite(gb)) return false;
  const float top = float(cells - 1);
  const float c0 = std::min(std::max(std::min(ga, gb), 0.0f), top);
  const float c1 = std::min(std::max(std::max(ga, gb), 0.0f), top);
  lo = int32_t(std::floor(c0));
  hi = std::min(int32_t(std::floor(c1)) + 1, cells - 1);
  return true;
}

typedef float Lanes __attribute__((vector_size(16)));
typedef int32_t LaneMask __attribute__((vector_size(16)));

// The lowest value of a plane over cells [i0, i1] x [j0, j1], and the
// largest magnitude there; false when one is not a modest number. Four
// cells a step.
bool planeLow(const float* plane, int32_t cellsX, int32_t i0, int32_t i1, int32_t j0, int32_t j1, float& low,
              float& large) {
  Lanes lo4 = Lanes{} + low, big4 = Lanes{} + large;
  LaneMask bad4 = LaneMask{};
  bool bad = false;
  for (int32_t j = j0; j <= j1; ++j) {
    const float* row = plane + size_t(j) * size_t(cellsX);
    int32_t i = i0;
    for (; i + 4 <= i1 + 1; i += 4) {
      Lanes v;
      std::memcpy(&v, row + i, sizeof v);
      const Lanes a = v < 0.0f ? -v : v;
      lo4 = v < lo4 ? v : lo4;
      big4 = a > big4 ? a : big4;
      bad4 |= !(a <= kLargest);
    }
    for (; i <= i1; ++i) {
      const float v = row[i];
      bad = bad || !(std::fabs(v) <= kLargest);
      low = std::min(low, v);
      large = std::max(large, std::fabs(v));
    }
  }
  for (int32_t l = 0; l < 4; ++l) {
    bad = bad || bad4[l] != 0;
    low = std::min(low, lo4[l]);
    large = std::max(large, big4[l]);
  }
  return !bad;
}

// The least and greatest of v[0 .. n-1] (n > 0); false when one is not
// finite. Four values a step.
bool pointBox(const float* v, int32_t n, float& lo, float& hi) {
  constexpr float kMax = std::numeric_limits<float>::max();
  Lanes lo4 = Lanes{} + v[0], hi4 = lo4;
  LaneMask bad4 = LaneMask{};
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    Lanes x;
    std::memcpy(&x, v + i, sizeof x);
    lo4 = x < lo4 ? x : lo4;
    hi4 = x > hi4 ? x : hi4;
    bad4 |= !(x <= kMax && x >= -kMax);
  }
  bool bad = false;
  lo = v[0], hi = v[0];
  for (; i < n; ++i) {
    bad = bad || !std::isfinite(v[i]);
    lo = std::min(lo, v[i]), hi = std::max(hi, v[i]);
  }
  for (int32_t l = 0; l < 4; ++l) {
    bad = bad || bad4[l] != 0;
    lo = std::min(lo, lo4[l]), hi = std::max(hi, hi4[l]);
  }
  return !bad;
}

}  // namespace

float shapeDistanceFloor(const pk::PieceU& p, const float* field, const pk::OutlineDesc& od, const float* lx,
                         const float* ly, int32_t n) {
  if (n <= 0 || !field || !pieceUsesOutline(p, od) || od.cellsX <= 0 || od.cellsY <= 0) return kNone;
  if (!(p.outlineScale > 0.0f) || !std::isfinite(p.outlineScale) || !std::isfinite(od.cellSize)) return kNone;
  const bool bare = (p.flags & pk::kPieceBare) != 0;
  const float sx = bare ? p.picScaleX : p.outlineScale, sy = bare ? p.picScaleY : p.outlineScale;
  float x0, x1, y0, y1;
  if (!pointBox(lx, n, x0, x1) || !pointBox(ly, n, y0, y1)) return kNone;
  // Each step from a local point to its layout point is monotonic in it, so
  // the box's ends bound every point's.
  int32_t i0, i1, j0, j1;
  if (!cellSpan((x0 + p.halfW) * sx, (x1 + p.halfW) * sx, od.originX, od.invCellSize, od.cellsX, i0, i1) ||
      !cellSpan((y0 + p.halfH) * sy, (y1 + p.halfH) * sy, od.originY, od.invCellSize, od.cellsY, j0, j1))
    return kNone;
  float low = std::numeric_limits<float>::infinity(), large = 0.0f;
  if (!planeLow(field, od.cellsX, i0, i1, j0, j1, low, large)) return kNone;
  // The hole plane only raises the distance, but one not a number would
  // make it none.
  if (!bare && od.kind >= 1) {
    float holeLow = low, holeLarge = large;
    if (!planeLow(outlinePlane(field, od, 1), od.cellsX, i0, i1, j0, j1, holeLow, holeLarge)) return kNone;
  }
  // A bilinear mix of values no lower than low is no lower but for its
  // rounding (a few units in the last place of the largest); the distance
  // added outside the grid is never negative.
  const float v = low - 1e-5f * large;
  if (bare) return v / p.outlineScale;
  float b = v / p.outlineScale - p.margin;
  // A pocket lowers the silhouette's distance by a cell.
  if (od.kind == 2) b = std::min(b, b - od.cellSize / p.outlineScale);
  return std::isfinite(b) ? b : kNone;
}

}  // namespace deduv
