// The sheet textures the build put into Resources/sheet.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "picture_read.h"
#include "sheets.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

// File names the renderer asks for, in its table order: canvas textures by
// deduv type, overlays by choice, then the wear pictures.
const char* const kCanvasTextures[] = {
    "deduv_tile_default.png", "canvas_2048.png",       "card_stock_2_2048.png", "construction_deduv_1_2048.png",
    "copy_deduv_1_2048.png",  "copy_deduv_2_2048.png", "kraft_light_2048.png",  "heavy_brown_2048.png",
};
// The renderer multiplies each canvas texture by these.
const float kTints[8][3] = {
    {1.22112f, 1.21944f, 1.23745f}, {1.03282f, 1.03282f, 1.03282f}, {1.00716f, 1.00716f, 1.00716f},
    {1.03379f, 1.03379f, 1.03379f}, {1.07205f, 1.07205f, 1.07205f}, {0.98151f, 0.98151f, 0.98151f},
    {1, 1, 1},                      {1, 1, 1},
};
const char* const kOverlays[] = {"v3_deduv_bg_1024.png", "texture_alpha1_2048.png", "texture_alpha3_2048.png"};
const int kOverlaySizes[] = {1024, 2048, 2048};
const char* const kWear[] = {"stains", "scratches", "dust", "mottle"};

std::string sheetPath(const std::string& name) {
    return std::string(VELLORA_TEST_RESOURCES_DIR) + "/" + resgen::kSheetFolder + "/" + name;
}

// Decoded as the renderer decodes it: RGBA, whatever the file holds.
struct Rgba {
    int w = 0, h = 0, fileChannels = 0;
    std::vector<uint8_t> p;
    int at(int x, int y, int c) const { return p[(static_cast<size_t>(y) * w + x) * 4 + c]; }
};

bool load(const std::string& path, Rgba* out) {
    picread::Picture pic = picread::load(path, 4);
    if (!pic.ok) {
        ADD_FAILURE() << path << ": " << pic.error;
        return false;
    }
    out->w = pic.w;
    out->h = pic.h;
    out->fileChannels = pic.fileChannels;
    out->p = std::move(pic.px);
    return true;
}

std::array<double, 3> means(const Rgba& img) {
    std::array<double, 3> m{};
    for (size_t i = 0; i < img.p.size(); i += 4)
        for (int c = 0; c < 3; ++c) m[static_cast<size_t>(c)] += img.p[i + static_cast<size_t>(c)];
    const double n = static_cast<double>(img.p.size() / 4) * 255.0;
    for (double& v : m) v /= n;
    return m;
}

// Mean |difference| of channel c between columns a and b, or rows a and b.
double columnStep(const Rgba& g, int c, int a, int b) {
    double s = 0;
    for (int y = 0; y < g.h; ++y) s += std::abs(g.at(a, y, c) - g.at(b, y, c));
    return s / g.h;
}
double rowStep(const Rgba& g, int c, int a, int b) {
    double s = 0;
    for (int x = 0; x < g.w; ++x) s += std::abs(g.at(x, a, c) - g.at(x, b, c));
    return s / g.w;
}

// How far the step across the wrap-around edge stands out among the steps
// between neighbouring columns (rows): the edge step over the largest
// interior step, worst channel and axis. At or below 1 when seamless (the
// edge is just another neighbour pair); a cut shows as a step no interior
// pair reaches. The largest rather than a typical step, so sparse marks on
// white (a scratch along one column) do not count as a seam.
double seamRatio(const Rgba& g) {
    double worst = 0;
    for (int c = 0; c < 3; ++c) {
        double cols = 0, rows = 0;
        for (int x = 1; x < g.w; ++x) cols = std::max(cols, columnStep(g, c, x - 1, x));
        for (int y = 1; y < g.h; ++y) rows = std::max(rows, rowStep(g, c, y - 1, y));
        worst = std::max(worst, columnStep(g, c, g.w - 1, 0) / std::max(cols, 0.02));
        worst = std::max(worst, rowStep(g, c, g.h - 1, 0) / std::max(rows, 0.02));
    }
    return worst;
}

// A 4 x 4 block average: broad seams hide among fine grain at full size.
Rgba shrink4(const Rgba& g) {
    Rgba s;
    s.w = g.w / 4;
    s.h = g.h / 4;
    s.p.resize(static_cast<size_t>(s.w) * s.h * 4);
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x)
            for (int c = 0; c < 4; ++c) {
                int sum = 0;
                for (int j = 0; j < 4; ++j)
                    for (int i = 0; i < 4; ++i) sum += g.at(x * 4 + i, y * 4 + j, c);
                s.p[(static_cast<size_t>(y) * s.w + x) * 4 + c] = static_cast<uint8_t>(sum / 16);
            }
    return s;
}

double worstSeam(const Rgba& g) { return std::max(seamRatio(g), seamRatio(shrink4(g))); }

TEST(SheetTable, NamesAndSizesTheRendererReads) {
    const auto& table = resgen::sheetTable();
    ASSERT_EQ(table.size(), 8u + 3u + 8u);
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_STREQ(table[i].name, kCanvasTextures[i]);
        EXPECT_EQ(table[i].width, 2048);
        EXPECT_EQ(table[i].height, 2048);
    }
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_STREQ(table[8 + i].name, kOverlays[i]);
        EXPECT_EQ(table[8 + i].width, kOverlaySizes[i]);
    }
    for (size_t k = 0; k < 4; ++k) {
        const auto& land = table[11 + 2 * k];
        const auto& port = table[12 + 2 * k];
        EXPECT_EQ(std::string(land.name), std::string("canvas_") + kWear[k] + "_land.png");
        EXPECT_EQ(std::string(port.name), std::string("canvas_") + kWear[k] + "_port.png");
        EXPECT_GT(land.width, land.height);
        EXPECT_EQ(port.width, land.height);
        EXPECT_EQ(port.height, land.width);
    }
}

TEST(BuiltSheets, CanvasTexturesAreSeamlessPapersUnderTheirTints) {
    // Tinted means: near-white sheets stay near white and neutral enough for
    // the sheet colour to carry; kraft and heavy brown are browns.
    struct Look {
        double lo, hi;  // every tinted channel mean in [lo, hi]
        bool brown;     // R > G > B by a margin
    };
    const Look looks[8] = {{0.95, 1.0, false},  {0.82, 0.95, false}, {0.92, 0.99, false}, {0.85, 0.97, false},
                           {0.95, 1.0, false},  {0.9, 0.97, false},  {0.4, 0.85, true},   {0.2, 0.65, true}};
    for (size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(kCanvasTextures[i]);
        Rgba img;
        ASSERT_TRUE(load(sheetPath(kCanvasTextures[i]), &img));
        EXPECT_EQ(img.w, 2048);
        EXPECT_EQ(img.h, 2048);
        EXPECT_GE(img.fileChannels, 3);  // colour photographs
        const auto m = means(img);
        for (int c = 0; c < 3; ++c) {
            const double tinted = m[static_cast<size_t>(c)] * kTints[i][c];
            EXPECT_GE(tinted, looks[i].lo) << "channel " << c;
            EXPECT_LE(tinted, looks[i].hi) << "channel " << c;
        }
        if (looks[i].brown) {
            EXPECT_GT(m[0], m[1] + 0.08);
            EXPECT_GT(m[1], m[2] + 0.08);
        } else {
            EXPECT_LT(std::max({m[0], m[1], m[2]}) - std::min({m[0], m[1], m[2]}), 0.1);
        }
        // A texture, not a flat fill, and little clipping at white.
        size_t clipped = 0;
        double var = 0;
        for (size_t k = 0; k < img.p.size(); k += 4) {
            clipped += img.p[k + 1] == 255;
            var += (img.p[k + 1] / 255.0 - m[1]) * (img.p[k + 1] / 255.0 - m[1]);
        }
        EXPECT_GT(std::sqrt(var / (img.p.size() / 4)), 0.004);
        EXPECT_LT(static_cast<double>(clipped) / (img.p.size() / 4), 0.01);
        EXPECT_LE(worstSeam(img), 1.0);
    }
}

TEST(BuiltSheets, OverlaysAreSeamlessGreysAroundHalf) {
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(kOverlays[i]);
        Rgba img;
        ASSERT_TRUE(load(sheetPath(kOverlays[i]), &img));
        EXPECT_EQ(img.w, kOverlaySizes[i]);
        EXPECT_EQ(img.h, kOverlaySizes[i]);
        const auto m = means(img);
        // The renderer reads red: 0.5 leaves the sheet unchanged.
        EXPECT_NEAR(m[0], 0.5, 0.015);
        EXPECT_NEAR(m[1], m[0], 0.01);
        EXPECT_NEAR(m[2], m[0], 0.01);
        double var = 0;
        for (size_t k = 0; k < img.p.size(); k += 4) var += std::pow(img.p[k] / 255.0 - m[0], 2);
        EXPECT_GT(std::sqrt(var / (img.p.size() / 4)), 0.03);
        EXPECT_LE(worstSeam(img), 1.0);
    }
}

TEST(BuiltSheets, WearPicturesFitTheOutputAndMeanWhatTheShadingDoes) {
    for (size_t k = 0; k < 4; ++k) {
        for (const char* suffix : {"_land.png", "_port.png"}) {
            const std::string name = std::string("canvas_") + kWear[k] + suffix;
            SCOPED_TRACE(name);
            Rgba img;
            ASSERT_TRUE(load(sheetPath(name), &img));
            const bool land = std::string(suffix) == "_land.png";
            EXPECT_EQ(img.w, land ? 2048 : 1152);
            EXPECT_EQ(img.h, land ? 1152 : 2048);
            EXPECT_LE(worstSeam(img), 1.0);
            const auto m = means(img);
            if (k == 3) {
                // Mottle is overlay-blended: centred on 0.5 in every channel.
                for (double v : m) EXPECT_NEAR(v, 0.5, 0.01);
                continue;
            }
            // Stains, scratches and dust multiply: white paper with marks.
            size_t white = 0, marked = 0;
            for (size_t i = 0; i < img.p.size(); i += 4) {
                const int darkest = std::min({img.p[i], img.p[i + 1], img.p[i + 2]});
                white += darkest >= 245;
                marked += darkest < 160;
            }
            const double n = static_cast<double>(img.p.size() / 4);
            EXPECT_GT(white / n, 0.85);
            EXPECT_GT(marked, 200u);
        }
    }
}

TEST(SheetSeams, TheCheckSeesACutPicture) {
    // The seam check on a picture with a fifth cut off must fail, or the
    // seamless expectations above prove nothing.
    Rgba full;
    ASSERT_TRUE(load(sheetPath("kraft_light_2048.png"), &full));
    Rgba cut;
    cut.w = full.w - full.w / 5;
    cut.h = full.h - full.h / 5;
    for (int y = 0; y < cut.h; ++y)
        for (int x = 0; x < cut.w; ++x)
            for (int c = 0; c < 4; ++c) cut.p.push_back(static_cast<uint8_t>(full.at(x, y, c)));
    EXPECT_GT(worstSeam(cut), 1.0);
}

TEST(ShrunkSheets, EveryFileGeneratesAtReducedSize) {
    resgen::Options options;
    options.shrink = 4;
    const auto& table = resgen::sheetTable();
    for (size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(table[i].name);
        const resgen::PixelImage img = resgen::makeSheet(i, options);
        EXPECT_EQ(img.width, table[i].width >> 4);
        EXPECT_EQ(img.height, table[i].height >> 4);
        EXPECT_EQ(img.pixels.size(), static_cast<size_t>(img.width) * img.height * img.channels);
    }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
