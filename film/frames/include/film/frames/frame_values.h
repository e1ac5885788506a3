#pragma once
// What the frame builder works out once per frame and hands to every pass:
// the layer states and transforms, the paint order, the focus blur and the
// links whose valves open, beside the film, the time, the output size and the
// list being filled.
#include <vector>

#include "film/frames/draw_list.h"
#include "film/frames/layer_state.h"
#include "film/vector/geometry.h"

namespace sl {

struct World;

// What the label scale depends on beyond the layer.
struct LabelScaleContext {
  int layout = 0;
  const World* film = nullptr;
  const DrawList* list = nullptr;
};

struct FrameValues {
  const World& film;
  double t = 0;
  int width = 0, height = 0;
  int layout = 0;  // 1 in the stage pass's layout run
  DrawList& list;
  std::vector<LayerState> states;    // by layer
  std::vector<Affine> transforms;    // by layer: layer units to film units
  std::vector<int> zOrder;           // layer indices in paint order
  std::vector<double> focusBlur;     // by layer; empty without a shot focus
  std::vector<int> openValveLinks;   // link indices, may repeat

  FrameValues(const World& f, double time, int w, int h, int layoutRun, DrawList& l)
      : film(f), t(time), width(w), height(h), layout(layoutRun), list(l) {}
  LabelScaleContext labelContext() const { return {layout, &film, &list}; }
};

}  // namespace sl
