#pragma once
// The built-in single-stroke capitals: each character a few pen lines on a
// grid 6 units wide and 10 high, laid out into polylines for drawings'
// "kit" lettering and the stamp picture.
#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace deduv {

using LetterStroke = std::vector<std::array<double, 2>>;  // (x, y), y up

// Character (one byte, capitals only) to its glyph description: points
// "x,y", arcs "a:cx,cy,rx,ry,from,to" (degrees) and "|" between pen lines.
// Built once, never changed.
const std::map<char, std::string>& kitGlyphTable();

// A glyph description's polylines in glyph units. Unreadable tokens are
// passed over; missing arc numbers count as 0.
std::vector<LetterStroke> parseGlyphStrokes(std::string_view glyph);

// The text lettered with capitals capHeight high, lines split at line feeds
// 1.6 cap heights apart, the block centred on y = 0 and each line centred
// on x = 0 (or starting at 0 when leftAligned). Bytes without a glyph add
// nothing.
std::vector<LetterStroke> kitLetteringStrokes(const std::string& text, double capHeight, bool leftAligned);

}  // namespace deduv
