// Link routes: corners rounded with short quadratics, elbows, the bent
// curve, and even resampling with distances along the result.
#include <algorithm>
#include <cmath>

#include "film/document/world.h"
#include "film/frames/link_geometry.h"
#include "film/frames/link_pass.h"
#include "film/frames/position_expr.h"

namespace sl {

namespace {

// Works out where a link runs at a given time and finds points along it. The two end expressions
// are evaluated first, then joined by a polyline through the via points or in the link's route
// style. Resampling spaces that polyline evenly and stores running distances, which the point
// lookups read. A per-thread depth counter makes deeply nested end evaluations fail, and callers
// then see false or an empty route.
double distance(V2 a, V2 b) { return std::hypot(b.x - a.x, b.y - a.y); }

V2 quadAt(V2 a, V2 c, V2 b, double u) {
  const double p = (1 - u) * (1 - u), q = 2 * u * (1 - u), r = u * u;
  return {p * a.x + q * c.x + r * b.x, p * a.y + q * c.y + r * b.y};
}

// Rounds corner q between p and n with a quadratic of nine points; a corner
// whose radius would be under a unit stays sharp.
void roundCorner(V2 p, V2 q, V2 n, double most, double floor, std::vector<V2>& out) {
  const double in = std::max(distance(p, q), floor), next = std::max(distance(q, n), floor);
  // Taking at most 45% of the shorter leg keeps two corners that share a leg from overlapping.
  // Legs of 50 and 40 give a radius of 18, so two such corners use 36 of the shared 40.
  const double r = std::min(std::min(in, next) * 0.45, most);
  // Returning here also protects the divisions below, as a leg of zero length gives a radius of 0.
  if (!(r >= 1)) {
    out.push_back(q);
    return;
  }
  const V2 a{q.x - r * (q.x - p.x) / in, q.y - r * (q.y - p.y) / in};
  const V2 b{q.x + r * (n.x - q.x) / next, q.y + r * (n.y - q.y) / next};
  for (int j = 0; j <= 8; ++j) out.push_back(quadAt(a, q, b, j / 8.0));
}

// Link ends may name other links, whose ends are evaluated in turn; a film
// whose links name each other in a ring must not recurse without end.
thread_local int routeDepth = 0;
constexpr int kMostNestedRoutes = 16;

struct DepthGuard {
  // Counting in the constructor and destructor restores the depth on every way out of linkEndsAt.
  DepthGuard() { ++routeDepth; }
  ~DepthGuard() { --routeDepth; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;
};

}  // namespace

bool linkEndsAt(const World& film, const Link& link, double t, V2& from, V2& to) {
  // Depths 0 to 15 may go on and the next nested call fails. The test comes before the guard, so a
  // refused call leaves the count alone.
  if (routeDepth >= kMostNestedRoutes) return false;
  const DepthGuard guard;
  return evalPositionExpr(film, link.from, t, from) && evalPositionExpr(film, link.to, t, to);
}

std::vector<V2> routeLink(const Link& link, V2 s, V2 e) {
  std::vector<V2> out;
  // Via points take precedence over the route style, and each corner is rounded from the original
  // points, not from rounded neighbours.
  if (!link.via.empty()) {
    std::vector<V2> corners;
    corners.reserve(link.via.size() + 2);
    corners.push_back(s);
    corners.insert(corners.end(), link.via.begin(), link.via.end());
    corners.push_back(e);
    out.push_back(s);
    for (std::size_t i = 1; i + 1 < corners.size(); ++i) roundCorner(corners[i - 1], corners[i], corners[i + 1], 30, 0, out);
    out.push_back(e);
    return out;
  }
  const V2 d{e.x - s.x, e.y - s.y};
  // Ends this close are joined directly whatever the style, since they give no usable direction to
  // bend in.
  if (link.route == "straight" || std::hypot(d.x, d.y) < 1e-6) return {s, e};
  if (link.route == "elbow" || link.route == "elbow-v") {
    V2 b, c;
    // A plain elbow leaves along the longer axis, while "elbow-v" leaves vertically. From (0,0) to
    // (100,40), the plain one turns at (50,0) and (50,40).
    if (link.route == "elbow" && std::fabs(d.x) >= std::fabs(d.y)) {
      b = {s.x + d.x / 2, s.y};
      c = {s.x + d.x / 2, e.y};
    } else {
      b = {s.x, s.y + d.y / 2};
      c = {e.x, s.y + d.y / 2};
    }
    out.push_back(s);
    roundCorner(s, b, c, 28, 1e-9, out);
    roundCorner(b, c, e, 28, 1e-9, out);
    out.push_back(e);
    return out;
  }
  // The control point sits off the middle by bend times the link's length, and the curve reaches
  // half of that: a bend of 0.2 over 100 units puts it 20 away and the curve 10 away.
  const V2 m{(s.x + e.x) / 2 + link.bend * -d.y, (s.y + e.y) / 2 + link.bend * d.x};
  out.reserve(41);
  for (int i = 0; i <= 40; ++i) out.push_back(quadAt(s, m, e, i / 40.0));
  return out;
}

bool linkRouteAt(const World& film, const Link& link, double t, std::vector<V2>& out) {
  // Clearing first means a failed call leaves an empty route, which the overload taking an index
  // relies on when it ignores the result.
  out.clear();
  V2 s, e;
  if (!linkEndsAt(film, link, t, s, e)) return false;
  out = routeLink(link, s, e);
  return true;
}

std::vector<V2> linkRouteAt(const World& film, int link, double t) {
  std::vector<V2> out;
  if (link < 0 || std::size_t(link) >= film.links.size()) return out;
  linkRouteAt(film, film.links[std::size_t(link)], t, out);
  return out;
}

bool linkGeometryAt(const World& film, const Link& link, double t, SampledRoute& out) {
  std::vector<V2> route;
  out = SampledRoute{};
  if (!linkRouteAt(film, link, t, route)) return false;
  out = resampleRoute(route, 12);
  return out.points.size() >= 2;
}

SampledRoute resampleRoute(const std::vector<V2>& route, double spacing) {
  SampledRoute out;
  const std::size_t k = route.size();
  if (k < 2) return out;
  std::vector<double> ends(k, 0.0);  // distance at each route point
  for (std::size_t i = 1; i < k; ++i) ends[i] = ends[i - 1] + distance(route[i - 1], route[i]);
  const double total = ends.back();
  // Written as a negated comparison so that a NaN length is refused too.
  if (!(total >= 1e-6) || !std::isfinite(total)) return out;
  const double wanted = std::ceil(total / std::max(spacing, 1e-9));
  // The cap is applied while the count is still a double, because a huge length could overflow the
  // int. Rounding up keeps steps within the spacing unless the cap bites: 100 units at 12 make 9
  // steps of about 11.1.
  const double n = std::min(wanted, double(kMaxLinkSamples - 1));
  const int m = n >= 2 ? int(n) : 1;
  out.points.reserve(std::size_t(m) + 1);
  out.distances.reserve(std::size_t(m) + 1);
  std::size_t j = 0;  // segment from route[j] to route[j + 1]
  for (int i = 0; i <= m; ++i) {
    // Distances only grow, so j only moves forward and one pass covers the route. Its bound holds
    // the last sample on the last segment even if rounding carries it past the end.
    const double at = i * total / m;
    while (j + 2 < k && at > ends[j + 1]) ++j;
    const double len = ends[j + 1] - ends[j];
    V2 p = route[j];
    if (len >= 1e-9) {
      const double f = (at - ends[j]) / len;
      p = {route[j].x + f * (route[j + 1].x - route[j].x), route[j].y + f * (route[j + 1].y - route[j].y)};
    }
    out.points.push_back(p);
    out.distances.push_back(at);
  }
  out.total = total;
  return out;
}

V2 pointAtDistance(const SampledRoute& route, double at, V2* tangent) {
  const std::vector<V2>& p = route.points;
  const std::vector<double>& d = route.distances;
  const std::size_t k = p.size();
  if (k == 0) {
    if (tangent) *tangent = {1, 0};
    return {};
  }
  if (k == 1) {
    if (tangent) *tangent = {1, 0};
    return p[0];
  }
  const double total = route.total;
  const double x = std::min(std::max(at, 0.0), total);
  // Goes straight to the segment without a search, which needs evenly spaced samples such as
  // resampleRoute makes. With ten points over 100 units, at = 25 gives slot 2.25, so segment 2.
  double slot = std::floor(x / std::max(total, 1e-9) * double(k - 1));
  if (!(slot >= 0)) slot = 0;
  // At the very end the slot would be the last point, which has no next one, so it steps back a
  // segment.
  const std::size_t i = std::min(std::size_t(slot), k - 2);
  const double span = d[i + 1] - d[i];
  const double m = span > 1e-9 ? (x - d[i]) / span : 0.0;
  const V2 point{p[i].x + m * (p[i + 1].x - p[i].x), p[i].y + m * (p[i + 1].y - p[i].y)};
  if (tangent) {
    const V2& before = p[i == 0 ? 0 : i - 1];
    const V2& after = p[std::min(i + 2, k - 1)];
    // Blends the directions through the segment's two end points by m, so the tangent turns
    // gradually instead of jumping at each sample.
    const V2 v{(p[i + 1].x - before.x) * (1 - m) + (after.x - p[i].x) * m,
               (p[i + 1].y - before.y) * (1 - m) + (after.y - p[i].y) * m};
    const double len = std::max(std::hypot(v.x, v.y), 1e-9);
    *tangent = {v.x / len, v.y / len};
  }
  return point;
}

// Unlike pointAtDistance, this searches the distances by halving, so uneven spacing is fine, but
// they must not decrease.
V2 pointAtLength(const std::vector<V2>& points, const std::vector<double>& distances, double at) {
  if (points.empty()) return {};
  const std::size_t k = std::min(points.size(), distances.size());
  if (!(at > 0) || k < 2) return points.front();
  if (at >= distances[k - 1]) return points[k - 1];
  std::size_t lo = 0, hi = k - 1;  // distances[lo] <= at < distances[hi]
  while (hi - lo > 1) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (distances[mid] <= at)
      lo = mid;
    else
      hi = mid;
  }
  const double span = distances[hi] - distances[lo];
  if (span <= 1e-12) return points[lo];
  const double f = (at - distances[lo]) / span;
  return {points[lo].x + f * (points[hi].x - points[lo].x), points[lo].y + f * (points[hi].y - points[lo].y)};
}

}  // namespace sl
