#pragma once
// TrueType and OpenType font files: the names of their faces, one face
// loaded and shared per process, and its glyphs. Every read of a font file is
// bounds-checked first; a damaged file gives a message, never a crash.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <stb_truetype.h>

namespace assets {

// One listed face.
struct FontEntry {
  std::string family;
  std::string style;  // "Regular" when the font names none
  std::string path;   // as found, case kept
  int32_t faceIndex = 0;
  bool suiteFont = false;
};

struct FontMetrics {
  double ascent = 0.8, descent = 0.2, lineGap = 0;  // em units
  int32_t unitsPerEm = 1000;
};

struct GlyphBitmap {
  int32_t width = 0, height = 0;
  int32_t left = 0, top = 0;    // from the pen and the baseline, rows down
  std::vector<uint8_t> pixels;  // width x height coverage, top row first
};

// A loaded face: immutable, shared by any number of threads.
class VtGlyphFont {
 public:
  double advance(uint32_t codePoint) const;  // em units
  bool hasGlyph(uint32_t codePoint) const;
  FontMetrics metrics() const;
  void glyphBitmap(uint32_t codePoint, double pixelsPerEm, double shiftX, double shiftY, GlyphBitmap& out) const;

  std::vector<uint8_t> bytes;
  stbtt_fontinfo info{};
  float scale = 1;
  double ascent = 0.8, descent = 0.2, lineGap = 0;
  int32_t unitsPerEm = 1000;
  int32_t faceOffset = 0;
  uint32_t hheaOffset = 0, hmtxOffset = 0, hmtxLength = 0, glyfLength = 0;
  uint16_t longMetrics = 0;
};

using FontPtr = std::shared_ptr<const VtGlyphFont>;

// Appends one entry per readable face of a .ttf/.otf/.ttc/.otc file.
void probeFontFile(const std::string& path, bool suiteFont, std::vector<FontEntry>& list);
// Family and style of the face whose table directory starts at dirOffset.
bool readFontNames(std::FILE* file, uint32_t dirOffset, std::string& family, std::string& style);
// The same from a name table's bytes (the rules of readFontNames).
bool namesFromNameTable(const uint8_t* table, size_t length, std::string& family, std::string& style);
// None on failure with "can't read ", "damaged font file " or
// "unsupported font file " and the path in error.
FontPtr loadFont(const FontEntry& entry, std::string* error = nullptr);

std::vector<uint32_t> decodeUtf8(const std::string& text);
void appendUtf8(std::string& text, uint32_t codePoint);

uint32_t readBe32(const std::vector<uint8_t>& bytes, size_t index);
// 1 byte to 200 MiB, every byte read.
bool readFileBytes(const std::string& path, std::vector<uint8_t>& bytes);
bool readFileAt(std::FILE* file, uint64_t offset, size_t count, std::vector<uint8_t>& bytes);
std::FILE* openFileUtf8(const std::string& path);

// Whether the font's own tables can be walked by stb_truetype without
// reading outside the buffer (checked by loadFont before stbtt_InitFont).
bool fontTablesInBounds(const std::vector<uint8_t>& bytes, int32_t faceOffset);

}  // namespace assets
