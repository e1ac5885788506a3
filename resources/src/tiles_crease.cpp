// Crinkle tiles: side-lit relief of crumpled and folded sheets. Grey 128 is
// flat paper; the renderer multiplies the sheet by (2r - 1) * amount + 1.
// At 1080p it shows about two texels per pixel, so nothing here is finer
// than a couple of texels.
#include <algorithm>
#include <cmath>

#include "crumple.h"
#include "noise.h"
#include "paint.h"
#include "tiles.h"

namespace resgen {
namespace {

constexpr float kPi = 3.14159265f;

struct CrinkleStyle {
    CrumpleRecipe crumple;
    float slope;           // steepness of the relief under the light
    float sheen;           // highlight on faces turned to the light
    int straightFolds;     // 0..2 folds right across the tile (horizontal, then vertical)
    float straightSlope;
    float straightBand;
    float fibre;           // cloudy, fibrous brightness of old paper
    float blur;            // softness of the photograph, texels
    float stdDev;          // contrast in grey levels
};

// Recipe: seed, cells, octaves, gain, warp, ridges, flatten, undulation, creases, crease slope.
const CrinkleStyle kStyles[9] = {
    // crinkle1_photo6: tightly crumpled, small creases everywhere
    {{101, 8, 6, 0.85f, 0.15f, 0.45f, 0.f, 0.f, 10, 0.6f}, 0.55f, 0.18f, 0, 0, 0, 0.f, 0.9f, 15.f},
    // crinkle2_photo5: crumpled, medium creases
    {{202, 6, 6, 0.85f, 0.15f, 0.45f, 0.1f, 0.f, 12, 0.7f}, 0.5f, 0.18f, 0, 0, 0, 0.f, 0.9f, 15.f},
    // crinkle3_photo4: big bold creases
    {{303, 5, 6, 0.85f, 0.15f, 0.5f, 0.f, 0.f, 14, 0.75f}, 0.55f, 0.2f, 0, 0, 0, 0.f, 1.0f, 16.f},
    // crinkle4_photo3: crumpled, smoothed out again, long folds
    {{404, 5, 5, 0.8f, 0.2f, 0.45f, 0.4f, 0.1f, 16, 0.8f}, 0.4f, 0.15f, 0, 0, 0, 0.f, 1.0f, 14.f},
    // crinkle5_photo2: crushed hard, creases of every size
    {{505, 6, 7, 0.9f, 0.15f, 0.5f, 0.f, 0.f, 14, 0.6f}, 0.6f, 0.2f, 0, 0, 0, 0.f, 0.8f, 17.f},
    // crinkle6_photo1: lightly crumpled, mostly flat
    {{616, 4, 5, 0.75f, 0.2f, 0.4f, 0.6f, 0.15f, 8, 0.6f}, 0.3f, 0.12f, 0, 0, 0, 0.f, 1.1f, 12.f},
    // crinkle7_old1: an old letter folded in four, soft wear
    {{707, 5, 5, 0.75f, 0.2f, 0.4f, 0.6f, 0.1f, 4, 0.4f}, 0.25f, 0.1f, 2, 0.8f, 160.f, 0.22f, 1.5f, 12.f},
    // crinkle8_old2: a worn sheet, soft wrinkles, strong fibre
    {{808, 5, 5, 0.78f, 0.2f, 0.45f, 0.5f, 0.1f, 8, 0.5f}, 0.3f, 0.1f, 0, 0, 0, 0.35f, 1.5f, 12.f},
    // crinkle9_old3: folded once, then crumpled softly
    {{909, 5, 5, 0.8f, 0.2f, 0.45f, 0.4f, 0.1f, 8, 0.6f}, 0.35f, 0.12f, 1, 0.7f, 180.f, 0.2f, 1.3f, 13.f},
};

Field periodicNoise(int n, int cells, int octaves, uint32_t seed) {
    Field f(n, n);
    const FbmTile noise(cells, cells, octaves, 0.5f, seed);
    forRows(n, [&](int y) {
        for (int x = 0; x < n; ++x) f.at(x, y) = 2 * noise.at((x + 0.5f) / n, (y + 0.5f) / n) - 1;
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
    Field gx, gy;
    CrumpleRecipe recipe = s.crumple;
    // Fewer octaves on a small tile: the finest would be under a texel.
    while (recipe.octaves > 1 && (recipe.cells << (recipe.octaves - 1)) * 6 > m) --recipe.octaves;
    crumpleSlopes(m, m, recipe, gx, gy);
    for (int f = 0; f < s.straightFolds; ++f) {
        const float at = (0.3f + 0.4f * static_cast<float>(f)) * m;
        const float slope = (f % 2 == 0 ? 1.f : -1.f) * s.straightSlope / s.slope;
        addStraightFold(gx, gy, f % 2 == 0, at, s.straightBand * k, slope, 3.f * std::sqrt(k));
    }
    Field img = lightCrumple(gx, gy, s.slope, s.sheen);

    if (s.fibre > 0) {
        // Old paper: cloudy formation and long fibres in its brightness.
        Field fib(m, m);
        Rng frng(s.crumple.seed + 61);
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
        const Field cloud = periodicNoise(m, 8, 5, s.crumple.seed + 41);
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
