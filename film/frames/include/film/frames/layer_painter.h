#pragma once
// Paints one film layer at the frame's time into the frame's display list:
// visibility, opacity through its parents, the composed transform, label
// scaling, the magnifier and the stroke scales, then its content, then the
// steps that work over exactly the ops the layer added (box, bake key,
// deduv placement).
#include <vector>

#include "film/document/json.h"
#include "film/frames/draw_list.h"
#include "film/frames/layer_state.h"
#include "film/vector/geometry.h"

namespace sl {

struct Kit;
struct Layer;
struct World;

// What every content painter of one frame is handed. The frame builder fills
// the first four (the states are its own, read here); the layer painter
// rewrites the last three per layer, so a context may be made per layer.
struct PaintContext {
  const World& world;
  double time = 0;
  DrawList& list;
  const std::vector<LayerState>& states;  // by layer index
  double lineScale = 1.0;          // the layer's scale in quarter octaves
  double drawScale = 1.0;          // the exact scale of the layer's drawing transform
  bool figure = false;             // a rigged or character figure is being painted
};

// The frame values the layer painter reads, all held by the frame builder.
struct LayerPaintInputs {
  const World& world;
  PaintContext& context;
  const std::vector<Affine>& transforms;  // layer to film, by layer index
  const Kit& kit;
  int layout = 0;                         // 1 in the stage pass's layout run
  double t = 0;
  DrawList& list;
  int width = 0, height = 0;              // output pixels
  const std::vector<double>* extraBlur = nullptr;  // focus blur by layer; may be shorter or absent
};

// Appends layer's ops to the list, writes its entry of layerBoxes (when the
// list has one) and rewrites the context's lineScale, drawScale and figure.
// Paints nothing for an index out of range.
void drawLayer(const LayerPaintInputs& in, int layer);

// The layer's opacity at the context's time: its dim and opacity, times the
// dim of each parent up to 32 steps up; 0 under a parent that is not visible.
double layerAlpha(const PaintContext& context, int layer);

// Scale by 1 + parallax x depth about the list's camera centre; the identity
// without parallax or at depth 0.
Affine parallaxTransform(const Kit& kit, const DrawList& list, const Layer& layer);

// 2^(n / 4) with n the integer nearest 4 log2(max(f, 1e-9)), at least 1e-9:
// stroke widths change in quarter-octave steps as a layer scales.
double quarterOctaveScale(double f);

// What a component layer's painter is called with: the parameters (the
// state's dials; the components that play from their appear also get "_t",
// "role", "_beat" and "from"), the time and the appear progress.
struct ComponentCall {
  Json params;
  double t = 0;
  double progress = 1;
};
ComponentCall componentCall(const PaintContext& context, int layer, const Affine& transform);

}  // namespace sl
