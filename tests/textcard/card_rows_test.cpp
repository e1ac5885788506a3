// The text card's row bodies on small planes with known answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include "deduv/picture.h"
#include "deduv/worker_pool.h"
#include "macro/text_card_rows.h"
#include "textcard_fixture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using macro::CardRect;
using macro::CardTexture;
using macro::RgbaPlane;
using macro::TailPlacement;
using textcard_test::dumpPlane;

// A texture over straight 8-bit RGBA given top row first (premultiplied here).
CardTexture textureOf(int w, int h, const std::vector<uint8_t>& rgbaTopFirst) {
  auto pic = deduv::pictureFromRgba8(rgbaTopFirst.data(), w, h, "test");
  CardTexture t;
  t.width = pic->width;
  t.height = pic->height;
  t.stride = pic->stride;
  t.picture = pic;
  return t;
}

void fill(RgbaPlane& p, float r, float g, float b, float a) {
  for (size_t i = 0; i < p.rgba.size(); i += 4) {
    p.rgba[i] = r;
    p.rgba[i + 1] = g;
    p.rgba[i + 2] = b;
    p.rgba[i + 3] = a;
  }
}

TEST(CardRows, DiscOffsetsFollowTheRadius) {
  const struct {
    double r;
    size_t count;
  } cases[] = {{0.0384, 0}, {0.05, 0}, {1.0, 5}, {1.5, 9}, {2.0, 13}};
  for (const auto& c : cases) EXPECT_EQ(macro::discOffsets(c.r).size(), c.count) << c.r;
  const auto five = macro::discOffsets(1.0);
  // Rows from -R up, within a row from -R: the first is the pixel below.
  EXPECT_EQ(five.front(), (std::pair<int32_t, int32_t>{0, -1}));
  EXPECT_EQ(five[2], (std::pair<int32_t, int32_t>{0, 0}));
}

TEST(CardRows, BoxPassAveragesWithDarkEnds) {
  const float line[3] = {1, 1, 1};
  float out[3];
  macro::boxPass(line, out, 3, 1, 1);
  EXPECT_FLOAT_EQ(out[0], 2.0f / 3);
  EXPECT_FLOAT_EQ(out[1], 1.0f);
  EXPECT_FLOAT_EQ(out[2], 2.0f / 3);
  // Radius 0 copies; strided lines read every other float.
  const float strided[6] = {5, -1, 7, -1, 9, -1};
  float copy[6] = {0, 0, 0, 0, 0, 0};
  macro::boxPass(strided, copy, 3, 2, 0);
  EXPECT_EQ(copy[0], 5);
  EXPECT_EQ(copy[2], 7);
  EXPECT_EQ(copy[4], 9);
  EXPECT_EQ(copy[1], 0);
}

TEST(CardRows, CoverageSumsCountWindows) {
  RgbaPlane p(10, 20, 4, 3);
  p.at(11, 20)[3] = 1.0f;
  p.at(12, 21)[3] = 0.5f;
  p.at(13, 22)[3] = 0.0005f;  // below both thresholds
  const macro::CoverageSums s = macro::coverageSums(p);
  EXPECT_EQ(s.countSome(0, 0, 4, 3), 2);
  EXPECT_EQ(s.countFull(0, 0, 4, 3), 1);
  EXPECT_EQ(s.countSome(2, 1, 4, 3), 1);
  EXPECT_EQ(s.countSome(0, 1, 2, 3), 0);
}

// The counts split over a pool equal the one-thread counts, on sizes that
// leave partial chunks, alphas on and around both thresholds and NaN.
TEST(CardRows, CoverageSumsOnAPoolEqualTheSerialCounts) {
  deduv::WorkerPool pool(4);
  const float alphas[] = {0.0f, 0.001f, 0.0011f, 0.5f, 0.999f, 0.9991f, 1.0f, NAN, -1.0f, INFINITY};
  const struct {
    int w, h;
  } sizes[] = {{1, 1}, {3, 70}, {70, 3}, {97, 131}, {0, 5}, {5, 0}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(testing::Message() << size.w << "x" << size.h);
    RgbaPlane p(-7, 11, size.w, size.h);
    for (size_t i = 0; i < p.rgba.size() / 4; ++i) p.rgba[i * 4 + 3] = alphas[(i * 7 + i / 13) % 10];
    const macro::CoverageSums one = macro::coverageSums(p), split = macro::coverageSums(p, pool);
    EXPECT_EQ(split.width, one.width);
    EXPECT_EQ(split.height, one.height);
    EXPECT_EQ(split.x0, one.x0);
    EXPECT_EQ(split.y0, one.y0);
    EXPECT_EQ(split.some, one.some);
    EXPECT_EQ(split.full, one.full);
  }
}

TEST(CardRows, CardRectIsLimitedToAStadium) {
  RgbaPlane p(0, 0, 100, 40);
  p.at(2, 2)[0] = 0.25f;  // untouched: no coverage there
  CardRect r{50, 20, 40, 10, 100};
  macro::cardRectRows(p, {r}, 0.5, 0.6, 0.7, 0, 40, 0, 100);
  EXPECT_NEAR(p.at(89, 20)[3], 0.5 + 10 - std::sqrt(9.5 * 9.5 + 0.25), 1e-5);
  EXPECT_EQ(p.at(89, 29)[3], 0.0f);  // the corner is round, not square
  EXPECT_EQ(p.at(50, 20)[3], 1.0f);
  EXPECT_FLOAT_EQ(p.at(50, 20)[1], 0.6f);
  EXPECT_EQ(p.at(2, 2)[0], 0.25f);
  // A square rectangle (radius 0) covers the corner; the largest coverage wins.
  RgbaPlane q(0, 0, 100, 40);
  macro::cardRectRows(q, {r, CardRect{50, 20, 40, 10, 0}}, 1, 1, 1, 0, 40, 0, 100);
  EXPECT_EQ(q.at(89, 29)[3], 1.0f);
  dumpPlane(p, "rows_stadium");
}

// Rectangles drawn only over their reach give the pixels of the whole box,
// including rounded, sharp, thin, inverted, overlapping and partly outside
// ones, and those whose sides fall between pixels.
TEST(CardRows, CardRectsOverTheirReachGiveTheWholeBoxPixels) {
  const macro::CardBox box{3, 2, 163, 92};
  const std::vector<std::vector<CardRect>> cases = {
      {CardRect{80, 45, 40, 20, 8}},
      {CardRect{80.37, 45.61, 40.2, 20.7, 0}},
      {CardRect{80.7, 45.2, 39.8, 20.3, 0}},
      {CardRect{80, 45, 0.3, 0.2, 0}},
      {CardRect{80, 45, -12, 9, 3}},
      {CardRect{10, 5, 30, 12, 30}, CardRect{150, 85, 25, 25, 4}},
      {CardRect{-20, 45, 30, 10, 2}},
      {CardRect{80, 45, 500, 300, 20}},
      {CardRect{80, 45, 40, 20, std::nan("")}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    RgbaPlane whole(box.x0, box.y0, box.width(), box.height()), part = whole;
    macro::cardRectRows(whole, cases[i], 0.9, 0.8, 0.7, box.y0, box.y1, box.x0, box.x1);
    const macro::CardBox reach = macro::cardRectReach(cases[i], box);
    macro::cardRectRows(part, cases[i], 0.9, 0.8, 0.7, reach.y0, reach.y1, reach.x0, reach.x1);
    EXPECT_EQ(0, std::memcmp(whole.rgba.data(), part.rgba.data(), whole.rgba.size() * sizeof(float))) << "case " << i;
    // Over a dirty plane: the fill over the reach and a clear of the rest,
    // row band by row band, leave the same pixels.
    RgbaPlane filled = whole;
    fill(filled, std::nanf(""), -0.0f, INFINITY, 7.0f);
    for (int32_t lo = box.y0; lo < box.y1; lo += 13) {
      const int32_t hi = std::min(lo + 13, box.y1);
      macro::clearPlaneOutside(filled, reach, lo, hi);
      const int32_t a = std::max(lo, reach.y0), b = std::min(hi, reach.y1);
      if (a < b) macro::cardRectFillRows(filled, cases[i], 0.9, 0.8, 0.7, a, b, reach.x0, reach.x1);
    }
    EXPECT_EQ(0, std::memcmp(whole.rgba.data(), filled.rgba.data(), whole.rgba.size() * sizeof(float)))
        << "case " << i;
  }
}

TEST(CardRows, PictureEdgeModes) {
  // Two texels: red on the left, green on the right (one row).
  const CardTexture t = textureOf(2, 1, {255, 0, 0, 255, 0, 255, 0, 255});
  const struct {
    int32_t edges;
    float red, green;
  } cases[] = {{0, 0, 0}, {1, 0, 1}, {2, 1, 0}, {3, 1, 0}};
  for (const auto& c : cases) {
    // Column -1, row 0 exactly (rows outside are mapped the same way).
    const macro::TexSample s = macro::samplePicture(t, -1.0, 0.0, c.edges);
    EXPECT_FLOAT_EQ(s.r, c.red) << c.edges;
    EXPECT_FLOAT_EQ(s.g, c.green) << c.edges;
  }
  // Mirror: column 2 reads column 1, column 3 column 0.
  EXPECT_FLOAT_EQ(macro::samplePicture(t, 2.0, 0.0, 3).g, 1.0f);
  EXPECT_FLOAT_EQ(macro::samplePicture(t, 3.0, 0.0, 3).r, 1.0f);
  // Half way between the texels.
  const macro::TexSample mid = macro::samplePicture(t, 0.5, 0.0, 2);
  EXPECT_FLOAT_EQ(mid.r, 0.5f);
  EXPECT_FLOAT_EQ(mid.g, 0.5f);
}

TEST(CardRows, LinesRepeatOnlyWhenWrapped) {
  // An 8 x 8 picture with one white column at 0.
  std::vector<uint8_t> px(8 * 8 * 4, 0);
  for (int y = 0; y < 8; ++y)
    for (int c = 0; c < 4; ++c) px[(y * 8) * 4 + c] = 255;
  const CardTexture t = textureOf(8, 8, px);
  TailPlacement at;
  at.cx = 4;
  at.cy = 4;
  at.width = 8;
  at.height = 8;
  auto draw = [&](int32_t edges) {
    RgbaPlane card(0, 0, 64, 8);
    fill(card, 0.2f, 0.2f, 0.2f, 1.0f);
    macro::textureOverRows(card, at, t, edges, 1.0, 1.0, 0.0, 0.0, 0, 8, 0, 64);
    int lit = 0;
    for (int x = 0; x < 64; ++x) lit += card.at(x, 3)[0] > 0.5f;
    EXPECT_EQ(card.at(5, 3)[3], 1.0f);  // the card's alpha is kept
    return lit;
  };
  EXPECT_EQ(draw(1), 8);  // every 8 columns across the card
  EXPECT_EQ(draw(0), 1);  // only inside the picture
}

TEST(CardRows, TailFlipMirrorsThePicture) {
  // A 4 x 2 picture covered only in its left column.
  std::vector<uint8_t> px(4 * 2 * 4, 0);
  for (int y = 0; y < 2; ++y)
    for (int c = 0; c < 4; ++c) px[(y * 4) * 4 + c] = 255;
  const CardTexture t = textureOf(4, 2, px);
  TailPlacement at;
  at.cx = 10;
  at.cy = 10;
  at.width = 4;
  at.height = 2;
  RgbaPlane plain(0, 0, 20, 20), flipped(0, 0, 20, 20);
  macro::tailRows(plain, at, t, 0.9, 0.8, 0.7, 0, 20, 0, 20);
  at.flipX = true;
  macro::tailRows(flipped, at, t, 0.9, 0.8, 0.7, 0, 20, 0, 20);
  EXPECT_EQ(plain.at(8, 9)[3], 1.0f);
  EXPECT_FLOAT_EQ(plain.at(8, 9)[0], 0.9f);
  EXPECT_EQ(plain.at(11, 9)[3], 0.0f);
  for (int y = 8; y < 12; ++y)
    for (int x = 0; x < 20; ++x) EXPECT_EQ(flipped.at(x, y)[3], plain.at(19 - x, y)[3]) << x << "," << y;
}

TEST(CardRows, RimDilatesByTheDisc) {
  RgbaPlane card(0, 0, 9, 9);
  card.at(4, 4)[3] = 1.0f;
  const macro::CoverageSums sums = macro::coverageSums(card);
  RgbaPlane rim(0, 0, 9, 9);
  macro::rimDilateRows(card, sums, 1, macro::discOffsets(1.0), 0, 9, 0.5, 0.25, 0.0, rim, 0, 9, 0, 9);
  EXPECT_EQ(rim.at(4, 5)[3], 1.0f);
  EXPECT_EQ(rim.at(3, 4)[3], 1.0f);
  EXPECT_FLOAT_EQ(rim.at(3, 4)[0], 0.5f);
  EXPECT_EQ(rim.at(3, 3)[3], 0.0f);  // diagonal: outside a disc of radius 1
  EXPECT_EQ(rim.at(0, 0)[3], 0.0f);
}

TEST(CardRows, TornEdgeWithoutNoiseScalesAboutTheCentre) {
  // Alpha rising linearly left to right: bilinear samples give it exactly.
  RgbaPlane card(0, 0, 64, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 64; ++x) card.at(x, y)[3] = float(x) / 64;
  const macro::CoverageSums sums = macro::coverageSums(card);
  macro::TornEdgeParams p;
  p.cx = 32;
  p.cy = 8;
  p.noiseOff = true;
  p.frameWidth = 64;
  p.cardOffset = 1;
  p.cardStrength = 0.2;  // s = 1 - 1 * 0.2 * 0.5 = 0.9
  RgbaPlane out(0, 0, 64, 16);
  macro::tornEdgeRows(card, sums, nullptr, nullptr, p, out, 0, 16, 0, 64);
  for (int x = 4; x < 60; x += 5) EXPECT_NEAR(out.at(x, 8)[3], (0.9 * (x + 0.5 - 32) + 32 - 0.5) / 64, 1e-5) << x;
  // Strength 0 copies the card.
  p.cardStrength = 0;
  RgbaPlane same(0, 0, 64, 16);
  macro::tornEdgeRows(card, sums, nullptr, nullptr, p, same, 0, 16, 0, 64);
  EXPECT_EQ(same.rgba, card.rgba);
}

TEST(CardRows, TornEdgeIsRaggedAndKeepsTheInside) {
  const int W = 400, H = 200;
  RgbaPlane card(0, 0, W, H);
  macro::cardRectRows(card, {CardRect{200, 100, 150, 60, 0}}, 0.9, 0.85, 0.8, 0, H, 0, W);
  const macro::CoverageSums sums = macro::coverageSums(card);
  macro::TornEdgeParams p;
  p.cx = 200;
  p.cy = 100;
  p.frameWidth = 1920;
  p.noiseX = 0.4639;
  p.noiseY = 0.6379;
  p.xScale = 3.2;
  p.detail = 10;
  p.contrast = 2.46;
  p.cardStrength = 0.2;
  p.cardOffset = -0.5;
  const double k = 1 - p.contrast * 4 * 0.2574999928474426;
  p.cardReach = std::max(std::fabs(p.cardOffset + 1), std::fabs(p.cardOffset + k)) * p.cardStrength * 0.5;
  RgbaPlane out(0, 0, W, H);
  macro::tornEdgeRows(card, sums, nullptr, nullptr, p, out, 0, H, 0, W);
  dumpPlane(out, "rows_torn");
  // The inside is the card's own pixel, the far outside stays clear.
  EXPECT_EQ(out.at(200, 100)[0], card.at(200, 100)[0]);
  EXPECT_EQ(out.at(200, 100)[3], 1.0f);
  EXPECT_EQ(out.at(5, 5)[3], 0.0f);
  // Along the top edge the outline wanders: the last covered row differs by column.
  std::set<int> tops;
  for (int x = 60; x < 340; x += 7) {
    int top = 0;
    for (int y = 0; y < H; ++y)
      if (out.at(x, y)[3] > 0.5f) top = y;
    tops.insert(top);
  }
  EXPECT_GE(tops.size(), 4u);
  EXPECT_LE(*tops.rbegin() - *tops.begin(), 40);
}

// The torn edge writes every pixel of its span: over a dirty plane it gives
// what it gives over a clear one, with and without the rim and the noise.
TEST(CardRows, TornEdgeWritesEveryPixel) {
  const int W = 120, H = 70;
  RgbaPlane card(0, 0, W, H), rim(0, 0, W, H);
  macro::cardRectRows(card, {CardRect{60, 35, 40, 20, 5}}, 0.9, 0.85, 0.8, 0, H, 0, W);
  macro::cardRectRows(rim, {CardRect{60, 35, 44, 24, 7}}, 0.3, 0.2, 0.1, 0, H, 0, W);
  const macro::CoverageSums cardSums = macro::coverageSums(card), rimSums = macro::coverageSums(rim);
  for (int noiseOff = 0; noiseOff <= 1; ++noiseOff)
    for (int withRim = 0; withRim <= 1; ++withRim) {
      SCOPED_TRACE(testing::Message() << "noiseOff " << noiseOff << " rim " << withRim);
      macro::TornEdgeParams p;
      p.cx = 61;
      p.cy = 33;
      p.noiseOff = noiseOff == 1;
      p.frameWidth = 640;
      p.cardStrength = 0.2;
      p.rimStrength = 0.3;
      p.cardReach = 0.2;
      p.rimReach = 0.3;
      RgbaPlane clear(0, 0, W, H), dirty(0, 0, W, H);
      fill(dirty, std::nanf(""), -0.0f, INFINITY, 7.0f);
      for (RgbaPlane* out : {&clear, &dirty})
        macro::tornEdgeRows(card, cardSums, withRim ? &rim : nullptr, withRim ? &rimSums : nullptr, p, *out, 0, H,
                            0, W);
      EXPECT_EQ(0, std::memcmp(clear.rgba.data(), dirty.rgba.data(), clear.rgba.size() * sizeof(float)));
    }
}

// A row's columns beyond the card's reach are found from the row's ends: the
// pixels match those worked out one pixel at a time (a span of one pixel
// bounds its own window only), for tear centres inside, beside and far off
// the card, small, large, zero, negative and huge reaches, with the rim.
TEST(CardRows, TornEdgeRowsMatchOnePixelSpans) {
  const int W = 90, H = 60;
  RgbaPlane card(0, 0, W, H), rim(0, 0, W, H);
  macro::cardRectRows(card, {CardRect{40, 28, 22, 14, 4}, CardRect{70, 50, 6, 5, 1}}, 0.9, 0.85, 0.8, 0, H, 0, W);
  macro::cardRectRows(rim, {CardRect{40, 28, 25, 17, 6}}, 0.3, 0.2, 0.1, 0, H, 0, W);
  const macro::CoverageSums cardSums = macro::coverageSums(card), rimSums = macro::coverageSums(rim);
  const struct {
    double cx, cy, cardReach, rimReach;
  } cases[] = {{40, 28, 0.05, 0.08}, {-30, 80, 0.3, 0.1}, {88, 2, 0, 0},        {40, 28, 1e9, 2.5},
               {10, 50, -0.2, 0.4},  {500, -400, 0.02, 0.01}, {40, 28, std::nan(""), 0.1}};
  for (const auto& c : cases)
    for (int withRim = 0; withRim <= 1; ++withRim) {
      SCOPED_TRACE(testing::Message() << c.cx << "," << c.cy << " reach " << c.cardReach << " rim " << withRim);
      macro::TornEdgeParams p;
      p.cx = c.cx;
      p.cy = c.cy;
      p.frameWidth = 320;
      p.xScale = 3.2;
      p.detail = 6;
      p.contrast = 2.46;
      p.cardStrength = 0.2;
      p.cardOffset = -0.5;
      p.rimStrength = 0.3;
      p.rimOffset = -0.4;
      p.cardReach = c.cardReach;
      p.rimReach = c.rimReach;
      const RgbaPlane* r = withRim ? &rim : nullptr;
      const macro::CoverageSums* rs = withRim ? &rimSums : nullptr;
      RgbaPlane rows(0, 0, W, H), pixels(0, 0, W, H);
      macro::tornEdgeRows(card, cardSums, r, rs, p, rows, 0, H, 0, W);
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) macro::tornEdgeRows(card, cardSums, r, rs, p, pixels, y, y + 1, x, x + 1);
      EXPECT_EQ(0, std::memcmp(rows.rgba.data(), pixels.rgba.data(), rows.rgba.size() * sizeof(float)));
    }
}

TEST(CardRows, InkIsCoverageTimesOpacity) {
  RgbaPlane out(10, 10, 3, 1);
  out.at(12, 10)[0] = 0.75f;  // no coverage: left alone
  const float red[3] = {0.25f, 0.6f, 0}, green[3] = {0.1f, 0.2f, 0}, blue[3] = {0.3f, 0.4f, 0};
  const float cover[3] = {0.5f, 2.0f, 0.0f};
  macro::InkGrainParams p;
  p.opacity = 0.8;
  macro::inkRows(red, green, blue, cover, p, out, 10, 11, 10, 13);
  EXPECT_FLOAT_EQ(out.at(10, 10)[0], 0.25f * 0.8f);
  EXPECT_FLOAT_EQ(out.at(10, 10)[3], 0.5f * 0.8f);
  EXPECT_FLOAT_EQ(out.at(11, 10)[0], 0.6f / 2 * 0.8f);  // piled coverage is normalised
  EXPECT_FLOAT_EQ(out.at(11, 10)[3], 0.8f);
  EXPECT_EQ(out.at(12, 10)[0], 0.75f);
}

TEST(CardRows, InkGrainMottlesBetweenTheTwoAlphas) {
  const int n = 64;
  RgbaPlane out(0, 0, n, n);
  std::vector<float> one(size_t(n) * n, 1.0f);
  macro::InkGrainParams p;
  p.grainOn = true;
  p.frameWidth = 256;
  p.xScale = 45;
  p.detail = 4;
  p.contrast = 2.2;
  p.alpha1 = 0.4;
  p.alpha2 = 1.0;
  macro::inkRows(one.data(), one.data(), one.data(), one.data(), p, out, 0, n, 0, n);
  float lo = 2, hi = -1;
  for (size_t i = 3; i < out.rgba.size(); i += 4) {
    lo = std::min(lo, out.rgba[i]);
    hi = std::max(hi, out.rgba[i]);
  }
  EXPECT_GE(lo, 0.4f - 1e-6f);
  EXPECT_LE(hi, 1.0f + 1e-6f);
  EXPECT_GT(hi - lo, 0.2f);
}

TEST(CardRows, PlaneOverLaysInkOnTheCard) {
  RgbaPlane ink(0, 0, 2, 1), card(0, 0, 2, 1);
  fill(card, 0.5f, 0.5f, 0.5f, 1.0f);
  ink.at(0, 0)[0] = 0.2f;
  ink.at(0, 0)[3] = 0.4f;
  macro::planeOverRows(ink, card, 0, 1, 0, 2);
  EXPECT_FLOAT_EQ(card.at(0, 0)[0], 0.2f + 0.6f * 0.5f);
  EXPECT_FLOAT_EQ(card.at(0, 0)[1], 0.3f);
  EXPECT_FLOAT_EQ(card.at(0, 0)[3], 1.0f);
  EXPECT_FLOAT_EQ(card.at(1, 0)[0], 0.5f);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
