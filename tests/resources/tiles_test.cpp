// The tiles the build put into the bundle's Resources folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "picture_read.h"
#include "tile_checks.h"
#include "tiles.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

// The renderer loads tile i of its table from these paths under Resources/tiles.
const char* const kRendererTable[] = {
    "crease/crinkle1_photo6.png", "crease/crinkle2_photo5.png", "crease/crinkle3_photo4.png",
    "crease/crinkle4_photo3.png", "crease/crinkle5_photo2.png", "crease/crinkle6_photo1.png",
    "crease/crinkle7_old1.png",   "crease/crinkle8_old2.png",   "crease/crinkle9_old3.png",
    "grain/grain.png",            "deduv/v3_deduv_bg_1024.png", "types/canvas.png",
    "types/card-stock.png",       "types/construction.png",     "types/copy.png",
    "types/copy-2.png",           "types/kraft.png",            "types/heavy-brown.png",
};

TEST(TileTable, MatchesTheRendererOrderAndPaths) {
    const auto& table = resgen::tileTable();
    ASSERT_EQ(table.size(), std::size(kRendererTable));
    for (size_t i = 0; i < table.size(); ++i) {
        EXPECT_STREQ(table[i].path, kRendererTable[i]) << "row " << i;
        const int s = table[i].size;
        EXPECT_TRUE(s >= 256 && (s & (s - 1)) == 0) << table[i].path << " size " << s;
    }
    EXPECT_EQ(table[10].size, 1024);  // its name says so
}

// Reads the file the way the renderer does: any PNG, reduced to one channel.
bool loadGrey(const std::string& path, tilecheck::Grey* out, int* fileChannels) {
    picread::Picture pic = picread::load(path, 1);
    if (!pic.ok) {
        ADD_FAILURE() << path << ": " << pic.error;
        return false;
    }
    out->w = pic.w;
    out->h = pic.h;
    out->p = std::move(pic.px);
    *fileChannels = pic.fileChannels;
    return true;
}

TEST(BuiltTiles, EveryTileIsAGreySeamlessPngAroundMidGrey) {
    const std::string root = std::string(VELLORA_TEST_RESOURCES_DIR) + "/" + resgen::kTilesFolder + "/";
    for (const auto& spec : resgen::tileTable()) {
        SCOPED_TRACE(spec.path);
        tilecheck::Grey g;
        int channels = 0;
        ASSERT_TRUE(loadGrey(root + spec.path, &g, &channels));
        EXPECT_EQ(channels, 1);
        EXPECT_EQ(g.w, spec.size);
        EXPECT_EQ(g.h, spec.size);
        EXPECT_NEAR(tilecheck::mean(g), 128.0, 6.0);
        EXPECT_GT(tilecheck::stdDev(g), 1.5);  // a texture, not a flat fill
        const auto seam = tilecheck::worstSeam(g);
        EXPECT_LT(seam.columns, 1.3);
        EXPECT_LT(seam.rows, 1.3);
    }
}

TEST(BuiltTiles, CrinkleReliefStaysSubtle) {
    // Grey r scales the sheet by (2r - 1) * amount + 1: most texels must stay
    // within 90..170 so creases shade the paper rather than blacken it.
    const std::string root = std::string(VELLORA_TEST_RESOURCES_DIR) + "/" + resgen::kTilesFolder + "/";
    for (size_t i = 0; i < 9; ++i) {
        const auto& spec = resgen::tileTable()[i];
        SCOPED_TRACE(spec.path);
        tilecheck::Grey g;
        int channels = 0;
        ASSERT_TRUE(loadGrey(root + spec.path, &g, &channels));
        size_t outside = 0;
        for (uint8_t v : g.p) outside += (v < 90 || v > 170);
        EXPECT_LT(static_cast<double>(outside) / g.p.size(), 0.03);
    }
}

TEST(BuiltTiles, CrinkleTexturesHaveNoFlatFacets) {
    // Every crinkle and crease texture the renderers read. Facets of one
    // grey between straight crease lines leave a fifth to two thirds of the
    // windows without relief of their own; photographed crumpled paper is
    // curved almost everywhere.
    const std::string res = std::string(VELLORA_TEST_RESOURCES_DIR) + "/";
    std::vector<std::string> paths;
    for (size_t i = 0; i < 9; ++i) {
        paths.push_back(res + resgen::kTilesFolder + "/" + resgen::tileTable()[i].path);
        const std::string name = resgen::tileTable()[i].path;
        paths.push_back(res + "vellora-text-1.1.1/vellora_text/crinkles_light/" + name.substr(name.find('/') + 1));
    }
    for (const char* overlay : {"texture_alpha1_2048.png", "texture_alpha3_2048.png", "v3_deduv_bg_1024.png"})
        paths.push_back(res + "sheet/" + overlay);
    paths.push_back(res + "transitions/tex/deduv_texture2_relief.png");
    paths.push_back(res + "vellora-transitions-1.0.0/textures/relief.png");
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        tilecheck::Grey g;
        int channels = 0;
        ASSERT_TRUE(loadGrey(path, &g, &channels));
        EXPECT_LT(tilecheck::flatWindowShare(g), 0.1);
    }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
