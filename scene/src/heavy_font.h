#pragma once
// The solid lettering's outline font, compiled in: printable ASCII 32..126,
// integer units with the capital height 1490, y up, baseline 0. The tables
// are generated at build time (scene/tools/heavy_font_gen.cpp).
#include <cstddef>
#include <cstdint>

namespace deduv::heavy_font {

inline constexpr int kFirstByte = 32, kLastByte = 126;
inline constexpr double kCapHeight = 1490;
inline constexpr double kLetterSpacing = 61.44;

struct Glyph {
  int16_t advance;
  int16_t contours;
  int32_t firstContour;  // into kContourSizes
};

extern const Glyph kGlyphs[kLastByte - kFirstByte + 1];
extern const int16_t kContourSizes[];  // points of each contour, in order
extern const int16_t kPoints[];        // x, y pairs of every contour in order
extern const std::size_t kContourCount;
extern const std::size_t kPointCount;

}  // namespace deduv::heavy_font
