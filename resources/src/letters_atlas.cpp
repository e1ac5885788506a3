#include "letters_atlas.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <mutex>

#include "assets/letters_widths.h"
#include "fast_png.h"
#include "noise.h"
#include "outline_font.h"

namespace resgen {

namespace {

constexpr const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789?!";
constexpr int kLetters = 38, kCutouts = 12;

// Typefaces of the scraps, from Debian's font packages.
constexpr std::array<const char*, 9> kFaces = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
    "/usr/share/fonts/opentype/comic-neue/ComicNeue-Bold.otf",
    "/usr/share/fonts/truetype/cabinsketch/CabinSketch-Bold.ttf",
    "/usr/share/fonts/truetype/leckerli-one/LeckerliOne-Regular.ttf",
    "/usr/share/fonts/truetype/humor-sans/Humor-Sans.ttf",
    "/usr/share/fonts/opentype/kaushanscript/KaushanScript-Regular.otf",
};

// Scraps are cut on many threads; a FreeType face serves one at a time, so
// each face is used under its own lock (one glyph is quick next to the
// scrap's own pixels).
struct Face {
    OutlineFont font;
    std::mutex mutex;
};

Face& face(size_t i) {
    static std::array<Face, kFaces.size()> faces;
    static std::once_flag once;
    std::call_once(once, [] {
        for (size_t k = 0; k < kFaces.size(); ++k) faces[k].font.open(kFaces[k]);
    });
    return faces[i];
}

struct Rgb {
    float r, g, b;
};

// Paper and ink pairs a magazine page gives: light stock with dark ink,
// dark or bright stock with white or black ink.
struct Look {
    Rgb paper, ink;
};
constexpr std::array<Look, 12> kLooks = {{
    {{0.96f, 0.95f, 0.91f}, {0.08f, 0.08f, 0.09f}},  // newsprint
    {{0.99f, 0.98f, 0.96f}, {0.78f, 0.10f, 0.12f}},  // glossy white, red
    {{0.98f, 0.88f, 0.30f}, {0.10f, 0.10f, 0.12f}},  // yellow
    {{0.10f, 0.10f, 0.11f}, {0.97f, 0.97f, 0.95f}},  // black
    {{0.82f, 0.16f, 0.18f}, {0.99f, 0.98f, 0.96f}},  // red
    {{0.62f, 0.80f, 0.93f}, {0.06f, 0.12f, 0.35f}},  // sky blue
    {{0.93f, 0.70f, 0.78f}, {0.35f, 0.05f, 0.20f}},  // pink
    {{0.72f, 0.56f, 0.38f}, {0.15f, 0.09f, 0.05f}},  // kraft
    {{0.14f, 0.30f, 0.62f}, {0.98f, 0.90f, 0.30f}},  // navy, yellow
    {{0.55f, 0.75f, 0.45f}, {0.05f, 0.18f, 0.06f}},  // green
    {{0.97f, 0.94f, 0.84f}, {0.12f, 0.28f, 0.62f}},  // cream, blue
    {{0.30f, 0.30f, 0.32f}, {0.98f, 0.60f, 0.15f}},  // grey, orange
}};

float clamp01(float v) { return std::min(std::max(v, 0.0f), 1.0f); }

// A glyph rasterised upright, with where it sits in scrap coordinates.
struct Glyph {
    std::vector<uint8_t> cover;
    int w = 0, h = 0;
    float x0 = 0, y0 = 0;  // top-left in scrap pixels, from the scrap's centre
};

Glyph rasterise(Face& f, char c, float maxW, float maxH) {
    Glyph g;
    std::lock_guard<std::mutex> lock(f.mutex);
    const uint32_t index = f.font.glyph(uint8_t(c));
    int bx0, by0, bx1, by1;
    if (!index || !f.font.box(index, bx0, by0, bx1, by1) || bx1 <= bx0 || by1 <= by0) return g;
    const float scale = std::min(maxW / float(bx1 - bx0), maxH / float(by1 - by0));
    const PixelBox box = f.font.pixelBox(index, scale);
    g.w = box.x1 - box.x0;
    g.h = box.y1 - box.y0;
    if (g.w <= 0 || g.h <= 0) return g;
    g.cover.assign(size_t(g.w) * g.h, 0);
    f.font.rasterise(index, scale, box, g.cover.data(), g.w);
    g.x0 = -g.w / 2.0f;
    g.y0 = -g.h / 2.0f;
    return g;
}

float glyphAt(const Glyph& g, float x, float y) {
    const float fx = x - g.x0 - 0.5f, fy = y - g.y0 - 0.5f;
    const int ix = int(std::floor(fx)), iy = int(std::floor(fy));
    const float tx = fx - ix, ty = fy - iy;
    auto at = [&](int i, int j) {
        return i < 0 || j < 0 || i >= g.w || j >= g.h ? 0.0f : g.cover[size_t(j) * g.w + i] / 255.0f;
    };
    const float a = at(ix, iy) + (at(ix + 1, iy) - at(ix, iy)) * tx;
    const float b = at(ix, iy + 1) + (at(ix + 1, iy + 1) - at(ix, iy + 1)) * tx;
    return a + (b - a) * ty;
}

}  // namespace

int letterScrapWidth(int letter, int cutout) {
    return assets::widthDigitValue(assets::kCellWidthDigits[letter * kCutouts + cutout]) * 5;
}

std::vector<uint8_t> letterScrap(int letter, int cutout, std::string* error) {
    const uint32_t seed = hash32(uint32_t(letter) * 977u + uint32_t(cutout) * 131u + 0x5c1a7u);
    Rng rng(seed);
    const Look& look = kLooks[size_t(hash32(seed ^ 0x51u) % kLooks.size())];
    const size_t faceIndex = size_t(hash32(seed ^ 0xfaceu) % kFaces.size());
    Face& f = face(faceIndex);
    if (!f.font.ok()) {
        if (error) *error = std::string("letters atlas: missing typeface ") + kFaces[faceIndex] + "; run scripts/deps.sh";
        return {};
    }
    const float width = float(letterScrapWidth(letter, cutout));
    const float height = float(rng.range(232, 262));
    const float angle = float(rng.range(-3.0, 3.0)) * 3.14159265f / 180.0f;
    const float ca = std::cos(angle), sa = std::sin(angle);
    // Paper tone and the ink's own slight unevenness.
    const float tone = float(rng.range(-0.04, 0.04));
    const Glyph glyph = rasterise(f, kAlphabet[letter], width * 0.8f, height * 0.74f);
    const float glyphDx = float(rng.range(-0.04, 0.04)) * width, glyphDy = float(rng.range(-0.03, 0.03)) * height;
    const uint32_t edgeSeed = hash32(seed ^ 0xed6eu), grainSeed = hash32(seed ^ 0x9a1bu);
    const ValueLattice edges(64, 4, edgeSeed), grain1(256, 256, grainSeed), grain2(256, 256, grainSeed + 1);

    std::vector<uint8_t> out(size_t(kAtlasCell) * kAtlasCell * 4, 0);
    const float c = kAtlasCell / 2.0f;
    for (int y = 0; y < kAtlasCell; ++y) {
        for (int x = 0; x < kAtlasCell; ++x) {
            // Scrap coordinates: x right, y down, origin at the scrap's centre.
            const float px = x + 0.5f - c, py = y + 0.5f - c;
            const float sx = ca * px + sa * py, sy = -sa * px + ca * py;
            // Scissor cuts: each side wanders a little along its length.
            const float left = width / 2 + 2.2f * (edges.at(sy / 37.0f, 0.5f) - 0.5f);
            const float right = width / 2 + 2.2f * (edges.at(sy / 37.0f, 1.5f) - 0.5f);
            const float top = height / 2 + 2.2f * (edges.at(sx / 37.0f, 2.5f) - 0.5f);
            const float bottom = height / 2 + 2.2f * (edges.at(sx / 37.0f, 3.5f) - 0.5f);
            const float inside = std::min({sx + left, right - sx, sy + top, bottom - sy});
            const float alpha = clamp01(inside + 0.5f);
            if (alpha <= 0) continue;
            const float ink = clamp01(glyphAt(glyph, sx - glyphDx, sy - glyphDy) *
                                      (0.9f + 0.1f * grain1.at(sx / 9.0f, sy / 9.0f)));
            const float grain = tone + 0.05f * (grain2.at(sx / 3.0f, sy / 3.0f) - 0.5f);
            // A faint light rim where the scissors cut the stock.
            const float rim = inside < 2.5f ? 0.08f * (2.5f - std::max(inside, 0.0f)) / 2.5f : 0.0f;
            const Rgb& p = look.paper;
            const Rgb& k = look.ink;
            const float r = clamp01(p.r + grain + rim) * (1 - ink) + k.r * ink;
            const float g = clamp01(p.g + grain + rim) * (1 - ink) + k.g * ink;
            const float b = clamp01(p.b + grain + rim) * (1 - ink) + k.b * ink;
            uint8_t* o = out.data() + (size_t(y) * kAtlasCell + x) * 4;
            o[0] = uint8_t(std::lround(clamp01(r) * 255));
            o[1] = uint8_t(std::lround(clamp01(g) * 255));
            o[2] = uint8_t(std::lround(clamp01(b) * 255));
            o[3] = uint8_t(std::lround(alpha * 255));
        }
    }
    return out;
}

namespace {

// The atlas page and the letters strip are cut from the same scraps: each
// scrap is made once and dropped when both have read it. The two walk the
// cutouts in opposite orders, so side by side they share the work rather
// than wait for each other.
class ScrapStore {
public:
    struct Entry {
        std::once_flag made;
        std::vector<uint8_t> scrap;
        int reads = 0;
    };
    std::shared_ptr<Entry> get(int letter, int cutout) {
        std::shared_ptr<Entry> e;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            std::shared_ptr<Entry>& slot = entries_[size_t(letter) * kCutouts + size_t(cutout)];
            if (!slot) slot = std::make_shared<Entry>();
            e = slot;
        }
        std::call_once(e->made, [&] { e->scrap = letterScrap(letter, cutout); });
        std::lock_guard<std::mutex> lock(mutex_);
        std::shared_ptr<Entry>& slot = entries_[size_t(letter) * kCutouts + size_t(cutout)];
        if (slot == e && ++e->reads == 2) slot.reset();
        return e;
    }

private:
    std::mutex mutex_;
    std::array<std::shared_ptr<Entry>, size_t(kLetters) * kCutouts> entries_;
};

ScrapStore& scraps() {
    static ScrapStore store;
    return store;
}

std::vector<unsigned char> atlasPage(int letter, int shrink, bool backwards) {
    const int cell = kAtlasCell >> std::clamp(shrink, 0, 3);
    const int step = kAtlasCell / cell;
    std::vector<uint8_t> page(size_t(cell) * kCutouts * cell * 4, 0);
    for (int n = 0; n < kCutouts; ++n) {
        const int k = backwards ? kCutouts - 1 - n : n;
        const std::shared_ptr<ScrapStore::Entry> entry = scraps().get(letter, k);
        const std::vector<uint8_t>& scrap = entry->scrap;
        if (scrap.empty()) return {};
        // Box-filtered in premultiplied colour when the page is smaller.
        for (int y = 0; y < cell; ++y)
            for (int x = 0; x < cell; ++x) {
                float sum[4] = {0, 0, 0, 0};
                for (int j = 0; j < step; ++j)
                    for (int i = 0; i < step; ++i) {
                        const uint8_t* s = scrap.data() + (size_t(y * step + j) * kAtlasCell + x * step + i) * 4;
                        const float a = s[3] / 255.0f;
                        for (int ch = 0; ch < 3; ++ch) sum[ch] += s[ch] * a;
                        sum[3] += s[3];
                    }
                uint8_t* o = page.data() + (size_t(y) * cell * kCutouts + size_t(k) * cell + x) * 4;
                const float alpha = sum[3] / float(step * step);
                for (int ch = 0; ch < 3; ++ch)
                    o[ch] = alpha > 0 ? uint8_t(std::lround(std::min(255.0f, sum[ch] / (sum[3] / 255.0f)))) : 0;
                o[3] = uint8_t(std::lround(alpha));
            }
    }
    return encodePngFast(page.data(), cell * kCutouts, cell, 4);
}

std::string stripName(char c) {
    if (c == '?') return "question";
    if (c == '!') return "exclaim";
    return std::string(1, c);
}

}  // namespace

void addLetterJobs(std::vector<Job>& jobs) {
    for (int letter = 0; letter < kLetters; ++letter) {
        char name[64];
        std::snprintf(name, sizeof name, "vellora-letters-1.1.1/atlas/L%02d.png", letter);
        // Pages keep their size under --shrink: the effect accepts only 3456 x 288.
        jobs.push_back({name, 3.0, [letter](const Options&) { return atlasPage(letter, 0, false); }});
        jobs.push_back({"letters/" + stripName(kAlphabet[letter]) + ".png", 3.0,
                        [letter](const Options& o) { return atlasPage(letter, std::max(o.shrink, 1), true); }});
    }
}

VELLORA_RESOURCE_FAMILY(letters, addLetterJobs);

}  // namespace resgen
