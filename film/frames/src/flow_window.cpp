/*
 * Works out which parts of a polyline can be seen. A frame's corners are mapped back through the
 * view into a box, the box may be grown, and each segment is clipped against it, giving ranges of
 * distance along the line from which callers derive the slots to try.
 */
#include "flow_window.h"

#include <algorithm>
#include <cmath>

namespace sl {

FlowWindow frameWindow(const DrawList& list, int width, int height) {
  const Affine back = list.view.inverse();
  // Starts inside out so that the first corner sets all four sides. Under a turned view the box
  // covers more than the frame.
  FlowWindow box{1e300, 1e300, -1e300, -1e300};
  for (const V2 corner : {V2{0, 0}, V2{double(width), 0}, V2{0, double(height)}, V2{double(width), double(height)}}) {
    const V2 p = back.apply(corner);
    box.minX = std::min(box.minX, p.x);
    box.minY = std::min(box.minY, p.y);
    box.maxX = std::max(box.maxX, p.x);
    box.maxY = std::max(box.maxY, p.y);
  }
  return box;
}

FlowWindow grownWindow(const FlowWindow& box, double margin, double share) {
  // A box 100 wide with margin 5 and share 1 grows by 105 on each side, to 310.
  const double gx = margin + share * (box.maxX - box.minX), gy = margin + share * (box.maxY - box.minY);
  return {box.minX - gx, box.minY - gy, box.maxX + gx, box.maxY + gy};
}

std::vector<Stretch> stretchesInWindow(const std::vector<V2>& points, const std::vector<double>& distances,
                                       const FlowWindow& box) {
  std::vector<Stretch> out;
  const std::size_t n = std::min(points.size(), distances.size());
  for (std::size_t i = 1; i < n; ++i) {
    const V2 a = points[i - 1], b = points[i];
    const double dx = b.x - a.x, dy = b.y - a.y;
    // Liang-Barsky: the share of the segment inside the box.
    double u0 = 0, u1 = 1;
    bool inside = true;
    // A negative p means the segment is entering across that side and raises u0; a positive p
    // means it is leaving and lowers u1. At zero it runs parallel, and q alone decides.
    const auto clip = [&](double p, double q) {
      if (p == 0) {
        if (q < 0) inside = false;
        return;
      }
      const double r = q / p;
      if (p < 0) {
        if (r > u1) inside = false;
        else if (r > u0) u0 = r;
      } else {
        if (r < u0) inside = false;
        else if (r < u1) u1 = r;
      }
    };
    // From x = -10 to 30 against a box from 0 to 20, the first two calls give 0.25 and 0.75.
    clip(-dx, a.x - box.minX);
    clip(dx, box.maxX - a.x);
    clip(-dy, a.y - box.minY);
    clip(dy, box.maxY - a.y);
    if (!inside || !(u0 <= u1)) continue;
    const double d0 = distances[i - 1], span = distances[i] - d0;
    const Stretch s{d0 + u0 * span, d0 + u1 * span};
    // Segments meeting at a point inside the box share that distance, so they join into one
    // stretch; the tolerance absorbs rounding.
    if (!out.empty() && s.from <= out.back().to + 1e-9)
      out.back().to = std::max(out.back().to, s.to);
    else
      out.push_back(s);
  }
  return out;
}

}  // namespace sl
