// The links pass: live pipes in two sweeps, then every other link of the
// side as strokes along its route, by kind, with draw-on, arrowheads and the
// hand-drawn look's media and wobble.
#include "film/frames/link_pass.h"

#include <algorithm>
#include <cmath>

#include "film/document/world.h"
#include "film/frames/layer_state.h"
#include "film/frames/line_media.h"
#include "film/frames/link_geometry.h"
#include "film/frames/live_pipe.h"
#include "film/frames/role_color.h"

namespace sl {

namespace {

// Draws the links on one side of the picture, chosen by their over flag. Live pipes go to
// drawLink; for the others, the link's state and route at the frame's time are worked out first,
// then gathered in a LinkPaint that picks strokes by kind. Ops are appended to the frame's list in
// drawing order, so wide strokes must go in before the narrower ones laid over them.
double defaultWidth(const std::string& kind) {
  if (kind == "pipe") return 26;
  if (kind == "river") return 34;
  if (kind == "wire") return 6;
  if (kind == "path") return 5;
  if (kind == "beam") return 28;
  if (kind == "line") return 3.5;
  return 7;
}

// An empty result is meaningful: linkPartColor then falls back to the kit's ink, and a tinted link
// to the kit's line colour.
std::string defaultRole(const std::string& kind) {
  if (kind == "pipe" || kind == "wire") return "metal";
  if (kind == "river") return "water";
  if (kind == "beam") return "warm";
  return {};
}

// The route's points up to distance d, then the point there.
std::vector<V2> cutRoute(const std::vector<V2>& route, double d) {
  std::vector<V2> out;
  if (route.empty()) return out;
  out.push_back(route[0]);
  double walked = 0;
  for (std::size_t i = 1; i < route.size(); ++i) {
    const V2 a = route[i - 1], b = route[i];
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    // For points (0,0), (10,0), (10,10) and d = 15, the first segment is walked whole and the
    // second is cut at f = 0.5, giving (10,5). A d past the end returns the whole route.
    if (walked + len >= d) {
      const double f = len > 1e-12 ? (d - walked) / len : 0;
      out.push_back({a.x + f * (b.x - a.x), a.y + f * (b.y - a.y)});
      return out;
    }
    walked += len;
    out.push_back(b);
  }
  return out;
}

// One link being drawn: what its strokes share.
struct LinkPaint {
  // These references are borrowed from drawLinks, whose state and route are reused for the next
  // link, so a LinkPaint must not outlive its turn of the loop.
  FrameValues& frame;
  const Link& link;
  const LinkState& state;
  const std::vector<V2>& route;
  std::shared_ptr<const Path> path{};
  double length = 0;
  std::uint32_t seed = 0;
  std::string role{};
  int tag = -1;

  const Kit& kit() const { return frame.film.kit; }
  bool sketched() const { return kit().drawing.on; }

  RGBA linkPartColor(const std::string& key) const {
    return role.empty() ? kit().ink : resolveRoleColor(frame.film, role, key, false);
  }

  // The hand-drawn look's medium and wobble on a stroke.
  void handDrawn(DrawOp& op, std::uint32_t opSeed) const {
    markStrokeMedium(op, lineMediaStyle(kit().drawing));
    // Setting the low bit keeps the seed from being 0, which the boil step takes as no seed and
    // replaces with one made from the op's place in the list.
    op.seed = std::int32_t(opSeed | 1u);
    // The wobble is given in pixels of a frame whose shorter side is 1080, so 2 becomes 1 when
    // that side is 540.
    op.pen = float(std::min(frame.width, frame.height) * kit().pencilWobble / 1080);
    op.penB = float(kit().pencilVary);
  }

  // The returned reference points into the op list and is good only until the next op is pushed.
  DrawOp& strokeLinkRoute(double width, const RGBA& color, double factor, double on, double off) const {
    DrawOp op;
    op.path = path;
    op.stroke = true;
    op.width = width;
    op.color = color;
    op.opacity = factor * state.opacity;
    op.tag = tag;
    // Draw-on is one dash as long as the drawn part, followed by a gap longer than the rest so the
    // pattern can't start again: length 200 at 0.25 gives a dash of 50 and a gap of 410. This
    // takes the place of a kind's own dashes, so an unsketched dashed link grows as a solid line.
    if (state.drawn < 1) {
      op.dashOn = std::max(length * state.drawn, 0.001);
      op.dashOff = 2 * length + 10;
    } else if (on > 0) {
      op.dashOn = on;
      op.dashOff = off;
    }
    if (sketched()) {
      handDrawn(op, seed);
      if (state.drawn < 1 && on > 0) {
        // Cutting the path itself to the drawn length leaves the dash fields free, so a sketched
        // link keeps its own pattern while it grows.
        op.path = polylinePath(cutRoute(route, length * state.drawn), false);
        op.dashOn = on;
        op.dashOff = off;
      }
    }
    frame.list.ops.push_back(std::move(op));
    return frame.list.ops.back();
  }

  void arrowhead(double width, const RGBA& color) const {
    // The head waits for the last 8% of the draw-on, when the line has nearly reached the tip.
    if (!(state.drawn > 0.92) || route.size() < 2) return;
    const V2 tip = route.back();
    V2 base = route.front();
    // Walks back to the first point more than two widths from the tip, so that a tiny last segment
    // doesn't decide where the head points. If none is that far, the route's start is used.
    for (std::size_t i = route.size() - 1; i-- > 0;)
      if (std::hypot(tip.x - route[i].x, tip.y - route[i].y) > 2 * width) {
        base = route[i];
        break;
      }
    const double len = std::hypot(tip.x - base.x, tip.y - base.y);
    // Ends that meet leave no direction to point the head along.
    if (!(len > 1e-9)) return;
    const V2 u{(tip.x - base.x) / len, (tip.y - base.y) / len};
    const V2 n{-u.y, u.x};
    const double s = 3.6 * width;
    auto head = std::make_shared<Path>();
    // At width 7, s is 25.2: the point reaches 8.82 past the route's end, and the back corners lie
    // 25.2 behind it and 15.12 to each side.
    head->moveTo(tip.x + 0.35 * s * u.x, tip.y + 0.35 * s * u.y);
    head->lineTo(tip.x - s * u.x + 0.6 * s * n.x, tip.y - s * u.y + 0.6 * s * n.y);
    head->lineTo(tip.x - s * u.x - 0.6 * s * n.x, tip.y - s * u.y - 0.6 * s * n.y);
    head->close();
    DrawOp op;
    op.path = std::move(head);
    op.color = color;
    op.opacity = clamp01((state.drawn - 0.92) / 0.08) * state.opacity;
    op.tag = tag;
    frame.list.ops.push_back(std::move(op));
  }

  // A pipe as two outlines along its edges, each drawn on over half the
  // draw-on.
  void sketchPipe() const {
    const double v = link.width > 0 ? link.width : 26;
    const double width = std::max(kit().lineWidth, 2.5);
    const RGBA color = resolveRoleColor(frame.film, link.line.empty() ? role : link.line, "line", true);
    const std::size_t k = route.size();
    for (const int j : {-1, 1}) {
      // The edge at j = -1 takes the first half of the draw-on and the other edge the second: at
      // 0.75 the first is complete and the second is half drawn.
      const double f = j < 0 ? clamp01(2 * state.drawn) : clamp01(2 * state.drawn - 1);
      if (!(f > 0)) continue;
      std::vector<V2> edge(k);
      for (std::size_t i = 0; i < k; ++i) {
        // The direction at a point runs from its previous to its next neighbour; at the two ends
        // the point itself stands in for the missing one.
        const V2 a = route[i == 0 ? 0 : i - 1], b = route[std::min(i + 1, k - 1)];
        V2 d{b.x - a.x, b.y - a.y};
        const double len = std::hypot(d.x, d.y);
        // Neighbours that coincide have no direction, so a fixed one avoids dividing by zero.
        d = len < 1e-9 ? V2{1, 0} : V2{d.x / len, d.y / len};
        edge[i] = {route[i].x + j * (v / 2) * -d.y, route[i].y + j * (v / 2) * d.x};
      }
      const double edgeLength = polylineLength(edge);
      DrawOp op;
      op.path = polylinePath(edge, false);
      op.stroke = true;
      op.width = width;
      op.color = color;
      op.opacity = state.opacity;
      op.tag = tag;
      if (f < 1) {
        op.dashOn = std::max(f * edgeLength, 0.001);
        op.dashOff = 2 * edgeLength + 10;
      }
      // The offsets 1 and 3 are two apart so that the low bit set in handDrawn can't give both
      // edges the same seed: a link seed of 10 yields 11 and 13.
      handDrawn(op, std::uint32_t(j + 2) + seed);
      frame.list.ops.push_back(std::move(op));
    }
  }

  void draw() const {
    const std::string& kind = link.kind;
    const double v = link.width > 0 ? link.width : defaultWidth(kind);
    const bool tint = kit().fillMode == 1;
    const RGBA w = tint && !role.empty() ? resolveRoleColor(frame.film, role, "body", true) : kit().lineColor;
    if (kind == "pipe") {
      if (sketched()) {
        sketchPipe();
      } else if (tint) {
        strokeLinkRoute(v, w, 1, 0, 0);
        // Covering the middle with the background colour leaves a rim of 2.25 on each side. The
        // faint wash goes on last, since this stroke would hide it.
        strokeLinkRoute(v - 4.5, kit().backgroundTop, 1, 0, 0);
        RGBA wash = w;
        wash.a = float(1.5 * kit().fillTint);
        strokeLinkRoute(v - 4.5, wash, 1, 0, 0);
      } else {
        // Nested strokes shade the pipe from edge to centre: a width of 26 gives 26, 16.12 and
        // 4.16.
        strokeLinkRoute(v, linkPartColor("shade"), 1, 0, 0);
        strokeLinkRoute(0.62 * v, linkPartColor("body"), 1, 0, 0);
        strokeLinkRoute(0.16 * v, linkPartColor("light"), 0.8, 0, 0);
      }
    } else if (kind == "river") {
      if (tint) {
        strokeLinkRoute(v, w, 1, 0, 0);
        strokeLinkRoute(v - 4.5, kit().backgroundTop, 1, 0, 0);
      } else {
        strokeLinkRoute(v, linkPartColor("body"), 1, 0, 0);
        strokeLinkRoute(0.25 * v, linkPartColor("light"), 0.9, 0, 0);
      }
    } else if (kind == "wire" || kind == "line") {
      strokeLinkRoute(v, tint ? w : linkPartColor("shade"), 1, 0, 0);
    } else if (kind == "path") {
      strokeLinkRoute(v, tint ? w : linkPartColor("shade"), 1, 16, 14);
    } else if (kind == "beam") {
      if (tint)
        strokeLinkRoute(v, w, 0.5, 26, 18);
      else
        strokeLinkRoute(v, linkPartColor("light"), 0.55, 26, 18);
    } else {
      // Every kind not named above ends up here, and these are the links that get an arrowhead.
      const RGBA color = tint ? w : linkPartColor("shade");
      strokeLinkRoute(v, color, 1, 0, 0);
      arrowhead(v, color);
    }
  }
};

}  // namespace

double polylineLength(const std::vector<V2>& points) {
  double sum = 0;
  for (std::size_t i = 1; i < points.size(); ++i)
    sum += std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
  return sum;
}

// No points gives an empty path, not a null pointer.
std::shared_ptr<Path> polylinePath(const std::vector<V2>& points, bool closed) {
  auto path = std::make_shared<Path>();
  if (points.empty()) return path;
  path->moveTo(points[0].x, points[0].y);
  for (std::size_t i = 1; i < points.size(); ++i) path->lineTo(points[i].x, points[i].y);
  if (closed) path->close();
  return path;
}

std::uint32_t linkSeed(const std::string& id) {
  std::uint32_t h = 2166136261u;
  for (const char c : id) {
    // An FNV-1a hash, except that the signed cast spreads the top bit of bytes above 127. The cast
    // makes the result the same whether plain char is signed or not, so an id keeps its wobble on
    // every platform.
    h ^= std::uint32_t(std::int32_t(static_cast<signed char>(c)));
    h *= 16777619u;
  }
  return h;
}

void drawLinks(FrameValues& frame, bool over) {
  const World& film = frame.film;
  const Kit& kit = film.kit;
  LinkState state;
  // The sweep is the outer loop, so every live pipe on this side has had its first sweep before
  // any gets its second.
  for (int sweep = 0; sweep < 2; ++sweep)
    for (const Link& link : film.links) {
      if (link.over != over || !isLivePipe(link)) continue;
      // One LinkState serves all links, because linkStateAt resets it on entry.
      if (!linkStateAt(film, frame.t, kit, frame.states, link, state) || !(state.opacity > 0.001)) continue;
      const bool open = std::find(frame.openValveLinks.begin(), frame.openValveLinks.end(), link.index) !=
                        frame.openValveLinks.end();
      drawLink(frame, link, state.role, state.opacity, state.drawn, sweep, -link.index - 2, open);
    }
  std::vector<V2> route;
  for (const Link& link : film.links) {
    if (link.over != over || isLivePipe(link) || link.kind == "air") continue;
    if (!linkStateAt(film, frame.t, kit, frame.states, link, state) || !(state.opacity > 0.001)) continue;
    if (!linkRouteAt(film, link, frame.t, route)) continue;
    LinkPaint paint{frame, link, state, route};
    paint.path = polylinePath(route, false);
    paint.length = polylineLength(route);
    paint.seed = linkSeed(link.id);
    // A role from the link or a recolour wins over the kind's default.
    paint.role = state.role.empty() ? defaultRole(link.kind) : state.role;
    // Starts at -2 for link 0 and counts down, which keeps clear of the untagged -1.
    paint.tag = -link.index - 2;
    paint.draw();
  }
}

}  // namespace sl
