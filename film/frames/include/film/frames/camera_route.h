#pragma once
// Routes a shot can ride (a flow's path or a link's route, with a loop flag
// and a speed), the points a ride starts from and reaches, the safe frame a
// ridden subject is kept in, and the ends a route joins.
#include <string>
#include <vector>

#include "film/vector/geometry.h"

namespace sl {

struct World;

struct NamedRoute {
  std::vector<V2> points;
  bool loop = false;
  double speed = 220;  // film units per second
};

// The route named id at t: a flow's path first (a flow whose path fails
// fails even when a link has its id), else a link's route at 220 units a
// second. False under two points or a length of 1e-6 or less.
bool namedRoute(const World& film, const std::string& id, double t, NamedRoute& out);

// p0 = the route point nearest to c (the earliest segment on a tie), p1 the
// point reached riding from there for elapsed seconds: round a loop, else
// up to the end.
bool routeRidePoints(const World& film, const std::string& id, V2 c, double t, double elapsed, V2& p0, V2& p1);
bool targetRouteFraming(const World& film, const std::string& id, V2 c, double t, double elapsed, V2& p0, V2& p1);

// Limits a shift (dx, dy) of the view in pixels so that it never pushes the
// subject (its edges in pixels) out of the safe frame: 0.1 w from the sides,
// 0.1 h from the top and (0.05 + band) h from the bottom. A subject already
// across a margin may be brought back but not pushed further out.
void clampFraming(double& dx, double& dy, double left, double top, double right, double bottom, int w, int h,
                  double band);

// The ends a route joins: a flow's first link's "from" and last link's "to",
// else a link's own.
bool routeEnds(const World& film, const std::string& id, std::string& from, std::string& to);

}  // namespace sl
