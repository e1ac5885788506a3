/*
 * Builds the outlines of gears and of lantern and crown wheels around a centre, and brings loose
 * tooth and bar counts into whole numbers within fixed limits.
 */
#include "film/document/part_shapes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sl {

namespace {

// The range is tested before the cast, which is undefined for values that do not fit. NaN fails
// the test too and gives lo, while 12.9 becomes 12.
std::int32_t wholeWithin(double n, std::int32_t lo, std::int32_t hi) {
  const double t = std::trunc(n);
  if (!(t >= -2147483648.0 && t <= 2147483647.0)) return lo;
  return std::clamp(static_cast<std::int32_t>(t), lo, hi);
}

// The rim ellipses are this flat against the wheel's radius.
constexpr double kRimFlat = 0.22;

}  // namespace

std::int32_t gearTeeth(double n) { return wholeWithin(n, 4, 200); }
std::int32_t wheelBars(double n) { return wholeWithin(n, 3, 60); }

Path gearOutline(double cx, double cy, double r, std::int32_t n) {
  const double R = std::max(r, 1.0);
  n = std::clamp<std::int32_t>(n, 4, 200);
  // Tooth height is 0.3 of the pitch, capped at a fifth of the radius: for R = 100, 20 teeth give
  // about 9.4 and 4 teeth give 20.
  const double h = std::min(R * 2 * std::numbers::pi / n * 0.3, 0.2 * R);
  const double tip = R + h, root = R - 1.15 * h, step = 2 * std::numbers::pi / n;
  auto at = [&](double q, double t) { return V2{cx + q * std::cos(t), cy + q * std::sin(t)}; };
  Path p;
  for (std::int32_t i = 0; i < n; ++i) {
    const double b = i * step;
    const V2 a = at(root, b - 0.3 * step);
    if (i == 0)
      p.moveTo(a.x, a.y);
    else
      p.lineTo(a.x, a.y);
    for (const V2 q : {at(tip, b - 0.17 * step), at(tip, b + 0.17 * step), at(root, b + 0.3 * step)})
      p.lineTo(q.x, q.y);
    // The valley curve ends at b + 0.7 step, exactly where the next tooth starts at its own b -
    // 0.3 step.
    const V2 c = at(root, b + 0.5 * step), e = at(root, b + 0.7 * step);
    p.quadTo(c.x, c.y, e.x, e.y);
  }
  p.close();
  return p;
}

Path lanternOutline(double cx, double cy, double r, double depth) {
  Path p;
  p.addEllipse(cx, cy - depth / 2, r, kRimFlat * r);
  p.addEllipse(cx, cy + depth / 2, r, kRimFlat * r);
  return p;
}

Path crownOutline(double cx, double cy, double r, double depth) {
  Path p;
  p.addEllipse(cx, cy - depth / 2, r, kRimFlat * r);
  p.addRect(cx - r, cy - depth / 2, 2 * r, depth);
  p.addEllipse(cx, cy + depth / 2, r, kRimFlat * r);
  return p;
}

}  // namespace sl
