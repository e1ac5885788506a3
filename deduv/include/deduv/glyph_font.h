#pragma once
// Pre-rendered bitmap glyph fonts for short labels: a grey coverage atlas and
// a text description of metrics, glyph boxes and kerning, read from the
// "font" folder beside the asset root.
#include <array>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

namespace deduv {

inline constexpr int kBitmapFontCount = 3;  // 0 "glyphs", 1 "glyphs-sans", 2 "glyphs-mono"

struct GlyphRecord {
  int32_t atlasX = 0, atlasY = 0, width = 0, height = 0;
  int32_t offsetX = 0, offsetY = 0;  // top-left corner from the pen, y down from the baseline
  float advance = 0;                 // atlas pixels
  bool present = false;
};

struct BitmapFont {
  bool valid = false;
  int32_t em = 0, ascent = 0, descent = 0, cap = 0;
  int32_t atlasWidth = 0, atlasHeight = 0;
  std::vector<uint8_t> atlas;  // grey levels, top row first
  std::array<GlyphRecord, 128> glyphs{};
  std::map<int32_t, float> kerning;  // first * 128 + second -> extra advance
};

// "glyphs", "glyphs-sans" or "glyphs-mono"; kinds out of range mean 0.
const char* bitmapFontName(int kind);

// The process-wide font of that kind (out of range: 0), loaded on first use.
const BitmapFont& bitmapFont(int kind);

// Reads the kind's atlas and description from the font folder beside the asset root.
void loadBitmapFont(BitmapFont& font, int kind);

// The reader behind loadBitmapFont. Returns the problems met (lines dropped,
// files missing); font.valid says whether the font is usable.
std::vector<std::string> loadBitmapFontFiles(BitmapFont& font, const std::string& atlasPath,
                                             const std::string& descriptionPath);

// The description half of that reader, against the atlas size already in
// font; name is only for the messages.
std::vector<std::string> readBitmapFontDescription(BitmapFont& font, std::istream& in, const std::string& name);

}  // namespace deduv
