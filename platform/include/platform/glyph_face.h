#pragma once
// One face of a TrueType or OpenType font, read by FreeType from bytes the
// caller owns and keeps unchanged while the face lives. FreeType objects are
// not thread-safe, so a face belongs to one thread at a time; every face has
// its own FreeType library, so two faces never share state.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class GlyphFace {
 public:
  enum class Open {
    Ok,
    NotAFont,     // no font format recognised, or not an sfnt font
    Damaged,      // recognised, but its tables could not be read
    Unsupported,  // readable, but without a Unicode map or outlines
    OutOfMemory,
  };

  // The vertical metrics and counts of the head and hhea tables, as stored.
  struct Tables {
    uint16_t unitsPerEm = 0;
    int16_t ascender = 0, descender = 0, lineGap = 0;
    uint16_t longMetrics = 0;
  };

  // A glyph outline's box in font units, every point counted (on and off the curve).
  struct Box {
    int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  };

  // None when the face cannot be used; why says which way.
  static std::unique_ptr<GlyphFace> open(const uint8_t* data, size_t size, int32_t faceIndex, Open* why);
  ~GlyphFace();
  GlyphFace(const GlyphFace&) = delete;
  GlyphFace& operator=(const GlyphFace&) = delete;

  const Tables& tables() const;
  // The glyph the Unicode map gives the code point; 0 (the missing glyph) when none.
  uint32_t glyphIndex(uint32_t codePoint);
  // The glyph's hmtx advance width in font units (the last long metric past
  // the long metrics); false when it cannot be read.
  bool advance(uint32_t glyph, uint32_t& units);

  // Loads the glyph's outline, unscaled and unhinted; false when the glyph
  // cannot be read. The calls below work on the loaded outline.
  bool loadOutline(uint32_t glyph);
  int32_t outlinePoints() const;
  Box outlineBox() const;
  // The loaded outline in font units, y up, as drawing commands: "M" (one
  // point), "L" (one), "Q" (control, end), "C" (two controls, end) and "Z"
  // ending each contour, whose closing line is left to the "Z". Points are
  // appended as x, y pairs. False, with nothing appended, when no outline is
  // loaded or it cannot be walked.
  bool outlineCommands(std::string& commands, std::vector<int32_t>& points) const;
  // Anti-aliased coverage of the loaded outline scaled by `scale` pixels per
  // font unit, its origin at (originX, originY) pixels from the bitmap's
  // top-left corner (y down), into width x height bytes (rows `stride`
  // apart, top row first, cleared first). Consumes the loaded outline.
  bool renderOutline(double scale, double originX, double originY, uint8_t* pixels, int32_t width, int32_t height,
                     int32_t stride);

  // The bytes of the table with this tag ("GPOS"), empty when absent or unreadable.
  std::vector<uint8_t> table(const char tag[4]);
  // The kern table's horizontal adjustment of a pair, font units.
  int32_t kernTableAdjustment(uint32_t left, uint32_t right);

 private:
  GlyphFace();
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace platform
