// Crinkle tiles: side-lit relief of crumpled and folded sheets. Grey 128 is
// flat paper; the renderer multiplies the sheet by (2r - 1) * amount + 1.
// At 1080p it shows about two texels per pixel, so nothing here is finer
// than a couple of texels.
#include <algorithm>
#include <cmath>

#include "noise.h"
#include "paint.h"
#include "tiles.h"

namespace resgen {
namespace {

constexpr float kPi = 3.14159265f;

// Crumples: fold patches with radii spread evenly on a log scale.
// Sizes are texels of a 2048 tile.
struct CrumpleSet {
    int count;
    float radiusMin, radiusMax;
    float slopeMin, slopeMax;
    float soft;
};

// Long folds: creases with half-lengths spread on a log scale; the bend
// reaches a fraction (bandMin..bandMax) of the half-length to each side.
struct CreaseSet {
    int count;
    float lenMin, lenMax;
    float bandMin, bandMax;
    float slopeMin, slopeMax;
    float soft;
    float curve;
};

struct CrinkleStyle {
    uint32_t seed;
    CrumpleSet large, small;
    CreaseSet folds;
    int straightFolds;     // 0..2 folds right across the tile (horizontal, then vertical)
    float straightSlope;
    float straightBand;
    float wobble;          // sideways wander of crease lines, texels
    float undulation;      // broad waves of a sheet that does not lie flat
    float lineShade;       // how much crease lines darken (valleys) or catch light (ridges)
    float fibre;           // cloudy, fibrous brightness of old paper
    float blur;            // softness of the photograph, texels
    float stdDev;          // contrast in grey levels
};

const CrinkleStyle kStyles[9] = {
    // crinkle1_photo6: tightly crumpled, small facets
    {101, {420, 60, 360, 0.10f, 0.28f, 1.6f}, {1800, 16, 70, 0.04f, 0.12f, 1.2f},
     {2, 500, 800, 0.10f, 0.16f, 0.25f, 0.35f, 1.8f, 0.004f}, 0, 0, 0, 3.f, 0.5f, 0.10f, 0.f, 1.0f, 15.f},
    // crinkle2_photo5: crumpled, medium facets
    {202, {300, 80, 450, 0.10f, 0.28f, 1.7f}, {1200, 18, 80, 0.04f, 0.11f, 1.2f},
     {3, 550, 900, 0.10f, 0.16f, 0.25f, 0.40f, 1.8f, 0.004f}, 0, 0, 0, 3.5f, 0.6f, 0.10f, 0.f, 1.0f, 15.f},
    // crinkle3_photo4: big bold facets
    {303, {170, 120, 600, 0.14f, 0.34f, 1.8f}, {700, 18, 80, 0.04f, 0.10f, 1.3f},
     {2, 600, 950, 0.10f, 0.16f, 0.30f, 0.45f, 2.0f, 0.004f}, 0, 0, 0, 4.f, 0.7f, 0.10f, 0.f, 1.1f, 16.f},
    // crinkle4_photo3: crumpled, smoothed out again, long folds
    {404, {260, 90, 500, 0.08f, 0.22f, 2.0f}, {900, 18, 70, 0.03f, 0.09f, 1.4f},
     {4, 650, 1000, 0.08f, 0.14f, 0.30f, 0.45f, 1.8f, 0.003f}, 0, 0, 0, 4.f, 0.8f, 0.08f, 0.f, 1.1f, 14.f},
    // crinkle5_photo2: crushed hard, creases of every size
    {505, {560, 50, 340, 0.12f, 0.30f, 1.5f}, {2600, 14, 60, 0.05f, 0.13f, 1.1f},
     {2, 500, 850, 0.10f, 0.16f, 0.25f, 0.35f, 1.8f, 0.004f}, 0, 0, 0, 3.f, 0.5f, 0.12f, 0.f, 0.9f, 17.f},
    // crinkle6_photo1: lightly crumpled, mostly flat
    {606, {150, 100, 550, 0.06f, 0.18f, 2.2f}, {500, 18, 70, 0.02f, 0.07f, 1.5f},
     {2, 600, 950, 0.08f, 0.14f, 0.22f, 0.32f, 1.9f, 0.004f}, 0, 0, 0, 4.f, 1.0f, 0.08f, 0.f, 1.2f, 12.f},
    // crinkle7_old1: an old letter folded in four, soft wear
    {707, {60, 150, 600, 0.05f, 0.12f, 8.f}, {400, 20, 80, 0.02f, 0.05f, 3.f},
     {0, 1, 1, 0, 0, 0, 0, 1, 0}, 2, 0.8f, 160.f, 6.f, 0.8f, 0.05f, 0.22f, 1.6f, 12.f},
    // crinkle8_old2: a worn sheet, soft wrinkles, strong fibre
    {808, {110, 120, 520, 0.06f, 0.14f, 7.f}, {600, 20, 80, 0.02f, 0.06f, 3.f},
     {2, 600, 950, 0.10f, 0.18f, 0.25f, 0.35f, 4.f, 0.004f}, 0, 0, 0, 6.f, 1.0f, 0.05f, 0.35f, 1.6f, 12.f},
    // crinkle9_old3: folded once, then crumpled softly
    {909, {160, 100, 480, 0.07f, 0.18f, 5.f}, {800, 18, 70, 0.03f, 0.07f, 2.5f},
     {1, 700, 1000, 0.08f, 0.14f, 0.25f, 0.35f, 3.f, 0.003f}, 1, 0.7f, 180.f, 5.f, 0.8f, 0.06f, 0.2f, 1.4f, 13.f},
};

void scatterCrumples(Field& gx, Field& gy, Field& lines, Rng& rng, const CrumpleSet& set, float kArea, float k) {
    const int count = static_cast<int>(std::lround(set.count * kArea * kArea));
    for (int i = 0; i < count; ++i) {
        FoldPatch p;
        p.cx = static_cast<float>(rng.uniform() * gx.w);
        p.cy = static_cast<float>(rng.uniform() * gx.h);
        p.angle = static_cast<float>(rng.uniform() * kPi);
        p.radius = static_cast<float>(set.radiusMin * std::pow(set.radiusMax / set.radiusMin, rng.uniform())) * k;
        const float slope = static_cast<float>(rng.range(set.slopeMin, set.slopeMax));
        p.slope = rng.uniform() < 0.5 ? slope : -slope;
        p.soft = std::max(0.75f, set.soft * k);
        p.lineWidth = std::max(0.75f, 1.2f * set.soft * k);
        if (p.radius >= 2.f) addFoldPatch(gx, gy, p, &lines);
    }
}

void scatterCreases(Field& gx, Field& gy, Rng& rng, const CreaseSet& set, float kArea, float k) {
    const int count = static_cast<int>(std::lround(set.count * kArea * kArea));
    for (int i = 0; i < count; ++i) {
        Crease c;
        c.cx = static_cast<float>(rng.uniform() * gx.w);
        c.cy = static_cast<float>(rng.uniform() * gx.h);
        c.angle = static_cast<float>(rng.uniform() * kPi);
        c.halfLength = static_cast<float>(set.lenMin * std::pow(set.lenMax / set.lenMin, rng.uniform())) * k;
        c.band = std::max(2.f, static_cast<float>(rng.range(set.bandMin, set.bandMax)) * c.halfLength);
        const float slope = static_cast<float>(rng.range(set.slopeMin, set.slopeMax));
        c.strength = rng.uniform() < 0.5 ? slope : -slope;
        c.soft = std::max(0.75f, set.soft * k);
        c.curve = static_cast<float>(rng.normal()) * set.curve;
        if (c.halfLength >= 1.f) addCrease(gx, gy, c);
    }
}

// Moves every texel by a smooth periodic offset so straight lines wander.
Field wobbled(const Field& f, const Field& wx, const Field& wy, float amount) {
    Field out(f.w, f.h);
    const float sx = static_cast<float>(wx.w) / f.w;
    forRows(f.h, [&](int y) {
        for (int x = 0; x < f.w; ++x) {
            const float u = (x + 0.5f) * sx - 0.5f, v = (y + 0.5f) * sx - 0.5f;
            out.at(x, y) = f.sample(x + amount * wx.sample(u, v), y + amount * wy.sample(u, v));
        }
    });
    return out;
}

Field periodicNoise(int n, int cells, int octaves, uint32_t seed) {
    Field f(n, n);
    forRows(n, [&](int y) {
        for (int x = 0; x < n; ++x) f.at(x, y) = 2 * fbm((x + 0.5f) / n, (y + 0.5f) / n, cells, cells, octaves, 0.5f, seed) - 1;
    });
    return f;
}

}  // namespace

GreyImage crinkleTile(int n, int style) {
    const CrinkleStyle& s = kStyles[std::clamp(style, 0, 8)];
    // Painted at half size (see upsample2x); k turns sizes given for a 2048
    // tile into texels of the painting.
    const int m = n >= 64 ? n / 2 : n;
    const float kArea = n / 2048.f;
    const float k = m / 2048.f;
    Rng rng(s.seed);
    Field gx(m, m), gy(m, m), lines(m, m);

    // Broad waves of a sheet that does not lie flat.
    if (s.undulation > 0) {
        Field h = periodicNoise(m, 3, 2, s.seed + 11);
        Field hx, hy;
        slopesOf(h, hx, hy);
        const float scale = s.undulation * 0.25f * m / 3.f;
        for (size_t i = 0; i < gx.v.size(); ++i) {
            gx.v[i] += hx.v[i] * scale;
            gy.v[i] += hy.v[i] * scale;
        }
    }

    scatterCrumples(gx, gy, lines, rng, s.large, kArea, k);
    scatterCrumples(gx, gy, lines, rng, s.small, kArea, k);
    scatterCreases(gx, gy, rng, s.folds, kArea, k);
    for (int f = 0; f < s.straightFolds; ++f) {
        const float at = static_cast<float>(rng.range(0.2, 0.8)) * m;
        const float slope = rng.uniform() < 0.5 ? s.straightSlope : -s.straightSlope;
        addStraightFold(gx, gy, f % 2 == 0, at, s.straightBand * k, slope, 3.f * std::sqrt(k));
    }

    // Crease lines of real paper are never ruler-straight.
    if (s.wobble > 0) {
        const int wn = std::max(8, m / 8);
        const Field wx = periodicNoise(wn, 24, 3, s.seed + 21);
        const Field wy = periodicNoise(wn, 24, 3, s.seed + 22);
        gx = wobbled(gx, wx, wy, s.wobble * k);
        gy = wobbled(gy, wx, wy, s.wobble * k);
        lines = wobbled(lines, wx, wy, s.wobble * k);
    }

    // A key light from the upper left, fairly low, and a weaker fill from the
    // upper right so that creases running any way show.
    Field img = shade(gx, gy, -0.62f, -0.48f, 0.62f);
    {
        const Field fill = shade(gx, gy, 0.55f, -0.55f, 0.62f);
        for (size_t i = 0; i < img.v.size(); ++i) img.v[i] += 0.45f * fill.v[i];
        const Stats ls = stats(lines);
        const float lineGain = ls.stdDev > 0 ? s.lineShade * static_cast<float>(stats(img).stdDev / ls.stdDev) : 0.f;
        for (size_t i = 0; i < img.v.size(); ++i) img.v[i] += lineGain * lines.v[i];
    }

    if (s.fibre > 0) {
        // Old paper: cloudy formation and long fibres in its brightness.
        Field fib(m, m);
        Rng frng(s.seed + 61);
        const int fibres = static_cast<int>(9000 * kArea * kArea);
        for (int i = 0; i < fibres; ++i) {
            Fibre f;
            f.x = static_cast<float>(frng.uniform() * m);
            f.y = static_cast<float>(frng.uniform() * m);
            f.angle = static_cast<float>(frng.uniform() * 2 * kPi);
            f.length = static_cast<float>(frng.range(12, 60)) * k;
            f.amount = static_cast<float>(frng.range(-1, 1));
            f.curl = 0.08f;
            f.width = 1.f;
            addFibre(fib, frng, f);
        }
        blurWrap(fib, 0.8f * k);
        const Field cloud = periodicNoise(m, 8, 5, s.seed + 41);
        const Stats fs = stats(fib), is = stats(img), cs = stats(cloud);
        const float cg = static_cast<float>(is.stdDev / (cs.stdDev + 1e-9)) * s.fibre;
        const float fg = static_cast<float>(is.stdDev / (fs.stdDev + 1e-9)) * s.fibre * 0.3f;
        for (size_t i = 0; i < img.v.size(); ++i) img.v[i] += cg * cloud.v[i] + fg * fib.v[i];
    }

    blurWrap(img, s.blur * std::max(k, 0.2f));
    if (m != n) img = upsample2x(img);
    return toGrey(img, 128.0, s.stdDev, 46.0);
}

}  // namespace resgen
