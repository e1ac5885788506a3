// Riding a route: after the shot's move the view travels along a flow or a
// link at the route's speed, from the route point nearest the subject,
// while the subject stays inside the safe frame.
#include <algorithm>
#include <cmath>

#include "film/document/timeline.h"
#include "film/document/world.h"
#include "film/frames/camera_hooks.h"
#include "film/frames/camera_route.h"
#include "film/frames/film_camera.h"
#include "film/frames/flow_net.h"
#include "film/frames/link_pass.h"
#include "film_lookups.h"

namespace sl {

namespace {

const Flow* flowNamed(const World& film, const std::string& id) {
  const auto found = film.flowIndex.find(id);
  if (found == film.flowIndex.end() || found->second < 0 || std::size_t(found->second) >= film.flows.size())
    return nullptr;
  return &film.flows[std::size_t(found->second)];
}

using frame_helpers::linkNamed;

}  // namespace

// Looks among the flows first, so a flow hides a link of the same id. A link leaves speed at the
// default of NamedRoute. Success promises at least two points and a length above 1e-6, which
// routeRidePoints needs to divide by the length; after a failure out may be partly filled.
bool namedRoute(const World& film, const std::string& id, double t, NamedRoute& out) {
  out = NamedRoute{};
  if (const Flow* flow = flowNamed(film, id)) {
    if (!flowPathAt(film, *flow, t, out.points, out.loop)) return false;
    out.speed = flow->speed;
  } else if (const Link* link = linkNamed(film, id)) {
    if (!linkRouteAt(film, *link, t, out.points)) return false;
  } else {
    return false;
  }
  return out.points.size() >= 2 && polylineLength(out.points) > 1e-6;
}

bool routeRidePoints(const World& film, const std::string& id, V2 c, double t, double elapsed, V2& p0, V2& p1) {
  NamedRoute route;
  if (!namedRoute(film, id, t, route)) return false;
  const std::vector<V2>& pts = route.points;
  const double L = polylineLength(pts);
  double best = 1e300, d = 0, before = 0;
  for (std::size_t i = 1; i < pts.size(); ++i) {
    const V2 p = pts[i - 1], v{pts[i].x - p.x, pts[i].y - p.y};
    const double l = v.x * v.x + v.y * v.y;
    // Projects c onto the segment and holds it between the ends; a segment without length counts
    // as its first point. From (0,0) to (10,0) with c at (4,3), u is 0.4, the gap 3 and d 4.
    const double u = l > 1e-12 ? std::clamp(((c.x - p.x) * v.x + (c.y - p.y) * v.y) / l, 0.0, 1.0) : 0.0;
    const double gap = std::hypot(p.x + u * v.x - c.x, p.y + u * v.y - c.y);
    const double length = std::sqrt(l);
    if (gap < best) {
      best = gap;
      d = before + u * length;
    }
    before += length;
  }
  double s = std::max(elapsed, 0.0) * route.speed + d;
  // A loop starts over, so 250 along a route of 100 is at 50; an open route stops at its end.
  if (route.loop)
    s -= L * std::trunc(s / L);
  else
    s = std::min(s, L);
  double direction = 0;
  V2 a, b;
  if (!pointAtArcLength(pts, d, a, direction) || !pointAtArcLength(pts, s, b, direction)) return false;
  p0 = a;
  p1 = b;
  return true;
}

bool targetRouteFraming(const World& film, const std::string& id, V2 c, double t, double elapsed, V2& p0, V2& p1) {
  return routeRidePoints(film, id, c, t, elapsed, p0, p1);
}

// Limits a view shift in output pixels. Moving the view right moves the subject left, so its left
// edge limits positive dx and its right edge negative dx: with w = 1000 and a subject from 300 to
// 500, dx stays within -400 and 200. Zero is always allowed, so a subject already past a margin
// does not pull the view.
void clampFraming(double& dx, double& dy, double left, double top, double right, double bottom, int w, int h,
                  double band) {
  dx = std::min(std::max(left - 0.1 * w, 0.0), std::max(std::min(right - 0.9 * w, 0.0), dx));
  dy = std::min(std::max(top - 0.1 * h, 0.0), std::max(std::min(bottom - (1 - band - 0.05) * h, 0.0), dy));
}

bool routeEnds(const World& film, const std::string& id, std::string& from, std::string& to) {
  if (const Flow* flow = flowNamed(film, id)) {
    if (flow->along.empty()) return false;
    const Link* first = linkNamed(film, flow->along.front());
    const Link* last = linkNamed(film, flow->along.back());
    if (!first || !last) return false;
    from = first->from;
    to = last->to;
    return true;
  }
  if (const Link* link = linkNamed(film, id)) {
    from = link->from;
    to = link->to;
    return true;
  }
  return false;
}

// Adds the route's travel since moveEnd to the given camera. The travel starts at zero, so the
// ride takes over without a jump.
Camera rideCamera(const World& film, const Shot& shot, const Camera& camera, double x, double moveEnd) {
  if (shot.ride.empty() || !(x > moveEnd)) return camera;
  double minX, minY, maxX, maxY;
  if (!subjectBounds(film, shot, x, minX, minY, maxX, maxY)) return camera;
  const V2 c{(minX + maxX) / 2, (minY + maxY) / 2};
  V2 p0, p1;
  if (!routeRidePoints(film, shot.ride, c, x, x - moveEnd, p0, p1)) return camera;
  const int W = film.width, H = film.height;
  // Output pixels per film unit: the travel is clamped in pixels, then divided by k again to move
  // the centre. A height of 540 on a 1080 frame gives 2.
  const double k = H / std::max(camera.height, 1e-6);
  double vx = (p1.x - p0.x) * k, vy = (p1.y - p0.y) * k;
  const double left = (minX - camera.center.x) * k + W / 2.0, right = (maxX - camera.center.x) * k + W / 2.0;
  const double top = (minY - camera.center.y) * k + H / 2.0, bottom = (maxY - camera.center.y) * k + H / 2.0;
  clampFraming(vx, vy, left, top, right, bottom, W, H, captionBandHeight(film));
  Camera out = camera;
  out.center.x += vx / k;
  out.center.y += vy / k;
  return clampCamera(film, out);
}

}  // namespace sl
