// Crowd placement: the component's own layout carried onto the film by the
// layer's transform.
#include "film/frames/crowd_place.h"

#include <cmath>

#include "film/document/world.h"
#include "film/frames/frame_hooks.h"
#include "film/frames/layer_transform.h"

namespace sl {

namespace {

// The square root of the area change: scales of 2 and 8 give 4, and a mirrored transform still
// gives a positive scale.
double meanScale(const Affine& m) { return std::sqrt(std::fabs(m.a * m.d - m.b * m.c)); }

}  // namespace

// Gives no spots for a bad index or a layer that is not a crowd. Positions take the full
// transform, but a height is a single number and takes only the mean scale.
std::vector<CrowdSpot> crowdLayout(const World& film, int layer, double t) {
  if (layer < 0 || std::size_t(layer) >= film.layers.size()) return {};
  const Layer& l = film.layers[std::size_t(layer)];
  if (l.component != "crowd") return {};
  std::vector<CrowdSpot> spots = layoutCrowd(film, l.dials, componentBox(l.component, l.dials));
  const Affine m = layerTransformAt(film, layer, t, true, nullptr);
  const double s = meanScale(m);
  for (CrowdSpot& spot : spots) {
    const V2 p = m.apply({spot.x, spot.y});
    spot.x = p.x;
    spot.y = p.y;
    spot.height *= s;
  }
  return spots;
}

// The distance from first to last row, measured at time 0. Three rows in a box 100 high at scale 1
// give 2 * 0.45 * 100 = 90; a single row gives 0.
double crowdDepth(const World& film, int layer) {
  if (layer < 0 || std::size_t(layer) >= film.layers.size()) return 0;
  const Layer& l = film.layers[std::size_t(layer)];
  const V2 box = componentBox("crowd", l.dials);
  double rows = 3;
  if (const Json* r = l.dials.find("rows"); r && r->isNumber() && std::isfinite(r->number))
    rows = std::trunc(r->number);
  if (rows < 1) rows = 1;
  return (rows - 1) * 0.45 * box.y * meanScale(layerTransformAt(film, layer, 0, true, nullptr));
}

}  // namespace sl
