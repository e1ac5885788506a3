// A drawing part's strokes from its layer's draw-on plan; see
// part_plan_paint.h.
#include "part_plan_paint.h"

#include <algorithm>

#include "film/document/draw_plans.h"
#include "film/document/world.h"
#include "film/frames/drawing_parts_painter.h"
#include "film/frames/layer_painter.h"
#include "film/frames/line_media.h"
#include "film/frames/role_color.h"
#include "film/frames/stroke_draw_on.h"
#include "film_lookups.h"

namespace sl {

namespace {

using frame_helpers::drawingOn;

// The layer's draw-on ink replaces the role colour only for parts whose stroke is "line"; a part
// with another stroke key keeps its own.
RGBA outlineColor(const PaintContext& context, const DPart& part, const std::string& role, const LayerState& state,
                  int layer, double t) {
  const World& film = context.world;
  const Layer& l = film.layers[std::size_t(layer)];
  if (l.drawOn && !l.drawOn->ink.empty() && part.stroke == "line")
    return resolveRoleColor(film, l.drawOn->ink, "line", true);
  // A part with stroke "none" comes here when it has no fill either, and is then coloured by the
  // "line" key.
  return partColor(context, role, state, part.name, t, part.stroke == "none" ? "line" : part.stroke, true);
}

// Appends the hatch or scribble lines, either as one op for the whole fill or as one op per line.
// fillStrokes must not be empty, since the media weight is read from its first stroke.
void drawFillLines(const PaintContext& context, const DPart& part, const PartPlan& entry, const Affine& m,
                   const std::string& role, const LayerState& state, double alpha, double progress, int layer,
                   double t, double s) {
  const World& film = context.world;
  const DLayerPlan& plan = *planOf(film, layer);
  const bool scribble = entry.fillKind == 4;
  const std::string key = scribble ? (part.fill == "none" || part.fill == "body" ? "shade" : part.fill)
                                   : (part.stroke == "none" ? "line" : part.stroke);
  const RGBA color = partColor(context, role, state, part.name, t, key, true);
  const double lw = std::max(film.kit.lineWidth, 1.5);
  // Divided by m's scale because the op carries m as its transform: with a line width of 2 and a
  // scale of 2, a scribble gets 2.6 * 2 / 2 = 2.6 in the part's units.
  const double width = (scribble ? 2.6 : 0.6) * lw / s;
  const double q = scribble ? 0.62 : 0.85;
  const double media = plan.strokes[std::size_t(entry.fillStrokes.front())].weight;
  const bool on = drawingOn(state);
  // Outside a draw-on the progress argument is ignored and the lines count as complete.
  const double p = on ? progress : 1.0;
  const bool allEnded = std::all_of(entry.fillStrokes.begin(), entry.fillStrokes.end(),
                                    [&](int k) { return plan.strokes[std::size_t(k)].end <= p; });
  auto emit = [&](const std::shared_ptr<const Path>& path, double k, double length) {
    DrawOp op;
    op.path = path;
    op.xf = m;
    op.stroke = true;
    op.width = width;
    op.tag = layer;
    op.color = color;
    op.opacity = alpha * part.opacity * q;
    op.markBody = true;
    // Only a partly drawn line is dashed, so the whole-fill call below can pass a length of 0.
    if (k < 1) dashToFraction(op, k, length);
    applyLineMedia(film, &entry, op, media);
    context.list.ops.push_back(op);
  };
  if ((!on || allEnded) && entry.fillPath) {
    emit(entry.fillPath, 1, 0);  // one op for every line once they are all drawn
    return;
  }
  for (const int index : entry.fillStrokes) {
    const PlanStroke& stroke = plan.strokes[std::size_t(index)];
    // With start 0.2, end 0.6 and p 0.3, k is 0.25. The floor on the span avoids a division by
    // zero for a stroke that starts and ends at once.
    const double k = std::clamp((p - stroke.start) / std::max(stroke.end - stroke.start, 1e-6), 0.0, 1.0);
    if (k <= 0) continue;
    emit(stroke.path, k, stroke.pathLength);
  }
}

}  // namespace

const PartPlan* planEntryOf(const PaintContext& context, int layer, const DPart& part) {
  if (!context.world.kit.drawing.on || layer < 0) return nullptr;
  const DLayerPlan* plan = planOf(context.world, layer);
  if (!plan || part.index < 0 || std::size_t(part.index) >= plan->parts.size()) return nullptr;
  const PartPlan& entry = plan->parts[std::size_t(part.index)];
  return entry.valid ? &entry : nullptr;
}

// entry must come from planEntryOf for this same layer: its stroke indices point into that layer's
// plan.
void drawPartPlanStrokes(const PaintContext& context, const DPart& part, const PartPlan& entry, const Affine& m,
                         const std::string& role, const LayerState& state, double alpha, double progress, int layer,
                         double t, double width) {
  const World& film = context.world;
  const DLayerPlan& plan = *planOf(film, layer);
  // The floor keeps the width divisions below finite when the transform has collapsed to scale 0.
  const double s = std::max(m.scaleFactor(), 1e-9);
  // A part with a fill but no outline gets no strokes here, yet its fill lines below are still
  // added.
  if (width > 0 && (part.stroke != "none" || part.fill == "none")) {
    const bool on = drawingOn(state);
    const StrokeContext strokes{context, on,   on ? progress : 1.0, layer, outlineColor(context, part, role, state, layer, t),
                                alpha,   part, &entry};
    // A part with neither fill nor outline still shows its plan strokes.
    if (part.stroke != "none") {
      const Affine sketched = m * entry.constructionXf;
      for (const int k : entry.constructionStrokes)
        drawPlanStroke(strokes, plan.strokes[std::size_t(k)], sketched, 0.6 * width / s,
                       0.55 * film.kit.drawing.construction, 0.3);
    }
    for (const int k : entry.mainStrokes) drawPlanStroke(strokes, plan.strokes[std::size_t(k)], m, width / s, 1, 1);
  }
  // The emptiness check meets drawFillLines' need for a first stroke.
  if ((entry.fillKind == 3 || entry.fillKind == 4) && !entry.fillStrokes.empty())
    drawFillLines(context, part, entry, m, role, state, alpha, progress, layer, t, s);
}

}  // namespace sl
