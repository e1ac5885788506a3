#include "outline_font.h"

#include "sfnt_bytes.h"

#include <cmath>
#include <cstdio>

namespace resgen {

namespace {

constexpr long kMaxFontBytes = 64L << 20;

using Table = SfntBytes;

// Index of the glyph in a coverage table, -1 when it is not covered.
int64_t coverageIndex(const Table& t, size_t at, uint32_t glyph) {
    const uint32_t format = t.u16(at);
    if (format == 1) {
        int64_t l = 0, r = int64_t(t.u16(at + 2)) - 1;
        while (l <= r) {
            const int64_t m = (l + r) >> 1;
            const uint32_t g = t.u16(at + 4 + 2 * size_t(m));
            if (glyph < g) r = m - 1;
            else if (glyph > g) l = m + 1;
            else return m;
        }
    } else if (format == 2) {
        if (const size_t rec = findRangeRecord(t, at, glyph)) return int64_t(t.u16(rec + 4)) + glyph - t.u16(rec);
    }
    return -1;
}

// The glyph's class in a class definition table; 0 when unassigned, -1 for
// an unknown format.
int64_t glyphClass(const Table& t, size_t at, uint32_t glyph) {
    const uint32_t format = t.u16(at);
    if (format == 1) {
        const uint32_t start = t.u16(at + 2), count = t.u16(at + 4);
        if (glyph >= start && glyph < start + count) return t.u16(at + 6 + 2 * size_t(glyph - start));
        return 0;
    }
    if (format == 2) {
        const size_t rec = findRangeRecord(t, at, glyph);
        return rec ? t.u16(rec + 4) : 0;
    }
    return -1;
}

}  // namespace

int gposPairAdvance(const std::vector<uint8_t>& gpos, uint32_t left, uint32_t right) {
    const Table t{gpos};
    if (t.u16(0) != 1 || t.u16(2) != 0) return 0;
    const size_t lookups = t.u16(8);
    const uint32_t lookupCount = t.u16(lookups);
    for (uint32_t i = 0; i < lookupCount; ++i) {
        const size_t lookup = lookups + t.u16(lookups + 2 + 2 * size_t(i));
        if (t.u16(lookup) != 2) continue;  // pair adjustment only
        const uint32_t subtables = t.u16(lookup + 4);
        for (uint32_t k = 0; k < subtables; ++k) {
            const size_t sub = lookup + t.u16(lookup + 6 + 2 * size_t(k));
            const int64_t cover = coverageIndex(t, sub + t.u16(sub + 2), left);
            if (cover < 0) continue;
            // Only the first glyph's x advance is read; other value formats give none.
            if (t.u16(sub + 4) != 4 || t.u16(sub + 6) != 0) return 0;
            const uint32_t format = t.u16(sub);
            if (format == 1) {
                if (cover >= int64_t(t.u16(sub + 8))) return 0;
                const size_t set = sub + t.u16(sub + 10 + 2 * size_t(cover));
                int64_t l = 0, r = int64_t(t.u16(set)) - 1;
                while (l <= r) {
                    const int64_t m = (l + r) >> 1;
                    const size_t pair = set + 2 + 4 * size_t(m);
                    const uint32_t second = t.u16(pair);
                    if (right < second) r = m - 1;
                    else if (right > second) l = m + 1;
                    else return t.s16(pair + 2);
                }
            } else if (format == 2) {
                const int64_t c1 = glyphClass(t, sub + t.u16(sub + 8), left);
                const int64_t c2 = glyphClass(t, sub + t.u16(sub + 10), right);
                const int64_t count1 = t.u16(sub + 12), count2 = t.u16(sub + 14);
                if (c1 < 0 || c1 >= count1 || c2 < 0 || c2 >= count2) return 0;
                return t.s16(sub + 16 + 2 * size_t(c1 * count2 + c2));
            } else {
                return 0;
            }
        }
    }
    return 0;
}

bool OutlineFont::open(const std::string& path) {
    face_.reset();
    bytes_.clear();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    bool read = false;
    if (std::fseek(f, 0, SEEK_END) == 0) {
        const long size = std::ftell(f);
        if (size > 0 && size <= kMaxFontBytes && std::fseek(f, 0, SEEK_SET) == 0) {
            bytes_.resize(size_t(size));
            read = std::fread(bytes_.data(), 1, bytes_.size(), f) == bytes_.size();
        }
    }
    std::fclose(f);
    if (!read) return false;
    face_ = platform::GlyphFace::open(bytes_.data(), bytes_.size(), 0, nullptr);
    if (face_) gpos_ = face_->table("GPOS");
    return face_ != nullptr;
}

int OutlineFont::unitsPerEm() const { return face_->tables().unitsPerEm; }

uint32_t OutlineFont::glyph(uint32_t codePoint) const { return face_->glyphIndex(codePoint); }

bool OutlineFont::box(uint32_t glyph, int& x0, int& y0, int& x1, int& y1) const {
    x0 = y0 = x1 = y1 = 0;
    if (!face_->loadOutline(glyph) || face_->outlinePoints() <= 0) return false;
    const platform::GlyphFace::Box b = face_->outlineBox();
    x0 = int(b.x0);
    y0 = int(b.y0);
    x1 = int(b.x1);
    y1 = int(b.y1);
    return true;
}

PixelBox OutlineFont::pixelBox(uint32_t glyph, float scale) const {
    int x0, y0, x1, y1;
    PixelBox p;
    if (!box(glyph, x0, y0, x1, y1)) return p;
    p.x0 = int(std::floor(float(x0) * scale));
    p.y0 = int(std::floor(-float(y1) * scale));
    p.x1 = int(std::ceil(float(x1) * scale));
    p.y1 = int(std::ceil(-float(y0) * scale));
    return p;
}

int OutlineFont::advance(uint32_t glyph) const {
    uint32_t units = 0;
    return face_->advance(glyph, units) ? int(units) : 0;
}

int OutlineFont::kerning(uint32_t left, uint32_t right) const {
    if (!gpos_.empty()) return gposPairAdvance(gpos_, left, right);
    return face_->kernTableAdjustment(left, right);
}

void OutlineFont::rasterise(uint32_t glyph, float scale, const PixelBox& box, uint8_t* pixels, int stride) const {
    const int w = box.x1 - box.x0, h = box.y1 - box.y0;
    if (w <= 0 || h <= 0 || !face_->loadOutline(glyph)) return;
    face_->renderOutline(double(scale), -double(box.x0), -double(box.y0), pixels, w, h, stride);
}

}  // namespace resgen
