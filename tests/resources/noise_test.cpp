// Periodicity of the noise helpers: every tile's seamlessness rests on it.
#include <gtest/gtest.h>

#include <cmath>

#include "field.h"
#include "noise.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

TEST(Noise, ValueNoiseRepeatsAfterItsPeriod) {
    struct Case { int px, py; };
    for (const Case c : {Case{1, 1}, Case{3, 5}, Case{8, 2}, Case{64, 64}}) {
        for (float x = -2.3f; x < 3.f; x += 0.37f) {
            for (float y = -1.1f; y < 2.f; y += 0.41f) {
                const float v = resgen::valueNoise(x, y, c.px, c.py, 7);
                EXPECT_GE(v, 0.f);
                EXPECT_LE(v, 1.f);
                EXPECT_NEAR(v, resgen::valueNoise(x + c.px, y, c.px, c.py, 7), 1e-5f);
                EXPECT_NEAR(v, resgen::valueNoise(x, y - c.py, c.px, c.py, 7), 1e-5f);
            }
        }
    }
}

TEST(Noise, FbmAndCellsWrapAtTheTileEdge) {
    const resgen::CellLattice cells(7, 5, 3);
    for (float u = 0.01f; u < 1.f; u += 0.093f) {
        for (float v = 0.02f; v < 1.f; v += 0.087f) {
            EXPECT_NEAR(resgen::fbm(u, v, 3, 5, 4, 0.5f, 11), resgen::fbm(u + 1, v - 1, 3, 5, 4, 0.5f, 11), 2e-4f);
            const resgen::Cell a = cells.atUv(u, v), b = cells.atUv(u - 1, v + 1);
            EXPECT_EQ(a.id, b.id);
            EXPECT_NEAR(a.f1, b.f1, 1e-3f);
            EXPECT_NEAR(a.edge, b.edge, 1e-3f);
            EXPECT_LE(a.f1, a.f2);
            EXPECT_GE(a.edge, 0.f);
        }
    }
}

// The tabulated lattices stand in for the hashed noise in the tiles, so they
// must give the very same floats, also several periods away from the tile.
TEST(Noise, LatticeTablesGiveTheHashedNoiseExactly) {
    struct Case { int px, py; };
    for (const Case c : {Case{1, 1}, Case{3, 5}, Case{64, 4}, Case{256, 256}}) {
        const resgen::ValueLattice lattice(c.px, c.py, 19);
        for (float x = -3.f * c.px - 0.3f; x < 3.f * c.px; x += 0.173f * c.px)
            for (float y = -2.5f * c.py; y < 2.f * c.py; y += 0.191f * c.py)
                ASSERT_EQ(lattice.at(x, y), resgen::valueNoise(x, y, c.px, c.py, 19)) << x << ", " << y;
    }
    const resgen::FbmTile tile(6, 4, 5, 0.55f, 23);
    for (float u = -1.2f; u < 2.f; u += 0.0437f)
        for (float v = -0.7f; v < 1.5f; v += 0.0519f) ASSERT_EQ(tile.at(u, v), resgen::fbm(u, v, 6, 4, 5, 0.55f, 23));
}

TEST(Noise, WrapIndexIsTheMathematicalModulo) {
    for (const int period : {1, 2, 7, 4096})
        for (int i = -3 * period - 2; i <= 3 * period + 2; ++i) {
            const int w = resgen::wrapIndex(i, period);
            EXPECT_GE(w, 0);
            EXPECT_LT(w, period);
            EXPECT_EQ((i - w) % period, 0) << i << " mod " << period;
        }
}

TEST(Noise, BlurWrapsAroundAndKeepsTheSum) {
    resgen::Field f(32, 16);
    f.at(0, 0) = 100.f;
    resgen::blurWrap(f, 2.f);
    double sum = 0;
    for (float v : f.v) sum += v;
    EXPECT_NEAR(sum, 100.0, 1e-3);
    EXPECT_NEAR(f.at(1, 0), f.at(31, 0), 1e-4f);  // spread equally across the edge
    EXPECT_NEAR(f.at(0, 2), f.at(0, 14), 1e-4f);
    EXPECT_GT(f.at(31, 15), 0.f);
}

TEST(Noise, UpsampleKeepsSamplesAndWraps) {
    resgen::Field f(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) f.at(x, y) = std::sin(x * 0.785398f) + 0.5f * std::cos(y * 0.785398f);
    const resgen::Field g = resgen::upsample2x(f);
    ASSERT_EQ(g.w, 16);
    ASSERT_EQ(g.h, 16);
    // Between texels 7 and 0 (across the edge) it interpolates like anywhere else.
    for (int y = 0; y < 16; ++y) {
        const float left = g.at(15, y), right = g.at(0, y);
        const float inner = g.at(7, y), next = g.at(8, y);
        EXPECT_NEAR(std::abs(left - right), std::abs(inner - next), 0.05f);
    }
    resgen::Field flat(4, 4, 3.f);
    for (float v : resgen::upsample2x(flat).v) EXPECT_NEAR(v, 3.f, 1e-5f);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
