#pragma once
// The steps under buildTextPath, for the painter's reveals and the tests.
// Each line function appends the line's outlines to path (when given) from
// pen x penX on the baseline y and returns the line's width; with no path it
// only measures.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "film/vector/glyph_font.h"
#include "film/vector/path.h"

namespace sl {

using TextLine = std::vector<std::uint32_t>;

// Code points, decoded as UTF-8 without validation, in lines split at line
// feeds (dropped); at least one line. Carriage returns stay.
std::vector<TextLine> splitTextLines(std::string_view text);

// The lettering kind the outline layout of this thread uses: 2, 3, or 0 for
// any other (the hand included).
int threadLetteringKind();
void setThreadLetteringKind(int kind);

// One line in the outline fonts of the thread's kind.
double layoutGlyphLine(std::span<const std::uint32_t> line, double size, bool capitals, Path* path, double penX,
                       double baseline);
// One line in one outline font; a code point the font lacks draws its "?"
// (U+2248 its "~" twice when it has one).
double layoutFontRun(const GlyphFont& font, std::span<const std::uint32_t> line, double size, Path* path,
                     double penX, double baseline);
// One line in the hand font; lineNumber (from 1) varies the letters' tilt,
// lift and stretch.
double layoutHandLine(std::span<const std::uint32_t> line, double size, int lineNumber, Path* path, double penX,
                      double baseline);

}  // namespace sl
