/*
 * Turns a list of points into cubic segments that pass through each point, smooth by default and
 * sharp where a corner flag is set.
 */
#include "film/document/drawn_smooth.h"

#include <cstddef>

namespace sl {

void smoothPathThrough(const std::vector<V2>& points, const std::vector<std::uint8_t>& corners, bool closed,
                       Path& path) {
  const std::ptrdiff_t n = std::ptrdiff_t(points.size());
  if (n < 2) return;
  // A closed outline wraps round, so -1 is the last point; an open one repeats its end points.
  const auto at = [&](std::ptrdiff_t i) -> const V2& {
    if (closed) return points[std::size_t(((i % n) + n) % n)];
    return points[std::size_t(i < 0 ? 0 : i >= n ? n - 1 : i)];
  };
  const auto sharp = [&](std::ptrdiff_t i) {
    const std::size_t k = std::size_t(closed ? ((i % n) + n) % n : (i < 0 ? 0 : i >= n ? n - 1 : i));
    return k < corners.size() && corners[k] != 0;
  };
  path.moveTo(points[0].x, points[0].y);
  const std::ptrdiff_t segments = closed ? n : n - 1;
  for (std::ptrdiff_t i = 0; i < segments; ++i) {
    const V2& before = at(i - 1);
    const V2& from = at(i);
    const V2& to = at(i + 1);
    const V2& after = at(i + 2);
    // Zero puts the control point on the point itself, which lets the direction break there.
    const double t1 = sharp(i) ? 0.0 : 1.0 / 6.0;
    const double t2 = sharp(i + 1) ? 0.0 : 1.0 / 6.0;
    path.cubicTo(from.x + (to.x - before.x) * t1, from.y + (to.y - before.y) * t1, to.x - (after.x - from.x) * t2,
                 to.y - (after.y - from.y) * t2, to.x, to.y);
  }
  if (closed) path.close();
}

}  // namespace sl
