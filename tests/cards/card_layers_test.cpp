// Card layer records and keys, and the card content world.
#include <gtest/gtest.h>

#include <cstring>
#include <new>

#include "card_fixture.h"
#include "deduv/maths.h"
#include "deduv/worker_pool.h"
#include "scene/card_content.h"
#include "scene/card_layers.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

static_assert(sizeof(pk::PieceU) == 81 * 4, "piece records are hashed as raw bytes: 81 fields of 32 bits, no padding");

// Three plain paper pieces and a picture on the third.
deduv::FlatFrame threePieces(const deduv::PicturePtr& picture) {
  deduv::FlatFrame f;
  f.deduvOn = false;
  for (int k = 0; k < 3; ++k) {
    deduv::FlatItem it;
    it.x = 0.25 + 0.25 * k;
    it.y = 0.5;
    it.size = 0.2;
    it.seed = k;
    if (k == 2) it.picture = picture;
    f.items.push_back(it);
  }
  return f;
}

deduv::PicturePtr smallPicture() {
  const uint8_t rgba[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  return deduv::pictureFromRgba8(rgba, 2, 2, "test");
}

std::shared_ptr<const deduv::SceneFrame> bake(const deduv::FlatFrame& f, int w, int h) {
  auto s = std::make_shared<deduv::SceneFrame>();
  s->bake(f, 0, 24, w, h);
  return s;
}

TEST(CardLayers, TextureSizingRule) {
  const struct {
    double hw, hh, density;
    int width, height;
  } cases[] = {
      {0.1, 0.1, 1, 16, 9},         // a tiny density
      {0.1, 0.1, 0, 16, 9},         //
      {0.1, 0.1, 1e300, 16, 9},     // beyond an int: the minimums
      {0.1, 0.1, 100, 100, 56},     // fits at scale 1
      {1.0, 0.25, 100, 237, 133},   // scale 0.92 / (2 + 0.18)
  };
  for (const auto& c : cases) {
    const deduv::CardTextureSize s = deduv::cardTextureSize(c.hw, c.hh, c.density);
    EXPECT_EQ(s.width, c.width) << c.hw << " " << c.density;
    EXPECT_EQ(s.height, c.height) << c.hw << " " << c.density;
    EXPECT_LE(s.scale, 1.0);
  }
  EXPECT_DOUBLE_EQ(deduv::cardTextureSize(1.0, 0.25, 100).scale, 0.92 / 2.18);
}

TEST(CardLayers, CutSharesOrCopiesTheFrame) {
  const auto frame = bake(threePieces(smallPicture()), 320, 180);
  ASSERT_EQ(frame->pieces.size(), 3u);
  deduv::PaintSet set;
  deduv::cutCardLayer(frame, {0, 1, 2}, -1, 320, 180, 320, set);
  deduv::cutCardLayer(frame, {1}, 1, 320, 180, 320, set);
  deduv::cutCardLayer(frame, {}, 2, 320, 180, 320, set);  // nothing
  ASSERT_EQ(set.layers.size(), 2u);
  const deduv::StageCardLayer& all = set.layers[0];
  EXPECT_EQ(all.frame.get(), frame.get());
  EXPECT_EQ(all.index, -1);
  const deduv::StageCardLayer& one = set.layers[1];
  EXPECT_NE(one.frame.get(), frame.get());
  ASSERT_EQ(one.frame->pieces.size(), 1u);
  EXPECT_EQ(std::memcmp(&one.frame->pieces[0], &frame->pieces[1], sizeof(pk::PieceU)), 0);
  EXPECT_EQ(one.frame->scene.pieceCount, 1);
  EXPECT_EQ(one.frame->pictureCount, frame->pictureCount);
  EXPECT_EQ(one.frame->pictures[0], frame->pictures[0]);
  EXPECT_EQ(one.index, 1);
  EXPECT_NE(one.key, all.key);
  // The middle piece's box lies about the frame's centre, in card units too.
  EXPECT_LT(one.x0, 160);
  EXPECT_GT(one.x1, 160);
  EXPECT_DOUBLE_EQ(one.cardX0, (one.x0 - 160) / 320.0);
  EXPECT_DOUBLE_EQ(one.cardY1, (one.y1 - 90) / 320.0);
  EXPECT_EQ(one.width, 320);
  EXPECT_EQ(one.height, 180);
}

// The key written out byte by byte: sizes and box little-endian, the piece
// records, then the picture serials.
std::string referenceKey(const deduv::SceneFrame& f, const deduv::StageCardLayer& l) {
  std::vector<uint8_t> bytes;
  const auto put = [&](uint64_t v, int n) {
    for (int k = 0; k < n; ++k) bytes.push_back(uint8_t(v >> (8 * k)));
  };
  for (const int v : {l.width, l.height, l.x0, l.y0, l.x1, l.y1}) put(uint32_t(v), 4);
  for (const pk::PieceU& p : f.pieces) {
    const auto* b = reinterpret_cast<const uint8_t*>(&p);
    bytes.insert(bytes.end(), b, b + sizeof p);
  }
  for (int i = 0; i < f.pictureCount; ++i)
    if (f.pictures[std::size_t(i)]) put(uint64_t(f.pictures[std::size_t(i)]->id), 8);
  char text[24];
  std::snprintf(text, sizeof text, "%016llx",
                (unsigned long long)deduv::fnv1a64(bytes.data(), bytes.size(), 0x14650fb0739d0383ull));
  return text;
}

TEST(CardLayers, KeysFollowTheBakedBytes) {
  const deduv::PicturePtr picture = smallPicture();
  const auto a = bake(threePieces(picture), 320, 180);
  // A second bake of the same content, made after other allocations so its
  // records lie elsewhere: byte-identical records give the same key.
  std::vector<std::vector<char>> noise(50, std::vector<char>(333, '\xab'));
  const auto b = bake(threePieces(picture), 320, 180);
  deduv::PaintSet set;
  deduv::cutCardLayer(a, {0, 1, 2}, -1, 320, 180, 320, set);
  deduv::cutCardLayer(b, {0, 1, 2}, -1, 320, 180, 320, set);
  deduv::FlatFrame moved = threePieces(picture);
  moved.items[0].x += 0.01;
  deduv::cutCardLayer(bake(moved, 320, 180), {0, 1, 2}, -1, 320, 180, 320, set);
  deduv::cutCardLayer(bake(threePieces(smallPicture()), 320, 180), {0, 1, 2}, -1, 320, 180, 320, set);
  ASSERT_EQ(set.layers.size(), 4u);
  EXPECT_EQ(set.layers[0].key, set.layers[1].key);  // identical pixels and boxes: one key
  EXPECT_NE(set.layers[0].key, set.layers[2].key);  // a piece moved
  EXPECT_NE(set.layers[0].key, set.layers[3].key);  // another picture (serial)
  EXPECT_EQ(set.layers[0].key, referenceKey(*a, set.layers[0]));
  EXPECT_EQ(set.layers[0].key.size(), 16u);
}

TEST(CardLayers, PieceRecordsStartAllZero) {
  // A record made in memory full of garbage is still all zero bytes.
  alignas(pk::PieceU) unsigned char store[sizeof(pk::PieceU)];
  std::memset(store, 0xab, sizeof store);
  const pk::PieceU* p = new (store) pk::PieceU{};
  const unsigned char zero[sizeof(pk::PieceU)] = {};
  EXPECT_EQ(std::memcmp(p, zero, sizeof zero), 0);
  // And the links a piece pair's key leaves out are exactly bytes 268 to 275.
  EXPECT_EQ(offsetof(pk::PieceU, childA), 268u);
  EXPECT_EQ(offsetof(pk::PieceU, childB), 272u);
}

TEST(CardLayers, ScreenTextCards) {
  const auto w = cardtest::flagScene();
  ASSERT_TRUE(w->stage);
  EXPECT_TRUE(deduv::isScreenTextCard(*w, cardtest::card(*w, "caption")));
  EXPECT_FALSE(deduv::isScreenTextCard(*w, cardtest::card(*w, "flag")));  // not on the screen
  deduv::StageCard c = cardtest::card(*w, "caption");
  c.pieces.clear();
  EXPECT_FALSE(deduv::isScreenTextCard(*w, c));
  c = cardtest::card(*w, "flag");
  c.screen = true;
  EXPECT_FALSE(deduv::isScreenTextCard(*w, c));  // drawn parts are not text
}

TEST(CardLayers, StripSheetLook) {
  deduv::FlatFrame f = threePieces(nullptr);
  f.deduvOn = true;
  f.depthBlur = 3;
  f.lightStrength = 0.5;
  deduv::stripSheetLook(f);
  EXPECT_FALSE(f.deduvOn);
  EXPECT_EQ(f.shadowStrength, 0);
  EXPECT_EQ(f.vignette, 0);
  EXPECT_EQ(f.depthBlur, 0);
  EXPECT_EQ(f.lightStrength, 0);
  for (const deduv::FlatItem& it : f.items) EXPECT_EQ(it.shadowStrength, 0);
}

TEST(CardLayers, DraftCardFramesCarryNoLabel) {
  // A draft scene's frame is stamped "DRAFT" in its corner; a card's
  // content frame, drawn into card pictures, must not be.
  deduv::FlatFrame f = threePieces(nullptr);
  f.draft = true;
  deduv::SceneFrame sheet;
  sheet.bake(f, 0, 24, 320, 180);
  EXPECT_NE(sheet.scene.labelSlot, 0);
  deduv::stripSheetLook(f);
  deduv::SceneFrame card;
  card.bake(f, 0, 24, 320, 180);
  EXPECT_EQ(card.scene.labelSlot, 0);
  EXPECT_EQ(card.pieces.size(), 3u);
}

TEST(CardContent, EmptyListGivesOneStopAndATransparentFrame) {
  const auto w = cardtest::flagScene();
  auto content = deduv::cardContentWorld(*w, {}, 0.1, 0.2, 1.5);
  EXPECT_TRUE(content->pieces.empty());
  ASSERT_EQ(content->stops.size(), 1u);
  EXPECT_EQ(content->stops[0].name, "card");
  EXPECT_EQ(content->stops[0].x, 0.1);
  EXPECT_EQ(content->stops[0].y, 0.2);
  EXPECT_EQ(content->stops[0].zoom, 1.5);
  EXPECT_TRUE(content->drawings.empty());
  EXPECT_FALSE(content->stage);
  const deduv::FlatFrame flat = deduv::plainCardFlatFrame(*w, *content, 0, 160, 90, false);
  EXPECT_TRUE(flat.items.empty());
  EXPECT_FALSE(flat.deduvOn);
  EXPECT_FALSE(flat.print.on);
  const auto baked = deduv::bakeCardFrame(*w, flat, 0, 160, 90);
  EXPECT_TRUE(baked->pieces.empty());
  std::vector<float> px(160 * 90 * 4, 0.0f);
  deduv::ImageWindow win;
  win.pixels = px.data();
  win.x1 = 160, win.y1 = 90, win.stride = 160 * 4;
  baked->drawCpu(win, deduv::RenderRect{0, 0, 160, 90}, deduv::workerPool());
  for (const float v : px) ASSERT_EQ(v, 0.0f);
}

TEST(CardContent, PiecesShowAtEveryTimeWhereTheyArePlaced) {
  const auto scene = cardtest::readScene(
      R"({ "name": "late", "text": "late", "x": 0.1, "y": 0.0, "appear": 5, "disappear": 9 },
         { "name": "gone", "text": "gone", "x": -0.1, "y": 0.0, "disappear": 0.5 })",
      R"({ "name": "late", "on": "desk" })");
  ASSERT_TRUE(scene->errors.empty()) << scene->errors.front();
  deduv::World source = *scene;
  source.fps = 30;
  source.pieces[0].travelStyle = 1;  // travelling pieces stay at their own place
  source.pieces[0].travelStart = 0;
  source.pieces[0].travelEnd = 100;
  source.pieces[1].onCard = true;  // hidden from the flat sheet by a card
  auto content = deduv::cardContentWorld(source, {0, 1, 0}, 0, 0, 1);
  EXPECT_EQ(content->fps, 30);  // the source's rate
  EXPECT_EQ(content->generation, source.generation);
  EXPECT_EQ(content->path, source.path);
  ASSERT_EQ(content->pieces.size(), 3u);
  for (const deduv::Piece& p : content->pieces) {
    EXPECT_EQ(p.appear, -1);
    EXPECT_EQ(p.disappear, -1);
    EXPECT_EQ(p.travelStyle, 0);
    EXPECT_FALSE(p.onCard);
  }
  const deduv::FlatFrame flat = deduv::plainCardFlatFrame(source, *content, 3 * 30, 320, 180, true);
  ASSERT_EQ(flat.items.size(), 3u);  // all shown at 3 s, the first one twice
  EXPECT_EQ(flat.items[0].x, flat.items[2].x);
  EXPECT_EQ(flat.items[0].y, flat.items[2].y);
  EXPECT_DOUBLE_EQ(flat.items[0].x, 0.1 + 0.5);
  for (const deduv::FlatItem& it : flat.items) {
    EXPECT_EQ(it.kind, 1);  // clean cut
    EXPECT_EQ(it.lift, 0);
    EXPECT_EQ(it.edgeRoughness, 0);
    EXPECT_EQ(it.shadowStrength, 0);
  }
  const auto baked = deduv::bakeCardFrame(source, flat, 3 * 30, 320, 180);
  ASSERT_EQ(baked->pieces.size(), 3u);
  EXPECT_EQ(baked->pieces[0].cx, baked->pieces[2].cx);
  EXPECT_EQ(baked->pieces[0].cy, baked->pieces[2].cy);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
