#pragma once
// Display lists for the bake cache tests: rows of still shapes whose colours
// carry a salt (so that each test's keys are its own even when the cases
// share one process), frames prepared and drawn, and picture distances.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "film/vector/bake_cache.h"
#include "film/vector/tile_frame.h"

namespace baketest {

// `count` shapes with one tag and static group, laid out in a row from
// (x, y): filled circles and stroked squares in turn.
inline void addShapes(sl::OpList& list, int count, int tag, double salt, double x = 20, double y = 20,
                      std::int32_t group = 1) {
  for (int i = 0; i < count; ++i) {
    sl::DrawOp op;
    auto p = std::make_shared<sl::Path>();
    if (i % 2 == 0) {
      p->addEllipse(12, 12, 11, 9);
    } else {
      p->addRect(2, 2, 20, 18);
      op.stroke = true;
      op.width = 2.5;
    }
    op.path = p;
    op.xf = sl::Affine::translation(x + 26 * (i % 12), y + 26 * (i / 12));
    op.color = {float(std::fmod(0.13 * i + salt, 1.0)), float(std::fmod(0.37 * i + 0.5 * salt, 1.0)), 0.4f, 1};
    op.tag = tag;
    op.staticGroup = group;
    list.ops.push_back(op);
  }
}

// The list as it draws without the bake: nothing in it may bake.
inline sl::OpList live(sl::OpList list) {
  for (sl::DrawOp& op : list.ops) op.staticGroup = 0;
  return list;
}

struct Drawn {
  int width = 0, height = 0;
  std::int32_t bakedOps = 0, bakeCells = 0, bakeNew = 0;
  std::size_t cmds = 0;
  std::vector<float> px;  // rows top-down, premultiplied RGBA
};

inline std::vector<float> rasterOf(const sl::TileFrame& frame, int w, int h) {
  std::vector<float> out(std::size_t(w) * h * 4, 0.0f);
  sl::RasterWindow win;
  win.rowStride = w * 4;
  win.toX = w;
  win.toY = h;
  frame.rasterize(out.data(), win);
  std::vector<float> px(out.size());
  for (int r = 0; r < h; ++r)
    std::copy_n(&out[std::size_t(r) * w * 4], w * 4, &px[std::size_t(h - 1 - r) * w * 4]);
  return px;
}

inline Drawn draw(const sl::OpList& list, int w, int h, sl::Affine view = {}) {
  sl::TileFrame frame;
  sl::prepDrawItems(list, view, w, h, frame);
  Drawn d;
  d.width = w;
  d.height = h;
  d.bakedOps = frame.bakedOps;
  d.bakeCells = frame.bakeCells;
  d.bakeNew = frame.bakeNew;
  d.cmds = std::size_t(frame.cmdCount);
  d.px = rasterOf(frame, w, h);
  return d;
}

// Prepares into frame, for a 512 x 256 output, 24 shapes of tag and salt
// that a first frame has met: the frame shows them from the atlas and holds
// their tiles until it is dropped. The ops it shows baked.
inline std::int32_t prepareHeld(int tag, double salt, sl::TileFrame& frame) {
  sl::OpList held;
  addShapes(held, 24, tag, salt, 20, 20);
  draw(held, 512, 256);
  sl::prepDrawItems(held, {}, 512, 256, frame);
  return frame.bakedOps;
}

struct Distance {
  double mean = 0, max = 0;
};

// Over the colour channels, in 8-bit steps.
inline Distance distance(const std::vector<float>& a, const std::vector<float>& b) {
  Distance d;
  if (a.size() != b.size() || a.empty()) return {1e9, 1e9};
  double sum = 0;
  std::size_t n = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (i % 4 == 3) continue;
    const double e = std::fabs(double(a[i]) - double(b[i])) * 255.0;
    sum += e;
    d.max = std::max(d.max, e);
    ++n;
  }
  d.mean = sum / double(n);
  return d;
}

// A baked picture may differ from the live one by the atlas's resampling:
// a little on average, never far anywhere.
inline void expectClose(const std::vector<float>& baked, const std::vector<float>& reference) {
  const Distance d = distance(baked, reference);
  EXPECT_LT(d.mean, 1.5);
  EXPECT_LT(d.max, 96.0);
}

}  // namespace baketest
