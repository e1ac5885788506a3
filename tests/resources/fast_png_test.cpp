// The quick PNG writer: whatever it writes must decode to the same pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "picture_read.h"
#include "fast_png.h"
#include "noise.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

// Writes made-up pictures with encodePngFast, reads them back with picread and compares size,
// channels and bytes. Each Case describes a picture by size and pattern, and pixels builds the
// buffer from it, so no sample files are needed. Separate tests put a limit on the size of a
// nearly flat picture and check that unusable arguments give an empty result.
struct Case {
    const char* name;
    int w, h, channels;
    int pattern;  // 0 noise, 1 flat, 2 flat with a few changes, 3 repeated rows, 4 smooth ramps
};

std::vector<uint8_t> pixels(const Case& c) {
    std::vector<uint8_t> px(static_cast<size_t>(c.w) * c.h * c.channels);
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x)
            for (int k = 0; k < c.channels; ++k) {
                // Depends on position alone, so a case has the same bytes in every run. With at
                // most 4 channels, y * 8 + k differs for each row and channel: row 2, channel 3
                // gives 19.
                const uint32_t h = resgen::hash3(x, y * 8 + k, 99);
                uint8_t v = 0;
                switch (c.pattern) {
                    case 0: v = static_cast<uint8_t>(h >> 24); break;
                    // Channels differ but pixels do not: an RGB pixel is 3, 20, 37.
                    case 1: v = static_cast<uint8_t>(17 * k + 3); break;
                    // The low ten bits are all zero for about one byte in 1024; the value comes
                    // from the top eight, which that test does not touch.
                    case 2: v = (h & 1023) == 0 ? static_cast<uint8_t>(h >> 24) : 0; break;
                    // Leaves y out of the hash, which makes all rows equal.
                    case 3: v = static_cast<uint8_t>(resgen::hash3(x, k, 5) >> 24); break;
                    default: v = static_cast<uint8_t>(x + 2 * y + 40 * k); break;
                }
                px[(static_cast<size_t>(y) * c.w + x) * c.channels + k] = v;
            }
    return px;
}

TEST(FastPng, DecodesToTheSamePixels) {
    const Case cases[] = {
        {"1x1 grey", 1, 1, 1, 0},          {"grey noise", 257, 31, 1, 0},   {"grey+alpha ramps", 64, 40, 2, 4},
        {"rgb noise", 300, 200, 3, 0},     {"rgb flat", 640, 360, 3, 1},    {"rgba sparse", 500, 300, 4, 2},
        {"rgba repeated rows", 333, 90, 4, 3},
        {"rows wider than the match window", 9000, 6, 4, 2},  // 36000 bytes a row
        {"rgba noise", 128, 128, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> px = pixels(c);
        const std::vector<unsigned char> png = resgen::encodePngFast(px.data(), c.w, c.h, c.channels);
        ASSERT_FALSE(png.empty());
        const picread::Picture back = picread::decode(png.data(), png.size(), 0);
        ASSERT_TRUE(back.ok) << back.error;
        EXPECT_EQ(back.w, c.w);
        EXPECT_EQ(back.h, c.h);
        EXPECT_EQ(back.fileChannels, c.channels);
        EXPECT_EQ(back.px, px);
        EXPECT_EQ(resgen::encodePngFast(px.data(), c.w, c.h, c.channels), png);  // deterministic
    }
}

TEST(FastPng, FlatPicturesStaySmall) {
    const Case flat{"flat", 1920, 1080, 4, 2};
    const std::vector<uint8_t> px = pixels(flat);
    // The buffer is 1920 * 1080 * 4 = 8294400 bytes, so the file must stay below 414720.
    EXPECT_LT(resgen::encodePngFast(px.data(), flat.w, flat.h, 4).size(), px.size() / 20);
}

TEST(FastPng, RefusesBadArguments) {
    const uint8_t px[4] = {1, 2, 3, 4};
    // The buffer holds one four-channel pixel, and each call spoils one argument: null pixels,
    // zero width, negative height, five channels.
    EXPECT_TRUE(resgen::encodePngFast(nullptr, 1, 1, 4).empty());
    EXPECT_TRUE(resgen::encodePngFast(px, 0, 1, 4).empty());
    EXPECT_TRUE(resgen::encodePngFast(px, 1, -1, 4).empty());
    EXPECT_TRUE(resgen::encodePngFast(px, 1, 1, 5).empty());
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
