// Deduv tiles and textures, and the boil default: all kept for the whole
// process. ctest runs every case in a process of its own; each case also uses
// deduv and crease names no other case loads, and the one that sets the sheet
// folder comes last, so a run of the whole binary holds too.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "../environment.h"
#include "deduv/asset_root.h"
#include "film/document/deduv_texture.h"
#include "film/document/film_small.h"
#include "platform/picture_codec.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using filmtest::Environment;
using filmtest::TempFolder;

constexpr std::size_t kLayer = std::size_t(sl::kDeduvSide) * sl::kDeduvSide * 4;

// A grey picture of w x h whose pixel (x, y) is shade(x, y).
template <class Shade>
void writeGrey(const std::string& path, int w, int h, Shade shade) {
  std::vector<std::uint8_t> rgba(std::size_t(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = rgba.data() + (std::size_t(y) * w + x) * 4;
      p[0] = p[1] = p[2] = shade(x, y);
      p[3] = 255;
    }
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::string error;
  ASSERT_TRUE(codec::writePngFile(path, rgba.data(), w, h, 4, 8, &error)) << error;
}

void writeColour(const std::string& path, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  const std::uint8_t rgba[4 * 4] = {r, g, b, 255, r, g, b, 255, r, g, b, 255, r, g, b, 255};
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::string error;
  ASSERT_TRUE(codec::writePngFile(path, rgba, 2, 2, 4, 8, &error)) << error;
}

// The pixel's RGB in the layer (0 the deduv, 1 the crease).
std::vector<int> at(const sl::DeduvPixels& texture, int layer, int x, int y) {
  const std::uint8_t* p = texture->data() + layer * kLayer + (std::size_t(y) * sl::kDeduvSide + x) * 4;
  EXPECT_EQ(p[3], 255);
  return {p[0], p[1], p[2]};
}

bool everywhere(const sl::DeduvPixels& texture, int layer, int r, int g, int b) {
  for (std::size_t i = 0; i < std::size_t(sl::kDeduvSide) * sl::kDeduvSide; ++i) {
    const std::uint8_t* p = texture->data() + layer * kLayer + i * 4;
    if (p[0] != r || p[1] != g || p[2] != b || p[3] != 255) return false;
  }
  return true;
}

class DeduvTexture : public ::testing::Test {
 protected:
  void SetUp() override { env_.set("SL_PAPERS", papers_.path().c_str()); }
  std::string papers(const std::string& file) const { return papers_.path() + "/" + file; }

 private:
  Environment env_;
  TempFolder papers_;
};

TEST_F(DeduvTexture, TilesAreBoxAveragedAndBrightenedByTheirGains) {
  // The white deduv's photo is a little grey: 200 becomes 244 in red, 220
  // passes 255 and stops there.
  writeGrey(papers("deduv_tile_default.png"), 2, 1, [](int x, int) { return x == 0 ? 200 : 220; });
  int side = 0;
  sl::DeduvPixels tile;
  ASSERT_TRUE(sl::loadDeduvTile("white", side, tile));
  const auto px = [&](int x, int y) {
    const std::uint8_t* p = tile->data() + (std::size_t(y) * sl::kDeduvSide + x) * 4;
    return std::vector<int>{p[0], p[1], p[2], p[3]};
  };
  EXPECT_EQ(px(0, 0), (std::vector<int>{244, 243, 247, 255}));
  EXPECT_EQ(px(511, 1023), (std::vector<int>{244, 243, 247, 255}));
  EXPECT_EQ(px(512, 0), (std::vector<int>{255, 255, 255, 255}));

  // A larger photo: each tile pixel averages its box, alpha ignored.
  std::vector<std::uint8_t> rgba(2048 * 2 * 4);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2048; ++x) {
      std::uint8_t* p = rgba.data() + (std::size_t(y) * 2048 + x) * 4;
      p[0] = x % 2 ? 100 : 0;
      p[1] = y ? 90 : 10;
      p[2] = 7;
      p[3] = x % 3 ? 255 : 0;
    }
  std::string error;
  ASSERT_TRUE(codec::writePngFile(papers("card_stock_2_2048.png"), rgba.data(), 2048, 2, 4, 8, &error)) << error;
  ASSERT_TRUE(sl::loadDeduvTile("card-stock", side, tile));
  EXPECT_EQ(px(0, 0), (std::vector<int>{50, 10, 7, 255}));
  EXPECT_EQ(px(1023, 600), (std::vector<int>{50, 90, 7, 255}));
}

TEST_F(DeduvTexture, AmountsFadeAndRaiseTheContrast) {
  // Half 200, half 100: the mean is 150.
  writeGrey(papers("construction_deduv_1_2048.png"), 2, 1, [](int x, int) { return x == 0 ? 200 : 100; });
  const struct {
    double amount;
    int light, dark;
  } cases[] = {
      {1, 133, 67},    // the photo as it is, 255 mapped to 170
      {0.5, 152, 118}, // half way to the flat 170
      {2, 200, 0},     // three times the contrast around the mean
      {1.5, 167, 33},  // twice
  };
  for (const auto& c : cases) {
    int side = 0;
    sl::DeduvPixels texture;
    ASSERT_TRUE(sl::deduvTexture("construction", c.amount, "", side, texture)) << c.amount;
    EXPECT_EQ(side, 1024);
    ASSERT_EQ(texture->size(), 2 * kLayer);
    EXPECT_EQ(at(texture, 0, 0, 5), (std::vector<int>{c.light, c.light, c.light})) << c.amount;
    EXPECT_EQ(at(texture, 0, 1023, 5), (std::vector<int>{c.dark, c.dark, c.dark})) << c.amount;
    // No crease asked for: the neutral crease.
    EXPECT_TRUE(everywhere(texture, 1, 128, 128, 128)) << c.amount;
  }
}

TEST_F(DeduvTexture, AmountZeroIsFlatUnderTheCreasePhoto) {
  writeGrey(papers("copy_deduv_1_2048.png"), 2, 1, [](int x, int) { return x == 0 ? 250 : 30; });
  writeGrey(papers("crinkle1_photo6.png"), 4, 4, [](int x, int y) { return 100 + 10 * x + y; });
  int side = 0;
  sl::DeduvPixels texture;
  ASSERT_TRUE(sl::deduvTexture("copy", 0, "crease-1", side, texture));
  EXPECT_TRUE(everywhere(texture, 0, 170, 170, 170));
  EXPECT_EQ(at(texture, 1, 0, 0), (std::vector<int>{100, 100, 100}));
  EXPECT_EQ(at(texture, 1, 1023, 1023), (std::vector<int>{133, 133, 133}));
  // A negative amount is none too, and the same texture.
  sl::DeduvPixels same;
  ASSERT_TRUE(sl::deduvTexture("kraft", -1, "crease-1", side, same));
  EXPECT_EQ(same, texture);
}

TEST_F(DeduvTexture, MissingLayersAreNeutral) {
  writeGrey(papers("copy_deduv_2_2048.png"), 1, 1, [](int, int) { return 255; });
  int side = 0;
  sl::DeduvPixels texture;
  // No crease-5 photo anywhere: the crease layer is the neutral grey.
  ASSERT_TRUE(sl::deduvTexture("copy-2", 1, "crease-5", side, texture));
  EXPECT_TRUE(everywhere(texture, 0, 170, 170, 170));
  EXPECT_TRUE(everywhere(texture, 1, 128, 128, 128));
  // Neither layer: nothing at all.
  sl::DeduvPixels none;
  EXPECT_FALSE(sl::deduvTexture("copy-2", 0, "crease-5", side, none));
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(side, 1024);
  EXPECT_FALSE(sl::deduvTexture("glossy", 1, "", side, none));
}

TEST_F(DeduvTexture, MissesAreRemembered) {
  int side = 0;
  sl::DeduvPixels tile;
  EXPECT_FALSE(sl::loadDeduvTile("glossy", side, tile));
  EXPECT_EQ(side, 1024);
  EXPECT_FALSE(sl::loadDeduvTile("heavy-brown", side, tile));
  // The photo turns up later: the miss stands for the rest of the process.
  writeGrey(papers("heavy_brown_2048.png"), 1, 1, [](int, int) { return 99; });
  EXPECT_FALSE(sl::loadDeduvTile("heavy-brown", side, tile));
  EXPECT_EQ(tile, nullptr);
  // A picture that is not a PNG is no photo.
  std::filesystem::create_directories(papers("crease"));
  const std::string jpeg = papers("crease/crinkle6_photo1.png");
  { std::ofstream(jpeg, std::ios::binary) << "\xFF\xD8\xFF\xE0 not really"; }
  EXPECT_FALSE(sl::loadDeduvTile("crease-6", side, tile));
}

TEST_F(DeduvTexture, TheSeventhTextureDropsTheFirst) {
  writeGrey(papers("crinkle7_old1.png"), 1, 1, [](int, int) { return 60; });
  const auto make = [](int n) {
    int side = 0;
    sl::DeduvPixels texture;
    // Only the crease loads (there is no such deduv): each amount is a key.
    EXPECT_TRUE(sl::deduvTexture("kraft-unknown", 0.1 * n, "crease-7", side, texture)) << n;
    return texture;
  };
  std::vector<sl::DeduvPixels> first;
  for (int n = 1; n <= 6; ++n) first.push_back(make(n));
  EXPECT_EQ(make(1), first[0]);  // a look-up does not make the key newer
  make(7);
  EXPECT_EQ(make(2), first[1]);
  const sl::DeduvPixels again = make(1);
  EXPECT_NE(again, first[0]);
  EXPECT_TRUE(everywhere(again, 1, 60, 60, 60));
}

TEST_F(DeduvTexture, PapersFolderFirstThenTheSheetFolder) {
  // The bundle's photos are in the sheet folder; SL_PAPERS comes before it,
  // for deduvs and (in its crease folder) for creases. Last of the cases: the
  // sheet folder stays known for the rest of the process.
  deduv::setAssetRoot(std::string(VELLORA_RESOURCES) + "/tiles");
  ASSERT_TRUE(std::filesystem::exists(std::string(VELLORA_RESOURCES) + "/sheet/kraft_light_2048.png"));
  writeColour(papers("kraft_light_2048.png"), 10, 20, 30);
  writeColour(papers("crease/crinkle3_photo4.png"), 40, 50, 60);
  int side = 0;
  sl::DeduvPixels tile;
  ASSERT_TRUE(sl::loadDeduvTile("kraft", side, tile));
  EXPECT_EQ(side, 1024);
  ASSERT_EQ(tile->size(), kLayer);
  for (std::size_t i = 0; i < kLayer; i += 4) {
    ASSERT_EQ((*tile)[i], 10);
    ASSERT_EQ((*tile)[i + 1], 20);
    ASSERT_EQ((*tile)[i + 2], 30);
    ASSERT_EQ((*tile)[i + 3], 255);
  }
  ASSERT_TRUE(sl::loadDeduvTile("crinkled-1", side, tile));  // crease-3 by its old name
  EXPECT_EQ((*tile)[0], 40);

  // Not in SL_PAPERS: the bundle's photo, as light as a sheet of deduv.
  ASSERT_TRUE(sl::loadDeduvTile("canvas", side, tile));
  double mean = 0;
  for (std::size_t i = 0; i < kLayer; i += 4) mean += (*tile)[i];
  mean /= double(kLayer / 4);
  EXPECT_GT(mean, 150);
  // The same tile object every time.
  sl::DeduvPixels again;
  ASSERT_TRUE(sl::loadDeduvTile("canvas", side, again));
  EXPECT_EQ(again, tile);
}

// One process each: the value is read once, at the first call.
TEST(FilmBoilDefault, ReadOnce) {
  const struct {
    const char* value;
    double boil;
  } cases[] = {{"1", 1.0}, {"10", 1.0}, {"0", 0.22}, {"yes", 0.22}, {"", 0.22}, {nullptr, 0.22}};
  for (const auto& c : cases) {
    EXPECT_EXIT(
        {
          if (c.value)
            ::setenv("SL_BOIL_TODAY", c.value, 1);
          else
            ::unsetenv("SL_BOIL_TODAY");
          const double first = sl::boilDefault();
          ::setenv("SL_BOIL_TODAY", c.value && c.value[0] == '1' ? "0" : "1", 1);
          std::exit(first == c.boil && sl::boilDefault() == c.boil ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "")
        << (c.value ? c.value : "(unset)");
  }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
