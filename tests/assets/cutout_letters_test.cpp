// Cut-out letter words for scene text: strips, the word picture, and strips
// too narrow to hold a variant.
#include <gtest/gtest.h>

#include <cmath>

#include "assets_fixture.h"
#include "deduv/cutout_letters.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

// A strip of `frames` opaque variants of h x h, each its own grey.
std::vector<uint8_t> strip(int w, int h) {
  std::vector<uint8_t> px(size_t(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = px.data() + (size_t(y) * w + x) * 4;
      p[0] = p[1] = p[2] = uint8_t(40 + 60 * (x / h));
      p[3] = 255;
    }
  return px;
}

class CutoutLetters : public ::testing::Test {
 protected:
  void SetUp() override {
    assets_test::writeRgbaPng(dir.file("A.png"), 96, 32, strip(96, 32));
    assets_test::writeRgbaPng(dir.file("exclaim.png"), 64, 32, strip(64, 32));
    // Narrower than tall: no whole variant fits, so sampling would leave the row.
    assets_test::writeRgbaPng(dir.file("B.png"), 12, 32, strip(12, 32));
    assets_test::writeAll(dir.file("C.png"), {1, 2, 3});
    deduv::setLetterStripFolderForTesting(dir.path.string());
  }
  void TearDown() override { deduv::setLetterStripFolderForTesting(""); }
  assets_test::TempDir dir;
};

TEST_F(CutoutLetters, StripsLoadOnceAndUnusableOnesAreSpaces) {
  const deduv::LetterStrip* a = deduv::loadLetterStrip('A');
  ASSERT_TRUE(a);
  EXPECT_EQ(a->frames, 3);
  EXPECT_EQ(a, deduv::loadLetterStrip('A'));
  ASSERT_TRUE(deduv::loadLetterStrip('!'));
  EXPECT_EQ(deduv::loadLetterStrip('!')->frames, 2);
  EXPECT_FALSE(deduv::loadLetterStrip('B'));  // narrower than tall
  EXPECT_FALSE(deduv::loadLetterStrip('C'));  // not a picture
  EXPECT_FALSE(deduv::loadLetterStrip('D'));  // no file
  EXPECT_FALSE(deduv::loadLetterStrip('a'));  // not in the alphabet
}

TEST_F(CutoutLetters, WordsPopInAndUnusableStripsLeaveGaps) {
  deduv::CutoutLettersStyle style;
  const double size = 40, fps = 24;
  const double V = std::max(4.0, size / 0.62) / 1.043;
  // Nothing shows at time 0; the word's size does not depend on it.
  const deduv::PicturePtr first = deduv::makeCutoutLettersPicture("ABA!", size, 3, 0, fps, style);
  ASSERT_TRUE(first);
  int opaque = 0;
  for (size_t i = 3; i < first->pixels.size(); i += 4) opaque += first->pixels[i] > 0;
  EXPECT_EQ(opaque, 0);
  const deduv::PicturePtr later = deduv::makeCutoutLettersPicture("ABA!", size, 3, 2.0, fps, style);
  ASSERT_TRUE(later);
  EXPECT_EQ(later->width, first->width);
  EXPECT_EQ(later->height, int(std::ceil(3.2 * V)));
  for (size_t i = 3; i < later->pixels.size(); i += 4) opaque += later->pixels[i] > 128;
  EXPECT_GT(opaque, 1000);
  // The same arguments come from the cache; lower case draws the same word.
  EXPECT_EQ(later, deduv::makeCutoutLettersPicture("ABA!", size, 3, 2.0, fps, style));
  const deduv::PicturePtr lower = deduv::makeCutoutLettersPicture("aba!", size, 3, 2.0, fps, style);
  ASSERT_TRUE(lower);
  EXPECT_EQ(lower->pixels, later->pixels);
  // An empty text is a transparent margin.
  const deduv::PicturePtr empty = deduv::makeCutoutLettersPicture("", size, 3, 2.0, fps, style);
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->width, int(std::ceil(1.2 * V)));
  // A word past 16384 pixels is refused.
  EXPECT_FALSE(deduv::makeCutoutLettersPicture(std::string(400, 'A'), 400, 3, 2.0, fps, style));
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
