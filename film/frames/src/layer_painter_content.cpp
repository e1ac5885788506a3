// The layer painter's content step; see layer_painter_content.h.
#include "layer_painter_content.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "film/document/world.h"
#include "film/frames/component_canvas.h"
#include "film/frames/drawing_parts_painter.h"
#include "film/frames/frame_hooks.h"
#include "film/frames/layer_clock.h"
#include "film/frames/layer_paint_hooks.h"
#include "film/frames/layer_painter.h"
#include "film/frames/position_expr.h"
#include "film/frames/role_color.h"
#include "film_lookups.h"

namespace sl {

namespace {

using frame_helpers::stateOf;

// These components play from their own appear rather than from the film's clock.
bool playsFromAppear(std::string_view name) {
  static constexpr std::array<std::string_view, 7> kNames = {"burst", "stream", "motion-arrow", "clock",
                                                             "heap",  "pop-word", "water"};
  return std::find(kNames.begin(), kNames.end(), name) != kNames.end();
}

// Searches depth first: a part's own spin comes before its children's, and a child's before the
// next sibling's. Zero means that nothing in the tree spins.
double firstSpin(const std::vector<DPart>& parts) {
  for (const DPart& p : parts) {
    if (p.spin != 0) return p.spin;
    const double below = firstSpin(p.children);
    if (below != 0) return below;
  }
  return 0;
}

}  // namespace

// Components outside the playsFromAppear list get quantized film time and the layer's appear
// progress. Listed ones get the raw time with progress fixed at 1, and their timing goes into the
// extra dials set below.
ComponentCall componentCall(const PaintContext& context, int i, const Affine& transform) {
  const World& film = context.world;
  const Layer& l = film.layers[std::size_t(i)];
  const LayerState& s = stateOf(context, i);
  const double t = context.time;
  ComponentCall call;
  call.params = s.dials;
  if (!playsFromAppear(l.component)) {
    call.t = quantizeTime(film, t);
    call.progress = s.appear;
    return call;
  }
  call.t = t;
  call.progress = 1.0;
  Json& p = call.params;
  if (!p.isObject()) p = Json::object();

  // The latest appear at or before t wins: appears at 2 and 7 give a "_t" of 2 at time 9. With
  // none so far, "_t" is the film time itself. The early break relies on actions sorted by start.
  double shown = 0;
  for (const Action& a : film.actions) {
    if (a.start > t) break;
    if (a.verb == "appear" && a.target == l.id) shown = a.start;
  }
  p.set("_t", Json(t - shown));

  // The film reader fills a missing "role" dial with "": that is no role either.
  if (const Json* role = p.find("role"); !l.role.empty() && (!role || (role->isString() && role->text.empty())))
    p.set("role", Json(l.role));

  // The beat dial names another layer. "_beat" is that layer's local time multiplied by its
  // drawing's first spin, or by 60 if nothing spins. The sign is dropped, so time 2 at spin -90
  // gives 180. An unknown layer sets no "_beat".
  if (const Json* beat = p.find("beat"); beat && beat->isString() && !beat->text.empty()) {
    const auto other = film.layerIndex.find(beat->text);
    if (other != film.layerIndex.end()) {
      double rate = 60;
      const Layer& ol = film.layers[std::size_t(other->second)];
      const auto d = film.drawings.find(ol.draw);
      if (d != film.drawings.end()) {
        const double spin = firstSpin(d->second.parts);
        if (spin != 0) rate = spin;
      }
      p.set("_beat", Json(std::fabs(layerLocalTime(film, other->second, t) * rate)));
    }
  }

  // Turns the position expression into fractions of the component's box: the point goes back
  // through the layer transform and is divided by the box, so local x 50 in a box 200 wide becomes
  // 0.25. A failed expression or a box without area leaves an empty array in place of the text.
  if (const Json* from = p.find("from"); from && from->isString()) {
    const V2 box = componentBox(l.component, p);
    V2 q;
    Json placed = Json::array();
    if (evalPositionExpr(film, from->text, t, q) && box.x > 0 && box.y > 0) {
      const V2 local = transform.inverse().apply(q);
      placed.items.push_back(Json(local.x / box.x));
      placed.items.push_back(Json(local.y / box.y));
    }
    p.set("from", placed);
  }
  return call;
}

void paintDrawingLayer(const LayerPaintInputs& in, int i, const Affine& m, double alpha, double progress,
                       std::size_t firstOp) {
  const World& film = in.world;
  const Layer& l = film.layers[std::size_t(i)];
  const auto found = film.drawings.find(l.draw);
  if (found == film.drawings.end()) return;
  const Drawing& d = found->second;
  const PaintContext& context = in.context;
  const LayerState& s = stateOf(context, i);
  const std::string role = l.role.empty() ? "neutral" : l.role;
  if (!d.rig.empty()) {
    drawDrawnFigure(context, i, d, m, role, s, alpha, progress, in.t);
  } else {
    // The figure is drawn in two calls, one before the parts and one after them, so the order of
    // these three steps decides what overlaps what.
    if (l.character && l.arms) drawSimpleFigure(context, i, d, m, role, s, alpha, in.t, true, true);
    for (const DPart& part : d.parts) drawParts(context, part, m, role, s, alpha, progress, i, l.roles, in.t);
    if (l.character) {
      // The face and limbs come in over the last 40 % of a draw-on.
      const double k = progress == 1.0 ? 1.0 : std::clamp((progress - 0.6) / 0.4, 0.0, 1.0);
      drawSimpleFigure(context, i, d, m, role, s, alpha * k, in.t, false, false);
    }
  }
  // Layers behind the page sit back in a tinted film.
  if (in.kit.fillMode == 1 && l.depth < 0) {
    // Must run last, since it takes every op from firstOp to the list's end as this layer's. The
    // factors multiply: opacity 0.8 becomes 0.48 for a stroke and 0.4 for a fill.
    for (std::size_t k = firstOp; k < in.list.ops.size(); ++k) {
      DrawOp& op = in.list.ops[k];
      if (op.stroke) {
        op.opacity *= 0.6;
        op.width *= 0.8;
      } else {
        op.opacity *= 0.5;
      }
    }
  }
}

void paintComponentLayer(const LayerPaintInputs& in, int i, const Affine& m, double alpha) {
  const World& film = in.world;
  const Layer& l = film.layers[std::size_t(i)];
  const ComponentCall call = componentCall(in.context, i, m);
  const std::string layerRole = l.role;
  ComponentCanvas canvas{film, in.list, i, alpha, m,
                         [&film, layerRole](const std::string& role, const std::string& part) {
                           return resolveRoleColor(film, role.empty() ? layerRole : role, part, false);
                         }};
  drawComponent(l.component, call.params, call.t, canvas);
}

}  // namespace sl
