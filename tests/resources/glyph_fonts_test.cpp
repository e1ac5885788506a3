// The generated bitmap glyph fonts: files where the renderer looks, in the
// formats its reader takes, covering printable ASCII with boxes in the atlas.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "picture_read.h"
#include "glyph_fonts.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

struct Box {
    int x = 0, y = 0, w = 0, h = 0, offX = 0, offY = 0;
    float advance = 0;
};

struct Parsed {
    int em = 0, ascent = 0, descent = 0, cap = 0;
    int fontLines = 0;
    std::map<int, Box> glyphs;
    std::map<int, float> kerning;
    std::vector<std::string> bad;  // lines the renderer's reader would skip or drop
};

// The same line formats the renderer reads.
Parsed parse(const std::string& text) {
    Parsed p;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.size() >= 256) p.bad.push_back("too long: " + line.substr(0, 40));
        char name[128];
        if (line[0] == 'f') {
            if (std::sscanf(line.c_str(), "font %127s em %d ascent %d descent %d cap %d", name, &p.em, &p.ascent,
                            &p.descent, &p.cap) == 5)
                ++p.fontLines;
            else
                p.bad.push_back(line);
        } else if (line[0] == 'g') {
            int code = 0;
            Box b;
            if (std::sscanf(line.c_str(), "g %d %d %d %d %d %d %d %f", &code, &b.x, &b.y, &b.w, &b.h, &b.offX, &b.offY,
                            &b.advance) != 8 ||
                code < 1 || code > 127 || p.glyphs.count(code))
                p.bad.push_back(line);
            else
                p.glyphs[code] = b;
        } else if (line[0] == 'k') {
            int a = 0, b = 0;
            float k = 0;
            if (std::sscanf(line.c_str(), "k %d %d %f", &a, &b, &k) != 3 || a < 0 || a > 127 || b < 0 || b > 127)
                p.bad.push_back(line);
            else
                p.kerning[a * 128 + b] = k;
        } else if (line[0] != '#') {
            p.bad.push_back("unknown: " + line);
        }
    }
    return p;
}

std::string readAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

TEST(GlyphFonts, GeneratedFilesLoadAndCoverPrintableAscii) {
    const auto& table = resgen::glyphFontTable();
    ASSERT_EQ(table.size(), 3u);
    const char* const names[] = {"glyphs", "glyphs-sans", "glyphs-mono"};  // the renderer's kind order
    for (size_t f = 0; f < table.size(); ++f) {
        SCOPED_TRACE(names[f]);
        EXPECT_STREQ(table[f].name, names[f]);
        const std::string base = std::string(VELLORA_TEST_RESOURCES_DIR) + "/font/" + names[f];

        const picread::Picture pic = picread::load(base + ".png", 0);
        ASSERT_TRUE(pic.ok) << pic.error;
        EXPECT_EQ(pic.fileChannels, 1);
        const int w = pic.w, h = pic.h;
        const uint8_t* atlas = pic.px.data();
        std::vector<int> owner(size_t(w) * h, -1);  // which glyph box covers each texel

        const Parsed p = parse(readAll(base + ".txt"));
        EXPECT_TRUE(p.bad.empty()) << p.bad[0];
        EXPECT_EQ(p.fontLines, 1);
        EXPECT_GE(p.em, p.cap);
        EXPECT_GE(p.cap, 24);  // enough detail for labels a few times smaller
        EXPECT_GE(p.ascent, p.cap);
        EXPECT_GT(p.descent, 0);

        float firstAdvance = -1;
        for (int code = 32; code <= 126; ++code) {
            SCOPED_TRACE(code);
            ASSERT_TRUE(p.glyphs.count(code));
            const Box& b = p.glyphs.at(code);
            EXPECT_GT(b.advance, 0.f);
            if (firstAdvance < 0) firstAdvance = b.advance;
            if (f == 2) {
                EXPECT_FLOAT_EQ(b.advance, firstAdvance);  // monospaced
            }
            ASSERT_TRUE(b.x >= 0 && b.y >= 0 && b.w >= 0 && b.h >= 0 && b.x + b.w <= w && b.y + b.h <= h);
            // Within the line's extents, so no glyph is cut off a text picture.
            EXPECT_GE(b.offY, -p.ascent);
            EXPECT_LE(b.offY + b.h, p.descent);
            if (code == ' ') continue;
            int ink = 0;
            for (int y = b.y; y < b.y + b.h; ++y) {
                for (int x = b.x; x < b.x + b.w; ++x) {
                    EXPECT_EQ(owner[size_t(y) * w + x], -1) << "boxes overlap";
                    owner[size_t(y) * w + x] = code;
                    ink += atlas[size_t(y) * w + x] > 128;
                }
            }
            EXPECT_GT(ink, 0);
        }
        // No stray ink outside the boxes, where bilinear reads could pick it up.
        int stray = 0;
        for (size_t i = 0; i < owner.size(); ++i) stray += owner[i] < 0 && atlas[i] != 0;
        EXPECT_EQ(stray, 0);

        if (f == 1) {
            ASSERT_TRUE(p.kerning.count('A' * 128 + 'V'));  // DejaVu Sans kerns AV
            EXPECT_LT(p.kerning.at('A' * 128 + 'V'), 0.f);
        }
    }
}

TEST(GlyphFonts, MissingFontFileIsNamedWithItsPackage) {
    const resgen::GlyphFontSpec& spec = resgen::glyphFontTable()[0];
    const resgen::GlyphFontFiles files = resgen::makeGlyphFont(spec, "/nonexistent/Font.ttf");
    EXPECT_TRUE(files.description.empty());
    EXPECT_TRUE(files.atlas.pixels.empty());
    EXPECT_NE(files.error.find("/nonexistent/Font.ttf"), std::string::npos) << files.error;
    EXPECT_NE(files.error.find(spec.package), std::string::npos) << files.error;

    const std::string junk = ::testing::TempDir() + "glyph_fonts_not_a_font.ttf";
    std::ofstream(junk, std::ios::binary) << "this is not a font file";
    const resgen::GlyphFontFiles notAFont = resgen::makeGlyphFont(spec, junk);
    std::remove(junk.c_str());
    EXPECT_FALSE(notAFont.error.empty());
}

TEST(GlyphFonts, SameBytesOnEveryRun) {
    for (const auto& spec : resgen::glyphFontTable()) {
        const resgen::GlyphFontFiles a = resgen::makeGlyphFont(spec), b = resgen::makeGlyphFont(spec);
        ASSERT_TRUE(a.error.empty()) << a.error;
        EXPECT_EQ(a.description, b.description);
        EXPECT_EQ(a.atlas.pixels, b.atlas.pixels);
        EXPECT_EQ(readAll(std::string(VELLORA_TEST_RESOURCES_DIR) + "/font/" + spec.name + ".txt"), a.description);
    }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
