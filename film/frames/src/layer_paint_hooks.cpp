// The painter's appear step: the layer's state looked up for the appear
// and leave effects (appear_effect.cpp); see layer_paint_hooks.h.
#include "film/frames/layer_paint_hooks.h"

#include "film/frames/appear_effect.h"
#include "film/frames/layer_painter.h"

namespace sl {

Affine appearEffect(const PaintContext& context, int layer, const Affine& base, double& alpha, double& progress) {
  progress = 1.0;
  if (layer < 0 || std::size_t(layer) >= context.states.size()) return base;
  return appearEffect(context.world, layer, context.states[std::size_t(layer)], base, alpha, progress);
}


}  // namespace sl
