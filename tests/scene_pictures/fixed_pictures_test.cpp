// Glow dot, drawing hand, marks and tape: sizes, key pixels and caches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "deduv/asset_root.h"
#include "deduv/scene_pictures.h"
#include "picture_checks.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using scenetest::askTogether;
using scenetest::px8;

// Samples one pixel at a time across the glow: (64, 64) is the middle of the 128-pixel square and
// column 96 lies halfway from there to the edge. The wanted values are premultiplied, so a halo
// pixel is the colour times its alpha: 0.2, 0.6 and 1.0 at alpha 89 give 18, 53 and 89. In the
// core, white is mixed in first. Black at (70, 70) still shows 108 of 221, and the blue glow adds
// its colour over the remaining 113, so green is 108 + 0.6 * 113, about 176.
TEST(GlowDot, CoreAndHaloValues) {
  struct Case {
    double r, g, b;
    int c, row;
    std::array<int, 4> want;
  };
  const Case cases[] = {
      {0.2, 0.6, 1.0, 64, 64, {255, 255, 255, 255}},  // white-hot centre
      {0.2, 0.6, 1.0, 70, 70, {130, 176, 221, 221}},  // core fading into the colour
      {0.2, 0.6, 1.0, 80, 64, {18, 53, 89, 89}},      // halo in the colour
      {0.2, 0.6, 1.0, 96, 64, {3, 9, 15, 15}},        // faint rim
      {0.2, 0.6, 1.0, 0, 0, {0, 0, 0, 0}},            // corner: outside the circle
      {0, 0, 0, 64, 64, {255, 255, 255, 255}},        // black glow still has a white centre
      {0, 0, 0, 70, 70, {108, 108, 108, 221}},
      {0, 0, 0, 96, 64, {0, 0, 0, 15}},  // dark, translucent rim
  };
  for (const Case& k : cases) {
    const deduv::PicturePtr p = deduv::makeGlowDotPicture(k.r, k.g, k.b);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->width, 128);
    EXPECT_EQ(p->height, 128);
    // The stride of an 8-bit picture is in bytes: 4 channels * 128 columns.
    EXPECT_EQ(p->stride, 512);
    EXPECT_EQ(p->isFloat, 0);
    EXPECT_EQ(p->source, "glow dot");
    EXPECT_EQ(px8(*p, k.c, k.row), k.want) << k.r << "," << k.g << "," << k.b << " at " << k.c << "," << k.row;
  }
}

// Premultiplied means no colour channel may exceed alpha, and a white glow must have all three
// equal to it. Both are checked on all 16384 pixels, with ASSERT so that the first bad pixel ends
// the test instead of flooding the log.
TEST(GlowDot, PremultipliedAndWhiteForWhite) {
  const deduv::PicturePtr blue = deduv::makeGlowDotPicture(0.1, 0.3, 0.9);
  const deduv::PicturePtr white = deduv::makeGlowDotPicture(1, 1, 1);
  for (int r = 0; r < 128; ++r)
    for (int c = 0; c < 128; ++c) {
      const auto b = px8(*blue, c, r);
      ASSERT_LE(std::max({b[0], b[1], b[2]}), b[3]);
      const auto w = px8(*white, c, r);
      ASSERT_TRUE(w[0] == w[3] && w[1] == w[3] && w[2] == w[3]);
    }
}

// 0.0 and -0.0 compare equal but differ in the sign bit, so a key made from the bits gives two
// pictures with different ids and identical pixels. EXPECT_EQ on the handles compares identity,
// not content, so the last check proves a cache hit.
TEST(GlowDot, KeyedByTheColourBits) {
  const auto a = deduv::makeGlowDotPicture(0.0, 0.5, 0.5);
  const auto b = deduv::makeGlowDotPicture(-0.0, 0.5, 0.5);
  EXPECT_NE(a, b);
  EXPECT_TRUE(scenetest::samePixels(*a, *b));
  EXPECT_NE(a->id, b->id);
  EXPECT_EQ(a, deduv::makeGlowDotPicture(0.0, 0.5, 0.5));
}

TEST(Hand, SizeTipAndSleeve) {
  const deduv::PicturePtr right = deduv::makeHandPicture(false);
  ASSERT_TRUE(right);
  EXPECT_EQ(right->width, 512);
  EXPECT_EQ(right->height, 512);
  EXPECT_EQ(right->stride, 2048);
  EXPECT_EQ(right->source, "hand:right");
  // ASSERT here, because the next line dereferences the outline.
  ASSERT_TRUE(right->outline);
  EXPECT_TRUE(right->outline->valid);
  // The sleeve leaves at the bottom right; the top right is empty.
  EXPECT_EQ(px8(*right, 511, 0), (std::array<int, 4>{92, 122, 179, 255}));
  EXPECT_EQ(px8(*right, 511, 511)[3], 0);
  // The pen tip at (0.07, 0.93): the nib's near-black disc.
  EXPECT_EQ(px8(*right, 35, 476), (std::array<int, 4>{13, 13, 15, 255}));
  EXPECT_EQ(px8(*right, 0, 0)[3], 0);
}

// Column c of the left hand must equal column 511 - c of the right in the same row. The pen tip
// therefore moves from column 35 to 511 - 35 = 476.
TEST(Hand, LeftIsTheExactMirror) {
  const deduv::PicturePtr right = deduv::makeHandPicture(false);
  const deduv::PicturePtr left = deduv::makeHandPicture(true);
  ASSERT_TRUE(left);
  EXPECT_EQ(left->source, "hand:left");
  EXPECT_NE(left, right);
  for (int r = 0; r < 512; ++r)
    for (int c = 0; c < 512; ++c) ASSERT_EQ(px8(*left, c, r), px8(*right, 511 - c, r)) << c << "," << r;
  EXPECT_EQ(px8(*left, 476, 476), (std::array<int, 4>{13, 13, 15, 255}));  // tip at (0.93, 0.93)
}

TEST(Hand, ManyThreadsGetTheOnePicture) {
  for (bool left : {false, true}) {
    const auto got = askTogether(8, [left] { return deduv::makeHandPicture(left); });
    for (const auto& p : got) EXPECT_EQ(p, got[0]);
  }
  // No other test here asks for this colour, so the eight threads, released together by
  // askTogether, compete over its first build and must still end up with one picture.
  const auto dots = askTogether(8, [] { return deduv::makeGlowDotPicture(0.31, 0.41, 0.59); });
  for (const auto& p : dots) EXPECT_EQ(p, dots[0]);
}

TEST(Marks, SizesAndSources) {
  struct Case {
    int kind, variant, w, h;
    const char* source;
  };
  // The number after the dot in the source is the variant after wrapping into 0 to 2, not the one
  // asked for: 5 becomes 2, and so does -1.
  const Case cases[] = {
      {0, 0, 192, 56, "mark:0.0"},   {1, 2, 192, 192, "mark:1.2"}, {2, 1, 320, 128, "mark:2.1"},
      {3, 0, 320, 128, "mark:3.0"},  {4, 5, 192, 192, "mark:4.2"}, {0, -1, 192, 56, "mark:0.2"},
  };
  for (const Case& k : cases) {
    const deduv::PicturePtr p = deduv::makeMarkPicture(k.kind, k.variant);
    ASSERT_TRUE(p) << k.kind;
    EXPECT_EQ(p->width, k.w);
    EXPECT_EQ(p->height, k.h);
    EXPECT_EQ(p->stride, 4 * k.w);
    EXPECT_EQ(p->source, k.source);
    ASSERT_TRUE(p->outline);
    EXPECT_TRUE(p->outline->valid);
  }
  // Unlike the variant, the kind does not wrap: outside 0 to 4 the result is an empty handle,
  // which callers must check before use.
  EXPECT_FALSE(deduv::makeMarkPicture(5, 0));
  EXPECT_FALSE(deduv::makeMarkPicture(-1, 0));
}

TEST(Marks, FifteenPicturesAndVariantsWrap) {
  // The set keeps raw addresses from temporary handles and owns nothing, so the count of 15 and
  // the later lookups depend on the builder returning the same object each time.
  std::set<const deduv::Picture*> all;
  for (int kind = 0; kind < 5; ++kind)
    for (int v = 0; v < 3; ++v) all.insert(deduv::makeMarkPicture(kind, v).get());
  EXPECT_EQ(all.size(), 15u);
  for (int kind = 0; kind < 5; ++kind)
    for (int v = -7; v < 9; ++v) EXPECT_TRUE(all.count(deduv::makeMarkPicture(kind, v).get()));
  // Wrapping is a floored modulo by 3: 4 gives 1, and -2 gives 1 as well, where the plain C++
  // remainder would give -2.
  EXPECT_EQ(deduv::makeMarkPicture(1, 1), deduv::makeMarkPicture(1, 4));
  EXPECT_EQ(deduv::makeMarkPicture(1, 1), deduv::makeMarkPicture(1, -2));
}

TEST(Marks, VariantsWobbleExceptFootprints) {
  EXPECT_FALSE(scenetest::samePixels(*deduv::makeMarkPicture(0, 0), *deduv::makeMarkPicture(0, 1)));
  EXPECT_FALSE(scenetest::samePixels(*deduv::makeMarkPicture(1, 0), *deduv::makeMarkPicture(1, 2)));
  // Footprint variants share their pixels but are still separate pictures with their own sources,
  // so identity and content are checked apart.
  for (int kind : {2, 3}) {
    const auto a = deduv::makeMarkPicture(kind, 0), b = deduv::makeMarkPicture(kind, 1);
    EXPECT_NE(a, b);
    EXPECT_NE(a->source, b->source);
    EXPECT_TRUE(scenetest::samePixels(*a, *b));
  }
  // The other foot is this one mirrored across the long axis.
  const auto l = deduv::makeMarkPicture(2, 0), r = deduv::makeMarkPicture(3, 0);
  // Row 0 of one foot matches row 127 of the other, while columns stay in place.
  for (int row = 0; row < 128; ++row)
    for (int c = 0; c < 320; ++c) ASSERT_EQ(px8(*l, c, row), px8(*r, c, 127 - row));
}

TEST(Marks, KeyPixels) {
  for (int v = 0; v < 3; ++v) {
    const auto dash = deduv::makeMarkPicture(0, v);
    for (int row : {27, 28}) {  // the middle rows: ends 0.05 inside the edges
      EXPECT_EQ(px8(*dash, 0, row), (std::array<int, 4>{0, 0, 0, 0}));
      EXPECT_EQ(px8(*dash, 191, row), (std::array<int, 4>{0, 0, 0, 0}));
      EXPECT_EQ(px8(*dash, 96, row), (std::array<int, 4>{255, 255, 255, 255}));
    }
    EXPECT_EQ(px8(*deduv::makeMarkPicture(1, v), 96, 96), (std::array<int, 4>{255, 255, 255, 255}));
    EXPECT_EQ(px8(*deduv::makeMarkPicture(1, v), 0, 0)[3], 0);
  }
  const auto arrow = deduv::makeMarkPicture(4, 0);
  // With 192 rows the middle falls between rows 95 and 96, so both are checked.
  EXPECT_EQ(px8(*arrow, 0, 95)[3], 0);  // the notch at the middle of the back
  EXPECT_EQ(px8(*arrow, 0, 96)[3], 0);
  EXPECT_EQ(px8(*arrow, 2, 2)[3], 255);  // the barbs reach the back corners
  EXPECT_EQ(px8(*arrow, 100, 96)[3], 255);
  EXPECT_EQ(px8(*arrow, 191, 0)[3], 0);
  // Coverage is anti-aliased: the dot's rim has partial pixels, all channels alike.
  const auto dot = deduv::makeMarkPicture(1, 0);
  // Row 96 cuts the dot through its middle and crosses the rim once on each side, hence at least
  // two partial pixels.
  int partial = 0;
  for (int c = 0; c < 192; ++c) {
    const auto p = px8(*dot, c, 96);
    EXPECT_TRUE(p[0] == p[3] && p[1] == p[3] && p[2] == p[3]);
    partial += p[3] > 0 && p[3] < 255;
  }
  EXPECT_GE(partial, 2);
}

// Points are measured from the middle of the mark, with the height as 1 and the last number as
// width over height. At 3.4 the ends lie at x = 1.7, so 1.69 is within the box but beyond the
// dash. The footprints swap sides with the sign of y, and the unknown kind 7 covers nothing.
TEST(Marks, CoversShapes) {
  struct Case {
    int kind, variant;
    double x, y, a;
    bool inside;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 3.4, true},        {0, 0, 0, 0.49, 3.4, false},   {0, 1, 1.69, 0, 3.4, false},
      {0, 1, -1.69, 0, 3.4, false},   {1, 0, 0, 0, 1, true},          {1, 2, 0.49, 0, 1, false},
      {2, 0, 0.92, 0.27, 2.5, true},  {3, 0, 0.92, -0.27, 2.5, true}, {3, 0, 0.92, 0.27, 2.5, false},
      {2, 0, -1.2, 0.4, 2.5, false},  {4, 0, 0.49, 0, 1, true},       {4, 0, -0.45, 0, 1, false},
      {4, 0, -0.48, 0.48, 1, true},   {4, 0, 0.2, 0.45, 1, false},    {7, 0, 0, 0, 1, false},
  };
  for (const Case& k : cases)
    EXPECT_EQ(deduv::markCovers(k.kind, k.variant, k.x, k.y, k.a), k.inside)
        << k.kind << "." << k.variant << " at " << k.x << "," << k.y;
}

TEST(Marks, ManyThreadsGetTheOnePicture) {
  const auto got = askTogether(8, [] { return deduv::makeMarkPicture(2, 2); });
  for (const auto& p : got) EXPECT_EQ(p, got[0]);
}

class Tape : public ::testing::Test {
protected:
  // Runs once before the first Tape test, since the asset root must be set before a tape picture
  // is requested.
  static void SetUpTestSuite() { deduv::setAssetRoot(std::string(VELLORA_TEST_RESOURCES_DIR) + "/tiles"); }
};

// Only variant 1 gives masking tape here; 2 and -1 fall back to clear. This is not the wrapping
// used for marks: a modulo by two would turn -1 into 1.
TEST_F(Tape, VariantsPickTheirFile) {
  const auto clear = deduv::tapePicture(0);
  ASSERT_TRUE(clear);
  EXPECT_EQ(clear, deduv::tapePicture(2));
  EXPECT_EQ(clear, deduv::tapePicture(-1));
  const auto masking = deduv::tapePicture(1);
  ASSERT_TRUE(masking);
  EXPECT_NE(clear, masking);
  const auto endsWith = [](const std::string& s, const std::string& tail) {
    // The length test comes first because the subtraction is unsigned and would wrap round for a
    // string shorter than the tail.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
  };
  EXPECT_TRUE(endsWith(clear->source, "velloratext/tape_proc_0.png")) << clear->source;
  EXPECT_TRUE(endsWith(masking->source, "velloratext/tape_proc_1.png")) << masking->source;
}

// Alpha along the middle of the strip, and where the torn end starts on each row.
TEST_F(Tape, ClearAndMaskingStripsWithTornEnds) {
  for (int variant : {0, 1}) {
    const auto t = deduv::tapePicture(variant);
    ASSERT_TRUE(t);
    EXPECT_GT(t->width, 2 * t->height);  // a strip
    const int mid = t->height / 2;
    const int alphaMid = px8(*t, t->width / 2, mid)[3];
    if (variant == 0) {
      EXPECT_GT(alphaMid, 20);  // see-through film
      EXPECT_LT(alphaMid, 140);
    } else {
      EXPECT_GT(alphaMid, 200);  // paper tape
    }
    EXPECT_EQ(px8(*t, 0, mid)[3], 0);  // nothing past the ends and sides
    EXPECT_EQ(px8(*t, t->width / 2, 0)[3], 0);
    EXPECT_EQ(px8(*t, t->width / 2, t->height - 1)[3], 0);
    // Torn, not cut: the left end's first covered column wanders from row to row.
    int lo = t->width, hi = 0;
    // Only the middle half of the rows is scanned, keeping away from the clear rows along the long
    // sides.
    for (int r = t->height / 4; r < 3 * t->height / 4; ++r) {
      // Counts columns until alpha reaches 10, a limit below the thinnest film accepted above,
      // which is over 20. The scan stops at half the width, so a row with nothing covered there
      // yields width / 2.
      int c = 0;
      while (c < t->width / 2 && px8(*t, c, r)[3] < 10) ++c;
      lo = std::min(lo, c);
      hi = std::max(hi, c);
    }
    // A straight cut would give a spread of 0; first covered columns ranging from 3 to 9 would
    // just pass.
    EXPECT_GE(hi - lo, 6) << variant;
  }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
