// The flows pass: every flow of one side, either as marks laid inline along
// its joined path or handed to the rider painter, behind a table of how far
// each of its links has been drawn on.
#include <algorithm>
#include <cmath>

#include "film/document/world.h"
#include "film/frames/flow_marks.h"
#include "film/frames/flow_net.h"
#include "film/frames/flow_riders.h"
#include "film/frames/layer_painter.h"
#include "film/frames/link_pass.h"
#include "film/frames/pass_hooks.h"
#include "film/frames/role_color.h"
#include "flow_window.h"
#include "frame_math.h"
#include "film_lookups.h"

namespace sl {

namespace {

// Inline marks placed per flow at most: a link's ends are film coordinates
// and may lie a billion units apart.
constexpr long long kMaxFlowMarks = 20000;

using frame_helpers::kDegrees;
using frame_helpers::linkNamed;

// One link's stretch of the joined path and how far it is drawn.
struct Interval {
  double start = 0, end = 0, reveal = 1;
};

struct InlineMarks {
  FrameValues& frame;
  const Flow& flow;
  double distance = 0;
  double heading = 1;  // -1 while reversals send the marks back
  double opacity = 1;
  const FlowReveal& reveal;

  double revealAt(const std::vector<Interval>& intervals, double s) const {
    for (const Interval& v : intervals) {
      if (!(v.start - 1e-6 <= s && s <= v.end + 1e-6)) continue;
      if (v.reveal < 0) return 0;
      const double tip = v.start + (v.end - v.start) * v.reveal;
      if (s > tip) return 0;
      if (v.reveal >= 1) return 1;
      return std::clamp((tip - s) / 30, 0.0, 1.0);
    }
    return 1;
  }

  void draw() const {
    const World& film = frame.film;
    const Kit& kit = film.kit;
    const double t = frame.t;
    std::vector<V2> path;
    bool closed = false;
    if (!flowPathAt(film, flow, t, path, closed)) return;
    std::vector<double> along(path.size(), 0.0);
    for (std::size_t i = 1; i < path.size(); ++i)
      along[i] = along[i - 1] + std::hypot(path[i].x - path[i - 1].x, path[i].y - path[i - 1].y);
    const double T = along.back();
    if (!(T >= 1) || !std::isfinite(T) || !std::isfinite(distance)) return;

    std::vector<Interval> intervals;
    std::vector<V2> route;
    double v = 0;
    for (const std::string& id : flow.along) {
      const Link* link = linkNamed(film, id);
      if (!link || !linkRouteAt(film, *link, t, route)) continue;
      const double L = polylineLength(route);
      intervals.push_back({v, v + L, reveal.entries[std::size_t(link - film.links.data())]});
      v += L;
    }

    bool stroked = false;
    const std::shared_ptr<const Path> shape = flowMarkShape(flow.marks, flow.size, stroked);
    const bool tint = kit.fillMode == 1;
    RGBA flowColor;
    if (tint)
      flowColor = flow.role.empty() ? kit.lineColor : resolveRoleColor(film, flow.role, "body", true);
    else
      flowColor = flow.role.empty() ? kit.accent : resolveRoleColor(film, flow.role, "body", false);
    std::vector<RGBA> cycle;
    for (const std::string& c : flow.colors) cycle.push_back(resolveRoleColor(film, c, "body", tint));

    const double S = flow.spacing >= 10 ? flow.spacing : 10.0;
    double P = std::fmod(distance, S);
    if (P < 0) P += S;
    const double last = std::floor(T / S) + 1;  // the last mark number tried

    // Marks go only where the path passes near what the frame can show,
    // unless the stage pass lays the frame out with a view of its own.
    std::vector<Stretch> stretches;
    if (frame.layout == 1) {
      stretches.push_back({0, T});
    } else {
      const FlowWindow near = grownWindow(frameWindow(frame.list, frame.width, frame.height),
                                          2 * std::fabs(flow.size) + S, 1.0);
      stretches = stretchesInWindow(path, along, near);
    }

    const int tag = -1000 - flow.index;
    long long placed = 0;
    double next = 0;  // the first mark number not yet tried
    for (const Stretch& stretch : stretches) {
      const double first = std::max({next, 0.0, std::ceil((stretch.from - P) / S) - 1});
      const double final = std::min(last, std::floor((stretch.to - P) / S) + 1);
      for (double i = first; i <= final && placed < kMaxFlowMarks; i += 1, ++placed) {
        const double s = i * S + P;
        if (s > T) return;
        next = i + 1;
        emit(path, along, intervals, shape, stroked, flowColor, cycle, closed, T, S, s, tag);
      }
      if (placed >= kMaxFlowMarks) return;
    }
  }

  void emit(const std::vector<V2>& path, const std::vector<double>& along, const std::vector<Interval>& intervals,
            const std::shared_ptr<const Path>& shape, bool stroked, const RGBA& flowColor,
            const std::vector<RGBA>& cycle, bool closed, double T, double S, double s, int tag) const {
    double alpha = opacity * revealAt(intervals, s);
    if (!closed) alpha *= std::clamp(std::min(T - s, s) / (0.6 * S), 0.0, 1.0);
    if (alpha <= 0.01) return;
    // The segment holding s: the first whose end reaches it, else the last.
    const auto reach = std::lower_bound(along.begin() + 1, along.end(), s);
    const std::size_t j = reach == along.end() ? path.size() - 2 : std::size_t(reach - along.begin()) - 1;
    const V2 a = path[j], b = path[j + 1];
    const double length = along[j + 1] - along[j];
    const double u = length < 1e-9 ? 0.0 : std::clamp((s - along[j]) / length, 0.0, 1.0);
    const V2 at{a.x + u * (b.x - a.x), a.y + u * (b.y - a.y)};
    double angle = std::atan2(b.y - a.y, b.x - a.x) * kDegrees;
    // Marks sent back by a reversal face the way they go.
    if (heading < 0 && flow.speed > 0) angle += 180;
    if (flow.marks == "drops") angle += 180;
    if (flow.marks == "snow") angle = 0;
    if (flow.marks == "wisps") angle -= 90;
    RGBA color = flowColor;
    if (!cycle.empty()) {
      // Numbered from where the marks started, so each keeps its colour.
      const double n = double(cycle.size());
      double k = std::fmod(std::floor((s - distance) / S + 0.5), n);
      if (k < 0) k += n;
      color = cycle[std::min(std::size_t(k), cycle.size() - 1)];
    }
    DrawOp op;
    op.path = shape;
    op.xf = Affine::translation(at.x, at.y) * Affine::rotation(angle);
    op.color = color;
    op.opacity = alpha * (flow.marks == "wisps" ? 0.65 : 1.0);
    op.tag = tag;
    if (stroked) {
      op.stroke = true;
      op.width = std::max(0.16 * flow.size, 2.5);
    }
    frame.list.ops.push_back(std::move(op));
  }
};

// The reveal entry of a link from its state at t; false when it is hidden.
bool revealLink(FrameValues& frame, const Link& link, FlowReveal& reveal, LinkState& state) {
  linkStateAt(frame.film, frame.t, frame.film.kit, frame.states, link, state);
  double& entry = reveal.entries[std::size_t(&link - frame.film.links.data())];
  if (!state.shown || state.opacity <= 0.001) {
    entry = -1;
    return false;
  }
  entry = state.drawn;
  return true;
}

void drawFlow(FrameValues& frame, const Flow& flow) {
  const World& film = frame.film;
  double distance = 0, visibility = 0, heading = 1;
  flowTravelAt(film, flow, frame.t, distance, visibility, &heading);
  if (!(visibility > 0.001)) return;

  FlowReveal reveal;
  reveal.entries.assign(film.links.size(), 1.0);
  double linkOpacity = 1;
  bool drawn = false;
  LinkState state;
  for (const std::string& id : flow.along) {
    const Link* link = linkNamed(film, id);
    if (!link || !revealLink(frame, *link, reveal, state)) continue;
    linkOpacity = std::min(linkOpacity, state.opacity);
    if (state.drawn > 0) drawn = true;
  }
  if (!drawn) return;
  const double opacity = linkOpacity * visibility;

  if (!flow.marksDrawing.empty() || flow.lanes > 1 || !flow.room.empty() || flow.spread) {
    if (flow.spread) {
      FlowNet net;
      flowNetAt(film, flow, frame.t, net);
      for (const FlowSegment& s : net.segments) revealLink(frame, film.links[std::size_t(s.link)], reveal, state);
    }
    const FlowRevealScope published(reveal);
    const PaintContext context{film, frame.t, frame.list, frame.states};
    drawFlowRiders(context, flow, distance, opacity, frame.layout, frame.width, frame.height);
    return;
  }
  InlineMarks{frame, flow, distance, heading, opacity, reveal}.draw();
}

}  // namespace

void drawFlows(FrameValues& frame, bool over) {
  for (const Flow& flow : frame.film.flows)
    if (flow.over == over) drawFlow(frame, flow);
}

}  // namespace sl
