// Mirrored pictures, the chamfer distance, figure part pictures, the ink
// line and piece picture pairs, with their caches' limits.
#include <gtest/gtest.h>

#include <cmath>

#include "card_fixture.h"
#include "scene/card_caches.h"
#include "scene/card_content.h"
#include "scene/card_pictures.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using deduv::CardPictureCache;

deduv::PicturePtr rowPicture(int w, int h) {
  std::vector<uint8_t> rgba(std::size_t(w) * h * 4);
  for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = uint8_t(i * 7 + 1);
  for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  return deduv::pictureFromRgba8(rgba.data(), w, h, "rows");
}

TEST(MirroredPictures, ReversesEveryRowUnderANewSerial) {
  const deduv::PicturePtr narrow = rowPicture(1, 3);
  const deduv::PicturePtr m = deduv::mirroredPicture(narrow);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->pixels, narrow->pixels);  // one pixel wide: the same pixels
  EXPECT_NE(m->id, narrow->id);
  EXPECT_TRUE(m->outline);

  const deduv::PicturePtr wide = rowPicture(3, 2);
  const deduv::PicturePtr a = deduv::mirroredPicture(wide);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      for (int c = 0; c < 4; ++c)
        EXPECT_EQ(a->pixels[std::size_t(y) * a->stride + x * 4 + c], wide->pixels[std::size_t(y) * wide->stride + (2 - x) * 4 + c]);
  EXPECT_EQ(deduv::mirroredPicture(wide), a);  // cached: the same copy
  const deduv::PicturePtr back = deduv::mirroredPicture(a);
  EXPECT_NE(back, wide);  // a third picture with its own serial ...
  EXPECT_NE(back->id, a->id);
  EXPECT_NE(back->id, wide->id);
  EXPECT_EQ(back->pixels, wide->pixels);  // ... the right way round again
}

TEST(ChamferDistance, SeedSpreadsByThreesAndFours) {
  std::vector<float> grid(25, 1e9f);
  grid[12] = 0;
  deduv::chamferDistance(grid, 5, 5);
  const float want[25] = {8, 7, 6, 7, 8,  //
                          7, 4, 3, 4, 7,  //
                          6, 3, 0, 3, 6,  //
                          7, 4, 3, 4, 7,  //
                          8, 7, 6, 7, 8};
  for (int i = 0; i < 25; ++i) EXPECT_EQ(grid[std::size_t(i)], want[i]) << i;
  std::vector<float> empty(12, 1e9f);
  deduv::chamferDistance(empty, 4, 3);
  for (const float v : empty) EXPECT_EQ(v, 1e9f);
}

// One red square piece in the middle of a 200 x 120 frame.
std::shared_ptr<const deduv::SceneFrame> squareFrame() {
  deduv::FlatFrame f;
  f.deduvOn = false;
  f.shadowStrength = 0;
  f.vignette = 0;
  std::vector<uint8_t> red(32 * 32 * 4);
  for (std::size_t i = 0; i < red.size(); i += 4) red[i] = 204, red[i + 1] = 26, red[i + 2] = 26, red[i + 3] = 255;
  deduv::FlatItem it;
  it.picture = deduv::pictureFromRgba8(red.data(), 32, 32, "red");
  it.kind = 1;
  it.edgeScale = 0;
  it.size = 0.3;
  it.shadowStrength = 0;
  it.bare = true;
  f.items.push_back(it);
  auto s = std::make_shared<deduv::SceneFrame>();
  s->bake(f, 0, 24, 200, 120);
  return s;
}

TEST(FigurePartPictures, NothingDrawnIsNoPictureAndNoEntry) {
  const auto frame = squareFrame();
  const std::size_t before = deduv::cardPictureCacheSize(CardPictureCache::figureParts);
  deduv::PixelBox out{-7, -7, -7, -7};
  const deduv::PicturePtr none = deduv::makeFigurePartPicture(*frame, {0, 0, 20, 20}, deduv::kPartPlain, 2, 1, "corner", out);
  EXPECT_FALSE(none);
  EXPECT_EQ(out.x0, -7);  // left alone
  EXPECT_EQ(deduv::cardPictureCacheSize(CardPictureCache::figureParts), before);
  // Growth 0 on a one-pixel-wide strip is too small to draw; growth 1 makes
  // it three pixels wide and it draws.
  EXPECT_FALSE(deduv::makeFigurePartPicture(*frame, {100, 50, 101, 70}, deduv::kPartPlain, 2, 0, "strip0", out));
  const deduv::PicturePtr strip =
      deduv::makeFigurePartPicture(*frame, {100, 50, 101, 70}, deduv::kPartPlain, 2, 1, "strip1", out);
  ASSERT_TRUE(strip);
  EXPECT_LE(strip->width, 3);
  EXPECT_EQ(strip->source, "stage figure part");
  EXPECT_GE(out.x0, 99);
  EXPECT_LE(out.x1, 102);
  // The same key answers from the cache.
  deduv::PixelBox again;
  EXPECT_EQ(deduv::makeFigurePartPicture(*frame, {0, 0, 2, 2}, deduv::kPartPlain, 2, 1, "strip1", again), strip);
  EXPECT_EQ(again.x0, out.x0);
  EXPECT_EQ(again.y1, out.y1);
}

TEST(FigurePartPictures, ModesAndCrop) {
  const auto frame = squareFrame();
  deduv::PixelBox whole{40, 0, 160, 120}, plainRect, backingRect, inkRect;
  const auto plain = deduv::makeFigurePartPicture(*frame, whole, deduv::kPartPlain, 4, 1, "modes|1", plainRect);
  const auto backing = deduv::makeFigurePartPicture(*frame, whole, deduv::kPartBacking, 4, 6, "modes|2", backingRect);
  const auto inked = deduv::makeFigurePartPicture(*frame, whole, deduv::kPartInkLine, 4, 1, "modes|0", inkRect);
  ASSERT_TRUE(plain && backing && inked);
  // Cropped to the content plus a pixel: the square is about 36 pixels.
  EXPECT_NEAR(plain->width, 38, 3);
  EXPECT_NEAR(plain->height, 38, 3);
  EXPECT_EQ(plainRect.x1 - plainRect.x0, plain->width);
  // The backing sticks out by the border on every side.
  EXPECT_NEAR(backing->width - plain->width, 8, 2);
  EXPECT_LT(backingRect.x0, plainRect.x0);
  // Mode 2 is the cream silhouette only: no red anywhere.
  for (std::size_t i = 0; i < backing->pixels.size(); i += 4) {
    const double a = backing->pixels[i + 3];
    EXPECT_NEAR(backing->pixels[i + 0], 0.96 * a, 1.01);
    EXPECT_NEAR(backing->pixels[i + 1], 0.92 * a, 1.01);
    EXPECT_NEAR(backing->pixels[i + 2], 0.82 * a, 1.01);
  }
  // The ink line darkens the edge, the middle keeps its red.
  const auto at = [](const deduv::Picture& p, int x, int y) { return &p.pixels[std::size_t(y) * p.stride + x * 4]; };
  const uint8_t* edge = at(*inked, 1, inked->height / 2);
  const uint8_t* middle = at(*inked, inked->width / 2, inked->height / 2);
  EXPECT_LT(edge[0], 80);
  EXPECT_GT(middle[0], 150);
  EXPECT_GT(at(*plain, 3, plain->height / 2)[0], 150);  // the same place without a line
}

TEST(InkOutline, LineAndBand) {
  // A 20 x 20 buffer: an opaque white 8 x 8 square in the middle.
  const int n = 20;
  std::vector<float> px(n * n * 4, 0.0f);
  for (int y = 6; y < 14; ++y)
    for (int x = 6; x < 14; ++x)
      for (int c = 0; c < 4; ++c) px[(y * n + x) * 4 + c] = 1;
  std::vector<float> banded = px;
  deduv::inkOutline(px.data(), n, n, false);
  deduv::inkOutline(banded.data(), n, n, true);
  const auto p = [&](const std::vector<float>& v, int x, int y) { return &v[std::size_t(y * n + x) * 4]; };
  EXPECT_LT(p(px, 6, 10)[0], 0.3f);   // the edge is inked
  EXPECT_EQ(p(px, 10, 10)[0], 1.0f);  // the middle is not (L = 1.5: within 2 px of the edge only)
  EXPECT_EQ(p(px, 2, 10)[3], 0.0f);   // no band without the border
  EXPECT_NEAR(p(banded, 4, 10)[3], 1.0f, 1e-6);  // the band: 3 px of cream around
  EXPECT_NEAR(p(banded, 4, 10)[0], 0.97f, 1e-6);
  EXPECT_NEAR(p(banded, 4, 10)[2], 0.93f, 1e-6);
  EXPECT_EQ(p(banded, 0, 0)[3], 0.0f);
}

TEST(InkOutline, LowerEdgeInkedLikeTheRightEdge) {
  // Opaque white fills the top left quarter of a 20 x 20 buffer (rows
  // bottom-up: rows 10 to 19). The line lies inside the content on its
  // right edge and on its lower edge alike: two pixels deep.
  const int n = 20;
  std::vector<float> px(n * n * 4, 0.0f);
  for (int y = 10; y < n; ++y)
    for (int x = 0; x < 10; ++x)
      for (int c = 0; c < 4; ++c) px[(y * n + x) * 4 + c] = 1;
  deduv::inkOutline(px.data(), n, n, false);
  const auto red = [&](int x, int y) { return px[std::size_t(y * n + x) * 4]; };
  int right = 0, lower = 0;
  for (int x = 0; x < 10; ++x) right += red(x, 15) < 0.5f ? 1 : 0;
  for (int y = 10; y < n; ++y) lower += red(3, y) < 0.5f ? 1 : 0;
  EXPECT_EQ(right, 2);
  EXPECT_EQ(lower, right);
}

TEST(PiecePicturePairs, FrameSize) {
  const struct {
    double hw, hh, density, border;
    int width, height;
  } cases[] = {{0.01, 0.01, 100, 0, 100, 56}, {0.001, 0.001, 1, 0, 16, 9}, {0.01, 0.01, 3, 0, 16, 9}};
  for (const auto& c : cases) {
    const deduv::CardTextureSize s = deduv::piecePairFrame(c.hw, c.hh, c.density, c.border);
    EXPECT_EQ(s.scale, 1.0);  // a tiny piece: zoom 1 at most
    EXPECT_EQ(s.width, c.width);
    EXPECT_EQ(s.height, c.height);
  }
}

TEST(PiecePicturePairs, BackingAndFaceOfEachPart) {
  const auto w = cardtest::flagScene();
  const deduv::StageCard& sticker = cardtest::card(*w, "sticker");
  const deduv::StageCard& printed = cardtest::card(*w, "printed");
  ASSERT_EQ(sticker.pieces.size(), 3u);
  int dark[2] = {0, 0};
  for (int k = 0; k < 2; ++k) {
    deduv::PiecePicturePair pair;
    ASSERT_TRUE(deduv::makePiecePicturePair(*w, k ? printed : sticker, 0, 400, 0, 0.01, pair));
    ASSERT_TRUE(pair.pictures[0] && pair.pictures[1]);
    // The backing is larger and centred on the face.
    EXPECT_GT(pair.w[0], pair.w[1]);
    EXPECT_GT(pair.h[0], pair.h[1]);
    EXPECT_NEAR(pair.x[0], pair.x[1], 0.01);
    EXPECT_NEAR(pair.y[0], pair.y[1], 0.01);
    // The red part lies at the flag's top left, on the sheet.
    const deduv::Piece& red = w->pieces[std::size_t(sticker.pieces[0])];
    double cx = 0, cy = 0, hx = 0, hy = 0;
    red.footprint(cx, cy, hx, hy);
    EXPECT_NEAR(pair.x[1], cx, 0.01);
    EXPECT_NEAR(pair.y[1], cy, 0.01);
    EXPECT_GT(cy, w->pieces[std::size_t(sticker.pieces[2])].y);  // above the blue part
    const deduv::Picture& face = *pair.pictures[1];
    for (std::size_t i = 0; i < face.pixels.size(); i += 4)
      if (face.pixels[i + 3] > 200 && face.pixels[i] < 90) ++dark[k];
  }
  EXPECT_EQ(dark[0], 0);  // a sticker's face is plain
  EXPECT_GT(dark[1], 0);  // a printed card's face has its ink line
}

TEST(PiecePicturePairs, CacheKeepsSuccessesOnly) {
  const auto w = cardtest::flagScene();
  const deduv::StageCard& sticker = cardtest::card(*w, "sticker");
  deduv::PiecePicturePair a, b, none;
  ASSERT_TRUE(deduv::piecePicturePairCached(*w, sticker, 1, 300, 0, 0.01, a));
  const std::size_t size = deduv::cardPictureCacheSize(CardPictureCache::piecePairs);
  ASSERT_TRUE(deduv::piecePicturePairCached(*w, sticker, 1, 300, 0, 0.01, b));
  EXPECT_EQ(a.pictures[1], b.pictures[1]);
  EXPECT_FALSE(deduv::piecePicturePairCached(*w, sticker, 7, 300, 0, 0.01, none));  // no such position
  EXPECT_EQ(deduv::cardPictureCacheSize(CardPictureCache::piecePairs), size);
}

TEST(PiecePicturePairs, EqualContentSharesItsPictures) {
  // Two cards (so two pair keys) showing one piece bake byte-identical
  // records: the content hash finds the first card's part pictures.
  const auto w = cardtest::flagScene();
  deduv::PiecePicturePair a, b;
  ASSERT_TRUE(deduv::piecePicturePairCached(*w, cardtest::card(*w, "sticker"), 2, 321, 0, 0.01, a));
  ASSERT_TRUE(deduv::piecePicturePairCached(*w, cardtest::card(*w, "moving"), 2, 321, 0, 0.01, b));
  EXPECT_EQ(a.pictures[0], b.pictures[0]);
  EXPECT_EQ(a.pictures[1], b.pictures[1]);
}

TEST(CardPictureCaches, EmptiedWhenAMissFindsThemOverTheLimit) {
  const auto w = cardtest::flagScene();
  const deduv::StageCard& sticker = cardtest::card(*w, "sticker");
  const auto frame = squareFrame();
  int serial = 0;
  const struct {
    CardPictureCache cache;
    std::size_t limit;
  } cases[] = {{CardPictureCache::mirrored, deduv::kMirroredPictureLimit},
               {CardPictureCache::figureParts, deduv::kFigurePartPictureLimit},
               {CardPictureCache::piecePairs, deduv::kPiecePicturePairLimit}};
  for (const auto& c : cases) {
    // A miss one entry at the limit keeps what is there; one over it empties it first.
    for (const std::size_t fill : {c.limit, c.limit + 1}) {
      const std::size_t before = deduv::cardPictureCacheSize(c.cache);
      deduv::fillCardPictureCache(c.cache, fill - std::min(before, fill));
      ASSERT_EQ(deduv::cardPictureCacheSize(c.cache), std::max(before, fill));
      const std::string key = "limit " + std::to_string(serial++);
      deduv::PixelBox out;
      deduv::PiecePicturePair pair;
      switch (c.cache) {
        case CardPictureCache::mirrored: ASSERT_TRUE(deduv::mirroredPicture(rowPicture(2, 2))); break;
        case CardPictureCache::figureParts:
          ASSERT_TRUE(deduv::makeFigurePartPicture(*frame, {40, 0, 160, 120}, 1, 2, 1, key, out));
          break;
        default: ASSERT_TRUE(deduv::piecePicturePairCached(*w, sticker, 2, 100 + serial, 0, 0.01, pair)); break;
      }
      const std::size_t after = deduv::cardPictureCacheSize(c.cache);
      if (fill > c.limit)
        EXPECT_EQ(after, 1u) << int(c.cache);
      else
        EXPECT_EQ(after, std::max(before, fill) + 1) << int(c.cache);
    }
  }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
