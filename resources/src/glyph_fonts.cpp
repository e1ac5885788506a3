#include "glyph_fonts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "outline_font.h"

namespace resgen {

const std::vector<GlyphFontSpec>& glyphFontTable() {
    static const std::vector<GlyphFontSpec> table = {
        {"glyphs", "/usr/share/fonts/opentype/comic-neue/ComicNeue-Bold.otf", "fonts-comic-neue", 48},
        {"glyphs-sans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "fonts-dejavu-core", 48},
        {"glyphs-mono", "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", "fonts-dejavu-core", 48},
    };
    return table;
}

namespace {

constexpr int kFirstCode = 32;
constexpr int kLastCode = 126;
constexpr int kAtlasWidth = 1024;
// Empty texels between boxes and along the atlas edge, so no box reads a
// neighbour's ink.
constexpr int kGap = 2;

struct Placed {
    int code = 0;
    uint32_t glyph = 0;
    int x = 0, y = 0, w = 0, h = 0;
    int offX = 0, offY = 0;
    float advance = 0;
};

std::string format(const char* fmt, auto... args) {
    char buf[256];
    const int n = std::snprintf(buf, sizeof buf, fmt, args...);
    return std::string(buf, n > 0 ? std::min<size_t>(size_t(n), sizeof buf - 1) : 0);
}

}  // namespace

GlyphFontFiles makeGlyphFont(const GlyphFontSpec& spec, const std::string& fontFile) {
    GlyphFontFiles out;
    const std::string path = fontFile.empty() ? spec.fontFile : fontFile;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        out.error = "font file " + path + " for " + spec.name + " is missing; install the Debian package " +
                    spec.package + " (scripts/deps.sh does)";
        return out;
    }
    in.close();
    OutlineFont font;
    if (!font.open(path)) {
        out.error = "font file " + path + " for " + spec.name + " cannot be read as a TrueType/OpenType font";
        return out;
    }
    const uint32_t capGlyph = font.glyph('H');
    int bx0 = 0, by0 = 0, bx1 = 0, capUnits = 0;
    if (!capGlyph || !font.box(capGlyph, bx0, by0, bx1, capUnits) || capUnits <= 0) {
        out.error = "font file " + path + " for " + spec.name + " has no usable \"H\" to measure the cap height";
        return out;
    }
    const float scale = float(spec.capHeight) / float(capUnits);
    const int em = int(std::lround(scale * float(font.unitsPerEm())));

    // Shelf packing in code order; ascent and descent are the ASCII extents,
    // so a label's picture is as tall as its tallest possible line.
    std::vector<Placed> glyphs;
    int ascent = spec.capHeight, descent = 0;
    int penX = kGap, penY = kGap, shelf = 0;
    for (int code = kFirstCode; code <= kLastCode; ++code) {
        Placed p;
        p.code = code;
        p.glyph = font.glyph(uint32_t(code));
        if (!p.glyph) continue;
        p.advance = float(font.advance(p.glyph)) * scale;
        const PixelBox box = font.pixelBox(p.glyph, scale);
        const int x0 = box.x0, y0 = box.y0, x1 = box.x1, y1 = box.y1;
        if (x1 > x0 && y1 > y0) {
            p.w = x1 - x0;
            p.h = y1 - y0;
            p.offX = x0;
            p.offY = y0;
            ascent = std::max(ascent, -y0);
            descent = std::max(descent, y1);
            if (penX + p.w + kGap > kAtlasWidth) {
                penX = kGap;
                penY += shelf + kGap;
                shelf = 0;
            }
            p.x = penX;
            p.y = penY;
            penX += p.w + kGap;
            shelf = std::max(shelf, p.h);
        }
        glyphs.push_back(p);
    }
    const int height = (penY + shelf + kGap + 3) / 4 * 4;

    out.atlas.width = kAtlasWidth;
    out.atlas.height = height;
    out.atlas.pixels.assign(size_t(kAtlasWidth) * height, 0);
    for (const Placed& p : glyphs) {
        if (p.w > 0)
            font.rasterise(p.glyph, scale, {p.offX, p.offY, p.offX + p.w, p.offY + p.h},
                           &out.atlas.pixels[size_t(p.y) * kAtlasWidth + p.x], kAtlasWidth);
    }

    std::string& d = out.description;
    d += format("# %s: %s (Debian package %s), cap height %d px\n", spec.name,
                path.substr(path.find_last_of('/') + 1).c_str(), spec.package, spec.capHeight);
    d += format("font %s em %d ascent %d descent %d cap %d\n", spec.name, em, ascent, descent, spec.capHeight);
    for (const Placed& p : glyphs)
        d += format("g %d %d %d %d %d %d %d %.3f\n", p.code, p.x, p.y, p.w, p.h, p.offX, p.offY, p.advance);
    for (const Placed& a : glyphs) {
        for (const Placed& b : glyphs) {
            const int units = font.kerning(a.glyph, b.glyph);
            const float k = float(units) * scale;
            if (units != 0 && std::fabs(k) >= 0.005f) d += format("k %d %d %.2f\n", a.code, b.code, k);
        }
    }
    return out;
}

void addGlyphFontJobs(std::vector<Job>& jobs) {
    for (const GlyphFontSpec& spec : glyphFontTable()) {
        const std::string base = std::string(kGlyphFontFolder) + "/" + spec.name;
        // The generator only reports "nothing generated"; say why first.
        auto make = [spec](bool atlas) -> std::vector<unsigned char> {
            GlyphFontFiles files = makeGlyphFont(spec);
            if (!files.error.empty()) {
                std::fprintf(stderr, "vellora-resgen: %s\n", files.error.c_str());
                return {};
            }
            if (atlas) return encodePng(files.atlas);
            return std::vector<unsigned char>(files.description.begin(), files.description.end());
        };
        jobs.push_back({base + ".png", 2e5, [make](const Options&) { return make(true); }});
        jobs.push_back({base + ".txt", 2e5, [make](const Options&) { return make(false); }});
    }
}

}  // namespace resgen

namespace resgen {
VELLORA_RESOURCE_FAMILY(glyphfonts, addGlyphFontJobs);
}  // namespace resgen
