#pragma once
// The steps of painting a layer, each in a file of its own: appear and
// leave effects, deformation, finishing effects, line boil, ghosts and
// erasing, figures and lettering. The layer painter calls them through
// these declarations.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "film/document/json.h"
#include "film/vector/draw_op.h"
#include "film/vector/geometry.h"

namespace sl {

struct Drawing;
struct DrawList;
struct LayerPaintInputs;
struct LayerState;
struct PaintContext;
struct World;

// The transform the layer is drawn with, given its film transform; may lower
// alpha and sets the draw-on progress (1 when the layer does not draw on).
Affine appearEffect(const PaintContext& context, int layer, const Affine& base, double& alpha, double& progress);

// How a layer is bent, folded or stretched about its centre at a time.
struct Deformation {
  Affine linear;   // no translation
  double bend = 0;
  double fold = 0;
  double angle = 0;  // degrees
  bool active = false;
};
Deformation deformLayer(const World& film, int layer, double t);
// Rewrites ops from firstOp under the deformation.
void warpLayerOps(std::vector<DrawOp>& ops, std::size_t firstOp, const Deformation& deformation, V2 centre,
                  double halfWidth, double halfHeight, double tolerance);

// Glow, ground shadow, pencil and wash, depth blur, bloom, haze, form
// shading and halo rim over the layer's ops from firstOp, in that order.
void applyFinishingEffects(const LayerPaintInputs& in, int layer, std::size_t firstOp, const Affine& transform,
                           double alpha);
// Line boil and restate over the layer's ops from firstOp.
void applyLineBoil(const LayerPaintInputs& in, int layer, std::size_t firstOp);
// Ghost copies and erasing of a hand-drawn layer's ops from firstOp.
void drawGhostAndErase(const PaintContext& context, int layer, std::size_t firstOp, const Affine& layerTransform);

// A layer whose drawing carries a rig.
void drawDrawnFigure(const PaintContext& context, int layer, const Drawing& drawing, const Affine& transform,
                     const std::string& role, const LayerState& state, double alpha, double progress, double t);
// The figure over a layer's drawing that has a "character": once with both
// flags set before the parts (arms behind the body), once with both clear.
void drawSimpleFigure(const PaintContext& context, int layer, const Drawing& drawing, const Affine& transform,
                      const std::string& role, const LayerState& state, double alpha, double t, bool armsOnly,
                      bool behind);

// A layer's lettering, drawn with the transform the painter composed.
void drawTextLayer(const LayerPaintInputs& in, int layer, const Affine& transform, double alpha);

}  // namespace sl
