#pragma once
// A flat frame painted layer by layer for the painter tests, without the
// frame builder: the default camera, the kit's background, every layer in
// depth order through the layer painter; then drawn by the vector engine.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include "film/document/world.h"
#include "film/frames/layer_painter.h"
#include "film/frames/layer_state.h"
#include "film/frames/layer_transform.h"
#include "film/frames/render_state.h"
#include "film/vector/tile_frame.h"
#include "platform/picture_codec.h"

namespace filmtest {

struct PaintedFrame {
  sl::DrawList list;
  int width = 0, height = 0;
};

inline void paintFrame(const sl::World& w, double t, int width, int height, PaintedFrame& out) {
  out.width = width;
  out.height = height;
  sl::DrawList& list = out.list;
  list.background = w.kit.backgroundTop;
  const double s = height / list.camera.height;
  list.view = sl::Affine::translation(width / 2.0, height / 2.0) * sl::Affine::scaling(s, s) *
              sl::Affine::translation(-list.camera.center.x, -list.camera.center.y);
  list.screenScale = double(std::min(width, height)) / std::max(height, 1);
  list.layerBoxes.assign(w.layers.size(), sl::LayerBox{});
  list.textSizes.assign(w.layers.size(), 0.0);
  sl::renderState().strokeScale = list.view.inverse().scaleFactor() * std::min(width, height) / 1080.0;
  std::vector<sl::LayerState> states;
  for (const sl::Layer& l : w.layers)
    states.push_back(sl::layerStateAt(w, l, t, l.component.empty() ? nullptr : &l.dials));
  sl::PaintContext context{w, t, list, states};
  std::vector<sl::Affine> transforms;
  for (std::size_t i = 0; i < w.layers.size(); ++i)
    transforms.push_back(sl::layerTransformAt(w, int(i), t, false, &states));
  std::vector<int> order(w.layers.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    auto key = [&](int i) { return w.layers[std::size_t(i)].depth + (w.layers[std::size_t(i)].text.empty() ? 0 : 1000); };
    return key(a) < key(b);
  });
  const sl::LayerPaintInputs in{w, context, transforms, w.kit, 0, t, list, width, height, nullptr};
  for (int i : order) sl::drawLayer(in, i);
  sl::renderState().strokeScale = 0;
}

// Straight RGBA bytes, top row first.
inline std::vector<std::uint8_t> rasterFrame(const PaintedFrame& f) {
  sl::TileFrame frame;
  sl::prepDrawItems(f.list, f.list.view, f.width, f.height, frame);
  std::vector<float> pixels(std::size_t(f.width) * f.height * 4);
  const sl::RasterWindow window{0, 0, f.width * 4, 0, 0, f.width, f.height};
  frame.rasterize(pixels.data(), window);
  std::vector<std::uint8_t> rgba(pixels.size());
  for (int r = 0; r < f.height; ++r) {
    const float* src = &pixels[std::size_t(r) * f.width * 4];
    std::uint8_t* dst = &rgba[std::size_t(f.height - 1 - r) * f.width * 4];
    for (int x = 0; x < f.width; ++x) {
      const float a = src[x * 4 + 3];
      for (int c = 0; c < 4; ++c) {
        float v = c == 3 ? a : (a > 1e-6f ? src[x * 4 + c] / a : 0.0f);
        if (!(v >= 0)) v = 0;
        dst[x * 4 + c] = std::uint8_t(std::lround(std::fmin(v, 1.0f) * 255.0f));
      }
    }
  }
  return rgba;
}

inline bool writeFramePng(const std::string& path, const PaintedFrame& f, const std::vector<std::uint8_t>& rgba) {
  std::string error;
  return codec::writePngFile(path, rgba.data(), f.width, f.height, 4, 8, &error);
}

}  // namespace filmtest
