// Damaged copies of the suite's own faces: each either gives its message or
// loads and draws every glyph without reading outside the file (the
// sanitizer builds catch a stray read); and the glyph measures of known faces.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <thread>

#include "assets/fonts.h"
#include "assets_fixture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using assets_test::TempDir;

const std::string kTrueTypeSuiteFace = VELLORA_SUITE_FONTS_DIR "/VelloraMarkerQuick.ttf";
const std::string kCffSuiteFace = VELLORA_SUITE_FONTS_DIR "/VelloraArchitect.otf";

// Big-endian edits of a font's bytes, found through its table directory.
struct Sfnt {
  std::vector<uint8_t> b;

  uint32_t u16(size_t at) const { return uint32_t(b.at(at) << 8 | b.at(at + 1)); }
  uint32_t u32(size_t at) const { return u16(at) << 16 | u16(at + 2); }
  void put16(size_t at, uint32_t v) {
    b.at(at) = uint8_t(v >> 8);
    b.at(at + 1) = uint8_t(v);
  }
  void put32(size_t at, uint32_t v) {
    put16(at, v >> 16);
    put16(at + 2, v & 0xFFFF);
  }
  // The directory record of a table (its offset at +8, its length at +12).
  size_t record(const char* tag) const {
    for (uint32_t i = 0; i < u16(4); ++i)
      if (std::memcmp(b.data() + 12 + 16 * i, tag, 4) == 0) return 12 + 16 * i;
    ADD_FAILURE() << "no " << tag << " table";
    return 0;
  }
  size_t table(const char* tag) const { return u32(record(tag) + 8); }

  // Where glyph g's outline starts in the file and how long it is.
  std::pair<size_t, size_t> glyph(uint32_t g) const {
    const size_t loca = table("loca"), glyf = table("glyf");
    const bool longLoca = u16(table("head") + 50) != 0;
    const size_t a = longLoca ? u32(loca + 4 * g) : 2 * size_t(u16(loca + 2 * g));
    const size_t z = longLoca ? u32(loca + 4 * g + 4) : 2 * size_t(u16(loca + 2 * g + 2));
    return {glyf + a, z > a ? z - a : 0};
  }
  uint32_t glyphCount() const { return u16(table("maxp") + 4); }
  // Every glyph with an outline: simple ones (contours >= 0) or composites.
  void eachGlyph(const std::function<void(size_t at, int contours)>& edit) {
    for (uint32_t g = 0; g < glyphCount(); ++g) {
      const auto [at, length] = glyph(g);
      if (length >= 12) edit(at, int16_t(u16(at)));
    }
  }
};

// The last contour of every glyph with two or more becomes one off-curve
// point: a reader that looks one point ahead of a contour's start runs off
// the end of its points.
void lastContourOneOffCurvePoint(Sfnt& f) {
  f.eachGlyph([&](size_t at, int contours) {
    if (contours < 2) return;
    const size_t ends = at + 10;
    const uint32_t last = f.u16(ends + 2 * size_t(contours - 1));
    if (last < 1) return;
    f.put16(ends + 2 * size_t(contours - 2), last - 1);
    // Walk the flags (a flag with bit 3 repeats) to the last point's one.
    const size_t points = last + 1;
    size_t p = ends + 2 * size_t(contours) + 2 + f.u16(ends + 2 * size_t(contours)), i = 0;
    while (i < points && p < f.b.size()) {
      const uint8_t flag = f.b[p];
      const size_t repeat = (flag & 8) && p + 1 < f.b.size() ? f.b[p + 1] : 0;
      if (i + repeat + 1 >= points) {
        f.b[p] = uint8_t(flag & ~1);  // off the curve
        return;
      }
      p += (flag & 8) ? 2 : 1;
      i += repeat + 1;
    }
  });
}

// The first component of every composite glyph is the glyph itself.
void compositeContainsItself(Sfnt& f) {
  int composites = 0;
  for (uint32_t g = 0; g < f.glyphCount(); ++g) {
    const auto [at, length] = f.glyph(g);
    if (length >= 14 && int16_t(f.u16(at)) < 0) {
      f.put16(at + 12, g);
      ++composites;
    }
  }
  EXPECT_GT(composites, 0);
}

enum Expect { Draws, Damaged, Unsupported };

struct Corruption {
  const char* what;
  const std::string* face;
  std::function<void(Sfnt&)> change;
  Expect expect;
};

TEST(FontDamage, DamagedSuiteFacesGiveTheirMessageOrDrawSafely) {
  const Corruption cases[] = {
      {"last contour one off-curve point", &kTrueTypeSuiteFace, lastContourOneOffCurvePoint, Draws},
      {"composite contains itself", &kTrueTypeSuiteFace, compositeContainsItself, Draws},
      {"every glyph claims 32767 contours", &kTrueTypeSuiteFace,
       [](Sfnt& f) { f.eachGlyph([&](size_t at, int) { f.put16(at, 0x7FFF); }); }, Draws},
      {"contour ends past 65000 points", &kTrueTypeSuiteFace,
       [](Sfnt& f) {
         f.eachGlyph([&](size_t at, int contours) {
           if (contours > 0) f.put16(at + 10 + 2 * size_t(contours - 1), 0xFFFE);
         });
       },
       Draws},
      {"glyph boxes of extreme size", &kTrueTypeSuiteFace,
       [](Sfnt& f) {
         f.eachGlyph([&](size_t at, int) {
           f.put16(at + 2, 0x8000);
           f.put16(at + 8, 0x7FFF);
         });
       },
       Draws},
      {"glyph locations past the glyph table", &kTrueTypeSuiteFace,
       [](Sfnt& f) {
         const size_t loca = f.table("loca"), length = f.u32(f.record("loca") + 12);
         for (size_t at = loca + length / 2; at + 1 < loca + length; at += 2) f.put16(at, 0xFFF0);
       },
       Draws},
      {"loca format flipped", &kTrueTypeSuiteFace, [](Sfnt& f) { f.put16(f.table("head") + 50, 1 - f.u16(f.table("head") + 50)); },
       Draws},
      {"glyph count 65535", &kTrueTypeSuiteFace, [](Sfnt& f) { f.put16(f.table("maxp") + 4, 0xFFFF); }, Draws},
      {"long metrics beyond hmtx", &kTrueTypeSuiteFace, [](Sfnt& f) { f.put16(f.table("hhea") + 34, 0xFFFF); },
       Draws},
      {"character map offsets past the end", &kTrueTypeSuiteFace,
       [](Sfnt& f) {
         const size_t cmap = f.table("cmap");
         for (uint32_t i = 0; i < f.u16(cmap + 2); ++i) f.put32(cmap + 4 + 8 * i + 4, 0x7FFFFF00);
       },
       Draws},  // FreeType maps the glyphs by their names
      {"head table cut to 10 bytes", &kTrueTypeSuiteFace, [](Sfnt& f) { f.put32(f.record("head") + 12, 10); },
       Damaged},
      {"CFF table cut in half", &kCffSuiteFace,
       [](Sfnt& f) { f.put32(f.record("CFF ") + 12, f.u32(f.record("CFF ") + 12) / 2); }, Draws},
      {"CFF name index with 9-byte offsets", &kCffSuiteFace,
       [](Sfnt& f) {
         const size_t cff = f.table("CFF ");
         f.b[cff + f.b[cff + 2] + 2] = 9;
       },
       Damaged},
      {"CFF charstrings overwritten", &kCffSuiteFace,
       [](Sfnt& f) {
         const size_t cff = f.table("CFF "), length = f.u32(f.record("CFF ") + 12);
         for (size_t at = cff + length / 2; at < cff + length; at += 3) f.b[at] = uint8_t(at * 37);
       },
       Damaged},
      {"no character map", &kTrueTypeSuiteFace, [](Sfnt& f) { std::memcpy(f.b.data() + f.record("cmap"), "cmaq", 4); },
       Unsupported},
  };
  TempDir dir;
  int n = 0;
  for (const Corruption& c : cases) {
    SCOPED_TRACE(c.what);
    Sfnt f{assets_test::readAll(*c.face)};
    ASSERT_GT(f.b.size(), 10000u);
    c.change(f);
    const std::string path = dir.file("damaged" + std::to_string(n++) + (c.face == &kCffSuiteFace ? ".otf" : ".ttf"));
    assets_test::writeAll(path, f.b);
    std::string error;
    const assets::FontPtr font = assets::loadFont({"x", "Regular", path, 0, false}, &error);
    if (c.expect != Draws) {
      EXPECT_FALSE(font);
      EXPECT_EQ(error, (c.expect == Damaged ? "damaged font file " : "unsupported font file ") + path);
      continue;
    }
    ASSERT_TRUE(font) << error;
    assets::GlyphBitmap bmp;
    for (uint32_t cp = 32; cp < 256; ++cp) {
      const double advance = font->advance(cp);
      EXPECT_TRUE(std::isfinite(advance) && advance >= 0) << cp;
      (void)font->hasGlyph(cp);
      font->glyphBitmap(cp, 96, 0.25, 0.75, bmp);
      EXPECT_EQ(bmp.pixels.size(), size_t(bmp.width) * size_t(bmp.height)) << cp;
      EXPECT_LE(int64_t(bmp.width) * bmp.height, 64000000) << cp;
    }
  }
}

// Measures of known faces as the fonts gave them before: vertical metrics and
// advances exactly, boxes to a pixel, the ink to a few hundredths (the
// rasterisers may differ along curves).
TEST(FontDamage, GlyphMeasuresOfKnownFacesStayPut) {
  const struct {
    std::string path;
    int32_t unitsPerEm;
    double ascent, descent, lineGap;
    struct Glyph {
      uint32_t cp;
      double advance;
      int left, top, width, height;
      long ink;  // sum of the coverage bytes at 40 px, shifted (0.25, 0.5)
    } glyphs[5];
  } faces[] = {
      {assets_test::kTrueTypeFont, 2048, 0.928223, 0.235840, 0,
       {{'A', 0.684082, 0, -29, 28, 30, 65987},
        {'W', 0.988770, 1, -29, 38, 30, 103232},
        {'a', 0.612793, 2, -22, 20, 24, 54609},
        {'g', 0.634766, 2, -22, 21, 31, 70178},
        {0x263A, 1.042480, 3, -32, 36, 36, 92196}}},
      {VELLORA_SUITE_FONTS_DIR "/VelloraNeat.otf", 1000, 0.9, 0.25, 0,
       {{'A', 0.581, 1, -27, 22, 28, 42322},
        {'W', 0.867, 0, -27, 35, 28, 65478},
        {'a', 0.516, 2, -20, 16, 22, 33736},
        {'g', 0.530, 2, -20, 17, 29, 45321},
        {'i', 0.227, 3, -27, 4, 28, 14839}}},
  };
  for (const auto& face : faces) {
    SCOPED_TRACE(face.path);
    std::string error;
    const assets::FontPtr font = assets::loadFont({"x", "Regular", face.path, 0, false}, &error);
    ASSERT_TRUE(font) << error;
    const assets::FontMetrics m = font->metrics();
    EXPECT_EQ(m.unitsPerEm, face.unitsPerEm);
    EXPECT_NEAR(m.ascent, face.ascent, 1e-6);
    EXPECT_NEAR(m.descent, face.descent, 1e-6);
    EXPECT_NEAR(m.lineGap, face.lineGap, 1e-6);
    for (const auto& g : face.glyphs) {
      SCOPED_TRACE(g.cp);
      EXPECT_TRUE(font->hasGlyph(g.cp));
      EXPECT_NEAR(font->advance(g.cp), g.advance, 1e-6);
      assets::GlyphBitmap bmp;
      font->glyphBitmap(g.cp, 40, 0.25, 0.5, bmp);
      EXPECT_NEAR(bmp.left, g.left, 1);
      EXPECT_NEAR(bmp.top, g.top, 1);
      EXPECT_NEAR(bmp.left + bmp.width, g.left + g.width, 1);
      EXPECT_NEAR(bmp.top + bmp.height, g.top + g.height, 1);
      long ink = 0;
      for (uint8_t p : bmp.pixels) ink += p;
      EXPECT_NEAR(double(ink), double(g.ink), 0.04 * double(g.ink));
    }
    assets::GlyphBitmap space;
    font->glyphBitmap(' ', 40, 0.25, 0.5, space);
    EXPECT_EQ(space.width, 0);
    EXPECT_EQ(space.height, 0);
  }
}

// Render threads draw one font at the same moment; each uses its own face.
TEST(FontDamage, OneFontDrawsOnManyThreadsAlike) {
  std::string error;
  const assets::FontPtr font =
      assets::loadFont({"x", "Regular", VELLORA_SUITE_FONTS_DIR "/VelloraNeat.otf", 0, false}, &error);
  ASSERT_TRUE(font) << error;
  assets::GlyphBitmap want;
  font->glyphBitmap('g', 64, 0.5, 0.5, want);
  ASSERT_GT(want.width, 0);
  std::vector<std::thread> threads;
  std::atomic<int> differing{0};
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&] {
      assets::GlyphBitmap bmp;
      for (int i = 0; i < 200; ++i) {
        font->glyphBitmap('g', 64, 0.5, 0.5, bmp);
        if (bmp.pixels != want.pixels || !font->hasGlyph('Q') || font->advance('W') <= 0) ++differing;
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(differing.load(), 0);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
