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
#include "macro/text_card_rows.h"
#include "macro/text_textures.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using macro::RgbaPlane;
using macro::TextureLayer;

constexpr int32_t W = 320, H = 180;

// A w x h texture of uneven colours and alphas (13 x 11 unless asked).
macro::CardTexturePtr texture(int32_t w = 13, int32_t h = 11, uint32_t salt = 0) {
  std::vector<uint8_t> px(size_t(w) * h * 4);
  for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t((i * 97 + i / 7 * 31 + salt * (i % 13)) % 256);
  auto tex = std::make_shared<macro::CardTexture>();
  tex->picture = deduv::pictureFromRgba8(px.data(), w, h, "test");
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

// Stacks of every mode, edge and amount kind, one layer and none among them.
std::vector<std::vector<TextureLayer>> layerStacks(const deduv::RImgPtr& bake) {
  const TextureLayer soft = layer(bake, pk::kOpIn, pk::kApplySoftLight, pk::kEdgeWrap, 0.3f);
  const TextureLayer screen = layer(bake, pk::kOpIn, pk::kApplyScreen, pk::kEdgeMirror, -1.1f);
  const TextureLayer multiply = layer(bake, pk::kOpIn, pk::kApplyMultiply, pk::kEdgeWrap, 0.0f);
  const TextureLayer over = layer(bake, pk::kOpOver, pk::kApplyNormal, pk::kEdgeCanvas, 0.7f);
  return {{soft, screen, multiply, multiply}, {soft}, {}, {soft, over}, {over}};
}

TEST(CardLayerRows, LayersGiveTheMergeChainFloatForFloat) {
  deduv::RigBackend& rig = deduv::cpuRigFor(deduv::workerPool());
  const deduv::RImgPtr bake = macro::bakeTexture(rig, texture());
  const std::vector<std::vector<TextureLayer>> cases = layerStacks(bake);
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

// The ink laid over the plain body as the layers read it (inkOverSrc)
// against the body with the ink laid first (planeOverRows) read plainly, bit
// for bit: boxes of every width up to past the lanes, one-row bands, ink
// alphas +0, -0, NaN, 1 and in between, bodies with clear and odd pixels,
// every layer stack.
TEST(CardLayerRows, InkLaidAsReadMatchesInkLaidFirst) {
  deduv::RigBackend& rig = deduv::cpuRigFor(deduv::workerPool());
  const deduv::RImgPtr bake = macro::bakeTexture(rig, texture());
  const std::vector<std::vector<TextureLayer>> stacks = layerStacks(bake);
  const float alphas[] = {0.0f, -0.0f, NAN, 1.0f, 0.5f, 0.125f, 0.0f};
  for (int32_t w : {1, 2, 3, 4, 5, 7, 9, 23})
    for (size_t c = 0; c < stacks.size(); ++c) {
      SCOPED_TRACE(testing::Message() << "width " << w << " stack " << c);
      const RgbaPlane body = card(40, 30, w, 5);
      std::vector<float> ink(body.rgba.size()), held(body.rgba.size(), 0.625f);
      for (size_t i = 0; i < ink.size() / 4; ++i) {
        const float a = alphas[(i * 5 + i / 3) % 7];
        ink[i * 4 + 3] = a;
        for (int k = 0; k < 3; ++k) ink[i * 4 + k] = std::isnan(a) ? 0.5f : a * float(k + 1) / 4.0f;
      }
      RgbaPlane inked = body;
      const RgbaPlane inkPlane = [&] {
        RgbaPlane p(body.x0, body.y0, body.width, body.height);
        std::copy(ink.begin(), ink.end(), p.rgba.begin());
        return p;
      }();
      macro::planeOverRows(inkPlane, inked, body.y0, body.y0 + body.height, body.x0, body.x0 + body.width);
      std::vector<float> got(body.rgba.size(), 9.0f), want(body.rgba.size(), 9.0f);
      macro::layTextureRows(stacks[c], W, H, inked, ink.data(), held.data(), want.data(), body.y0,
                            body.y0 + body.height);
      for (int32_t y = body.y0; y < body.y0 + body.height; ++y)
        macro::layTextureRows(stacks[c], W, H, body, ink.data(), held.data(), got.data(), y, y + 1, true);
      EXPECT_EQ(0, std::memcmp(got.data(), want.data(), got.size() * 4));
    }
}

// Four pixels at a time against the one-pixel chain: every run length up to
// the lanes and past them, each blend mode, opacities, flips, small and
// large textures read inside, across their edges and from far away.
TEST(CardLayerRows, LanesGiveTheMergeChainFloatForFloat) {
  deduv::RigBackend& rig = deduv::cpuRigFor(deduv::workerPool());
  const deduv::RImgPtr small = macro::bakeTexture(rig, texture());
  const deduv::RImgPtr large = macro::bakeTexture(rig, texture(97, 61));
  const deduv::RImgPtr other = macro::bakeTexture(rig, texture(97, 61, 5));
  struct Case {
    const deduv::RImgPtr* bake;
    int32_t apply, edges;
    float blend, size, angle;
    int32_t flipX, flipY;
  };
  const Case table[] = {
      {&large, pk::kApplySoftLight, pk::kEdgeWrap, 1.0f, 3.1f, 0.2f, 0, 0},
      {&large, pk::kApplyScreen, pk::kEdgeMirror, 0.35f, 2.3f, -0.6f, 1, 0},
      {&large, pk::kApplyMultiply, pk::kEdgeDuplicate, -0.5f, 1.3f, 0.0f, 0, 1},
      {&small, pk::kApplySoftLight, pk::kEdgeCanvas, 0.8f, 0.37f, 1.1f, 1, 1},
      {&small, pk::kApplyMultiply, pk::kEdgeWrap, 2.0f, 0.9f, 3.0f, 0, 0},
      {&large, pk::kApplyScreen, pk::kEdgeWrap, 0.6f, 1e-6f, 0.4f, 0, 0},  // points far past the bake
      // One placement: the same texels twice, another bake of that size, another edge mode.
      {&large, pk::kApplySoftLight, pk::kEdgeWrap, 0.9f, 0.7f, 0.0f, 0, 0},
      {&large, pk::kApplyScreen, pk::kEdgeWrap, 0.12f, 0.7f, 0.0f, 0, 0},
      {&other, pk::kApplyMultiply, pk::kEdgeWrap, 0.45f, 0.7f, 0.0f, 0, 0},
      {&large, pk::kApplyMultiply, pk::kEdgeMirror, 0.7f, 0.7f, 0.0f, 0, 0},
  };
  const auto make = [](const Case& c) {
    TextureLayer l = layer(*c.bake, pk::kOpIn, c.apply, c.edges, c.angle);
    l.u.blend = c.blend;
    l.u.size = c.size;
    l.u.flipX = c.flipX;
    l.u.flipY = c.flipY;
    l.u.fgWidth = float(l.fg.fullWidth);
    l.u.fgHeight = float(l.fg.fullHeight);
    return l;
  };
  std::vector<std::vector<TextureLayer>> stacks;
  for (const Case& c : table) stacks.push_back({make(c)});
  stacks.push_back({make(table[0]), make(table[1]), make(table[2]), make(table[4])});
  stacks.push_back({make(table[3]), make(table[5]), make(table[0])});
  stacks.push_back({make(table[6]), make(table[7]), make(table[8]), make(table[9]), make(table[7])});
  stacks.push_back({make(table[8]), make(table[0]), make(table[6]), make(table[9])});
  for (const int32_t width : {1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 37}) {
    RgbaPlane src = card(21 + width, 17, width, 9);
    // Clear stretches of +0 and -0 across the lanes.
    for (int32_t r = 0; r < src.height; ++r)
      for (int32_t c = 0; c < src.width; ++c)
        if ((c + r) % 11 < 6)
          for (int32_t j = 0; j < 4; ++j) src.rgba[(size_t(r) * src.width + c) * 4 + j] = (c + j) % 3 ? 0.0f : -0.0f;
    std::vector<float> ink(src.rgba.size(), 0.0f), held(src.rgba.size(), 0.625f);
    for (size_t i = 0; i < ink.size() / 4; ++i) ink[i * 4 + 3] = (i % 7 < 3) ? 0.5f : 0.0f;
    for (size_t c = 0; c < stacks.size(); ++c) {
      for (const bool withInk : {false, true}) {
        std::vector<float> got(src.rgba.size(), 9.0f), want(src.rgba.size(), 9.0f);
        macro::layTextureRows(stacks[c], W, H, src, withInk ? ink.data() : nullptr, held.data(), got.data(),
                              src.y0, src.y0 + src.height);
        for (int32_t y = src.y0; y < src.y0 + src.height; ++y)
          for (int32_t x = src.x0; x < src.x0 + src.width; ++x) {
            const size_t at = (size_t(y - src.y0) * src.width + size_t(x - src.x0)) * 4;
            if (withInk && !(ink[at + 3] > 0.0f))
              std::memcpy(&want[at], &held[at], 16);
            else
              chain(stacks[c], x, y, &src.rgba[at], &want[at]);
          }
        EXPECT_EQ(0, std::memcmp(got.data(), want.data(), got.size() * 4))
            << "width " << width << " stack " << c << " ink " << withInk;
      }
    }
  }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
