/*
 * Tests reading a bitmap font from an atlas picture and a text description, drawing a line of text
 * with it into a premultiplied picture, and the cache and string keys over that drawing. A tiny
 * font is written out as files and read back through the real loader, then drawn at sizes where
 * columns, rows and alpha values can be worked out by hand. The reader and drawing tests hand
 * their font in directly and share one constant copy. The cache tests go through the process-wide
 * fonts, so they depend on the asset root pointing at their own folder and skip themselves when it
 * does not.
 */
#include "deduv/text_picture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "deduv/asset_root.h"
#include "deduv/glyph_font.h"
#include "png_fixture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

namespace fs = std::filesystem;
using deduv_test::TempDir;

// A tiny font of solid boxes, so pixels can be predicted exactly: at scale 1
// every sample lands on a texel centre.
constexpr int kAtlasW = 32, kAtlasH = 16;

std::vector<std::uint8_t> fixtureAtlas() {
  std::vector<std::uint8_t> grey(kAtlasW * kAtlasH, 0);
  auto fill = [&](int x0, int y0, int w, int h, std::uint8_t v) {
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) grey[std::size_t(y * kAtlasW + x)] = v;
  };
  // The order matters: the second fill overwrites row 0 of the box with 255. One row that differs
  // from the rest lets a drawing test tell a flipped glyph from an upright one.
  fill(0, 0, 4, 8, 128);  // "A": 4x8, its top row full ink
  fill(0, 0, 4, 1, 255);
  fill(8, 0, 2, 8, 255);   // "V": 2x8
  fill(16, 0, 3, 5, 200);  // "?": 3x5
  return grey;
}

// Glyph lines give code, atlas x and y, width, height, offset x and y, then advance. The pair 86
// 65 is listed twice on purpose, to show which line is kept, and the space has an empty box but
// still an advance of 3.
const char* const kDescription =
    "# test font\n"
    "font test em 10 ascent 8 descent 2 cap 8\n"
    "g 65 0 0 4 8 1 -8 6\n"
    "g 86 8 0 2 8 0 -8 4\n"
    "g 63 16 0 3 5 0 -8 5\n"
    "g 32 0 0 0 0 0 0 3\n"
    "k 65 86 3\n"
    "k 86 65 9\n"
    "k 86 65 -1\n";

void writeFont(const fs::path& folder, const std::string& name, const std::string& description) {
  deduv_test::writeGreyPng(folder / (name + ".png"), kAtlasW, kAtlasH, fixtureAtlas());
  deduv_test::writeBytes(folder / (name + ".txt"), description);
}

// The folder is local to this call, so the returned font has to hold its texels and tables itself.
// Pass problems to receive the loader's messages; without it they are dropped.
deduv::BitmapFont loadFixture(const std::string& description, std::vector<std::string>* problems = nullptr) {
  TempDir dir;
  writeFont(dir.path(), "f", description);
  deduv::BitmapFont font;
  auto found = deduv::loadBitmapFontFiles(font, (dir.path() / "f.png").string(), (dir.path() / "f.txt").string());
  if (problems) *problems = found;
  return font;
}

// Loaded on first use and shared from then on. It is const, so a test that needs other advances,
// offsets or kerning changes a copy.
const deduv::BitmapFont& fixtureFont() {
  static const deduv::BitmapFont font = loadFixture(kDescription);
  return font;
}

// The row counts in storage order, where row 0 is the bottom of the picture. The 3 picks alpha out
// of the four bytes of a pixel.
std::uint8_t alphaAt(const deduv::Picture& pic, int x, int row) {
  return pic.pixels[std::size_t(row) * std::size_t(pic.stride) + std::size_t(x) * 4 + 3];
}

std::vector<std::uint8_t> column(const deduv::Picture& pic, int x) {
  std::vector<std::uint8_t> out;
  for (int r = 0; r < pic.height; ++r) out.push_back(alphaAt(pic, x, r));
  return out;
}

TEST(BitmapFontReader, ReadsMetricsGlyphsAndLastKerning) {
  std::vector<std::string> problems;
  const deduv::BitmapFont font = loadFixture(kDescription, &problems);
  ASSERT_TRUE(font.valid);
  // The message after << is evaluated only when the check fails, so problems[0] is not touched
  // while the list is empty.
  EXPECT_TRUE(problems.empty()) << problems[0];
  EXPECT_EQ(font.em, 10);
  EXPECT_EQ(font.ascent, 8);
  EXPECT_EQ(font.descent, 2);
  EXPECT_EQ(font.cap, 8);
  EXPECT_EQ(font.atlasWidth, kAtlasW);
  EXPECT_EQ(font.atlasHeight, kAtlasH);
  EXPECT_EQ(font.atlas, fixtureAtlas());  // top row first, as in the file
  const deduv::GlyphRecord& a = font.glyphs['A'];
  EXPECT_TRUE(a.present);
  EXPECT_EQ(a.width, 4);
  EXPECT_EQ(a.offsetY, -8);
  EXPECT_FLOAT_EQ(a.advance, 6.f);
  EXPECT_FALSE(font.glyphs['B'].present);
  // A pair's key is first * 128 + second, so A then V is 65 * 128 + 86 = 8406, while V then A is
  // 11073: the order of the two letters counts.
  EXPECT_FLOAT_EQ(font.kerning.at('A' * 128 + 'V'), 3.f);
  EXPECT_FLOAT_EQ(font.kerning.at('V' * 128 + 'A'), -1.f);  // the later line wins
}

TEST(BitmapFontReader, DropsBadLinesAndKeepsReadingTheRest) {
  struct Case {
    const char* line;
    bool reported;
  };
  // Worked from the first two: 30 + 4 = 34 passes the width of 32, and 10 + 8 = 18 passes the
  // height of 16. The last two lines, an unknown leading word and an empty line, are passed over
  // without a message.
  const Case cases[] = {
      // Boxes outside the 32x16 atlas.
      {"g 66 30 0 4 8 0 -8 5", true},
      {"g 66 0 10 4 8 0 -8 5", true},
      {"g 66 -1 0 4 8 0 -8 5", true},
      {"g 66 0 0 -4 8 0 -8 5", true},
      {"g 66 2147483647 0 4 8 0 -8 5", true},  // x + width overflows 32 bits
      {"g 66 0 2147483640 1 100 0 -8 5", true},
      // Not parsing or not a taken code.
      {"g 66 0 0 4 8 0 -8", true},
      {"g 66 0 0 4 99999999999 0 -8 5", true},
      {"g 0 0 0 4 8 0 -8 5", true},
      {"g 128 0 0 4 8 0 -8 5", true},
      {"k 66 65", true},
      {"k 300 65 2", true},
      {"k -1 65 2", true},
      {"font broken", true},
      {"x anything else", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::vector<std::string> problems;
    // The bad line sits between good ones; everything around it still loads.
    const std::string description = std::string("font t em 10 ascent 8 descent 2 cap 8\ng 65 0 0 4 8 1 -8 6\n") +
                                    c.line + "\ng 86 8 0 2 8 0 -8 4\nk 65 86 3\n";
    const deduv::BitmapFont font = loadFixture(description, &problems);
    EXPECT_TRUE(font.valid);
    EXPECT_FALSE(font.glyphs['B'].present);
    EXPECT_TRUE(font.glyphs['A'].present);
    EXPECT_TRUE(font.glyphs['V'].present);
    // Only the good pair that follows the tested line may be here, so a rejected kerning line must
    // add nothing, and a rejected line must not stop the reading.
    EXPECT_EQ(font.kerning.size(), 1u);
    ASSERT_EQ(problems.size(), c.reported ? 1u : 0u);
    if (c.reported) {
      // Lines count from 1: the font line, the glyph A, then the line under test.
      EXPECT_EQ(problems[0].rfind("line 3: ", 0), 0u) << problems[0];
    }
  }
}

TEST(BitmapFontReader, BoxTouchingTheAtlasEdgesIsKept) {
  // 28 + 4 = 32 and 8 + 8 = 16, exactly the atlas size, so the bounds check has to accept a sum
  // equal to the limit.
  const deduv::BitmapFont font = loadFixture("font t em 1 ascent 1 descent 0 cap 1\ng 66 28 8 4 8 0 0 1\n");
  EXPECT_TRUE(font.glyphs['B'].present);
}

TEST(BitmapFontReader, MissingPartsLeaveTheFontInvalid) {
  TempDir dir;
  writeFont(dir.path(), "f", "g 65 0 0 4 8 1 -8 6\n");  // no font line
  const std::string png = (dir.path() / "f.png").string(), txt = (dir.path() / "f.txt").string();
  // The same object is loaded again and again below, so a later load must also clear what an
  // earlier one left in it.
  deduv::BitmapFont font;
  EXPECT_FALSE(deduv::loadBitmapFontFiles(font, png, txt).empty());
  EXPECT_FALSE(font.valid);
  EXPECT_EQ(font.atlasWidth, kAtlasW);  // the atlas itself loaded

  // The cap height is what a text size is divided by to get the scale, so a font with a cap of 0
  // cannot be used even though its line parses.
  deduv_test::writeBytes(dir.path() / "cap0.txt", "font t em 10 ascent 8 descent 2 cap 0\n");
  deduv::loadBitmapFontFiles(font, png, (dir.path() / "cap0.txt").string());
  EXPECT_FALSE(font.valid);

  deduv::loadBitmapFontFiles(font, png, (dir.path() / "none.txt").string());
  EXPECT_FALSE(font.valid);
  EXPECT_TRUE(font.atlas.empty());  // texels dropped

  // The reverse case: a complete description does not make a font valid when its atlas cannot be
  // read.
  deduv_test::writeBytes(dir.path() / "broken.png", "not a picture");
  deduv_test::writeBytes(dir.path() / "good.txt", kDescription);
  deduv::loadBitmapFontFiles(font, (dir.path() / "broken.png").string(), (dir.path() / "good.txt").string());
  EXPECT_FALSE(font.valid);
}

TEST(TextPictureDraw, PixelsPlacedPremultipliedAndStoredBottomUp) {
  // size 8 = cap: scale 1, margin ceil(4) + 2 = 6, baseline at 8 + 6 from the top.
  const deduv::PicturePtr pic = deduv::drawTextPicture(fixtureFont(), "A", 8, 0.5, 0, 1);
  ASSERT_TRUE(pic);
  EXPECT_EQ(pic->width, 6 + 12);
  EXPECT_EQ(pic->height, 10 + 12);
  EXPECT_EQ(pic->stride, 4 * pic->width);
  EXPECT_EQ(pic->isFloat, 0);
  EXPECT_NE(pic->id, 0);
  EXPECT_EQ(pic->source, "text:A");
  EXPECT_TRUE(pic->outline);
  // The box spans columns 7..10 and buffer rows 6..13, i.e. picture rows 15..8.
  for (int r = 0; r < pic->height; ++r) {
    for (int x = 0; x < pic->width; ++x) {
      const bool inside = x >= 7 && x <= 10 && r >= 8 && r <= 15;
      // Row 15 is the glyph's top row, the one of full ink, and it has the highest row number
      // because rows are stored from the bottom up.
      const std::uint8_t a = !inside ? 0 : r == 15 ? 255 : 128;
      const std::uint8_t* px = &pic->pixels[std::size_t(r) * std::size_t(pic->stride) + std::size_t(x) * 4];
      ASSERT_EQ(px[3], a) << x << "," << r;
      // Red is 0.5 times the alpha: 128 gives 64, and 255 gives 127.5, which rounds up to 128.
      // Blue is 1, so it equals the alpha.
      EXPECT_EQ(px[0], std::lround(a / 255.0 * 0.5 * 255.0));
      EXPECT_EQ(px[1], 0);
      EXPECT_EQ(px[2], a);
    }
  }
}

TEST(TextPictureDraw, SubstitutesQuestionMarkAndTreatsSmallSizesAsOne) {
  const deduv::BitmapFont& font = fixtureFont();
  const auto reference = deduv::drawTextPicture(font, "A?V", 1, 1, 1, 1);
  ASSERT_TRUE(reference);
  // Three ways to have no glyph: a byte above 127, which is negative where char is signed, a plain
  // letter the font lacks, and code 127, the last one in the table.
  for (const char* text : {"A\xE9V", "AZV", "A\x7FV"}) {
    const auto pic = deduv::drawTextPicture(font, text, 1, 1, 1, 1);
    ASSERT_TRUE(pic) << text;
    EXPECT_EQ(pic->width, reference->width);
    EXPECT_EQ(pic->pixels, reference->pixels) << text;
  }
  const auto half = deduv::drawTextPicture(font, "A?V", 0.5, 1, 1, 1);
  ASSERT_TRUE(half);
  EXPECT_EQ(half->pixels, reference->pixels);
  EXPECT_FALSE(deduv::drawTextPicture(font, "", 8, 1, 1, 1));
}

TEST(TextPictureDraw, KerningMovesEveryFollowingGlyph) {
  deduv::BitmapFont plain = fixtureFont();
  plain.kerning.clear();
  // size 16: scale 2, so (A,V) = 3 moves V by 6 and (V,A) = -1 brings the last A back by 2.
  const auto kerned = deduv::drawTextPicture(fixtureFont(), "AVA", 16, 1, 1, 1);
  const auto straight = deduv::drawTextPicture(plain, "AVA", 16, 1, 1, 1);
  ASSERT_TRUE(kerned && straight);
  EXPECT_EQ(kerned->width, straight->width + 4);
  // Margin 10: plain A ink ends by column 20, V spans 21..28, the last A 29 on.
  for (int x = 0; x < straight->width; ++x) {
    // Columns before V stay put, those of V move by 6, and the rest by 6 - 2 = 4, which is also
    // the gain in width. The cuts at 21 and 29 fall in clear columns between the inks.
    const int shift = x < 21 ? 0 : x < 29 ? 6 : 4;
    ASSERT_EQ(column(*kerned, x + shift), column(*straight, x)) << x;
  }
}

TEST(TextPictureDraw, SizeLimitsAndBadNumbersGiveNoPicture) {
  const deduv::BitmapFont& font = fixtureFont();
  // Width = 6 n + 2 x 6 at scale 1.
  EXPECT_TRUE(deduv::drawTextPicture(font, std::string(2728, 'A'), 8, 1, 1, 1));
  // 2728 letters need 6 * 2728 + 12 = 16380 columns and are drawn; one more needs 16386 and is
  // refused, so the width limit lies between the two.
  EXPECT_FALSE(deduv::drawTextPicture(font, std::string(2729, 'A'), 8, 1, 1, 1));
  EXPECT_FALSE(deduv::drawTextPicture(font, "A", 4000, 1, 1, 1));  // taller than 4096
  EXPECT_FALSE(deduv::drawTextPicture(font, "A", 1e300, 1, 1, 1));
  EXPECT_FALSE(deduv::drawTextPicture(font, "A", std::nan(""), 1, 1, 1));
  EXPECT_FALSE(deduv::drawTextPicture(deduv::BitmapFont{}, "A", 8, 1, 1, 1));

  // Colours outside 0..1 saturate instead of wrapping.
  const auto bright = deduv::drawTextPicture(font, "V", 8, 1e30, -3, std::nan(""));
  ASSERT_TRUE(bright);
  // The loop skips pixels that are not fully inked, so without this flag an empty picture would
  // pass. Of the colours asked for, 1e30 becomes 255, and both -3 and the NaN become 0.
  bool sawInk = false;
  for (std::size_t i = 0; i < bright->pixels.size(); i += 4) {
    if (bright->pixels[i + 3] != 255) continue;
    sawInk = true;
    EXPECT_EQ(bright->pixels[i], 255);
    EXPECT_EQ(bright->pixels[i + 1], 0);
    EXPECT_EQ(bright->pixels[i + 2], 0);
  }
  EXPECT_TRUE(sawInk);

  // A description can hold any advance or offset; nothing out of range is touched.
  deduv::BitmapFont odd = font;
  // V comes last in this text, so its advance does not place another glyph, yet it still enters
  // the total width and the picture is refused.
  odd.glyphs['V'].advance = std::nanf("");
  EXPECT_FALSE(deduv::drawTextPicture(odd, "AV", 8, 1, 1, 1));
  odd = font;
  odd.glyphs['V'].advance = -1e30f;
  EXPECT_FALSE(deduv::drawTextPicture(odd, "VA", 8, 1, 1, 1));
  odd = font;
  odd.glyphs['V'].offsetX = 2000000000;
  odd.glyphs['V'].offsetY = -2000000000;
  odd.glyphs['A'].offsetX = -2000000000;
  // A picture still comes back, so the size does not follow the offsets: the boxes simply fall
  // outside it. They must be clipped without overflowing when offsets near the 32-bit limits are
  // added to the pen position.
  EXPECT_TRUE(deduv::drawTextPicture(odd, "VAV", 8, 1, 1, 1));
}

// The process-wide fonts come from the "font" folder beside the asset root:
// "glyphs" is the fixture, "glyphs-sans" lacks its font line, "glyphs-mono" is missing.
class TextPictureCache : public ::testing::Test {
protected:
  // The root is set once for the whole suite, then read back, because another test in the process
  // may have set it first. The fonts are found only if the root really is this folder.
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    const fs::path resources = dir_->path() / "Resources";
    writeFont(resources / "font", "glyphs", kDescription);
    writeFont(resources / "font", "glyphs-sans", "g 65 0 0 4 8 1 -8 6\n");
    deduv::setAssetRoot((resources / "tiles").string());
    ready_ = deduv::assetRoot() == (resources / "tiles").string();
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  void SetUp() override {
    if (!ready_) GTEST_SKIP() << "the asset root was set elsewhere in this process";
  }
  static TempDir* dir_;
  static bool ready_;
};
TempDir* TextPictureCache::dir_ = nullptr;
bool TextPictureCache::ready_ = false;

TEST_F(TextPictureCache, SameInputsSameObjectOtherInputsOtherPicture) {
  const auto a = deduv::makeTextPicture("AV", 12, 0.2, 0.3, 0.4, 0);
  ASSERT_TRUE(a);
  EXPECT_EQ(deduv::makeTextPicture("AV", 12, 0.2, 0.3, 0.4, 0).get(), a.get());
  // The size is written with two decimals, so 12.001 becomes 12.00 and finds the kept picture.
  EXPECT_EQ(deduv::makeTextPicture("AV", 12.001, 0.2, 0.3, 0.4, 0).get(), a.get());  // same key at two decimals
  const auto otherColour = deduv::makeTextPicture("AV", 12, 0.2, 0.3, 0.5, 0);
  ASSERT_TRUE(otherColour);
  EXPECT_NE(otherColour.get(), a.get());
  EXPECT_NE(otherColour->pixels, a->pixels);
  EXPECT_NE(deduv::makeTextPicture("VA", 12, 0.2, 0.3, 0.4, 0).get(), a.get());
  EXPECT_EQ(a->source, "text:AV");
}

TEST_F(TextPictureCache, InvalidOrUnknownKindsDrawWithTheDefaultFont) {
  EXPECT_FALSE(deduv::bitmapFont(1).valid);
  EXPECT_FALSE(deduv::bitmapFont(2).valid);
  EXPECT_EQ(&deduv::bitmapFont(7), &deduv::bitmapFont(0));
  EXPECT_EQ(&deduv::bitmapFont(-1), &deduv::bitmapFont(0));
  const auto base = deduv::makeTextPicture("A?", 8, 1, 0, 0, 0);
  ASSERT_TRUE(base);
  for (int kind : {1, 2, 7, -3}) {
    const auto pic = deduv::makeTextPicture("A?", 8, 1, 0, 0, kind);
    ASSERT_TRUE(pic) << kind;
    // The key holds the kind as it was asked for, not the font it falls back to, so equal pixels
    // are kept as separate pictures.
    EXPECT_NE(pic.get(), base.get());  // the kind is part of the key
    EXPECT_EQ(pic->pixels, base->pixels) << kind;
  }
  EXPECT_FALSE(deduv::makeTextPicture("", 8, 1, 0, 0, 0));
  EXPECT_FALSE(deduv::makeTextPicture(std::string(3000, 'A'), 8, 1, 0, 0, 0));
}

TEST_F(TextPictureCache, HugeNumbersAndLongTextsKeepDistinctKeys) {
  // Each of these numbers formats to hundreds of characters.
  const double big = 1e300;
  // All three would look alike, since the colours saturate and the unknown kind falls back to the
  // default font. Only the keys tell them apart, and those differ far behind hundreds of digits,
  // where a shortened key would merge them.
  const auto a = deduv::makeTextPicture("AV", 8, big, big, big, 0);
  const auto b = deduv::makeTextPicture("AV", 8, big, big, 2 * big, 0);
  const auto c = deduv::makeTextPicture("AV", 8, big, big, big, 2000000000);
  ASSERT_TRUE(a && b && c);
  EXPECT_NE(a.get(), b.get());
  EXPECT_NE(a.get(), c.get());
  EXPECT_EQ(deduv::makeTextPicture("AV", 8, big, big, big, 0).get(), a.get());
  EXPECT_FALSE(deduv::makeTextPicture("AV", big, big, big, big, 0));  // too large, but no overflow
  EXPECT_TRUE(deduv::makeTextPicture("AV", -big, 1, 1, 1, 0));          // drawn at size 1

  const std::string key = deduv::textPictureKey("x", big, 1, 0.25, 0, 3);
  // 1e300 has 301 digits before the point. The last 25 characters are compared to show that
  // nothing after the long number is cut off.
  EXPECT_GT(key.size(), 300u);
  EXPECT_EQ(key.substr(key.size() - 25), ".00|1.000|0.250|0.000|3|x");

  // The texts differ only in their 2000th letter, so the key has to carry the whole text. At size
  // 1 the scale is 1/8, which brings the advances to about 1500 columns, well within the limit.
  std::string longA(2000, 'A'), longB = longA;
  longB.back() = 'V';
  const auto la = deduv::makeTextPicture(longA, 1, 0, 0, 0, 0);
  const auto lb = deduv::makeTextPicture(longB, 1, 0, 0, 0, 0);
  ASSERT_TRUE(la && lb);
  EXPECT_NE(la.get(), lb.get());
  EXPECT_EQ(deduv::makeTextPicture(longA, 1, 0, 0, 0, 0).get(), la.get());
}

// The key reads as "%.2f|%.3f|%.3f|%.3f|%d|" then the text, whatever the
// numbers: ties, signs, huge, tiny and non-finite ones.
TEST(TextPictureKey, SameTextAsPrintfFormat) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  const double values[] = {0.0,   -0.0,  0.125, 0.0625, 2.675, 1.005, 0.0005, 0.0015, -0.125, 1e-320,
                           12.5,  99.995, 1e300, -1e300, 1.7976931348623157e308, inf, -inf, nan, -nan, 1 / 3.0};
  const int kinds[] = {0, -1, 3, 2147483647, -2147483647 - 1};
  int k = 0;
  for (const double v : values) {
    // Each value is tried as it stands and as 0.5 - v, so it goes through both the two-decimal
    // size field and the three-decimal colour fields. The kinds rotate alongside, the smallest and
    // largest int among them.
    for (const double w : {v, 0.5 - v}) {
      const int kind = kinds[k++ % 5];
      // The first call only measures. The buffer then needs one more character for the terminating
      // zero, which pop_back removes before the comparison.
      const int n = std::snprintf(nullptr, 0, "%.2f|%.3f|%.3f|%.3f|%d|", w, v, w, 1 - v, kind);
      std::string want(std::size_t(n) + 1, '\0');
      std::snprintf(want.data(), want.size(), "%.2f|%.3f|%.3f|%.3f|%d|", w, v, w, 1 - v, kind);
      want.pop_back();
      EXPECT_EQ(deduv::textPictureKey("Caption", w, v, w, 1 - v, kind), want + "Caption") << v;
    }
  }
}

TEST_F(TextPictureCache, ManyThreadsGetWorkingPictures) {
  std::vector<std::thread> threads;
  // Sized before the threads start, so it never reallocates, and each thread writes only its own
  // 40 slots, from t * 40 on. No lock is needed here.
  std::vector<deduv::PicturePtr> got(8 * 40);
  for (int t = 0; t < 8; ++t) {
    // Threads whose numbers differ by 3 ask for the same texts, sizes and kind, so the cache meets
    // the same keys from several threads at once as well as different ones. The digits have no
    // glyphs and are drawn as question marks.
    threads.emplace_back([t, &got] {
      for (int i = 0; i < 40; ++i)
        got[std::size_t(t * 40 + i)] = deduv::makeTextPicture("AV" + std::to_string(i % 70), 8 + i % 3, 1, 1, 1, t % 3);
    });
  }
  // The slots may be read only after every thread has been joined, which is why the checks stand
  // here and not in the threads.
  for (auto& th : threads) th.join();
  for (const auto& pic : got) {
    ASSERT_TRUE(pic);
    EXPECT_GT(pic->width, 0);
  }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
