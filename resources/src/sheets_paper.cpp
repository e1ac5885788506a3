// Colour textures of the eight deduv types. The renderer multiplies them by a
// per-type tint and the sheet colour, so each is painted around the mean that
// gives a natural paper under its tint. A 2048 texture spans 1.9 frame
// heights: one texel per pixel at 1080p, so the tooth, fibres and cloudy
// formation of the paper show at about that scale.
#include <algorithm>
#include <cmath>
#include <deque>

#include "noise.h"
#include "paint.h"
#include "sheets.h"

namespace resgen {
namespace sheets {
namespace {

constexpr float kPi = 3.14159265f;

struct FibreMix {
    float perMegatexel;       // fibres per 1024 x 1024 texels
    float lenMin, lenMax;     // texels at 2048
    float angle, spread;      // mean direction and its spread; spread >= pi = any way
    float darkShare;
    float curl;
};

Field fibreField(int n, const FibreMix& m, uint32_t seed) {
    const float k = n / 2048.f;
    Field f(n, n);
    Rng rng(seed);
    const int count = static_cast<int>(m.perMegatexel * (n / 1024.f) * (n / 1024.f));
    for (int i = 0; i < count; ++i) {
        Fibre fb;
        fb.x = static_cast<float>(rng.uniform() * n);
        fb.y = static_cast<float>(rng.uniform() * n);
        fb.angle = m.spread >= kPi ? static_cast<float>(rng.uniform() * 2 * kPi)
                                   : m.angle + m.spread * static_cast<float>(rng.normal());
        fb.length = std::max(2.f, static_cast<float>(rng.range(m.lenMin, m.lenMax)) * k);
        const float strength = static_cast<float>(rng.range(0.4, 1.0));
        fb.amount = rng.uniform() < m.darkShare ? -strength : strength;
        fb.curl = m.curl;
        addFibre(f, rng, fb);
    }
    normalise(f);
    return f;
}

// Soft specks in [0, 1] coverage: flecks of bark, dirt or dyed fibre.
Field speckMask(int n, float perMegatexel, float rMin, float rMax, float stretch, float angle, uint32_t seed) {
    const float k = n / 2048.f;
    Field f(n, n);
    Rng rng(seed);
    const int count = static_cast<int>(perMegatexel * (n / 1024.f) * (n / 1024.f));
    for (int i = 0; i < count; ++i) {
        const float x = static_cast<float>(rng.uniform() * n), y = static_cast<float>(rng.uniform() * n);
        const float r = std::max(0.45f, static_cast<float>(rng.range(rMin, rMax)) * k);
        const float a = static_cast<float>(rng.range(0.5, 1.0));
        // Elongated specks are a row of round ones.
        const int beads = std::max(1, static_cast<int>(std::lround(stretch * rng.range(0.5, 1.5))));
        const float dir = angle + 0.4f * static_cast<float>(rng.normal());
        for (int b = 0; b < beads; ++b) {
            const float t = b - 0.5f * (beads - 1);
            addSpeck(f, x + std::cos(dir) * t * r, y + std::sin(dir) * t * r, r, a);
        }
    }
    for (float& v : f.v) v = std::min(v, 1.f);
    return f;
}

struct Fleck {
    const Field* mask;  // coverage 0..1
    Rgb colour;         // what a covered texel is multiplied by
};

// Brightness d (normalised) and an optional hue field become colour: darker
// texels absorb more, so each channel moves in proportion to its own
// absorbance (-ln of its mean) and darker kraft turns browner, not greyer.
PixelImage colourise(const Field& d, float relStd, Rgb mean, const Field* hue, float hueAmp, Rgb hueDir,
                     const std::vector<Fleck>& flecks) {
    const float m[3] = {mean.r, mean.g, mean.b};
    const float hd[3] = {hueDir.r, hueDir.g, hueDir.b};
    float a[3], k[3];
    for (int c = 0; c < 3; ++c) a[c] = std::max(0.02f, -std::log(m[c]));
    const float aMean = (a[0] + a[1] + a[2]) / 3;
    for (int c = 0; c < 3; ++c) k[c] = std::clamp(a[c] / aMean, 0.3f, 3.f);

    const int n = d.w * d.h;
    std::vector<float> rgb(static_cast<size_t>(n) * 3);
    forRows(d.h, [&](int y) {
        for (int x = 0; x < d.w; ++x) {
            const size_t i = static_cast<size_t>(y) * d.w + x;
            const float h = hue ? hue->v[i] * hueAmp : 0.f;
            for (int c = 0; c < 3; ++c) {
                float v = m[c] * std::exp(-k[c] * relStd * d.v[i] + h * hd[c]);
                for (const Fleck& f : flecks) {
                    const float w = f.mask->v[i];
                    const float fc = c == 0 ? f.colour.r : c == 1 ? f.colour.g : f.colour.b;
                    v *= 1 - w + w * fc;
                }
                rgb[i * 3 + c] = v;
            }
        }
    });
    // Land every channel mean exactly on the asked mean.
    double sum[3] = {0, 0, 0};
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c) sum[c] += rgb[static_cast<size_t>(i) * 3 + c];
    float gain[3];
    for (int c = 0; c < 3; ++c) gain[c] = static_cast<float>(m[c] / std::max(sum[c] / n, 1e-6));
    PixelImage img;
    img.width = d.w;
    img.height = d.h;
    img.channels = 3;
    img.pixels.resize(rgb.size());
    for (size_t i = 0; i < rgb.size(); ++i) {
        const float v = rgb[i] * gain[i % 3] * 255.f;
        img.pixels[i] = static_cast<uint8_t>(std::clamp(std::floor(v + 0.5f), 0.f, 255.f));
    }
    return img;
}

// Plain-weave canvas: threads every `pitch` texels crossing over and under,
// with uneven thickness, slubs and a slight wander. Returns the shaded
// relief; `threadTone` gets each thread's own shade (normalised).
Field weave(int n, float pitchAt2048, uint32_t seed, Field& threadTone) {
    const int threads = std::max(4, static_cast<int>(std::lround(n / std::max(2.f, pitchAt2048 * n / 2048.f))) & ~1);
    const float pitch = static_cast<float>(n) / threads;
    const Field wanderX = cloudField(n, n, 8, 8, 3, 0.5f, seed + 1);
    const Field wanderY = cloudField(n, n, 8, 8, 3, 0.5f, seed + 2);
    // Slubs: thickness changing slowly along each thread, about every six
    // crossings, with a whole number of lattice cells per tile.
    const int slubCells = std::max(1, threads / 6);
    auto slub = [&](float alongThreads, int thread, uint32_t s) {
        return valueNoise(alongThreads * slubCells / threads, static_cast<float>(thread), slubCells, threads, s);
    };
    Field h(n, n);
    threadTone = Field(n, n);
    forRows(n, [&](int y) {
        for (int x = 0; x < n; ++x) {
            const size_t idx = static_cast<size_t>(y) * n + x;
            const float u = (x + 0.5f) / pitch + 0.12f * wanderX.v[idx];
            const float v = (y + 0.5f) / pitch + 0.12f * wanderY.v[idx];
            const int i = static_cast<int>(std::floor(u)), j = static_cast<int>(std::floor(v));
            const float fu = u - i, fv = v - j;
            const int iw = wrapIndex(i, threads), jw = wrapIndex(j, threads);
            const float thickI = 0.8f + 0.45f * (slub(v, iw, seed + 4) - 0.5f) +
                                 0.12f * (unitHash(hash3(iw, 0, seed + 3)) - 0.5f);
            const float thickJ = 0.8f + 0.45f * (slub(u, jw, seed + 5) - 0.5f) +
                                 0.12f * (unitHash(hash3(jw, 1, seed + 3)) - 0.5f);
            const float acrossI = std::max(0.f, 1.f - std::pow(std::abs(2 * fu - 1) / thickI, 2.f));
            const float acrossJ = std::max(0.f, 1.f - std::pow(std::abs(2 * fv - 1) / thickJ, 2.f));
            // Warp thread i is on top where (i + j) is even, and dips where it goes under.
            const float overI = ((iw + jw) & 1) ? -1.f : 1.f;
            const float liftI = 0.5f + 0.5f * overI * std::sin(kPi * fv);
            const float liftJ = 0.5f - 0.5f * overI * std::sin(kPi * fu);
            const float warp = std::sqrt(acrossI) * (0.45f + 0.55f * liftI);
            const float weft = std::sqrt(acrossJ) * (0.45f + 0.55f * liftJ);
            h.v[idx] = std::max(warp, weft);
            const bool warpOnTop = warp >= weft;
            const int t = warpOnTop ? iw : jw;
            threadTone.v[idx] = unitHash(hash3(t, warpOnTop ? 7 : 8, seed + 6)) - 0.5f;
        }
    });
    // Gesso fills the gaps and rounds the threads.
    binomialBlur(h, 2);
    Field gx, gy;
    slopesOf(h, gx, gy);
    const float relief = 2.2f / std::max(1.f, pitch / 8.f);
    for (float& s : gx.v) s *= relief;
    for (float& s : gy.v) s *= relief;
    Field img = shade(gx, gy, -0.6f, -0.5f, 0.8f);
    normalise(img);
    // Gaps between threads hold shadow.
    Field occl = h;
    normalise(occl);
    addScaled(img, occl, 0.3f);
    normalise(img);
    normalise(threadTone);
    return img;
}

}  // namespace

PixelImage paperTexture(int n, int type) {
    const uint32_t seed = 52000 + 100 * static_cast<uint32_t>(type);
    const float ks = std::max(n / 2048.f, 0.35f);  // feature sizes in texels scale with the texture
    Field d(n, n);
    Field hue = cloudField(n, n, 3, 3, 4, 0.5f, seed + 90);
    std::deque<Field> masks;  // flecks point into it
    std::vector<Fleck> flecks;
    auto fleck = [&](Field mask, Rgb colour) {
        masks.push_back(std::move(mask));
        flecks.push_back({&masks.back(), colour});
    };
    switch (type) {
        case 0: {  // white drawing paper: quiet formation and a fine tooth
            addScaled(d, cloudField(n, n, 6, 6, 6, 0.55f, seed + 1), 0.2f);
            addScaled(d, cloudField(n, n, 64, 64, 3, 0.6f, seed + 2), 0.35f);
            addScaled(d, toothField(n, n, 1.2f * ks, seed + 3), 0.5f);
            addScaled(d, fibreField(n, {2500, 10, 40, 0, kPi, 0.5f, 0.08f}, seed + 4), 0.25f);
            Field fine = whiteField(n, n, seed + 5);
            normalise(fine);
            addScaled(d, fine, 0.3f);
            normalise(d);
            return colourise(d, 0.013f, {0.802f, 0.803f, 0.790f}, &hue, 0.003f, {1, 0, -1}, flecks);
        }
        case 1: {  // primed cotton canvas
            Field tone;
            d = weave(n, 8.f, seed + 10, tone);
            addScaled(d, tone, 0.25f);
            addScaled(d, cloudField(n, n, 5, 5, 5, 0.55f, seed + 1), 0.3f);
            addScaled(d, toothField(n, n, 1.0f * ks, seed + 3), 0.3f);
            normalise(d);
            Field knots = speckMask(n, 40, 1.2f, 2.5f, 3.f, 0, seed + 6);
            fleck(std::move(knots), {0.9f, 0.87f, 0.8f});
            return colourise(d, 0.035f, {0.871f, 0.847f, 0.794f}, &tone, 0.01f, {0.5f, 0, -1}, flecks);
        }
        case 2: {  // card stock: smooth, a felt-marked tooth
            addScaled(d, toothField(n, n, 1.5f * ks, seed + 1), 0.45f);
            addScaled(d, cloudField(n, n, 10, 10, 6, 0.55f, seed + 2), 0.4f);
            addScaled(d, cloudField(n, n, 80, 80, 3, 0.6f, seed + 4), 0.3f);
            Field fine = whiteField(n, n, seed + 3);
            normalise(fine);
            addScaled(d, fine, 0.3f);
            normalise(d);
            return colourise(d, 0.014f, {0.948f, 0.943f, 0.928f}, &hue, 0.003f, {1, 0, -1}, flecks);
        }
        case 3: {  // construction paper: coarse fibres and flocs, coloured flecks
            addScaled(d, cloudField(n, n, 20, 20, 5, 0.6f, seed + 1), 0.6f);
            addScaled(d, fibreField(n, {10000, 12, 50, 0, kPi, 0.5f, 0.12f}, seed + 2), 0.5f);
            addScaled(d, toothField(n, n, 1.1f * ks, seed + 3), 0.6f);
            Field fine = whiteField(n, n, seed + 4);
            normalise(fine);
            addScaled(d, fine, 0.3f);
            normalise(d);
            fleck(speckMask(n, 220, 0.6f, 1.4f, 2.f, 0, seed + 5), {0.55f, 0.52f, 0.5f});
            fleck(speckMask(n, 30, 0.6f, 1.1f, 5.f, 0, seed + 6), {0.95f, 0.7f, 0.7f});
            fleck(speckMask(n, 30, 0.6f, 1.1f, 5.f, 1, seed + 7), {0.72f, 0.8f, 0.98f});
            return colourise(d, 0.045f, {0.89f, 0.88f, 0.86f}, &hue, 0.006f, {1, 0, -1}, flecks);
        }
        case 4: {  // copy paper: very smooth, a little blue-white
            addScaled(d, cloudField(n, n, 14, 14, 5, 0.55f, seed + 1), 0.7f);
            Field fine = whiteField(n, n, seed + 2);
            binomialBlur(fine, 1);
            normalise(fine);
            addScaled(d, fine, 0.45f);
            addScaled(d, toothField(n, n, 0.9f * ks, seed + 3), 0.3f);
            normalise(d);
            return colourise(d, 0.009f, {0.909f, 0.909f, 0.912f}, &hue, 0.002f, {1, 0, -1}, flecks);
        }
        case 5: {  // recycled copy paper: cloudier, grey specks, stray coloured fibres
            addScaled(d, cloudField(n, n, 10, 10, 6, 0.6f, seed + 1), 0.8f);
            addScaled(d, toothField(n, n, 0.9f * ks, seed + 2), 0.45f);
            addScaled(d, fibreField(n, {2500, 8, 30, 0, kPi, 0.6f, 0.1f}, seed + 3), 0.2f);
            Field fine = whiteField(n, n, seed + 4);
            normalise(fine);
            addScaled(d, fine, 0.3f);
            normalise(d);
            fleck(speckMask(n, 60, 0.5f, 1.2f, 1.5f, 0, seed + 5), {0.5f, 0.5f, 0.52f});
            fleck(speckMask(n, 8, 0.5f, 0.8f, 8.f, 0.5f, seed + 6), {0.75f, 0.8f, 0.95f});
            return colourise(d, 0.016f, {0.958f, 0.953f, 0.932f}, &hue, 0.004f, {1, 0, -1}, flecks);
        }
        case 6: {  // light kraft: fibres along the machine direction, streaks, bark flecks
            Field streak = cloudField(n, n, 2, 48, 5, 0.6f, seed + 1);
            blurWrapX(streak, 8.f * ks);
            normalise(streak);
            addScaled(d, cloudField(n, n, 8, 8, 5, 0.6f, seed + 2), 0.55f);
            addScaled(d, streak, 0.45f);
            addScaled(d, fibreField(n, {14000, 20, 90, 0, 0.22f, 0.65f, 0.03f}, seed + 3), 0.6f);
            addScaled(d, toothField(n, n, 0.9f * ks, seed + 4), 0.4f);
            Field fine = whiteField(n, n, seed + 5);
            normalise(fine);
            addScaled(d, fine, 0.25f);
            normalise(d);
            fleck(speckMask(n, 160, 0.6f, 1.5f, 3.f, 0, seed + 6), {0.6f, 0.48f, 0.36f});
            return colourise(d, 0.055f, {0.80f, 0.65f, 0.48f}, &hue, 0.015f, {1, 0.3f, -0.6f}, flecks);
        }
        default: {  // heavy brown: coarse, streaky and mottled, dark fibres and flecks
            Field streak = cloudField(n, n, 3, 40, 5, 0.6f, seed + 7);
            blurWrapX(streak, 10.f * ks);
            normalise(streak);
            addScaled(d, streak, 0.4f);
            addScaled(d, cloudField(n, n, 5, 5, 6, 0.6f, seed + 2), 0.55f);
            addScaled(d, cloudField(n, n, 40, 40, 3, 0.6f, seed + 8), 0.4f);
            addScaled(d, fibreField(n, {12000, 20, 100, 0, 0.45f, 0.55f, 0.04f}, seed + 3), 0.65f);
            addScaled(d, toothField(n, n, 1.0f * ks, seed + 1), 0.35f);
            Field fine = whiteField(n, n, seed + 4);
            normalise(fine);
            addScaled(d, fine, 0.3f);
            normalise(d);
            fleck(speckMask(n, 220, 0.6f, 1.8f, 2.5f, 0, seed + 5), {0.62f, 0.55f, 0.5f});
            fleck(speckMask(n, 50, 0.6f, 1.2f, 3.f, 0, seed + 6), {1.25f, 1.22f, 1.2f});
            return colourise(d, 0.065f, {0.58f, 0.42f, 0.28f}, &hue, 0.02f, {1, 0.3f, -0.6f}, flecks);
        }
    }
}

}  // namespace sheets
}  // namespace resgen
