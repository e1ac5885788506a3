#pragma once
// The lettering's compiled-in glyphs: three outline fonts (kinds 0 default,
// 2 round, 3 display), generated at build time from Debian's TrueType faces,
// and the hand font (kind 1) of single strokes written as path data. Every
// lookup table is built once, on first use, and only read afterwards.
#include <cstdint>
#include <vector>

#include "film/vector/path.h"

namespace sl {

// One glyph of an outline font: its commands are
// commands[firstCommand .. firstCommand + commandCount), reading points from
// points[firstPoint] on ("M" and "L" one, "Q" two, "C" three, "Z" none).
struct GlyphRecord {
  std::int32_t code = 0;
  std::int32_t advance = 0;  // font units
  std::int32_t firstCommand = 0;
  std::int32_t commandCount = 0;
  std::int32_t firstPoint = 0;
};

// Points are x, y pairs of font units, y up, the baseline at y = 0.
struct GlyphFont {
  const GlyphRecord* glyphs = nullptr;
  std::int32_t glyphCount = 0;
  const char* commands = nullptr;
  std::int32_t commandLength = 0;
  const std::int16_t* points = nullptr;
  std::int32_t pointCount = 0;  // pairs
  std::int32_t unitsPerEm = 1;
};

// A hand glyph in glyph units: a box 10 high, y down, the top at 0, the
// baseline at 10, x from 0 to the advance. The outline is open strokes.
struct HandGlyph {
  std::uint32_t code = 0;
  double advance = 0;
  const char* outline = "";
  Path path;  // the outline read once
};

// The outline font of a lettering kind: 2 round, 3 display, any other the
// default font.
const GlyphFont& outlineFont(int kind);
// The font's record for the code point (the later one when it has two), or
// none.
const GlyphRecord* findGlyph(const GlyphFont& font, std::uint32_t code);

// The 75 hand glyphs, their outlines read.
const std::vector<HandGlyph>& handGlyphs();
const HandGlyph* findHandGlyph(std::uint32_t code);

}  // namespace sl
