#include "film/frames/layer_transform.h"

#include <algorithm>
#include <cstddef>

#include "film/document/world.h"
#include "film/frames/frame_hooks.h"
#include "film/frames/layer_state.h"

namespace sl {

namespace {

struct Box {
  double x0 = 0, y0 = 0, w = 100, h = 100;
};

Box localBox(const World& film, const Layer& l) {
  if (!l.draw.empty()) {
    const auto d = film.drawings.find(l.draw);
    if (d == film.drawings.end()) return {};
    return {d->second.boxX, d->second.boxY, d->second.boxWidth, d->second.boxHeight};
  }
  if (!l.component.empty()) {
    const V2 b = componentBox(l.component, l.dials);
    return {0, 0, b.x, b.y};
  }
  return {};
}

}  // namespace

Affine layerTransformAt(const World& film, int layer, double t, bool live, const std::vector<LayerState>* states) {
  if (layer < 0 || layer >= int(film.layers.size())) return {};
  const Layer& l = film.layers[std::size_t(layer)];
  LayerState state;
  if (live) {
    state = layerStateAt(film, l, t, l.component.empty() ? nullptr : &l.dials);
  } else if (states && std::size_t(layer) < states->size()) {
    state = (*states)[std::size_t(layer)];
  }
  const Box b = localBox(film, l);
  const bool fitted = l.text.empty() && (!l.draw.empty() || !l.component.empty());
  const double fit = fitted ? l.size / std::max(b.w, 1e-6) : 1.0;
  const double s = fit * state.scale;
  return Affine::translation(l.x + state.dx, l.y + state.dy) * Affine::rotation(state.turn + l.turn) *
         Affine::scaling(l.flip ? -s : s, s) * Affine::translation(-(b.x0 + b.w / 2), -(b.y0 + b.h / 2));
}

V2 layerLocalCenter(const World& film, int layer) {
  if (layer < 0 || layer >= int(film.layers.size())) return {50, 50};
  const Box b = localBox(film, film.layers[std::size_t(layer)]);
  return {b.x0 + b.w / 2, b.y0 + b.h / 2};
}

}  // namespace sl
