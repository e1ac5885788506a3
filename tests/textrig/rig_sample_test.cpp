// The rig's bilinear read: its shortcut for cells wholly inside the data
// against the tap-by-tap reading (each tap tested and read on its own), bit
// for bit, over bakes, whole float images and partial windows, at points
// inside, on and past every border, with values the sums must carry as they
// are (negative zero, infinities, NaN).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "deduv/pixel/rig_pixel.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using deduv::Rgba;

// Every tap on its own, as the sampler reads cells that cross a border.
Rgba tapByTap(const pk::RView& v, float sx, float sy, int32_t edge) {
  const float fx = sx - 0.5f, fy = sy - 0.5f;
  const float flx = floorf(fx), fly = floorf(fy);
  const int32_t X = int32_t(flx), Y = int32_t(fly);
  const float wx = fx - flx, wy = fy - fly;
  const bool whole = v.bake || (v.x0 == 0 && v.y0 == 0 && v.width == v.fullWidth && v.height == v.fullHeight);
  Rgba s = deduv::rigZero();
  for (int32_t k = 0; k < 4; ++k) {
    int32_t cx = X + (k & 1), cy = Y + (k >> 1);
    const float w = ((k & 1) ? wx : 1.0f - wx) * ((k >> 1) ? wy : 1.0f - wy);
    Rgba t;
    if (whole) {
      if (cx < 0 || cx >= v.fullWidth) {
        if (edge == pk::kEdgeCanvas) continue;
        cx = deduv::rigEdgeIndex(cx, v.fullWidth, edge);
      }
      if (cy < 0 || cy >= v.fullHeight) {
        if (edge == pk::kEdgeCanvas) continue;
        cy = deduv::rigEdgeIndex(cy, v.fullHeight, edge);
      }
      t = v.bake ? deduv::rigTexel(v, cx, cy) : deduv::rigDirect(v, cx, cy);
    } else {
      if (cx < v.x0 || cy < v.y0 || cx >= v.x0 + v.width || cy >= v.y0 + v.height) continue;
      t = deduv::rigDirect(v, cx, cy);
    }
    s.r += w * t.r;
    s.g += w * t.g;
    s.b += w * t.b;
    s.a += w * t.a;
  }
  return s;
}

TEST(RigSample, InnerCellsEqualTheTapByTapReadBitForBit) {
  constexpr int FW = 19, FH = 13;
  std::vector<float> whole(size_t(FW) * FH * 4), part(size_t(7) * 5 * 4);
  for (size_t i = 0; i < whole.size(); ++i) whole[i] = float((i * 37) % 101) / 97.0f - 0.1f;
  for (size_t i = 0; i < part.size(); ++i) part[i] = float((i * 53) % 89) / 83.0f;
  const float odd[] = {-0.0f, INFINITY, -INFINITY, NAN, -0.0f};
  for (size_t i = 0; i < 5; ++i) {
    whole[i * 61 + 2] = odd[i];
    part[i * 23 + 1] = odd[i];
  }
  std::vector<uint8_t> bitmap(size_t(FH) * (FW * 4 + 12));
  for (size_t i = 0; i < bitmap.size(); ++i) bitmap[i] = uint8_t((i * 29) % 256);

  pk::RView bake{nullptr, bitmap.data(), FW, FH, 0, 0, FW, FH, FW * 4 + 12, 0};
  pk::RView full{whole.data(), nullptr, FW, FH, 0, 0, FW, FH, 0, 0};
  pk::RView window{part.data(), nullptr, FW, FH, 6, 4, 7, 5, 0, 0};
  const struct {
    const char* what;
    pk::RView view;
  } views[] = {{"bake", bake}, {"whole float image", full}, {"partial window", window}};
  for (const auto& c : views)
    for (int32_t edge : {pk::kEdgeCanvas, pk::kEdgeWrap, pk::kEdgeDuplicate, pk::kEdgeMirror}) {
      SCOPED_TRACE(c.what);
      SCOPED_TRACE(edge);
      // Steps of 1/8 and of an odd fraction: whole pixels, centres and between.
      for (float sy = -2.0f; sy < FH + 2.0f; sy += 0.125f)
        for (float sx = -2.0f; sx < FW + 2.0f; sx += 0.3f) {
          const Rgba got = deduv::rigSample(c.view, sx, sy, edge);
          const Rgba want = tapByTap(c.view, sx, sy, edge);
          ASSERT_EQ(std::memcmp(&got, &want, sizeof got), 0) << sx << "," << sy;
        }
    }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
