// Code point maps of the compiled-in outline fonts, built once on first use.
#include <unordered_map>

#include "film/vector/glyph_font.h"
#include "lettering_fonts.h"

namespace sl {
namespace {

using GlyphMap = std::unordered_map<std::uint32_t, std::int32_t>;

// Later records win: the tables hold U+00D7 twice.
GlyphMap buildMap(const GlyphFont& font) {
  GlyphMap map;
  map.reserve(std::size_t(font.glyphCount));
  for (std::int32_t i = 0; i < font.glyphCount; ++i) map[std::uint32_t(font.glyphs[i].code)] = i;
  return map;
}

// The map of a compiled-in font; none for any other.
const GlyphMap* mapOf(const GlyphFont& font) {
  // Function-local statics: each built once under the compiler's guard.
  if (&font == &lettering::kDefaultFont) {
    static const GlyphMap map = buildMap(lettering::kDefaultFont);
    return &map;
  }
  if (&font == &lettering::kRoundFont) {
    static const GlyphMap map = buildMap(lettering::kRoundFont);
    return &map;
  }
  if (&font == &lettering::kDisplayFont) {
    static const GlyphMap map = buildMap(lettering::kDisplayFont);
    return &map;
  }
  return nullptr;
}

}  // namespace

const GlyphFont& outlineFont(int kind) {
  if (kind == 2) return lettering::kRoundFont;
  if (kind == 3) return lettering::kDisplayFont;
  return lettering::kDefaultFont;
}

const GlyphRecord* findGlyph(const GlyphFont& font, std::uint32_t code) {
  if (const GlyphMap* map = mapOf(font)) {
    const auto it = map->find(code);
    return it == map->end() ? nullptr : &font.glyphs[it->second];
  }
  for (std::int32_t i = font.glyphCount - 1; i >= 0; --i)
    if (std::uint32_t(font.glyphs[i].code) == code) return &font.glyphs[i];
  return nullptr;
}

}  // namespace sl
