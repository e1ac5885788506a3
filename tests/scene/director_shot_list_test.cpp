// The director's rules over the shot list: runs of moves, short moves,
// holds before cuts and moves, motives, push-in runs and eye jumps.
#include "director_fixture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using namespace director_test;

// Shots named s1, s2, ... of the kind given, each moving from start for
// seconds, cut in at its move's start; each ends where the next starts.
std::shared_ptr<World> shotList(const std::vector<StageShot>& shots, double duration = 60) {
  auto w = emptyWorld(duration);
  w->stage->shots = shots;
  std::vector<StageShot>& s = w->stage->shots;
  // The move helper leaves the end at 0, so it has to be set here, where the next shot is known.
  // For example, when a shot lands at 3 s and the next cuts in at 3.5 s, the first ends at 3.5 s.
  // The last one runs to the World's duration.
  for (std::size_t i = 0; i < s.size(); ++i) s[i].end = i + 1 < s.size() ? s[i + 1].cutTime : duration;
  return w;
}

// The cut time equals the move's start, so a shot made here never waits before it moves. With 0
// seconds it is a static shot that lands where it starts.
StageShot move(const std::string& name, double start, double seconds, bool cut = false, int32_t kind = ShotPushIn) {
  return timedShot(name, kind, start, start, start + seconds, 0, cut);
}

// Five moves far apart, each of 2 s.
std::vector<StageShot> fiveMoves() {
  // The moves start at 0, 5, 10, 15 and 20 s, and none of them is a cut, so together they form one
  // unbroken run.
  std::vector<StageShot> s;
  for (int i = 0; i < 5; ++i) s.push_back(move("s" + std::to_string(i + 1), i * 5.0, 2));
  return s;
}

TEST(DirectorShotList, CasesOfTheShotListRules) {
  struct Case {
    const char* what;
    std::vector<StageShot> shots;
    // A case runs a single step, so texts from other rules can't add to its count.
    void (*step)(DirectorRun&);
    std::vector<std::string> want;  // parts of each text, one text each, in order
  };
  // The cut splits the five moves into runs of two and three, both short of the four that bring a
  // text.
  std::vector<StageShot> cutOnThird = fiveMoves();
  cutOnThird[2].cut = true;
  // Both moves take 0 s; what sets the first apart is that it opens the film at 0 s.
  std::vector<StageShot> staticLater = {move("open", 0, 0, false, ShotWide), move("still", 3, 0, false, ShotWide)};
  // The first shot of these pairs lands at 3 s, and the second starts at 3.5, 2.5 or 3.2 s. That
  // gives a hold of 0.5 s, a cut 0.5 s before the landing and a gap of 0.2 s. The "flowing" and
  // "abrupt" pairs differ in the continuous flag alone.
  std::vector<StageShot> cutLate = {move("a", 1, 2), move("b", 3.5, 2, true)};
  std::vector<StageShot> cutEarly = {move("a", 1, 2), move("b", 2.5, 2, true)};
  std::vector<StageShot> flowing = {move("a", 1, 2), move("b", 3.2, 2)};
  flowing[1].continuous = true;
  std::vector<StageShot> abrupt = {move("a", 1, 2), move("b", 3.2, 2)};
  // The cut comes 0.2 s after the hold shot starts, and its move takes 0 s. Its kind must spare it
  // both the hold text and the short move text.
  std::vector<StageShot> afterHold = {move("a", 1, 0, false, ShotHold), move("b", 1.2, 2, true)};
  const Case cases[] = {
      {"five moves without a cut: one text for the first four", fiveMoves(), checkMovesInARow,
       {"shots \"s1\" to \"s4\" are 4 camera moves in a row with no cut"}},
      {"a cut on the third starts a new run", cutOnThird, checkMovesInARow, {}},
      {"a static opening is no short move; the same shot later is", staticLater, checkShotTiming,
       {"shot \"still\": its move takes only 0.00 s (3.00 to 3.00 s)"}},
      {"a cut 0.5 s after the landing: the first form", cutLate, checkShotTiming,
       {"shot \"a\" has no hold before the cut: it lands at 3.00 s and \"b\" cuts in 0.50 s later (at 3.50 s); hold at "
        "least 1.0 s"}},
      {"a cut 0.5 s before the landing: the second form", cutEarly, checkShotTiming,
       {"shot \"a\" has no hold before the cut: \"b\" cuts in at 2.50 s, 0.50 s before its move lands (3.00 s)"}},
      {"a continuous next move never needs a hold", flowing, checkShotTiming, {}},
      {"the same move not marked continuous does", abrupt, checkShotTiming,
       {"shot \"b\" starts moving 0.20 s after \"a\" lands (at 3.00 s)"}},
      {"a cut after a hold shot needs no hold", afterHold, checkShotTiming, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto w = shotList(c.shots);
    const std::vector<std::string> texts = textsOf(*w, c.step);
    // This must be an ASSERT, because the loop below indexes the wanted parts by the number of
    // texts.
    ASSERT_EQ(texts.size(), c.want.size()) << joined(texts);
    for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_NE(texts[i].find(c.want[i]), std::string::npos) << texts[i];
  }
}

// The same shots run twice. The "follow" motive doesn't spare them by itself; it takes the stage's
// holdsOnKeyWordsOnly as well.
TEST(DirectorShotList, MovesThatFollowOnKeyHoldsAreNotCounted) {
  std::vector<StageShot> shots = fiveMoves();
  for (StageShot& s : shots) s.motive = "follow";
  auto w = shotList(shots);
  EXPECT_EQ(textsOf(*w, checkMovesInARow).size(), 1u);
  w->stage->holdsOnKeyWordsOnly = true;
  EXPECT_TRUE(textsOf(*w, checkMovesInARow).empty());
}

TEST(DirectorShotList, RunsOfPushInCuts) {
  struct Case {
    std::vector<double> starts;
    std::string want;  // empty: no text
  };
  const Case cases[] = {
      // The shot at 10 s ends the run begun at 0 s and starts none: 12 and 14 s make two.
      {{0, 10, 12, 14}, ""},
      {{0, 2, 4, 20}, "shots \"p1\" to \"p3\": 3 cuts in a row, each a push-in a few seconds apart"},
      {{0, 2, 4, 6}, "shots \"p1\" to \"p4\": 4 cuts in a row"},
  };
  for (const Case& c : cases) {
    std::vector<StageShot> shots;
    for (std::size_t i = 0; i < c.starts.size(); ++i) {
      // Each push-in lands 1.75 s after it starts, before the next one cuts in. The third case
      // must give one text for all four shots, not a text for the first three and another after
      // it.
      shots.push_back(move("p" + std::to_string(i + 1), c.starts[i], 1.75, true));
      // Without a motive on any shot, and with holdsOnKeyWordsOnly off, checkMotives would write
      // nothing and the run could not be seen.
      shots.back().motive = "focus";
    }
    const auto w = shotList(shots);
    const auto texts = holding(textsOf(*w, checkMotives), "cuts in a row");
    if (c.want.empty()) {
      EXPECT_TRUE(texts.empty()) << joined(texts);
    } else {
      ASSERT_EQ(texts.size(), 1u) << joined(texts);
      EXPECT_NE(texts[0].find(c.want), std::string::npos) << texts[0];
    }
  }
}

TEST(DirectorShotList, NoMotiveAnywhereWithHoldsEveryWritesNoMotiveRunOrEyeTexts) {
  // Push-in cuts 2 s apart between subjects on opposite sides: every rule of
  // the motives step would speak, were it asked.
  std::vector<StageShot> shots;
  for (int i = 0; i < 4; ++i) {
    shots.push_back(move("p" + std::to_string(i + 1), i * 2.0, 1.75, true));
    // The subjects alternate right, left, right, left, so each cut swaps sides.
    shots.back().subject = i % 2 ? "left" : "right";
  }
  auto w = shotList(shots);
  w->stage->shots.front().keys = {key(0, {0, 0, 0}, {0, 0, -1})};
  w->stage->cards = {freeCard("left", {-1, 0, -2}, 0.1, 0.1), freeCard("right", {1, 0, -2}, 0.1, 0.1)};
  EXPECT_TRUE(textsOf(*w, checkMotives).empty());
  // The flag alone wakes the step: the unchanged shots now bring a "motive" text each and one text
  // for the run of four.
  w->stage->holdsOnKeyWordsOnly = true;
  const auto texts = textsOf(*w, checkMotives);
  EXPECT_EQ(holding(texts, "has no \"motive\"").size(), 4u) << joined(texts);
  EXPECT_EQ(holding(texts, "cuts in a row").size(), 1u) << joined(texts);
}

TEST(DirectorShotList, WrongMotiveForAnOrbit) {
  std::vector<StageShot> shots = {move("o", 0, 4, false, ShotOrbit)};
  shots[0].motive = "focus";
  const auto w = shotList(shots);
  const auto texts = textsOf(*w, checkMotives);
  ASSERT_EQ(texts.size(), 1u) << joined(texts);
  EXPECT_NE(texts[0].find("shot \"o\" is a orbit with motive \"focus\""), std::string::npos) << texts[0];
}

TEST(DirectorShotList, TheEyeJumpsOnlyPastFortyFiveHundredths) {
  EXPECT_FALSE(eyeJump({0, 0}, {0.45, 0}) > 0.45);
  // The distance up and down is divided by the aspect to bring it into frame widths. The small
  // tolerance allows for rounding, as the exact result sits right on the limit.
  EXPECT_FALSE(eyeJump({0, 0.4}, {0, 0.4 - 0.45 * kCheckAspect}) > 0.45 + 1e-12);
  EXPECT_TRUE(eyeJump({0, 0}, {0.4501, 0}) > 0.45);
  // Up and down counts in frame heights: 0.45 of the width is 0.8 of the height.
  EXPECT_NEAR(eyeJump({0, 0}, {0, 0.8}), 0.45, 1e-12);
}

TEST(DirectorShotList, ACutBetweenSubjectsAcrossTheFrameMakesTheEyeJump) {
  // At depth 3 the frame is about 3.06 units wide. Cards at -1 and 1 are 2 units apart, or 0.65 of
  // the width, past the limit of 0.45. Cards at -0.1 and 0.1 are 0.07 of it apart.
  for (const double x : {0.1, 1.0}) {
    SCOPED_TRACE(x);
    std::vector<StageShot> shots = {move("a", 0, 0, false, ShotKeys), move("b", 3, 0, true, ShotKeys)};
    // Both shots have the same eye and look, so the jump comes from the change of subject alone.
    // The eye is at the height of the cards' middles, which leaves no vertical part.
    shots[0].keys = {key(0, {0, 0.1, 0}, {0, 0.1, -1})};
    shots[1].keys = {key(3, {0, 0.1, 0}, {0, 0.1, -1})};
    shots[0].subject = "left", shots[1].subject = "right";
    shots[0].motive = shots[1].motive = "focus";
    auto w = shotList(shots, 6);
    w->stage->cards = {freeCard("left", {-x, 0, -3}, 0.1, 0.1), freeCard("right", {x, 0, -3}, 0.1, 0.1)};
    const auto texts = holding(textsOf(*w, checkMotives), "makes the eye jump");
    EXPECT_EQ(texts.size(), x > 0.5 ? 1u : 0u) << joined(texts);
    if (x > 0.5) {
      ASSERT_EQ(texts.size(), 1u);
      EXPECT_NE(texts[0].find("the cut to \"b\" at 3.00 s makes the eye jump: \"left\" is at (-"), std::string::npos)
          << texts[0];
    }
  }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
