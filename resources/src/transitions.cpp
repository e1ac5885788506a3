// Resources/transitions/: the frame sequences (transition_frames.cpp), the
// sheet textures and the curtain's displacement map, and their jobs.
#include "transitions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

#include "crumple.h"
#include "fast_png.h"
#include "noise.h"
#include "paint.h"

namespace resgen {

namespace {

constexpr float kPi = 3.14159265f;

int scaled(int size, const Options& options) { return std::max(1, size >> std::clamp(options.shrink, 0, 8)); }

std::vector<unsigned char> encode(const Picture8& p) {
    return encodePngFast(p.pixels.data(), p.width, p.height, p.channels);
}

// Crumpled paper lit from the upper left, on an m x n field; k scales sizes
// given for a 960-texel-wide field. Mean 0, roughly unit spread.
Field crumpledRelief(int m, int n, float k, uint32_t seed) {
    CrumpleRecipe recipe;
    recipe.seed = seed;
    recipe.cells = std::max(1, static_cast<int>(std::lround(6 * m / (960.f * k))));
    recipe.octaves = 5;
    recipe.gain = 0.85f;
    recipe.warp = 0.15f;
    recipe.ridges = 0.5f;
    recipe.creases = 5;
    recipe.creaseSlope = 0.7f;
    while (recipe.octaves > 1 && (recipe.cells << (recipe.octaves - 1)) * 6 > m) --recipe.octaves;
    Field gx, gy;
    crumpleSlopes(m, n, recipe, gx, gy);
    Field img = lightCrumple(gx, gy, 0.5f, 0.15f);
    blurWrap(img, std::max(0.3f, 0.9f * k));
    const Stats s = stats(img);
    const float g = s.stdDev > 1e-9 ? static_cast<float>(1 / s.stdDev) : 0.f;
    for (float& v : img.v) v = (v - static_cast<float>(s.mean)) * g;
    return img;
}

// Paper formation: cloudy brightness and scattered fibres, mean 0.
Field paperFormation(int m, int n, float k, uint32_t seed) {
    Field f(m, n);
    const FbmTile cloud(16, 9, 5, 0.55f, seed);
    forRows(n, [&](int y) {
        for (int x = 0; x < m; ++x) f.at(x, y) = 2 * cloud.at((x + 0.5f) / m, (y + 0.5f) / n) - 1;
    });
    Field fib(m, n);
    Rng rng(seed + 1);
    const int fibres = static_cast<int>(5000 * k * k);
    for (int i = 0; i < fibres; ++i) {
        Fibre fb;
        fb.x = static_cast<float>(rng.uniform() * m);
        fb.y = static_cast<float>(rng.uniform() * n);
        fb.angle = static_cast<float>(rng.uniform() * 2 * kPi);
        fb.length = static_cast<float>(rng.range(10, 50)) * k;
        fb.amount = static_cast<float>(rng.range(-1, 1));
        fb.curl = 0.08f;
        addFibre(fib, rng, fb);
    }
    blurWrap(fib, std::max(0.3f, 0.7f * k));
    const Stats fs = stats(f), bs = stats(fib);
    const float gf = fs.stdDev > 1e-9 ? static_cast<float>(1 / fs.stdDev) : 0.f;
    const float gb = bs.stdDev > 1e-9 ? static_cast<float>(0.35 / bs.stdDev) : 0.f;
    for (size_t i = 0; i < f.v.size(); ++i)
        f.v[i] = (f.v[i] - static_cast<float>(fs.mean)) * gf + (fib.v[i] - static_cast<float>(bs.mean)) * gb;
    return f;
}

// A half-size painting enlarged to w x h (both even at full size).
Field atSize(const Field& half, int w, int h) {
    if (half.w == w && half.h == h) return half;
    return upsample2x(half);
}

Picture8 rgbFrom(const Field& f, const float mean[3], const float spread[3], float tooth, uint32_t seed) {
    Picture8 p{f.w, f.h, 3, std::vector<uint8_t>(static_cast<size_t>(f.w) * f.h * 3)};
    for (int y = 0; y < f.h; ++y)
        for (int x = 0; x < f.w; ++x) {
            const float t = tooth * (2 * unitHash(hash3(x, y, seed)) - 1);
            for (int c = 0; c < 3; ++c) {
                const float v = mean[c] + spread[c] * f.at(x, y) + t;
                p.pixels[(static_cast<size_t>(y) * f.w + x) * 3 + c] = static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
            }
        }
    return p;
}

// Half-size painting dimensions for a w x h picture.
void halfSize(int w, int h, int& m, int& n) {
    const bool halve = w >= 64 && h >= 64 && w % 2 == 0 && h % 2 == 0;
    m = halve ? w / 2 : w;
    n = halve ? h / 2 : h;
}

}  // namespace

Picture8 transitionSheetTexture(bool centre, const Options& options) {
    const int w = scaled(kFrameWidth, options), h = scaled(kFrameHeight, options);
    int m, n;
    halfSize(w, h, m, n);
    const float k = m / 960.f;
    Field f = paperFormation(m, n, k, centre ? 0x5EE7C0u : 0x5EE7A2u);
    if (centre) {
        // The centre punch multiplies the old view by this texture, so it
        // carries the crumple too.
        const Field c = crumpledRelief(m, n, k, 0xC7C7u);
        for (size_t i = 0; i < f.v.size(); ++i) f.v[i] = 0.45f * f.v[i] + c.v[i];
    }
    f = atSize(f, w, h);
    // Means chosen so that mean x the renderer's tint gain is white: a warm
    // paper that the gains bring back to neutral.
    static constexpr float kSheetMean[3] = {214.7f, 215.0f, 209.8f}, kSheetSpread[3] = {5.5f, 5.5f, 5.8f};
    static constexpr float kCentreMean[3] = {178.4f, 178.6f, 175.1f}, kCentreSpread[3] = {13.f, 13.f, 13.5f};
    return centre ? rgbFrom(f, kCentreMean, kCentreSpread, 2.5f, 0xC0FFEEu) : rgbFrom(f, kSheetMean, kSheetSpread, 3.f, 0xBEEFu);
}

Picture8 transitionRelief(const Options& options) {
    const int w = scaled(kFrameWidth, options), h = scaled(kFrameHeight, options);
    int m, n;
    halfSize(w, h, m, n);
    const float k = m / 960.f;
    Field f = crumpledRelief(m, n, k, 0x4E11EFu);
    const Field paper = paperFormation(m, n, k, 0x4E11F0u);
    for (size_t i = 0; i < f.v.size(); ++i) f.v[i] += 0.25f * paper.v[i];
    f = atSize(f, w, h);
    // Overlay-blended over the old view: grey 128 leaves it as it is.
    static constexpr float kMean[3] = {128, 128, 128}, kSpread[3] = {19, 19, 19};
    return rgbFrom(f, kMean, kSpread, 2.f, 0x4E11F1u);
}

Picture8 transitionDisplaceMap(const Options& options) {
    const int size = scaled(kFrameWidth, options);
    int m, n;
    halfSize(size, size, m, n);
    // Curtain folds: waves across x whose crests wander down the sheet, fading
    // to the neutral level well inside the map (the renderer reads zero,
    // which is also neutral, outside it).
    struct Wave {
        float length, amp, phase, bend;
    };
    static constexpr Wave kWaves[4] = {{0.19f, 1.0f, 0.3f, 0.9f}, {0.11f, 0.55f, 2.1f, 1.4f},
                                       {0.062f, 0.3f, 4.0f, 1.9f}, {0.035f, 0.12f, 1.2f, 2.5f}};
    Field f(m, n);
    forRows(n, [&](int y) {
        const float v = (y + 0.5f) / n;
        for (int x = 0; x < m; ++x) {
            const float u = (x + 0.5f) / m;
            float s = 0;
            for (int i = 0; i < 4; ++i) {
                const Wave& wv = kWaves[i];
                const float wander = wv.bend * (2 * valueNoise(u * 1.5f + 7.3f * i, v * 3, 64, 64, 0xD15u + i) - 1);
                s += wv.amp * std::sin(2 * kPi * u / wv.length + wv.phase + wander);
            }
            const float r = std::hypot(u - 0.5f, v - 0.5f) * 2;
            const float t = std::clamp((r - 0.6f) / 0.32f, 0.f, 1.f);
            const float window = 1 - t * t * (3 - 2 * t);
            f.at(x, y) = s * window;
        }
    });
    f = atSize(f, size, size);
    Picture8 p{size, size, 1, std::vector<uint8_t>(static_cast<size_t>(size) * size)};
    for (size_t i = 0; i < f.v.size(); ++i)
        p.pixels[i] = static_cast<uint8_t>(std::clamp(std::lround(126 + 26 * f.v[i]), 0L, 255L));
    return p;
}

std::string transitionFramePath(int style, int frame, bool matte) {
    const TransitionStyle& s = transitionStyles().at(static_cast<size_t>(style));
    char name[96];
    std::snprintf(name, sizeof name, "%s/%s/%s_p%02d_%s.png", kTransitionsFolder, s.folder, s.folder, frame,
                  matte ? "mattes" : "deduv");
    return name;
}

namespace {

// A frame's two files come from one drawing: whichever job asks first draws
// and encodes both, the other takes its file from here.
struct EncodedFrame {
    std::once_flag once;
    std::vector<unsigned char> files[2];  // sheet, matte
    int taken = 0;
};

std::vector<unsigned char> frameFile(int style, int frame, bool matte, const Options& options) {
    static std::mutex mutex;
    static std::map<std::tuple<int, int, int>, std::shared_ptr<EncodedFrame>> frames;
    const auto key = std::make_tuple(style, frame, options.shrink);
    std::shared_ptr<EncodedFrame> entry;
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto& slot = frames[key];
        if (!slot) slot = std::make_shared<EncodedFrame>();
        entry = slot;
    }
    std::call_once(entry->once, [&] {
        const FramePair pair = drawTransitionFrame(style, frame, options);
        entry->files[0] = encode(pair.sheet);
        entry->files[1] = encode(pair.matte);
    });
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<unsigned char> out = std::move(entry->files[matte ? 1 : 0]);
    if (++entry->taken == 2) frames.erase(key);
    return out;
}

}  // namespace

void addTransitionJobs(std::vector<Job>& jobs) {
    const double frameCost = static_cast<double>(kFrameWidth) * kFrameHeight;
    const auto& styles = transitionStyles();
    for (size_t s = 0; s < styles.size(); ++s) {
        for (int f = 1; f <= styles[s].frameCount; ++f) {
            const int style = static_cast<int>(s);
            // The sheet jobs start first and draw the frame; the matte jobs
            // come after and mostly find their file made.
            jobs.push_back({transitionFramePath(style, f, false), frameCost * 1.05,
                            [style, f](const Options& o) { return frameFile(style, f, false, o); }});
            jobs.push_back({transitionFramePath(style, f, true), frameCost,
                            [style, f](const Options& o) { return frameFile(style, f, true, o); }});
        }
    }
    const std::string tex = std::string(kTransitionsFolder) + "/tex/";
    jobs.push_back({tex + "deduv_texture2.png", frameCost * 2,
                    [](const Options& o) { return encode(transitionSheetTexture(false, o)); }});
    jobs.push_back({tex + "center_texture.png", frameCost * 2,
                    [](const Options& o) { return encode(transitionSheetTexture(true, o)); }});
    jobs.push_back({tex + "deduv_texture2_relief.png", frameCost * 2,
                    [](const Options& o) { return encode(transitionRelief(o)); }});
    jobs.push_back({std::string(kTransitionsFolder) + "/maps_l4c/displace2.png", frameCost * 2,
                    [](const Options& o) { return encode(transitionDisplaceMap(o)); }});
}

VELLORA_RESOURCE_FAMILY(transitions, addTransitionJobs);

}  // namespace resgen
