#pragma once
// Float images the generators paint into, and their conversion to 8-bit grey.

#include <cstdint>
#include <string>
#include <vector>

namespace resgen {

// Row-major float image, first row = top of the picture. Coordinates wrap
// where the helpers say so: every generated tile is seamless.
struct Field {
    int w = 0, h = 0;
    std::vector<float> v;

    Field() = default;
    Field(int width, int height, float fill = 0.f)
        : w(width), h(height), v(static_cast<size_t>(width) * height, fill) {}
    float& at(int x, int y) { return v[static_cast<size_t>(y) * w + x]; }
    float at(int x, int y) const { return v[static_cast<size_t>(y) * w + x]; }
    static int wrapCoord(int i, int n) {
        if (static_cast<unsigned>(i) < static_cast<unsigned>(n)) return i;
        i %= n;
        return i < 0 ? i + n : i;
    }
    float& wrap(int x, int y) { return at(wrapCoord(x, w), wrapCoord(y, h)); }
    float wrap(int x, int y) const { return at(wrapCoord(x, w), wrapCoord(y, h)); }
    // Bilinear read with wrap-around; (0,0) is the centre of the first texel.
    float sample(float x, float y) const;
    // Adds amount spread bilinearly over the four texels around (x, y), wrapping.
    void splat(float x, float y, float amount);
};

// Twice the size in both directions, Catmull-Rom interpolated with wrap-around.
// For pictures the renderer shows minified: detail finer than two texels
// would only alias there, so it is painted at half size and enlarged.
Field upsample2x(const Field& f);

struct Stats {
    double mean = 0, stdDev = 0;
};
Stats stats(const Field& f);

struct GreyImage {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;  // row-major, top row first
};

// Maps a field to 8-bit grey: its mean lands on `mean` and its standard
// deviation on `stdDev`; values further than `knee` from the mean are
// compressed smoothly instead of clipping, so highlights keep some shape.
GreyImage toGrey(const Field& f, double mean, double stdDev, double knee = 1e9);

// One-channel 8-bit PNG in memory (deterministic for the same pixels).
std::vector<unsigned char> encodePng(const GreyImage& img);

}  // namespace resgen
