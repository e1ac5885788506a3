#pragma once
// A frame for the painter tests: the film's layer states and transforms at a
// time, a list with one box per layer, and the inputs the layer painter reads.
#include <memory>
#include <string>
#include <vector>

#include "film/document/world.h"
#include "film/frames/layer_painter.h"
#include "film/frames/layer_state.h"
#include "film/frames/layer_transform.h"
#include "frames_fixture.h"

namespace filmtest {

inline sl::KitRole kitRole(float r, float g, float b) {
  sl::KitRole k;
  k.base = {r, g, b, 1};
  k.darker = sl::kitRoleDarker(k.base);
  k.lighter = sl::kitRoleLighter(k.base);
  return k;
}

// Three roles far apart, so that a part's role shows in its colour.
inline void paintRoles(sl::World& w) {
  w.kit.roles["neutral"] = kitRole(0.5f, 0.5f, 0.5f);
  w.kit.roles["red"] = kitRole(0.9f, 0.1f, 0.1f);
  w.kit.roles["blue"] = kitRole(0.1f, 0.2f, 0.9f);
  w.kit.lineWidth = 2;
}

// A 100 x 100 drawing of one square part.
inline sl::Drawing squareDrawing(const std::string& name) {
  sl::Drawing d;
  d.name = name;
  d.parts.push_back(rectPart("square", 10, 10, 80, 80));
  return d;
}

struct PaintFrame {
  sl::DrawList list;
  std::vector<sl::LayerState> states;
  sl::PaintContext context;
  std::vector<sl::Affine> transforms;
  int layout = 0;

  PaintFrame(const sl::World& w, double t) : context{w, t, list, states} {
    for (const sl::Layer& l : w.layers)
      states.push_back(sl::layerStateAt(w, l, t, l.component.empty() ? nullptr : &l.dials));
    for (std::size_t i = 0; i < w.layers.size(); ++i)
      transforms.push_back(sl::layerTransformAt(w, int(i), t, false, &states));
    list.layerBoxes.assign(w.layers.size(), sl::LayerBox{});
    list.textSizes.assign(w.layers.size(), 0.0);
  }
  PaintFrame(const PaintFrame&) = delete;

  sl::LayerPaintInputs inputs() {
    return sl::LayerPaintInputs{context.world, context, transforms, context.world.kit, layout, context.time, list,
                                1920, 1080, nullptr};
  }
  void paint(int layer) { sl::drawLayer(inputs(), layer); }
  void paintAll() {
    for (std::size_t i = 0; i < transforms.size(); ++i) paint(int(i));
  }
  std::size_t opsOf(int layer) const {
    std::size_t n = 0;
    for (const sl::DrawOp& op : list.ops) n += op.tag == layer;
    return n;
  }
};

}  // namespace filmtest
