// Card textures: the shared cache, bad and oversized files, the animation
// sheet, baking and the texture merge on the CPU rig.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "deduv/rig.h"
#include "deduv/worker_pool.h"
#include "macro/text_textures.h"
#include "textcard_fixture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using namespace textcard_test;

// An RGBA PNG of w x h pixels, all the given straight colour.
std::string pngBytes(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  std::vector<uint8_t> px(size_t(w) * h * 4);
  for (size_t i = 0; i < px.size(); i += 4) {
    px[i] = r;
    px[i + 1] = g;
    px[i + 2] = b;
    px[i + 3] = a;
  }
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_TRUE(codec::encodePng(px.data(), w, h, 4, 8, 1, &out, &error)) << error;
  return std::string(out.begin(), out.end());
}

TEST(CardTextures, CacheKeepsTwelvePaths) {
  macro::clearCardTextureCache();
  ScratchDir dir;
  std::vector<std::string> paths;
  for (int i = 0; i < 13; ++i) {
    // Appended in steps: "t" + to_string(i) trips g++ 12's -Wrestrict false alarm.
    std::string name = "t";
    name += std::to_string(i);
    name += ".png";
    paths.push_back(dir.write(name, pngBytes(2, 2, 9, 9, 9, 255)));
  }
  const macro::CardTexturePtr first = macro::loadCardTexture(paths[0]);
  ASSERT_EQ(first->width, 2);
  EXPECT_EQ(macro::loadCardTexture(paths[0]), first);  // a hit shares the texture
  for (int i = 1; i < 12; ++i) macro::loadCardTexture(paths[i]);
  EXPECT_EQ(macro::loadCardTexture(paths[0]), first);  // still one of the twelve
  for (int i = 1; i < 13; ++i) macro::loadCardTexture(paths[i]);
  // Thirteen newer paths pushed it out: loaded again.
  const macro::CardTexturePtr again = macro::loadCardTexture(paths[0]);
  EXPECT_NE(again, first);
  EXPECT_EQ(again->width, 2);
}

TEST(CardTextures, MissingAndBadFilesAreEmptyAndCached) {
  macro::clearCardTextureCache();
  ScratchDir dir;
  const std::string missing = dir.path() + "/missing.png";
  EXPECT_EQ(macro::loadCardTexture(missing)->width, 0);
  // Written later: the cached miss is not retried.
  dir.write("missing.png", pngBytes(4, 4, 1, 2, 3, 255));
  EXPECT_EQ(macro::loadCardTexture(missing)->width, 0);

  std::string huge = pngBytes(1, 1, 0, 0, 0, 255);
  // The header claims 100000 x 100000 pixels (the CRC is not fixed: either way refused).
  const uint32_t side = 100000;
  for (int k = 0; k < 4; ++k) {
    huge[16 + k] = char((side >> (24 - 8 * k)) & 0xff);
    huge[20 + k] = char((side >> (24 - 8 * k)) & 0xff);
  }
  std::string cut = pngBytes(64, 64, 5, 5, 5, 255);
  cut.resize(cut.size() / 2);
  const std::string cases[] = {"", "not a picture at all", huge, cut, std::string(200, '\x89')};
  int n = 0;
  for (const std::string& bytes : cases) {
    const std::string path = dir.write("bad" + std::to_string(n++) + ".png", bytes);
    const macro::CardTexturePtr t = macro::loadCardTexture(path);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->width, 0) << n;
    EXPECT_EQ(t->data(), nullptr) << n;
  }
  // A folder in place of a file.
  EXPECT_EQ(macro::loadCardTexture(dir.path())->width, 0);
}

TEST(CardTextures, ConcurrentLoadsShareOneTexture) {
  macro::clearCardTextureCache();
  ScratchDir dir;
  const std::string path = dir.write("shared.png", pngBytes(8, 8, 100, 50, 25, 128));
  std::vector<macro::CardTexturePtr> got(8);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < got.size(); ++i) threads.emplace_back([&, i] { got[i] = macro::loadCardTexture(path); });
  for (auto& t : threads) t.join();
  for (const auto& t : got) EXPECT_EQ(t, got[0]);
  // Premultiplied on load.
  EXPECT_NEAR(got[0]->data()[0], 100 * 128 / 255.0, 1.0);
  EXPECT_EQ(got[0]->data()[3], 128);
}

TEST(CardTextures, AnimationSheetIsFlippedPremultipliedAndKept) {
  ScratchDir dir;
  // Top row red at half alpha, bottom row opaque blue.
  std::vector<uint8_t> px = {255, 0, 0, 128, 255, 0, 0, 128, 0, 0, 255, 255, 0, 0, 255, 255};
  std::vector<uint8_t> png;
  std::string error;
  ASSERT_TRUE(codec::encodePng(px.data(), 2, 2, 4, 8, 1, &png, &error)) << error;
  const std::string path = dir.write("anim_sheet.png", std::string(png.begin(), png.end()));
  const macro::CardTexturePtr sheet = macro::loadAnimSheet(path);
  ASSERT_EQ(sheet->width, 2);
  ASSERT_EQ(sheet->stride, 8);
  const uint8_t* d = sheet->data();
  // Row 0 is the file's last row.
  EXPECT_EQ(d[2], 255);
  EXPECT_EQ(d[3], 255);
  EXPECT_EQ(d[8], (255 * 128 + 127) / 255);
  EXPECT_EQ(d[11], 128);
  // Made once for the process, whatever the path.
  EXPECT_EQ(macro::loadAnimSheet(dir.path() + "/other.png"), sheet);
}

TEST(CardTextures, BakeAndMergeOnTheCpuRig) {
  deduv::RigBackend& rig = deduv::cpuRigFor(deduv::workerPool());
  const deduv::RImgPtr blank = macro::bakeTexture(rig, std::make_shared<macro::CardTexture>());
  ASSERT_TRUE(blank);
  EXPECT_TRUE(blank->empty);
  EXPECT_EQ(blank->width, 0);

  macro::clearCardTextureCache();
  ScratchDir dir;
  // Mid grey is neutral under soft light; dark grey under multiply with gain 2 darkens.
  const macro::CardTexturePtr grey = macro::loadCardTexture(dir.write("grey.png", pngBytes(4, 4, 64, 64, 64, 255)));
  MacroCard m(tool("TexM", "Merge", value("Blend", "1") + value("Edges", "1")) +
                  tool("TexOff", "Merge", value("Blend", "0")),
              64, 32);
  ASSERT_TRUE(m.ok) << m.error;
  macro::RgbaPlane body(16, 8, 32, 16);
  for (int32_t y = 8; y < 24; ++y)
    for (int32_t x = 16; x < 48; ++x)
      if (x < 40) {
        float* p = body.at(x, y);
        p[0] = p[1] = p[2] = 0.8f;
        p[3] = 1.0f;
      }
  deduv::RImgPtr card = rig.upload(body.rgba.data(), 64, 32, 16, 8, 32, 16);
  const deduv::RImg* before = card.get();
  macro::TextureMergeContext ctx{m.state->bridge, 64, 32, macro::CardBox{16, 8, 48, 24}, rig, card};
  macro::mergeTextureLayer(ctx, "TexOff", grey, 2, pk::kApplyMultiply);  // blend 0: nothing
  EXPECT_EQ(card.get(), before);
  macro::mergeTextureLayer(ctx, "TexM", std::make_shared<macro::CardTexture>(), 2, pk::kApplyMultiply);
  EXPECT_EQ(card.get(), before);
  macro::mergeTextureLayer(ctx, "TexM", grey, 2, pk::kApplyMultiply);
  ASSERT_NE(card.get(), before);
  macro::RgbaPlane out(16, 8, 32, 16);
  rig.download(*card, out.rgba.data());
  EXPECT_NEAR(out.at(20, 10)[0], 0.8 * 2 * 64 / 255.0, 1e-3);
  EXPECT_FLOAT_EQ(out.at(20, 10)[3], 1.0f);
  EXPECT_EQ(out.at(44, 10)[3], 0.0f);  // operator In: nothing beside the card
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
