#include "field.h"

#include "fast_png.h"

#include <algorithm>
#include <cmath>

namespace resgen {

float Field::sample(float x, float y) const {
    const float fx = std::floor(x), fy = std::floor(y);
    const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
    const float tx = x - fx, ty = y - fy;
    const float a = wrap(x0, y0), b = wrap(x0 + 1, y0);
    const float c = wrap(x0, y0 + 1), d = wrap(x0 + 1, y0 + 1);
    return (a + (b - a) * tx) * (1 - ty) + (c + (d - c) * tx) * ty;
}

void Field::splat(float x, float y, float amount) {
    const float fx = std::floor(x), fy = std::floor(y);
    const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
    const float tx = x - fx, ty = y - fy;
    wrap(x0, y0) += amount * (1 - tx) * (1 - ty);
    wrap(x0 + 1, y0) += amount * tx * (1 - ty);
    wrap(x0, y0 + 1) += amount * (1 - tx) * ty;
    wrap(x0 + 1, y0 + 1) += amount * tx * ty;
}

namespace {

// Output texel centres fall at +-1/4 of an input texel; these are the
// Catmull-Rom weights for t = 0.25 (mirrored for t = 0.75).
constexpr float kQuarter[4] = {-0.0703125f, 0.8671875f, 0.2265625f, -0.0234375f};

// Doubles one line of n values read with the given stride.
void upsampleLine(const float* in, int n, int stride, float* out, int outStride) {
    auto at = [&](int i) { return in[static_cast<size_t>(Field::wrapCoord(i, n)) * stride]; };
    for (int i = 0; i < n; ++i) {
        const float a = at(i - 2), b = at(i - 1), c = at(i), d = at(i + 1), e = at(i + 2);
        // Even output: centre at i - 0.25, taps i-2..i+1 with t = 0.75.
        out[static_cast<size_t>(2 * i) * outStride] =
            kQuarter[3] * a + kQuarter[2] * b + kQuarter[1] * c + kQuarter[0] * d;
        // Odd output: centre at i + 0.25, taps i-1..i+2 with t = 0.25.
        out[static_cast<size_t>(2 * i + 1) * outStride] =
            kQuarter[0] * b + kQuarter[1] * c + kQuarter[2] * d + kQuarter[3] * e;
    }
}

}  // namespace

Field upsample2x(const Field& f) {
    Field wide(f.w * 2, f.h);
    for (int y = 0; y < f.h; ++y) upsampleLine(&f.v[static_cast<size_t>(y) * f.w], f.w, 1, &wide.at(0, y), 1);
    Field out(f.w * 2, f.h * 2);
    for (int x = 0; x < wide.w; ++x) upsampleLine(&wide.v[x], wide.h, wide.w, &out.v[x], out.w);
    return out;
}

Stats stats(const Field& f) {
    Stats s;
    if (f.v.empty()) return s;
    double sum = 0;
    for (float x : f.v) sum += x;
    s.mean = sum / static_cast<double>(f.v.size());
    double var = 0;
    for (float x : f.v) var += (x - s.mean) * (x - s.mean);
    s.stdDev = std::sqrt(var / static_cast<double>(f.v.size()));
    return s;
}

GreyImage toGrey(const Field& f, double mean, double stdDev, double knee) {
    const Stats s = stats(f);
    const double gain = s.stdDev > 1e-12 ? stdDev / s.stdDev : 0.0;
    GreyImage img;
    img.width = f.w;
    img.height = f.h;
    img.pixels.resize(f.v.size());
    for (size_t i = 0; i < f.v.size(); ++i) {
        double d = (f.v[i] - s.mean) * gain;
        if (knee < 1e8 && std::abs(d) > 0.6 * knee) {
            // Linear up to 0.6 knee, then a tanh shoulder that approaches knee.
            const double lin = 0.6 * knee, room = knee - lin;
            const double over = std::abs(d) - lin;
            d = std::copysign(lin + room * std::tanh(over / room), d);
        }
        const double g = std::clamp(std::floor(mean + d + 0.5), 0.0, 255.0);
        img.pixels[i] = static_cast<uint8_t>(g);
    }
    return img;
}

std::vector<unsigned char> encodePng(const GreyImage& img) {
    if (img.width <= 0 || img.height <= 0) return {};
    return encodePngBanded(img.pixels.data(), img.width, img.height, 1);
}

}  // namespace resgen
