#pragma once
// The bitmap glyph fonts the renderer draws short labels with, in
// Resources/font/: NAME.png, an 8-bit grey coverage atlas (255 = ink), and
// NAME.txt, the metrics, glyph boxes and kerning in atlas pixels. Rasterised
// at build time from free fonts that Debian packages install.

#include <string>
#include <vector>

#include "field.h"
#include "registry.h"

namespace resgen {

inline constexpr const char* kGlyphFontFolder = "font";

struct GlyphFontSpec {
    const char* name;      // file name without extension; the renderer's font kind order
    const char* fontFile;  // where the Debian package installs the outline font
    const char* package;   // that package
    int capHeight;         // height of "H" in atlas pixels
};

// glyphs (handwriting-like default), glyphs-sans, glyphs-mono.
const std::vector<GlyphFontSpec>& glyphFontTable();

struct GlyphFontFiles {
    GreyImage atlas;          // top row first
    std::string description;  // the NAME.txt text
    std::string error;        // set (and the rest empty) when the font could not be made
};

// Rasterises printable ASCII (32..126) of spec.fontFile, or of fontFile when given.
GlyphFontFiles makeGlyphFont(const GlyphFontSpec& spec, const std::string& fontFile = {});

void addGlyphFontJobs(std::vector<Job>& jobs);

}  // namespace resgen
