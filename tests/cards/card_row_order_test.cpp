// The row order end to end: an asymmetric card (red top left, blue bottom
// right) through its content frame or its sticker picture, a cut layer, a
// stage texture and a drawn quad stands the right way up on screen.
#include <gtest/gtest.h>

#include "card_fixture.h"
#include "deduv/worker_pool.h"
#include "scene/card_content.h"
#include "scene/card_layers.h"
#include "scene/card_stickers.h"
#include "scene/stage_bins.h"
#include "scene/stage_demo.h"
#include "scene/stage_texture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using deduv::V3;

constexpr int kW = 320, kH = 240;

// The card's layer on a quad facing the camera: origin bottom left, u to
// the right, v up. The output's row 0 is its bottom row.
std::vector<float> drawOnQuad(const deduv::StageCardLayer& layer) {
  deduv::StagePlan plan;
  deduv::StageLook look;
  look.eye = V3{0, 0, 3};
  look.target = V3{0, 0, 0};
  look.focus = 3;
  deduv::setStageCamera(plan, kW, kH, look);
  deduv::StageTextureSlot slot;
  slot.key = "row order " + layer.key;
  slot.frame = *layer.frame;
  slot.x0 = layer.x0, slot.y0 = layer.y0, slot.x1 = layer.x1, slot.y1 = layer.y1;
  slot.width = layer.width, slot.height = layer.height;
  plan.textureSlots.push_back(std::move(slot));
  const double cw = layer.cardX1 - layer.cardX0, ch = layer.cardY1 - layer.cardY0;
  const double k = 1.2 / std::max(cw, ch);
  deduv::StageQuad q = deduv::makeStageQuad(V3{-cw * k / 2, -ch * k / 2, 0}, V3{cw * k, 0, 0}, V3{0, ch * k, 0});
  q.flags = deduv::kStageUnlit;
  q.slot = 0;
  q.texWidth = layer.x1 - layer.x0;
  q.texHeight = layer.y1 - layer.y0;
  q.texLevels = deduv::stageTextureLevels(q.texWidth, q.texHeight);
  plan.items = {q};
  plan.itemCards = {0};
  plan.itemLayers = {0};
  deduv::binStagePlan(plan);
  std::vector<float> image(std::size_t(kW) * kH * 4, 0.0f);
  deduv::ImageWindow win;
  win.pixels = image.data();
  win.x1 = kW, win.y1 = kH, win.stride = kW * 4;
  plan.draw(win, deduv::RenderRect{0, 0, kW, kH}, deduv::workerPool());
  return image;
}

void expectUpright(const std::vector<float>& image, const char* what) {
  const cardtest::Spot red = cardtest::spotOf(image.data(), kW, kH, cardtest::Hue::red);
  const cardtest::Spot green = cardtest::spotOf(image.data(), kW, kH, cardtest::Hue::green);
  const cardtest::Spot blue = cardtest::spotOf(image.data(), kW, kH, cardtest::Hue::blue);
  ASSERT_GT(red.count, 100) << what;
  ASSERT_GT(green.count, 100) << what;
  ASSERT_GT(blue.count, 100) << what;
  EXPECT_LT(red.x, green.x - 20) << what;  // red left of green
  EXPECT_NEAR(red.y, green.y, 5) << what;  // on one row
  EXPECT_GT(green.y, blue.y + 20) << what;  // green above blue (row 0 at the bottom)
  EXPECT_NEAR(green.x, blue.x, 5) << what;
}

TEST(CardRowOrder, ContentLayerStandsUpright) {
  const auto w = cardtest::flagScene();
  const deduv::StageCard& card = cardtest::card(*w, "flag");
  const deduv::CardTextureSize size = deduv::cardTextureSize(card.boundsHalfWidth, card.boundsHalfHeight, 200);
  auto content = deduv::cardContentWorld(*w, card.pieces, card.boundsCentreX, card.boundsCentreY, size.scale);
  deduv::FlatFrame flat = deduv::cardFlatFrame(*content, 0, w->fps, size.width, size.height, false);
  deduv::stripSheetLook(flat);
  auto baked = std::make_shared<deduv::SceneFrame>();
  baked->bake(flat, 0, w->fps, size.width, size.height);
  ASSERT_EQ(baked->pieces.size(), 3u);
  deduv::PaintSet set;
  deduv::cutCardLayer(baked, {0, 1, 2}, -1, size.width, size.height, size.width * size.scale, set);
  ASSERT_EQ(set.layers.size(), 1u);
  expectUpright(drawOnQuad(set.layers[0]), "content layer");
}

TEST(CardRowOrder, StickerPictureStandsUpright) {
  const auto w = cardtest::flagScene();
  const deduv::StageCard& card = cardtest::card(*w, "sticker");
  double sw = 0, sh = 0;
  const deduv::PicturePtr sticker = deduv::makeStickerPicture(*w, card, sw, sh, -1);
  ASSERT_TRUE(sticker);
  // Placed on the card as the card layers place it: one item at the
  // content's centre in a frame filmed there.
  const deduv::CardTextureSize size = deduv::cardTextureSize(card.boundsHalfWidth, card.boundsHalfHeight, 200);
  auto empty = deduv::cardContentWorld(*w, {}, card.boundsCentreX, card.boundsCentreY, size.scale);
  deduv::FlatFrame flat = deduv::cardFlatFrame(*empty, 0, w->fps, size.width, size.height, false);
  deduv::FlatItem item;
  item.picture = sticker;
  item.x = card.boundsCentreX + 0.5;
  item.y = card.boundsCentreY * size.width / size.height + 0.5;
  item.size = std::max(sw, sh) * size.width / size.height;
  item.kind = 1;
  item.edgeScale = 0;
  flat.items.push_back(item);
  deduv::stripSheetLook(flat);
  auto baked = std::make_shared<deduv::SceneFrame>();
  baked->bake(flat, 0, w->fps, size.width, size.height);
  deduv::PaintSet set;
  deduv::cutCardLayer(baked, {0}, -1, size.width, size.height, size.width * size.scale, set);
  ASSERT_EQ(set.layers.size(), 1u);
  expectUpright(drawOnQuad(set.layers[0]), "sticker layer");
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
