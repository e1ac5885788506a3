// A sheet kept from one frame to the next: the frames that work it out,
// keep it and copy it give the bytes of a draw without the cache, and a
// frame whose sheet differs in any input never gets the kept one.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "deduv/sheet_cache.h"
#include "deduv/scene_frame.h"
#include "deduv/worker_pool.h"
#include "scene_fixture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

std::vector<float> draw(const deduv::SceneFrame& f, const deduv::RenderRect& rect) {
  deduv::ImageWindow win;
  win.x0 = 0, win.y0 = 0, win.x1 = int32_t(f.width), win.y1 = int32_t(f.height);
  win.stride = win.x1 * 4;
  std::vector<float> px(size_t(win.stride) * size_t(win.y1), -7.0f);
  win.pixels = px.data();
  f.drawCpu(win, rect, deduv::workerPool());
  return px;
}

std::vector<float> drawUncached(const deduv::SceneFrame& f, const deduv::RenderRect& rect) {
  deduv::rows::setSheetCache(false);
  std::vector<float> px = draw(f, rect);
  deduv::rows::setSheetCache(true);
  return px;
}

bool same(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

std::shared_ptr<deduv::Picture> pattern(int w, int h, int seed) {
  return scene_test::bytePicture(w, h, [=](int x, int y) {
    const int v = (x * 37 + y * 91 + seed * 53) % 256;
    return std::array<int, 4>{v, (v * 7 + 13) % 256, 255 - v, 255};
  });
}

// A textured, mottled, overlaid sheet with a vignette, pieces over it or not.
deduv::SceneFrame sheetFrame(bool pieces) {
  const int w = 260, h = 70;
  deduv::SceneFrame f = scene_test::busyFrame(w, h, false, false);
  if (!pieces) {
    f.pieces.clear();
    f.links.clear();
    f.scene.pieceCount = 0;
  }
  pk::BackgroundU& bg = f.background;
  bg.textureSlot = scene_test::addPicture(f, pattern(23, 17, 1)) + 1;
  bg.textureScaleX = 0.9f, bg.textureScaleY = 1.3f, bg.textureTintR = 1, bg.textureTintG = 0.9f, bg.textureTintB = 0.8f;
  bg.overlaySlot = scene_test::addPicture(f, pattern(31, 29, 2)) + 1;
  bg.overlayAmount = 0.6f, bg.overlayScaleX = 0.8f, bg.overlayScaleY = 1.1f;
  bg.mottle = 0.5f, bg.cellScaleX = bg.cellScaleY = 0.05f, bg.cellsX = bg.cellsY = 8;
  bg.vignette = 0.4f, bg.vignetteSoftness = 0.5f;
  return f;
}

TEST(KeptSheet, KeptSheetsGiveTheBytesOfAnUncachedDrawAndChangesAreSeen) {
  using Frame = deduv::SceneFrame;
  struct Case {
    const char* name;
    bool pieces;
    std::function<void(Frame&)> change;  // between the kept frames and the last
    std::function<void()> afterwards = {};  // then, when set, and the frames again
  };
  static std::vector<uint8_t> borrowed;
  const Case cases[] = {
      {"sheet alone, mottle changes", false, [](Frame& f) { f.background.mottle = 0.6f; }},
      {"sheet alone, -0 for +0 in an offset", false, [](Frame& f) { f.background.offsetX = -0.0f; }},
      {"sheet alone, NaN tint", false, [](Frame& f) { f.background.textureTintG = std::nanf(""); }},
      {"pieces move over a still sheet", true, [](Frame& f) { f.pieces[0].cx += 17; }},
      {"pieces, the view turns", true,
       [](Frame& f) { f.scene.viewCos = std::cos(0.2f), f.scene.viewSin = std::sin(0.2f); }},
      {"pieces, the view moves a pixel", true, [](Frame& f) { f.scene.viewX += 1; }},
      {"pieces, the scene's vignette alone changes", true, [](Frame& f) { f.scene.vignette = 0.6f; }},
      {"sheet alone, the texture is another picture in the same slot", false,
       [](Frame& f) {
         const int32_t s = f.background.textureSlot - 1;
         f.pictures[size_t(s)] = pattern(23, 17, 9);
       }},
      {"sheet alone, the overlay's picture borrows changing pixels", false,
       [](Frame& f) {
         const int32_t s = f.background.overlaySlot - 1;
         borrowed = f.pictures[size_t(s)]->pixels;
         auto p = pattern(31, 29, 2);
         p->hostPixels = borrowed.data();
         f.pictures[size_t(s)] = p;
       },
       [] {
         for (size_t i = 0; i < borrowed.size(); ++i) borrowed[i] = uint8_t(borrowed[i] * 3 + 11);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    deduv::rows::clearSheetCache();
    Frame f = sheetFrame(c.pieces);
    const int32_t w = int32_t(f.width), h = int32_t(f.height);
    // Run lengths that end short of a whole run, and rows of one pixel.
    for (const deduv::RenderRect rect : {deduv::RenderRect{0, 0, w, h}, deduv::RenderRect{3, 5, 134, 6}}) {
      const std::vector<float> want = drawUncached(f, rect);
      // Seen, kept, copied.
      for (int frame = 0; frame < 3; ++frame) EXPECT_TRUE(same(draw(f, rect), want)) << "frame " << frame;
    }
    const deduv::RenderRect rect{0, 0, w, h};
    c.change(f);
    const std::vector<float> want = drawUncached(f, rect);
    for (int frame = 0; frame < 3; ++frame) EXPECT_TRUE(same(draw(f, rect), want)) << "changed, frame " << frame;
    if (c.afterwards) {
      // Pixels changed under the same pointer: the draw reads them anew.
      c.afterwards();
      const std::vector<float> now = drawUncached(f, rect);
      EXPECT_FALSE(same(now, want)) << "the change shows";
      for (int frame = 0; frame < 3; ++frame) EXPECT_TRUE(same(draw(f, rect), now)) << "borrowed, frame " << frame;
    }
  }
  deduv::rows::clearSheetCache();
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
