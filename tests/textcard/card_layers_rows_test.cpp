// The card's texture layers laid a pixel at a time against the rig's merge
// pixel chained over one-pixel views, float for float.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "deduv/picture.h"
#include "deduv/pixel/rig_pixel.h"
#include "deduv/rig.h"
#include "deduv/worker_pool.h"
#include "macro/text_card_layers.h"
#include "macro/text_textures.h"

namespace {

using macro::RgbaPlane;
using macro::TextureLayer;

constexpr int32_t W = 320, H = 180;

// A 13 x 11 texture of uneven colours and alphas.
macro::CardTexturePtr texture() {
  std::vector<uint8_t> px(13 * 11 * 4);
  for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t((i * 97 + i / 7 * 31) % 256);
  auto tex = std::make_shared<macro::CardTexture>();
  tex->picture = deduv::pictureFromRgba8(px.data(), 13, 11, "test");
  tex->width = tex->picture->width;
  tex->height = tex->picture->height;
  tex->stride = tex->picture->stride;
  return tex;
}

TextureLayer layer(const deduv::RImgPtr& bake, int32_t op, int32_t apply, int32_t edges, float angle) {
  TextureLayer l;
  l.u = pk::RMergeU{};
  l.u.centreX = 70.3f;
  l.u.centreY = 44.9f;
  l.u.size = 0.37f;
  l.u.cosA = std::cos(angle);
  l.u.sinA = std::sin(angle);
  l.u.fgWidth = 13;
  l.u.fgHeight = 11;
  l.u.blend = 0.8f;
  l.u.gain = 1.7f;
  l.u.edges = edges;
  l.u.op = op;
  l.u.applyMode = apply;
  l.bake = bake;
  l.fg = deduv::rigView(bake);
  return l;
}

// The pixel through the layers as the rig's merges take it.
void chain(const std::vector<TextureLayer>& layers, int32_t x, int32_t y, const float* p, float* out) {
  deduv::Rgba c{p[0], p[1], p[2], p[3]};
  for (const TextureLayer& l : layers) {
    const float px[4] = {c.r, c.g, c.b, c.a};
    const pk::RView bg{px, nullptr, W, H, x, y, 1, 1, 0, 0};
    c = deduv::rigMergePixel(l.u, bg, l.fg, pk::RView{}, x, y);
  }
  out[0] = c.r;
  out[1] = c.g;
  out[2] = c.b;
  out[3] = c.a;
}

// Clear, negative-zero, colour-without-alpha and covered pixels in runs.
RgbaPlane card(int32_t x0, int32_t y0, int32_t w, int32_t h) {
  RgbaPlane p(x0, y0, w, h);
  for (size_t i = 0; i < size_t(w) * h; ++i) {
    float* q = p.rgba.data() + i * 4;
    switch ((i / 3 + i % 5) % 6) {
      case 0: break;
      case 1: q[0] = q[1] = q[2] = q[3] = -0.0f; break;
      case 2: q[1] = 0.25f; break;
      case 3: q[3] = -0.0f; q[2] = 0.5f; break;
      default:
        q[3] = float(i % 17) / 16.0f;
        q[0] = q[3] * 0.9f;
        q[1] = q[3] * 0.4f;
        q[2] = q[3] * 0.2f;
    }
  }
  return p;
}

TEST(CardLayerRows, LayersGiveTheMergeChainFloatForFloat) {
  deduv::RigBackend& rig = deduv::cpuRigFor(deduv::workerPool());
  const deduv::RImgPtr bake = macro::bakeTexture(rig, texture());
  const TextureLayer soft = layer(bake, pk::kOpIn, pk::kApplySoftLight, pk::kEdgeWrap, 0.3f);
  const TextureLayer screen = layer(bake, pk::kOpIn, pk::kApplyScreen, pk::kEdgeMirror, -1.1f);
  const TextureLayer multiply = layer(bake, pk::kOpIn, pk::kApplyMultiply, pk::kEdgeWrap, 0.0f);
  const TextureLayer over = layer(bake, pk::kOpOver, pk::kApplyNormal, pk::kEdgeCanvas, 0.7f);
  const std::vector<std::vector<TextureLayer>> cases = {
      {soft, screen, multiply, multiply}, {soft}, {}, {soft, over}, {over}};
  const RgbaPlane src = card(40, 30, 61, 29);
  // Ink on every third pixel; the held layers a marker elsewhere.
  std::vector<float> ink(src.rgba.size(), 0.0f), held(src.rgba.size(), 0.625f);
  for (size_t i = 0; i < ink.size() / 4; i += 3) ink[i * 4 + 3] = 0.5f;
  for (size_t c = 0; c < cases.size(); ++c) {
    for (const bool withInk : {false, true}) {
      std::vector<float> got(src.rgba.size(), 9.0f), want(src.rgba.size(), 9.0f);
      macro::layTextureRows(cases[c], W, H, src, withInk ? ink.data() : nullptr, held.data(), got.data(), src.y0,
                            src.y0 + src.height);
      for (int32_t y = src.y0; y < src.y0 + src.height; ++y)
        for (int32_t x = src.x0; x < src.x0 + src.width; ++x) {
          const size_t at = (size_t(y - src.y0) * src.width + size_t(x - src.x0)) * 4;
          if (withInk && !(ink[at + 3] > 0.0f))
            std::memcpy(&want[at], &held[at], 16);
          else
            chain(cases[c], x, y, &src.rgba[at], &want[at]);
        }
      EXPECT_EQ(0, std::memcmp(got.data(), want.data(), got.size() * 4)) << "case " << c << " ink " << withInk;
    }
  }
}

}  // namespace
