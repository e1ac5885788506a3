// Flat paper tiles: the grain tile, the plain sheet and the seven paper types.
// All are sampled about one texel per output pixel at 1080p, so their detail
// is the paper's tooth, fibres and cloudy formation at that scale.
#include <algorithm>
#include <cmath>

#include "noise.h"
#include "paint.h"
#include "tiles.h"

namespace resgen {
namespace {

constexpr float kPi = 3.14159265f;

// Samples at texel centres and subtracts 0.5, so the values lie about zero before they are
// normalised. Different cell counts per axis stretch the pattern: 2 by 64 cells on a 1024 tile
// gives patches about 512 texels wide and 16 tall.
Field fbmField(int n, int cellsX, int cellsY, int octaves, float gain, uint32_t seed) {
    Field f(n, n);
    const FbmTile noise(cellsX, cellsY, octaves, gain, seed);
    forRows(n, [&](int y) {
        for (int x = 0; x < n; ++x) f.at(x, y) = noise.at((x + 0.5f) / n, (y + 0.5f) / n) - 0.5f;
    });
    return f;
}

// Each value depends only on its coordinates and the seed, so neighbouring texels are unrelated
// and the grain stays one texel fine at every tile size.
Field whiteNoise(int n, uint32_t seed) {
    Field f(n, n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) f.at(x, y) = unitHash(hash3(x, y, seed)) - 0.5f;
    return f;
}

// Rescales a field to unit standard deviation around zero.
void normalise(Field& f) {
    const Stats s = stats(f);
    // A flat field has no deviation to divide by. Its factor becomes 0 and the field turns into
    // zeros instead of blown-up rounding noise.
    const float inv = s.stdDev > 1e-12 ? static_cast<float>(1.0 / s.stdDev) : 0.f;
    for (float& v : f.v) v = (v - static_cast<float>(s.mean)) * inv;
}

// Both fields must have the same size, since the loop runs over `to` alone. Most layers arrive
// normalised, so `w` reads as a share in standard deviations. Specks are the exception and are
// weighted by raw amplitude.
void addScaled(Field& to, const Field& from, float w) {
    for (size_t i = 0; i < to.v.size(); ++i) to.v[i] += from.v[i] * w;
}

// The tooth of a paper surface: fine bumps of about `sigma` texels, side lit.
Field tooth(int n, float sigma, float relief, uint32_t seed) {
    Field h = whiteNoise(n, seed);
    blurWrap(h, sigma);
    // Blurring shrinks the noise, and more so for a larger sigma. Restoring unit deviation before
    // the slopes are taken keeps `relief` comparable between calls.
    normalise(h);
    Field gx, gy;
    slopesOf(h, gx, gy);
    for (float& v : gx.v) v *= relief;
    for (float& v : gy.v) v *= relief;
    Field t = shade(gx, gy, -0.6f, -0.5f, 0.65f);
    normalise(t);
    return t;
}

// Filled by position in brace lists below, so reordering the fields silently changes each recipe.
// Count and lengths are stated for a 1024 tile and scaled in fibres().
struct FibreMix {
    int count;              // per 1024 x 1024
    float lenMin, lenMax;   // texels
    float angle, spread;    // mean direction and its spread (radians); spread >= pi = any way
    float darkShare;        // share of fibres darker than the paper
    float curl, width;
};

Field fibres(int n, const FibreMix& m, uint32_t seed) {
    const float k = n / 1024.f;
    Field f(n, n);
    Rng rng(seed);
    // The count follows the tile's area and the length its side: 6000 fibres at 1024 become 1500
    // of half the length at 512. On a tiny tile the count can truncate to 0 (2500 at 16 texels),
    // and normalise then leaves the field at zero.
    const int count = static_cast<int>(m.count * k * k);
    // Position, angle, length, strength and sign are all drawn from one generator, which addFibre
    // also receives. Adding, dropping or reordering a draw changes every fibre after it.
    for (int i = 0; i < count; ++i) {
        Fibre fb;
        fb.x = static_cast<float>(rng.uniform() * n);
        fb.y = static_cast<float>(rng.uniform() * n);
        // Passing kPi as the spread selects a uniform angle over the full turn. A smaller spread
        // is the standard deviation of a normal draw, so 0.25 puts about two thirds of the fibres
        // within 0.25 radians of `angle`.
        fb.angle = m.spread >= kPi ? static_cast<float>(rng.uniform() * 2 * kPi)
                                   : m.angle + m.spread * static_cast<float>(rng.normal());
        fb.length = static_cast<float>(rng.range(m.lenMin, m.lenMax)) * k;
        const float strength = static_cast<float>(rng.range(0.4, 1.0));
        fb.amount = rng.uniform() < m.darkShare ? -strength : strength;
        fb.curl = m.curl;
        fb.width = m.width;
        addFibre(f, rng, fb);
    }
    blurWrap(f, 0.8f);
    normalise(f);
    return f;
}

Field specks(int n, int count, float rMin, float rMax, float darkShare, uint32_t seed) {
    const float k = n / 1024.f;
    Field f(n, n);
    Rng rng(seed);
    const int c = static_cast<int>(count * k * k);
    for (int i = 0; i < c; ++i) {
        const float x = static_cast<float>(rng.uniform() * n), y = static_cast<float>(rng.uniform() * n);
        // The radius never drops under half a texel. A 0.6 speck on a 512 tile would shrink to 0.3
        // and is held at 0.5.
        const float r = std::max(0.5f, static_cast<float>(rng.range(rMin, rMax)) * k);
        const float a = static_cast<float>(rng.range(0.5, 1.0));
        addSpeck(f, x, y, r, rng.uniform() < darkShare ? -a : a);
    }
    return f;
}

// Plain weave: threads every `pitch` texels crossing over and under, with
// uneven thickness, slubs and a slight wander, side lit like an embossed sheet.
Field canvasWeave(int n, uint32_t seed) {
    const int threads = std::max(2, (n / 8) & ~1);  // even, so the over/under order wraps
    // Derived from the whole thread count, so the threads fill the tile exactly. A 1024 tile has
    // 128 threads at pitch 8; an 8 texel tile is raised to 2 threads at pitch 4.
    const float pitch = static_cast<float>(n) / threads;
    Field h(n, n);
    const FbmTile wanderU(6, 6, 3, 0.5f, seed + 1), wanderV(6, 6, 3, 0.5f, seed + 2);
    forRows(n, [&](int y) {
        for (int x = 0; x < n; ++x) {
            const float u0 = (x + 0.5f) / n, v0 = (y + 0.5f) / n;
            // Threads wander by a fraction of their pitch.
            const float wu = (wanderU.at(u0, v0) - 0.5f) * 0.5f;
            const float wv = (wanderV.at(u0, v0) - 0.5f) * 0.5f;
            const float u = (x + 0.5f) / pitch + wu, v = (y + 0.5f) / pitch + wv;
            // From here u and v count threads. Wander can push them below zero at the tile's
            // border, so floor is needed where a cast would round towards zero; wrapIndex then
            // maps thread -1 to the last one.
            const int i = static_cast<int>(std::floor(u)), j = static_cast<int>(std::floor(v));
            const float fu = u - i, fv = v - j;
            const int iw = wrapIndex(i, threads), jw = wrapIndex(j, threads);
            // Per-thread thickness and slubs along the thread.
            const float thickI = 0.75f + 0.25f * unitHash(hash3(iw, 0, seed + 3)) +
                                 0.35f * (valueNoise(v * 0.35f, static_cast<float>(iw), std::max(1, threads * 35 / 100), threads, seed + 4) - 0.5f);
            const float thickJ = 0.75f + 0.25f * unitHash(hash3(jw, 1, seed + 3)) +
                                 0.35f * (valueNoise(u * 0.35f, static_cast<float>(jw), std::max(1, threads * 35 / 100), threads, seed + 5) - 0.5f);
            // A parabola across the thread, 1 on its centre line and 0 at its edge. With thickness
            // 0.75 it reaches zero at fu = 0.125 and 0.875. The square root taken below turns it
            // into a rounded cross-section.
            const float acrossI = std::max(0.f, 1.f - std::pow(std::abs(2 * fu - 1) / std::min(1.f, thickI), 2.f));
            const float acrossJ = std::max(0.f, 1.f - std::pow(std::abs(2 * fv - 1) / std::min(1.f, thickJ), 2.f));
            // Parity and cosine together alternate the crossings. At u = v = 0.5 both indices are
            // even, overI is 1 and overJ is -1, so the warp has factor 1.0 and the weft 0.1. One
            // thread along, at u = 1.5, the two swap.
            const float sI = (iw & 1) ? -1.f : 1.f, sJ = (jw & 1) ? -1.f : 1.f;
            const float overI = sI * std::cos(kPi * (v - 0.5f));   // +1 where the warp is on top
            const float overJ = -sJ * std::cos(kPi * (u - 0.5f));
            const float warp = std::sqrt(acrossI) * (0.55f + 0.45f * overI) * thickI;
            const float weft = std::sqrt(acrossJ) * (0.55f + 0.45f * overJ) * thickJ;
            // The higher thread hides the lower one, so the heights are compared and not added.
            h.at(x, y) = std::max(warp, weft);
        }
    });
    blurWrap(h, 0.7f);
    Field gx, gy;
    slopesOf(h, gx, gy);
    const float relief = 0.55f * 8.f / pitch;
    for (float& v : gx.v) v *= relief * pitch / 2;
    for (float& v : gy.v) v *= relief * pitch / 2;
    Field img = shade(gx, gy, -0.6f, -0.5f, 0.7f);
    normalise(img);
    // The valleys between threads hold shadow.
    normalise(h);
    // The slopes needed the raw heights, so h is normalised only after shading. Low ground is
    // negative by now and darkens the image.
    addScaled(img, h, 0.35f);
    return img;
}

}  // namespace

GreyImage grainTile(int n) {
    const float k = n / 1024.f;
    Field img = fbmField(n, 48, 48, 4, 0.6f, 9002);
    normalise(img);
    for (float& v : img.v) v *= 0.7f;
    // The blur scales with the tile but stops shrinking at 512: sigma is 0.6 at 1024, 0.3 at 512
    // and still 0.3 at 256.
    addScaled(img, tooth(n, 0.6f * std::max(k, 0.5f), 0.8f, 9001), 0.8f);
    addScaled(img, fibres(n, {6000, 8, 30, 0, kPi, 0.5f, 0.10f, 1.f}, 9003), 0.35f);
    Field fine = whiteNoise(n, 9004);
    normalise(fine);
    addScaled(img, fine, 0.5f);
    return toGrey(img, 128.0, 14.0, 48.0);
}

// Broad clouds dominate here: the noise starts at only 5 cells across the tile, and the softened
// grain adds a quarter of its deviation.
GreyImage plainSheetTile(int n) {
    Field img = fbmField(n, 5, 5, 7, 0.55f, 10001);
    normalise(img);
    Field fine = whiteNoise(n, 10002);
    blurWrap(fine, 0.7f);
    normalise(fine);
    addScaled(img, fine, 0.25f);
    return toGrey(img, 128.0, 6.0);
}

GreyImage paperTypeTile(int n, int type) {
    const float k = n / 1024.f;
    const float ks = std::max(k, 0.5f);
    // Types sit 100 seeds apart and add small offsets per layer, so no two types share a layer's
    // seed. A new layer needs an unused offset, or it will repeat another layer's pattern.
    const uint32_t seed = 11000 + 100 * static_cast<uint32_t>(type);
    Field img(n, n);
    double stdDev = 10;
    switch (type) {
        case 1: {  // canvas
            img = canvasWeave(n, seed);
            // canvasWeave already uses seed + 1 to seed + 5, so the layers added here start at +
            // 10.
            Field cloud = fbmField(n, 6, 6, 5, 0.55f, seed + 10);
            normalise(cloud);
            addScaled(img, cloud, 0.25f);
            addScaled(img, tooth(n, 0.8f * ks, 1.f, seed + 11), 0.2f);
            stdDev = 17;
            break;
        }
        case 2: {  // card stock: smooth, a fine felt tooth
            // tooth() returns a normalised field, so it can serve as the base layer directly.
            img = tooth(n, 1.6f * ks, 1.0f, seed + 1);
            Field cloud = fbmField(n, 10, 10, 6, 0.55f, seed + 2);
            normalise(cloud);
            addScaled(img, cloud, 0.8f);
            stdDev = 7;
            break;
        }
        case 3: {  // construction: coarse fibres, flocs and coloured flecks
            img = fbmField(n, 24, 24, 5, 0.6f, seed + 1);
            normalise(img);
            for (float& v : img.v) v *= 0.6f;
            addScaled(img, fibres(n, {12000, 10, 40, 0, kPi, 0.5f, 0.12f, 1.f}, seed + 2), 0.4f);
            addScaled(img, tooth(n, 1.0f * ks, 1.0f, seed + 3), 0.6f);
            addScaled(img, specks(n, 1200, 0.6f, 1.5f, 0.6f, seed + 4), 0.9f);
            Field fine = whiteNoise(n, seed + 5);
            normalise(fine);
            addScaled(img, fine, 0.3f);
            stdDev = 14;
            break;
        }
        case 4: {  // copy: very smooth
            img = fbmField(n, 14, 14, 5, 0.55f, seed + 1);
            normalise(img);
            Field fine = whiteNoise(n, seed + 2);
            blurWrap(fine, 0.6f);
            normalise(fine);
            addScaled(img, fine, 0.6f);
            stdDev = 3.5;
            break;
        }
        case 5: {  // copy-2: recycled copy paper, a little cloudier with specks
            img = fbmField(n, 10, 10, 6, 0.6f, seed + 1);
            normalise(img);
            addScaled(img, tooth(n, 0.8f * ks, 1.f, seed + 2), 0.45f);
            addScaled(img, fibres(n, {2500, 8, 26, 0, kPi, 0.6f, 0.1f, 1.f}, seed + 3), 0.2f);
            // Weight 3 acts on raw amplitudes of 0.5 to 1, so these sparse specks stand 1.5 to 3
            // deviations of the base layer away from it, nine in ten of them dark.
            addScaled(img, specks(n, 160, 0.6f, 1.3f, 0.9f, seed + 4), 3.f);
            stdDev = 5.5;
            break;
        }
        case 6: {  // kraft: fibres along the machine direction, streaks, dark flecks
            Field streak = fbmField(n, 2, 64, 5, 0.6f, seed + 2);
            // Blurring along x alone lengthens the streaks without merging neighbouring rows. It
            // also lowers their contrast, hence the normalise after it.
            blurWrapX(streak, 6.f * ks);
            normalise(streak);
            img = fbmField(n, 8, 8, 5, 0.6f, seed + 3);
            normalise(img);
            addScaled(img, streak, 0.8f);
            addScaled(img, fibres(n, {16000, 15, 80, 0, 0.25f, 0.6f, 0.03f, 1.f}, seed + 1), 0.45f);
            addScaled(img, tooth(n, 0.8f * ks, 1.f, seed + 5), 0.45f);
            addScaled(img, specks(n, 500, 0.6f, 1.6f, 0.85f, seed + 4), 0.9f);
            stdDev = 15;
            break;
        }
        case 7: {  // heavy brown: coarse tooth, big mottles, fibres and flecks
            Field h = fbmField(n, 48, 48, 3, 0.5f, seed + 1);
            normalise(h);
            Field cells(n, n);
            const CellLattice lattice(90, 90, seed + 2);
            forRows(n, [&](int y) {
                // f1 is negated so that the height peaks where f1 is smallest.
                for (int x = 0; x < n; ++x) cells.at(x, y) = -lattice.atUv((x + 0.5f) / n, (y + 0.5f) / n).f1;
            });
            normalise(cells);
            // The cells join the height field before the blur and the slopes, so both patterns are
            // lit as one surface.
            addScaled(h, cells, 0.4f);
            blurWrap(h, 1.0f * ks);
            Field gx, gy;
            slopesOf(h, gx, gy);
            for (float& v : gx.v) v *= 0.5f / ks;
            for (float& v : gy.v) v *= 0.5f / ks;
            img = shade(gx, gy, -0.6f, -0.5f, 0.65f);
            normalise(img);
            for (float& v : img.v) v *= 0.7f;
            Field mottle = fbmField(n, 4, 4, 6, 0.6f, seed + 3);
            normalise(mottle);
            addScaled(img, mottle, 0.9f);
            addScaled(img, fibres(n, {9000, 14, 60, 0, kPi, 0.6f, 0.08f, 1.f}, seed + 4), 0.3f);
            addScaled(img, specks(n, 700, 0.6f, 1.8f, 0.8f, seed + 5), 0.8f);
            Field fine = whiteNoise(n, seed + 6);
            normalise(fine);
            addScaled(img, fine, 0.3f);
            stdDev = 17;
            break;
        }
        // A type outside 1 to 7 leaves `img` as constructed and keeps the starting deviation of
        // 10.
        default:
            break;
    }
    return toGrey(img, 128.0, stdDev, 52.0);
}

}  // namespace resgen
