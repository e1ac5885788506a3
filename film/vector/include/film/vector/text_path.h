#pragma once
// Text as vector outlines in the built-in lettering: kind 0 default, 1 hand,
// 2 round, 3 display (see fontKindByName). No font file is read.
#include <cstdint>
#include <limits>
#include <memory>
#include <string_view>

#include "film/vector/path.h"

namespace sl {

// A laid-out block of text, its top left at (0, 0), y down.
struct TextShape {
  std::shared_ptr<Path> path;
  bool handDrawn = false;   // kind 1: the outlines are strokes, not fills
  double strokeWidth = 0;   // the pen for the hand outlines: 0.1 x size
  double width = 0;         // the widest line
  double height = 0;        // (lines - 1) x line advance + size
  std::int32_t lineCount = 0;
};

// The text (UTF-8) in lines split at line feeds, each line's baseline one
// size below its top. align < 0 left, 0 centre, > 0 right; capitals draws
// lower-case letters as capitals (the hand always does); lineGap is in
// sizes.
TextShape buildTextPath(std::string_view text, int kind, double size, std::int32_t align = -1,
                        bool capitals = false, double lineGap = 0);

// The widest line's width, as buildTextPath would give it.
double measureTextWidth(std::string_view text, int kind, double size, bool capitals = false);

// The most points buildTextPath can put into the path for the text, in any
// kind, size or alignment, with or without capitals; counted from the glyph
// tables, without building an outline. A budget can refuse a text with it
// before lettering it: the count stops soon after it passes stopAbove.
std::uint64_t textOutlinePoints(std::string_view text,
                                std::uint64_t stopAbove = std::numeric_limits<std::uint64_t>::max());

// The characters (code points, line feeds included) and the lines of a
// text as the lettering reads it: UTF-8 without validation, split at line
// feeds.
std::uint64_t textCharacters(std::string_view text);
std::uint64_t textLines(std::string_view text);

}  // namespace sl
