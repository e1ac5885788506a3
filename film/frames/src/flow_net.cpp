// How far a flow has moved and how visible it is at a time, its links joined
// into one polyline, and its net of sampled links with the branches a
// spreading flow runs into.
#include "film/frames/flow_net.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>

#include "film/document/film_small.h"
#include "film/document/world.h"
#include "film/frames/link_pass.h"
#include "film/frames/render_state.h"
#include "film_lookups.h"

namespace sl {

namespace {

// Works out a flow's motion and its geometry separately. flowTravelAt turns start, stop and
// reversal times into a signed distance and a visibility, while flowPathAt and flowNetAt turn the
// links into a single polyline or a graph of segments. In that graph, next holds indices of later
// segments, an order the run length relies on. pointAtArcLength places a point along such a
// polyline, and FlowRevealScope sets the render state's reveal for its own lifetime.
constexpr double kFlowFade = 0.35;  // seconds of the fades at the start and the stop

bool isFlowAction(const Action& a, const Flow& flow) { return a.verb == "flow" && a.target == flow.id; }

using frame_helpers::linkNamed;
using frame_helpers::startWidth;

}  // namespace

void flowTravelAt(const World& film, const Flow& flow, double t, double& distance, double& visibility,
                  double* heading) {
  double a = 0;
  if (flow.start.kind != TimeRef::None) {
    a = film.timeOf(flow.start);
  } else if (!flow.along.empty()) {
    for (const Action& act : film.actions)
      if (act.verb == "appear" && act.target == flow.along.front()) {
        a = act.start;
        break;
      }
  }
  // The first matching action in list order, not the earliest in time, replaces even a start given
  // on the flow itself.
  for (const Action& act : film.actions)
    if (isFlowAction(act, flow) && (act.toText == "start" || act.toText.empty())) {
      a = act.start;
      break;
    }
  // 1e9 stands for no stop. Stop actions can only bring the end forward, since the smallest time
  // wins.
  double b = flow.stop.kind != TimeRef::None ? film.timeOf(flow.stop) : 1e9;
  std::vector<double> flips;
  flips.reserve(flow.reverse.size());
  for (const TimeRef& r : flow.reverse) flips.push_back(film.timeOf(r));
  for (const Action& act : film.actions) {
    if (!isFlowAction(act, flow)) continue;
    if (act.toText == "stop") b = std::min(b, act.start);
    if (act.toText == "reverse") flips.push_back(act.start);
  }
  // The walk below needs ascending times, and declared reversals and actions were gathered
  // separately.
  std::sort(flips.begin(), flips.end());

  visibility = t < a ? 0.0 : std::min((t - a) / kFlowFade, 1.0);
  // Taking the smaller of the two ramps keeps a stop during the fade-in from making the flow more
  // visible than the fade-in alone would.
  if (t >= b) visibility = std::min(visibility, std::max(0.0, 1 - (t - b) / kFlowFade));

  distance = 0;
  // The flow keeps moving while it fades out, then its distance stays fixed.
  const double e = std::min(b + kFlowFade, t);
  double d = 1, sum = 0;
  for (const double g : flips) {
    // A reversal at or before the start adds no distance and only turns the starting direction.
    if (g <= a) {
      d = -d;
      continue;
    }
    if (g >= e) break;
    // With speed 100, start 1, a reversal at 3 and t = 4, this adds 200; the last stretch then
    // takes off 100, leaving 100.
    sum += (g - a) * d * flow.speed;
    a = g;
    d = -d;
  }
  // Written before the early return, so a flow that hasn't started still reports its heading.
  if (heading) *heading = d;
  if (a >= e) return;
  distance = sum + (e - a) * d * flow.speed;
}

bool flowPathAt(const World& film, const Flow& flow, double t, std::vector<V2>& points, bool& closed) {
  points.clear();
  closed = false;
  std::vector<V2> route;
  for (const std::string& id : flow.along) {
    const Link* link = linkNamed(film, id);
    if (!link || !linkRouteAt(film, *link, t, route) || route.empty()) continue;
    std::size_t first = 0;
    // Drops the joint two links share, which would otherwise leave a segment of almost no length.
    // Links that don't meet are bridged by a straight segment.
    if (!points.empty() && std::hypot(route[0].x - points.back().x, route[0].y - points.back().y) <= 0.001) first = 1;
    points.insert(points.end(), route.begin() + std::ptrdiff_t(first), route.end());
  }
  if (flow.along.size() >= 2) {
    const Link* head = linkNamed(film, flow.along.front());
    const Link* tail = linkNamed(film, flow.along.back());
    closed = head && tail && refHead(head->from) == refHead(tail->to);
  }
  return points.size() >= 2;
}

// Segments are appended, so net should arrive empty; leftovers would be chained to the first link.
void flowNetAt(const World& film, const Flow& flow, double t, FlowNet& net) {
  std::vector<FlowSegment>& segments = net.segments;
  for (const std::string& id : flow.along) {
    const Link* link = linkNamed(film, id);
    if (!link) continue;
    FlowSegment s;
    s.link = int(link - film.links.data());
    if (!linkGeometryAt(film, *link, t, s.route)) continue;
    // The index is taken before the push, so it is the one the new segment is about to get.
    if (!segments.empty()) segments.back().next.push_back(int(segments.size()));
    segments.push_back(std::move(s));
  }
  if (segments.empty()) return;

  if (flow.along.size() >= 2) {
    const Link& first = film.links[std::size_t(segments.front().link)];
    const Link& last = film.links[std::size_t(segments.back().link)];
    net.closed = refHead(first.from) == refHead(last.to) && (last.to.empty() || last.to[0] != '@');
  }
  // Ends that don't match by reference, or a last target starting with '@', can still close the
  // net by lying within 2 units of each other.
  if (!net.closed) {
    const V2 a = segments.front().route.points.front(), b = segments.back().route.points.back();
    net.closed = std::hypot(a.x - b.x, a.y - b.y) <= 2;
  }

  if (flow.spread && !net.closed) {
    std::set<int> inNet;
    // Each link joins once, so branches that lead back to one another can't keep the search going.
    for (const FlowSegment& s : segments) inNet.insert(s.link);
    // Each link's route at t, sampled when first asked for.
    std::vector<std::optional<SampledRoute>> routes(film.links.size());
    const auto routeOf = [&](std::size_t i) -> const SampledRoute& {
      if (!routes[i]) {
        SampledRoute r;
        // A failed link is stored as an empty route, so it isn't sampled again and the size test
        // below skips it.
        if (!linkGeometryAt(film, film.links[i], t, r)) r = SampledRoute{};
        routes[i] = std::move(r);
      }
      return *routes[i];
    };
    // Starts at the last segment of the flow, so branches leave only from its far end. The list
    // grows during the loop, which lets branches have branches until the cap is reached.
    for (std::size_t v = segments.size() - 1; v < segments.size() && segments.size() < kMaxFlowSegments; ++v) {
      const V2 end = segments[v].route.points.back();
      for (std::size_t i = 0; i < film.links.size() && segments.size() < kMaxFlowSegments; ++i) {
        const Link& link = film.links[i];
        if (inNet.count(int(i)) || link.kind == "air" || link.kind == "arrow" || link.kind == "line") continue;
        const SampledRoute& r = routeOf(i);
        if (r.points.size() < 2) continue;
        const V2 p = r.points.front();
        // The reach grows with the link's width: the fallback width of 26 allows 9.1 units, and
        // thin links still get 3.
        if (std::hypot(p.x - end.x, p.y - end.y) > std::max(0.35 * startWidth(link), 3.0)) continue;
        inNet.insert(int(i));
        FlowSegment s;
        s.link = int(i);
        s.route = r;
        segments[v].next.push_back(int(segments.size()));
        segments.push_back(std::move(s));
      }
    }
  }

  std::vector<double> run(segments.size(), 0.0);
  // Going backwards means every later segment is already measured. A segment of 100 leading to
  // branches of 50 and 80 gets 180, the longest way through.
  for (std::size_t i = segments.size(); i-- > 0;) {
    double best = 0;
    for (const int j : segments[i].next)
      if (j > int(i)) best = std::max(best, run[std::size_t(j)]);
    run[i] = segments[i].route.total + best;
  }
  net.run = run[0];
}

double flowVisibilityAt(const World& film, int flow, double t) {
  if (flow < 0 || std::size_t(flow) >= film.flows.size()) return 0;
  double distance = 0, visibility = 0;
  flowTravelAt(film, film.flows[std::size_t(flow)], t, distance, visibility);
  return visibility;
}

// Adds to out without clearing it; an index out of range adds nothing.
void flowNetLinks(const World& film, int flow, double t, std::vector<int>& out) {
  if (flow < 0 || std::size_t(flow) >= film.flows.size()) return;
  FlowNet net;
  flowNetAt(film, film.flows[std::size_t(flow)], t, net);
  for (const FlowSegment& s : net.segments) out.push_back(s.link);
}

bool pointAtArcLength(const std::vector<V2>& points, double s, V2& point, double& direction) {
  if (points.size() < 2) return false;
  double remaining = std::isnan(s) ? 0.0 : s;
  std::size_t i = 1;
  // Stops short of the last segment, which takes whatever length remains. For (0,0), (10,0),
  // (10,10) and s = 14, 4 remains, giving (10,4) and a direction of 90 degrees.
  for (; i + 1 < points.size(); ++i) {
    const double a = std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
    if (a >= remaining) break;
    remaining -= a;
  }
  const V2 p = points[i - 1], q = points[i];
  const double a = std::hypot(q.x - p.x, q.y - p.y);
  // The clamp holds a negative s at the first point and one past the end at the last; a segment of
  // no length gives its start.
  const double u = a > 1e-9 ? std::clamp(remaining / a, 0.0, 1.0) : 0.0;
  point = {p.x + u * (q.x - p.x), p.y + u * (q.y - p.y)};
  direction = std::atan2(q.y - p.y, q.x - p.x) * 180 / 3.14159265358979323846;
  return true;
}

// Only the address is kept, so reveal must outlive the scope.
FlowRevealScope::FlowRevealScope(const FlowReveal& reveal) : saved_(renderState().flowReveal) {
  renderState().flowReveal = &reveal;
}

// Puts back the previous pointer rather than null, so nested scopes work if they end in reverse
// order.
FlowRevealScope::~FlowRevealScope() { renderState().flowReveal = saved_; }

}  // namespace sl
