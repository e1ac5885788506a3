// Where the drawing hand is: on the stroke under way, gliding or lifting
// between steps, coming in before the first and leaving after the last.
#include "film/frames/hand_pose.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "film/document/draw_plans.h"
#include "film/document/world.h"
#include "film/frames/draw_list.h"
#include "film/frames/layer_state.h"
#include "film/frames/layer_transform.h"
#include "film/frames/link_geometry.h"
#include "film/frames/position_expr.h"
#include "film/frames/role_color.h"
#include "film/vector/text_path.h"
#include "frame_math.h"

namespace sl {
namespace {

using frame_helpers::smooth;

// Matches the layer itself or something under it. The slash test keeps ids that merely share a
// beginning apart: id "cat" takes "cat" and "cat/tail" but not "catalog".
bool startsWithLayer(const std::string& target, const std::string& id) {
  return target == id || (target.size() > id.size() && target.compare(0, id.size(), id) == 0 && target[id.size()] == '/');
}

V2 alongRoute(const std::vector<V2>& route, const std::vector<double>& cumulative, double d) {
  return pointAtLength(route, cumulative, d);
}

// Puts the tip at fraction h of the link's route, with both ends evaluated at time t so the hand
// follows ends that move. It fails, leaving out untouched, when the link index is out of range, an
// end cannot be evaluated or the route has fewer than two points.
bool linkTip(const World& film, const DrawStep& step, double h, double t, V2& out) {
  if (std::size_t(step.link) >= film.links.size()) return false;
  const Link& link = film.links[std::size_t(step.link)];
  V2 a, b;
  if (!evalPositionExpr(film, link.from, t, a) || !evalPositionExpr(film, link.to, t, b)) return false;
  const std::vector<V2> route = routeLink(link, a, b);
  if (route.size() < 2) return false;
  std::vector<double> cumulative(route.size(), 0.0);
  for (std::size_t i = 1; i < route.size(); ++i)
    cumulative[i] = cumulative[i - 1] + std::hypot(route[i].x - route[i - 1].x, route[i].y - route[i - 1].y);
  const double length = cumulative.back();
  if (link.kind != "pipe") {
    out = alongRoute(route, cumulative, h * length);
    return true;
  }
  // A pipe is drawn as its two walls, one after the other.
  const double side = h < 0.5 ? -1.0 : 1.0;
  // Each half of h covers the full length of one wall: h = 0.25 is the middle of the first wall
  // and h = 0.75 the middle of the second, both with o = 0.5.
  const double o = h < 0.5 ? 2 * h : 2 * h - 1;
  const double w = isLivePipe(link) ? linkWidthAt(link, o) : (link.width > 0 ? link.width : 26.0);
  const V2 p = alongRoute(route, cumulative, o * length);
  // The direction comes from points 2 units either side of p, clamped to the route, so at the ends
  // it is one-sided. If the two points coincide, the direction falls back to the x axis rather
  // than dividing by zero.
  const V2 ahead = alongRoute(route, cumulative, std::min(o * length + 2, length));
  const V2 behind = alongRoute(route, cumulative, std::max(o * length - 2, 0.0));
  V2 d{ahead.x - behind.x, ahead.y - behind.y};
  const double n = std::hypot(d.x, d.y);
  d = n <= 1e-9 ? V2{1, 0} : V2{d.x / n, d.y / n};
  out = {p.x + side * (w / 2) * -d.y, p.y + side * (w / 2) * d.x};
  return true;
}

// Estimates where a character sits inside the layer's box from text widths, then wiggles the tip
// over it. The caller must have checked step.layer, which indexes film.layers here without a test.
bool characterTip(const World& film, const DrawStep& step, double h, double t, const DrawList* list, V2& out) {
  const Layer& l = film.layers[std::size_t(step.layer)];
  FilmBox box;
  const std::size_t li = std::size_t(step.layer);
  // The box in the draw list is preferred when the layer is shown and its box has width; otherwise
  // the layer's world box at t serves.
  if (list && li < list->layerBoxes.size() && list->layerBoxes[li].shown &&
      list->layerBoxes[li].maxX > list->layerBoxes[li].minX && film.layerShownAt(step.layer, t)) {
    const LayerBox& b = list->layerBoxes[li];
    box = {b.minX, b.minY, b.maxX, b.maxY, true};
    // While the layer is still appearing, the box is widened to take in the world box as well, so
    // character fractions are not measured against a narrower one.
    if (layerStateAt(film, l, t).appear < 1) {
      const FilmBox w = layerWorldBoxAt(film, step.layer, t);
      if (w.valid) {
        box.minX = std::min(box.minX, w.minX);
        box.maxX = std::max(box.maxX, w.maxX);
        if (w.maxY > w.minY) {
          box.minY = std::min(box.minY, w.minY);
          box.maxY = std::max(box.maxY, w.maxY);
        }
      }
    }
  } else {
    box = layerWorldBoxAt(film, step.layer, t);
  }
  // Byte offsets where UTF-8 characters begin; continuation bytes (10xxxxxx) are skipped.
  // step.index therefore counts characters, not bytes: "né" is three bytes but gives the offsets 0
  // and 1.
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < l.text.size(); ++i)
    if ((static_cast<unsigned char>(l.text[i]) & 0xC0) != 0x80) starts.push_back(i);
  if (starts.empty()) return false;
  const std::size_t k = std::size_t(std::clamp<long>(step.index, 0, long(starts.size()) - 1));
  const bool capitals = film.kit.upperCase && l.style != "note";
  const int font = film.layerFont(l);
  const double whole = std::max(measureTextWidth(l.text, font, l.size, capitals), 1e-6);
  const std::size_t endK = k + 1 < starts.size() ? starts[k + 1] : l.text.size();
  // wa and wb are the character's left and right edges as fractions of the whole line, measured
  // from text prefixes with the same font, size and capitals as the whole.
  const double wa = measureTextWidth(std::string_view(l.text).substr(0, starts[k]), font, l.size, capitals) / whole;
  const double wb = measureTextWidth(std::string_view(l.text).substr(0, endK), font, l.size, capitals) / whole;
  const double x0 = box.minX, y0 = box.minY, x1 = box.maxX, y1 = box.maxY;
  // The tip crosses the middle 70% of the character while making one and a half vertical waves,
  // whose phase shifts with k so neighbours differ. With wa = 0.2, wb = 0.4 and h = 0.5, x lies
  // 0.3 of the way across the box.
  out = {x0 + (wa + (wb - wa) * (0.7 * h + 0.15)) * (x1 - x0),
         y0 + (0.5 + 0.36 * std::sin(3 * std::numbers::pi * h + double(k))) * (y1 - y0)};
  return true;
}

// The drawing part with the depth-first number, parents before children.
const DPart* partNumbered(const std::vector<DPart>& parts, int number) {
  for (const DPart& p : parts) {
    if (p.index == number) return &p;
    if (const DPart* c = partNumbered(p.children, number)) return c;
  }
  return nullptr;
}

bool isKitRole(const World& film, const std::string& name) { return film.kit.roles.count(name) > 0; }

}  // namespace

// Describes the latest erase of the layer that has begun by t. The state stays active with
// progress 1 after the erase has run its length, so callers must look at progress to tell whether
// it is over.
EraseState eraseAt(const World& film, int layer, double t) {
  EraseState s;
  if (layer < 0 || std::size_t(layer) >= film.layers.size()) return s;
  const std::string& id = film.layers[std::size_t(layer)].id;
  const Action* found = nullptr;
  for (const Action& a : film.actions) {
    // Stopping here relies on film.actions being sorted by start; that order also makes the last
    // match the latest.
    if (a.start > t) break;
    if (a.verb == "erase" && startsWithLayer(a.target, id)) found = &a;
  }
  if (!found) return s;
  s.active = true;
  const double length = found->forSeconds > 0 ? found->forSeconds : 0.9;
  s.progress = std::clamp((t - found->start) / length, 0.0, 1.0);
  // The box is taken at the erase's start, not at t, so the swept area stays put while the erase
  // runs. It grows by 8% of its longer side: a 200 by 100 box gains 16 on each edge.
  const FilmBox b = layerWorldBoxAt(film, layer, found->start);
  const double grow = 0.08 * std::max(b.maxX - b.minX, b.maxY - b.minY);
  s.x0 = b.minX - grow;
  s.y0 = b.minY - grow;
  s.x1 = b.maxX + grow;
  s.y1 = b.maxY + grow;
  if (!b.valid) s.x0 = s.y0 = s.x1 = s.y1 = 0;
  if (!found->how.empty()) s.tool = found->how;
  else if (film.kit.drawing.tool == "marker") s.tool = "cloth";
  else if (film.kit.drawing.tool == "chalk") s.tool = "hand";
  else s.tool = "eraser";
  return s;
}

// Finds the tip for one step. progressTime decides how far along the step the hand is, while t
// decides where links and layers are, so a finished or coming step can be asked for its end or
// start on a layer that is moving now. A false result means there is no tip to use.
bool stepTipAt(const World& film, const DrawStep& step, double progressTime, double t, const DrawList* list, V2& out) {
  const double h = std::clamp((progressTime - step.start) / std::max(step.end - step.start, 1e-6), 0.0, 1.0);
  if (step.link >= 0) return linkTip(film, step, h, t, out);
  if (step.layer < 0 || std::size_t(step.layer) >= film.layers.size()) return false;
  if (step.kind == 7) {
    // The small nudge makes an erase starting exactly at progressTime count as begun despite
    // rounding.
    const EraseState s = eraseAt(film, step.layer, progressTime + 1e-6);
    if (!s.active) return false;
    // Six up-and-down rubs while moving left to right. The x offset runs against q, which slants
    // the rubs, and y stays between 8% and 92% of the height.
    const double p = s.progress, height = s.y1 - s.y0, q = std::sin(12 * std::numbers::pi * p);
    out = {s.x0 + (s.x1 - s.x0) * p - 0.12 * height * q, s.y0 + (0.5 - 0.42 * q) * height};
    return true;
  }
  if (step.kind == 9 || step.kind == 8) {
    const FilmBox b = layerWorldBoxAt(film, step.layer, t);
    if (step.kind == 9) {
      // Three loops that drift down the box as h goes from 0 to 1.
      const double a = 6 * std::numbers::pi * h;
      out = {(b.minX + b.maxX) / 2 + 0.42 * (b.maxX - b.minX) * std::sin(a),
             b.minY + (0.08 + 0.84 * h) * (b.maxY - b.minY) + 0.06 * (b.maxY - b.minY) * std::cos(a)};
    } else {
      // Seven side-to-side sweeps, descending from 36% of the height above the centre to 36% below
      // it.
      const double q = 0.36 * (b.maxY - b.minY);
      out = {(b.minX + b.maxX) / 2 + 0.36 * (b.maxX - b.minX) * std::sin(14 * std::numbers::pi * h),
             (b.minY + b.maxY) / 2 - q + 2 * q * h};
    }
    return true;
  }
  if (step.kind == 5) return characterTip(film, step, h, t, list, out);
  const DLayerPlan* plan = planOf(film, step.layer);
  if (!plan || step.part < 0 || std::size_t(step.part) >= plan->strokes.size()) return false;
  const PlanStroke& stroke = plan->strokes[std::size_t(step.part)];
  if (stroke.points.empty()) return false;
  // Blends 40% steady speed with 60% smoothstep, so the hand slows near the ends of a stroke
  // without stopping there. h = 0.25 gives about 0.19, and 0 and 1 map to themselves.
  const double e = 0.4 * h + 0.6 * (3 - 2 * h) * h * h;
  const V2 p = stroke.cumulative.size() == stroke.points.size()
                   ? pointAtLength(stroke.points, stroke.cumulative, e * stroke.length)
                   : stroke.points.front();
  // Plan points are in the drawing's own coordinates; the layer's transform at t brings them into
  // the film.
  out = layerTransformAt(film, step.layer, t, true, nullptr).apply(p);
  return true;
}

// Picks the colour the tool should show for a step: the link's role, then the text colour for text
// layers, then the stroke's own part, ending at the kit's line colour.
RGBA stepInkColor(const World& film, const DrawStep& step) {
  const Kit& kit = film.kit;
  if (step.link >= 0 && std::size_t(step.link) < film.links.size()) {
    const Link& link = film.links[std::size_t(step.link)];
    return link.role.empty() ? kit.lineColor : resolveRoleColor(film, link.role, "shade", true);
  }
  if (step.layer < 0 || std::size_t(step.layer) >= film.layers.size()) return kit.lineColor;
  const Layer& l = film.layers[std::size_t(step.layer)];
  if (!l.text.empty()) {
    if (!l.role.empty()) return resolveRoleColor(film, l.role, "shade", false);
    // A negative alpha marks the kit's text colour as unset, so the ink colour stands in.
    return kit.text.a >= 0 ? kit.text : kit.ink;
  }
  const std::string drawInk = l.drawOn ? l.drawOn->ink : std::string();
  std::string role = !drawInk.empty() ? drawInk : !l.role.empty() ? l.role : "neutral";
  const DLayerPlan* plan = planOf(film, step.layer);
  if (plan && step.part >= 0 && std::size_t(step.part) < plan->strokes.size()) {
    const PlanStroke& stroke = plan->strokes[std::size_t(step.part)];
    const auto d = film.drawings.find(l.draw);
    const DPart* part = d == film.drawings.end() ? nullptr : partNumbered(d->second.parts, stroke.part);
    if (part) {
      if (!part->role.empty()) role = part->role;
      // Layer overrides beat the part's own role. A key covers the named part and parts below it
      // by path, and the last matching entry wins, so the order of l.roles matters.
      for (const auto& [key, value] : l.roles)
        if (key == part->name || (part->name.size() > key.size() && part->name.compare(0, key.size(), key) == 0 &&
                                  part->name[key.size()] == '/'))
          role = value;
      const std::string& s = part->stroke;
      // Line strokes, absent strokes and strokes of kind 4 skip the tone lookup and use the line
      // colour rules below, still with the role found above.
      if (!(s == "line" || s == "none" || stroke.kind == 4)) {
        if (s == "body" || s == "shade" || s == "light" || s == "accent" || s == "ink" || s == "deduv")
          return resolveRoleColor(film, role, s, true);
        if (isKitRole(film, s)) return resolveRoleColor(film, s, "shade", true);
      }
    }
  }
  if (kit.lineTone > 0 || !drawInk.empty()) return resolveRoleColor(film, role, "line", true);
  return kit.lineColor;
}

// Chooses one of three cases: on a step, between two steps, or before the first or after the last.
// finish ends up as the step that lends its ink, layer and erasing flag.
HandPose handPoseAt(const World& film, double t, const DrawList* list) {
  HandPose pose;
  if (!film.kit.drawing.on || !film.drawPlans || film.drawPlans->steps.empty()) return pose;
  const std::vector<DrawStep>& steps = film.drawPlans->steps;
  const DrawStep *active = nullptr, *previous = nullptr, *next = nullptr;
  // Of overlapping steps the one that started last is active, with ties going to the later entry.
  // next is the first entry starting after t, so it is the nearest only if the steps are sorted by
  // start.
  for (const DrawStep& s : steps) {
    if (s.start <= t && t <= s.end && (!active || s.start >= active->start)) active = &s;
    if (s.end < t && (!previous || s.end >= previous->end)) previous = &s;
    if (!next && s.start > t) next = &s;
  }
  const DrawStep* finish = nullptr;
  if (active) {
    if (!stepTipAt(film, *active, t, t, list, pose.tip)) return pose;
    pose.shown = pose.drawing = true;
    pose.hover = 0;
    pose.lift = 0;
    finish = active;
  } else if (previous && next) {
    const double gap = next->start - previous->end;
    const double u = std::clamp((t - previous->end) / std::max(gap, 1e-6), 0.0, 1.0);
    V2 a, b;
    if (!stepTipAt(film, *previous, previous->end, t, list, a)) a = {0, 0};
    if (!stepTipAt(film, *next, next->start, t, list, b)) b = a;
    const double k = smooth(u);
    pose.tip = {a.x + (b.x - a.x) * k, a.y + (b.y - a.y) * k};
    double v = 0;
    // Only gaps over 1.1 seconds lift the hand away: up over 0.45 seconds, down over the last 0.5.
    // Those add up to 0.95, so a full lift is reached in between. In a 2 second gap, v is 0.5 at
    // 0.225 and again at 1.75 seconds.
    if (gap > 1.1) v = std::min({2 * (next->start - t), (t - previous->end) / 0.45, 1.0});
    pose.lift = smooth(v);
    // A small arc carries the tool over the surface, flatter for gaps under a quarter second: a
    // 0.1 second gap peaks at 4.8 instead of 12. A full lift adds 60.
    pose.hover = 12 * std::sin(std::numbers::pi * u) * std::min(4 * gap, 1.0) + 60 * pose.lift;
    pose.shown = true;
    finish = u < 0.5 ? previous : next;
  } else if (next || previous) {
    const DrawStep* s = next ? next : previous;
    const double at = next ? next->start : previous->end;
    if (!stepTipAt(film, *s, at, t, list, pose.tip)) return pose;
    // The hand comes in during the half second before the first step and leaves in the half second
    // after the last. Outside that, lift is 1 and the hand is not shown.
    const double v = std::clamp(next ? 2 * (next->start - t) : 2 * (t - previous->end), 0.0, 1.0);
    pose.lift = smooth(v);
    pose.hover = 60 * pose.lift;
    pose.shown = pose.lift < 0.999;
    finish = s;
  } else {
    return pose;
  }
  pose.erasing = finish->kind == 7;
  pose.ink = stepInkColor(film, *finish);
  // For a step of kind 8 the ink comes from the recolor action that starts with it, matched by
  // time within rounding.
  if (finish->kind == 8 && finish->layer >= 0 && std::size_t(finish->layer) < film.layers.size()) {
    const std::string& id = film.layers[std::size_t(finish->layer)].id;
    for (const Action& a : film.actions)
      if (a.verb == "recolor" && std::fabs(a.start - finish->start) <= 1e-9 && a.target.compare(0, id.size(), id) == 0)
        pose.ink = resolveRoleColor(film, a.toText, "shade", true);
  }
  pose.layer = finish->layer;
  return pose;
}

}  // namespace sl
