// Live pipes as filled strips: the body (wall) in the first sweep, the
// contents with their blend, the shine and the valves in the second; in a
// drawing look the body becomes two hand-drawn edges along the walls.
#include "film/frames/live_pipe.h"

#include <algorithm>
#include <cmath>

#include "film/document/world.h"
#include "film/frames/layer_state.h"
#include "film/frames/line_media.h"
#include "film/frames/link_pass.h"
#include "film/frames/role_color.h"
#include "paint_shapes.h"

namespace sl {

namespace {

using frame_helpers::mixColor;

// Samples of a stretch of length l: spaced by about step, capped.
int stepsFor(double l, double step) {
  // Counts steps, not points, so a caller needs one point more: length 95 at step 10 gives 10
  // steps and 11 points.
  const double n = std::min(std::ceil(l / step), double(kMaxLinkSamples - 1));
  return n >= 2 ? int(n) : 1;
}

// Holds what one drawLink call needs. The route, bulges, blend, drawnLength and whole must be
// filled in before any painting method runs. The frame and link are references, so the object must
// not outlive them.
struct PipePaint {
  FrameValues& frame;
  const Link& link;
  std::string role;
  double opacity = 1;
  int tag = -1;
  SampledRoute route{};
  std::vector<PipeBulge> bulges{};
  LinkBlend blend{};
  double drawnLength = 0;  // u
  bool whole = false;      // drawn to its end: the far end rounds off

  const World& film() const { return frame.film; }
  const Kit& kit() const { return frame.film.kit; }

  void strip(double a, double b, const HalfWidth& half, bool startCap, const RGBA& color) {
    // The far end is rounded only when the pipe is drawn whole; until then it ends in a straight
    // cut.
    auto path = ribbonPath(route, a, b, half, startCap, whole);
    if (path->verbs.empty()) return;
    pushLinkFill(frame.list, std::move(path), color, 1, opacity, tag);
  }

  // Strips over the blend's stretch shading from s0 toward z, then z to the
  // drawn end.
  void gradientStrips(const HalfWidth& half, const RGBA& s0, const RGBA& z) {
    const double total = route.total;
    const double a0 = blend.alongStart * total, a1 = blend.alongEnd * total;
    const double l = a1 - a0;
    // Strips are about 24 units long, but there are at least 4 and at most 24 of them: a stretch
    // of 240 gives 10, one of 50 gives 4.
    const int n = int(std::min(std::max(std::trunc(l / 24), 4.0), 24.0));
    const double u = drawnLength;
    for (int j = 0; j < n; ++j) {
      const double s = a0 + l * j / n;
      if (u <= s) break;
      const double next = a0 + l * (j + 1) / n;
      // Each strip runs 1.5 units into the next so that no gap shows between them, but not past
      // the drawn end.
      const double e = std::min(next + 1.5, u);
      auto path = ribbonPath(route, s, e, half, false, false);
      if (path->verbs.empty()) continue;
      const std::size_t at = pushLinkFill(frame.list, std::move(path), mixColor(s0, z, double(j) / n), 1, opacity, tag);
      DrawOp& op = frame.list.ops[at];
      op.paint = kPaintLinear;
      // The strip ends in the colour the next one starts with, (j + 1) / n of the way, so the
      // shading runs on without a step.
      op.color2 = mixColor(s0, z, double(j + 1) / n);
      op.gradFrom = pointAtDistance(route, s, nullptr);
      op.gradTo = pointAtDistance(route, next, nullptr);
    }
    // Past the blend's stretch the strip has the full target colour. Before the stretch nothing is
    // added, and the strip painted earlier shows.
    if (a1 < u) {
      auto path = ribbonPath(route, a1, u, half, false, whole);
      if (!path->verbs.empty()) pushLinkFill(frame.list, std::move(path), z, 1, opacity, tag);
    }
  }

  void body(const HalfWidth& outer) {
    const bool tint = kit().fillMode == 1;
    RGBA b;
    if (tint) {
      b = kit().lineColor;
    } else if (!link.wall.empty()) {
      b = resolveRoleColor(film(), link.wall, "body", false);
    } else {
      b = resolveRoleColor(film(), role, "shade", false);
      // Without a wall role the whole body shifts toward the target's shade, by half the blend
      // amount at most, and not just along the blend's stretch.
      if (blend.active) b = mixColor(b, resolveRoleColor(film(), blend.target, "shade", false), 0.5 * blend.amount);
    }
    strip(0, drawnLength, outer, true, b);
    if (!link.blendWall.empty() && blend.active && !tint) {
      const RGBA y = resolveRoleColor(film(), link.blendWall, "body", false);
      gradientStrips(outer, b, mixColor(b, y, blend.amount));
    }
  }

  // Must come after the body, which it covers except for the walls. In fill mode 1 the contents
  // take the background colour, so the pipe reads as an outline, and the blend and the shine are
  // left out.
  void contents(const HalfWidth& inner) {
    const bool tint = kit().fillMode == 1;
    const RGBA f = tint ? kit().backgroundTop : resolveRoleColor(film(), role, "body", false);
    strip(0, drawnLength, inner, true, f);
    if (tint) return;
    if (blend.active && blend.amount > 0) {
      const RGBA y = resolveRoleColor(film(), blend.target, "body", false);
      gradientStrips(inner, f, mixColor(f, y, blend.amount));
    }
    shine();
  }

  void shine() {
    const double u = drawnLength;
    if (!(u > 1e-6)) return;
    const int m = std::max(int(std::min(std::trunc(u / 14), double(kMaxLinkSamples - 1))), 2);
    std::vector<V2> points;
    points.reserve(std::size_t(m) + 1);
    for (int k = 0; k <= m; ++k) {
      const double x = k * u / m;
      V2 v;
      const V2 p = pointAtDistance(route, x, &v);
      const double b = pipeBoreAt(link, route.total, x, bulges);
      // The shine runs to one side of the centre line at 0.31 of the local bore, so it swings
      // outward over a bulge. Its width uses the bore at the middle of the link and stays
      // constant: a bore of 20.8 there gives about 1.87.
      points.push_back({p.x + 0.31 * b * v.y, p.y - 0.31 * b * v.x});
    }
    DrawOp op;
    op.path = polylinePath(points, false);
    op.stroke = true;
    op.width = std::max(0.09 * linkBoreAt(link, 0.5), 1.5);
    op.color = resolveRoleColor(film(), role, "light", false);
    op.opacity = 0.35 * opacity;
    op.tag = tag;
    frame.list.ops.push_back(std::move(op));
  }

  void valves(bool open) {
    if (link.valves.empty()) return;
    const double t = frame.t;
    const std::vector<double> travellers = pipeTravellersAt(film(), link.index, t);
    const RGBA color = link.wall.empty() ? resolveRoleColor(film(), role, "shade", false)
                                         : resolveRoleColor(film(), link.wall, "body", false);
    for (const double v : link.valves) {
      const double x = clamp01(v) * route.total;
      if (x > drawnLength) continue;
      // f is how far the leaves are open. An open valve sways between 0.52 and 0.92, with a phase
      // taken from its position so that valves at different places do not move in step. A shut one
      // starts at 0.
      double f = open ? 0.72 + 0.2 * std::sin(9 * v + 7 * t) : 0;
      for (const PipeBulge& b : bulges) {
        const double q = (x - b.distance) / (1.6 * std::max(b.length, 1e-9));
        // A passing bulge or traveller can only open the valve further, since the largest value
        // wins. The effect is full at the valve and fades to about 0.37 at one reach.
        f = std::max(f, std::exp(-q * q));
      }
      for (const double y : travellers) {
        const double q = (x - y) / std::max(1.6 * linkWidthAt(link, v), 40.0);
        f = std::max(f, std::exp(-q * q));
      }
      f = clamp01(f);
      V2 dir;
      const V2 p = pointAtDistance(route, x, &dir);
      const double r = 0.5 * pipeBoreAt(link, route.total, x, bulges);
      const V2 n{-dir.y, dir.x};
      // Two mirrored leaves, one hinged on each side of the bore.
      for (const int k : {-1, 1}) {
        const V2 h{p.x + k * r * n.x, p.y + k * r * n.y};
        // With r = 10, a shut leaf's tip lies 0.4 from the centre line and 9.5 ahead of the hinge;
        // a fully open one lies 9 out and 14.5 ahead, close to the wall.
        const double across = k * (0.86 * f + 0.04) * r, ahead = (0.5 * f + 0.95) * r;
        const V2 tip{p.x + across * n.x + ahead * dir.x, p.y + across * n.y + ahead * dir.y};
        const V2 heel{h.x + 0.55 * r * dir.x, h.y + 0.55 * r * dir.y};
        auto leaf = std::make_shared<Path>();
        leaf->moveTo(h.x, h.y);
        // The control point is shifted toward the centre line, so this edge of the leaf bows
        // inward.
        leaf->quadTo((h.x + tip.x) / 2 - 0.18 * k * r * n.x, (h.y + tip.y) / 2 - 0.18 * k * r * n.y, tip.x, tip.y);
        leaf->lineTo(heel.x, heel.y);
        leaf->close();
        pushLinkFill(frame.list, std::move(leaf), color, 1, opacity, tag);
      }
    }
  }

  // The two walls as hand-drawn lines through the middle of each wall.
  void sketchEdges(double drawn) {
    const std::string& outline = !link.line.empty() ? link.line : !link.wall.empty() ? link.wall : role;
    const RGBA color = resolveRoleColor(film(), outline, "line", true);
    const LineMedia media = lineMediaStyle(kit().drawing);
    const double total = route.total;
    for (const int j : {-1, 1}) {
      // The walls are drawn one after the other: at drawn = 0.75 the first is complete and the
      // second is half done.
      const double f = j < 0 ? clamp01(2 * drawn) : clamp01(2 * drawn - 1);
      const double l = f * total;
      if (!(l > 0.5)) continue;
      const int m = stepsFor(l, 10);
      std::vector<V2> points;
      points.reserve(std::size_t(m) + 1);
      double walls = 0;
      for (int k = 0; k <= m; ++k) {
        const double x = k * l / m;
        V2 v;
        const V2 p = pointAtDistance(route, x, &v);
        const double q = linkWallThickness(link, linkWidthAt(link, x / total));
        const double b = pipeBoreAt(link, total, x, bulges);
        const double out = j * (0.5 * b + 0.5 * q);
        points.push_back({p.x - out * v.y, p.y + out * v.x});
        walls += q;
      }
      DrawOp op;
      op.path = polylinePath(points, false);
      op.stroke = true;
      // A stroke has one width, so the wall thickness is averaged over the m + 1 samples, with the
      // kit's line width and 2 as lower limits.
      op.width = std::max({walls / (m + 1), kit().lineWidth, 2.0});
      op.color = color;
      op.opacity = opacity;
      op.tag = tag;
      // j + 2 gives 1 and 3, so the two walls get different seeds even after the last bit is set,
      // and neither seed is zero.
      op.seed = std::int32_t((std::uint32_t(j + 2) + linkSeed(link.id)) | 1u);
      markStrokeMedium(op, media);
      op.pen = float(kit().pencilWobble);
      op.penB = float(kit().pencilVary);
      frame.list.ops.push_back(std::move(op));
    }
  }
};

}  // namespace

// Returns the op's index rather than a reference, because a later push may move the ops in memory.
// gradientStrips uses it to turn the flat fill into a gradient.
std::size_t pushLinkFill(DrawList& list, std::shared_ptr<const Path> path, const RGBA& color, double factor,
                         double opacity, int tag) {
  DrawOp op;
  op.path = std::move(path);
  op.color = color;
  op.opacity = factor * opacity;
  op.tag = tag;
  list.ops.push_back(std::move(op));
  return list.ops.size() - 1;
}

// Sweep 0 paints the body or the sketched walls; any other sweep paints the contents and then the
// valves over them. If no route can be found, nothing is drawn.
void drawLink(FrameValues& frame, const Link& link, const std::string& role, double opacity, double drawn, int sweep,
              int tag, bool open) {
  PipePaint paint{frame, link, role.empty() ? std::string("metal") : role, opacity, tag};
  if (!linkGeometryAt(frame.film, link, frame.t, paint.route)) return;
  paint.bulges = pipeBulgesAt(frame.film, link.index, frame.t);
  paint.blend = linkBlendAt(frame.film, link, frame.t);
  const bool sketched = frame.film.kit.drawing.on;
  double d = drawn;
  // In a drawing look the contents wait for the first wall and then advance with the second: drawn
  // = 0.75 fills half the length.
  if (sketched && sweep == 1) d = clamp01(2 * drawn - 1);
  paint.drawnLength = clamp01(d) * paint.route.total;
  paint.whole = d >= 1;
  if (sweep == 0) {
    if (sketched)
      paint.sketchEdges(drawn);
    else
      paint.body(outerHalfWidth(link, paint.route.total, paint.bulges));
    return;
  }
  paint.contents(innerHalfWidth(link, paint.route.total, paint.bulges));
  paint.valves(open);
}

}  // namespace sl
