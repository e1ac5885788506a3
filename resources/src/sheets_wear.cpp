// Crinkle overlays and the wear pictures of the seamless canvas.
//
// Overlays are grey around 128: the renderer overlay-blends the sheet with
// them, so 128 leaves it alone, darker texels shade it and lighter ones lift
// it. They show about two texels per pixel (the 1024 one about one), so
// nothing is finer than that.
//
// Wear pictures span the whole output once. Stains, scratches and dust
// multiply the sheet (white = untouched), so they are white paper with marks;
// mottle is overlay-blended like the overlays, around 128.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "crumple.h"
#include "noise.h"
#include "paint.h"
#include "sheets.h"

namespace resgen {
namespace sheets {
namespace {

constexpr float kPi = 3.14159265f;
// A lattice period too long to ever wrap: plain, non-periodic value noise.
constexpr int kNoWrap = 1 << 20;

uint8_t toByte(float v) { return static_cast<uint8_t>(std::clamp(std::floor(v * 255.f + 0.5f), 0.f, 255.f)); }

PixelImage greyImage(const Field& f) {
    PixelImage img;
    img.width = f.w;
    img.height = f.h;
    img.channels = 1;
    img.pixels.resize(f.v.size());
    for (size_t i = 0; i < f.v.size(); ++i) img.pixels[i] = toByte(f.v[i]);
    return img;
}

// ---------------------------------------------------------------- overlays

struct CrumpleLook {
    CrumpleRecipe crumple;
    float slope;           // steepness of the relief under the light
    float sheen;           // highlight on faces turned to the light
    float cloud;           // uneven formation of the sheet itself
    float stdDev;          // contrast, grey levels
};

// The overlays repeat every 0.9 frame heights, so no feature may be big or
// bold enough to be recognised from one repeat to the next.
// Recipe: seed, cells, octaves, gain, warp, ridges, flatten, undulation, creases, crease slope.
const CrumpleLook kCrumples[3] = {
    // "Crinkled 1": crumpled once and smoothed out, soft wrinkles
    {{7301, 6, 5, 0.8f, 0.2f, 0.45f, 0.5f, 0.01f, 10, 0.5f}, 0.35f, 0.12f, 0.35f, 13.f},
    // "Crinkled 2": crumpled, medium creases
    {{7302, 8, 5, 0.85f, 0.15f, 0.45f, 0.2f, 0.01f, 14, 0.6f}, 0.45f, 0.15f, 0.2f, 15.f},
    // "Crinkled 3": crushed hard, fine creases everywhere
    {{7303, 10, 5, 0.9f, 0.15f, 0.5f, 0.f, 0.01f, 18, 0.6f}, 0.55f, 0.18f, 0.15f, 18.f},
};

Field crumpleRelief(int n, const CrumpleLook& look) {
    // Painted at half size and enlarged: at two texels per pixel finer
    // detail would only alias.
    const int m = n >= 64 ? n / 2 : n;
    CrumpleRecipe recipe = look.crumple;
    while (recipe.octaves > 1 && (recipe.cells << (recipe.octaves - 1)) * 6 > m) --recipe.octaves;
    Field gx, gy;
    crumpleSlopes(m, m, recipe, gx, gy);
    Field img = lightCrumple(gx, gy, look.slope, look.sheen);
    normalise(img);
    addScaled(img, cloudField(m, m, 6, 6, 5, 0.55f, look.crumple.seed + 2), look.cloud);
    binomialBlur(img, 1);
    if (m != n) img = upsample2x(img);
    normalise(img);
    return img;
}

// ---------------------------------------------------------------- stains

// Light-absorbing stain density painted with wrap-around.
struct StainPainter {
    Field& density;
    float unit;  // texels per unit of the short side

    // A cup ring: a dark tide line at the rim, a faint fill, gaps where the
    // cup did not touch, and a wobbly outline.
    void ring(Rng& rng, float cx, float cy, float radius, float strength) {
        const float rimWidth = std::max(1.f, 0.006f * unit);
        const float wobble = radius * 0.02f;
        const float fill = static_cast<float>(rng.range(0.02, 0.08));
        const float gapPhase = static_cast<float>(rng.uniform() * 64);
        const float gapShare = static_cast<float>(rng.range(0.0, 0.45));
        const uint32_t s = static_cast<uint32_t>(rng.next());
        const int r = static_cast<int>(std::ceil(radius + 4 * rimWidth + wobble));
        for (int y = -r; y <= r; ++y) {
            for (int x = -r; x <= r; ++x) {
                const float d = std::sqrt(static_cast<float>(x * x + y * y));
                if (d > r) continue;
                const float a = std::atan2(static_cast<float>(y), static_cast<float>(x)) / (2 * kPi) + 0.5f;
                const float rr = radius + wobble * (2 * valueNoise(a * 24, 0.5f, 24, 1, s) - 1) +
                                 0.4f * wobble * (2 * valueNoise(a * 96, 1.5f, 96, 1, s + 1) - 1);
                const float e = d - rr;  // < 0 inside
                // Coffee dries to the edge: a sharp outer rim, a softer inner fade.
                float rim = e > 0 ? std::exp(-(e * e) / (0.5f * rimWidth * rimWidth))
                                  : std::exp(e / (2.5f * rimWidth));
                const float arc = std::clamp((valueNoise(a * 6, gapPhase, 6, kNoWrap, s + 2) - gapShare) * 4.f, 0.f, 1.f);
                rim *= 0.25f + 0.75f * arc;
                const float inside = e < 0 ? fill * (0.6f + 0.4f * valueNoise(x / (0.2f * radius), y / (0.2f * radius), kNoWrap, kNoWrap, s + 3)) : 0.f;
                const float v = strength * (rim + inside);
                if (v > 1e-4f) density.wrap(static_cast<int>(cx) + x, static_cast<int>(cy) + y) += v;
            }
        }
    }

    // A dried spill: an irregular patch with a darker tide line.
    void blotch(Rng& rng, float cx, float cy, float radius, float strength) {
        const uint32_t s = static_cast<uint32_t>(rng.next());
        const int r = static_cast<int>(std::ceil(radius * 1.6f));
        const float edge = std::max(1.5f, 0.01f * unit);
        const float fill = static_cast<float>(rng.range(0.15, 0.35));
        for (int y = -r; y <= r; ++y) {
            for (int x = -r; x <= r; ++x) {
                const float u = x / radius, v = y / radius;
                // Warped distance: lobes and bays.
                const float wx = u + 0.45f * (2 * valueNoise(u * 1.3f + 5, v * 1.3f, kNoWrap, kNoWrap, s) - 1);
                const float wy = v + 0.45f * (2 * valueNoise(u * 1.3f, v * 1.3f + 9, kNoWrap, kNoWrap, s + 1) - 1);
                const float q = std::sqrt(wx * wx + wy * wy) +
                                0.12f * (2 * valueNoise(u * 5, v * 5, kNoWrap, kNoWrap, s + 2) - 1);
                const float e = (q - 1.f) * radius;  // texels, < 0 inside
                if (e > 3 * edge) continue;
                // The liquid dried from the middle outwards: pale and uneven
                // inside, pigment gathered towards the edge, and a tide line
                // whose darkness wanders along it.
                const float inner = std::clamp(-e / (0.35f * radius), 0.f, 1.f);
                const float cloud = valueNoise(u * 3, v * 3, kNoWrap, kNoWrap, s + 3) * 0.6f +
                                    valueNoise(u * 9, v * 9, kNoWrap, kNoWrap, s + 4) * 0.4f;
                float val = e < 0 ? fill * (0.35f + 0.9f * cloud) * (1.f - 0.55f * inner) : 0.f;
                const float tide = 0.35f + 0.65f * valueNoise(std::atan2(wy, wx) * 2.5f, 0.5f, kNoWrap, kNoWrap, s + 5);
                val += std::exp(-(e * e) / (edge * edge)) * (e < 0 ? 0.8f : 0.5f) * tide;
                val *= strength;
                if (val > 1e-4f) density.wrap(static_cast<int>(cx) + x, static_cast<int>(cy) + y) += val;
            }
        }
    }

    // Drops flung from a cup: small round spots.
    void drops(Rng& rng, float cx, float cy, float spread, int count, float strength) {
        for (int i = 0; i < count; ++i) {
            const float a = static_cast<float>(rng.uniform() * 2 * kPi);
            const float d = spread * static_cast<float>(std::sqrt(rng.uniform()));
            const float r = std::max(1.f, static_cast<float>(rng.range(0.002, 0.009)) * unit);
            blotchSmall(cx + std::cos(a) * d, cy + std::sin(a) * d, r, strength * static_cast<float>(rng.range(0.5, 1)));
        }
    }

    void blotchSmall(float cx, float cy, float r, float strength) {
        const int R = static_cast<int>(std::ceil(r + 2));
        for (int y = -R; y <= R; ++y)
            for (int x = -R; x <= R; ++x) {
                const float d = std::sqrt(static_cast<float>(x * x + y * y)) - r;
                const float v = d < 0 ? 0.35f + 0.65f * std::exp(d / 1.2f) : std::exp(-d * d / 0.8f);
                density.wrap(static_cast<int>(cx) + x, static_cast<int>(cy) + y) += strength * v;
            }
    }
};

PixelImage stainsPicture(int w, int h) {
    const float unit = static_cast<float>(std::min(w, h));
    Field density(w, h);
    StainPainter paint{density, unit};
    Rng rng(8101);
    auto at = [&](double fx, double fy) { return std::pair<float, float>(static_cast<float>(fx * w), static_cast<float>(fy * h)); };
    // Two cup rings, one of them set down twice.
    {
        auto [x, y] = at(0.22 + 0.05 * rng.uniform(), 0.3 + 0.1 * rng.uniform());
        paint.ring(rng, x, y, 0.13f * unit, 0.85f);
        paint.ring(rng, x + 0.03f * unit, y - 0.02f * unit, 0.128f * unit, 0.5f);
        paint.drops(rng, x, y, 0.22f * unit, 9, 0.6f);
    }
    {
        auto [x, y] = at(0.74 + 0.05 * rng.uniform(), 0.68 + 0.08 * rng.uniform());
        paint.ring(rng, x, y, 0.1f * unit, 0.7f);
    }
    // Spills: one large, one small, one pale water mark.
    {
        auto [x, y] = at(0.6, 0.22);
        paint.blotch(rng, x, y, 0.09f * unit, 0.75f);
    }
    {
        auto [x, y] = at(0.12, 0.82);
        paint.blotch(rng, x, y, 0.045f * unit, 0.9f);
    }
    {
        auto [x, y] = at(0.45, 0.62);
        paint.blotch(rng, x, y, 0.12f * unit, 0.28f);
    }
    // Foxing: small rust-coloured age spots here and there.
    Field fox(w, h);
    const int spots = static_cast<int>(90 * (w * static_cast<double>(h)) / (2048.0 * 1152.0));
    for (int i = 0; i < spots; ++i) {
        const float x = static_cast<float>(rng.uniform() * w), y = static_cast<float>(rng.uniform() * h);
        const float r = std::max(0.8f, static_cast<float>(rng.range(0.0015, 0.006)) * unit);
        addSpeck(fox, x, y, r, static_cast<float>(rng.range(0.1, 0.45)));
    }
    // Absorbance per channel: coffee brown, foxing more orange.
    const bool land = w >= h;
    const Field grain = cloudField(w, h, land ? 28 : 16, land ? 16 : 28, 3, 0.6f, 8102);
    PixelImage img;
    img.width = w;
    img.height = h;
    img.channels = 3;
    img.pixels.resize(static_cast<size_t>(w) * h * 3);
    const float coffee[3] = {0.3f, 0.55f, 0.95f};
    const float rust[3] = {0.25f, 0.6f, 1.1f};
    forRows(h, [&](int y) {
        for (int x = 0; x < w; ++x) {
            const size_t i = static_cast<size_t>(y) * w + x;
            // Stains soak unevenly into the fibres.
            const float s = density.v[i] * (1.f + 0.12f * grain.v[i]);
            const float f = fox.v[i];
            for (int c = 0; c < 3; ++c) img.pixels[i * 3 + c] = toByte(std::exp(-s * coffee[c] - f * rust[c]));
        }
    });
    return img;
}

// ---------------------------------------------------------------- scratches

PixelImage scratchesPicture(int w, int h) {
    const float unit = static_cast<float>(std::min(w, h));
    Field marks(w, h);
    Rng rng(8201);
    auto scratch = [&](float x, float y, float angle, float length, float depth, float curl) {
        // A stiff, nearly straight fibre of darkness.
        Fibre f;
        f.x = x;
        f.y = y;
        f.angle = angle;
        f.length = length;
        f.curl = curl;
        f.width = 1;
        f.amount = depth;
        addFibre(marks, rng, f);
    };
    // Long scratches across the sheet.
    const double scale = (w * static_cast<double>(h)) / (2048.0 * 1152.0);
    const int longOnes = static_cast<int>(14 * scale);
    for (int i = 0; i < longOnes; ++i)
        scratch(static_cast<float>(rng.uniform() * w), static_cast<float>(rng.uniform() * h),
                static_cast<float>(rng.uniform() * kPi), static_cast<float>(rng.range(0.15, 0.7)) * unit,
                static_cast<float>(rng.range(0.5, 1.1)), 0.004f);
    // Scuffed patches: bundles of short near-parallel hairlines.
    const int patches = static_cast<int>(7 * scale);
    for (int p = 0; p < patches; ++p) {
        const float cx = static_cast<float>(rng.uniform() * w), cy = static_cast<float>(rng.uniform() * h);
        const float dir = static_cast<float>(rng.uniform() * kPi);
        const float size = static_cast<float>(rng.range(0.04, 0.12)) * unit;
        const int count = static_cast<int>(rng.range(12, 40));
        for (int i = 0; i < count; ++i) {
            const float a = dir + 0.12f * static_cast<float>(rng.normal());
            const float ox = size * static_cast<float>(rng.normal() * 0.5), oy = size * static_cast<float>(rng.normal() * 0.5);
            scratch(cx + ox, cy + oy, a, static_cast<float>(rng.range(0.2, 1.0)) * size,
                    static_cast<float>(rng.range(0.2, 0.6)), 0.01f);
        }
    }
    // Loose short nicks.
    const int nicks = static_cast<int>(160 * scale);
    for (int i = 0; i < nicks; ++i)
        scratch(static_cast<float>(rng.uniform() * w), static_cast<float>(rng.uniform() * h),
                static_cast<float>(rng.uniform() * kPi), static_cast<float>(rng.range(0.005, 0.03)) * unit,
                static_cast<float>(rng.range(0.3, 0.8)), 0.03f);
    // Skips: the depth of every mark varies along it.
    const bool land = w >= h;
    const Field skip = cloudField(w, h, land ? 56 : 32, land ? 32 : 56, 3, 0.6f, 8202);
    for (size_t i = 0; i < marks.v.size(); ++i) {
        const float s = std::clamp(0.6f + 0.5f * skip.v[i], 0.f, 1.f);
        marks.v[i] = 1.f - std::min(0.9f, marks.v[i] * s * 1.6f);
    }
    return greyImage(marks);
}

// ---------------------------------------------------------------- dust

PixelImage dustPicture(int w, int h) {
    const float unit = static_cast<float>(std::min(w, h));
    const double scale = (w * static_cast<double>(h)) / (2048.0 * 1152.0);
    Field marks(w, h);
    Rng rng(8301);
    // Specks of grit, mostly tiny.
    const int specks = static_cast<int>(2600 * scale);
    for (int i = 0; i < specks; ++i) {
        const float x = static_cast<float>(rng.uniform() * w), y = static_cast<float>(rng.uniform() * h);
        const double u = rng.uniform();
        const float r = std::max(0.5f, static_cast<float>(0.0004 + 0.0022 * u * u * u) * unit);
        addSpeck(marks, x, y, r, static_cast<float>(rng.range(0.4, 1.0)));
    }
    // Lint and hairs: thin curly strands.
    const int hairs = static_cast<int>(70 * scale);
    for (int i = 0; i < hairs; ++i) {
        Fibre f;
        f.x = static_cast<float>(rng.uniform() * w);
        f.y = static_cast<float>(rng.uniform() * h);
        f.angle = static_cast<float>(rng.uniform() * 2 * kPi);
        f.length = static_cast<float>(rng.range(0.01, 0.08)) * unit;
        f.amount = static_cast<float>(rng.range(0.5, 1.2));
        f.curl = static_cast<float>(rng.range(0.03, 0.12));
        addFibre(marks, rng, f);
    }
    // A few fluffy clumps.
    const int clumps = static_cast<int>(10 * scale);
    for (int c = 0; c < clumps; ++c) {
        const float cx = static_cast<float>(rng.uniform() * w), cy = static_cast<float>(rng.uniform() * h);
        for (int i = 0; i < 10; ++i) {
            Fibre f;
            f.x = cx + static_cast<float>(rng.normal() * 0.004 * unit);
            f.y = cy + static_cast<float>(rng.normal() * 0.004 * unit);
            f.angle = static_cast<float>(rng.uniform() * 2 * kPi);
            f.length = static_cast<float>(rng.range(0.005, 0.02)) * unit;
            f.amount = 0.6f;
            f.curl = 0.25f;
            addFibre(marks, rng, f);
        }
    }
    for (float& v : marks.v) v = 1.f - std::min(0.92f, v);
    return greyImage(marks);
}

// ---------------------------------------------------------------- mottle

PixelImage mottlePicture(int w, int h) {
    // Cells in proportion to the sides keep the blotches round and the
    // picture seamless.
    const bool land = w >= h;
    const int a = 7, b = 4;
    const int cx = land ? a : b, cy = land ? b : a;
    // Uneven brightness of the sheet, neutral...
    const Field n = cloudField(w, h, cx, cy, 6, 0.58f, 8401);
    // ...and blotches where it soaked up damp and yellowed: darker, and
    // darkest in blue.
    Field blotch = cloudField(w, h, cx * 2, cy * 2, 4, 0.5f, 8402);
    for (float& v : blotch.v) v = std::max(0.f, v - 0.5f);
    const float tint[3] = {0.045f, 0.065f, 0.1f};
    std::vector<float> rgb(static_cast<size_t>(w) * h * 3);
    double sum[3] = {0, 0, 0};
    for (size_t i = 0; i < n.v.size(); ++i)
        for (int c = 0; c < 3; ++c) {
            const float v = 0.04f * n.v[i] - tint[c] * blotch.v[i];
            rgb[i * 3 + c] = v;
            sum[c] += v;
        }
    // Centred on 128 per channel: the sheet keeps its colour on average.
    float shift[3];
    for (int c = 0; c < 3; ++c) shift[c] = 0.5f - static_cast<float>(sum[c] / n.v.size());
    PixelImage img;
    img.width = w;
    img.height = h;
    img.channels = 3;
    img.pixels.resize(rgb.size());
    for (size_t i = 0; i < rgb.size(); ++i) img.pixels[i] = toByte(rgb[i] + shift[i % 3]);
    return img;
}

}  // namespace

PixelImage overlayTexture(int n, int choice) {
    const CrumpleLook& look = kCrumples[std::clamp(choice, 0, 2)];
    GreyImage g = toGrey(crumpleRelief(n, look), 128.0, look.stdDev, 60.0);
    PixelImage img;
    img.width = g.width;
    img.height = g.height;
    img.channels = 1;
    img.pixels = std::move(g.pixels);
    return img;
}

PixelImage wearTexture(int w, int h, int wear) {
    switch (wear) {
        case 0: return stainsPicture(w, h);
        case 1: return scratchesPicture(w, h);
        case 2: return dustPicture(w, h);
        default: return mottlePicture(w, h);
    }
}

}  // namespace sheets
}  // namespace resgen
