#pragma once
// The sheet textures the renderer reads from Resources/sheet/: colour
// textures of the deduv types, grey crinkle overlays (128 = no change) and
// the wear pictures of the seamless canvas. All of them are seamless.

#include <cstdint>
#include <vector>

#include "field.h"
#include "registry.h"

namespace resgen {

inline constexpr const char* kSheetFolder = "sheet";

// An 8-bit picture with 1 (grey) or 3 (RGB) channels, top row first.
struct PixelImage {
    int width = 0, height = 0, channels = 3;
    std::vector<uint8_t> pixels;
};
// An 8-bit PNG in memory, deterministic; empty for a malformed image.
std::vector<unsigned char> encodePixelPng(const PixelImage& img);

struct SheetSpec {
    const char* name;  // file name inside the sheet folder
    int width, height;  // at full size
    PixelImage (*make)(int width, int height);
};

// Every sheet file in the renderer's order: the eight deduv types, the three
// overlays, then the wear pictures (stains, scratches, dust, mottle; each
// landscape then portrait).
const std::vector<SheetSpec>& sheetTable();
PixelImage makeSheet(std::size_t index, const Options& options);
void addSheetJobs(std::vector<Job>& jobs);

namespace sheets {

// The families behind the table.
PixelImage paperTexture(int size, int type);    // type 0..7: white .. heavy brown
PixelImage overlayTexture(int size, int choice); // choice 0..2
PixelImage wearTexture(int width, int height, int wear);  // 0 stains, 1 scratches, 2 dust, 3 mottle

// Shared field helpers. Fields are zero-mean where it says so.
struct Rgb {
    float r = 0, g = 0, b = 0;
};
void normalise(Field& f);  // zero mean, unit standard deviation
void addScaled(Field& to, const Field& from, float k);
// Periodic fBm of cellsX x cellsY first-octave cells, normalised. Painted at
// a reduced size when its finest octave allows it, then enlarged smoothly.
Field cloudField(int width, int height, int cellsX, int cellsY, int octaves, float gain, uint32_t seed);
// Uniform white noise, zero mean.
Field whiteField(int width, int height, uint32_t seed);
// Binomial 5-tap blur with wrap-around; each pass adds a variance of one
// texel squared.
void binomialBlur(Field& f, int passes);
// Side-lit bumps of about sigma texels (a paper's tooth), normalised.
Field toothField(int width, int height, float sigma, uint32_t seed);

}  // namespace sheets
}  // namespace resgen
