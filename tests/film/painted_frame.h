#pragma once
// A film frame composed for the painter tests, then drawn by the vector
// engine into straight 8-bit RGBA.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "film/document/world.h"
#include "film/frames/compose_frame.h"
#include "film/vector/tile_frame.h"
#include "platform/picture_codec.h"

namespace filmtest {

struct PaintedFrame {
  sl::DrawList list;
  int width = 0, height = 0;
};

// The frame as the World effect composes it (no look).
inline void paintFrame(const sl::World& w, double t, int width, int height, PaintedFrame& out) {
  out.width = width;
  out.height = height;
  sl::renderFilmFrame(w, t, width, height, nullptr, out.list);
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
