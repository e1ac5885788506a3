#pragma once
// TrueType and OpenType font files: the names of their faces, one face
// loaded and shared per process, and its glyphs. Faces are read by FreeType,
// which checks what it reads; a damaged file gives a message, never a crash.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/file_read.h"

namespace platform {
class GlyphFace;
}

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
  VtGlyphFont();
  ~VtGlyphFont();
  VtGlyphFont(const VtGlyphFont&) = delete;
  VtGlyphFont& operator=(const VtGlyphFont&) = delete;

  double advance(uint32_t codePoint) const;  // em units
  bool hasGlyph(uint32_t codePoint) const;
  FontMetrics metrics() const;
  void glyphBitmap(uint32_t codePoint, double pixelsPerEm, double shiftX, double shiftY, GlyphBitmap& out) const;
  // The code point's glyph outline in font units (unitsPerEm), y up, as
  // commands "M", "L", "Q", "C", "Z" and their points as x, y pairs (see
  // platform::GlyphFace::outlineCommands), replacing what they held, with its
  // advance in font units. False when the face maps no glyph to the code
  // point or the glyph cannot be read; a space gives true and no commands.
  bool glyphOutline(uint32_t codePoint, std::string& commands, std::vector<int32_t>& points,
                    int32_t& advanceUnits) const;

  std::vector<uint8_t> bytes;  // the whole file, never changed once loaded
  float scale = 1;
  double ascent = 0.8, descent = 0.2, lineGap = 0;
  int32_t unitsPerEm = 1000;
  int32_t faceIndex = 0;

  // FreeType faces over bytes, one per thread drawing at the same moment: a
  // FreeType face serves one thread at a time. Idle ones wait here.
  struct Faces {
    std::mutex mutex;
    std::vector<std::unique_ptr<platform::GlyphFace>> idle;
  };
  mutable Faces faces;
};

using FontPtr = std::shared_ptr<const VtGlyphFont>;

// Appends one entry per readable face of a .ttf/.otf/.ttc/.otc file.
void probeFontFile(const std::string& path, bool suiteFont, std::vector<FontEntry>& list);
// Family and style of the face whose table directory starts at dirOffset.
bool readFontNames(const platform::RegularFile& file, uint32_t dirOffset, std::string& family, std::string& style);
// The same from a name table's bytes (the rules of readFontNames).
bool namesFromNameTable(const uint8_t* table, size_t length, std::string& family, std::string& style);
// None on failure with "can't read ", "damaged font file " or
// "unsupported font file " and the path in error.
FontPtr loadFont(const FontEntry& entry, std::string* error = nullptr);
// One face of a font file's bytes, uncached; on failure none, and in error
// the message's first words ("damaged font file ", "unsupported font file ",
// "can't read " when memory runs out).
std::shared_ptr<VtGlyphFont> fontFromBytes(std::vector<uint8_t> bytes, int32_t faceIndex, std::string* error = nullptr);

std::vector<uint32_t> decodeUtf8(const std::string& text);
void appendUtf8(std::string& text, uint32_t codePoint);

uint32_t readBe32(const std::vector<uint8_t>& bytes, size_t index);
// 1 byte to 200 MiB of a regular file, every byte read (no more than its
// size when opened).
bool readFileBytes(const std::string& path, std::vector<uint8_t>& bytes);
// Exactly count bytes from offset, all within the file's size.
bool readFileAt(const platform::RegularFile& file, uint64_t offset, size_t count, std::vector<uint8_t>& bytes);

// The table directory of the face at faceOffset and every table it names lie
// inside the file.
bool fontTablesInBounds(const std::vector<uint8_t>& bytes, int32_t faceOffset);
// Where a face's table directory starts: 0 for a single font's face 0, the
// collection's entry for a face of a .ttc; -1 when there is no such face.
int64_t fontFaceOffset(const std::vector<uint8_t>& bytes, int32_t faceIndex);

}  // namespace assets
