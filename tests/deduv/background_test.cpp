// The background block from a style, the background part of the scene bake
// and the sheet texture cache.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "deduv/asset_root.h"
#include "deduv/background.h"
#include "deduv/maths.h"
#include "deduv/noise.h"
#include "deduv/sheets.h"
#include "deduv/tiles.h"
#include "png_fixture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Tile descriptors with recognisable sizes: tile i is (100 + i) x (200 + i).
std::array<pk::TileDesc, deduv::kTileCount> fakeTiles() {
  std::array<pk::TileDesc, deduv::kTileCount> t{};
  for (int i = 0; i < deduv::kTileCount; ++i) t[std::size_t(i)] = {100 + i, 200 + i, 0, 0};
  return t;
}

pk::BackgroundU paramsOf(const deduv::SceneStyle& s, int w = 1920, int h = 1080, double t = 0, double fps = 24) {
  static const auto tiles = fakeTiles();
  pk::BackgroundU b;
  deduv::makeBackgroundParams(b, s, t, fps, w, h, tiles.data());
  return b;
}

TEST(BackgroundParams, DarkDeduvBelowLuminance045) {
  struct Case {
    std::array<double, 3> colour;
    float dark;
  };
  const Case cases[] = {
      {{1, 1, 1}, 0},         {{0, 0.63, 0}, 0},  // 0.4506
      {{0, 0.629, 0}, 1},     // 0.4499
      {{1, 0, 1}, 1},         // 0.2848: bright red and blue still count as dark
      {{15 / 255.0, 15 / 255.0, 15 / 255.0}, 1},
  };
  for (const Case& c : cases) {
    deduv::SceneStyle s;
    s.deduvColor = c.colour;
    const pk::BackgroundU b = paramsOf(s);
    EXPECT_EQ(b.darkDeduv, c.dark) << c.colour[0] << "," << c.colour[1] << "," << c.colour[2];
    EXPECT_FLOAT_EQ(b.deduvG, float(c.colour[1]));
  }
}

TEST(BackgroundParams, LineAndMarginKinds) {
  struct Case {
    bool margin, ruled;
    int lineKind;
    float expectLineKind, expectMargin;
  };
  const Case cases[] = {
      {true, false, 0, 0, 0},  {true, true, 0, 1, 1},   {false, true, 0, 1, 0},  {true, false, 1, 1, 0},
      {true, false, 2, 2, 1},  {true, false, 3, 3, 0},  {true, false, 6, 6, 2},  {true, false, 7, 7, 3},
      {false, false, 7, 7, 0}, {true, true, 10, 10, 0}, {true, true, -3, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "margin " << c.margin << " ruled " << c.ruled << " kind " << c.lineKind);
    deduv::SceneStyle s;
    s.margin = c.margin;
    s.ruled = c.ruled;
    s.lineKind = c.lineKind;
    const pk::BackgroundU b = paramsOf(s);
    EXPECT_EQ(b.lineKind, c.expectLineKind);
    EXPECT_EQ(b.marginKind, c.expectMargin);
  }
}

TEST(BackgroundParams, LineSpacingAndColourFallbacks) {
  deduv::SceneStyle s;
  s.lineSpacing = 0.05;
  s.ruled = true;
  // Ruled through the old switch: always a twelfth of the height.
  pk::BackgroundU b = paramsOf(s, 1920, 1080);
  EXPECT_FLOAT_EQ(b.lineSpacing, 90.0f);
  EXPECT_FLOAT_EQ(b.lineR, 0.45f);
  EXPECT_FLOAT_EQ(b.lineG, 0.62f);
  EXPECT_FLOAT_EQ(b.lineB, 0.86f);
  s.lineKind = 3;
  b = paramsOf(s, 1920, 1080);
  EXPECT_FLOAT_EQ(b.lineSpacing, 54.0f);
  s.lineSpacing = 0;  // never below 0.002 of the height
  b = paramsOf(s, 1920, 1000);
  EXPECT_FLOAT_EQ(b.lineSpacing, 2.0f);
  s.lineColor = {0, 0.5, 0.25};
  b = paramsOf(s);
  EXPECT_FLOAT_EQ(b.lineR, 0.0f);
  EXPECT_FLOAT_EQ(b.lineG, 0.5f);
  EXPECT_FLOAT_EQ(b.lineB, 0.25f);
}

TEST(BackgroundParams, GrainAndTileByDeduvType) {
  struct Case {
    int type;
    double grain;
    float base, gain;
    int tile;
  };
  const Case cases[] = {
      {0, 1.0, 0.935f, 0.16f, 10},  {0, 0.25, 0.98f, 0.04f, 10}, {1, 0.25, 1.0f, 0.25f, 11},
      {4, 1.0, 1.0f, 1.0f, 14},     {7, 0.5, 1.0f, 0.5f, 17},    {8, 1.0, 0.935f, 0.16f, 10},
      {-1, 0.0, 0.995f, 0.0f, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " grain " << c.grain);
    deduv::SceneStyle s;
    s.deduvType = c.type;
    s.grain = c.grain;
    const pk::BackgroundU b = paramsOf(s);
    EXPECT_FLOAT_EQ(b.grainBase, c.base);
    EXPECT_FLOAT_EQ(b.grainGain, c.gain);
    EXPECT_EQ(b.deduvTile, c.tile);
  }
}

TEST(BackgroundParams, SheetScalesOutsideCanvasMode) {
  deduv::SceneStyle s;
  s.crinkleLevel = 7;  // tile 6, the first with its own scale
  s.textureAmount = 2;
  s.vignette = 0.5;
  const pk::BackgroundU b = paramsOf(s, 1280, 720);
  const double hs = 720.0 / 1080.0;
  EXPECT_EQ(b.crinkleTile, 6);
  EXPECT_FLOAT_EQ(b.deduvTileScaleX, float(1 / hs));
  EXPECT_FLOAT_EQ(b.deduvTileScaleY, float(1 / hs));
  EXPECT_FLOAT_EQ(b.crinkleScaleX, float(1 / (0.18984375 * 1.725 * 2 * hs)));
  EXPECT_FLOAT_EQ(b.crinkleAmount, float(2 * 0.3153));
  EXPECT_FLOAT_EQ(b.cellScaleX, float(2.5 / 720));
  EXPECT_EQ(b.cellsX, 0);
  EXPECT_FLOAT_EQ(b.vignette, 0.4f);
  EXPECT_EQ(b.canvasMode, 0);
  EXPECT_FLOAT_EQ(b.centreX, 640.0f);
  EXPECT_FLOAT_EQ(b.centreY, 360.0f);

  for (int level : {-5, 0, 1, 12}) {
    s.crinkleLevel = level;
    EXPECT_EQ(paramsOf(s).crinkleTile, std::clamp(level - 1, 0, 8));
  }
}

TEST(BackgroundParams, CanvasModeSpansTilesOverTheOutput) {
  deduv::SceneStyle s;
  s.canvasMode = true;
  s.deduvType = 2;      // tile 12: 112 x 212
  s.crinkleLevel = 4;   // tile 3: 103 x 203
  s.vignette = 0.7;
  s.wiggle = 5;
  s.wander = 1;
  struct Case {
    int w, h, cellsY;
  };
  for (const Case c : {Case{1920, 1080, 2}, Case{1080, 1920, 7}, Case{1000, 1000, 4}, Case{4000, 200, 1}}) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    const pk::BackgroundU b = paramsOf(s, c.w, c.h, 37);
    EXPECT_EQ(b.canvasMode, 1);
    EXPECT_FLOAT_EQ(b.deduvTileScaleX, 112.0f / c.w);
    EXPECT_FLOAT_EQ(b.deduvTileScaleY, 212.0f / c.h);
    EXPECT_FLOAT_EQ(b.crinkleScaleX, 103.0f / c.w);
    EXPECT_FLOAT_EQ(b.crinkleScaleY, 203.0f / c.h);
    EXPECT_EQ(b.cellsX, 4);
    EXPECT_EQ(b.cellsY, c.cellsY);
    EXPECT_FLOAT_EQ(b.cellScaleX, 4.0f / c.w);
    EXPECT_FLOAT_EQ(b.cellScaleY, float(c.cellsY) / c.h);
    // A canvas neither shakes nor vignettes.
    EXPECT_EQ(b.vignette, 0.0f);
    EXPECT_EQ(b.cosA, 1.0f);
    EXPECT_EQ(b.sinA, 0.0f);
    EXPECT_EQ(b.offsetX, 0.0f);
    EXPECT_EQ(b.offsetY, 0.0f);
  }
}

TEST(BackgroundParams, SheetShakesInHeldSteps) {
  deduv::SceneStyle s;
  s.stopMotion = 5;
  s.wiggle = 2;
  s.wander = 0.5;
  s.zoom = 0.01;
  // At 48 fps a hold of 5 frames at 24 fps is 10 frames: t 20..29 is step 2.
  const pk::BackgroundU a = paramsOf(s, 1920, 1080, 20, 48);
  const pk::BackgroundU b = paramsOf(s, 1920, 1080, 29, 48);
  const pk::BackgroundU c = paramsOf(s, 1920, 1080, 30, 48);
  EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
  EXPECT_NE(a.offsetX, c.offsetX);
  const double amp = 0.5 * 0.06849706666666666 * 1080;
  EXPECT_FLOAT_EQ(a.offsetX, float(std::sin(2 * 12.9898 + 1) * amp));
  EXPECT_FLOAT_EQ(a.offsetY, float(std::sin(2 * 12.9898 + 2) * amp));
  const double rot = deduv::sinHashNoise(2, 3) * 2 * 0.708 * kPi / 180;
  EXPECT_FLOAT_EQ(a.cosA, float(std::cos(rot)));
  EXPECT_FLOAT_EQ(a.sinA, float(std::sin(rot)));
  EXPECT_FLOAT_EQ(a.viewScale, 20.0f);  // zoom at least 0.05
}

TEST(FitRepeats, WholeTilesNearTheTextureScale) {
  struct Case {
    double a, b, s;
    int x, y;
  };
  const Case cases[] = {
      // m = 1080, d = 1.7778, ideal = 1 / 1.8963 = 0.527: e1 = max(0, 1) = 1 and
      // e2 = max(0 + 1, 1) = 1 tie, so e = 1; the long side gets
      // floor(1.7778 + 0.5) = 2, and a >= b puts it on x.
      {1920, 1080, 1.8963, 2, 1},
      // Portrait: the long side is y.
      {1080, 1920, 1.8963, 1, 2},
      // Square, ideal 3.8: cost(3) = |ln(3.8/3)| = 0.236 > cost(4) = |ln(0.95)| = 0.051.
      {1000, 1000, 1 / 3.8, 4, 4},
      // Square, ideal 3.333: cost(3) = 0.105 < cost(4) = 0.182.
      {1000, 1000, 0.3, 3, 3},
      // ideal 2.5, d = 1.7778: e = 2 gives a long side 3.556 -> 4,
      // cost 6|ln(3.556/4)| + ln(1.25) = 0.930; e = 3 gives 5.333 -> 5,
      // cost 6 ln(5.333/5) + |ln(2.5/3)| = 0.570: three across the height.
      {1920, 1080, 0.4, 5, 3},
      // Degenerate input: one tile.
      {0, 1080, 1.8963, 1, 1},
      {1920, 1080, 0, 1, 1},
  };
  for (const Case& c : cases) {
    const deduv::Repeats r = deduv::fitRepeats(c.a, c.b, c.s);
    EXPECT_EQ(r.x, c.x) << c.a << "x" << c.b << " s " << c.s;
    EXPECT_EQ(r.y, c.y) << c.a << "x" << c.b << " s " << c.s;
  }
}

TEST(WearTextures, SuffixByAspect) {
  EXPECT_EQ(deduv::wearTextureName(0, 1920, 1080), "canvas_stains_land.png");
  EXPECT_EQ(deduv::wearTextureName(1, 1000, 1000), "canvas_scratches_land.png");
  EXPECT_EQ(deduv::wearTextureName(2, 1080, 1920), "canvas_dust_port.png");
  EXPECT_EQ(deduv::wearTextureName(3, 1079, 1080), "canvas_mottle_port.png");
}

// The background part of the scene bake, with textures from memory.
class BakeBackground : public testing::Test {
protected:
  std::map<std::string, deduv::PicturePtr> files;  // what "exists"
  std::vector<std::string> requested;
  std::array<deduv::PicturePtr, 256> slots;
  int32_t slotCount = 0;
  std::array<pk::TileDesc, deduv::kTileCount> tiles = fakeTiles();

  void SetUp() override {
    for (const char* n : deduv::kCanvasTextures) files[n] = texture(2048, 2048);
    files[deduv::kOverlayTextures[0]] = texture(1024, 1024);
    files[deduv::kOverlayTextures[1]] = texture(2048, 2048);
    files[deduv::kOverlayTextures[2]] = texture(2048, 2048);
    for (int k = 0; k < 4; ++k) {
      files[deduv::wearTextureName(k, 2, 1)] = texture(2048, 1152);
      files[deduv::wearTextureName(k, 1, 2)] = texture(1152, 2048);
    }
  }

  static deduv::PicturePtr texture(int w, int h) {
    auto p = std::make_shared<deduv::Picture>();
    p->width = w;
    p->height = h;
    p->stride = w * 4;
    p->id = deduv::nextPictureId();
    return p;
  }

  pk::BackgroundU bake(const deduv::FlatFrame& f, int w = 1920, int h = 1080, double t = 0, double fps = 24,
                       deduv::BackgroundView view = {}) {
    deduv::BackgroundSources src;
    src.tiles = tiles.data();
    src.sheet = [this](const std::string& name) {
      requested.push_back(name);
      auto it = files.find(name);
      return it == files.end() ? nullptr : it->second;
    };
    pk::BackgroundU b;
    std::memset(&b, 0xAB, sizeof b);  // the bake must set everything
    deduv::bakeBackground(b, slots, slotCount, f, view, t, fps, w, h, src);
    return b;
  }
};

TEST_F(BakeBackground, DefaultSheetGetsItsCanvasTextureAndNoView) {
  deduv::FlatFrame f;
  f.style.wiggle = 5;
  f.style.wander = 1;
  f.style.vignette = 0.8;
  f.style.textureAmount = 0.5;  // overlay on; crinkle relief off
  const pk::BackgroundU b = bake(f, 1920, 1080, 50);
  EXPECT_EQ(requested, (std::vector<std::string>{"deduv_tile_default.png", "texture_alpha1_2048.png"}));
  ASSERT_EQ(slotCount, 2);
  EXPECT_EQ(slots[0].get(), files["deduv_tile_default.png"].get());
  EXPECT_EQ(b.textureSlot, 1);
  EXPECT_EQ(b.overlaySlot, 2);
  EXPECT_FLOAT_EQ(b.textureScaleX, float(2048 / (1080 * 1.8963)));
  EXPECT_EQ(b.textureScaleY, b.textureScaleX);
  EXPECT_FLOAT_EQ(b.overlayScaleX, float(2048 / (1080 * 0.90007)));
  EXPECT_EQ(b.overlayScaleY, b.overlayScaleX);
  EXPECT_FLOAT_EQ(b.overlayAmount, 0.25f);
  EXPECT_FLOAT_EQ(b.textureTintR, 1.22112f);
  EXPECT_FLOAT_EQ(b.textureTintB, 1.23745f);
  EXPECT_EQ(b.crinkleAmount, 0.0f);
  // The scene block carries the view.
  EXPECT_EQ(b.centreX, 0.0f);
  EXPECT_EQ(b.centreY, 0.0f);
  EXPECT_EQ(b.cosA, 1.0f);
  EXPECT_EQ(b.sinA, 0.0f);
  EXPECT_EQ(b.viewScale, 1.0f);
  EXPECT_EQ(b.offsetX, 0.0f);
  EXPECT_EQ(b.offsetY, 0.0f);
  EXPECT_EQ(b.vignette, 0.0f);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(b.wearSlots[k], 0);
  EXPECT_EQ(b.grainShiftX, 0.0f);
  EXPECT_EQ(b.flickerX, 0.0f);
}

TEST_F(BakeBackground, OutOfRangeChoicesClampToTheTables) {
  deduv::FlatFrame f;
  f.style.deduvType = 9;
  f.style.deduvTexture = -1;
  f.style.textureAmount = 4;
  const pk::BackgroundU b = bake(f, 1280, 720);
  EXPECT_EQ(requested, (std::vector<std::string>{"heavy_brown_2048.png", "v3_deduv_bg_1024.png"}));
  EXPECT_EQ(b.textureTintR, 1.0f);
  EXPECT_EQ(b.deduvTile, 10);  // the tile table knows no type 9
  EXPECT_FLOAT_EQ(b.overlayScaleX, float(2048 / (720 * 1.8)));
  EXPECT_FLOAT_EQ(b.overlayAmount, float(4 * 0.5 * 0.42));
  f.style.deduvTexture = 0;
  f.style.textureAmount = 10;
  EXPECT_EQ(bake(f).overlayAmount, 1.0f);
}

TEST_F(BakeBackground, NoTexturesWithoutTheConditions) {
  struct Case {
    const char* what;
    bool deduvOn, idMatte, draft;
    double grain;
  };
  for (const Case c : {Case{"sheet off", false, false, false, 1}, Case{"id matte", true, true, false, 1},
                       Case{"draft", true, false, true, 1}, Case{"fine grain", true, false, false, 0.49}}) {
    SCOPED_TRACE(c.what);
    requested.clear();
    slotCount = 0;
    deduv::FlatFrame f;
    f.deduvOn = c.deduvOn;
    f.idMatte = c.idMatte;
    f.draft = c.draft;
    f.cameraBoil = true;
    f.style.grain = c.grain;
    f.style.canvasMode = true;
    f.style.textureAmount = 1;
    f.style.stains = 1;
    f.style.dust = 1;
    f.style.grainBoil = 1;
    f.style.textureFlicker = 2;
    const pk::BackgroundU b = bake(f, 1920, 1080, 100, 24, {7, 1, 0, 1});
    EXPECT_TRUE(requested.empty());
    EXPECT_EQ(slotCount, 0);
    EXPECT_EQ(b.textureSlot, 0);
    EXPECT_EQ(b.overlaySlot, 0);
    EXPECT_EQ(b.grainShiftX, 0.0f);
    EXPECT_EQ(b.flickerX, 0.0f);
    EXPECT_EQ(b.flickerY, 0.0f);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(b.wearSlots[k], 0);
    // Draft shows a flat sheet: no stains even when asked for.
    EXPECT_EQ(b.stains, c.draft ? 0.0f : 1.0f);
    EXPECT_FLOAT_EQ(b.grainBase, c.draft ? 0.9398f : float(0.935 + (1 - c.grain) * 0.06));
    EXPECT_FLOAT_EQ(b.crinkleAmount, c.draft ? 0.0f : 0.3153f);
  }
}

TEST_F(BakeBackground, MissingCanvasTextureKeepsTheTypeTile) {
  files.erase("canvas_2048.png");
  deduv::FlatFrame f;
  f.style.deduvType = 1;
  const pk::BackgroundU b = bake(f);
  EXPECT_EQ(b.textureSlot, 0);
  EXPECT_EQ(slotCount, 0);
  EXPECT_EQ(b.deduvTile, 11);
  EXPECT_EQ(b.grainBase, 1.0f);
}

TEST_F(BakeBackground, FullSlotsTakeNothing) {
  slotCount = 256;
  deduv::FlatFrame f;
  f.style.textureAmount = 1;
  const pk::BackgroundU b = bake(f);
  EXPECT_EQ(slotCount, 256);
  EXPECT_EQ(b.textureSlot, 0);
  EXPECT_EQ(b.overlaySlot, 0);
  EXPECT_EQ(b.overlayAmount, 0.0f);
}

TEST_F(BakeBackground, FromBackgroundSoftensMottleAndStains) {
  deduv::FlatFrame f;
  f.style.mottle = 1;
  f.style.stains = 1;
  f.style.fromBackground = true;
  pk::BackgroundU b = bake(f);
  EXPECT_FLOAT_EQ(b.mottle, 0.535f);
  EXPECT_FLOAT_EQ(b.stains, 0.71f);
  f.style.fromBackground = false;
  b = bake(f);
  EXPECT_FLOAT_EQ(b.mottle, 1.0f);
  EXPECT_FLOAT_EQ(b.stains, 1.0f);
}

TEST_F(BakeBackground, CanvasModeFitsTexturesAndTakesWearByAspect) {
  deduv::FlatFrame f;
  f.style.canvasMode = true;
  f.style.fromBackground = true;
  f.style.textureAmount = 1;
  f.style.deduvTexture = 0;
  f.style.stains = 0.5;
  f.style.dust = 0.8;
  f.style.mottle = 0.4;
  pk::BackgroundU b = bake(f, 1920, 1080);
  // fitRepeats(1920, 1080, 1.8963) = (2, 1); the overlay (0.9) also (2, 1).
  EXPECT_FLOAT_EQ(b.textureScaleX, 2 * 2048.0f / 1920);
  EXPECT_FLOAT_EQ(b.textureScaleY, 1 * 2048.0f / 1080);
  EXPECT_FLOAT_EQ(b.overlayScaleX, 2 * 1024.0f / 1920);
  EXPECT_FLOAT_EQ(b.overlayScaleY, 1 * 1024.0f / 1080);
  EXPECT_EQ(requested, (std::vector<std::string>{"deduv_tile_default.png", "v3_deduv_bg_1024.png",
                                                 "canvas_stains_land.png", "canvas_dust_land.png",
                                                 "canvas_mottle_land.png"}));
  EXPECT_EQ(b.wearSlots[0], 3);
  EXPECT_EQ(b.wearSlots[1], 0);  // no scratches asked for
  EXPECT_EQ(b.wearSlots[2], 4);
  EXPECT_EQ(b.wearSlots[3], 5);
  EXPECT_FLOAT_EQ(b.wearAmounts[0], 0.5f * 0.71f);
  EXPECT_FLOAT_EQ(b.wearAmounts[2], 0.8f * 0.01f);
  EXPECT_FLOAT_EQ(b.wearAmounts[3], 0.4f * 0.535f);
  // The pictures replace the procedural imperfections.
  EXPECT_EQ(b.stains, 0.0f);
  EXPECT_EQ(b.dust, 0.0f);
  EXPECT_EQ(b.mottle, 0.0f);

  requested.clear();
  slotCount = 0;
  f.style.stains = 0;
  f.style.mottle = 0;
  f.style.textureAmount = 0;
  b = bake(f, 1080, 1920);
  EXPECT_EQ(requested, (std::vector<std::string>{"deduv_tile_default.png", "canvas_dust_port.png"}));
  EXPECT_FLOAT_EQ(b.textureScaleX, 1 * 2048.0f / 1080);
  EXPECT_FLOAT_EQ(b.textureScaleY, 2 * 2048.0f / 1920);
}

TEST_F(BakeBackground, MissingWearKeepsTheProceduralOnes) {
  files.erase("canvas_scratches_land.png");
  files.erase("canvas_mottle_land.png");
  deduv::FlatFrame f;
  f.style.canvasMode = true;
  f.style.scratches = 1;
  f.style.mottle = 0.5;
  pk::BackgroundU b = bake(f);
  EXPECT_EQ(b.wearSlots[1], 0);
  EXPECT_EQ(b.wearSlots[3], 0);
  EXPECT_EQ(b.scratches, 1.0f);
  EXPECT_EQ(b.mottle, 0.5f);
  // One wear picture of the first three switches all three procedural ones off.
  f.style.dust = 1;
  slotCount = 0;
  b = bake(f);
  EXPECT_EQ(b.wearSlots[2], 2);
  EXPECT_EQ(b.scratches, 0.0f);
  EXPECT_EQ(b.dust, 0.0f);
  EXPECT_EQ(b.mottle, 0.5f);
}

TEST_F(BakeBackground, GrainBoilFollowsTheCameraStep) {
  deduv::FlatFrame f;
  f.style.grainBoil = 0.5;
  f.cameraBoil = true;
  const deduv::BackgroundView view{6, 1, 0, 1};
  pk::BackgroundU b = bake(f, 1920, 1080, 0, 24, view);
  EXPECT_FLOAT_EQ(b.grainShiftX, float(1080 * deduv::sinHashNoise(6, 4) * 0.5 * 0.37));
  EXPECT_FLOAT_EQ(b.grainShiftY, float(1080 * deduv::sinHashNoise(6, 5) * 0.5 * 0.37));
  f.cameraBoil = false;
  b = bake(f, 1920, 1080, 0, 24, view);
  EXPECT_EQ(b.grainShiftX, 0.0f);
  EXPECT_EQ(b.grainShiftY, 0.0f);
}

TEST_F(BakeBackground, TextureFlickerJumpsInHeldStepsRotatedIntoTheView) {
  deduv::FlatFrame f;
  f.style.textureFlicker = 4;  // 8 frames at 48 fps
  // Quarter turn, zoom 2: c = 0, n = 1, k = 0.5.
  const deduv::BackgroundView view{0, 0, 1, 0.5};
  pk::BackgroundU b = bake(f, 1920, 1080, 7, 48, view);
  EXPECT_EQ(b.flickerX, 0.0f);
  EXPECT_EQ(b.flickerY, 0.0f);
  b = bake(f, 1920, 1080, 8, 48, view);
  const double dx = 1920 * (deduv::sinHashNoise(1, 4) - deduv::sinHashNoise(0, 4));
  const double dy = 1080 * (deduv::sinHashNoise(1, 5) - deduv::sinHashNoise(0, 5));
  EXPECT_FLOAT_EQ(b.flickerX, float(dy * 0.5));
  EXPECT_FLOAT_EQ(b.flickerY, float(-dx * 0.5));
  f.style.textureFlicker = 0.9;  // off
  b = bake(f, 1920, 1080, 100, 24, view);
  EXPECT_EQ(b.flickerX, 0.0f);
}

// The sheet cache, on real files.
class SheetCacheTest : public testing::Test {
protected:
  deduv_test::TempDir dir;
  std::string path(const char* name) const { return (dir.path() / name).string(); }
};

TEST_F(SheetCacheTest, LoadsOnceAsRgbaTopRowFirst) {
  // 2 x 2 grey-free RGB: top row red, green; bottom row blue, white.
  deduv_test::writeRgbPng(dir.path() / "a.png", 2, 2, {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255});
  deduv::SheetCache cache;
  const deduv::PicturePtr p = cache.load(path("a.png"));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->width, 2);
  EXPECT_EQ(p->height, 2);
  EXPECT_EQ(p->stride, 8);
  EXPECT_EQ(p->isFloat, 0);
  EXPECT_GT(p->id, 0);
  EXPECT_EQ(p->source, path("a.png"));
  ASSERT_EQ(p->pixels.size(), 16u);
  const std::vector<uint8_t> expect = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  EXPECT_EQ(p->pixels, expect);
  // Hit: the same picture, no second decode, even after the file changed.
  deduv_test::writeRgbPng(dir.path() / "a.png", 1, 1, {1, 2, 3});
  EXPECT_EQ(cache.load(path("a.png")).get(), p.get());
  EXPECT_EQ(cache.decodeCount(), 1);
}

TEST_F(SheetCacheTest, FailuresAreRemembered) {
  deduv::SheetCache cache;
  EXPECT_FALSE(cache.load(path("late.png")));
  deduv_test::writeRgbPng(dir.path() / "late.png", 1, 1, {1, 2, 3});
  EXPECT_FALSE(cache.load(path("late.png")));  // not tried again
  deduv_test::writeBytes(dir.path() / "bad.png", "\x89PNG\r\n\x1a\n not really");
  EXPECT_FALSE(cache.load(path("bad.png")));
  EXPECT_FALSE(cache.load(path("bad.png")));
  EXPECT_EQ(cache.decodeCount(), 2);
  // A fresh cache does see the file that came late.
  deduv::SheetCache fresh;
  EXPECT_TRUE(fresh.load(path("late.png")));
}

TEST_F(SheetCacheTest, ConcurrentFirstLoadsShareOneDecode) {
  std::vector<uint8_t> rgb(64 * 64 * 3, 128);
  for (int i = 0; i < 4; ++i) deduv_test::writeRgbPng(dir.path() / (std::to_string(i) + ".png"), 64, 64, rgb);
  deduv::SheetCache cache;
  std::vector<deduv::PicturePtr> got(16);
  std::vector<std::thread> threads;
  for (int t = 0; t < 16; ++t)
    threads.emplace_back([&, t] { got[std::size_t(t)] = cache.load(path((std::to_string(t % 4) + ".png").c_str())); });
  for (auto& t : threads) t.join();
  for (int t = 0; t < 16; ++t) {
    ASSERT_TRUE(got[std::size_t(t)]);
    EXPECT_EQ(got[std::size_t(t)].get(), got[std::size_t(t % 4)].get());
  }
  EXPECT_EQ(cache.decodeCount(), 4);
}

TEST_F(SheetCacheTest, StartedOnceADecodeBegins) {
  deduv_test::writeRgbPng(dir.path() / "a.png", 1, 1, {1, 2, 3});
  deduv::SheetCache cache;
  EXPECT_FALSE(cache.started(path("a.png")));
  EXPECT_FALSE(cache.started(path("none.png")));
  cache.load(path("a.png"));
  cache.load(path("none.png"));
  EXPECT_TRUE(cache.started(path("a.png")));
  EXPECT_TRUE(cache.started(path("none.png")));  // a failure is an answer too
  EXPECT_FALSE(cache.started(path("b.png")));
}

// The prefetch fills the process-wide cache from the sheet folder beside the
// asset root: its decodes are what loadSheet then returns, and a sheet the
// cache has (or has failed) starts nothing.
TEST_F(SheetCacheTest, PrefetchedSheetsAreTheOnesLoaded) {
  deduv::setAssetRoot((dir.path() / "tiles").string());
  if (deduv::assetRoot() != (dir.path() / "tiles").string()) GTEST_SKIP() << "the asset root was set before";
  std::vector<uint8_t> rgb(300 * 200 * 3);
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t(i * 7 + i / 900);
  deduv_test::writeRgbPng(dir.path() / "sheet" / "p.png", 300, 200, rgb);
  deduv::SheetCache& cache = deduv::sheetCache();
  const int before = cache.decodeCount();
  {
    const deduv::SheetPrefetch prefetch({"p.png", "missing.png"});
  }
  EXPECT_EQ(cache.decodeCount(), before + 2);
  const deduv::PicturePtr p = deduv::loadSheet("p.png");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->width, 300);
  EXPECT_EQ(p->height, 200);
  EXPECT_EQ(p->pixels[4 * 299], rgb[3 * 299]);
  EXPECT_FALSE(deduv::loadSheet("missing.png"));
  {
    deduv::SheetPrefetch again({"p.png", "missing.png"});
    again.start("p.png");
  }
  EXPECT_EQ(cache.decodeCount(), before + 2);
  EXPECT_EQ(deduv::loadSheet("p.png").get(), p.get());
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
