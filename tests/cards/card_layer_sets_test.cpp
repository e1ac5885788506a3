// Card layer sets of whole cards: what the builder cuts for each kind of
// card, the process-wide cache (keys over time, the 4000-entry rule) and
// the plan's texture slots.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "card_fixture.h"
#include "scene/card_caches.h"
#include "scene/card_layers.h"
#include "scene/stage_plan.h"
#include "scene/world.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using deduv::CardPictureCache;

// The flag scene with its stage copied, so a test can change its cards.
struct SetScene {
  std::shared_ptr<deduv::World> world = cardtest::flagScene();
  deduv::StageDef stage = *world->stage;
  int index(const std::string& name) const {
    for (std::size_t k = 0; k < stage.cards.size(); ++k)
      if (stage.cards[k].name == name) return int(k);
    ADD_FAILURE() << "no card " << name;
    return 0;
  }
  deduv::StageCard& card(const std::string& name) { return stage.cards[std::size_t(index(name))]; }
  std::shared_ptr<const deduv::PaintSet> layers(const std::string& name, double t = 0, double density = 120) {
    return deduv::buildCardLayers(*world, stage, index(name), density, t);
  }
};

std::vector<int> indicesOf(const deduv::PaintSet& set) {
  std::vector<int> out;
  for (const deduv::StageCardLayer& l : set.layers) out.push_back(l.index);
  return out;
}

TEST(CardLayerSets, EmptyContentIsAnEmptySetCachedLikeAnyOther) {
  SetScene s;
  s.card("flag").pieces.clear();
  s.card("flag").name = "nothing";
  const auto first = s.layers("nothing");
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->layers.empty());
  EXPECT_EQ(s.layers("nothing", 5).get(), first.get()) << "a second call finds the same set";
}

TEST(CardLayerSets, ACollagePieceByPieceAndOneOfOnePiece) {
  SetScene s;
  ASSERT_EQ(s.card("flag").pieces.size(), 3u);
  const auto three = s.layers("flag");
  EXPECT_EQ(indicesOf(*three), (std::vector<int>{0, 1, 2}));
  std::set<std::string> keys;
  for (const deduv::StageCardLayer& l : three->layers) {
    keys.insert(l.key);
    EXPECT_EQ(l.frame->pieces.size(), 1u);
    EXPECT_LT(l.x0, l.x1);
    EXPECT_LT(l.y0, l.y1);
    EXPECT_GE(l.width, 16);
  }
  EXPECT_EQ(keys.size(), 3u);
  // Paint order: red (top left), green (top right), blue (bottom right).
  EXPECT_LT(three->layers[0].cardX1, three->layers[1].cardX1);
  EXPECT_NEAR(three->layers[1].cardX0, three->layers[2].cardX0, 1e-6);

  s.card("flag").pieces.resize(1);
  s.card("flag").name = "one";
  const auto one = s.layers("one");
  ASSERT_EQ(one->layers.size(), 1u);
  EXPECT_EQ(one->layers[0].index, -1);

  s.card("one").deduv = "flat";  // any other word: never split
  s.card("one").pieces = {0, 1, 2};
  const auto flat = s.layers("one");
  ASSERT_EQ(flat->layers.size(), 1u);
  EXPECT_EQ(flat->layers[0].index, -1);
  EXPECT_EQ(flat->layers[0].frame->pieces.size(), 3u);
}

TEST(CardLayerSets, StickersAndScreenCaptionsAreOnePicture) {
  SetScene s;
  for (const char* name : {"sticker", "printed", "caption"}) {
    SCOPED_TRACE(name);
    const auto set = s.layers(name);
    ASSERT_EQ(set->layers.size(), 1u);
    EXPECT_EQ(set->layers[0].index, -1);
    const deduv::SceneFrame& f = *set->layers[0].frame;
    ASSERT_EQ(f.pieces.size(), 1u);
    EXPECT_EQ(f.pictureCount, 1) << "the sticker picture is the only picture";
  }
}

TEST(CardLayerSets, MovingPartsOfAStickerGetLayersOfTheirOwn) {
  SetScene s;
  // "moving": red, green (swaying), blue: the run before, green alone, the run after.
  const auto set = s.layers("moving", 1);
  EXPECT_EQ(indicesOf(*set), (std::vector<int>{-1, 1, -1}));
  // The first piece moves: the card's first layer (with the backing of the
  // unmoving pieces) comes first all the same, holding no piece of its own.
  s.card("moving").motions[0].partIndex = 0;
  s.card("moving").name = "moving first";
  EXPECT_EQ(indicesOf(*s.layers("moving first", 1)), (std::vector<int>{-1, 0, -1}));
}

TEST(CardLayerSets, ContentThatDoesNotBoilIsTheSameSetAtEveryTime) {
  SetScene s;
  const auto at0 = s.layers("flag", 0);
  EXPECT_EQ(s.layers("flag", 2.5).get(), at0.get());
  EXPECT_NE(s.layers("flag", 0, 121).get(), at0.get()) << "another density is another set";
}

TEST(CardLayerSets, ABoilingStageStepsByStopMotion) {
  struct Case {
    double stopMotion, a, b;
    bool same;
  };
  const std::vector<Case> cases = {
      {2, 0, 0.08, true},        {2, 0.08, 0.0834, false}, {2, 1 / 12.0 + 1e-6, 0.16, true},
      {2, 0.16, 0.17, false},    {0, 0, 0.04, true},       {0, 0.04, 0.042, false},  // 0 counts as 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.stopMotion << ": " << c.a << " and " << c.b);
    SetScene s;
    s.stage.boil = true;
    s.world->frame.stopMotion = c.stopMotion;
    s.card("flag").name = "boil " + std::to_string(c.stopMotion);
    const auto a = s.layers("boil " + std::to_string(c.stopMotion), c.a);
    const auto b = s.layers("boil " + std::to_string(c.stopMotion), c.b);
    EXPECT_EQ(a.get() == b.get(), c.same);
  }
}

// A pen line drawn from 1 s to 2 s on a card of its own.
struct DrawingScene : SetScene {
  DrawingScene() {
    deduv::Drawing d;
    d.strokes = {{{-0.1, 0}, {0.1, 0}}, {{0, -0.1}, {0, 0.1}}};
    d.lineWidth = 0.02;
    d.fitBounds();
    d.appear = 1;
    d.drawSeconds = 1;
    d.onCard = true;  // as the stage reader leaves it: the flat sheet leaves it out
    d.tipGlow = true;
    d.hand = "none";  // as the reader leaves it outside the whiteboard look
    world->drawings = {d};
    deduv::StageCard& c = card("flag");
    c.name = "drawing";
    c.pieces.clear();
    c.drawing = 0;
  }
};

TEST(CardLayerSets, ADrawingCardDrawsOnBy24thsOfASecond) {
  DrawingScene s;
  const auto before = s.layers("drawing", 0.5);
  EXPECT_TRUE(before->layers.empty()) << "nothing drawn yet";
  EXPECT_EQ(s.layers("drawing", 0.9).get(), before.get()) << "\"|pre\" until the pen starts";

  const auto drawing = s.layers("drawing", 1.02);
  ASSERT_EQ(drawing->layers.size(), 1u);
  EXPECT_EQ(s.layers("drawing", 1.01).get(), drawing.get()) << "the same 24 fps frame (24)";
  const auto next = s.layers("drawing", 1.04);
  EXPECT_NE(next.get(), drawing.get());

  const auto done = s.layers("drawing", 2.5);
  ASSERT_EQ(done->layers.size(), 1u);
  EXPECT_EQ(s.layers("drawing", 40).get(), done.get()) << "\"|done\" once drawn";
  // The line itself, without its pen dot, as it is drawn.
  for (const auto& set : {drawing, done}) {
    ASSERT_EQ(set->layers[0].frame->pieces.size(), 1u);
    EXPECT_NE(set->layers[0].frame->pieces[0].radius, 0);
  }
  EXPECT_NE(drawing->layers[0].key, done->layers[0].key);
}

TEST(CardLayerSets, AMissPastFourThousandEntriesEmptiesTheCache) {
  SetScene s;
  // A known start: a miss over the limit leaves only its own set.
  deduv::fillCardPictureCache(CardPictureCache::paintSets, 4001);
  s.layers("flag", 0, 50);
  ASSERT_EQ(deduv::cardPictureCacheSize(CardPictureCache::paintSets), 1u);

  deduv::fillCardPictureCache(CardPictureCache::paintSets, 3999);
  ASSERT_EQ(deduv::cardPictureCacheSize(CardPictureCache::paintSets), 4000u);
  const auto kept = s.layers("flag", 0, 50);
  EXPECT_EQ(deduv::cardPictureCacheSize(CardPictureCache::paintSets), 4000u) << "a hit adds nothing";
  s.layers("flag", 0, 51);
  EXPECT_EQ(deduv::cardPictureCacheSize(CardPictureCache::paintSets), 4001u) << "4000 entries: the miss adds a 4001st";
  s.layers("flag", 0, 52);
  EXPECT_EQ(deduv::cardPictureCacheSize(CardPictureCache::paintSets), 1u) << "4001: the next miss empties it first";
  EXPECT_NE(s.layers("flag", 0, 50).get(), kept.get()) << "built again";
  EXPECT_EQ(kept->layers.size(), 3u) << "a set outlives the cache's entry while held";
}

TEST(CardLayerSets, EqualKeysShareOnePlanSlot) {
  SetScene s;
  const auto set = s.layers("flag");
  deduv::StagePlan plan;
  std::vector<int> slots;
  for (const deduv::StageCardLayer& l : set->layers) slots.push_back(deduv::registerCardLayer(plan, l));
  for (const deduv::StageCardLayer& l : set->layers) slots.push_back(deduv::registerCardLayer(plan, l));
  EXPECT_EQ(slots, (std::vector<int>{0, 1, 2, 0, 1, 2}));
  ASSERT_EQ(plan.textureSlots.size(), 3u);
  const deduv::StageTextureSlot& slot = plan.textureSlots[1];
  EXPECT_EQ(slot.key, set->layers[1].key);
  EXPECT_EQ(slot.x1, set->layers[1].x1);
  EXPECT_EQ(slot.frame.pieces.size(), 1u);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
