// Draw-on plans and draw steps of a film; see draw_steps.h.
#include "film/frames/draw_steps.h"

#include <algorithm>
#include <memory>

#include "film/document/film_small.h"
#include "film/document/world.h"
#include "film/frames/frame_hooks.h"
#include "film/frames/layer_plan.h"
#include "film/frames/layer_state.h"
#include "film_lookups.h"

namespace sl {

namespace {

// Null when the layer names no drawing or one the film lacks; otherwise it points into the film's
// own map.
const Drawing* drawingOf(const World& film, const Layer& layer) {
  if (layer.draw.empty()) return nullptr;
  const auto at = film.drawings.find(layer.draw);
  return at == film.drawings.end() ? nullptr : &at->second;
}

using frame_helpers::layerNamed;
using frame_helpers::forOr;

// Reads plans by layer index, so the plans must be built first. A target that is no layer may
// still be a link, which gets one step unless it fades in or is of kind air. Styles that match no
// branch below add no steps.
void appearSteps(const World& film, const DrawPlans& plans, const Action& a, std::vector<DrawStep>& steps) {
  const int index = layerNamed(film, a.target);
  if (index < 0) {
    const auto link = film.linkIndex.find(a.target);
    if (link == film.linkIndex.end() || a.how == "fade") return;
    if (film.links[std::size_t(link->second)].kind == "air") return;
    DrawStep s;
    s.start = a.start;
    s.end = a.start + forOr(a, std::max(2 * film.kit.appearSeconds, 0.8));
    s.kind = 6;
    s.link = link->second;
    steps.push_back(s);
    return;
  }
  const Layer& layer = film.layers[std::size_t(index)];
  if (layer.hidden) return;
  const std::string& style = a.how.empty() ? film.kit.appear : a.how;
  const DLayerPlan* plan = plans.layers[std::size_t(index)].get();
  const Drawing* drawing = drawingOf(film, layer);
  if (plan && style == "draw") {
    // Stroke times are shares of the span, so a duration on the action stretches the whole plan.
    // From 3 over 2 seconds, a stroke from 0.25 to 0.5 runs from 3.5 to 4.
    const double span = forOr(a, plan->duration);
    for (std::size_t k = 0; k < plan->strokes.size(); ++k) {
      const PlanStroke& stroke = plan->strokes[k];
      DrawStep s;
      s.start = a.start + span * stroke.start;
      s.end = a.start + span * stroke.end;
      s.layer = index;
      s.part = int(k);
      s.kind = stroke.kind;
      s.weight = stroke.weight;
      steps.push_back(s);
    }
  } else if (!plan && drawing && !drawing->rig.empty() && style == "draw") {
    DrawStep s;
    s.start = a.start;
    s.end = a.start + forOr(a, std::max(2 * film.kit.appearSeconds, 0.9));
    s.layer = index;
    s.kind = 9;
    steps.push_back(s);
  } else if (!layer.text.empty() && a.how == "write") {
    const double span = forOr(a, textWriteDuration(film, layer));
    std::vector<unsigned char> firsts;  // the first byte of each character
    // UTF-8 continuation bytes are skipped, so an accented letter of two bytes takes one turn, not
    // two.
    for (const char c : layer.text)
      if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) firsts.push_back(static_cast<unsigned char>(c));
    const int n = int(firsts.size());
    const double d = n >= 2 ? n : 1;
    for (int c = 0; c < n; ++c) {
      // A space adds no step but keeps its index and its share of the time, so the writing pauses
      // there.
      if (firsts[std::size_t(c)] == ' ') continue;
      DrawStep s;
      s.start = a.start + c * span / d;
      // Each character leaves the last 0.08 of its turn free. With four characters from 1 over 2
      // seconds, the second runs from 1.5 to 1.96.
      s.end = a.start + (c + 0.92) * span / d;
      s.layer = index;
      s.kind = 5;
      s.index = c;
      s.count = n;
      steps.push_back(s);
    }
  }
}

// Recolours and erases name a layer, or a part of one after '/' (or '.',
// as the layer states read them).
void layerStep(const World& film, const Action& a, int kind, double fallback, double weight,
               std::vector<DrawStep>& steps) {
  int index = layerNamed(film, a.target);
  // The full name is tried first, so a layer whose id itself contains a separator is still found
  // before the name is cut.
  if (index < 0) index = layerNamed(film, refHead(a.target));
  if (index < 0) return;
  DrawStep s;
  s.start = a.start;
  s.end = a.start + forOr(a, fallback);
  s.layer = index;
  s.kind = kind;
  s.weight = weight;
  steps.push_back(s);
}

}  // namespace

// Builds the plans first, one slot per layer with null where there is none, then the steps that
// look them up. Layers with text or a rigged drawing get no plan.
void buildDrawPlans(World& film) {
  auto plans = std::make_shared<DrawPlans>();
  plans->layers.resize(film.layers.size());
  for (std::size_t i = 0; i < film.layers.size(); ++i) {
    const Layer& layer = film.layers[i];
    const Drawing* drawing = drawingOf(film, layer);
    if (drawing && layer.text.empty() && drawing->rig.empty())
      plans->layers[i] = buildLayerPlan(film, layer, *drawing);
  }
  std::vector<DrawStep>& steps = plans->steps;
  for (const Action& a : film.actions)
    if (a.verb == "appear") appearSteps(film, *plans, a, steps);
  for (const Action& a : film.actions)
    if (a.verb == "recolor" && (a.how == "scribble" || a.how == "draw")) layerStep(film, a, 8, 0.5, 0.8, steps);
  for (const Action& a : film.actions)
    if (a.verb == "erase") layerStep(film, a, 7, 0.9, 1.0, steps);
  // Stable, so steps with equal starts keep the order they were added in: appears, then recolours,
  // then erases.
  std::stable_sort(steps.begin(), steps.end(), [](const DrawStep& x, const DrawStep& y) { return x.start < y.start; });
  // Handed over only when complete, so an exception on the way leaves the film's earlier plans in
  // place.
  film.drawPlans = std::move(plans);
}

// Gives -1 for a layer without a plan, which keeps it apart from a plan of zero length.
double drawPlanTotal(const World& film, int layer) {
  const DLayerPlan* plan = planOf(film, layer);
  return plan ? plan->duration : -1;
}

}  // namespace sl
