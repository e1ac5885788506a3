// The card's texture layers a pixel at a time, on the rig's merge pixel.
#include "macro/text_card_layers.h"

#include "deduv/pixel/rig_pixel.h"
#include "deduv/row_clones.h"

namespace macro {

namespace {

// The pixel p at (x, y) through the layers: each merge reads its background
// at (x, y) only, here a one-pixel view of the previous layer's result.
inline deduv::Rgba layPixel(const TextureLayer* layers, size_t n, int32_t W, int32_t H, int32_t x, int32_t y,
                            const float* p) {
  deduv::Rgba c{p[0], p[1], p[2], p[3]};
  const pk::RView noMask{};
  for (size_t k = 0; k < n; ++k) {
    const float px[4] = {c.r, c.g, c.b, c.a};
    const pk::RView bg{px, nullptr, W, H, x, y, 1, 1, 0, 0};
    c = deduv::rigMergePixel(layers[k].u, bg, layers[k].fg, noMask, x, y);
  }
  return c;
}

}  // namespace

VELLORA_ROW_CLONES VELLORA_FLATTEN void layTextureRows(const std::vector<TextureLayer>& layers, int32_t frameWidth,
                                                       int32_t frameHeight, const RgbaPlane& src, const float* ink,
                                                       const float* held, float* out, int32_t rowLo,
                                                       int32_t rowHi) {
  const TextureLayer* l = layers.data();
  const size_t n = layers.size();
  const int32_t w = src.width;
  // A merge with an apply mode or an operator gives +0 over a background
  // reading zero, so through such layers a clear pixel comes out +0.
  bool clearStaysClear = n > 0;
  for (size_t k = 0; k < n; ++k) clearStaysClear = clearStaysClear && (l[k].u.applyMode != 0 || l[k].u.op != 0);
  for (int32_t y = rowLo; y < rowHi; ++y) {
    const size_t row = size_t(y - src.y0) * size_t(w) * 4;
    const float* s = src.rgba.data() + row;
    float* o = out + row;
    for (int32_t i = 0; i < w; ++i) {
      const size_t at = size_t(i) * 4;
      if (ink && !(ink[row + at + 3] > 0.0f)) {
        o[at + 0] = held[row + at + 0];
        o[at + 1] = held[row + at + 1];
        o[at + 2] = held[row + at + 2];
        o[at + 3] = held[row + at + 3];
        continue;
      }
      if (clearStaysClear && s[at] == 0.0f && s[at + 1] == 0.0f && s[at + 2] == 0.0f && s[at + 3] == 0.0f) {
        o[at + 0] = o[at + 1] = o[at + 2] = o[at + 3] = 0.0f;
        continue;
      }
      const deduv::Rgba c = layPixel(l, n, frameWidth, frameHeight, src.x0 + i, y, s + at);
      o[at + 0] = c.r;
      o[at + 1] = c.g;
      o[at + 2] = c.b;
      o[at + 3] = c.a;
    }
  }
}

}  // namespace macro
