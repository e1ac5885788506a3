// What a frame says its bake and draw will read (sheets by name, tiles by
// index) against what the bake then loads and the draw samples, over frames
// that dress the sheet or not and pieces with their own textures.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bake_fixture.h"
#include "deduv/background.h"
#include "deduv/piece_bake.h"
#include "deduv/scene_pixel.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using deduv::FlatFrame;
using deduv::FlatItem;

// The tiles the draw of a baked frame samples, as the CPU draw picks them.
uint32_t sampledTiles(const deduv::SceneFrame& s) {
  uint32_t mask = 0;
  if (s.scene.deduvOn != 0) {
    if (s.background.textureSlot < 1) mask |= 1u << deduv::tileIndex(s.background.deduvTile);
    if (s.background.crinkleAmount > 0.0f) mask |= 1u << deduv::tileIndex(s.background.crinkleTile);
  }
  for (int32_t i = 0; i < s.scene.pieceCount; ++i) {
    const pk::PieceU& p = s.pieces[size_t(i)];
    if (p.crinkleAmount > 0.0f) mask |= 1u << deduv::tileIndex(p.crinkleTile);
    if (p.grainAmount > 0.0f) mask |= 1u << deduv::tileIndex(p.grainTile);
  }
  return mask;
}

FlatItem piece(double x, const std::function<void(FlatItem&)>& set = {}) {
  FlatItem item;
  item.picture = bake_fixture::solidPicture(16, 16);
  item.x = x;
  item.y = 0.5;
  item.size = 0.1;
  if (set) set(item);
  return item;
}

TEST(BackgroundLoads, NameWhatTheBakeLoadsAndTheDrawSamples) {
  const struct Case {
    const char* name;
    std::function<void(FlatFrame&)> set;
  } cases[] = {
      {"plain sheet", [](FlatFrame&) {}},
      {"overlay", [](FlatFrame& f) { f.style.textureAmount = 0.6; }},
      {"second overlay, typed sheet",
       [](FlatFrame& f) {
         f.style.textureAmount = 0.3, f.style.deduvTexture = 2, f.style.deduvType = 4;
       }},
      {"canvas with every wear",
       [](FlatFrame& f) {
         f.style.canvasMode = true, f.style.stains = 0.5, f.style.scratches = 0.4, f.style.dust = 0.3,
         f.style.mottle = 0.2, f.style.textureAmount = 0.5;
       }},
      {"canvas with dust only", [](FlatFrame& f) { f.style.canvasMode = true, f.style.dust = 0.9; }},
      {"little grain: undressed, crinkled",
       [](FlatFrame& f) { f.style.grain = 0.3, f.style.textureAmount = 0.7, f.style.deduvType = 2; }},
      {"little grain, no relief", [](FlatFrame& f) { f.style.grain = 0.3; }},
      {"draft", [](FlatFrame& f) { f.draft = true, f.style.textureAmount = 0.7; }},
      {"id matte", [](FlatFrame& f) { f.idMatte = true; }},
      {"no sheet", [](FlatFrame& f) { f.deduvOn = false, f.style.textureAmount = 0.7; }},
      {"pieces with their own textures",
       [](FlatFrame& f) {
         f.items.push_back(piece(0.2, [](FlatItem& i) { i.deduvTexture = 7; }));
         f.items.push_back(piece(0.4, [](FlatItem& i) { i.textureAmount = 0, i.grain = 0.4; }));
         f.items.push_back(piece(0.6, [](FlatItem& i) { i.bare = true, i.deduvTexture = 5; }));
       }},
      {"pieces without grain or relief",
       [](FlatFrame& f) {
         f.textureAmount = 0, f.grain = 0;
         f.items.push_back(piece(0.3));
         f.items.push_back(piece(0.7, [](FlatItem& i) { i.deduvTexture = 2, i.textureAmount = 0.5; }));
       }},
      {"draft pieces",
       [](FlatFrame& f) {
         f.draft = true;
         f.items.push_back(piece(0.5, [](FlatItem& i) { i.deduvTexture = 4; }));
       }},
  };
  for (const int w : {1920, 720}) {
    const int h = w == 1920 ? 1080 : 1280;  // landscape and portrait wear
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (w == 1920 ? " landscape" : " portrait"));
      FlatFrame f = bake_fixture::stillFrame();
      c.set(f);
      std::vector<std::string> loaded;
      deduv::BakeSources s = bake_fixture::sources();
      s.background.sheet = [&](const std::string& name) {
        loaded.push_back(name);
        return bake_fixture::solidPicture(8, 8);
      };
      const deduv::SceneFrame baked = bake_fixture::bake(f, 0, s, w, h);
      ASSERT_EQ(baked.scene.pieceCount, int32_t(f.items.size()));

      const deduv::BackgroundLoads loads = deduv::backgroundLoads(f, w, h);
      EXPECT_EQ(loads.sheets, loaded);
      uint32_t predicted = loads.tileMask;
      for (const FlatItem& item : f.items) predicted |= deduv::itemTileMask(item, f);
      EXPECT_EQ(predicted, sampledTiles(baked));
    }
  }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
