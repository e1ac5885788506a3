#pragma once
// The layer painter's content step: a drawing with its parts, or a component.
#include <cstddef>

#include "film/vector/geometry.h"

namespace sl {

struct LayerPaintInputs;

// Figures, the drawing's top-level parts, and the tint fade of layers behind
// the page (negative depth) over the ops from firstOp.
void paintDrawingLayer(const LayerPaintInputs& in, int layer, const Affine& transform, double alpha,
                       double progress, std::size_t firstOp);
void paintComponentLayer(const LayerPaintInputs& in, int layer, const Affine& transform, double alpha);

}  // namespace sl
