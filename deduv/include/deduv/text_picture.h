#pragma once
// One-line labels drawn from the bitmap glyph fonts into pictures, cached
// process-wide.
#include <string>

#include "deduv/glyph_font.h"
#include "deduv/picture.h"

namespace deduv {

inline constexpr int kTextPictureMaxWidth = 16384;
inline constexpr int kTextPictureMaxHeight = 4096;

// size: height of a capital letter in pixels; red, green, blue in 0..1.
// Empty when the text is empty, no font is usable or the picture would pass
// the size limits. Same arguments give the same picture object while cached.
PicturePtr makeTextPicture(const std::string& text, double size, double red, double green, double blue,
                           int fontKind);

// The cache key: "%.2f|%.3f|%.3f|%.3f|%d|" of size, colour and kind, then the text.
std::string textPictureKey(const std::string& text, double size, double red, double green, double blue,
                           int fontKind);

// makeTextPicture's drawing with one given font, uncached.
PicturePtr drawTextPicture(const BitmapFont& font, const std::string& text, double size, double red, double green,
                           double blue);

}  // namespace deduv
