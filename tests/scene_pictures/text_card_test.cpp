// Caption and bubble card faces: layout, ruling, textures, bubble tails and the cache.
#include "deduv/text_card.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "deduv/asset_root.h"
#include "deduv/text_picture.h"
#include "picture_checks.h"
#include "platform/picture_codec.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using deduv::TextCardColour;
using scenetest::askTogether;
using scenetest::px8;

constexpr double kInk[3] = {0.1, 0.2, 0.5};
constexpr TextCardColour kCream{0.96, 0.92, 0.8};

class TextCard : public ::testing::Test {
protected:
  static void SetUpTestSuite() { deduv::setAssetRoot(std::string(VELLORA_TEST_RESOURCES_DIR) + "/tiles"); }

  static deduv::PicturePtr card(const std::vector<std::string>& lines, int kind, double size = 24,
                                double scale = 1, TextCardColour colour = kCream) {
    return deduv::makeTextCardPicture(lines, size, kInk[0], kInk[1], kInk[2], kind, colour, 0, scale);
  }

  // VELLORA_KEEP_PICTURES=<folder> keeps the cards, laid over grey, for looking at.
  static void keep(const deduv::Picture& p, const std::string& name) {
    const char* dir = std::getenv("VELLORA_KEEP_PICTURES");
    if (!dir) return;
    std::vector<uint8_t> rgb(size_t(p.width) * size_t(p.height) * 3);
    for (int r = 0; r < p.height; ++r)
      for (int x = 0; x < p.width; ++x) {
        const auto px = px8(p, x, r);
        uint8_t* out = rgb.data() + (size_t(p.height - 1 - r) * size_t(p.width) + size_t(x)) * 3;
        for (int ch = 0; ch < 3; ++ch) out[ch] = uint8_t(px[ch] + (255 - px[3]) * 110 / 255);
      }
    std::string error;
    codec::writePngFile(std::string(dir) + "/" + name + ".png", rgb.data(), p.width, p.height, 3, 8, &error);
  }
};

int alphaSum(const deduv::Picture& p, int x0, int x1, int y0, int y1) {
  int sum = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) sum += px8(p, x, y)[3];
  return sum;
}

TEST_F(TextCard, OneLineSizesTheCardAndSitsCentredBelowTheTopMargin) {
  const double size = 24;
  const auto line = deduv::makeTextPicture("Hello there", size, kInk[0], kInk[1], kInk[2], 0);
  ASSERT_TRUE(line);
  const auto p = card({"Hello there"}, deduv::kCardPlain, size);
  ASSERT_TRUE(p);
  keep(*p, "card-plain");
  EXPECT_EQ(p->width, line->width + int(1.4 * size));
  EXPECT_EQ(p->height, line->height + int(1.1 * size));
  EXPECT_EQ(p->stride, 4 * p->width);
  EXPECT_EQ(p->isFloat, 0);
  EXPECT_FALSE(p->outline);
  EXPECT_EQ(p->source.rfind("card:", 0), 0u);
  // A plain card is the line's own bytes at its place and nothing else.
  const int left = (p->width - line->width) / 2;
  const int bottom = p->height - int(0.55 * size) - line->height;
  for (int y = 0; y < p->height; ++y)
    for (int x = 0; x < p->width; ++x) {
      const int lx = x - left, ly = y - bottom;
      const bool in = lx >= 0 && ly >= 0 && lx < line->width && ly < line->height;
      const std::array<int, 4> want = in ? px8(*line, lx, ly) : std::array<int, 4>{0, 0, 0, 0};
      ASSERT_EQ(px8(*p, x, y), want) << x << "," << y;
    }
}

TEST_F(TextCard, LinesStackAtTheirPitchAndEmptyLinesAreDropped) {
  const double size = 20;
  const auto two = card({"first", "", "second"}, deduv::kCardPlain, size);
  ASSERT_TRUE(two);
  const auto first = deduv::makeTextPicture("first", size, kInk[0], kInk[1], kInk[2], 0);
  const auto second = deduv::makeTextPicture("second", size, kInk[0], kInk[1], kInk[2], 0);
  EXPECT_EQ(two->width, std::max(first->width, second->width) + int(1.4 * size));
  EXPECT_EQ(two->height, std::lround(1.35 * size) + first->height + int(1.1 * size));
  // The second line's box starts one pitch below the first.
  const int bottom2 = two->height - int(0.55 * size) - second->height - int(std::lround(1.35 * size));
  const int left2 = (two->width - second->width) / 2;
  EXPECT_EQ(px8(*two, left2 + second->width / 2, bottom2 + second->height / 2),
            px8(*second, second->width / 2, second->height / 2));

  EXPECT_FALSE(card({}, deduv::kCardPlain));
  EXPECT_FALSE(card({"", ""}, deduv::kCardRuled));
  // Too tall a card: no picture, nothing cached.
  EXPECT_FALSE(card(std::vector<std::string>(2000, "a"), deduv::kCardPlain, 4));
}

TEST_F(TextCard, RulingGridAndNotepadMargin) {
  struct Case {
    int kind;
    std::array<int, 3> line;  // rule colour bytes
    bool columns, margin;
  };
  const Case cases[] = {
      {deduv::kCardRuled, {140, 140, 140}, false, false},
      {deduv::kCardBlueLined, {115, 158, 219}, false, false},
      {deduv::kCardNotepad, {115, 158, 219}, false, true},
      {deduv::kCardGrid, {143, 176, 214}, true, false},
  };
  const double size = 30, spacing = 1.3 * size;
  for (const Case& k : cases) {
    const auto p = card({"Note"}, k.kind, size);
    ASSERT_TRUE(p);
    keep(*p, "card-kind" + std::to_string(k.kind));
    // Sample at the far right column (clear of the text and the margin).
    const int x = p->width - 1;
    const int mid = p->height / 2;  // H/2 lies on a pixel edge or centre; a rule covers it either way
    for (int step = -1; step <= 1; ++step) {
      const int y = int(std::floor(p->height / 2.0 + step * spacing));
      if (y < 0 || y >= p->height) continue;
      const auto px = px8(*p, x, y);
      if (k.kind == deduv::kCardGrid) continue;  // grid cells are textured, checked below
      EXPECT_GT(px[3], 100) << k.kind << " row " << y;
      // Unpremultiplied, the rule is its colour.
      for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(px[ch] * 255.0 / px[3], k.line[ch], 3) << k.kind;
    }
    if (k.kind != deduv::kCardGrid) {
      // Halfway between rules: untouched.
      EXPECT_EQ(px8(*p, x, int(mid + spacing / 2))[3], 0) << k.kind;
    } else {
      // Textured card: opaque everywhere.
      for (int y = 0; y < p->height; y += 7) ASSERT_EQ(px8(*p, x, y)[3], 255);
    }
    // The notepad's red margin at 0.09 W.
    const auto marginPx = px8(*p, int(0.09 * p->width), int(mid + spacing / 2));
    if (k.margin) {
      EXPECT_GT(marginPx[0], marginPx[2] + 40);
      EXPECT_GT(marginPx[3], 100);
    } else if (k.kind != deduv::kCardGrid) {
      EXPECT_EQ(marginPx[3], 0);
    }
  }
}

TEST_F(TextCard, FibreAndGridCardsAreTexturedInTheCardColour) {
  const TextCardColour blue{0.3, 0.5, 0.9};
  const auto fibre = card({"Fibre"}, deduv::kCardFibre, 24, 1, blue);
  ASSERT_TRUE(fibre);
  keep(*fibre, "card-fibre");
  double sum[3] = {0, 0, 0};
  int n = 0;
  for (int y = 0; y < fibre->height; ++y) {
    const auto px = px8(*fibre, 0, y);  // left edge, clear of the text
    ASSERT_EQ(px[3], 255);
    for (int ch = 0; ch < 3; ++ch) sum[ch] += px[ch];
    ++n;
  }
  // Mostly the card's colour, lifted a little by the texture; blue stays dominant.
  EXPECT_GT(sum[2] / n, sum[1] / n);
  EXPECT_GT(sum[1] / n, sum[0] / n);
  EXPECT_NEAR(sum[2] / n / 255, 0.9, 0.1);
}

TEST_F(TextCard, BubbleTailHangsBelowTheBodyLeftOrRightMirrored) {
  const TextCardColour white{1, 1, 1};
  const auto left = card({"Hi!", "there"}, deduv::kCardBubbleLeft, 24, 1, white);
  const auto right = card({"Hi!", "there"}, deduv::kCardBubbleRight, 24, 1, white);
  ASSERT_TRUE(left && right);
  keep(*left, "card-bubble-left");
  keep(*right, "card-bubble-right");
  ASSERT_EQ(left->width, right->width);
  ASSERT_EQ(left->height, right->height);
  EXPECT_TRUE(left->outline && left->outline->valid);
  const int w = left->width, h = left->height;
  const double body = h - 0.0;  // unknown tail rows: find the first fully opaque row from the bottom
  int tailRows = 0;
  while (tailRows < h && px8(*left, w - 1, tailRows)[3] == 0) ++tailRows;
  ASSERT_GT(tailRows, 4);
  ASSERT_LT(tailRows, body);
  for (int y = tailRows; y < h; ++y) ASSERT_EQ(px8(*left, w - 1, y)[3], 255);
  // The tail: covered pixels below the body, around 0.348 W (left) or 0.652 W (right).
  const int below = tailRows - 1;
  double mass = 0, moment = 0;
  for (int x = 0; x < w; ++x) {
    const int a = px8(*left, x, below)[3];
    mass += a;
    moment += a * (x + 0.5);
  }
  ASSERT_GT(mass, 0);
  EXPECT_NEAR(moment / mass / w, 0.348, 0.06);
  // The right tail is the left one's mirror (to a pixel at soft edges).
  int differing = 0;
  for (int y = 0; y < tailRows; ++y)
    for (int x = 0; x < w; ++x)
      if (std::abs(px8(*left, x, y)[3] - px8(*right, w - 1 - x, y)[3]) > 2) ++differing;
  EXPECT_LE(differing, tailRows);
  // The tip points outwards and downwards: the lowest covered rows lie left of the root.
  EXPECT_LT(alphaSum(*left, 0, w / 2, 0, tailRows / 3), alphaSum(*left, 0, w / 2, tailRows / 2, tailRows)) ;
  EXPECT_GT(alphaSum(*left, 0, int(0.3 * w), 0, tailRows / 2), alphaSum(*left, int(0.3 * w), w, 0, tailRows / 2));
}

TEST_F(TextCard, TextScaleDrawsLargerTextInTheSameCard) {
  const auto plain = card({"Scale"}, deduv::kCardPlain, 24, 1);
  const auto big = card({"Scale"}, deduv::kCardPlain, 24, 1.5);
  ASSERT_TRUE(plain && big);
  keep(*big, "card-scale");
  EXPECT_EQ(plain->width, big->width);
  EXPECT_EQ(plain->height, big->height);
  // Ink's extent in columns grows by about 1.5, centred alike.
  auto inkColumns = [](const deduv::Picture& p) {
    int lo = p.width, hi = -1;
    for (int x = 0; x < p.width; ++x)
      for (int y = 0; y < p.height; ++y)
        if (px8(p, x, y)[3] > 60) {
          lo = std::min(lo, x);
          hi = std::max(hi, x);
        }
    return std::pair<int, int>(lo, hi);
  };
  const auto [a0, a1] = inkColumns(*plain);
  const auto [b0, b1] = inkColumns(*big);
  EXPECT_NEAR(double(b1 - b0) / (a1 - a0), 1.5, 0.1);
  EXPECT_NEAR((b0 + b1) / 2.0, (a0 + a1) / 2.0, 2);
}

TEST_F(TextCard, CachedByEveryInputAndEmptiedPastItsBound) {
  const auto base = card({"Key", "two"}, deduv::kCardRuled);
  ASSERT_TRUE(base);
  EXPECT_EQ(base, card({"Key", "two"}, deduv::kCardRuled));
  const std::vector<deduv::PicturePtr> others = {
      card({"Key", "twO"}, deduv::kCardRuled),
      card({"Key"}, deduv::kCardRuled),
      card({"Key", "two"}, deduv::kCardRuled, 25),
      card({"Key", "two"}, deduv::kCardBlueLined),
      card({"Key", "two"}, deduv::kCardRuled, 24, 1.2),
      card({"Key", "two"}, deduv::kCardRuled, 24, 1, {0.9, 0.92, 0.8}),
      deduv::makeTextCardPicture({"Key", "two"}, 24, 0.2, 0.2, 0.5, deduv::kCardRuled, kCream, 0, 1),
      deduv::makeTextCardPicture({"Key", "two"}, 24, kInk[0], kInk[1], kInk[2], deduv::kCardRuled, kCream, 1, 1),
  };
  for (size_t i = 0; i < others.size(); ++i) {
    ASSERT_TRUE(others[i]) << i;
    EXPECT_NE(others[i], base) << i;
    EXPECT_NE(others[i]->id, base->id) << i;
  }
  // Other cards may be cached already: fill until the cache is emptied, which
  // leaves one fill card; rebuilding the marker makes two entries.
  const auto first = card({"cache start"}, deduv::kCardPlain, 8);
  int fill = 0;
  auto more = [&] { ASSERT_TRUE(card({"fill " + std::to_string(fill++)}, deduv::kCardPlain, 8)); };
  while (card({"cache start"}, deduv::kCardPlain, 8) == first && fill < 200) more();
  ASSERT_LT(fill, 200);
  const auto again = card({"cache start"}, deduv::kCardPlain, 8);
  EXPECT_NE(first, again);
  for (int i = 0; i < 63; ++i) more();  // 65 entries: all still held
  EXPECT_EQ(again, card({"cache start"}, deduv::kCardPlain, 8));
  more();  // the 66th card empties the cache before it is stored
  EXPECT_NE(again, card({"cache start"}, deduv::kCardPlain, 8));
  EXPECT_TRUE(scenetest::samePixels(*first, *again));
}

TEST_F(TextCard, ThreadsAskingTogetherGetTheSamePixels) {
  const auto got = askTogether(8, [] {
    return deduv::makeTextCardPicture({"Together", "now"}, 18, 0, 0, 0, deduv::kCardBubbleRight, kCream, 2, 1);
  });
  for (const auto& p : got) {
    ASSERT_TRUE(p);
    EXPECT_TRUE(scenetest::samePixels(*p, *got[0]));
  }
  const auto later = deduv::makeTextCardPicture({"Together", "now"}, 18, 0, 0, 0, deduv::kCardBubbleRight, kCream, 2, 1);
  EXPECT_EQ(later, deduv::makeTextCardPicture({"Together", "now"}, 18, 0, 0, 0, deduv::kCardBubbleRight, kCream, 2, 1));
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
