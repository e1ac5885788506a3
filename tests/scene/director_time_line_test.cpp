// The director's sweeps over the time line: steep and edge-on cards,
// readable cards, labels cut by the frame, turns, tilt and empty frames.
#include "director_fixture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using namespace director_test;

// From the raised eye the card's middle lies 2.8 down and 0.5 ahead, a view about 80 degrees from
// above; from the level eye it is 0.
const V3 kLevelEye{0, 0.2, 3}, kAboveEye{0, 3, 0.5}, kCardMiddle{0, 0.2, 0};

TEST(DirectorTimeLine, ASteepViewAtTwoTimesIsOneTextFromTheFirstToAfterTheLast) {
  auto w = emptyWorld(8);
  // Keys at the samples themselves: the camera rises over the card at 1 s and
  // at 5 s only.
  std::vector<ShotKey> keys;
  // The level keys 0.125 s to either side keep the rise between two samples, so the steep view is
  // met at 1 s and 5 s alone. These times are whole eighths, which a double holds exactly, so
  // comparing them with == is sound.
  for (const double t : {0.0, 0.875, 1.0, 1.125, 4.875, 5.0, 5.125})
    keys.push_back(key(t, t == 1.0 || t == 5.0 ? kAboveEye : kLevelEye, kCardMiddle));
  w->stage->shots = {keysShot("look", keys, 8)};
  w->stage->cards = {freeCard("sign", {0, 0, 0}, 0.2, 0.2)};
  DirectorRun run(*w, *w->stage);
  // The views are collected over the whole time line first and written afterwards, which is how
  // two steep moments 4 s apart can become one text. Its end is one sample past the last steep
  // one, 5.125 s, printed as 5.12.
  writeCardViews(run, collectCardViews(run));
  const auto texts = holding(run.out.texts, "looks down on standing card");
  ASSERT_EQ(texts.size(), 1u) << joined(run.out.texts);
  EXPECT_NE(texts[0].find("\"sign\" from more than 40 degrees above, 1.00 to 5.12 s"), std::string::npos) << texts[0];
}

// A card showing a piece's text, standing at depth 2 before a still camera
// at its middle's height, for duration seconds.
std::shared_ptr<World> readable(const std::string& text, double middleX, double duration) {
  auto w = emptyWorld(duration);
  Piece p;
  p.name = "words";
  p.text = text;
  w->pieces = {p};
  w->stage->shots = {keysShot("look", {key(0, {0, 0.1, 0}, {0, 0.1, -1})}, duration)};
  // At depth 2, one unit of frame x is 2 * kTanHalfWide, about 1.02 stage units, so middleX is
  // given in frame terms. The half width of 0.3 is then about 0.29 of frame x: with its middle at
  // 0.85 the card's right edge lies near 1.14, out of frame.
  StageCard card = freeCard("sign", {middleX * 2 * kTanHalfWide, 0, -2}, 0.3, 0.1);
  // This is an index into the World's pieces; the words to be read come from there.
  card.pieces = {0};
  w->stage->cards = {card};
  return w;
}

// Samples are 0.125 s apart, and each readable one counts for a full step, the last included. A
// film of 1.25 s has 11 samples, or 1.375 s, printed as 1.4 and too short for one word; 1.375 s
// has 12, which make exactly 1.5 s. In the same way 2.25 s gives 19 samples, or 2.375 s, under the
// 2.5 s that six words need.
TEST(DirectorTimeLine, ReadableCards) {
  struct Case {
    const char* what;
    std::string text;
    double middleX;
    double duration;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"one word needs 1.5 s", "word", 0, 1.25,
       {"card \"sign\" (\"word\") is readable on screen for only 1.4 s (it needs about 1.5 s for 1 word): keep it in "
        "frame longer, bigger, or more face-on"}},
      {"one word shown 1.5 s is enough", "word", 0, 1.375, {}},
      {"six words need 2.5 s", "one two three four five six", 0, 2.25,
       {"(it needs about 2.5 s for 6 words)"}},
      {"two spaces in a row count a word more", "one two three four  five", 0, 2.25,
       {"(it needs about 2.5 s for 6 words)"}},
      // Its right edge is out of frame, but the middle must be within 0.9
      // for a sample to be either readable or cut.
      {"a middle at 0.95 is neither readable nor cut", "word", 0.95, 4,
       {"is readable on screen for only 0.0 s (it needs about 1.5 s for 1 word): keep it in frame longer, bigger, or "
        "more face-on (it is never readable: too small, edge-on or out of frame)"}},
      {"a middle at 0.85 with an edge out is cut while the shot holds", "word", 0.85, 4,
       {"card \"sign\" (\"word\") is cut by the frame's edge at 0.25 s", "is readable on screen for only 0.0 s"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto w = readable(c.text, c.middleX, c.duration);
    const auto texts = textsOf(*w, checkReadableCards);
    // The order counts as well: the last case expects the cut text before the readable one.
    ASSERT_EQ(texts.size(), c.want.size()) << joined(texts);
    for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_NE(texts[i].find(c.want[i]), std::string::npos) << texts[i];
  }
}

// A card with a drawing whose one label sits near the card's right edge;
// the camera shifts left so the frame's edge cuts the label at the
// samples in cutAt only.
std::shared_ptr<World> cutLabel(const std::vector<double>& cutAt, double moveEnds) {
  auto w = emptyWorld(3);
  Drawing d;
  d.strokes = {{{-0.5, -0.5}, {0.5, 0.5}}};
  d.strokeStart = {0};
  d.totalLength = 1.5;
  DrawingLabel label;
  label.text = "valve";
  // The label reaches from 0.3 to 0.5 beside the card's middle. At depth 2 the frame's right edge
  // is about 1.02 from the camera's x: with the camera at 0 the label is whole, and at -0.6 the
  // edge falls at 0.42, through the label.
  label.minX = 0.3, label.maxX = 0.5, label.minY = -0.1, label.maxY = 0.1;
  d.labels = {label};
  w->drawings = {d};
  StageCard card = freeCard("plan", {0, 0, -2}, 0.5, 0.5);
  card.drawing = 0;
  w->stage->cards = {card};
  std::vector<ShotKey> keys;
  // There is a key at each sample from 0 to 3 s, so what happens between two keys never reaches
  // the check. The times are exact eighths, and std::find can match them with those in cutAt.
  for (int i = 0; i <= 24; ++i) {
    const double t = i * 0.125;
    const bool cut = std::find(cutAt.begin(), cutAt.end(), t) != cutAt.end();
    const double x = cut ? -0.6 : 0;
    keys.push_back(key(t, {x, 0.5, 0}, {x, 0.5, -2}));
  }
  w->stage->shots = {keysShot("pan", keys, 3)};
  // Set after keysShot, which had put the move's end at the last key. Whether the shot counts as
  // moving follows from this value, not from the keys: the camera still shifts after a move that
  // ended at 0.5 s.
  w->stage->shots[0].moveEnd = moveEnds;
  return w;
}

// A cut of two samples, 0.25 s, is forgiven during a move but told during a hold. During a move
// three samples make 0.375 s, under the limit of 0.4 s, and four make 0.5 s, over it. In the last
// two cases the move ends at 3.5 s, beyond the film's 3 s, so the sample at 3.0 s is still within
// it.
TEST(DirectorTimeLine, ALabelCutBrieflyIsForgivenOnlyWhileTheCameraMoves) {
  struct Case {
    const char* what;
    std::vector<double> cutAt;
    double moveEnds;
    const char* want;
  };
  const Case cases[] = {
      {"cut 0.25 s while moving", {1.0, 1.125}, 3, nullptr},
      {"cut 0.25 s while holding", {1.0, 1.125}, 0.5,
       "label \"valve\" in \"plan\" is cut by the frame's edge at 1.00 s (while \"pan\")"},
      {"cut 0.5 s while moving", {1.0, 1.125, 1.25, 1.375}, 3,
       "label \"valve\" in \"plan\" is cut by the frame's edge at 1.00 s (during the move of \"pan\")"},
      // The last sample counts for 0.125 s: three of them are under 0.4 s.
      {"cut for the last three samples while moving", {2.75, 2.875, 3.0}, 3.5, nullptr},
      {"cut for the last four samples while moving", {2.625, 2.75, 2.875, 3.0}, 3.5,
       "at 2.62 s (during the move of \"pan\")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto w = cutLabel(c.cutAt, c.moveEnds);
    const auto texts = textsOf(*w, checkCutLabels);
    if (!c.want) {
      EXPECT_TRUE(texts.empty()) << joined(texts);
      continue;
    }
    ASSERT_EQ(texts.size(), 1u) << joined(texts);
    EXPECT_NE(texts[0].find(c.want), std::string::npos) << texts[0];
  }
}

TEST(DirectorTimeLine, TiltOfThreeQuartersOfASecondOrMore) {
  // The view from height 3 to a point 1 ahead on the ground is atan(3), 71.6 degrees down, which
  // the text rounds to 72.
  const V3 level{0, 1, 3}, down{0, 3, 0};
  struct Case {
    double lastTilted;
    bool text;
  };
  // Tilted samples from 1.0 to 1.625 s bring no text, and one more at 1.75 s brings it. The text
  // gives the end as one sample past the last tilted one, 1.875 s, printed as 1.88. The level keys
  // 0.125 s before and after keep the neighbouring samples out of the tilt.
  for (const Case& c : {Case{1.625, false}, Case{1.75, true}}) {
    SCOPED_TRACE(c.lastTilted);
    auto w = emptyWorld(4);
    std::vector<ShotKey> keys = {key(0, level, {0, 1, 0}), key(0.875, level, {0, 1, 0}), key(1.0, down, {0, 0, -1}),
                                 key(c.lastTilted, down, {0, 0, -1}), key(c.lastTilted + 0.125, level, {0, 1, 0})};
    w->stage->shots = {keysShot("look", keys, 4)};
    const auto texts = textsOf(*w, checkTilt);
    if (!c.text) {
      EXPECT_TRUE(texts.empty()) << joined(texts);
      continue;
    }
    ASSERT_EQ(texts.size(), 1u) << joined(texts);
    EXPECT_NE(texts[0].find("the camera is tilted 72 degrees down from 1.00 to 1.88 s"), std::string::npos)
        << texts[0];
  }
}

// The first three cases turn the view by 90 degrees between two shots, the others within one shot
// from 1 to 1.5 s. In the last case the cut is at 0.5 s, well before the turn, and still spares
// it: the shot's cut flag counts for its whole length.
TEST(DirectorTimeLine, TurnsAtACutOrInAFastShotAreNotMeasured) {
  const V3 eye{0, 0, 0};
  struct Case {
    const char* what;
    bool cut;
    double at;  // the second shot's start
    const char* fast;
    bool text;
  };
  const Case cases[] = {
      {"a jump to the next shot without a cut", false, 2, "", true},
      {"the same jump at a cut", true, 2, "", false},
      // 294 / 24 s: the sample before it plus 1/24 s rounds to just under it.
      {"the same jump at a cut at 12.25 s", true, 12.25, "", false},
      {"a quick turn inside a shot", false, 0, "", true},
      {"the same turn in a \"fast\" shot", false, 0, "yes", false},
      {"the same turn in a shot that cuts in", true, 0, "", false},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    auto w = emptyWorld(14);
    // The index chooses the stage, so a new case must be put among the first three or after them
    // to match its kind, and this bound moved with it. The later cases don't use their start time.
    if (i < 3) {
      w->stage->shots = {keysShot("front", {key(0, eye, {0, 0, -1})}, c.at),
                         keysShot("side", {key(c.at, eye, {1, 0, 0})}, 14)};
      w->stage->shots[1].cut = c.cut;
    } else {
      w->stage->shots = {keysShot("still", {key(0, eye, {0, 0, -1})}, 0.5),
                         keysShot("turn", {key(0.5, eye, {0, 0, -1}), key(1, eye, {0, 0, -1}), key(1.5, eye, {1, 0, 0})},
                                  14)};
      w->stage->shots[1].fast = c.fast;
      w->stage->shots[1].cut = c.cut;
    }
    const auto texts = textsOf(*w, checkTurningSpeed);
    EXPECT_EQ(texts.size(), c.text ? 1u : 0u) << joined(texts);
  }
}

TEST(DirectorTimeLine, AtMostThreeNearlyEmptyTexts) {
  auto w = emptyWorld(12);
  const V3 eye{0, 0, 0}, atCard{0, 0, -1}, away{0, 0, 1};
  // Empty for 1.5 s, then the card for 0.75 s, four times over.
  std::vector<ShotKey> keys;
  for (int k = 0; k < 4; ++k) {
    const double t = k * 2.75;
    // The camera faces away from the card from 0 to 1.5 s and sees it from 1.75 to 2.5 s; the next
    // round begins at 2.75 s. The four empty spells thus start at 0, 2.75, 5.5 and 8.25 s, and the
    // fourth must bring no text.
    keys.push_back(key(t, eye, away));
    keys.push_back(key(t + 1.5, eye, away));
    keys.push_back(key(t + 1.75, eye, atCard));
    keys.push_back(key(t + 2.5, eye, atCard));
  }
  w->stage->shots = {keysShot("look", keys, 12)};
  // At depth 2 the frame is about 2.04 by 1.15 units, so this card of 2 by 2 nearly fills it when
  // looked at.
  w->stage->cards = {freeCard("board", {0, -1, -2}, 1, 1)};
  const auto texts = textsOf(*w, checkEmptyFrames);
  ASSERT_EQ(texts.size(), 3u) << joined(texts);
  EXPECT_EQ(texts[0],
            "the frame is nearly empty from 0.00 s (shot \"look\"): only 0% of it carries a drawing or a card; the "
            "subject should fill 40-70% of the frame's height: frame closer, draw it bigger, or bring the first thing "
            "in sooner");
  EXPECT_NE(texts[1].find("from 2.75 s"), std::string::npos) << texts[1];
  EXPECT_NE(texts[2].find("from 5.50 s"), std::string::npos) << texts[2];
}

TEST(DirectorTimeLine, OnlyDrawnInkCoversTheFrame) {
  // A big drawing card whose only stroke is a short line in one corner.
  auto w = emptyWorld(3);
  Drawing d;
  // The stroke lies at least 0.95 from the card's middle, while the frame reaches just 0.57 up and
  // down at that depth. The card fills the view, yet no ink is in it.
  d.strokes = {{{-1, -1}, {-0.95, -0.95}}};
  d.strokeStart = {0};
  d.totalLength = 0.07;
  w->drawings = {d};
  StageCard card = freeCard("sheet", {0, -1, -2}, 1, 1);
  card.drawing = 0;
  w->stage->cards = {card};
  w->stage->shots = {keysShot("look", {key(0, {0, 0, 0}, {0, 0, -1})}, 3)};
  EXPECT_EQ(textsOf(*w, checkEmptyFrames).size(), 1u);
  // The same card without a drawing covers wherever it is.
  w->stage->cards[0].drawing = -1;
  EXPECT_TRUE(textsOf(*w, checkEmptyFrames).empty());
}

TEST(DirectorTimeLine, AWorkingModelMustBeSeenWholeOnce) {
  struct Case {
    const char* what;
    double halfWidth;  // of the card, at depth 2 before a still camera
    bool screen;
    bool text;
  };
  const Case cases[] = {
      {"whole in frame", 0.3, false, false},
      {"wider than the frame", 1.5, false, true},
      {"laid on the screen: never a quad", 0.3, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto w = emptyWorld(2);
    Drawing d;
    // This flag makes the drawing a working model in the eyes of the check.
    d.fromSystem = true;
    w->drawings = {d};
    StageCard card = freeCard("pump", {0, 0, -2}, c.halfWidth, 0.2);
    card.drawing = 0;
    card.screen = c.screen;
    w->stage->cards = {card};
    w->stage->shots = {keysShot("look", {key(0, {0, 0.2, 0}, {0, 0.2, -1})}, 2)};
    const auto texts = textsOf(*w, checkWorkingModels);
    ASSERT_EQ(texts.size(), c.text ? 1u : 0u) << joined(texts);
    if (c.text) {
      EXPECT_NE(texts[0].find("the working model on card \"pump\" is never seen whole"), std::string::npos);
    }
  }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
