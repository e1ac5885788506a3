// Chapter titles and cut-off text over Worlds built by hand: which stops
// show a title, its weight while the camera holds and travels, the title
// items (plain, or cut-out letters that arrive one by one), and text pieces
// hidden where a stop's frame cuts through them.
#include "scene/titles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "deduv/cutout_letters.h"
#include "deduv/text_picture.h"
#include "eval_fixture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

deduv::CameraStop stop(double arrive, double leave, bool overview = false, int32_t chapter = -1) {
  deduv::CameraStop s;
  s.arrive = arrive;
  s.leave = leave;
  s.overview = overview;
  s.chapter = chapter;
  s.boxWidth = 1;
  s.boxHeight = 0.5;
  s.smooth = false;
  return s;
}

deduv::ChapterTitle title(const char* text, int32_t chapter) {
  deduv::ChapterTitle t;
  t.text = text;
  t.chapter = chapter;
  t.x = 0.1;
  t.y = 0.2;
  t.size = 0.05;
  return t;
}

// Stop 0 opens the scene; stop 1 is chapter 1's overview (3 s to 5 s);
// stop 2 follows it linearly (6 s to 8 s); stop 3 is chapter 2's overview.
deduv::World chaptered() {
  deduv::World w;
  w.stops = {stop(0, 2), stop(3, 5, true, 1), stop(6, 8, false, 1), stop(9, 11, true, 2)};
  w.chapterTitles = {title("ONE", 1), title("TWO", 2)};
  return w;
}

class Titles : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { evalfix::resources(); }
};

TEST_F(Titles, WhichStopsShowATitle) {
  deduv::World w = chaptered();
  EXPECT_FALSE(w.stopShowsTitle(0));
  EXPECT_TRUE(w.stopShowsTitle(1));
  EXPECT_FALSE(w.stopShowsTitle(2));  // chapter 1, but not an overview
  EXPECT_TRUE(w.stopShowsTitle(3));
  EXPECT_FALSE(w.stopShowsTitle(-1));
  EXPECT_FALSE(w.stopShowsTitle(4));
  // Only the stop's own chapter.
  EXPECT_TRUE(deduv::titleShowsAt(w, w.chapterTitles[0], 1));
  EXPECT_FALSE(deduv::titleShowsAt(w, w.chapterTitles[1], 1));
  // -2 - n names chapter n's overview too.
  w.stops[0].overview = true;
  w.stops[0].chapter = -4;
  EXPECT_TRUE(deduv::titleShowsAt(w, w.chapterTitles[1], 0));
  EXPECT_FALSE(deduv::titleShowsAt(w, w.chapterTitles[0], 0));
  // The closing overview of the whole world shows every title.
  w.stops[0].chapter = -1;
  EXPECT_FALSE(w.stopShowsTitle(0));
  w.endsOnWholeWorld = true;
  EXPECT_TRUE(deduv::titleShowsAt(w, w.chapterTitles[0], 0));
  EXPECT_TRUE(deduv::titleShowsAt(w, w.chapterTitles[1], 0));
  // No titles: no stop shows one.
  w.chapterTitles.clear();
  EXPECT_FALSE(w.stopShowsTitle(0));
}

TEST_F(Titles, WeightHoldsAndFadesOverTheTravel) {
  const deduv::World w = chaptered();
  const std::pair<double, double> cases[] = {
      {1, 0},      // holding at the opening stop
      {2.5, 0.5},  // travelling into chapter 1's overview
      {4, 1},      // holding there
      {5.5, 0.5},  // travelling on
      {5.9, 0.1},  {7, 0}, {10, 1},
  };
  for (auto [t, want] : cases) EXPECT_NEAR(deduv::chapterTitleWeight(w, t), want, 1e-9) << t;
  deduv::World none = chaptered();
  none.chapterTitles.clear();
  EXPECT_EQ(deduv::chapterTitleWeight(none, 4), 0);
  deduv::World noStops = chaptered();
  noStops.stops.clear();
  EXPECT_EQ(deduv::chapterTitleWeight(noStops, 4), 0);
}

TEST_F(Titles, PlainItemsOnlyForTheShownChapter) {
  deduv::World w = chaptered();
  auto items = deduv::chapterTitleItems(w, 4, 24, 1920, 1080);
  ASSERT_EQ(items.size(), 1u);
  const deduv::FlatItem& item = items[0];
  const double px = 1920 * 0.05;
  EXPECT_EQ(item.picture, deduv::makeTextPicture("ONE", px, 0.08, 0.08, 0.08, 0));
  ASSERT_TRUE(item.picture);
  EXPECT_DOUBLE_EQ(item.size, std::max(item.picture->width, item.picture->height) / 1080.0);
  EXPECT_DOUBLE_EQ(item.x, 0.6);
  EXPECT_DOUBLE_EQ(item.y, 0.2 * 1920 / 1080 + 0.5);
  EXPECT_DOUBLE_EQ(item.opacity, 1);
  EXPECT_EQ(item.seed, 1 * 13 + 7001);
  EXPECT_EQ(item.kind, 0);  // torn, in the deduv look
  EXPECT_DOUBLE_EQ(item.lift, 0.35);

  // Travelling on: opacity 1 - p, gone once p passes 0.99.
  items = deduv::chapterTitleItems(w, 5.9, 24, 1920, 1080);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_NEAR(items[0].opacity, 0.1, 1e-9);
  EXPECT_TRUE(deduv::chapterTitleItems(w, 5.995, 24, 1920, 1080).empty());
  EXPECT_TRUE(deduv::chapterTitleItems(w, 1, 24, 1920, 1080).empty());
  items = deduv::chapterTitleItems(w, 10, 24, 1920, 1080);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].seed, 2 * 13 + 7001);

  // The whiteboard look: plain dark text even when letters are asked for,
  // with a clean cut and no lift.
  w.look = "whiteboard";
  w.letterTitles = true;
  items = deduv::chapterTitleItems(w, 4, 24, 1920, 1080);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].picture, deduv::makeTextPicture("ONE", px, 0.08, 0.08, 0.08, 0));
  EXPECT_EQ(items[0].kind, 1);
  EXPECT_EQ(items[0].lift, 0);
  EXPECT_FALSE(items[0].bare);
  EXPECT_EQ(items[0].edgeScale, 1);
}

// Chapter 1's overview is reached without travel at 3 s: its title shows
// from just after 3 s.
deduv::World lettered() {
  deduv::World w = chaptered();
  w.stops[0].leave = 3;
  w.stops[1].leave = 20;
  w.stops.resize(2);
  w.letterTitles = true;
  return w;
}

TEST_F(Titles, LettersLookBackToWhenTheTitleAppeared) {
  const deduv::World w = lettered();
  const deduv::ChapterTitle& one = w.chapterTitles[0];
  // Visible for 12 frames at 24 fps: the look-back stops at the first
  // frame where it did not show.
  EXPECT_DOUBLE_EQ(deduv::titleShownSeconds(w, one, 3.52, 24), 0.5);
  EXPECT_DOUBLE_EQ(deduv::titleShownSeconds(w, one, 3.01, 24), 0);
  EXPECT_EQ(deduv::titleShownSeconds(w, one, 8.5, 24), 1e9);  // more than 4 s
  // Held from the start: nothing to look back on at t = 0.
  deduv::World fromStart = w;
  fromStart.stops[0] = stop(0, 3, true, 1);
  EXPECT_EQ(deduv::titleShownSeconds(fromStart, one, 0, 24), 0);
  // The look-back ends at the first frame that does not lie after 0: six
  // frames in, five frames of showing are counted.
  EXPECT_DOUBLE_EQ(deduv::titleShownSeconds(fromStart, one, 0.25, 24), 5.0 / 24);

  const double px = 1920 * 0.05;
  auto items = deduv::chapterTitleItems(w, 3.52, 24, 1920, 1080);
  ASSERT_EQ(items.size(), 1u);
  const deduv::CutoutLettersStyle style;
  EXPECT_EQ(items[0].picture, deduv::makeCutoutLettersPicture("ONE", px, 7014, 0.5, 24, style));
  EXPECT_EQ(items[0].kind, 1);
  EXPECT_EQ(items[0].edgeScale, 0);
  EXPECT_TRUE(items[0].bare);
  EXPECT_DOUBLE_EQ(items[0].lift, 0.35);
  items = deduv::chapterTitleItems(w, 8.5, 24, 1920, 1080);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].picture, deduv::makeCutoutLettersPicture("ONE", px, 7014, 1e9, 24, style));
  // Before the first letter pops in there is no item.
  EXPECT_TRUE(deduv::chapterTitleItems(fromStart, 0, 24, 1920, 1080).empty());
}

TEST_F(Titles, LongLetteredTitleIsFittedToTheFrame) {
  deduv::World w = lettered();
  w.chapterTitles[0].text = "A CHAPTER TITLE FAR TOO LONG TO FIT ACROSS ANY FRAME";
  w.chapterTitles[0].size = 0.08;
  const auto items = deduv::chapterTitleItems(w, 10, 24, 640, 360);
  ASSERT_EQ(items.size(), 1u);
  ASSERT_TRUE(items[0].picture);
  ASSERT_GT(items[0].picture->width, 640);
  EXPECT_LT(items[0].size * 360, 640.0);  // drawn width in pixels
}

// Stop 0 (zoom 2) sees x within +-0.25 and y within +-0.14 of the centre;
// stop 1 (zoom 1) twice as much. The camera moves linearly from 2 s to 4 s.
deduv::World cutting() {
  deduv::World w;
  deduv::CameraStop a = stop(0, 2), b = stop(4, 10);
  a.zoom = 2;
  w.stops = {a, b};
  return w;
}

deduv::Piece textPiece(int32_t index, const char* text, double x, double y, int32_t line = 0, int32_t lines = 1) {
  deduv::Piece p;
  p.index = index;
  p.text = text;
  p.x = x;
  p.y = y;
  p.line = line;
  p.lineCount = lines;
  return p;
}

TEST_F(Titles, CutTextIsHiddenAtTheStopThatCutsIt) {
  deduv::World w = cutting();
  w.pieces = {textPiece(0, "Hello", 0.22, 0),  // across stop 0's right edge
              textPiece(1, "Far", 0.8, 0),     // outside both stops
              textPiece(2, "Mid", 0, 0)};      // inside both
  const std::pair<double, double> times[] = {{1, 0}, {3, 0.5}, {3.5, 0.75}, {5, 1}};
  for (auto [t, want] : times) {
    const auto v = deduv::cutTextVisibility(w, t, 1920, 1080);
    ASSERT_EQ(v.size(), 3u);
    EXPECT_NEAR(v.at(0), want, 1e-9) << t;
    EXPECT_EQ(v.at(1), 1) << t;
    EXPECT_EQ(v.at(2), 1) << t;
  }
  // Turned a quarter turn, a text that the edge cuts lying down fits standing up.
  const auto pic = deduv::makeTextPicture("Hello", 1920 * 0.04, 0.08, 0.08, 0.08, 0);
  ASSERT_TRUE(pic);
  const double hw = pic->width * 0.5 / 1920, hh = pic->height * 0.5 / 1920;
  ASSERT_LT(hh, hw);
  ASSERT_LT(hw, 0.14);
  w.pieces[0].x = 0.25 - (hw + hh) / 2;
  EXPECT_EQ(deduv::cutTextVisibility(w, 1, 1920, 1080).at(0), 0);
  w.pieces[0].flat.rotation = 90;
  EXPECT_EQ(deduv::cutTextVisibility(w, 1, 1920, 1080).at(0), 1);
  // No stops: nothing is hidden.
  w.stops.clear();
  EXPECT_TRUE(deduv::cutTextVisibility(w, 1, 1920, 1080).empty());
}

TEST_F(Titles, LinesOfOneTextAreOneBox) {
  deduv::World w = cutting();
  // Three lines 1.35 text sizes apart around y = 0.09: the top line crosses
  // stop 0's upper edge at 0.14, the middle one lies inside.
  for (int32_t line = 0; line < 3; ++line) w.pieces.push_back(textPiece(4, "Line", 0, 0.09, line, 3));
  auto v = deduv::cutTextVisibility(w, 1, 1920, 1080);
  EXPECT_EQ(v.at(4), 0);
  w.pieces.erase(w.pieces.begin());  // without the top line all of it fits
  v = deduv::cutTextVisibility(w, 1, 1920, 1080);
  EXPECT_EQ(v.at(4), 1);
}

TEST_F(Titles, CardBoxIsItsFootprint) {
  deduv::World w = cutting();
  deduv::Piece card = textPiece(7, "Card", 0, 0);
  card.captionStyle = 1;
  card.longestLine = 4;
  double cx, cy, hw, hh;
  card.footprint(cx, cy, hw, hh);
  const auto pic = deduv::makeTextPicture("Card", 1920 * card.textSize, 0.08, 0.08, 0.08, 0);
  ASSERT_TRUE(pic);
  const double textHalf = pic->width * 0.5 / 1920;
  ASSERT_GT(hw, textHalf + 0.01);
  // Where the bare text would fit but the card crosses the edge.
  card.x = 0.25 - textHalf - 0.005;
  w.pieces = {card};
  EXPECT_EQ(deduv::cutTextVisibility(w, 1, 1920, 1080).at(7), 0);
  card.captionStyle = 0;
  w.pieces = {card};
  EXPECT_EQ(deduv::cutTextVisibility(w, 1, 1920, 1080).at(7), 1);
}

TEST_F(Titles, RenderThreadsAskAtOnce) {
  deduv::World w = lettered();
  w.pieces = {textPiece(0, "Hello", 0.22, 0), textPiece(1, "Card", 0, 0.2)};
  w.pieces[1].captionStyle = 2;
  std::vector<deduv::PicturePtr> want;
  for (int f = 0; f < 120; f += 3) {
    const auto items = deduv::chapterTitleItems(w, f / 24.0, 24, 960, 540);
    want.push_back(items.empty() ? nullptr : items[0].picture);
  }
  std::vector<std::thread> threads;
  std::vector<int> mismatches(6, 0);
  for (int k = 0; k < 6; ++k)
    threads.emplace_back([&, k] {
      for (int i = 0; i < int(want.size()); ++i) {
        const int j = (i + 7 * k) % int(want.size());
        const auto items = deduv::chapterTitleItems(w, j * 3 / 24.0, 24, 960, 540);
        const deduv::PicturePtr got = items.empty() ? nullptr : items[0].picture;
        // Same letters, whether or not the cache still held the first picture.
        if (bool(got) != bool(want[size_t(j)]) || (got && (got->width != want[size_t(j)]->width ||
                                                           got->pixels != want[size_t(j)]->pixels)))
          ++mismatches[size_t(k)];
        deduv::cutTextVisibility(w, j * 3 / 24.0, 960, 540);
      }
    });
  for (auto& t : threads) t.join();
  for (int k = 0; k < 6; ++k) EXPECT_EQ(mismatches[size_t(k)], 0) << k;
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
