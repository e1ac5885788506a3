// The "motion-arrow" component: a dotted, dashed or painted arrow along a
// smooth curve that draws itself on from the layer's appear, its dots or
// dashes marching along it on the film clock.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "film/document/components.h"
#include "film/document/world.h"
#include "film/frames/component_arrow.h"
#include "film/frames/component_canvas.h"
#include "film/frames/component_painters.h"
#include "film/frames/draw_list.h"
#include "film_lookups.h"

namespace sl {

namespace {

// Dots on one arrow; a curve thousands of widths long still makes one op.
constexpr int kMostDots = 20000;

using frame_helpers::isFlag;

// A coordinate that is not a number counts as 0, so a pair such as ["a", 5] becomes the point (0,
// 5) and keeps its place in the curve.
double entry(const Json& j) { return j.isNumber() ? j.number : 0; }

}  // namespace

// Puts a Catmull-Rom curve through the points. A segment adds perSegment samples from its own
// start and leaves out its end, which the next segment supplies, so joins are not doubled; one
// last point closes the list. Four points at 16 per segment give 65 samples when closed and 49
// when open. Fewer than two points come back unchanged.
std::vector<V2> splinePoints(const std::vector<V2>& points, bool closed, int perSegment) {
  const std::size_t n = points.size();
  if (n < 2) return points;
  perSegment = std::max(perSegment, 1);
  const std::size_t segments = closed ? n : n - 1;
  // The first and last segments need neighbours beyond the list. A closed curve wraps round, and
  // the second "+ n" is there because % keeps the sign: with n = 4, index -1 becomes 3. An open
  // curve repeats its end point instead.
  auto at = [&](std::ptrdiff_t i) -> V2 {
    if (closed) return points[std::size_t(((i % std::ptrdiff_t(n)) + std::ptrdiff_t(n)) % std::ptrdiff_t(n))];
    return points[std::size_t(std::clamp<std::ptrdiff_t>(i, 0, std::ptrdiff_t(n) - 1))];
  };
  std::vector<V2> out;
  out.reserve(segments * std::size_t(perSegment) + 1);
  for (std::size_t s = 0; s < segments; ++s) {
    const std::ptrdiff_t i = std::ptrdiff_t(s);
    const V2 p0 = at(i - 1), p1 = at(i), p2 = at(i + 1), p3 = at(i + 2);
    for (int j = 0; j < perSegment; ++j) {
      const double u = double(j) / perSegment, u2 = u * u, u3 = u2 * u;
      auto mix = [&](double a0, double a1, double a2, double a3) {
        // At u = 0 this gives a1 and at u = 1 it gives a2, so the curve passes through the given
        // points; a0 and a3 only shape the bend.
        return 0.5 * ((a2 - a0) * u + 2 * a1 + (2 * a0 - 5 * a1 + 4 * a2 - a3) * u2 + (3 * a1 - a0 - 3 * a2 + a3) * u3);
      };
      out.push_back({mix(p0.x, p1.x, p2.x, p3.x), mix(p0.y, p1.y, p2.y, p3.y)});
    }
  }
  out.push_back(closed ? points[0] : points[n - 1]);
  return out;
}

// Finds the place s along the line by binary search, with the heading of the straight piece it
// falls on, in radians. "lengths" must hold the running length at each point, in rising order and
// the same size as "line"; a mismatch returns a default result.
PointOnCurve curvePointAtLength(const std::vector<V2>& line, const std::vector<double>& lengths, double s) {
  if (line.empty() || lengths.size() != line.size()) return {};
  if (line.size() == 1) return {line[0], 0};
  const std::size_t last = line.size() - 1;
  // Out of range distances land on the ends. drawMotionArrow relies on this when the space kept
  // for the head makes its distance negative.
  s = std::clamp(s, 0.0, lengths[last]);
  // Held to at least 1 so that k - 1 exists even for s = 0. With lengths 0, 10, 30 and s = 15, k
  // is 2 and u is (15 - 10) / 20 = 0.25.
  const std::size_t k =
      std::clamp<std::size_t>(std::size_t(std::lower_bound(lengths.begin(), lengths.end(), s) - lengths.begin()),
                              1, last);
  const double u = (s - lengths[k - 1]) / std::max(lengths[k] - lengths[k - 1], 1e-9);
  const V2 a = line[k - 1], b = line[k];
  return {{a.x + (b.x - a.x) * u, a.y + (b.y - a.y) * u}, std::atan2(b.y - a.y, b.x - a.x)};
}

void drawMotionArrow(const Json& params, double t, const ComponentCanvas& canvas) {
  const Kit& kit = canvas.world.kit;
  std::vector<V2> points;
  if (const Json* list = params.find("points"); list && list->isArray())
    for (const Json& p : list->items)
      if (p.isArray() && p.items.size() >= 2) points.push_back({entry(p.items[0]), entry(p.items[1])});
  if (points.size() < 2) return;

  const bool closed = isFlag(params, "closed", true);
  const std::vector<V2> line = splinePoints(points, closed, 16);
  std::vector<double> lengths(line.size(), 0);
  for (std::size_t k = 1; k < line.size(); ++k)
    lengths[k] = lengths[k - 1] + std::hypot(line[k].x - line[k - 1].x, line[k].y - line[k - 1].y);
  const double total = lengths.back();
  // Written as a negated test so that NaN is turned away along with a curve of no length.
  if (!(total > 0) || !std::isfinite(total)) return;

  // The slower of the clock and the "draw" dial decides. With "_t" at 0.4 and "seconds" at 0.8,
  // half the curve shows, unless "draw" is 0.3, which holds it at 0.3. Without "_t" the clock
  // counts as long finished.
  const double progress = std::clamp(std::min(numberParam(params, "_t", 1e9) /
                                                  std::max(numberParam(params, "seconds", 0.8), 0.05),
                                              numberParam(params, "draw", 1)),
                                     0.0, 1.0);
  const double drawn = progress * total;
  if (!(drawn > 0)) return;

  const std::string role = textParam(params, "role", "");
  const RGBA color = kit.fillMode == 1 || role.empty() ? kit.lineColor : canvas.roleColor(role, "shade");
  const std::string style = textParam(params, "style", "dashed");
  const double w = numberParam(params, "width", 7);
  const bool head = !isFlag(params, "head", false) && !closed;
  // The body stops 2.2 widths short of the tip, so its end lies under the head and does not poke
  // through the point. A closed curve has no tip and gets no head.
  const double e = head ? drawn - 2.2 * w : drawn;
  const double march = numberParam(params, "loop", 0) * t;

  if (style == "dotted") {
    const double spacing = 2.6 * w;
    // fmod keeps the sign of the march, so a backward march is lifted into 0 to spacing. At width
    // 10 the spacing is 26: a march of 60 starts the dots at 8, and -60 starts them at 18.
    double s = std::fmod(march, spacing);
    if (s < 0) s += spacing;
    if (!std::isfinite(s)) s = 0;
    auto dots = std::make_shared<Path>();
    for (int k = 0; s <= e && k < kMostDots; ++k, s += spacing) {
      const V2 c = curvePointAtLength(line, lengths, s).at;
      dots->addEllipse(c.x, c.y, 0.62 * w, 0.62 * w);
    }
    if (!dots->verbs.empty()) addFillOp(canvas, dots, color, 0.95, false);
  } else {
    auto body = std::make_shared<Path>();
    body->moveTo(line[0].x, line[0].y);
    // Whole samples go in up to e, then the exact point at e, so the end grows smoothly and does
    // not jump from sample to sample.
    for (std::size_t k = 1; k < line.size() && lengths[k] <= e; ++k) body->lineTo(line[k].x, line[k].y);
    const V2 end = curvePointAtLength(line, lengths, e).at;
    body->lineTo(end.x, end.y);
    if (style == "painted") {
      addStrokeOp(canvas, body, color, 1.6 * w, 0.9, 0, 0);
    } else if (!canvasFull(canvas)) {
      // The dash offset moves the pattern along the path: the dashes march.
      const double period = 5.4 * w;
      // The period must equal dashOn + dashOff (3.2 + 2.2 widths), or the pattern would jump where
      // the offset wraps. At width 10 a march of 60 gives -6, stored as 48.
      double offset = std::fmod(-march, period);
      if (offset < 0) offset += period;
      if (!std::isfinite(offset)) offset = 0;
      // This op goes straight onto the list, so the canvas's transform, opacity and tag have to be
      // copied by hand.
      DrawOp op;
      op.path = body;
      op.xf = canvas.transform;
      op.stroke = true;
      op.width = w;
      op.color = color;
      op.opacity = canvas.opacity;
      op.tag = canvas.tag;
      op.dashOn = 3.2 * w;
      op.dashOff = 2.2 * w;
      op.dashPhase = offset;
      canvas.list.ops.push_back(std::move(op));
    }
  }

  if (head && drawn > 3 * w) {
    const PointOnCurve tip = curvePointAtLength(line, lengths, drawn);
    const V2 d{std::cos(tip.heading), std::sin(tip.heading)}, n{-d.y, d.x};
    const bool painted = style == "painted";
    const double Lh = (painted ? 3.4 : 2.8) * w, hw = (painted ? 2.4 : 2.0) * w;
    const V2 p = tip.at;
    auto arrow = std::make_shared<Path>();
    arrow->moveTo(p.x, p.y);
    arrow->lineTo(p.x - Lh * d.x + hw * n.x, p.y - Lh * d.y + hw * n.y);
    // The back edge curves in towards the tip, because its control point sits at only 0.6 of the
    // head's length.
    arrow->quadTo(p.x - 0.6 * Lh * d.x, p.y - 0.6 * Lh * d.y, p.x - Lh * d.x - hw * n.x, p.y - Lh * d.y - hw * n.y);
    arrow->close();
    addFillOp(canvas, arrow, color, 0.95, false);
  }
}

}  // namespace sl
