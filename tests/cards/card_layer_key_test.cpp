// Which cards cut moving parts into layers of their own, and the layer set
// key: boiling steps, draw-on suffixes, pose times and crowd poses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene/card_layer_key.h"
#include "scene/world.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

// An empty part stands for a motion of the whole card. partIndex is a position in the card's own
// piece list, and -1 marks a name that matched no piece.
deduv::CardMotion motion(const std::string& part, int32_t partIndex) {
  deduv::CardMotion m;
  m.part = part;
  m.partIndex = partIndex;
  return m;
}

// A scene at path "set.json", generation 7, with one card "pic" of the
// pieces "photo".
struct KeyScene {
  deduv::World world;
  deduv::StageDef stage;
  KeyScene() {
    world.path = "set.json";
    world.generation = 7;
    stage.cards.resize(1);
    stage.cards[0].name = "pic";
    stage.cards[0].piece = "photo";
    stage.cards[0].pieces = {0};
  }
  // Always asks for card 0, so a test changes the stage, world or card first and then reads the
  // key that results.
  std::string key(double t, double density = 40) { return deduv::cardLayerKey(world, stage, 0, density, t); }
};

// Stops right after the separator that precedes the boil step, so a test appends the step and then
// any suffix. The word "collage" is the card's default, since KeyScene never sets it.
const std::string kPlain = "set.json|7|pic|photo|collage|40.000000|";

}  // namespace

TEST(CardLayerKey, WhichCardsSplitOrMoveTheirParts) {
  struct Case {
    const char* what;
    std::string deduv;
    int pieces;
    bool screen;
    std::vector<deduv::CardMotion> motions;
    // No row expects both. A card that splits gives the moving part its own layer, while one that
    // only moves has to carry the pose in its own key. A collage of several pieces needs neither,
    // as it is already cut piece by piece.
    bool splits, moves;
  };
  const std::vector<Case> cases = {
      {"a sticker of two pieces moving one", "sticker", 2, false, {motion("arm", 1)}, true, false},
      {"printed, the same", "printed", 3, false, {motion("", -1), motion("arm", 0)}, true, false},
      {"a sticker of one piece", "sticker", 1, false, {motion("arm", 0)}, false, true},
      {"a sticker on the screen", "sticker", 2, true, {motion("arm", 1)}, false, true},
      {"a part outside the card's pieces", "sticker", 2, false, {motion("arm", 2)}, false, true},
      {"a part that did not resolve", "sticker", 2, false, {motion("arm", -1)}, false, true},
      {"a collage of two pieces", "collage", 2, false, {motion("arm", 1)}, false, false},
      {"a collage of one piece", "collage", 1, false, {motion("arm", 0)}, false, true},
      {"another deduv of two pieces", "flat", 2, false, {motion("arm", 1)}, false, true},
      {"whole-card motions only", "sticker", 2, false, {motion("", -1)}, false, false},
      {"no motions", "flat", 1, false, {}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    deduv::StageCard card;
    card.deduv = c.deduv;
    // Only the length of the list matters here: with two pieces, part indices 0 and 1 are inside
    // and 2 is already outside.
    card.pieces.assign(std::size_t(c.pieces), 0);
    card.screen = c.screen;
    card.motions = c.motions;
    EXPECT_EQ(deduv::cardSplitsMovingParts(card), c.splits);
    EXPECT_EQ(deduv::cardMovesParts(card), c.moves);
  }
}

TEST(CardLayerKey, BoilStepsByStopMotion) {
  struct Case {
    bool boil;
    double stopMotion, t;
    const char* step;
  };
  // The expected steps are whole 24ths of a second divided by stopMotion, rounded down. With
  // stopMotion 2, 0.08 s is 1.92 frames and stays in step 0, while 0.0834 s is 2.0016 frames and
  // gives step 1.
  const std::vector<Case> cases = {
      {false, 2, 0, "0"},     {false, 2, 3.7, "0"},  // not boiling: content as at the start
      {true, 2, 0, "0"},      {true, 2, 0.08, "0"},  {true, 2, 0.0834, "1"}, {true, 2, 0.17, "2"},
      {true, 0, 0.03, "0"},   {true, 0, 0.05, "1"},  // 0 counts as 1
      {true, 5, 0.2, "0"},    {true, 5, 0.21, "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.boil << " " << c.stopMotion << " " << c.t);
    KeyScene s;
    s.stage.boil = c.boil;
    s.world.frame.stopMotion = c.stopMotion;
    EXPECT_EQ(s.key(c.t), kPlain + c.step);
  }
  KeyScene s;
  EXPECT_EQ(s.key(0, 12.5), "set.json|7|pic|photo|collage|12.500000|0");
  // The path stays the same across a reload, so the generation is what keeps old layer sets from
  // being found again.
  s.world.generation = 8;
  EXPECT_EQ(s.key(0), "set.json|8|pic|photo|collage|40.000000|0") << "a reloaded scene misses";
}

TEST(CardLayerKey, DrawingCardsKeyTheirDrawOn) {
  struct Case {
    const char* what;
    int32_t drawing;
    int parts;  // 0 none, 1 one at rest, 2 one dimmed to half
    double t;
    std::string suffix;
  };
  // The pen starts at 1 s, and 1.02 s is 24.48 frames, hence t24. Part state joins the key only
  // once drawing has begun. Parts at rest still leave a trailing separator, so "|done|" and
  // "|done" are different keys.
  const std::vector<Case> cases = {
      {"before the pen starts", 0, 0, 0.5, "|pre"},
      {"while it draws: the 24 fps frame", 0, 0, 1.02, "|t24"},
      {"once drawn", 0, 0, 3, "|done"},
      {"before the pen starts, parts left out", 0, 2, 0.5, "|pre"},
      {"drawing, with its parts' state", 0, 2, 1.02, "|t24|g0:0.0000,0.0000,0.500"},
      {"drawn, parts at rest", 0, 1, 3, "|done|"},
      {"an index out of range", 1, 2, 1.02, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KeyScene s;
    deduv::Drawing d;
    d.strokes = {{{0, 0}, {1, 0}}};
    d.fitBounds();
    d.drawPlan = {{1, 1, 0, d.totalLength}};
    // Both 1 and 2 give the drawing a single part; only 2 goes on to dim it.
    d.parts.resize(c.parts > 0 ? 1 : 0);
    if (c.parts == 2) d.parts[0].dimAt = 0, d.parts[0].dimLevel = 0.5;
    s.world.drawings = {d};
    // The world holds one drawing, so index 1 is past the end and the key gets no draw-on suffix
    // at all.
    s.stage.cards[0].drawing = c.drawing;
    EXPECT_EQ(s.key(c.t), kPlain + "0" + c.suffix);
  }
}

// A drawing drawn evenly from its start reaches exactly its total length at
// the end: it is done then, and its key stops changing, or the card would be
// baked again every frame for the rest of the video.
TEST(CardLayerKey, AnEvenlyDrawnDrawingIsDoneOnceDrawn) {
  KeyScene s;
  deduv::Drawing d;
  d.strokes = {{{0, 0}, {1, 0}}};
  d.fitBounds();
  d.appear = 1;
  // With no drawPlan, appear and drawSeconds alone time the pen, here from 1 s to 3 s. At 2 s that
  // is frame 48.
  d.drawSeconds = 2;
  s.world.drawings = {d};
  s.stage.cards[0].drawing = 0;
  EXPECT_EQ(s.key(2), kPlain + "0|t48");
  EXPECT_EQ(s.key(3.5), kPlain + "0|done");
  EXPECT_EQ(s.key(3.5), s.key(9));
}

TEST(CardLayerKey, MovingPartsAndCrowdsAddTheirPose) {
  KeyScene s;
  // KeyScene's card has one piece, so this sticker is not split and its motion has to show in the
  // card's own key.
  s.stage.cards[0].deduv = "sticker";
  s.stage.cards[0].motions = {motion("arm", 0)};
  // 1.1 s is 13.2 twelfths, rounded down to 13, and 13 / 12 prints as 1.083333. 1.0999 s falls in
  // the same twelfth.
  EXPECT_EQ(s.key(1.1), "set.json|7|pic|photo|sticker|40.000000|0|m1.083333") << "poses step by twelfths";
  EXPECT_EQ(s.key(1.0999), s.key(1.1));

  KeyScene crowd;
  deduv::Figure figure;
  figure.members.resize(2);
  crowd.world.figures = {figure};
  crowd.stage.cards[0].figure = 0;
  // The suffix is the letter f followed by the starting value of the hash in 16 hex digits,
  // because no member has a posed part to mix in.
  EXPECT_EQ(crowd.key(0), kPlain + "0|f14650fb0739d0383") << "no posed parts: the hash's start";
  crowd.world.figures[0].members.resize(1);
  EXPECT_EQ(crowd.key(0), kPlain + "0") << "one body is not a crowd";
}

}}  // namespace VELLORA_TEST_FILE
