// Ear clipping of a block card's outline into the triangles of its cap.
#include <cstddef>
#include <vector>

#include "scene/stage_items.h"

namespace deduv {

namespace {

// Cuts an outline into triangles by clipping ears, an ear being a left-turning corner whose
// triangle holds no other remaining point. The indices still to be cut are kept in left, put in
// anticlockwise order first because both turn and inTriangle count a left turn as positive. Each
// cut removes one index, so n points give at most n - 2 triangles, all of them indexing the
// caller's outline.
constexpr int kMaxCuts = 10000;

double turn(const StagePair& a, const StagePair& b, const StagePair& c) {
  return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
}

// p inside the left-turning triangle abc or on its edges.
bool inTriangle(const StagePair& a, const StagePair& b, const StagePair& c, const StagePair& p) {
  return turn(a, b, p) >= 0 && turn(b, c, p) >= 0 && turn(c, a, p) >= 0;
}

}  // namespace

std::vector<std::array<int, 3>> triangulateOutline(const std::vector<StagePair>& outline) {
  const std::size_t n = outline.size();
  std::vector<std::array<int, 3>> triangles;
  if (n < 3) return triangles;
  double area = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const StagePair& a = outline[i];
    const StagePair& b = outline[(i + 1) % n];
    area += a[0] * b[1] - b[0] * a[1];
  }
  std::vector<int> left(n);
  // A negative area sum means a clockwise outline, which is walked backwards: (0,0), (0,1), (1,0)
  // sums to -1 and gives the order 2, 1, 0.
  for (std::size_t i = 0; i < n; ++i) left[i] = int(area >= 0 ? i : n - 1 - i);

  for (int cuts = 0; left.size() > 3 && cuts < kMaxCuts; ++cuts) {
    const std::size_t m = left.size();
    std::size_t ear = m;
    for (std::size_t i = 0; i < m && ear == m; ++i) {
      const int p = left[(i + m - 1) % m], c = left[i], q = left[(i + 1) % m];
      const StagePair &P = outline[std::size_t(p)], &C = outline[std::size_t(c)], &Q = outline[std::size_t(q)];
      // Reflex and collinear corners are passed over.
      if (turn(P, C, Q) <= 1e-12) continue;
      bool empty = true;
      for (const int k : left)
        if (k != p && k != c && k != q && inTriangle(P, C, Q, outline[std::size_t(k)])) {
          empty = false;
          break;
        }
      if (empty) ear = i;
    }
    if (ear == m) return triangles;  // nothing more can be cut
    triangles.push_back({left[(ear + m - 1) % m], left[ear], left[(ear + 1) % m]});
    left.erase(left.begin() + std::ptrdiff_t(ear));
  }
  if (left.size() == 3) triangles.push_back({left[0], left[1], left[2]});
  return triangles;
}

}  // namespace deduv
