/*
 * Turns a layer's state into the matrix that maps its own box onto the film, and measures boxes,
 * centres and heights with it. layerTransformAt checks the index and hands over to transformAt,
 * which takes the state from the caller's list or from layerStateAt, builds the matrix and climbs
 * through the parents. The world box and the centre come from the same matrix, so they follow the
 * drawn layer. Since layerStateAt can ask for transforms in turn, the render state's depth
 * counters matter here too.
 */
#include "film/frames/layer_transform.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "film/document/world.h"
#include "film/frames/frame_hooks.h"
#include "film/frames/layer_state.h"
#include "film/frames/render_state.h"
#include "film_lookups.h"

namespace sl {

namespace {

using frame_helpers::kMaxParentSteps;
using frame_helpers::validLayer;

// The animated turn and the layer's own: a far one of them still turns, and
// their sum stays finite.
double turnSum(double animated, double own) { return farTurnReduced(animated) + farTurnReduced(own); }

// Null for a layer without a component, which tells layerStateAt to copy no dials.
const Json* layerDials(const Layer& l) { return l.component.empty() ? nullptr : &l.dials; }

void widenBox(FilmBox& box, V2 p) {
  box.minX = std::min(box.minX, p.x);
  box.minY = std::min(box.minY, p.y);
  box.maxX = std::max(box.maxX, p.x);
  box.maxY = std::max(box.maxY, p.y);
}

// A horizon at or below -1e8 stands for none.
bool hasHorizon(const World& film) { return film.horizon > -1e8; }

bool isFigure(const World& film, const Layer& l) {
  if (l.draw.empty()) return false;
  const auto d = film.drawings.find(l.draw);
  return d != film.drawings.end() && !d->second.rig.empty();
}

// Indexes the film unchecked, so the layer must be valid. A given list of states takes the place
// of computing them; with neither a list nor live, the layer is placed at rest.
Affine transformAt(const World& film, int layer, double t, bool live, const std::vector<LayerState>* states,
                   int steps) {
  const Layer& l = film.layers[std::size_t(layer)];
  if (live) {
    Affine grip;
    // A grip gives the whole placement, so state, hinge and parent are all passed over.
    if (gripTransformAt(film, layer, t, grip)) return grip;
  }
  LayerState state;
  bool hasState = false;
  if (states) {
    if (std::size_t(layer) < states->size()) {
      state = (*states)[std::size_t(layer)];
      hasState = true;
    }
  } else if (live) {
    state = layerStateAt(film, l, t, layerDials(l));
    hasState = true;
  }
  const LayerState* st = hasState ? &state : nullptr;
  if (!hasState) state.scale = 1;  // without a state: no offset, turn or scale
  const LocalBox b = layerBounds(film, l, st);
  // Size fit times animated scale: a size of 200 over a box 100 wide, scaled by 1.5, gives 3.
  const double c = layerSizeScale(film, l, st) * state.scale;
  const double sx = l.flip ? -c : c;
  // Read from right to left: the box's centre goes to the origin, is scaled and mirrored, turned,
  // then moved into place. Any other order would turn or scale the layer about a corner.
  Affine m = Affine::translation(l.x + state.dx, l.y + state.dy) * Affine::rotation(turnSum(state.turn, l.turn)) *
             Affine::scaling(sx, c) * Affine::translation(-(b.x0 + b.w / 2), -(b.y0 + b.h / 2));

  // The state's turn swings the layer about its hinge instead of its centre.
  if (l.hingeGiven && hasState && state.turn != 0) {
    // From the box's centre to the hinge, in film units. The hinge is given in fractions of the
    // box, so (0.5, 0) on a box 100 high at scale 1 gives (0, -50).
    const V2 h{(l.hingeX - 0.5) * b.w * sx, (l.hingeY - 0.5) * b.h * c};
    const V2 g = Affine::rotation(l.turn).apply(h);
    const V2 k = Affine::rotation(turnSum(state.turn, l.turn)).apply(h);
    // Moves the hinge back from where the full turn puts it to where the layer's own turn alone
    // has it, so it stays fixed while the layer swings.
    m = Affine::translation(g.x - k.x, g.y - k.y) * m;
  }

  const bool stage = renderState().stageMode;
  // The step limit ends a chain of parents that runs in a ring; the last layer reached is placed
  // as if it had none.
  const bool parented = l.parentIndex >= 0 && validLayer(film, l.parentIndex) && steps < kMaxParentSteps;

  // Figures grow as they come down the picture towards the viewer.
  if (hasHorizon(film) && !parented && l.depthScale && !stage && isFigure(film, l)) {
    const double rest = l.y + b.h * c / 2;
    const double feet = rest + state.dy;
    // With the horizon at 100 and feet that rest at 500, feet at 300 give 200 / 400, half size.
    // The floor of 1 keeps the divisor positive for a figure that rests on or above the horizon.
    const double k = std::clamp((feet - film.horizon) / std::max(rest - film.horizon, 1.0), 0.12, 1.6);
    if (std::fabs(k - 1) > 1e-6) {
      const double fx = l.x + state.dx;
      // Scaled about the feet, so they stay where the state put them.
      m = Affine::translation(fx, feet) * Affine::scaling(k, k) * Affine::translation(-fx, -feet) * m;
    }
  }

  if (!parented) {
    if (!l.lie || stage) return m;
    // Laid flat on the ground: squashed, turned over, bottom edge on the
    // ground line moved by the layer's depth.
    const double depthB = l.zGiven ? l.z : -l.depth * film.kit.depthUnit;
    const double bottom = m.apply({b.x0 + b.w / 2, b.y0 + b.h}).y;
    // Chosen so that the squash cancels the old bottom edge: it lands at ground - 0.22 * depthB,
    // which is 578 for a ground of 600 and a depth of 100.
    const double ty = film.ground - 0.22 * depthB + 0.22 * bottom;
    return Affine::translation(0, ty) * Affine{1, 0, 0, -0.22, 0, 0} * m;
  }

  // "at" is an offset from the parent's centre, turned by the parent's own
  // turn and scaled by the parent's scale without its size fit.
  const int pi = l.parentIndex;
  const Layer& parent = film.layers[std::size_t(pi)];
  const Affine p = transformAt(film, pi, t, live, states, steps + 1);
  const LayerState* ps = states && std::size_t(pi) < states->size() ? &(*states)[std::size_t(pi)] : nullptr;
  const LocalBox pb = layerBounds(film, parent, ps);
  const V2 pc = p.apply({pb.x0 + pb.w / 2, pb.y0 + pb.h / 2});
  // Divides the parent's size fit back out: a parent fitted by 2 and animated to 1.5 has a factor
  // of 3 and passes on 1.5.
  const double s = p.scaleFactor() / std::max(layerSizeScale(film, parent, nullptr), 1e-9);
  return Affine::translation(pc.x, pc.y) * Affine::rotation(parent.turn) * Affine::scaling(s, s) * m;
}

void anchorIn(const std::vector<DPart>& parts, const Affine& m, std::string_view name, FilmBox& box, bool& found,
              int depth) {
  if (depth > 256) return;  // part trees are far shallower
  for (const DPart& part : parts) {
    const Affine pm = m * part.xform;
    const std::string_view pn = part.name;
    // "leaf" matches "leaf" and "leaf/tip" but not "leafy". An empty name matches each part.
    const bool match = name.empty() || pn == name ||
                       (pn.size() > name.size() && pn.substr(0, name.size()) == name && pn[name.size()] == '/');
    if (match && part.path) {
      const PathBounds pbx = part.path->bounds(pm);
      // A path without points has no extent and must not widen the box.
      if (!part.path->points.empty()) {
        widenBox(box, {pbx.minX, pbx.minY});
        widenBox(box, {pbx.maxX, pbx.maxY});
        found = true;
      }
    }
    // Below a match the name is emptied, so the whole subtree counts; below other parts the search
    // goes on.
    anchorIn(part.children, pm, match && !name.empty() ? std::string_view() : name, box, found, depth + 1);
  }
}

}  // namespace

double letteredTextSize(const World& film, const Layer& l) {
  return std::clamp(l.size, -kMostLetterSize, kMostLetterSize);
}

LocalBox layerBounds(const World& film, const Layer& l, const LayerState* state) {
  if (!l.draw.empty()) {
    const auto d = film.drawings.find(l.draw);
    if (d == film.drawings.end()) return {};
    return {d->second.boxX, d->second.boxY, d->second.boxWidth, d->second.boxHeight};
  }
  if (!l.component.empty()) {
    // Dials can change a component's box, so the state's animated ones come before the layer's
    // own.
    const V2 b = componentBox(l.component, state ? state->dials : l.dials);
    return {0, 0, b.x, b.y};
  }
  if (!l.text.empty() || (state && state->textSet)) {
    const std::string& text = state && state->textSet ? state->text : l.text;
    const V2 b = measureTextBox(film, text, film.layerFont(l), letteredTextSize(film, l), film.kit.upperCase);
    return {0, 0, std::max(b.x, 1.0), b.y};
  }
  return {};
}

double layerSizeScale(const World& film, const Layer& l, const LayerState* state) {
  // Text is measured at its letter size already, so fitting it to a width as well would apply the
  // size twice.
  if (!l.text.empty() || (l.draw.empty() && l.component.empty())) return 1;
  return l.size / std::max(layerBounds(film, l, state).w, 1e-6);
}

Affine layerTransformAt(const World& film, int layer, double t, bool live, const std::vector<LayerState>* states) {
  if (!validLayer(film, layer)) return {};
  return transformAt(film, layer, t, live, states, 0);
}

FilmBox layerWorldBoxAt(const World& film, int layer, double t) {
  if (!validLayer(film, layer)) return {0, 0, 0, 0, false};
  const Layer& l = film.layers[std::size_t(layer)];
  const LayerState state = layerStateAt(film, l, t, layerDials(l));
  const LocalBox b = layerBounds(film, l, &state);
  const Affine m = layerTransformAt(film, layer, t, true, nullptr);
  FilmBox box;
  box.valid = true;
  if (!l.draw.empty()) {
    const auto d = film.drawings.find(l.draw);
    if (d != film.drawings.end()) {
      bool found = false;
      // The empty name takes in all parts, which gives a box round the drawn paths; the corners of
      // the layer's box are used only when no path has points.
      resolveAnchor(d->second.parts, m, {}, box, found);
      if (found) return box;
    }
  }
  for (const V2 corner : {V2{b.x0, b.y0}, V2{b.x0 + b.w, b.y0}, V2{b.x0, b.y0 + b.h}, V2{b.x0 + b.w, b.y0 + b.h}})
    widenBox(box, m.apply(corner));
  return box;
}

V2 layerCenterAt(const World& film, int layer, double t) {
  if (!validLayer(film, layer)) return {};
  // Turns idle motion off in layerStateAt for the state and the transform below.
  const DepthRaise raise(renderState().evalDepth);
  const Layer& l = film.layers[std::size_t(layer)];
  const LayerState state = layerStateAt(film, l, t, layerDials(l));
  const LocalBox b = layerBounds(film, l, &state);
  return layerTransformAt(film, layer, t, true, nullptr).apply({b.x0 + b.w / 2, b.y0 + b.h / 2});
}

double layerHeightAt(const World& film, int layer, double t) {
  if (!validLayer(film, layer)) return 0;
  const Layer& l = film.layers[std::size_t(layer)];
  double scale = 1;
  for (const Action& a : film.actions) {
    if (a.start > t) break;
    // Takes the target as soon as the action starts, without easing, so the height steps and does
    // not grow.
    if (a.verb == "scale" && a.target == l.id && a.toIsNumber) scale = a.toNumber;
  }
  return layerSizeScale(film, l, nullptr) * scale * layerBounds(film, l, nullptr).h;
}

void resolveAnchor(const std::vector<DPart>& parts, const Affine& m, std::string_view name, FilmBox& box,
                   bool& found) {
  anchorIn(parts, m, name, box, found, 0);
}

}  // namespace sl
