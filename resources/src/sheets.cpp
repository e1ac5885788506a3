#include "sheets.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "fast_png.h"
#include "noise.h"
#include "paint.h"

namespace resgen {

namespace {

// Wear pictures fill the output once: landscape 16:9 and its portrait twin.
constexpr int kWearLong = 2048, kWearShort = 1152;

}  // namespace

std::vector<unsigned char> encodePixelPng(const PixelImage& img) {
    if (img.pixels.size() != static_cast<size_t>(img.width) * img.height * img.channels) return {};
    return encodePngBanded(img.pixels.data(), img.width, img.height, img.channels);
}

const std::vector<SheetSpec>& sheetTable() {
    using sheets::overlayTexture;
    using sheets::paperTexture;
    using sheets::wearTexture;
    static const std::vector<SheetSpec> table = {
        {"deduv_tile_default.png", 2048, 2048, [](int w, int) { return paperTexture(w, 0); }},
        {"canvas_2048.png", 2048, 2048, [](int w, int) { return paperTexture(w, 1); }},
        {"card_stock_2_2048.png", 2048, 2048, [](int w, int) { return paperTexture(w, 2); }},
        {"construction_deduv_1_2048.png", 2048, 2048, [](int w, int) { return paperTexture(w, 3); }},
        {"copy_deduv_1_2048.png", 2048, 2048, [](int w, int) { return paperTexture(w, 4); }},
        {"copy_deduv_2_2048.png", 2048, 2048, [](int w, int) { return paperTexture(w, 5); }},
        {"kraft_light_2048.png", 2048, 2048, [](int w, int) { return paperTexture(w, 6); }},
        {"heavy_brown_2048.png", 2048, 2048, [](int w, int) { return paperTexture(w, 7); }},
        {"v3_deduv_bg_1024.png", 1024, 1024, [](int w, int) { return overlayTexture(w, 0); }},
        {"texture_alpha1_2048.png", 2048, 2048, [](int w, int) { return overlayTexture(w, 1); }},
        {"texture_alpha3_2048.png", 2048, 2048, [](int w, int) { return overlayTexture(w, 2); }},
        {"canvas_stains_land.png", kWearLong, kWearShort, [](int w, int h) { return wearTexture(w, h, 0); }},
        {"canvas_stains_port.png", kWearShort, kWearLong, [](int w, int h) { return wearTexture(w, h, 0); }},
        {"canvas_scratches_land.png", kWearLong, kWearShort, [](int w, int h) { return wearTexture(w, h, 1); }},
        {"canvas_scratches_port.png", kWearShort, kWearLong, [](int w, int h) { return wearTexture(w, h, 1); }},
        {"canvas_dust_land.png", kWearLong, kWearShort, [](int w, int h) { return wearTexture(w, h, 2); }},
        {"canvas_dust_port.png", kWearShort, kWearLong, [](int w, int h) { return wearTexture(w, h, 2); }},
        {"canvas_mottle_land.png", kWearLong, kWearShort, [](int w, int h) { return wearTexture(w, h, 3); }},
        {"canvas_mottle_port.png", kWearShort, kWearLong, [](int w, int h) { return wearTexture(w, h, 3); }},
    };
    return table;
}

PixelImage makeSheet(std::size_t index, const Options& options) {
    const SheetSpec& spec = sheetTable().at(index);
    const int shrink = std::clamp(options.shrink, 0, 8);
    return spec.make(std::max(16, spec.width >> shrink), std::max(16, spec.height >> shrink));
}

void addSheetJobs(std::vector<Job>& jobs) {
    const auto& table = sheetTable();
    for (std::size_t i = 0; i < table.size(); ++i) {
        Job job;
        job.path = std::string(kSheetFolder) + "/" + table[i].name;
        job.cost = static_cast<double>(table[i].width) * table[i].height;
        job.make = [i](const Options& o) { return encodePixelPng(makeSheet(i, o)); };
        jobs.push_back(std::move(job));
    }
}

namespace sheets {

void normalise(Field& f) {
    if (f.v.empty()) return;
    // One pass; the fields are small-valued, so double sums are exact enough.
    double sum = 0, sq = 0;
    for (float v : f.v) {
        sum += v;
        sq += static_cast<double>(v) * v;
    }
    const double n = static_cast<double>(f.v.size());
    const double mean = sum / n, var = std::max(0.0, sq / n - mean * mean);
    const float inv = var > 1e-24 ? static_cast<float>(1.0 / std::sqrt(var)) : 0.f;
    const float m = static_cast<float>(mean);
    for (float& v : f.v) v = (v - m) * inv;
}

void addScaled(Field& to, const Field& from, float k) {
    for (size_t i = 0; i < to.v.size(); ++i) to.v[i] += from.v[i] * k;
}

namespace {

// Doubles one axis with Catmull-Rom weights at +-1/4 texel, wrapping, so
// the result stays smooth in value and slope (slopes of a bilinear
// enlargement are blocky once lit).
Field doubleAxis(const Field& f, bool alongX) {
    constexpr float q[4] = {-0.0703125f, 0.8671875f, 0.2265625f, -0.0234375f};
    Field out(alongX ? f.w * 2 : f.w, alongX ? f.h : f.h * 2);
    if (alongX) {
        forRows(f.h, [&](int y) {
            const float* in = &f.v[static_cast<size_t>(y) * f.w];
            float* o = &out.v[static_cast<size_t>(y) * out.w];
            const int n = f.w;
            for (int i = 0; i < n; ++i) {
                const float a = in[Field::wrapCoord(i - 2, n)], b = in[Field::wrapCoord(i - 1, n)], c = in[i],
                            d = in[Field::wrapCoord(i + 1, n)], e = in[Field::wrapCoord(i + 2, n)];
                o[2 * i] = q[3] * a + q[2] * b + q[1] * c + q[0] * d;
                o[2 * i + 1] = q[0] * b + q[1] * c + q[2] * d + q[3] * e;
            }
        });
    } else {
        // Whole rows at a time, so memory is read in order.
        forRows(out.h, [&](int oy) {
            const int i = oy >> 1, n = f.h;
            const int k0 = (oy & 1) ? -1 : -2;
            const float* w = (oy & 1) ? q : nullptr;
            const float wr[4] = {q[3], q[2], q[1], q[0]};
            const float* wt = w ? w : wr;
            float* o = &out.v[static_cast<size_t>(oy) * out.w];
            std::fill(o, o + out.w, 0.f);
            for (int t = 0; t < 4; ++t) {
                const float* row = &f.v[static_cast<size_t>(Field::wrapCoord(i + k0 + t, n)) * f.w];
                for (int x = 0; x < f.w; ++x) o[x] += wt[t] * row[x];
            }
        });
    }
    return out;
}

}  // namespace

Field cloudField(int width, int height, int cellsX, int cellsY, int octaves, float gain, uint32_t seed) {
    // The finest octave is the faintest: a little over a texel per cell will do.
    const int finestX = cellsX << std::max(0, octaves - 1), finestY = cellsY << std::max(0, octaves - 1);
    int w = width, h = height;
    while (w % 2 == 0 && w / 2 >= finestX * 5 / 4) w /= 2;
    while (h % 2 == 0 && h / 2 >= finestY * 5 / 4) h /= 2;
    Field f(w, h);
    const FbmTile noise(cellsX, cellsY, octaves, gain, seed);
    forRows(h, [&](int y) {
        for (int x = 0; x < w; ++x) f.at(x, y) = noise.at((x + 0.5f) / w, (y + 0.5f) / h);
    });
    while (f.w < width) f = doubleAxis(f, true);
    while (f.h < height) f = doubleAxis(f, false);
    normalise(f);
    return f;
}

Field whiteField(int width, int height, uint32_t seed) {
    Field f(width, height);
    forRows(height, [&](int y) {
        for (int x = 0; x < width; ++x) f.at(x, y) = unitHash(hash3(x, y, seed)) - 0.5f;
    });
    return f;
}

void binomialBlur(Field& f, int passes) {
    if (passes <= 0 || f.w < 5 || f.h < 5) return;
    const int w = f.w, h = f.h;
    std::vector<float> line(static_cast<size_t>(w) + 4), out(f.v.size());
    for (int p = 0; p < passes; ++p) {
        // Along x, one row at a time.
        for (int y = 0; y < h; ++y) {
            float* row = &f.v[static_cast<size_t>(y) * w];
            line[0] = row[w - 2];
            line[1] = row[w - 1];
            std::copy(row, row + w, line.begin() + 2);
            line[static_cast<size_t>(w) + 2] = row[0];
            line[static_cast<size_t>(w) + 3] = row[1];
            for (int x = 0; x < w; ++x)
                row[x] = (line[x] + 4 * line[x + 1] + 6 * line[x + 2] + 4 * line[x + 3] + line[x + 4]) * (1.f / 16);
        }
        // Along y, whole rows at a time so memory is read in order.
        forRows(h, [&](int y) {
            const float* r0 = &f.v[static_cast<size_t>(Field::wrapCoord(y - 2, h)) * w];
            const float* r1 = &f.v[static_cast<size_t>(Field::wrapCoord(y - 1, h)) * w];
            const float* r2 = &f.v[static_cast<size_t>(y) * w];
            const float* r3 = &f.v[static_cast<size_t>(Field::wrapCoord(y + 1, h)) * w];
            const float* r4 = &f.v[static_cast<size_t>(Field::wrapCoord(y + 2, h)) * w];
            float* o = &out[static_cast<size_t>(y) * w];
            for (int x = 0; x < w; ++x) o[x] = (r0[x] + 4 * r1[x] + 6 * r2[x] + 4 * r3[x] + r4[x]) * (1.f / 16);
        });
        f.v.swap(out);
    }
}

Field toothField(int width, int height, float sigma, uint32_t seed) {
    Field h = whiteField(width, height, seed);
    // Each binomial pass adds one texel squared of variance.
    binomialBlur(h, static_cast<int>(std::lround(sigma * sigma)));
    normalise(h);
    Field gx, gy;
    slopesOf(h, gx, gy);
    // Light from the upper left, fairly low, as paper is photographed.
    Field t = shade(gx, gy, -0.6f, -0.5f, 0.8f);
    normalise(t);
    return t;
}

}  // namespace sheets

VELLORA_RESOURCE_FAMILY(sheets, addSheetJobs);

}  // namespace resgen
