// The letters word: timing, slots, layout and the plan of a frame.
#include <gtest/gtest.h>

#include <cmath>

#include "assets/letters.h"
#include "assets/letters_widths.h"
#include "assets_fixture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using assets::LettersSettings;

TEST(LettersTiming, HoldsDelaysAndPopsByTheTable) {
  // Stagger counts frames and isn't scaled by the frame rate; the holds are. At 60 fps the pop
  // hold is 2.5, so delays of 3 and 6 round to 2.5 and 5. With a hold of 2, 3 / 2 = 1.5 rounds up
  // to two holds, 4 frames. The capped row keeps 3.03, so a hold of one frame leaves delays
  // unrounded.
  const struct {
    const char* what;
    int frameRepeat, popHold;
    double stagger, fps, clip;
    const char* text;
    double boil, pop, delay2, delay3;
  } cases[] = {
      {"frame repeat 5 at 60 fps: delays rounded to pop holds", 5, 1, 3, 60, 100, "ABCDEFGHIJ", 10, 2.5, 2.5, 5},
      {"frame repeat 5 at 24 fps", 5, 1, 3, 24, 100, "ABCDEFGHIJ", 4, 1, 3, 6},
      {"stagger capped by the clip", 5, 1, 12, 24, 100, "ABCDEFGHIJ", 4, 1, 3.03, 6.06},
      {"pop hold 2 rounds delays to pairs", 5, 2, 3, 24, 100, "ABCDEFGHIJ", 4, 2, 4, 6},
      {"frame repeat 1 never holds below a frame", 1, 1, 3, 24, 100, "AB", 1, 1, 3, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LettersSettings s;
    s.frameRepeat = c.frameRepeat;
    s.popHold = c.popHold;
    s.stagger = c.stagger;
    s.text = c.text;
    const assets::LetterWord w = assets::makeLetterWord(s.text);
    EXPECT_DOUBLE_EQ(assets::boilHold(s, c.fps), c.boil);
    EXPECT_DOUBLE_EQ(assets::popHold(s, c.fps), c.pop);
    // Slots count from 1 and the first one doesn't wait, whatever the stagger.
    EXPECT_NEAR(assets::slotDelay(s, w, 1, c.clip, c.fps), 0, 1e-9);
    EXPECT_NEAR(assets::slotDelay(s, w, 2, c.clip, c.fps), c.delay2, 1e-9);
    EXPECT_NEAR(assets::slotDelay(s, w, 3, c.clip, c.fps), c.delay3, 1e-9);
  }
}

TEST(LettersTiming, PopStatesAndSourceFrames) {
  LettersSettings s;
  s.text = "AB";
  s.buildIn = true;
  s.popHold = 1;
  // Large negative values stand for states, not times: -1e9 is "not in yet" and -2e9 "settled". At
  // time 0 with delay 0 the letter still counts as not in.
  const double fps = 24, clip = 100;
  // Before its delay a letter is not in; during six pop units it follows time; then it settles.
  EXPECT_EQ(assets::letterPopState(s, 0, 0, clip, fps).in, -1e9);
  EXPECT_EQ(assets::letterPopState(s, 5, 0, clip, fps).in, 5);
  EXPECT_EQ(assets::letterPopState(s, 60, 0, clip, fps).in, -2e9);
  EXPECT_EQ(assets::letterPopState(s, 60, 0, clip, fps).out, 0);  // build out is off
  // The pose holds for the boil hold (4 frames at 24 fps) except while a letter pops.
  s.buildIn = false;
  // Time is rounded to a whole frame first and then taken down to a multiple of the hold: 6 gives
  // 4, while 7.6 becomes 8 and stays there. Times before zero are not held.
  EXPECT_EQ(assets::lettersSourceFrame(s, 6, clip, fps), 4);
  EXPECT_EQ(assets::lettersSourceFrame(s, 7.6, clip, fps), 8);
  EXPECT_EQ(assets::lettersSourceFrame(s, -3, clip, fps), -3);
  s.buildIn = true;
  EXPECT_EQ(assets::lettersSourceFrame(s, 6, clip, fps), 6);
  // By frame 90 the letters have finished popping, so the hold is back: 90 goes down to 22 * 4 =
  // 88.
  EXPECT_EQ(assets::lettersSourceFrame(s, 90, clip, fps), 88);
}

TEST(LettersWord, SlotsCountAndSpaces) {
  // Letters are raised to capitals, the inner space keeps its slot and trailing spaces are
  // dropped. Slots past the end read as a space, and a longer text is cut to 20.
  const assets::LetterWord w = assets::makeLetterWord("ab d  ");
  EXPECT_EQ(w.count, 4);
  EXPECT_EQ(w.slotChar(1), 'A');
  EXPECT_EQ(w.slotChar(3), ' ');
  EXPECT_EQ(w.slotChar(4), 'D');
  EXPECT_EQ(w.slotChar(9), ' ');
  EXPECT_EQ(assets::makeLetterWord(std::string(30, 'X')).count, 20);
  LettersSettings s;
  s.text = "ab d";
  s.sizeStyle = 0;
  // Measured at slot 3, the space. Letters advance 0.9 and the space 0.6 of that, so the total is
  // 2.7 + 0.54 = 3.24, with two letters before the slot and one after.
  const assets::WordMeasure m = assets::measureLetterWord(s, assets::makeLetterWord(s.text), 3);
  EXPECT_NEAR(m.totalAdvance, 3 * 0.9 + 0.9 * 0.6, 1e-12);
  EXPECT_NEAR(m.advanceBefore, 1.8, 1e-12);
  EXPECT_NEAR(m.advanceAfter, 0.9, 1e-12);
  // The alphabet has 38 entries, so '!' at 37 is the last. Lower case isn't found, which is why
  // the word has to be in capitals before the lookup.
  EXPECT_EQ(assets::letterIndex('!'), 37);
  EXPECT_EQ(assets::letterIndex('.'), -1);
  EXPECT_EQ(assets::letterIndex('a'), -1);
}

TEST(LettersWord, WidthTablesMatchTheAlphabet) {
  ASSERT_EQ(assets::cellWidthTable().size(), 456u);
  ASSERT_EQ(assets::widestWidthTable().size(), 38u);
  for (int l = 0; l < 38; ++l) {
    int widest = 0;
    for (int k = 0; k < 12; ++k) {
      // The table is one string of 38 rows of 12 digits, indexed 12 * l + k. A digit counts steps
      // of 5 pixels, so the limit of 275 allows digits up to 55.
      const int d = assets::base62Digit(assets::cellWidthTable()[size_t(12 * l + k)]);
      ASSERT_GE(d, 1);
      widest = std::max(widest, d);
      EXPECT_LE(d * 5, 275) << "a scrap fits its cell";
    }
    EXPECT_EQ(assets::base62Digit(assets::widestWidthTable()[size_t(l)]), widest) << l;
  }
}

// Each cut-out of the generated atlas is as wide as its table entry: the
// alpha across the cell's middle row spans the scrap (tilted at most 3 degrees).
TEST(LettersWord, AtlasScrapsAreAsWideAsTheTableSays) {
  assets_test::useBundleResources();
  for (int page = 0; page < 38; ++page) {
    std::string error;
    const deduv::PicturePtr pic = assets::loadLettersAtlasPage(page, &error);
    ASSERT_TRUE(pic) << error;
    for (int k = 0; k < 12; ++k) {
      int first = -1, last = -1;
      // Row 144 is halfway down a 288-pixel cell, and the page holds its twelve cells side by
      // side, cell k starting at pixel 288 * k. Only the outermost pixels of at least half alpha
      // count, so gaps inside a scrap don't change its width.
      const uint8_t* row = pic->pixels.data() + size_t(144) * pic->stride;
      for (int x = 0; x < 288; ++x)
        if (row[(288 * k + x) * 4 + 3] >= 128) {
          if (first < 0) first = x;
          last = x;
        }
      const int table = assets::base62Digit(assets::cellWidthTable()[size_t(12 * page + k)]) * 5;
      EXPECT_NEAR(last - first + 1, table, 4) << "page " << page << " cut-out " << k;
    }
  }
}

TEST(LettersWord, RouletteChangesCutoutsAtItsSpeed) {
  LettersSettings s;
  s.cutFlicker = true;
  s.frameRepeat = 5;  // 4 frames a boil step at 24 fps
  // Compares neighbouring boil steps at times 0, 4, up to 64, so 16 is the largest possible count.
  // Speed 8 changes at each step and speed 1 once in eight. The settings are captured by
  // reference, so switching cutFlicker off below affects the last call.
  auto changes = [&](int speed) {
    s.rouletteSpeed = speed;
    int n = 0;
    for (int step = 1; step <= 16; ++step)
      n += assets::presentCutout(s, 1, 0, step * 4.0, 24) != assets::presentCutout(s, 1, 0, (step - 1) * 4.0, 24);
    return n;
  };
  EXPECT_EQ(changes(8), 16);
  EXPECT_EQ(changes(1), 2);
  s.cutFlicker = false;
  EXPECT_EQ(changes(8), 0);
}

LettersSettings quiet(const char* text) {
  LettersSettings s;
  s.text = text;
  return s;
}

TEST(LettersPlan, CasesOfTheWordAndItsMotion) {
  // Planning a word loads its atlas pages, so the resource folder has to be set before the first
  // plan.
  assets_test::useBundleResources();
  const double fps = 24, clip = 120;
  {
    SCOPED_TRACE("spaces only");
    EXPECT_TRUE(assets::planLetters(quiet("    "), 10, clip, fps, 640, 360).empty);
  }
  {
    SCOPED_TRACE("build in at time 0");
    LettersSettings s = quiet("HELLO");
    s.buildIn = true;
    EXPECT_TRUE(assets::planLetters(s, 0, clip, fps, 640, 360).empty);
    const assets::LettersPlan later = assets::planLetters(s, 40, clip, fps, 640, 360);
    EXPECT_FALSE(later.empty);
    EXPECT_EQ(later.block.letters[0].active, 1);
  }
  {
    SCOPED_TRACE("a word: one active slot per letter, the space skipped");
    const assets::LettersPlan p = assets::planLetters(quiet("AB C"), 10, clip, fps, 640, 360);
    ASSERT_FALSE(p.empty);
    EXPECT_TRUE(p.error.empty()) << p.error;
    // The block describes all 20 slots whatever the length of the word; the active flag tells
    // which are drawn. Here slots count from 0, so the space of "AB C" is index 2, and no page is
    // loaded for it.
    EXPECT_EQ(p.block.count, 20);
    const int active[4] = {1, 1, 0, 1};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(p.block.letters[i].active, active[i]) << i;
    EXPECT_TRUE(p.pages[0] && p.pages[1] && !p.pages[2] && p.pages[3]);
    EXPECT_LT(p.block.letters[0].cx, p.block.letters[3].cx);
    EXPECT_EQ(p.block.sampleCount, 1);
  }
  {
    SCOPED_TRACE("canvas mode kills wiggle and wander");
    LettersSettings s = quiet("HELLO");
    s.wiggle = 5;
    s.wander = 0.2;
    const assets::LettersPlan moving = assets::planLetters(s, 10, clip, fps, 640, 360);
    // Shows that these settings do tilt the word; without it the zero checks on the canvas plan
    // would prove nothing.
    EXPECT_NE(moving.block.tiltSin, 0.0f);
    s.canvasMode = true;
    s.moveIn = 4;
    const assets::LettersPlan still = assets::planLetters(s, 0, clip, fps, 640, 360);
    EXPECT_EQ(still.block.tiltSin, 0.0f);
    EXPECT_EQ(still.block.tiltCos, 1.0f);
    EXPECT_EQ(still.block.wanderX, 0.0f);
    EXPECT_EQ(still.block.wanderY, 0.0f);
    EXPECT_FLOAT_EQ(still.block.mats[0][2], 0.0f);  // no move in either
  }
  {
    SCOPED_TRACE("draft turns off texture, grain and shadow only");
    LettersSettings s = quiet("HELLO");
    const assets::LettersPlan full = assets::planLetters(s, 10, clip, fps, 640, 360);
    s.draft = true;
    const assets::LettersPlan draft = assets::planLetters(s, 10, clip, fps, 640, 360);
    EXPECT_EQ(full.block.textureOn + full.block.grainOn + full.block.shadowOn, 3);
    EXPECT_EQ(draft.block.textureOn + draft.block.grainOn + draft.block.shadowOn, 0);
    EXPECT_TRUE(draft.draft);
    // Exact equality: draft may change the finish but must not shift a letter.
    EXPECT_EQ(draft.block.letters[2].cx, full.block.letters[2].cx);
  }
  {
    SCOPED_TRACE("crinkle choice is cut to the nine tiles");
    LettersSettings s = quiet("A");
    // Out-of-range choices stop at the nearest end instead of wrapping: 12 becomes 8, where a
    // remainder by nine would give 3.
    s.deduvTexture = 12;
    EXPECT_EQ(assets::planLetters(s, 1, clip, fps, 64, 36).block.deduvTile, 8);
    s.deduvTexture = -3;
    EXPECT_EQ(assets::planLetters(s, 1, clip, fps, 64, 36).block.deduvTile, 0);
  }
}

TEST(LettersPlan, WordMoves) {
  const double fps = 24;
  // Shared by the first three blocks, whose braces don't reset it. Each block therefore sets the
  // move and stop-motion values it relies on.
  LettersSettings s;
  {
    SCOPED_TRACE("pop in starts tiny and out of frame");
    s.moveIn = 7;
    s.moveStopMotion = 1;
    const assets::WordMove w = assets::planWordMove(s, 0, 100, fps);
    EXPECT_DOUBLE_EQ(w.scaleX, 0.001);
    EXPECT_DOUBLE_EQ(w.anchorX, 3.5);
    EXPECT_TRUE(w.blurred);
    const assets::WordMove settled = assets::planWordMove(s, 50, 100, fps);
    EXPECT_DOUBLE_EQ(settled.scaleX, 1);
    EXPECT_FALSE(settled.blurred);
  }
  {
    SCOPED_TRACE("stop motion 5 at 24 fps steps every 4 frames, never blurred");
    s.moveIn = 1;
    s.moveStopMotion = 5;
    for (int t = 0; t < 18; ++t) {
      const assets::WordMove a = assets::planWordMove(s, t, 100, fps);
      // Integer division takes t down to the start of its step, so 7 is compared with 4. Both
      // calls must land on the same instant, hence the exact comparison.
      const assets::WordMove b = assets::planWordMove(s, (t / 4) * 4, 100, fps);
      EXPECT_EQ(a.anchorY, b.anchorY) << t;
      EXPECT_FALSE(a.blurred);
    }
  }
  {
    SCOPED_TRACE("in and out on a 30-frame clip last at most 15 frames each");
    s.moveIn = 2;
    s.moveOut = 2;
    s.moveTime = 2;
    s.moveStopMotion = 1;
    // Half of the 30-frame clip is 15, so frame 14 is still moving in, and at frame 15 the word
    // rests at the middle, 0.5, with the move out not yet under way.
    EXPECT_NE(assets::planWordMove(s, 14, 30, fps).anchorY, 0.5);
    EXPECT_EQ(assets::planWordMove(s, 15, 30, fps).anchorY, 0.5);
  }
  {
    SCOPED_TRACE("a blurred move samples four instants");
    LettersSettings m = quiet("HI");
    m.moveIn = 4;
    m.moveStopMotion = 1;
    assets_test::useBundleResources();
    const assets::LettersPlan p = assets::planLetters(m, 5, 100, fps, 320, 180);
    EXPECT_EQ(p.block.sampleCount, 4);
    // Weights that add up to 1 keep the blurred word as strong as a still one. The first and last
    // matrices must differ, or the four samples would show a single instant.
    EXPECT_FLOAT_EQ(p.block.weights[0] + p.block.weights[1] + p.block.weights[2] + p.block.weights[3], 1.0f);
    EXPECT_NE(p.block.mats[0][2], p.block.mats[3][2]);
  }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
