#pragma once
// A Debian outline font as the generator rasterises it: glyph boxes in font
// units, coverage bitmaps at a scale, advances and pair kerning, through
// FreeType. One thread at a time per OutlineFont.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/glyph_face.h"

namespace resgen {

// A glyph's pixel box at a scale: the outline's box scaled, floored and
// ceiled outwards, y down from the baseline.
struct PixelBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

class OutlineFont {
public:
    // Reads face 0 of the file; false (and nothing usable) when it is missing or unreadable.
    bool open(const std::string& path);
    bool ok() const { return face_ != nullptr; }

    int unitsPerEm() const;
    uint32_t glyph(uint32_t codePoint) const;
    // The outline's box in font units (x0, y0 bottom-left; x1, y1 top-right);
    // false when the glyph has no outline points.
    bool box(uint32_t glyph, int& x0, int& y0, int& x1, int& y1) const;
    PixelBox pixelBox(uint32_t glyph, float scale) const;
    int advance(uint32_t glyph) const;  // font units
    // GPOS pair adjustment when the font has GPOS, else its kern table; font units.
    int kerning(uint32_t left, uint32_t right) const;
    // Coverage of the glyph at scale into the w x h bytes at pixels (rows
    // stride apart), whose top-left pixel is (x0, y0) of the glyph's PixelBox.
    void rasterise(uint32_t glyph, float scale, const PixelBox& box, uint8_t* pixels, int stride) const;

private:
    std::vector<uint8_t> bytes_;
    std::unique_ptr<platform::GlyphFace> face_;
    std::vector<uint8_t> gpos_;
};

// The horizontal advance adjustment of a glyph pair from a GPOS table's pair
// adjustment lookups (x advance of the first glyph only), 0 when none applies.
int gposPairAdvance(const std::vector<uint8_t>& gpos, uint32_t left, uint32_t right);

}  // namespace resgen
