// The director checks' bounds: a long "duration" after the last shot costs
// no more sweeping than a short one, and cut texts end on a whole letter.
#include "director_fixture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using namespace director_test;

bool validUtf8(const std::string& s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

TEST(DirectorFaults, TextsAreCutAtALetterBoundary) {
  struct Case {
    std::string text;
    std::size_t bytes;
    std::string want;
  };
  const Case cases[] = {
      {"abcdef", 4, "abcd"},
      {"ab\xC3\xA9" "cd", 3, "ab"},                 // é split after its first byte
      {"ab\xC3\xA9" "cd", 4, "ab\xC3\xA9"},
      {"a\xE2\x82\xAC" "b", 3, "a"},                // € split after two of three bytes
      {"\xF0\x9F\x90\x88" "cat", 2, ""},            // an emoji split anywhere goes whole
      {"short", 40, "short"},
  };
  for (const Case& c : cases) EXPECT_EQ(cutAtLetter(c.text, c.bytes), c.want) << c.text << " " << c.bytes;
  std::string long1;
  for (int i = 0; i < 300; ++i) long1 += "\xC3\xA9";  // 600 bytes of é
  const std::string t = directorText("x%s", long1.c_str());  // one byte, then é: letters end at odd bytes
  EXPECT_EQ(t.size(), 399u);
  EXPECT_TRUE(validUtf8(t));
}

TEST(DirectorFaults, CardTextsAndLabelsCutInTheirTextsStayWholeLetters) {
  auto w = emptyWorld(2);
  // 39 bytes of a, then ü: the 40-byte cut falls inside it; likewise the
  // label's 30-byte cut.
  const std::string words = std::string(39, 'a') + "\xC3\xBC" + "ber";
  Piece p;
  p.text = words;
  w->pieces = {p};
  Drawing d;
  d.strokes = {{{-0.5, -0.5}, {0.5, 0.5}}};
  d.strokeStart = {0};
  DrawingLabel label;
  label.text = std::string(29, 'b') + "\xE2\x82\xAC" + "x";
  label.minX = 0.3, label.maxX = 0.9, label.minY = -0.1, label.maxY = 0.1;  // past the frame's edge
  d.labels = {label};
  w->drawings = {d};
  StageCard card = freeCard("sign", {0, 0, -2}, 0.5, 0.5);
  card.pieces = {0};
  card.drawing = 0;
  w->stage->cards = {card};
  w->stage->shots = {keysShot("look", {key(0, {-0.6, 0.5, 0}, {-0.6, 0.5, -2})}, 2)};
  const auto texts = textsOf(*w, checkReadableCards, checkCutLabels);
  const auto cardTexts = holding(texts, "card \"sign\" (\"" + std::string(39, 'a') + "\")");
  const auto labelTexts = holding(texts, "label \"" + std::string(29, 'b') + "\" in \"sign\"");
  EXPECT_FALSE(cardTexts.empty()) << joined(texts);
  EXPECT_EQ(labelTexts.size(), 1u) << joined(texts);
  for (const std::string& t : texts) EXPECT_TRUE(validUtf8(t)) << t;
}

// Shots that land by 20 s on a scene of the given duration.
std::shared_ptr<World> shotsTo20(double duration) {
  auto w = emptyWorld(duration);
  w->stage->shots = {keysShot("open", {key(0, {0, 1, 3}, {0, 1, 0}), key(20, {1, 1, 3}, {0, 1, 0})}, duration)};
  w->stage->shots[0].why = "x";
  w->stage->cards = {freeCard("sign", {0, 0.5, 0}, 0.3, 0.2)};
  return w;
}

TEST(DirectorFaults, ALongDurationPastTheLastShotIsNotSweptToItsEnd) {
  const auto huge = shotsTo20(kMaxSceneSeconds);
  DirectorRun run(*huge, *huge->stage);
  ASSERT_LE(run.until, 25.0);
  EXPECT_TRUE(run.cutShort);
  EXPECT_EQ(run.views().size(), 201u);  // 0 to 25 s every 0.125 s
  const auto texts = directorChecks(*huge);
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.back(),
            "the director checks looked at the stage up to 25.00 s only, 5 s past its last camera move or timed "
            "change; the scene runs 1000000.00 s, its stage still from there on (is \"duration\" what you meant?)");

  // The same stage with a duration the shots fill is swept whole, and says nothing of it.
  const auto fitting = shotsTo20(20);
  DirectorRun whole(*fitting, *fitting->stage);
  EXPECT_EQ(whole.until, 20);
  EXPECT_FALSE(whole.cutShort);
  EXPECT_TRUE(holding(directorChecks(*fitting), "the director checks looked").empty());
}

TEST(DirectorFaults, ACardsOwnLaterChangesStretchTheSweepButOnlySoFar) {
  struct Case {
    double appear;
    double until;
  };
  // The card's entrance ends 0.45 s after it appears; a mistyped appear
  // time reaches no further than 120 s past the last landing.
  for (const Case& c : {Case{-1, 25}, Case{50, 55.45}, Case{900000, 145}}) {
    auto w = shotsTo20(kMaxSceneSeconds);
    w->stage->cards[0].appear = c.appear;
    DirectorRun run(*w, *w->stage);
    EXPECT_NEAR(run.until, c.until, 1e-9) << c.appear;
  }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
