// Card layer sets of figures and crowds: a layer per person of a crowd,
// placed at the posed parts, mirrored and narrowed as people turn round;
// one layer per piece of a single figure, with backings under the print
// look; the debug lines; many threads asking at once.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "card_fixture.h"
#include "deduv/worker_pool.h"
#include "scene/card_layers.h"
#include "scene/world.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using cardtest::Hue;

bool endsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// The flag's three squares (red, green, blue) and a bar four times as wide
// as tall, made into one figure by hand: each part on the root bone of its
// body, posed where the piece lies, turning about x = pivot.
struct FigureScene {
  std::shared_ptr<deduv::World> world;
  deduv::StageDef stage;
  std::vector<int32_t> flag, bar;  // world piece indices

  explicit FigureScene(const std::string& deduv = "collage") {
    world = cardtest::readScene(
        R"({ "name": "flag", "x": 0.1, "y": 0.05, "size": 0.3, "parts": [
               { "name": "red", "shape": "M 0 0 L 40 0 L 40 40 L 0 40 Z", "color": "#d42a2a" },
               { "name": "green", "shape": "M 60 0 L 100 0 L 100 40 L 60 40 Z", "color": "#2aa04a" },
               { "name": "blue", "shape": "M 60 60 L 100 60 L 100 100 L 60 100 Z", "color": "#2a4ad4" } ] },
           { "name": "bar", "x": -0.4, "y": 0, "size": 0.2, "parts": [
               { "name": "bar", "shape": "M 0 0 L 80 0 L 80 20 L 0 20 Z", "color": "#2a4ad4" } ] })",
        R"({ "name": "people", "piece": "flag", "on": "desk", "deduv": ")" + deduv + R"(" })");
    for (std::size_t k = 0; k < world->pieces.size(); ++k)
      (world->pieces[k].name == "flag" ? flag : bar).push_back(int32_t(k));
    stage = *world->stage;
  }

  // Makes the figure of these world pieces, part j in body bodyOf[j].
  void makeFigure(const std::vector<int32_t>& parts, const std::vector<int>& bodyOf, int bodies, double pivot = 0.1) {
    deduv::Figure f;
    f.partCount = int32_t(parts.size());
    f.scale = 1;
    for (int b = 0; b < bodies; ++b) {
      deduv::CrowdMember m;
      m.firstBone = b;
      f.members.push_back(m);
      deduv::FigureBone bone;
      bone.name = "root";
      bone.pivotX = pivot;
      f.bones.push_back(bone);
    }
    for (std::size_t j = 0; j < parts.size(); ++j) {
      deduv::Piece& p = world->pieces[std::size_t(parts[j])];
      p.figure = 0;
      p.figurePart = int32_t(j);
      f.partBone.push_back(bodyOf[j]);
      f.partMember.push_back(bodyOf[j]);
      f.partAnchorX.push_back(p.x);
      f.partAnchorY.push_back(p.y);
      f.partHideable.push_back(false);
    }
    world->figures = {f};
    stage.cards[0].figure = 0;
    stage.cards[0].pieces = parts;
  }
  deduv::Figure& figure() { return world->figures[0]; }
  // Everyone turns round over `seconds` from time 0.
  void turnRound(double seconds) {
    deduv::FigureAction turn;
    turn.verb = "turn";
    turn.seconds = seconds;
    turn.turnDirection = -1;
    figure().actions = {turn};
  }
  // A card name per test keeps the cached sets apart.
  std::shared_ptr<const deduv::PaintSet> layers(const std::string& name, double t = 0, double density = 200) {
    stage.cards[0].name = name;
    return deduv::buildCardLayers(*world, stage, 0, density, t);
  }
};

// A layer's frame drawn whole (rows bottom-up).
std::vector<float> drawLayer(const deduv::StageCardLayer& layer) {
  std::vector<float> px(std::size_t(layer.width) * std::size_t(layer.height) * 4, 0.0f);
  deduv::ImageWindow win;
  win.pixels = px.data();
  win.x1 = layer.width, win.y1 = layer.height, win.stride = layer.width * 4;
  layer.frame->drawCpu(win, deduv::RenderRect{0, 0, layer.width, layer.height}, deduv::workerPool());
  return px;
}

// Rows and columns with any pixel at least half covered.
struct Extent {
  int width = 0, height = 0;
};
Extent coverOf(const std::vector<float>& px, int w, int h) {
  int x0 = w, x1 = -1, y0 = h, y1 = -1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (px[(std::size_t(y) * w + x) * 4 + 3] > 0.5f) x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
  return x1 < 0 ? Extent{} : Extent{x1 - x0 + 1, y1 - y0 + 1};
}

TEST(CardLayerFigures, AOneBodyFigureHasALayerPerPiece) {
  FigureScene s;
  s.makeFigure(s.flag, {0, 0, 0}, 1);
  const auto set = s.layers("one body");
  ASSERT_EQ(set->layers.size(), 3u);
  for (int k = 0; k < 3; ++k) {
    const deduv::StageCardLayer& l = set->layers[std::size_t(k)];
    EXPECT_EQ(l.index, k);
    EXPECT_EQ(l.key.size(), 16u) << "a plain content key";
    ASSERT_EQ(l.frame->pieces.size(), 1u);
    EXPECT_EQ(l.frame->pieces[0].childA, 0);
    EXPECT_EQ(l.frame->pieces[0].childB, 0);
  }
  // Each texture is centred on its own piece, placed about the card's
  // centre: red (x 0.01), green (0.19) and blue (0.19, lower) on a card
  // centred on x 0.1.
  const deduv::StageCard& card = s.stage.cards[0];
  for (int k = 0; k < 3; ++k) {
    const deduv::Piece& p = s.world->pieces[std::size_t(s.flag[std::size_t(k)])];
    const deduv::StageCardLayer& l = set->layers[std::size_t(k)];
    EXPECT_NEAR((l.cardX0 + l.cardX1) / 2, p.x - card.boundsCentreX, 0.01);
    EXPECT_NEAR((l.cardY0 + l.cardY1) / 2, p.y - card.boundsCentreY, 0.01);
  }

  s.stage.cards[0].figure = 5;  // no such figure: still piece by piece
  EXPECT_EQ(s.layers("no figure")->layers.size(), 3u);
}

TEST(CardLayerFigures, PrintLooksPutEveryBackingFirst) {
  struct Case {
    const char* deduv;
    const char* face;
  };
  for (const Case& c : {Case{"sticker", "|p1"}, Case{"printed", "|p0"}}) {
    SCOPED_TRACE(c.deduv);
    FigureScene s(c.deduv);
    s.makeFigure(s.flag, {0, 0, 0}, 1);
    const auto set = s.layers(std::string("print ") + c.deduv, 0, 800);  // a border of several pixels
    ASSERT_EQ(set->layers.size(), 6u);
    for (int k = 0; k < 6; ++k) {
      const deduv::StageCardLayer& l = set->layers[std::size_t(k)];
      EXPECT_TRUE(endsWith(l.key, k < 3 ? "|p2" : c.face)) << l.key;
      EXPECT_EQ(l.index, k % 3);
      EXPECT_EQ(l.frame->pictureCount, 1);
    }
    // The backing reaches past its face on every side.
    const deduv::StageCardLayer &back = set->layers[0], &face = set->layers[3];
    EXPECT_LT(back.cardX0, face.cardX0);
    EXPECT_GT(back.cardX1, face.cardX1);
    EXPECT_LT(back.cardY0, face.cardY0);
    EXPECT_GT(back.cardY1, face.cardY1);
  }
}

TEST(CardLayerFigures, ACrowdHasALayerPerPersonOnTheCard) {
  FigureScene s;
  s.makeFigure(s.flag, {0, 1, 2}, 3);
  const auto all = s.layers("crowd of three");
  ASSERT_EQ(all->layers.size(), 3u);

  s.stage.cards[0].pieces = {s.flag[0], s.flag[2]};  // nobody of the second body on the card
  const auto two = s.layers("crowd, middle empty");
  ASSERT_EQ(two->layers.size(), 2u);
  for (const deduv::StageCardLayer& l : two->layers) {
    EXPECT_EQ(l.index, -1);
    EXPECT_TRUE(endsWith(l.key, "|mcollage")) << l.key;
    EXPECT_EQ(l.frame->pieces.size(), 1u);
  }
  // Body order, each texture on its person: red top left, blue bottom right.
  EXPECT_EQ(two->layers[0].key, all->layers[0].key);
  EXPECT_EQ(two->layers[1].key, all->layers[2].key);
  EXPECT_LT(two->layers[0].cardX0 + two->layers[0].cardX1, two->layers[1].cardX0 + two->layers[1].cardX1);
  EXPECT_GT(two->layers[0].cardY0 + two->layers[0].cardY1, two->layers[1].cardY0 + two->layers[1].cardY1);
}

TEST(CardLayerFigures, HiddenPartsLeaveTheirPerson) {
  FigureScene s;
  s.makeFigure(s.flag, {0, 0, 1}, 2);
  s.figure().partHideable = {true, false, true};
  s.figure().startsWithProps = false;  // props not taken yet: hidden
  const auto set = s.layers("hidden");
  ASSERT_EQ(set->layers.size(), 1u) << "the second person has no visible piece";
  ASSERT_EQ(set->layers[0].frame->pieces.size(), 1u) << "the first person without its hidden piece";
  const std::vector<float> px = drawLayer(set->layers[0]);
  EXPECT_EQ(cardtest::spotOf(px.data(), set->layers[0].width, set->layers[0].height, Hue::red).count, 0);
  EXPECT_GT(cardtest::spotOf(px.data(), set->layers[0].width, set->layers[0].height, Hue::green).count, 50);
}

TEST(CardLayerFigures, PeopleTurningRoundAreMirroredAboutTheirPivot) {
  for (const char* deduv : {"collage", "sticker"}) {
    SCOPED_TRACE(deduv);
    FigureScene s(deduv);
    s.makeFigure(s.flag, {0, 0, 1}, 2, 0.0);
    s.turnRound(0.1);
    const std::string name = std::string("turning ") + deduv;
    const auto facing = s.layers(name, 0);    // before the turn starts
    const auto turned = s.layers(name, 0.5);  // turned round: x scale -1
    ASSERT_EQ(facing->layers.size(), 2u);
    ASSERT_EQ(turned->layers.size(), 2u);

    // Red left of green, then right of it.
    for (const auto* set : {facing.get(), turned.get()}) {
      const deduv::StageCardLayer& l = set->layers[0];
      const std::vector<float> px = drawLayer(l);
      const cardtest::Spot red = cardtest::spotOf(px.data(), l.width, l.height, Hue::red);
      const cardtest::Spot green = cardtest::spotOf(px.data(), l.width, l.height, Hue::green);
      ASSERT_GT(red.count, 50);
      ASSERT_GT(green.count, 50);
      if (set == facing.get())
        EXPECT_LT(red.x, green.x - 10);
      else
        EXPECT_GT(red.x, green.x + 10);
    }
    // The second person (blue, right of the pivot at x = 0) lands left of it.
    const double card = s.stage.cards[0].boundsCentreX;
    const deduv::StageCardLayer &before = facing->layers[1], &after = turned->layers[1];
    EXPECT_GT(card + (before.cardX0 + before.cardX1) / 2, 0.05);
    EXPECT_NEAR(card + (after.cardX0 + after.cardX1) / 2, -(card + (before.cardX0 + before.cardX1) / 2), 0.01);
  }
}

// A person half turned is drawn at half its width and its full height,
// also when the part is wider than tall (its picture is fitted to the
// longer side, so the narrowed outline alone would grow it).
TEST(CardLayerFigures, PeopleHalfTurnedAreNarrowed) {
  FigureScene s;
  s.makeFigure({s.bar[0], s.flag[0]}, {0, 1}, 2, -0.4);
  s.turnRound(1);
  const auto whole = s.layers("narrowing", 0, 600);
  // At 4/12 s the turn has eased to x scale 1 - 2 smoothstep(1/3) = 0.48.
  const auto half = s.layers("narrowing", 4 / 12.0, 600);
  ASSERT_EQ(whole->layers.size(), 2u);
  ASSERT_EQ(half->layers.size(), 2u);
  const deduv::StageCardLayer &a = whole->layers[0], &b = half->layers[0];
  ASSERT_EQ(a.width, b.width) << "the texture follows the unposed person";
  const Extent wa = coverOf(drawLayer(a), a.width, a.height), wb = coverOf(drawLayer(b), b.width, b.height);
  ASSERT_GT(wa.width, 100);
  EXPECT_NEAR(double(wb.width) / wa.width, 0.48, 0.04);
  EXPECT_NEAR(double(wb.height) / wa.height, 1.0, 0.04);
}

TEST(CardLayerFigures, PrintedPeopleArePicturePairs) {
  FigureScene s("printed");
  s.makeFigure(s.flag, {0, 0, 1}, 2);
  const auto set = s.layers("printed crowd");
  ASSERT_EQ(set->layers.size(), 2u);
  for (const deduv::StageCardLayer& l : set->layers) {
    EXPECT_TRUE(endsWith(l.key, "|pp")) << l.key;
    EXPECT_EQ(l.index, -1);
  }
  // Two pieces: two backings below two faces.
  ASSERT_EQ(set->layers[0].frame->pieces.size(), 4u);
  const std::vector<float> px = drawLayer(set->layers[0]);
  EXPECT_GT(cardtest::spotOf(px.data(), set->layers[0].width, set->layers[0].height, Hue::red).count, 50);
  EXPECT_GT(cardtest::spotOf(px.data(), set->layers[0].width, set->layers[0].height, Hue::green).count, 50);
}

TEST(CardLayerFigures, DebugLinesOnlyWithVwDbg) {
  FigureScene s;
  s.makeFigure(s.flag, {0, 1, 2}, 3);
  FigureScene printed("printed");
  printed.makeFigure(printed.flag, {0, 0, 0}, 1);
  unsetenv("VW_DBG");
  testing::internal::CaptureStderr();
  s.layers("quiet crowd");
  printed.layers("quiet figure");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  setenv("VW_DBG", "", 1);
  testing::internal::CaptureStderr();
  s.layers("talking crowd");
  const std::string said = testing::internal::GetCapturedStderr();
  unsetenv("VW_DBG");
  EXPECT_NE(said.find("crowd person tex "), std::string::npos) << said;
  EXPECT_NE(said.find(" (3 people)\n"), std::string::npos) << said;
  EXPECT_EQ(said.find("crowd person tex "), said.rfind("crowd person tex ")) << "the first body only: " << said;
}

// Render threads ask for the same and different cards at once: every
// caller gets a whole set, and sets of one key agree in everything but the
// serials of pictures that two threads happened to make at once (a shape
// or sticker built twice has two serials, so its content hash differs).
// Run under tsan.
TEST(CardLayerThreads, ManyThreadsAskForCardsAtOnce) {
  FigureScene crowd;
  crowd.makeFigure(crowd.flag, {0, 1, 2}, 3);
  crowd.stage.cards[0].name = "threads crowd";
  const auto flags = cardtest::flagScene();
  constexpr int kThreads = 6;
  struct Answer {
    std::vector<std::shared_ptr<const deduv::PaintSet>> sets;
  };
  std::vector<Answer> answers(kThreads);
  std::vector<std::thread> threads;
  for (int k = 0; k < kThreads; ++k)
    threads.emplace_back([&, k] {
      for (int round = 0; round < 3; ++round) {
        const double t = 0.25 * ((k + round) % 2);  // two times, one set each (the stage does not boil)
        for (int c = 0; c < int(flags->stage->cards.size()); ++c)
          answers[std::size_t(k)].sets.push_back(deduv::buildCardLayers(*flags, *flags->stage, c, 90 + k % 2, t));
        answers[std::size_t(k)].sets.push_back(deduv::buildCardLayers(*crowd.world, crowd.stage, 0, 90 + k % 2, t));
      }
    });
  for (std::thread& t : threads) t.join();
  for (int k = 0; k < kThreads; ++k) {
    const Answer& a = answers[std::size_t(k)];
    const Answer& same = answers[std::size_t(k % 2)];  // the same densities
    ASSERT_EQ(a.sets.size(), same.sets.size());
    for (std::size_t i = 0; i < a.sets.size(); ++i) {
      ASSERT_TRUE(a.sets[i]);
      ASSERT_FALSE(a.sets[i]->layers.empty());
      ASSERT_EQ(a.sets[i]->layers.size(), same.sets[i]->layers.size());
      for (std::size_t l = 0; l < a.sets[i]->layers.size(); ++l) {
        const deduv::StageCardLayer &x = a.sets[i]->layers[l], &y = same.sets[i]->layers[l];
        EXPECT_EQ(x.key.substr(16), y.key.substr(16));
        EXPECT_EQ(x.index, y.index);
        EXPECT_EQ(x.width, y.width);
        EXPECT_EQ(x.x0, y.x0);
        EXPECT_EQ(x.y1, y.y1);
        EXPECT_EQ(x.frame->pieces.size(), y.frame->pieces.size());
      }
    }
  }
  // The cache keeps one of the sets it handed out.
  const auto stored = deduv::buildCardLayers(*crowd.world, crowd.stage, 0, 90, 0);
  bool handedOut = false;
  for (const Answer& a : answers)
    for (const auto& set : a.sets) handedOut = handedOut || set == stored;
  EXPECT_TRUE(handedOut);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
