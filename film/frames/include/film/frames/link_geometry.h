#pragma once
// The shape of a link on the film: its route between the two ends, the route
// resampled evenly with distances, points along it, the widths of a pipe
// (wall, bore, swellings), the outline of a strip of varying width, and the
// partial change of a pipe's contents ("blend"). Pure functions of the
// read-only film and their arguments.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "film/vector/geometry.h"
#include "film/vector/path.h"

namespace sl {

struct Link;
struct World;

// Samples one route, strip or sketch edge may have, whatever its length: a
// link's ends are film coordinates and may lie a billion units apart. Past
// this the spacing grows instead.
inline constexpr int kMaxLinkSamples = 4096;

struct SampledRoute {
  std::vector<V2> points;
  std::vector<double> distances;  // along the route, first 0
  double total = 0;
};

// Where something travelling through a pipe swells it.
struct PipeBulge {
  double distance = 0;  // of its centre along the pipe
  double width = 0;
  double length = 0;
};

struct LinkBlend {
  bool active = false;
  std::string target;              // role the contents change to
  double alongStart = 0.4, alongEnd = 0.6;  // shares of the length
  double amount = 1;
};

// Half width of a strip at a distance along the route.
using HalfWidth = std::function<double(double)>;

// S, the rounded via corners, E; else straight, elbows or the bent curve.
std::vector<V2> routeLink(const Link& link, V2 start, V2 end);

// The route at t resampled every 12 units; false when an end does not
// resolve or fewer than two samples result.
bool linkGeometryAt(const World& film, const Link& link, double t, SampledRoute& out);

// Evenly spaced samples (at most kMaxLinkSamples); empty for a route shorter
// than 1e-6 or with fewer than two points.
SampledRoute resampleRoute(const std::vector<V2>& route, double spacing);

// The point at a distance (clamped to the route), and the unit tangent when
// tangent is given. The route must have two or more samples.
V2 pointAtDistance(const SampledRoute& route, double distance, V2* tangent);

// The point at a distance along points with their distances.
V2 pointAtLength(const std::vector<V2>& points, const std::vector<double>& distances, double distance);

// Width at a share of the length: start width (26 unset) toward the end width.
double linkWidthAt(const Link& link, double fraction);
double linkWallThickness(const Link& link, double width);
double linkBoreAt(const Link& link, double fraction);
// The bore at a distance, swollen by the bulges.
double pipeBoreAt(const Link& link, double total, double distance, const std::vector<PipeBulge>& bulges);

// Half widths of a pipe's contents and of its whole body.
HalfWidth innerHalfWidth(const Link& link, double total, const std::vector<PipeBulge>& bulges);
HalfWidth outerHalfWidth(const Link& link, double total, const std::vector<PipeBulge>& bulges);

// The closed outline of the strip from distance a to b, with round caps on
// request; empty when b <= a + 1e-6.
std::shared_ptr<Path> ribbonPath(const SampledRoute& route, double a, double b, const HalfWidth& halfWidth,
                                 bool startCap, bool endCap);

LinkBlend linkBlendAt(const World& film, const Link& link, double t);

// The roles carried at a share of the length: role (kept when set before the
// change), blendRole and mix are written only inside an active blend.
void linkCarriedRoleAt(const World& film, const Link& link, double fraction, double t, std::string& role,
                       std::string& blendRole, double& mix);

// A pipe with a wall role, an end width, a blend or valves.
bool isLivePipe(const Link& link);

}  // namespace sl
