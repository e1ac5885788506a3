// Travel along links: the joined path, the traveller's place on it, and
// what a traveller does to the live pipes it passes (swells them, opens
// their valves) and they to it (squeeze it), and the place and the colour a
// travelling layer takes from it.
#include "film/frames/pipe_travel.h"

#include <algorithm>
#include <cmath>

#include "deduv/maths.h"
#include "film/document/world.h"
#include "film/frames/flow_net.h"
#include "film/frames/layer_state.h"
#include "film/frames/layer_transform.h"
#include "film/frames/link_geometry.h"
#include "film/frames/link_pass.h"
#include "film/frames/live_pipe.h"

namespace sl {

namespace {

bool validLink(const World& film, int link) { return link >= 0 && std::size_t(link) < film.links.size(); }

// The layer's travel at t solved at (t, t), when it is inside link.
bool travellerIn(const World& film, int layer, int link, double t, TravelSolve& solve) {
  const Action* travel = currentTravelOf(film, layer, t);
  if (!travel) return false;
  const std::string& id = film.links[std::size_t(link)].id;
  // The route is searched by id first, so travels that never touch this link skip the full solve.
  if (std::find(travel->route.begin(), travel->route.end(), id) == travel->route.end()) return false;
  return solveTravel(film, *travel, t, t, solve) && solve.link == link;
}

}  // namespace

// Finds the travel that governs the layer at t by replaying its actions: a later travel replaces
// an earlier one, and a move to a point, a carry or a drop ends it. With a travel at 1 and such a
// move at 3, t = 2 gives the travel and t = 4 gives null.
const Action* currentTravelOf(const World& film, int layer, double t) {
  if (layer < 0 || std::size_t(layer) >= film.layers.size()) return nullptr;
  const std::string& id = film.layers[std::size_t(layer)].id;
  const Action* current = nullptr;
  for (const Action& a : film.actions) {
    // Stopping here relies on film.actions being sorted by start.
    if (a.start > t) break;
    if (a.target != id) continue;
    if (a.verb == "travel" && !a.route.empty())
      current = &a;
    else if ((a.verb == "move" && a.hasPoint) || (a.verb == "carry" && !a.by.empty()) || a.verb == "drop")
      current = nullptr;
  }
  return current;
}

// Joins the routes of the travel's links and places the traveller on the result. tg is the time
// the links' shapes are taken at, tp the time that sets the progress. out.ok is set only on
// success; after a failure the other fields may be partly filled.
bool solveTravel(const World& film, const Action& travel, double tg, double tp, TravelSolve& out) {
  out = TravelSolve{};
  std::vector<V2> path, route;
  for (const std::string& id : travel.route) {
    const auto found = film.linkIndex.find(id);
    // Unknown ids, and below them links without a route, are left out and the travel goes on over
    // the rest.
    if (found == film.linkIndex.end() || !validLink(film, found->second)) continue;
    const Link& link = film.links[std::size_t(found->second)];
    if (!linkRouteAt(film, link, tg, route)) continue;
    path.insert(path.end(), route.begin(), route.end());
    out.links.push_back(found->second);
    out.lengths.push_back(polylineLength(route));
  }
  if (path.size() < 2) return false;
  // The total includes any gap between one route's end and the next one's start; out.lengths does
  // not.
  out.total = polylineLength(path);
  double c = 0;
  const auto flow = travel.flow.empty() ? film.flowIndex.end() : film.flowIndex.find(travel.flow);
  if (flow != film.flowIndex.end() && flow->second >= 0 && std::size_t(flow->second) < film.flows.size()) {
    // A flow sets a constant pace whatever the sign of its speed: at speed 60, 2 seconds after the
    // start, on a path of 240, c is 120 / 240 = 0.5.
    const double speed = std::fabs(film.flows[std::size_t(flow->second)].speed);
    c = std::clamp(speed * std::max(tp - travel.start, 0.0) / std::max(out.total, 1e-6), 0.0, 1.0);
  } else {
    // Without a known flow the travel is eased over its own duration, or over 2 seconds when none
    // is given.
    const double d = travel.forSeconds > 0 ? travel.forSeconds : 2;
    c = deduv::easeInOutCubic((tp - travel.start) / d);
  }
  if (!std::isfinite(c)) c = 0;
  out.distance = c * out.total;
  if (!pointAtArcLength(path, out.distance, out.point, out.direction)) return false;
  double s = 0;
  std::size_t k = 0;
  // A point on a joint belongs to the earlier link, and the last link takes whatever is left. With
  // lengths 100 and 50, distance 120 falls in the second link at 20.
  for (; k + 1 < out.lengths.size(); ++k) {
    if (out.distance <= s + out.lengths[k] + 1e-6) break;
    s += out.lengths[k];
  }
  out.link = out.links[k];
  // The clamp matters when routes do not meet: lengths 100 and 50 with a gap of 10 end at distance
  // 160, which would read 60 on the second link and becomes 50.
  out.inLink = std::clamp(out.distance - s, 0.0, out.lengths[k]);
  out.linkLength = out.lengths[k];
  out.ok = true;
  return true;
}

std::vector<PipeBulge> pipeBulgesAt(const World& film, int link, double t) {
  std::vector<PipeBulge> out;
  if (!validLink(film, link) || !isLivePipe(film.links[std::size_t(link)])) return out;
  const Link& pipe = film.links[std::size_t(link)];
  TravelSolve solve;
  for (int layer = 0; layer < int(film.layers.size()); ++layer) {
    if (!travellerIn(film, layer, link, t, solve)) continue;
    const double h = layerHeightAt(film, layer, t);
    const double b = linkBoreAt(pipe, solve.inLink / std::max(solve.linkLength, 1e-6));
    const double l = 1.04 * h;
    // m is 0 when l just fits the bore b and reaches its cap of 1 when the bore is half of l. For
    // h = 100 and b = 52, l is 104, m is 1 and w is 0.6 * 110 = 66. pipeSqueezeAt uses the same
    // formula, so change both together.
    const double m = std::min((1 - b / l) * 0.8 / 0.4, 1.0);
    const double w = l <= b ? b : std::max((1 - 0.4 * m) * 1.1 * h, b);
    // A traveller that fits has w equal to the bore and adds no bulge.
    if (b + 0.01 < w) out.push_back({solve.inLink, w, std::max((m * 0.16 + 1) * h * 0.62, 20.0)});
  }
  return out;
}

// Works for links of any kind, unlike pipeBulgesAt. The distances come in layer order, not sorted
// along the link.
std::vector<double> pipeTravellersAt(const World& film, int link, double t) {
  std::vector<double> out;
  if (!validLink(film, link)) return out;
  TravelSolve solve;
  for (int layer = 0; layer < int(film.layers.size()); ++layer)
    if (travellerIn(film, layer, link, t, solve)) out.push_back(solve.inLink);
  return out;
}

// The early exits leave both outputs at 0, but a squeeze of 0.001 or less returns false with the
// direction already set.
bool pipeSqueezeAt(const World& film, int layer, double t, double& squeeze, double& direction) {
  squeeze = direction = 0;
  if (layer < 0 || std::size_t(layer) >= film.layers.size() || !film.layers[std::size_t(layer)].squeeze) return false;
  const Action* travel = currentTravelOf(film, layer, t);
  TravelSolve solve;
  if (!travel || !solveTravel(film, *travel, t, t, solve)) return false;
  // Needs no bounds check, since solveTravel only stores links that passed validLink.
  const Link& pipe = film.links[std::size_t(solve.link)];
  if (!isLivePipe(pipe)) return false;
  const double b = linkBoreAt(pipe, solve.inLink / std::max(solve.linkLength, 1e-6));
  const double e = 1.04 * layerHeightAt(film, layer, t);
  squeeze = b >= e ? 0.0 : std::min((1 - b / e) * 0.8 / 0.4, 1.0);
  direction = solve.direction;
  return squeeze > 0.001;
}

// Places the layer with the links' shapes at t and the progress at tq. The return value tells only
// whether it was placed; the recolouring is a side effect on state for layers with placeColor.
bool travelPositionAt(const World& film, const Action& action, double t, double tq, const std::string& layerId,
                      LayerState& state, V2& out) {
  TravelSolve solve;
  if (!solveTravel(film, action, t, tq, solve)) return false;
  out = solve.point;
  const auto index = film.layerIndex.find(layerId);
  if (index == film.layerIndex.end() || !film.layers[std::size_t(index->second)].placeColor) return true;
  double s = 0;
  for (std::size_t k = 0; k < solve.links.size(); ++k) {
    const Link& link = film.links[std::size_t(solve.links[k])];
    const double length = solve.lengths[k];
    // Each pipe reached so far is applied in route order, and a passed one counts in full: at
    // distance 150 over pipes of 100 and 80, the fractions are 1 and 50 / 80 = 0.625.
    if (link.kind == "pipe" && s <= solve.distance) {
      const double frac = std::min((solve.distance - s) / std::max(length, 1e-6), 1.0);
      const auto whole = state.recolor.find("");
      // Starts from the role an earlier pipe in this loop may have stored, so colours build up
      // along the route.
      std::string role = whole == state.recolor.end() ? std::string() : whole->second.to;
      std::string blendRole;
      double mix = 0;
      linkCarriedRoleAt(film, link, frac, tq, role, blendRole, mix);
      if (!blendRole.empty()) {
        RecolorEntry e;
        e.duration = 1;
        if (mix > 0) {
          e.from = role;
          e.to = blendRole;
          // The duration is 1, so a start of tq - mix makes the recolouring exactly mix done at
          // tq: 0.3 gives 30 percent.
          e.start = tq - mix;
        } else {
          e.from = e.to = blendRole;
          // A start far in the past makes the change complete.
          e.start = -1000000;
        }
        state.recolor[""] = e;
      }
    }
    // Links that are not pipes also advance s, or later pipes would be measured from the wrong
    // place.
    s += length;
  }
  return true;
}

}  // namespace sl
