#pragma once
// Nearest-point queries for many points at once: a k-d tree split at each
// level across the points' wider spread, so a column or a row of pieces (all
// sharing one x or one y) still halves at every level. Points at the very
// same place are kept once, with their smallest id, since none of them can
// win over it.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace deduv {

class NearestPoints {
 public:
  void add(double x, double y, int32_t id) { points_.push_back({x, y, id}); }
  void finish() {
    std::sort(points_.begin(), points_.end(), [](const Point& a, const Point& b) {
      if (a.x != b.x) return a.x < b.x;
      if (a.y != b.y) return a.y < b.y;
      return a.id < b.id;
    });
    points_.erase(std::unique(points_.begin(), points_.end(),
                              [](const Point& a, const Point& b) { return a.x == b.x && a.y == b.y; }),
                  points_.end());
    splitOnY_.assign(points_.size(), 0);
    build(0, points_.size());
  }
  bool empty() const { return points_.empty(); }

  // The id of the nearest point strictly nearer than limit, the smallest id
  // on ties; -1 for none. distance(dx, dy) must never be less than |dx| or
  // |dy| (both used here aren't). visits, when given, counts the points
  // measured.
  template <typename Distance>
  int32_t nearest(double x, double y, Distance distance, double limit = INFINITY, int64_t* visits = nullptr) const {
    Search<Distance> s{x, y, distance, -1, limit, 0};
    search(s, 0, points_.size());
    if (visits) *visits += s.visits;
    return s.best;
  }

 private:
  struct Point {
    double x, y;
    int32_t id;
  };
  template <typename Distance>
  struct Search {
    double x, y;
    Distance& distance;
    int32_t best;
    double bestDistance;
    int64_t visits;
  };

  // The node of [lo, hi) is its middle point; lower coordinates go left.
  void build(std::size_t lo, std::size_t hi) {
    while (hi - lo > 1) {
      double x0 = INFINITY, x1 = -INFINITY, y0 = INFINITY, y1 = -INFINITY;
      for (std::size_t i = lo; i < hi; ++i) {
        x0 = std::min(x0, points_[i].x);
        x1 = std::max(x1, points_[i].x);
        y0 = std::min(y0, points_[i].y);
        y1 = std::max(y1, points_[i].y);
      }
      const bool onY = y1 - y0 > x1 - x0;
      const std::size_t mid = lo + (hi - lo) / 2;
      std::nth_element(points_.begin() + std::ptrdiff_t(lo), points_.begin() + std::ptrdiff_t(mid),
                       points_.begin() + std::ptrdiff_t(hi),
                       [onY](const Point& a, const Point& b) { return onY ? a.y < b.y : a.x < b.x; });
      splitOnY_[mid] = onY ? 1 : 0;
      build(lo, mid);
      lo = mid + 1;
    }
  }

  template <typename Distance>
  void search(Search<Distance>& s, std::size_t lo, std::size_t hi) const {
    while (lo < hi) {
      const std::size_t mid = lo + (hi - lo) / 2;
      const Point& p = points_[mid];
      ++s.visits;
      const double d = s.distance(p.x - s.x, p.y - s.y);
      if (d < s.bestDistance || (d == s.bestDistance && s.best >= 0 && p.id < s.best)) {
        s.best = p.id;
        s.bestDistance = d;
      }
      // The far side is at least this far; at exactly the best distance it
      // may still hold a smaller id.
      const double gap = splitOnY_[mid] ? s.y - p.y : s.x - p.x;
      const bool nearIsLeft = gap < 0;
      const std::size_t nearLo = nearIsLeft ? lo : mid + 1, nearHi = nearIsLeft ? mid : hi;
      const std::size_t farLo = nearIsLeft ? mid + 1 : lo, farHi = nearIsLeft ? hi : mid;
      search(s, nearLo, nearHi);
      if (!(std::fabs(gap) <= s.bestDistance)) return;
      lo = farLo;
      hi = farHi;
    }
  }

  std::vector<Point> points_;
  std::vector<uint8_t> splitOnY_;  // per node: split across y (else x)
};

}  // namespace deduv
