// The frame builder's per-layer tables: paint order, label scale and label
// placement, and the links whose valves open.
#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <string_view>

#include "film/document/film_small.h"
#include "film/document/world.h"
#include "film/frames/frame_builder.h"
#include "film/frames/layer_transform.h"
#include "film/frames/pass_hooks.h"
#include "film_lookups.h"

namespace sl {

namespace {

bool hasLabelStyle(const Layer& l) {
  static constexpr std::array<std::string_view, 12> kStyles = {
      "label", "title", "tag", "note", "number", "sign", "banner", "flag", "plaque", "painted", "scroll", "callout"};
  return std::find(kStyles.begin(), kStyles.end(), l.style) != kStyles.end();
}

double zKey(const Layer& l) { return l.depth + (l.text.empty() ? 0 : 1000); }

// Moves one label to its screen place or beside its subject; returns the move.
Affine placeLabel(const World& film, const DrawList& list, int width, int height, const Layer& l,
                  const LayerState& state, Affine& m) {
  const LocalBox b = layerBounds(film, l, &state);
  const V2 c = m.apply({b.x0 + b.w / 2, b.y0 + b.h / 2});
  const double hc = list.camera.height;
  const V2 centre = list.camera.center;
  const double k = hc * list.screenScale / 1080;
  const double s = labelScale({0, &film, &list}, l);
  const double size = letteredTextSize(film, l);
  const double ex = (0.6 * size + b.w / 2) * s;
  const double ey = (0.5 * size + b.h / 2) * s;
  double x = 0, y = 0;
  if (l.screenFixed) {
    const double aspect = double(width) / std::max(height, 1);
    y = (l.screenY - 0.5) * hc + centre.y;
    x = (l.screenX - 0.5) * hc * aspect + centre.x;
    const double pad = 0.012 * hc;
    const double halfWidth = hc * aspect / 2;
    // A label wider than the view keeps its left edge in.
    x = std::max(std::min(x, centre.x + halfWidth - ex - pad), centre.x - halfWidth + ex + pad);
    y = std::max(std::min(y, centre.y + hc / 2 - ey - pad), centre.y - hc / 2 + ey + pad);
  } else {
    const double kk = std::max(k, 1e-9);
    const V2 q = besideLayer({l.anchorX / kk, l.anchorY / kk}, l, ex / kk, ey / kk);
    x = k * q.x;
    y = k * q.y;
  }
  const Affine move = Affine::translation(x - c.x, y - c.y);
  m = move * m;
  return move;
}

// A label the load placed beside its target goes there whatever its parent
// (its place was worked out on the stage); only labels without a parent are
// pinned to the screen.
bool placedLabel(const Layer& l) {
  if (!hasLabelStyle(l)) return false;
  if (l.sidePlaced && l.side >= 1 && l.side <= 4) return true;
  return pinnedToScreen(l);
}

}  // namespace

bool isRiggedLayer(const World& film, const Layer& layer) {
  if (layer.draw.empty()) return false;
  const auto d = film.drawings.find(layer.draw);
  return d != film.drawings.end() && !d->second.rig.empty();
}

bool hasDeduvOverlay(const World& film) { return film.lookDeduvAmount > 0 || film.lookTextureAmount > 0; }

double labelScale(const LabelScaleContext& context, const Layer& l) {
  if (context.layout == 1 || !context.film || !context.list) return 1;
  const World& film = *context.film;
  if (film.labelsOnStage || l.text.empty() || l.style == "title") return 1;
  // Lettering written on the board is part of the picture: it zooms with it.
  if (l.fixedTextScale) return 1;
  // Lettering that rides a plain drawing scales with it.
  if (l.parentIndex >= 0 && std::size_t(l.parentIndex) < film.layers.size() && l.leader.empty() && !l.screenFixed) {
    const Layer& parent = film.layers[std::size_t(l.parentIndex)];
    const auto d = film.drawings.find(parent.draw);
    if (d != film.drawings.end() && d->second.rig.empty() && !parent.character) return 1;
  }
  return std::max(30.0, l.size) / std::max(l.size, 1e-6) * context.list->camera.height *
         context.list->screenScale / 1080;
}

std::vector<int> frameZOrder(const World& film, double t) {
  const std::size_t n = film.layers.size();
  std::vector<int> order(n);
  std::iota(order.begin(), order.end(), 0);
  auto key = [&](int i) { return zKey(film.layers[std::size_t(i)]); };
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return key(a) < key(b); });
  if (!(film.horizon > -1e8)) return order;

  // Within each run of equal keys only the figures trade places, by the
  // bottom of their film box: lower in the frame is painted later. Sorting
  // the whole run with "by bottom when both have one" would not be a strict
  // weak ordering.
  std::vector<char> figure(n, 0);
  std::vector<double> bottom(n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    const Layer& l = film.layers[i];
    if (l.parentIndex >= 0 || !isRiggedLayer(film, l)) continue;
    figure[i] = 1;
    bottom[i] = layerWorldBoxAt(film, int(i), t).maxY;
  }
  std::vector<std::size_t> slots;
  std::vector<int> figures;
  for (std::size_t a = 0; a < n;) {
    std::size_t b = a + 1;
    while (b < n && key(order[b]) == key(order[a])) ++b;
    slots.clear();
    figures.clear();
    for (std::size_t p = a; p < b; ++p)
      if (figure[std::size_t(order[p])]) {
        slots.push_back(p);
        figures.push_back(order[p]);
      }
    std::stable_sort(figures.begin(), figures.end(),
                     [&](int x, int y) { return bottom[std::size_t(x)] < bottom[std::size_t(y)]; });
    for (std::size_t j = 0; j < slots.size(); ++j) order[slots[j]] = figures[j];
    a = b;
  }
  return order;
}

std::vector<Affine> frameLayerTransforms(const World& film, double t, int width, int height, const DrawList& list,
                                         int layout, const std::vector<LayerState>& states) {
  std::vector<Affine> transforms(film.layers.size());
  for (std::size_t i = 0; i < transforms.size(); ++i)
    transforms[i] = layerTransformAt(film, int(i), t, true, &states);
  if (layout == 1) return transforms;
  std::vector<Affine> moves(transforms.size());
  std::vector<char> pinned(transforms.size(), 0);
  for (std::size_t i = 0; i < transforms.size() && i < states.size(); ++i) {
    const Layer& l = film.layers[i];
    if (!placedLabel(l)) continue;
    moves[i] = placeLabel(film, list, width, height, l, states[i], transforms[i]);
    pinned[i] = pinnedToScreen(l);
  }
  // The layers that ride a layer pinned to the screen move with it.
  for (std::size_t j = 0; j < transforms.size() && j < states.size(); ++j) {
    const std::size_t root = std::size_t(frame_helpers::rootOf(film, int(j)));
    if (root != j && pinned[root] && !placedLabel(film.layers[j])) transforms[j] = moves[root] * transforms[j];
  }
  return transforms;
}

std::vector<int> openValveLinks(const World& film, double t) {
  std::vector<int> out;
  const bool valves = std::any_of(film.links.begin(), film.links.end(), [](const Link& k) { return !k.valves.empty(); });
  if (!valves) return out;
  for (std::size_t f = 0; f < film.flows.size(); ++f) {
    if (!(flowVisibilityAt(film, int(f), t) > 0.2)) continue;
    const Flow& flow = film.flows[f];
    if (flow.spread) {
      flowNetLinks(film, int(f), t, out);
      continue;
    }
    for (const std::string& id : flow.along) {
      const auto it = film.linkIndex.find(id);
      if (it != film.linkIndex.end()) out.push_back(it->second);
    }
  }
  return out;
}

}  // namespace sl
