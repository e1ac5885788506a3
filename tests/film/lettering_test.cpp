// The built-in lettering: lines, alignment, the outline fonts' fallbacks, the
// hand layout, the compiled-in glyph tables and layout on many threads.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "film/document/utf8.h"
#include "film/vector/glyph_font.h"
#include "film/vector/path_data.h"
#include "film/vector/text_layout.h"
#include "film/vector/text_path.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using sl::Path;
using sl::TextShape;

// Each verb's number picks its letter, so the string has to keep the order of PathVerb. Two shapes
// with equal strings are built from the same kinds of segment, whatever their points.
std::string verbs(const Path& p) {
  std::string s;
  for (const sl::PathVerb v : p.verbs) s += "MLQCZ"[int(v)];
  return s;
}

bool samePoints(const Path& a, const Path& b, double tolerance = 0) {
  // The sizes are compared first because the loop indexes both point lists by the length of one.
  // With the tolerance at 0 the points have to be equal exactly.
  if (a.verbs != b.verbs || a.points.size() != b.points.size()) return false;
  for (size_t i = 0; i < a.points.size(); ++i)
    if (std::fabs(a.points[i].x - b.points[i].x) > tolerance || std::fabs(a.points[i].y - b.points[i].y) > tolerance)
      return false;
  return true;
}

// One line laid out by hand as buildTextPath should, at pen x and baseline.
Path lineAt(std::u32string_view line, int kind, double size, double penX, double baseline, int lineNumber = 1) {
  Path p;
  // The layout calls take 32-bit codes, and the tests write their lines as char32_t literals.
  const std::vector<uint32_t> codes(line.begin(), line.end());
  if (kind == 1) {
    // The line number feeds the hand's wobble, so it has to be the line's real place in the text.
    // The outline fonts take no notice of it.
    sl::layoutHandLine(codes, size, lineNumber, &p, penX, baseline);
  } else {
    // layoutGlyphLine has no parameter for the kind and reads the one set for this thread, so it
    // must be set first. It stays set after the call.
    sl::setThreadLetteringKind(kind);
    sl::layoutGlyphLine(codes, size, false, &p, penX, baseline);
  }
  return p;
}

// The identity transform leaves the points where lineAt put them, so lines have to be laid out at
// their final pen and baseline before they are joined.
void appendPath(Path& to, const Path& from) { to.append(from, sl::Affine{}); }

// The round font's tilde twice, 0.13 x size above and below, on pen 0.
Path doubledRoundTilde(double size) {
  Path p;
  const std::vector<uint32_t> tilde = {'~'};
  // Both runs start at pen 0, so the tildes lie over each other. At size 50 their baselines are
  // 43.5 and 56.5, around the normal one at 50.
  sl::layoutFontRun(sl::outlineFont(2), tilde, size, &p, 0, size - 0.13 * size);
  sl::layoutFontRun(sl::outlineFont(2), tilde, size, &p, 0, size + 0.13 * size);
  return p;
}

double advanceOf(int kind, uint32_t code, double size) {
  const sl::GlyphFont& f = sl::outlineFont(kind);
  // Advances are stored in the font's own units: the default font's space is 485 of 1490, about
  // 16.3 at size 50. The glyph is used without a check, so the code has to be one the font really
  // has.
  return sl::findGlyph(f, code)->advance * size / f.unitsPerEm;
}

TEST(Lettering, TextCases) {
  // The hand's letters are drawn 10 units high, so u is the length of one such unit: 5 at size 50.
  const double size = 50, u = size / 10;
  const struct {
    const char* what;
    const char* text;
    int kind;
    int align;
    // Checks the shape; null: none beyond what every case checks.
    std::function<void(const TextShape&)> check;
  } cases[] = {
      {"an empty text is one empty line", "", 0, -1,
       [&](const TextShape& s) {
         EXPECT_TRUE(s.path->verbs.empty());
         EXPECT_EQ(s.width, 0);
         // An empty text still takes up one line of height, though it has no width and no outline.
         EXPECT_EQ(s.height, size);
         EXPECT_EQ(s.lineCount, 1);
       }},
      {"a trailing line feed adds an empty line", "A\n", 0, -1,
       [&](const TextShape& s) {
         EXPECT_EQ(s.lineCount, 2);
         // Outline lines are one size apart and the last takes one size, so two lines are 100
         // high. The empty second line counts for the height but adds no points.
         EXPECT_DOUBLE_EQ(s.height, 2 * size);
         EXPECT_TRUE(samePoints(*s.path, lineAt(U"A", 0, size, 0, size)));
       }},
      {"the hand's lines are 1.1 sizes apart", "A\n", 1, -1,
       [&](const TextShape& s) {
         EXPECT_EQ(s.lineCount, 2);
         // The second baseline is 1.1 x 50 = 55 further down and the last line counts one full
         // size, 105 in all.
         EXPECT_DOUBLE_EQ(s.height, 1.1 * size + size);
         EXPECT_TRUE(s.handDrawn);
         EXPECT_DOUBLE_EQ(s.strokeWidth, 0.1 * size);
       }},
      {"centred lines start at half the difference", "Hello\nHi", 0, 0,
       [&](const TextShape& s) {
         const double w0 = sl::measureTextWidth("Hello", 0, size), w1 = sl::measureTextWidth("Hi", 0, size);
         // If the two lines were about equally wide, a centred line and a left-aligned one would
         // begin at the same place and the comparison below would show nothing.
         ASSERT_GT(w0, w1 + 10);
         EXPECT_DOUBLE_EQ(s.width, w0);
         Path expected = lineAt(U"Hello", 0, size, 0, size);
         // The widest line begins at 0 and the shorter one is moved in by half of what it lacks.
         // Its baseline is at two sizes.
         appendPath(expected, lineAt(U"Hi", 0, size, (w0 - w1) / 2, 2 * size));
         EXPECT_TRUE(samePoints(*s.path, expected, 1e-9));
       }},
      {"right-aligned lines end together", "Hi\nHello", 2, 1,
       [&](const TextShape& s) {
         const double w0 = sl::measureTextWidth("Hi", 2, size), w1 = sl::measureTextWidth("Hello", 2, size);
         // Here the first line is the shorter one, so its start depends on the line after it: all
         // widths have to be known before any line is placed.
         Path expected = lineAt(U"Hi", 2, size, w1 - w0, size);
         appendPath(expected, lineAt(U"Hello", 2, size, 0, 2 * size));
         EXPECT_TRUE(samePoints(*s.path, expected, 1e-9));
       }},
      {"almost equal in the default font is its own glyph", "\u2248", 0, -1,
       [&](const TextShape& s) {
         Path own;
         const std::vector<uint32_t> c = {0x2248};
         // The expected glyph comes straight from font 0, past any fallback, so a pair of tildes
         // in its place would fail here.
         sl::layoutFontRun(sl::outlineFont(0), c, size, &own, 0, size);
         EXPECT_TRUE(samePoints(*s.path, own));
         EXPECT_DOUBLE_EQ(s.width, advanceOf(0, 0x2248, size));
       }},
      {"almost equal in the round font is two tildes", "\u2248", 2, -1,
       [&](const TextShape& s) {
         EXPECT_TRUE(samePoints(*s.path, doubledRoundTilde(size), 1e-9));
         EXPECT_DOUBLE_EQ(s.width, advanceOf(2, '~', size));  // the pen moves once
       }},
      {"almost equal in the display font is the round font's two tildes", "\u2248", 3, -1,
       [&](const TextShape& s) { EXPECT_TRUE(samePoints(*s.path, doubledRoundTilde(size), 1e-9)); }},
      {"the display font takes arrows and subscripts from the default font", "\u2192\u2082", 3, -1,
       [&](const TextShape& s) {
         // Both characters come from font 0 in full, advances included, so the whole line equals
         // the same text laid out in the default font.
         EXPECT_TRUE(samePoints(*s.path, lineAt(U"\u2192\u2082", 0, size, 0, size)));
       }},
      {"a character in no font draws the default font's question mark", "\u263A", 3, -1,
       [&](const TextShape& s) { EXPECT_TRUE(samePoints(*s.path, lineAt(U"?", 0, size, 0, size))); }},
      {"the hand folds e acute to E", "\u00e9", 1, -1,
       [&](const TextShape& s) { EXPECT_TRUE(samePoints(*s.path, lineAt(U"E", 1, size, 0, size))); }},
      {"the hand draws sharp s and y diaeresis as question marks", "\u00df\u00ff", 1, -1,
       [&](const TextShape& s) {
         const std::string q = verbs(sl::findHandGlyph('?')->path);
         EXPECT_EQ(verbs(*s.path), q + q);
         // Each question mark is 5.8 units wide and the gap of 1.7 stands only between the two,
         // not after the last: 13.3 units, or 66.5 at this size.
         EXPECT_DOUBLE_EQ(s.width, 2 * 5.8 * u + 1.7 * u);
       }},
      {"the hand's subscript two is a small 2 reaching below the baseline", "\u2082", 1, -1,
       [&](const TextShape& s) {
         // The same verbs as a full-sized 2 mean that the digit is scaled and lowered, not drawn
         // from an outline of its own.
         EXPECT_EQ(verbs(*s.path), verbs(sl::findHandGlyph('2')->path));
         // The gap shrinks along with the digit, 0.62 x 7.7 units, but the one taken off at the
         // line's end is a whole 1.7. At this size that is 23.87 - 8.5 = 15.37.
         EXPECT_DOUBLE_EQ(s.width, 0.62 * (1.7 + 6) * u - 1.7 * u);  // the full gap comes off
         const sl::PathBounds b = s.path->bounds();
         EXPECT_GT(b.maxY, size + 2 * u);
         EXPECT_LT(b.maxY - b.minY, 0.7 * size);
       }},
      {"a carriage return draws a question mark at the line's end", "A\r\nB", 0, -1,
       [&](const TextShape& s) {
         // Only the line feed ends a line. The carriage return stays in the first line as an
         // ordinary character no font has, hence the question mark.
         EXPECT_EQ(s.lineCount, 2);
         Path expected = lineAt(U"A?", 0, size, 0, size);
         appendPath(expected, lineAt(U"B", 0, size, 0, 2 * size));
         EXPECT_TRUE(samePoints(*s.path, expected));
       }},
      {"capitals make lower case capitals in the outline fonts", "\u00e9a", 0, -1,
       [&](const TextShape&) {
         // The accented letter has to change as well as the plain one, so raising ASCII letters
         // alone would not pass.
         EXPECT_TRUE(samePoints(*sl::buildTextPath("\u00e9a", 0, size, -1, true).path,
                                *sl::buildTextPath("\u00c9A", 0, size).path));
       }},
      {"the hand ignores the capitals flag and always draws capitals", "Hand 2", 1, -1,
       [&](const TextShape& s) {
         EXPECT_TRUE(samePoints(*s.path, *sl::buildTextPath("Hand 2", 1, size, -1, true).path));
         // The text has small letters and still matches its capitals, so the hand has a single set
         // of shapes.
         EXPECT_TRUE(samePoints(*s.path, *sl::buildTextPath("HAND 2", 1, size).path));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TextShape s = sl::buildTextPath(c.text, c.kind, size, c.align);
    // This has to stop the test, as the checks below follow the pointer.
    ASSERT_TRUE(s.path);
    // Measuring and building have to agree to the last digit in every kind, because other checks
    // place lines by the measured width.
    EXPECT_DOUBLE_EQ(s.width, sl::measureTextWidth(c.text, c.kind, size));
    if (c.kind != 1) {
      // Outline letters are filled shapes. Only the hand is a stroked line, so only it reports a
      // stroke width.
      EXPECT_FALSE(s.handDrawn);
      EXPECT_EQ(s.strokeWidth, 0);
    }
    if (c.check) c.check(s);
  }
}

TEST(Lettering, HandSpacingAndItsSteadyWobble) {
  const double size = 40, u = size / 10;
  // Two spaces move the pen 7.6 units and no letter.
  EXPECT_NEAR(sl::measureTextWidth("A  A", 1, size) - sl::measureTextWidth("AA", 1, size), 7.6 * u, 1e-9);
  // A space moves the pen 3.8 units with its gap included, and the line's last gap of 1.7 comes
  // off: 5.9 units, or 23.6 at size 40.
  EXPECT_DOUBLE_EQ(sl::measureTextWidth("  ", 1, size), 7.6 * u - 1.7 * u);
  // An empty line has no last gap to take off. Without that exception its width would be -6.8.
  EXPECT_EQ(sl::measureTextWidth("", 1, size), 0);

  // The same text twice is the same path; another line wobbles otherwise.
  const char* text = "WOBBLY 42\nWOBBLY 42";
  const TextShape a = sl::buildTextPath(text, 1, size), b = sl::buildTextPath(text, 1, size);
  EXPECT_TRUE(samePoints(*a.path, *b.path));
  // Both lines are laid out at the same pen and baseline, so the line number is the only thing
  // that differs between them.
  const Path first = lineAt(U"WOBBLY 42", 1, size, 0, size, 1);
  const Path second = lineAt(U"WOBBLY 42", 1, size, 0, size, 2);
  // The wobble moves points but never changes which segments a letter is made of.
  EXPECT_EQ(verbs(first), verbs(second));
  EXPECT_FALSE(samePoints(first, second, 1e-6));

  // A space does not count as a letter: "B" keeps its wobble, moved 3.8 units.
  Path spaced = lineAt(U"A B", 1, size, 0, size), tight = lineAt(U"AB", 1, size, 0, size);
  // The loop below walks both lists with one index. The space adds no points, so the lists should
  // be equally long.
  ASSERT_EQ(spaced.points.size(), tight.points.size());
  // The points of "A" come first in the path, so those of "B" begin where they end.
  const size_t bStart = sl::findHandGlyph('A')->path.points.size();
  for (size_t i = bStart; i < spaced.points.size(); ++i) {
    EXPECT_NEAR(spaced.points[i].x - tight.points[i].x, 3.8 * u, 1e-9);
    // An equal y at each point shows that tilt and lift are the same. Had the space used up a
    // letter's turn, "B" would have been given another wobble.
    EXPECT_NEAR(spaced.points[i].y, tight.points[i].y, 1e-9);
  }

  // Each letter is tilted at most 1.5 degrees, lifted at most 0.175 units.
  const sl::PathBounds i = lineAt(U"I", 1, size, 0, size).bounds();
  // The letter is one upright line with no width of its own, so its whole width comes from the
  // tilt: at most 40 x sin(1.5 degrees), about 1.05. Its foot may be off the baseline by 0.175 x 4
  // = 0.7.
  EXPECT_LT(i.maxX - i.minX, 10 * u * std::sin(1.5 * M_PI / 180) + 1e-9);
  EXPECT_NEAR(i.maxY, size, 0.175 * u + 1e-9);
}

TEST(Lettering, UnvalidatedUtf8AndLines) {
  const struct {
    std::string text;
    std::vector<std::vector<uint32_t>> lines;
  } cases[] = {
      {"", {{}}},
      {"a\n", {{'a'}, {}}},
      {"\n\n", {{}, {}, {}}},
      {"a\r\nb", {{'a', '\r'}, {'b'}}},
      {"\xC3\xA9\xE2\x89\x88\xF0\x9F\x98\x80", {{0xE9, 0x2248, 0x1F600}}},
      {"\x80z", {{0x80, 'z'}}},                      // a lone continuation byte is a code point
      {"\xC3z", {{(3u << 6) | ('z' & 63)}}},         // the next byte continues, whatever it is
      {"\xE2\x89", {{(2u << 6) | 9u}}},              // cut short by the text's end
      {"\xC3\n", {{(3u << 6) | ('\n' & 63)}}},       // a line feed inside a sequence is not a line end
  };
  // Bytes are joined without being checked. After 0xC3 the letter z gives 3 x 64 + 58 = 250, and a
  // line feed in that place gives 192 + 10 = 202 and no second line. A sequence cut short keeps
  // the bits it has: 2 x 64 + 9 = 137.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(sl::splitTextLines(c.text), c.lines);
    // The counts a text budget uses read the text the same way.
    std::uint64_t codes = c.lines.size() - 1;
    // One is counted for each line feed, which is one less than the number of lines, and one for
    // each code in the lines. "a\r\nb" makes 1 + 2 + 1 = 4. The empty text has one line, so the
    // subtraction cannot go below zero.
    for (const auto& line : c.lines) codes += line.size();
    EXPECT_EQ(sl::textCharacters(c.text), codes);
    EXPECT_EQ(sl::textLines(c.text), c.lines.size());
  }
}

// The count a budget takes before lettering: never below what any kind
// builds, and exactly the most of them for one character.
TEST(Lettering, OutlinePointsBoundEveryKind) {
  const std::string texts[] = {
      "Tea, please!",  "a\nb\r\nc",       "\u00e9\u00df\u00ff\u00d7\u00f7", "\u2248 \u2192 \u2082 \u20ac \u2264",
      "\U0001F600\x80", "\xC3z\xE2\x89", "  \u00a0 ",           "%&@#WM",
  };
  // A point count does not depend on the size, so any size will do. What matters is the kind and
  // the capitals flag, since both can choose other glyphs.
  const auto built = [](const std::string& text, int kind, bool capitals) {
    return std::uint64_t(sl::buildTextPath(text, kind, 37, 0, capitals, 0.55).path->points.size());
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(testing::PrintToString(text));
    // The bound is given the text alone, without a kind, so a single number has to hold for all
    // eight combinations below.
    const std::uint64_t bound = sl::textOutlinePoints(text);
    for (int kind = 0; kind <= 3; ++kind)
      for (const bool capitals : {false, true}) EXPECT_LE(built(text, kind, capitals), bound) << kind;
    for (const std::vector<uint32_t>& line : sl::splitTextLines(text))
      for (const uint32_t code : line) {
        std::string one;
        // The code is written out afresh as valid UTF-8. A stray byte such as 0x80 becomes a
        // proper two-byte character and is read back as the same code.
        sl::appendUtf8(one, code);
        std::uint64_t most = 0;
        for (int kind = 0; kind <= 3; ++kind)
          for (const bool capitals : {false, true}) most = std::max(most, built(one, kind, capitals));
        // For one character the bound is reached exactly. In a longer text each character may have
        // its maximum in a different kind, so the sum can lie above what any single kind builds.
        EXPECT_EQ(sl::textOutlinePoints(one), most) << "U+" << std::hex << code;
      }
  }
  EXPECT_EQ(sl::textOutlinePoints(""), 0u);
  EXPECT_EQ(sl::textOutlinePoints("\n\n"), 0u);
}

TEST(Lettering, OutlineFontsCoverTheirCharacters) {
  // The glyph counts follow from the characters: 95 from 0x20 to 0x7E, 95 from 0xA0 to 0xFF
  // without 0xAD, and the extras. With 20 extras that is 210, with 11 it is 201 and with 13 it is
  // 203. The multiplication sign is counted twice, once in Latin-1 and once among the extras.
  const struct {
    int kind;
    int unitsPerEm;
    int glyphs;
    std::u32string extras;
  } fonts[] = {
      {0, 1490, 210, U"‘’“”–—→←↑↓×…€₂₃•−≈≤≥"},
      {2, 700, 201, U"‘’“”–—×…€•−"},
      {3, 660, 203, U"‘’“”–—×…€•−≤≥"},
  };
  for (const auto& f : fonts) {
    SCOPED_TRACE(f.kind);
    const sl::GlyphFont& font = sl::outlineFont(f.kind);
    EXPECT_EQ(font.unitsPerEm, f.unitsPerEm);
    EXPECT_EQ(font.glyphCount, f.glyphs);
    std::u32string codes;
    for (char32_t c = 0x20; c <= 0x7E; ++c) codes += c;
    for (char32_t c = 0xA0; c <= 0xFF; ++c)
      if (c != 0xAD) codes += c;
    codes += f.extras;
    for (const char32_t c : codes) {
      const sl::GlyphRecord* g = sl::findGlyph(font, c);
      // A missing glyph has to stop the test here, before the record is read.
      ASSERT_NE(g, nullptr) << "U+" << std::hex << uint32_t(c);
      EXPECT_GT(g->advance, 0);
      // The space and the no-break space are the only glyphs that may have no outline, and even
      // they need an advance to move the pen.
      if (c != 0x20 && c != 0xA0) {
        EXPECT_GT(g->commandCount, 0) << "U+" << std::hex << uint32_t(c);
      }
    }
    // The soft hyphen is the one hole in the Latin-1 run, so looking it up must give null and not
    // a neighbour's record.
    EXPECT_EQ(sl::findGlyph(font, 0xAD), nullptr);
    // Multiplication has a second record after the Latin-1 run, and wins.
    int times = 0;
    for (int i = 0; i < font.glyphCount; ++i) times += font.glyphs[i].code == 0xD7;
    EXPECT_EQ(times, 2);
    // The difference of the pointers is the record's index. The two runs fill 0 to 189, so a
    // larger index means that the later record was found.
    EXPECT_GT(sl::findGlyph(font, 0xD7) - font.glyphs, 190);
    // Only M, L, Q and Z, and every glyph's points inside the point array.
    EXPECT_EQ(std::string(font.commands, size_t(font.commandLength)).find_first_not_of("MLQZ"), std::string::npos);
    for (int i = 0; i < font.glyphCount; ++i) {
      const sl::GlyphRecord& g = font.glyphs[i];
      int points = 0;
      for (int k = 0; k < g.commandCount; ++k) {
        const char c = font.commands[g.firstCommand + k];
        // A curve takes a control point and an end point, closing takes none, and a move or a line
        // takes one. A new verb in the tables would need its own count here.
        points += c == 'Q' ? 2 : c == 'Z' ? 0 : 1;
      }
      // Every glyph is a slice of two arrays shared by the whole font, so a wrong start or count
      // would run into a neighbour or past the end.
      EXPECT_LE(g.firstCommand + g.commandCount, font.commandLength);
      EXPECT_LE(g.firstPoint + points, font.pointCount);
      // Every contour has a segment: a bare "M Z" is nothing when filled but a dot when stroked, as
      // the weight stroke of titles does (it showed in the "u" of "cup").
      const std::string glyph(font.commands + g.firstCommand, size_t(g.commandCount));
      for (size_t m = glyph.find('M'); m != std::string::npos; m = glyph.find('M', m + 1)) {
        // The length is tested first, so a move that is the glyph's last command fails too,
        // without a look past the end.
        EXPECT_TRUE(m + 1 < glyph.size() && (glyph[m + 1] == 'L' || glyph[m + 1] == 'Q'))
            << "U+" << std::hex << g.code << " " << glyph;
      }
    }
  }
  // The advances films are laid out with.
  EXPECT_EQ(sl::findGlyph(sl::outlineFont(0), ' ')->advance, 485);
  EXPECT_EQ(sl::findGlyph(sl::outlineFont(0), ' ')->commandCount, 0);
  EXPECT_EQ(sl::findGlyph(sl::outlineFont(0), '!')->advance, 692);
  EXPECT_EQ(sl::findGlyph(sl::outlineFont(2), '!')->advance, 242);
  EXPECT_EQ(sl::findGlyph(sl::outlineFont(3), '!')->advance, 215);
  // Narrowed or widened, "!" stays inside its advance.
  for (const int kind : {0, 2, 3}) {
    Path p;
    const std::vector<uint32_t> bang = {'!'};
    // At a size equal to the units per em the scale is 1, so the path's points are in font units
    // and can be compared with the stored advance directly.
    const double size = sl::outlineFont(kind).unitsPerEm;
    sl::layoutFontRun(sl::outlineFont(kind), bang, size, &p, 0, size);
    EXPECT_GT(p.bounds().minX, 0) << kind;
    EXPECT_LT(p.bounds().maxX, sl::findGlyph(sl::outlineFont(kind), '!')->advance) << kind;
  }
}

TEST(Lettering, HandGlyphs) {
  const struct {
    char32_t code;
    double advance;
  } advances[] = {
      {'A', 6},    {'B', 6},    {'C', 6},    {'D', 6},      {'E', 5.6},    {'F', 5.4},    {'G', 6.4},  {'H', 6},
      {'I', 1.6},  {'J', 5.4},  {'K', 6},    {'L', 5.4},    {'M', 7},      {'N', 6},      {'O', 6.6},  {'P', 5.8},
      {'Q', 6.6},  {'R', 6},    {'S', 6},    {'T', 6},      {'U', 6},      {'V', 6},      {'W', 8.4},  {'X', 6},
      {'Y', 6},    {'Z', 6},    {'0', 6},    {'1', 3.6},    {'2', 6},      {'3', 6},      {'4', 6},    {'5', 6},
      {'6', 6},    {'7', 6},    {'8', 6},    {'9', 6},      {'.', 1.2},    {',', 1.4},    {':', 1.2},  {';', 1.4},
      {'!', 1.6},  {'?', 5.8},  {'-', 4.4},  {U'–', 5.4},   {U'—', 8.4},   {U'−', 5.6},   {'\'', 1.2}, {U'’', 1.4},
      {U'‘', 1.4}, {'"', 2.6},  {U'“', 2.8}, {U'”', 2.8},   {'(', 2.8},    {')', 2.8},    {'/', 4},    {'%', 6},
      {'+', 6},    {'=', 6},    {U'×', 5.4}, {U'°', 2.8},   {U'→', 8},     {U'←', 8},     {U'↑', 5},   {U'↓', 5},
      {'&', 6.2},  {'$', 6},    {'#', 6.2},  {'*', 4.4},    {U'…', 6},     {U'€', 6.6},   {U'£', 6},   {'<', 5.4},
      {'>', 5.4},  {'_', 6},    {U'•', 2.4},
  };
  // The loop below only finds glyphs that are missing or have another advance. Comparing the
  // counts also catches a glyph added to the hand but not to this list.
  EXPECT_EQ(sl::handGlyphs().size(), std::size(advances));
  for (const auto& a : advances) {
    const sl::HandGlyph* g = sl::findHandGlyph(a.code);
    ASSERT_NE(g, nullptr) << "U+" << std::hex << uint32_t(a.code);
    EXPECT_EQ(g->advance, a.advance) << "U+" << std::hex << uint32_t(a.code);
  }
  // In these outlines y runs from 0 at the top to 10 on the baseline. A full stop is a short
  // stroke from 9.7 to 10, since the hand is stroked and a single point would have no length.
  const struct {
    char code;
    const char* outline;
  } given[] = {
      {'A', "M0 10 L3 0 L6 10 M1.2 6 L4.8 6"},
      {'B', "M0 10 L0 0 L3.5 0 A2.5 2.5 0 0 1 3.5 5 L0 5 M3.5 5 A2.5 2.5 0 0 1 3.5 10 L0 10"},
      {'C', "M5.8 1.8 A3.5 5 0 1 0 5.8 8.2"},
      {'O', "M3.3 0 A3.3 5 0 0 0 3.3 10 A3.3 5 0 0 0 3.3 0"},
      {'.', "M0.6 9.7 L0.6 10"},
      {'?', "M0.3 2.3 C0.6 0.8 1.7 0 3 0 C4.6 0 5.6 1 5.6 2.4 C5.6 4.5 3 4.6 3 7 M3 9.7 L3 10"},
  };
  for (const auto& g : given) EXPECT_STREQ(sl::findHandGlyph(uint32_t(g.code))->outline, g.outline) << g.code;
  // Every outline reads whole and stays in its box: 0 to 10 high, the
  // advance wide (a round letter may bulge half a unit past it).
  for (const sl::HandGlyph& g : sl::handGlyphs()) {
    SCOPED_TRACE(testing::Message() << "U+" << std::hex << g.code);
    Path p;
    std::string error;
    EXPECT_TRUE(sl::parsePathData(g.outline, p, &error)) << error;
    // The path kept with the glyph has to equal what its outline text reads as, so neither can be
    // changed without the other.
    EXPECT_TRUE(samePoints(p, g.path));
    std::vector<std::vector<sl::V2>> lines;
    // Curves are turned into short lines so that their bulges are measured too, not only their end
    // and control points. The tolerance of 0.01 is also the margin allowed in height below.
    g.path.flatten(sl::Affine{}, 0.01, lines);
    ASSERT_FALSE(lines.empty());
    for (const auto& line : lines)
      for (const sl::V2 q : line) {
        EXPECT_GE(q.x, -0.5);
        EXPECT_LE(q.x, g.advance + 0.5);
        EXPECT_GE(q.y, -0.01);
        EXPECT_LE(q.y, 10.01);
      }
  }
}

TEST(Lettering, ManyThreadsLayOutAtOnce) {
  // Kinds 3 and 2 switch the thread's kind on the way: every thread must
  // see only its own switches, and the glyph maps are built by whichever
  // thread comes first.
  const struct {
    const char* text;
    int kind;
  } jobs[] = {{"Display \u2248 \u2192 CO\u2082!", 3}, {"Round \u2248 \u00e9", 2}, {"Plain \u2264 text", 0},
              {"HAND \u00e9 \u2082", 1}};
  constexpr int kThreads = 8, kRounds = 40;
  // Every slot exists before the first thread starts, and each thread fills only its own, so no
  // lock is needed.
  std::vector<std::vector<Path>> results(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int r = 0; r < kRounds; ++r) {
        // Adding t starts neighbouring threads on different jobs, so several kinds are in use at
        // the same moment. Thread 0 begins with the display text and thread 1 with the round one.
        const auto& job = jobs[(t + r) % std::size(jobs)];
        Path p = *sl::buildTextPath(job.text, job.kind, 30, 0).path;
        // The first four rounds go through each job once and are kept. The later rounds only keep
        // the threads working against each other.
        if (r < int(std::size(jobs))) results[t].push_back(std::move(p));
      }
    });
  // All threads have to be finished before their results are read.
  for (auto& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t)
    for (size_t r = 0; r < results[t].size(); ++r) {
      // Results were stored in the order of the rounds, so the same sum finds the job each path
      // came from.
      const auto& job = jobs[(t + r) % std::size(jobs)];
      // The expected path is built here on one thread, after the others have ended, and has to
      // match to the last digit.
      EXPECT_TRUE(samePoints(results[t][r], *sl::buildTextPath(job.text, job.kind, 30, 0).path)) << job.text;
    }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
