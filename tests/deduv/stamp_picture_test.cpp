// The stamp picture: its size, its determinism and its premultiplied ink.
#include <gtest/gtest.h>

#include "deduv/stamp_picture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using namespace deduv;

const std::array<double, 3> kRed{1, 0, 0};

TEST(StampPicture, SizesFollowTheWordAndShape) {
  // An empty word: halfText 1.8, e 2.14, so 900 x round(900 * 1.34 / 2.14).
  const auto box = makeStampPicture("", false, kRed, 1);
  EXPECT_EQ(box->width, 900);
  EXPECT_EQ(box->height, 564);
  EXPECT_EQ(box->stride, 3600);
  EXPECT_EQ(box->isFloat, 0);
  const auto round = makeStampPicture("", true, kRed, 1);
  EXPECT_EQ(round->width, 900);
  EXPECT_EQ(round->height, 900);
  const auto word = makeStampPicture("APPROVED", false, kRed, 1);
  EXPECT_EQ(word->width, 900);
  EXPECT_LT(word->height, 300);  // a long word makes a flat stamp
  EXPECT_EQ(word->source, "stamp: APPROVED");
  ASSERT_TRUE(word->outline);
  EXPECT_NE(word->id, box->id);
}

TEST(StampPicture, SameInputsSameBytes) {
  const auto a = makeStampPicture("Paid", false, {0.2, 0.3, 0.7}, 42);
  const auto b = makeStampPicture("Paid", false, {0.2, 0.3, 0.7}, 42);
  EXPECT_EQ(a->pixels, b->pixels);
  // The lettering upper-cases, so only the seed tells the two apart.
  EXPECT_EQ(makeStampPicture("PAID", false, {0.2, 0.3, 0.7}, 42)->pixels, a->pixels);
  const auto other = makeStampPicture("Paid", false, {0.2, 0.3, 0.7}, 43);
  EXPECT_NE(other->pixels, a->pixels);
}

TEST(StampPicture, InkIsPremultipliedAndOutsideStaysClear) {
  for (bool round : {false, true}) {
    const auto p = makeStampPicture("OK", round, kRed, 7);
    std::size_t inked = 0;
    for (std::size_t i = 0; i < p->pixels.size(); i += 4) {
      const uint8_t* px = &p->pixels[i];
      ASSERT_EQ(px[0], px[3]) << i;
      ASSERT_EQ(px[1], 0) << i;
      ASSERT_EQ(px[2], 0) << i;
      inked += px[3] > 0;
    }
    EXPECT_GT(inked, p->pixels.size() / 40) << round;
    // The corners lie outside the rounded frame and the ring.
    const auto at = [&](int c, int r) { return &p->pixels[std::size_t(r) * p->stride + std::size_t(c) * 4]; };
    for (auto [c, r] : {std::pair{0, 0}, {p->width - 1, 0}, {0, p->height - 1}, {p->width - 1, p->height - 1},
                        {3, 3}, {p->width - 4, p->height - 4}})
      for (int k = 0; k < 4; ++k) EXPECT_EQ(at(c, r)[k], 0) << round << " " << c << "," << r;
    // Across the middle, the word's own strokes are cut out of the band.
    const int mid = p->height / 2;
    int clear = 0;
    for (int c = p->width / 4; c < 3 * p->width / 4; ++c) clear += at(c, mid)[3] == 0;
    EXPECT_GT(clear, 0) << round;
  }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
