// Card stickers, caption halos and sticker layers.
#include <gtest/gtest.h>

#include <thread>

#include "card_fixture.h"
#include "scene/card_caches.h"
#include "scene/card_pictures.h"
#include "scene/card_stickers.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using deduv::CardPictureCache;

// Steps through the buffer four bytes at a time and ignores the stride, so it gives a plain count
// and no positions; where a colour lies is checked through cardtest::spotOf instead.
int countPixels(const deduv::Picture& p, bool (*test)(const uint8_t*)) {
  int n = 0;
  for (std::size_t i = 0; i < p.pixels.size(); i += 4) n += test(&p.pixels[i]) ? 1 : 0;
  return n;
}

// The alpha test matters here: an empty pixel is 0, 0, 0, 0 and would otherwise pass as black ink.
bool inked(const uint8_t* p) { return p[3] > 200 && p[0] < 70 && p[1] < 70 && p[2] < 70; }
bool cream(const uint8_t* p) { return p[3] > 200 && p[0] > 230 && p[1] > 230 && p[2] > 220; }

// Half extents 0.5 x 0.25 make a 1 x 0.5 card, and the 6 % margin makes it 1.06 x 0.53. The long
// side gets 1024 pixels, so q = 1024 / 1.06 pixels per unit and the height is 0.53 * q = 512. The
// frame is larger, since the sticker fills only 0.92 of its width: 1024 / 0.92 rounds to 1113, and
// 1113 * 9 / 16 rounds to 626. With the text flag set the margins are wider and the long side
// doubles to 2048.
TEST(CardStickers, Geometry) {
  const deduv::StickerSize s = deduv::stickerSize(0.5, 0.25, false);
  EXPECT_DOUBLE_EQ(s.w, 1.06);
  EXPECT_DOUBLE_EQ(s.h, 0.53);
  EXPECT_DOUBLE_EQ(s.zoom, 0.92 / 1.06);
  EXPECT_DOUBLE_EQ(s.q, 1024 / 1.06);
  EXPECT_EQ(s.frameWidth, 1113);
  EXPECT_EQ(s.frameHeight, 626);
  EXPECT_EQ(s.width, 1024);
  EXPECT_EQ(s.height, 512);
  const deduv::StickerSize text = deduv::stickerSize(0.5, 0.25, true);
  EXPECT_DOUBLE_EQ(text.w, 1.12);
  EXPECT_DOUBLE_EQ(text.h, 0.75);
  EXPECT_EQ(text.width, 2048);
}

// A card without pieces still succeeds: the picture takes its size from the half extents alone,
// the same 1.06 x 0.53 box as in the Geometry test.
TEST(CardStickers, EmptyCardGivesATransparentBox) {
  const auto w = cardtest::flagScene();
  deduv::StageCard c;
  c.name = c.piece = "nothing";
  c.deduv = "sticker";
  c.boundsHalfWidth = 0.5;
  c.boundsHalfHeight = 0.25;
  double sw = 0, sh = 0;
  const deduv::PicturePtr p = deduv::makeStickerPicture(*w, c, sw, sh, -1);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->width, 1024);
  EXPECT_EQ(p->height, 512);
  EXPECT_DOUBLE_EQ(sw, 1.06);
  EXPECT_DOUBLE_EQ(sh, 0.53);
  // ASSERT stops at the first wrong byte; EXPECT could report up to 1024 * 512 * 4 = 2097152 of
  // them.
  for (const uint8_t v : p->pixels) ASSERT_EQ(v, 0);
}

TEST(CardStickers, PrintedHasInkAndCreamBand) {
  const auto w = cardtest::flagScene();
  double sw = 0, sh = 0;
  const deduv::PicturePtr sticker = deduv::makeStickerPicture(*w, cardtest::card(*w, "sticker"), sw, sh, -1);
  const deduv::PicturePtr printed = deduv::makeStickerPicture(*w, cardtest::card(*w, "printed"), sw, sh, -1);
  ASSERT_TRUE(sticker && printed);
  EXPECT_EQ(sticker->source, "stage sticker: flag");
  EXPECT_EQ(std::max(sticker->width, sticker->height), 1024);
  EXPECT_EQ(countPixels(*sticker, inked), 0);
  EXPECT_EQ(countPixels(*sticker, cream), 0);
  EXPECT_GT(countPixels(*printed, inked), 200);
  EXPECT_GT(countPixels(*printed, cream), 2000);
  // The picture keeps the flag's orientation: red top left, blue bottom right
  // (rows bottom-up: top means larger y).
  const cardtest::Spot red = cardtest::spotOf(*sticker, cardtest::Hue::red);
  const cardtest::Spot blue = cardtest::spotOf(*sticker, cardtest::Hue::blue);
  ASSERT_GT(red.count, 1000);
  ASSERT_GT(blue.count, 1000);
  EXPECT_LT(red.x, blue.x);
  EXPECT_GT(red.y, blue.y);
  // Asked again: the cached picture.
  EXPECT_EQ(deduv::makeStickerPicture(*w, cardtest::card(*w, "sticker"), sw, sh, -1), sticker);
}

TEST(CardStickers, PoseTimeIsPartOfTheKey) {
  const auto w = cardtest::flagScene();
  const deduv::StageCard& moving = cardtest::card(*w, "moving");
  double sw = 0, sh = 0;
  const deduv::PicturePtr still = deduv::makeStickerPicture(*w, moving, sw, sh, -1);
  const deduv::PicturePtr posed = deduv::makeStickerPicture(*w, moving, sw, sh, 0);
  ASSERT_TRUE(still && posed);
  // Different pointers only show that the two times have separate cache entries. The pixel
  // comparison below shows that the time also reaches the drawing.
  EXPECT_NE(still, posed);
  EXPECT_NE(still->pixels, posed->pixels);  // the green part swayed (its phase 0.37 at t = 0)
  const cardtest::Spot a = cardtest::spotOf(*still, cardtest::Hue::red);
  const cardtest::Spot b = cardtest::spotOf(*posed, cardtest::Hue::red);
  EXPECT_EQ(a.count, b.count);  // the red part does not move
}

TEST(CaptionHalo, ColoursByTextAndGivenColour) {
  // Two pixels side by side: text (alpha 1), then bare ground at distance 1.
  const struct {
    std::array<double, 3> colour;
    bool given;
    std::array<float, 3> text, halo;
  } cases[] = {
      {{0.08, 0.08, 0.08}, false, {1.0f, 0.98f, 0.95f}, {0.02f, 0.02f, 0.03f}},  // default dark: near white
      {{0.1, 0.1, 0.3}, true, {0.1f, 0.1f, 0.3f}, {0.97f, 0.95f, 0.90f}},      // given dark: light halo
      {{0.95, 0.9, 0.2}, true, {0.95f, 0.9f, 0.2f}, {0.02f, 0.02f, 0.03f}},    // light: dark halo
  };
  for (const auto& c : cases) {
    // The text pixel starts as grey 0.1, which matches none of the expected text colours in full,
    // so each case shows that the text is recoloured.
    std::vector<float> px = {0.1f, 0.1f, 0.1f, 1.0f, 0, 0, 0, 0};
    deduv::addCaptionHalo(px.data(), 2, 1, c.colour, c.given);
    // One pixel sideways is 3 chamfer units, and dividing by 3 turns that back into a distance of
    // 1 pixel. The halo's alpha there is 0.9 * 0.5^1.1, about 0.42. Colours are premultiplied, so
    // a light halo's red is stored as 0.97 * 0.42, about 0.41.
    const float t = 0.9f * std::pow(1.0f - (3.0f / 3.0f) / 2.0f, 1.1f);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(px[std::size_t(k)], c.text[std::size_t(k)], 1e-6);
      EXPECT_NEAR(px[4 + std::size_t(k)], c.halo[std::size_t(k)] * t, 1e-6);
    }
    EXPECT_NEAR(px[7], t, 1e-6);
  }
}

TEST(CardStickers, ScreenCaptionIsLightTextOnADarkGlow) {
  const auto w = cardtest::flagScene();
  double sw = 0, sh = 0;
  const deduv::PicturePtr p = deduv::makeStickerPicture(*w, cardtest::card(*w, "caption"), sw, sh, -1);
  ASSERT_TRUE(p);
  EXPECT_EQ(std::max(p->width, p->height), 2048);
  int light = 0, glow = 0;
  for (std::size_t i = 0; i < p->pixels.size(); i += 4) {
    const uint8_t* q = &p->pixels[i];
    if (q[3] > 240 && q[0] > 230) ++light;
    // Red is compared with alpha because the pixels are premultiplied. At alpha 100 a dark glow
    // has red near 2 and counts, while the soft edge of light text has red near 100 and does not.
    if (q[3] > 20 && q[3] < 200 && q[0] < q[3] / 4) ++glow;
  }
  EXPECT_GT(light, 500);
  EXPECT_GT(glow, 500);
}

TEST(StickerLayers, BackingBandAndBoxes) {
  const auto w = cardtest::flagScene();
  const deduv::StageCard& moving = cardtest::card(*w, "moving");
  // Pieces 0 and 2 stand still and piece 1 moves. The first layer draws only piece 0 but gets the
  // backing of both still pieces.
  const std::vector<int> unmoving = {0, 2};
  for (const bool printed : {false, true}) {
    deduv::FlatFrame frame;
    std::vector<int> indices;
    // The builder appends to frame and indices together, so entry k of one belongs to entry k of
    // the other.
    deduv::StickerLayerBuilder builder{moving, 2 * moving.boundsHalfWidth * 1.06, 2 * moving.boundsHalfHeight * 1.06,
                                       *w, unmoving, printed, 640, 360, 3, frame, indices};
    builder.addLayer({0}, -1, true);
    builder.addLayer({1}, 1, false);
    builder.addLayer({2}, 7, false);  // beyond the list: the card's own box
    ASSERT_EQ(frame.items.size(), 3u);
    EXPECT_EQ(indices, (std::vector<int>{-1, 1, 7}));
    const deduv::FlatItem& first = frame.items[0];
    EXPECT_EQ(first.kind, printed ? 1 : 0);
    if (!printed) {
      EXPECT_EQ(first.lift, 0.5);
      // The 3 handed to the builder goes into the seed: 3 * 31 + 7 = 100.
      EXPECT_EQ(first.seed, 3 * 31 + 7);
    }
    for (std::size_t k = 1; k < 3; ++k) {
      EXPECT_EQ(frame.items[k].kind, 1);
      EXPECT_EQ(frame.items[k].lift, 0);
      EXPECT_TRUE(frame.items[k].bare && frame.items[k].noDeduv);
    }
    // The first layer carries the backing of every unmoving piece: the
    // blue part shows as cream behind nothing else.
    const deduv::Picture& backed = *first.picture;
    EXPECT_GT(countPixels(backed, cream), 1000);
    EXPECT_EQ(backed.source, "stage sticker layer: flag");
    // Printed: ink on every layer, the band on the first only.
    const deduv::Picture& green = *frame.items[1].picture;
    EXPECT_EQ(countPixels(green, inked) > 0, printed);
    EXPECT_EQ(countPixels(green, cream), 0);
    // Index beyond the list: the card's half extents with the margin rule.
    const double m = 0.06 * std::max(2 * moving.boundsHalfWidth, 2 * moving.boundsHalfHeight) + 0.004;
    // The margin m is added on both sides, and 640 / 360 converts card units to the item's size. A
    // long side of 1 would give m = 0.064 and a size of 1.128 * 16 / 9, about 2.005.
    EXPECT_NEAR(frame.items[2].size, std::max(2 * moving.boundsHalfWidth, 2 * moving.boundsHalfHeight) * 640 / 360 +
                                         2 * m * 640 / 360, 1e-9);
    EXPECT_DOUBLE_EQ(frame.items[2].x, moving.boundsCentreX + 0.5);
  }
}

// A box far smaller than a pixel still yields a picture, held at two pixels a side.
TEST(StickerLayers, TinyBoxGivesTwoByTwo) {
  const auto w = cardtest::flagScene();
  const deduv::PicturePtr p =
      deduv::makeStickerLayerPicture(*w, cardtest::card(*w, "moving"), {1, 1}, {}, 0, 0, 1e-6, 1e-6, false, false);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->width, 2);
  EXPECT_EQ(p->height, 2);
}

TEST(StickerCaches, EmptiedOverTheLimit) {
  const auto w = cardtest::flagScene();
  const deduv::StageCard& card = cardtest::card(*w, "moving");
  double sw = 0, sh = 0;
  deduv::fillCardPictureCache(CardPictureCache::stickers, deduv::kStickerCacheLimit + 1);
  // Pose time 0.5 is used by no other test here, so this request misses. The miss empties the
  // overfull cache before storing its own picture, which leaves exactly one entry.
  ASSERT_TRUE(deduv::makeStickerPicture(*w, card, sw, sh, 0.5));
  EXPECT_EQ(deduv::cardPictureCacheSize(CardPictureCache::stickers), 1u);
  deduv::fillCardPictureCache(CardPictureCache::stickerLayers, deduv::kStickerCacheLimit + 1);
  ASSERT_TRUE(deduv::makeStickerLayerPicture(*w, card, {0}, {}, 0, 0, 0.1, 0.1, false, false));
  EXPECT_EQ(deduv::cardPictureCacheSize(CardPictureCache::stickerLayers), 1u);
}

}  // namespace

namespace {

TEST(CardPictureThreads, ManyThreadsAskingAtOnceGetOneAnswer) {
  const auto w = cardtest::flagScene();
  const deduv::StageCard& printed = cardtest::card(*w, "printed");
  constexpr int kThreads = 4;
  deduv::PicturePtr stickers[kThreads];
  deduv::PiecePicturePair pairs[kThreads];
  // A plain array gives each thread its own bool to write. The packed bits of a std::vector<bool>
  // would make neighbouring writes a data race.
  bool made[kThreads] = {};
  std::vector<std::thread> threads;
  for (int k = 0; k < kThreads; ++k)
    threads.emplace_back([&, k] {
      double sw = 0, sh = 0;
      // No other test here asks for pose time 1.25, so the threads compete to build the picture
      // and don't just find it ready.
      stickers[k] = deduv::makeStickerPicture(*w, printed, sw, sh, 1.25);
      made[k] = deduv::piecePicturePairCached(*w, printed, 2, 250, 0, 0.004, pairs[k]);
    });
  // The results are read only after every thread has joined, so the checks below need no lock.
  for (std::thread& t : threads) t.join();
  for (int k = 0; k < kThreads; ++k) {
    EXPECT_EQ(stickers[k], stickers[0]);  // built once, under the sticker cache's lock
    ASSERT_TRUE(made[k]);
    // Pairs are built outside their lock: equal content whoever built it.
    EXPECT_EQ(pairs[k].pictures[1]->pixels, pairs[0].pictures[1]->pixels);
    EXPECT_EQ(pairs[k].x[1], pairs[0].x[1]);
  }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
