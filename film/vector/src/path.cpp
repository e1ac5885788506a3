/*
 * Stores outlines as a list of verbs beside a list of points, and turns them into polylines for
 * drawing. Shapes and arcs are reduced to lines and cubics as they are added, so later steps need
 * to know just five verbs. The lists have no links between them: a reader walks the verbs and
 * takes as many points as each one needs, so both must grow in step. Flattening and exact counting
 * share the same segment formulas, while the ceiling is found from the verbs alone.
 */
#include <algorithm>
#include <cmath>

#include "film/vector/path.h"

namespace sl {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kTwoPi = 6.283185307179586;
// The cubic that best follows a quarter circle of radius 1.
constexpr double kKappa = 0.5523;

// Only scales; together with add it forms the weighted sums and differences used for curves.
V2 mix(V2 p, double s) { return {p.x * s, p.y * s}; }
V2 add(V2 p, V2 q) { return {p.x + q.x, p.y + q.y}; }
double length(V2 p) { return std::hypot(p.x, p.y); }

// A count of segments for a curve, clamped; a count from a NaN or an
// infinite size (never from parsed data, which refuses such numbers, but a
// caller's transform may overflow) takes the maximum rather than reaching
// an integer conversion.
int segments(double wanted, int most) {
  // Written as a negated test so that NaN also lands here. Zero and negative sizes give 1, so a
  // curve always reaches its end point; 2.1 rounds up to 3.
  if (!(wanted >= 1)) return std::isnan(wanted) ? most : 1;
  if (wanted >= most) return most;
  return int(std::ceil(wanted));
}

// Segments of a quadratic and of a cubic from p; flatten and the counts
// share them so that a budget counts exactly what flattening makes.
int quadSegments(V2 p, V2 q1, V2 q2, double tolerance) {
  // A quadratic cut into n equal steps strays from its chords by at most dd / (4 n²), which is
  // solved here for n. For (0,0), (5,10), (10,0), dd is 20; a tolerance of 0.25 gives the root of
  // 20, about 4.47, so 5 segments.
  const double dd = length(add(add(p, mix(q1, -2)), q2));
  return segments(std::sqrt(dd / (4 * tolerance)), 256);
}

int cubicSegments(V2 p, V2 c1, V2 c2, V2 e, double tolerance) {
  // The same bound for a cubic, whose bend varies along the curve between these two differences.
  // The larger one covers the whole curve.
  const double d1 = length(add(add(p, mix(c1, -2)), c2));
  const double d2 = length(add(add(c1, mix(c2, -2)), e));
  return segments(std::sqrt(3 * std::max(d1, d2) / (4 * tolerance)), 512);
}

bool finite(V2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

}  // namespace

// These counts must agree with what the drawing calls push and what flatten and flattenedPoints
// take, or every later verb would read the wrong points.
int pathVerbPoints(PathVerb v) {
  switch (v) {
    case PathVerb::Move:
    case PathVerb::Line: return 1;
    case PathVerb::Quad: return 2;
    case PathVerb::Cubic: return 3;
    case PathVerb::Close: return 0;
  }
  return 0;
}

Affine Affine::inverse() const {
  const double det = a * d - b * c;
  // A nearly singular matrix gives the default transform instead of huge or infinite values. The
  // test is absolute, so a uniform scale of 1e-8, with determinant 1e-16, also counts as singular.
  if (std::fabs(det) < 1e-15) return {};
  return {d / det, -b / det, -c / det, a / det, (c * f - d * e) / det, (b * e - a * f) / det};
}

// An angle that is not finite becomes 0. For far angles fmod keeps the sign: 1000090 becomes 10
// and -1000090 becomes -10.
double farTurnReduced(double degrees) {
  if (!std::isfinite(degrees)) return 0;
  // Below this the product with pi keeps the angle to well under 1e-9
  // degrees; the near angles keep the bits they always had.
  return std::fabs(degrees) < 1e6 ? degrees : std::fmod(degrees, 360.0);
}

// Positive degrees turn the x axis towards the y axis, which is clockwise on a screen with y down.
Affine Affine::rotation(double degrees) {
  const double t = farTurnReduced(degrees) * kPi / 180;
  const double cs = std::cos(t), sn = std::sin(t);
  return {cs, sn, -sn, cs, 0, 0};
}

void Path::moveTo(double x, double y) {
  verbs.push_back(PathVerb::Move);
  points.push_back({x, y});
}

void Path::lineTo(double x, double y) {
  verbs.push_back(PathVerb::Line);
  points.push_back({x, y});
}

// The control point goes in before the end point, the order in which flatten reads them; cubicTo
// does the same with its two.
void Path::quadTo(double cx, double cy, double x, double y) {
  verbs.push_back(PathVerb::Quad);
  points.push_back({cx, cy});
  points.push_back({x, y});
}

void Path::cubicTo(double c1x, double c1y, double c2x, double c2y, double x, double y) {
  verbs.push_back(PathVerb::Cubic);
  points.push_back({c1x, c1y});
  points.push_back({c2x, c2y});
  points.push_back({x, y});
}

void Path::close() { verbs.push_back(PathVerb::Close); }

// With positive sizes the corners run clockwise when y points down, and the ellipse and rounded
// rectangle turn the same way. One negative size reverses the direction.
void Path::addRect(double x, double y, double w, double h) {
  moveTo(x, y);
  lineTo(x + w, y);
  lineTo(x + w, y + h);
  lineTo(x, y + h);
  close();
}

// The parameter hides the member list of the same name, though moveTo and lineTo still write to
// the member. An empty list adds just a Close.
void Path::addPolygon(std::initializer_list<V2> points) {
  bool first = true;
  for (const V2& q : points) {
    if (first)
      moveTo(q.x, q.y);
    else
      lineTo(q.x, q.y);
    first = false;
  }
  close();
}

void Path::addEllipse(double cx, double cy, double rx, double ry) {
  const double kx = rx * kKappa, ky = ry * kKappa;
  moveTo(cx + rx, cy);
  cubicTo(cx + rx, cy + ky, cx + kx, cy + ry, cx, cy + ry);
  cubicTo(cx - kx, cy + ry, cx - rx, cy + ky, cx - rx, cy);
  cubicTo(cx - rx, cy - ky, cx - kx, cy - ry, cx, cy - ry);
  cubicTo(cx + kx, cy - ry, cx + rx, cy - ky, cx + rx, cy);
  close();
}

// The radius is held to half the shorter side: a 100 by 40 box with radius 30 gets 20, and its
// short ends become half circles. A NaN radius fails the comparison and also takes the half, while
// zero or less gives a plain rectangle.
void Path::addRoundRect(double x, double y, double w, double h, double radius) {
  const double half = std::min(w, h) * 0.5;
  double r = radius <= half ? radius : half;
  r = std::max(r, 0.0);
  if (!(r > 0)) {
    addRect(x, y, w, h);
    return;
  }
  const double k = r * kKappa;
  moveTo(x + r, y);
  lineTo(x + w - r, y);
  cubicTo(x + w - r + k, y, x + w, y + r - k, x + w, y + r);
  lineTo(x + w, y + h - r);
  cubicTo(x + w, y + h - r + k, x + w - r + k, y + h, x + w - r, y + h);
  lineTo(x + r, y + h);
  cubicTo(x + r - k, y + h, x, y + h - r + k, x, y + h - r);
  lineTo(x, y + r);
  cubicTo(x, y + r - k, x + r - k, y, x + r, y);
  close();
}

// Turns an arc given by its end points into a centre and angles, then into cubics. The caller must
// pass the path's current point as x0, y0: it is not looked up here, and the first cubic starts
// from wherever the path stands.
void Path::arcTo(double x0, double y0, double rx, double ry, double rotationDegrees, bool largeArc, bool sweep,
                 double x, double y) {
  if (rx == 0 || ry == 0) {
    lineTo(x, y);
    return;
  }
  if (x == x0 && y == y0) return;
  const double phi = rotationDegrees * kPi / 180;
  const double cphi = std::cos(phi), sphi = std::sin(phi);
  rx = std::fabs(rx);
  ry = std::fabs(ry);
  // Half the chord, turned into the ellipse's own axes with the chord's midpoint as origin.
  const double dx = (x0 - x) / 2, dy = (y0 - y) / 2;
  const double x1 = cphi * dx + sphi * dy;
  const double y1 = -sphi * dx + cphi * dy;
  // Above 1, the radii are too small to span the two points, and both grow by the same factor
  // until they just fit. With end points 20 apart and radii of 5, lambda is 4 and the radii become
  // 10, a half circle.
  const double lambda = x1 * x1 / (rx * rx) + y1 * y1 / (ry * ry);
  if (lambda > 1) {
    const double s = std::sqrt(lambda);
    rx *= s;
    ry *= s;
  }
  const double rx2 = rx * rx, ry2 = ry * ry;
  const double den = rx2 * y1 * y1 + ry2 * x1 * x1;
  // Rounding can push the numerator slightly below zero when the radii only just fit, and its root
  // would then be NaN; hence the max.
  double q = den > 0 ? std::sqrt(std::max((rx2 * ry2 - rx2 * y1 * y1 - ry2 * x1 * x1) / den, 0.0)) : 0.0;
  // Two ellipses of this size usually pass through both points, with centres on opposite sides of
  // the chord. The two flags together choose the side.
  if (largeArc == sweep) q = -q;
  const double cxr = q * rx * y1 / ry, cyr = -q * ry * x1 / rx;
  const double cx = cphi * cxr - sphi * cyr + (x0 + x) / 2;
  const double cy = sphi * cxr + cphi * cyr + (y0 + y) / 2;
  const double ux = (x1 - cxr) / rx, uy = (y1 - cyr) / ry;
  const double vx = (-x1 - cxr) / rx, vy = (-y1 - cyr) / ry;
  const double theta1 = std::atan2(uy, ux);
  // atan2 gives the shorter way round, so the next lines add or take off a full turn if that runs
  // against sweep. With sweep set, -90 degrees becomes 270.
  double delta = std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
  if (sweep && delta < 0) delta += kTwoPi;
  if (!sweep && delta > 0) delta -= kTwoPi;
  // At most four pieces; a NaN sweep (from infinite input) still gives one.
  const int n = segments(std::fabs(delta) / kHalfPi, 4);
  const double step = delta / n;
  // The handle length for one piece on the unit circle. A quarter turn gives about 0.5523, the
  // same as kKappa.
  const double alpha = 4.0 / 3.0 * std::tan(step / 4);
  const auto map = [&](double ux, double uy) {
    return V2{rx * cphi * ux - ry * sphi * uy + cx, rx * sphi * ux + ry * cphi * uy + cy};
  };
  // All pieces are worked out before any is added, so falling back to the chord never leaves half
  // an arc in the path.
  V2 pieces[4][3];
  for (int i = 0; i < n; ++i) {
    const double t1 = theta1 + i * step, t2 = t1 + step;
    pieces[i][0] = map(std::cos(t1) - alpha * std::sin(t1), std::sin(t1) + alpha * std::cos(t1));
    pieces[i][1] = map(std::cos(t2) + alpha * std::sin(t2), std::sin(t2) - alpha * std::cos(t2));
    pieces[i][2] = map(std::cos(t2), std::sin(t2));
    // Radii whose squares overflow or vanish (1e308, 1e-308) leave no
    // curve to draw, only points that are not numbers; flattened, each such
    // cubic would take its full 512 segments. The chord is what is left.
    if (!finite(pieces[i][0]) || !finite(pieces[i][1]) || !finite(pieces[i][2])) {
      lineTo(x, y);
      return;
    }
  }
  for (int i = 0; i < n; ++i)
    cubicTo(pieces[i][0].x, pieces[i][0].y, pieces[i][1].x, pieces[i][1].y, pieces[i][2].x, pieces[i][2].y);
}

// Moving the control points moves the curves exactly, so the verbs are copied unchanged. If other
// doesn't begin with a Move, its first segment continues from this path's current point.
void Path::append(const Path& other, const Affine& xf) {
  verbs.insert(verbs.end(), other.verbs.begin(), other.verbs.end());
  points.reserve(points.size() + other.points.size());
  for (const V2& p : other.points) points.push_back(xf.apply(p));
}

PathBounds Path::bounds() const { return bounds(Affine{}); }

// Control points count too, so the box can be larger than the drawn curve: a quadratic through
// (0,0), (5,10), (10,0) rises to 5, but the box reaches 10. A path without points gives the
// default bounds.
PathBounds Path::bounds(const Affine& xf) const {
  if (points.empty()) return {};
  const V2 first = xf.apply(points[0]);
  PathBounds b{first.x, first.y, first.x, first.y};
  for (const V2& p : points) {
    const V2 q = xf.apply(p);
    b.minX = std::min(b.minX, q.x);
    b.minY = std::min(b.minY, q.y);
    b.maxX = std::max(b.maxX, q.x);
    b.maxY = std::max(b.maxY, q.y);
  }
  return b;
}

// Adds to out without clearing it, and gives closed one flag per new polyline, so the two should
// start at equal length. Points are transformed before curves are split, so tolerance is measured
// in the transformed space. A closed polyline doesn't repeat its first point.
void Path::flatten(const Affine& xf, double tolerance, std::vector<std::vector<V2>>& out,
                   std::vector<bool>* closed) const {
  V2 current{0, 0};
  bool open = false;
  size_t pi = 0;
  const auto start = [&](V2 p) {
    out.push_back({p});
    if (closed) closed->push_back(false);
    open = true;
  };
  // A path whose point list is shorter than its verbs say ends early rather
  // than reading past the points.
  const auto take = [&](int count) { return pi + size_t(count) <= points.size(); };
  for (const PathVerb verb : verbs) {
    switch (verb) {
      case PathVerb::Move: {
        if (!take(1)) return;
        current = xf.apply(points[pi++]);
        start(current);
        break;
      }
      case PathVerb::Line: {
        if (!take(1)) return;
        const V2 p = xf.apply(points[pi++]);
        if (!open) start(current);
        out.back().push_back(p);
        current = p;
        break;
      }
      case PathVerb::Quad: {
        if (!take(2)) return;
        const V2 q1 = xf.apply(points[pi]), q2 = xf.apply(points[pi + 1]);
        pi += 2;
        if (!open) start(current);
        const int n = quadSegments(current, q1, q2, tolerance);
        // Taken only after start, whose push_back may move the polylines and leave an earlier
        // reference dangling.
        std::vector<V2>& line = out.back();
        // Starts at 1 because the polyline already ends with current. At j equal to n the other
        // weights are 0, which puts the last point on the curve's end.
        for (int j = 1; j <= n; ++j) {
          const double t = double(j) / n, u = 1 - t;
          line.push_back(add(add(mix(current, u * u), mix(q1, 2 * u * t)), mix(q2, t * t)));
        }
        current = q2;
        break;
      }
      case PathVerb::Cubic: {
        if (!take(3)) return;
        const V2 c1 = xf.apply(points[pi]), c2 = xf.apply(points[pi + 1]), e = xf.apply(points[pi + 2]);
        pi += 3;
        if (!open) start(current);
        const int n = cubicSegments(current, c1, c2, e, tolerance);
        std::vector<V2>& line = out.back();
        for (int j = 1; j <= n; ++j) {
          const double t = double(j) / n, u = 1 - t;
          line.push_back(
              add(add(mix(current, u * u * u), mix(c1, 3 * u * u * t)), add(mix(c2, 3 * u * t * t), mix(e, t * t * t))));
        }
        current = e;
        break;
      }
      case PathVerb::Close:
        if (open) {
          if (closed) closed->back() = true;
          // Drawing after a Close goes on from the start of the closed polyline, as a new one. A
          // Close with nothing open is ignored.
          current = out.back().front();
          open = false;
        }
        break;
    }
  }
}

// Walks the verbs as flatten does, adding up points instead of making them.
std::uint64_t Path::flattenedPoints(const Affine& xf, double tolerance) const {
  std::uint64_t count = 0;
  V2 current{0, 0}, first{0, 0};
  bool open = false;
  size_t pi = 0;
  const auto take = [&](int n) { return pi + size_t(n) <= points.size(); };
  const auto start = [&] {
    if (!open) {
      ++count;
      first = current;
      open = true;
    }
  };
  for (const PathVerb verb : verbs) {
    switch (verb) {
      case PathVerb::Move:
        if (!take(1)) return count;
        current = first = xf.apply(points[pi++]);
        ++count;
        open = true;
        break;
      case PathVerb::Line:
        if (!take(1)) return count;
        // Must come before current moves on, since a new polyline begins at the old point. The
        // same holds for the curves below.
        start();
        current = xf.apply(points[pi++]);
        ++count;
        break;
      case PathVerb::Quad: {
        if (!take(2)) return count;
        const V2 q1 = xf.apply(points[pi]), q2 = xf.apply(points[pi + 1]);
        pi += 2;
        start();
        count += std::uint64_t(quadSegments(current, q1, q2, tolerance));
        current = q2;
        break;
      }
      case PathVerb::Cubic: {
        if (!take(3)) return count;
        const V2 c1 = xf.apply(points[pi]), c2 = xf.apply(points[pi + 1]), e = xf.apply(points[pi + 2]);
        pi += 3;
        start();
        count += std::uint64_t(cubicSegments(current, c1, c2, e, tolerance));
        current = e;
        break;
      }
      case PathVerb::Close:
        if (open) current = first;
        open = false;
        break;
    }
  }
  return count;
}

// An upper bound without transform, tolerance or a look at the points. The 256 and 512 must match
// the limits in quadSegments and cubicSegments, or it stops being a bound. Move, Line, Cubic,
// Close gives 1 + 1 + 512 = 514.
std::uint64_t Path::flattenedPointsCeiling() const {
  std::uint64_t count = 0;
  bool open = false;
  for (const PathVerb verb : verbs) {
    // A line, quadratic or cubic without an open polyline starts one at the current point.
    if (verb != PathVerb::Move && verb != PathVerb::Close && !open) ++count;
    switch (verb) {
      case PathVerb::Move:
      case PathVerb::Line: count += 1; break;
      case PathVerb::Quad: count += 256; break;
      case PathVerb::Cubic: count += 512; break;
      case PathVerb::Close: break;
    }
    open = verb != PathVerb::Close;
  }
  return count;
}

// Filled while still mutable, then returned as const, so several holders can share it without one
// changing it for the others.
std::shared_ptr<const Path> rectanglePath(double x, double y, double w, double h) {
  auto p = std::make_shared<Path>();
  p->addRect(x, y, w, h);
  return p;
}

}  // namespace sl
