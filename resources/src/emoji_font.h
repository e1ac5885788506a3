#pragma once
// The colour emoji font the Starter set and the library are rendered from:
// glyphs found by code point or by the font's ligatures (skin tones, joined
// sequences, flags), read as straight-alpha RGBA bitmaps through FreeType.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace resgen {

// Where the emoji font and the files that name and license it lie; each can
// be moved by an environment variable for a test or another system.
std::string emojiFontPath();       // VELLORA_EMOJI_FONT
std::string emojiTestDataPath();   // VELLORA_EMOJI_TEST_DATA
std::string emojiFontCopyright();  // VELLORA_EMOJI_FONT_COPYRIGHT

struct EmojiBitmap {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // straight alpha, rows top first
};

class EmojiFont {
 public:
  // The process's font, opened on first use; null (with why) when it cannot be read.
  static const EmojiFont* shared(std::string* why = nullptr);
  ~EmojiFont();

  // The glyph of a code point sequence (FE0F ignored), or 0.
  uint32_t glyphFor(const std::vector<uint32_t>& codepoints) const;
  // The glyph's colour bitmap; empty when it has none. Thread-safe.
  EmojiBitmap bitmap(uint32_t glyph) const;

  struct Impl;

 private:
  explicit EmojiFont(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace resgen
