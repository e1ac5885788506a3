// Font files: name-table rules, collections, damaged and truncated files,
// metrics and glyphs, UTF-8.
#include <gtest/gtest.h>

#include <cstring>

#include "assets/fonts.h"
#include "assets_fixture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using assets::FontEntry;
using assets_test::NameRecord;
using assets_test::TempDir;

// Writes the bytes into the temporary folder, probes that one file and returns what was added. The
// list starts empty, so a refused file shows up as an empty result. Callers reuse a name such as
// "face.ttf" from case to case and count on the write replacing the earlier content.
std::vector<FontEntry> probe(const TempDir& dir, const std::string& name, const std::vector<uint8_t>& bytes) {
  assets_test::writeAll(dir.file(name), bytes);
  std::vector<FontEntry> list;
  assets::probeFontFile(dir.file(name), false, list);
  return list;
}

TEST(FontNames, FamilyAndStyleFollowTheNameTableRules) {
  // Each record reads platform, encoding, language, name id, text; ids 1 and 2 are family and
  // style, 16 and 17 their typographic forms. The order inside a row matters: the English name
  // stands between French and German, so neither "first record wins" nor "last record wins" would
  // pass.
  const struct {
    const char* what;
    std::vector<NameRecord> records;
    const char* family;  // nullptr: no entry
    const char* style;
  } cases[] = {
      {"typographic family and style win",
       {{3, 1, 0x409, 1, "Family One"}, {3, 1, 0x409, 16, "Typo Family"}, {3, 1, 0x409, 2, "Bold"},
        {3, 1, 0x409, 17, "Semi Bold"}},
       "Typo Family", "Semi Bold"},
      {"a missing style is Regular", {{3, 1, 0x409, 1, "Plain"}}, "Plain", "Regular"},
      {"English Windows names beat other languages",
       {{3, 1, 0x40C, 1, "Famille"}, {3, 1, 0x409, 1, "Family"}, {3, 1, 0x407, 1, "Familie"}}, "Family", "Regular"},
      {"Unicode platform beats Macintosh", {{1, 0, 0, 1, "Mac Name"}, {0, 3, 0, 1, "Unicode Name"}}, "Unicode Name",
       "Regular"},
      {"a Macintosh name in language 0 counts", {{1, 0, 0, 1, "Mac Only"}, {1, 0, 0, 2, "Italic"}}, "Mac Only",
       "Italic"},
      {"a Macintosh name in another language never does", {{1, 0, 5, 1, "Mac Other"}}, nullptr, nullptr},
      {"other platforms are ignored", {{2, 0, 0, 1, "ISO"}, {3, 3, 0x409, 1, "PRC"}}, nullptr, nullptr},
      {"an empty typographic family falls back", {{3, 1, 0x409, 16, ""}, {3, 1, 0x409, 1, "Base"}}, "Base",
       "Regular"},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto list = probe(dir, "face.ttf", assets_test::namedFace(c.records));
    // A null family means the file must yield no entry at all. Leaving the loop here also keeps
    // the null pointer out of the string comparisons below.
    if (!c.family) {
      EXPECT_TRUE(list.empty());
      continue;
    }
    // Has to stop the test on failure, because the lines after it index list[0].
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].family, c.family);
    EXPECT_EQ(list[0].style, c.style);
    EXPECT_EQ(list[0].faceIndex, 0);
  }
}

TEST(FontNames, ExtensionDecidesAndThePathKeepsItsCase) {
  TempDir dir;
  // The same valid bytes go under several names, so a refusal of "face.woff" or of "ttf", which
  // has no dot, can only come from the name. "short.otf" is the reverse: an accepted extension
  // over three bytes that hold no font.
  const auto face = assets_test::namedFace({{3, 1, 0x409, 1, "Caps"}});
  const auto caps = probe(dir, "SHOUT.TTF", face);
  ASSERT_EQ(caps.size(), 1u);
  EXPECT_EQ(caps[0].path, dir.file("SHOUT.TTF"));
  EXPECT_TRUE(probe(dir, "face.woff", face).empty());
  EXPECT_TRUE(probe(dir, "ttf", face).empty());
  EXPECT_TRUE(probe(dir, "short.otf", {0, 1, 0}).empty());
}

// A collection announcing `announced` faces, every offset naming one face.
std::vector<uint8_t> collection(uint32_t announced, uint32_t stored) {
  // A face's table offsets count from the start of the file, not of the face. Once the face moves
  // behind a collection header, its name table offset has to be rewritten or it would point into
  // the wrong bytes.
  std::vector<uint8_t> face = assets_test::namedFace({{3, 1, 0x409, 1, "Pack"}});
  // The header takes 12 bytes plus 4 per stored offset, and the name table follows the face's own
  // 12-byte header and single 16-byte directory record. With one stored offset the face starts at
  // 16 and its name table at 16 + 28 = 44.
  const uint32_t at = 12 + 4 * stored;
  const uint32_t nameAt = at + 28;
  // Bytes 20 to 23 are the offset field of the first directory record: the record starts at 12,
  // with a 4-byte tag and a 4-byte checksum ahead of the field. Font files store numbers high byte
  // first.
  face[20] = uint8_t(nameAt >> 24);
  face[21] = uint8_t(nameAt >> 16);
  face[22] = uint8_t(nameAt >> 8);
  face[23] = uint8_t(nameAt);
  std::vector<uint8_t> b = {'t', 't', 'c', 'f', 0, 1, 0, 0};
  for (uint32_t v : {announced}) b.insert(b.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
  // All the offsets point at the same face, so 300 faces cost 1200 bytes of offsets and just one
  // copy of the font.
  for (uint32_t i = 0; i < stored; ++i) b.insert(b.end(), {uint8_t(at >> 24), uint8_t(at >> 16), uint8_t(at >> 8), uint8_t(at)});
  b.insert(b.end(), face.begin(), face.end());
  return b;
}

TEST(FontNames, CollectionsAreCappedAtSixtyFourFaces) {
  TempDir dir;
  // Both the announced and the stored count are 300, so the list can only stop at 64 because of
  // the cap. Indexes count from zero, which makes 63 the last one kept.
  const auto many = probe(dir, "many.ttc", collection(300, 300));
  ASSERT_EQ(many.size(), 64u);
  EXPECT_EQ(many[63].faceIndex, 63);
  EXPECT_EQ(many[0].family, "Pack");
  EXPECT_TRUE(probe(dir, "none.ttc", collection(0, 0)).empty());
  // Offsets that cannot all be read: the whole file is ignored.
  EXPECT_TRUE(probe(dir, "short.ttc", collection(1000, 2)).empty());
}

// Copies of a real font, cut or corrupted, and the message each must give.
TEST(FontLoad, DamagedAndTruncatedFilesFailWithTheirMessage) {
  const std::vector<uint8_t> real = assets_test::readAll(assets_test::kTrueTypeFont);
  // Guards the slices and fixed offsets in the table below, which assume a file much longer than
  // its header.
  ASSERT_GT(real.size(), 1000u);
  // The table count is a big-endian 16-bit number at byte 4. The directory ends at 12 + 16 *
  // tables, so the "directory cut" case loses only the final byte of the last record: with 10
  // tables it keeps 171 of 172 bytes.
  const size_t tables = size_t(real[4]) << 8 | real[5];
  // Works on a copy, so each row damages the intact font and no damage carries over to the next
  // row.
  auto with = [&](auto change) {
    std::vector<uint8_t> b = real;
    change(b);
    return b;
  };
  // Writes high byte first, shifting by 24, 16, 8 and 0. In the rows below, 12 + 8 is the offset
  // field of the first directory record and 12 + 12 its length field. The caller must leave four
  // bytes of room at the position.
  auto set32 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (24 - 8 * i));
  };
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    int face;
    const char* message;
  } cases[] = {
      {"empty file", {}, 0, "can't read "},
      {"header cut", std::vector<uint8_t>(real.begin(), real.begin() + 8), 0, "damaged font file "},
      {"directory cut", std::vector<uint8_t>(real.begin(), real.begin() + 12 + 16 * tables - 1), 0,
       "damaged font file "},
      {"half the file", std::vector<uint8_t>(real.begin(), real.begin() + real.size() / 2), 0, "damaged font file "},
      {"last byte missing", std::vector<uint8_t>(real.begin(), real.end() - 1), 0, "damaged font file "},
      {"table past the end", with([&](auto& b) { set32(b, 12 + 8, uint32_t(real.size() + 16)); }), 0,
       "damaged font file "},
      {"table longer than the file", with([&](auto& b) { set32(b, 12 + 12, 0x7FFFFFFF); }), 0, "damaged font file "},
      {"no tables", with([&](auto& b) { b[4] = b[5] = 0; }), 0, "unsupported font file "},
      {"negative face", real, -1, "damaged font file "},
      {"collection face past its offsets", collection(1, 1), 3, "damaged font file "},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The case name becomes the file name, so the path expected at the end of the message differs
    // per case. An empty file is reported as unreadable, just like the missing one after the loop,
    // while a table count of zero has a message of its own.
    const std::string path = dir.file(std::string(c.what) + ".ttf");
    assets_test::writeAll(path, c.bytes);
    std::string error;
    EXPECT_FALSE(assets::loadFont({"x", "Regular", path, c.face, false}, &error));
    EXPECT_EQ(error, c.message + path);
  }
  std::string error;
  EXPECT_FALSE(assets::loadFont({"x", "Regular", dir.file("missing.ttf"), 0, false}, &error));
  EXPECT_EQ(error, "can't read " + dir.file("missing.ttf"));
}

// Bytes overwritten inside the tables a glyph reader walks: a font that still
// loads must answer every glyph question without reading outside its file
// (the sanitizer builds catch any stray read).
void corruptAndDraw(const std::string& source, uint32_t seed) {
  const std::vector<uint8_t> real = assets_test::readAll(source);
  ASSERT_GT(real.size(), 1000u);
  TempDir dir;
  // A fixed seed makes the damage the same on each run, so a failing round can be reproduced.
  uint32_t state = seed;
  auto next = [&] {
    // A linear congruential step that relies on unsigned wrap-around. The low bits of such a
    // sequence repeat quickly, the lowest simply alternating, so they are shifted out before
    // callers use next() & 1 or a remainder. The result has 24 bits.
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  int loaded = 0;
  for (int round = 0; round < 60; ++round) {
    std::vector<uint8_t> b = real;
    const int flips = 1 + int(next() % 24);
    for (int i = 0; i < flips; ++i) {
      // Half the hits land in the directory and table heads, half anywhere.
      const size_t at = (next() & 1) ? next() % std::min<size_t>(b.size(), 4096) : next() % b.size();
      b[at] = uint8_t(next());
    }
    std::string name = "f";
    name += std::to_string(round);
    name += ".font.ttf";
    const std::string path = dir.file(name);
    assets_test::writeAll(path, b);
    std::string error;
    assets::FontPtr font = assets::loadFont({"x", "Regular", path, 0, false}, &error);
    // Refusing a damaged file is a valid outcome, but it must come with a message.
    if (!font) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    ++loaded;
    assets::GlyphBitmap bmp;
    std::string commands;
    std::vector<int32_t> points;
    int32_t advance = 0;
    // The last two code points lie outside Latin text, and 0x10000 is the first that doesn't fit
    // in 16 bits. Results are not compared, since a damaged font may answer anything; the buffers
    // are reused from one glyph to the next.
    for (uint32_t cp : {32u, 65u, 66u, 103u, 0x263Au, 0x10000u}) {
      (void)font->advance(cp);
      (void)font->hasGlyph(cp);
      font->glyphBitmap(cp, 48, 0.25, 0.5, bmp);
      (void)font->glyphOutline(cp, commands, points, advance);
    }
  }
  // Without this the test could pass with all 60 files refused and not one glyph read.
  EXPECT_GT(loaded, 0);
}

TEST(FontLoad, CorruptedTrueTypeTablesNeverReadOutsideTheFile) { corruptAndDraw(assets_test::kTrueTypeFont, 7); }
// The damaged copies are written under a .ttf name, and at least one has to load, so CFF outlines
// must be accepted whatever the extension says.
TEST(FontLoad, CorruptedCffTablesNeverReadOutsideTheFile) {
  corruptAndDraw(VELLORA_SUITE_FONTS_DIR "/VelloraNeat.otf", 11);
}

TEST(FontLoad, MetricsAdvancesAndGlyphs) {
  std::string error;
  assets::FontPtr font = assets::loadFont({"DejaVu Sans", "Book", assets_test::kTrueTypeFont, 0, false}, &error);
  ASSERT_TRUE(font) << error;
  const assets::FontMetrics m = font->metrics();
  EXPECT_EQ(m.unitsPerEm, 2048);
  EXPECT_GT(m.ascent, 0.7);
  // Descent is expected as a positive number although it lies below the baseline; bmp.top further
  // down is negative above it.
  EXPECT_GT(m.descent, 0.1);
  EXPECT_GT(font->advance('W'), font->advance('i'));
  EXPECT_TRUE(font->hasGlyph(32));
  EXPECT_TRUE(font->hasGlyph('A'));
  EXPECT_FALSE(font->hasGlyph(0xE123));
  assets::GlyphBitmap bmp;
  // A space has a glyph but no picture: callers must be ready for a bitmap of zero width and
  // height even where hasGlyph is true.
  font->glyphBitmap(' ', 40, 0, 0, bmp);
  EXPECT_EQ(bmp.width, 0);
  EXPECT_EQ(bmp.height, 0);
  font->glyphBitmap('A', 40, 0.5, 0, bmp);
  EXPECT_GT(bmp.width, 20);
  EXPECT_LT(bmp.top, -20);  // rises above the baseline
  // One coverage byte per pixel, with no padding at the end of a row.
  EXPECT_EQ(bmp.pixels.size(), size_t(bmp.width) * bmp.height);
  int inked = 0;
  for (uint8_t p : bmp.pixels) inked += p > 128;
  EXPECT_GT(inked, 50);
}

// Points each command carries, and whether every contour opens with "M",
// closes with "Z" and leaves its closing line to the "Z".
int outlinePointsOf(const std::string& commands, const std::vector<int32_t>& points, bool& wellFormed) {
  // While the loop runs, n is the number of points used by the commands before i, and start is the
  // index of the current contour's first point. M sets start before its own point is counted.
  int n = 0;
  size_t start = 0;
  wellFormed = commands.empty() || (commands.front() == 'M' && commands.back() == 'Z');
  for (size_t i = 0; i < commands.size(); ++i) {
    const char c = commands[i];
    if (c == 'M') start = size_t(n);
    // A line that returns to the start just before Z would draw the closing edge twice. For
    // "MLLLZ" n is 4 at the Z, so points[6] and points[7] are compared with points[0] and
    // points[1]. The size test comes first to keep those reads inside the array.
    if (c == 'Z' && i > 0 && commands[i - 1] == 'L' && points.size() >= 2 * size_t(n) &&
        points[2 * (n - 1)] == points[2 * start] && points[2 * (n - 1) + 1] == points[2 * start + 1])
      wellFormed = false;
    if (c == 'Z' && i + 1 < commands.size() && commands[i + 1] != 'M') wellFormed = false;
    // A quadratic curve carries a control point and an end point, a cubic two controls and an end,
    // and Z none.
    n += c == 'M' || c == 'L' ? 1 : c == 'Q' ? 2 : c == 'C' ? 3 : 0;
  }
  return n;
}

TEST(FontLoad, GlyphOutlinesAsCommands) {
  const struct {
    const char* path;
    uint32_t code;
    bool found;
    const char* commandsLike;  // the letters the outline may use
    int32_t advance;           // font units, 0: not compared
  } cases[] = {
      {assets_test::kTrueTypeFont, '!', true, "MLZ", 821},  // straight contours only
      {assets_test::kTrueTypeFont, 'O', true, "MQZ", 0},    // TrueType curves stay quadratic
      {assets_test::kTrueTypeFont, ' ', true, "", 651},
      {assets_test::kTrueTypeFont, 0xE123, false, "", 0},
      {VELLORA_SUITE_FONTS_DIR "/VelloraNeat.otf", 'O', true, "MCLZ", 0},  // CFF curves are cubic
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.code));
    std::string error;
    assets::FontPtr font = assets::loadFont({"x", "Regular", c.path, 0, false}, &error);
    ASSERT_TRUE(font) << error;
    // The outputs start with leftovers, so a call that appended instead of replacing would fail
    // the letter and point count checks.
    std::string commands = "stale";
    std::vector<int32_t> points = {1, 2};
    int32_t advance = -1;
    ASSERT_EQ(font->glyphOutline(c.code, commands, points, advance), c.found);
    if (!c.found) continue;
    if (c.advance) {
      EXPECT_EQ(advance, c.advance);
    }
    // With an empty set of allowed letters any command at all fails, which is how the space is
    // required to have no outline.
    EXPECT_EQ(commands.find_first_not_of(c.commandsLike), std::string::npos) << commands;
    // The second allowed letter must really occur: L for '!', Q for the TrueType 'O' and C for the
    // CFF one. An outline flattened to lines would otherwise pass in the CFF row.
    if (*c.commandsLike) {
      EXPECT_NE(commands.find(c.commandsLike[1]), std::string::npos) << commands;
    }
    bool wellFormed = false;
    // Coordinates are stored as x, y pairs, so "MLLLZ" with its 4 points needs 8 numbers.
    EXPECT_EQ(size_t(2 * outlinePointsOf(commands, points, wellFormed)), points.size());
    EXPECT_TRUE(wellFormed) << commands;
  }
}

TEST(FontLoad, ZeroUnitsPerEmReadsAsAThousand) {
  std::vector<uint8_t> b = assets_test::readAll(assets_test::kTrueTypeFont);
  const size_t tables = size_t(b[4]) << 8 | b[5];
  for (size_t i = 0; i < tables; ++i) {
    const uint8_t* r = b.data() + 12 + 16 * i;
    if (std::memcmp(r, "head", 4) != 0) continue;
    // Bytes 8 to 11 of a directory record give the table's place in the file, and units per em
    // sits 18 bytes into "head". The record's checksum is left as it was, so loading must not
    // depend on it.
    const size_t at = size_t(r[8]) << 24 | size_t(r[9]) << 16 | size_t(r[10]) << 8 | r[11];
    b[at + 18] = b[at + 19] = 0;
  }
  TempDir dir;
  assets_test::writeAll(dir.file("zero.ttf"), b);
  std::string error;
  assets::FontPtr font = assets::loadFont({"x", "Regular", dir.file("zero.ttf"), 0, false}, &error);
  ASSERT_TRUE(font) << error;
  EXPECT_EQ(font->metrics().unitsPerEm, 1000);
}

TEST(FontLoad, SharedWhileHeldAndReadAgainAfter) {
  const FontEntry entry{"DejaVu Sans", "Book", assets_test::kTrueTypeFont, 0, false};
  assets::FontPtr a = assets::loadFont(entry);
  assets::FontPtr b = assets::loadFont(entry);
  ASSERT_TRUE(a);
  EXPECT_EQ(a.get(), b.get());
  // Watches the font without owning it. It can only expire after both resets if the loader itself
  // keeps no owning reference; the load at the end then has to read the file again.
  std::weak_ptr<const assets::VtGlyphFont> weak = a;
  a.reset();
  b.reset();
  EXPECT_TRUE(weak.expired());
  EXPECT_TRUE(assets::loadFont(entry));
}

TEST(Utf8, DecodesAndEncodesByTheRules) {
  // "A\xFF" and "B" are separate literals because a hex escape takes all the hex digits that
  // follow, B included. As a worked row, E2 82 AC gives 2 << 12 | 2 << 6 | 0x2C = 0x20AC.
  const struct {
    std::string bytes;
    std::vector<uint32_t> points;
  } cases[] = {
      {"A\xC3\xA9", {0x41, 0xE9}},
      {"\xE2\x82", {}},                      // a cut sequence: both bytes skipped
      {"A\xFF" "B", {0x41, 0x42}},           // a stray byte is skipped
      {"\x80Z", {0x5A}},                     // so is a lone continuation byte
      {"\xF0\x9F\x98\x80", {0x1F600}},
      {"\xE2\x82\xAC!", {0x20AC, 0x21}},
  };
  for (const auto& c : cases) EXPECT_EQ(assets::decodeUtf8(c.bytes), c.points);
  std::string out;
  // One code point for each encoded length, appended to the same string: 1 + 2 + 3 + 4 bytes.
  for (uint32_t cp : {0x41u, 0xE9u, 0x20ACu, 0x1F600u}) assets::appendUtf8(out, cp);
  EXPECT_EQ(out, "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
  EXPECT_EQ(assets::readBe32({1, 2, 3, 4}, 0), 0x01020304u);
  // Four bytes from offset 1 would run past the end, and the answer is 0. A caller can't tell that
  // from a stored zero.
  EXPECT_EQ(assets::readBe32({1, 2, 3, 4}, 1), 0u);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
