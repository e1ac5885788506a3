/*
 * Checks how makePrintParams turns a PrintLook and a frame size into the pk::PrintU block that the
 * print code reads. The tests cover looks that switch the print off, the limit on inks, densities,
 * the unmixing matrices, and lengths that follow the frame height. Expected values are worked out
 * by hand for a frame 1080 high, where lengths keep their size, or 2160, where they double.
 * Densities are stored by channel and then ink, the unmixing matrices by ink and then channel.
 */
#include "deduv/print_params.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace { namespace VELLORA_TEST_FILE {

namespace {

using deduv::PrintLook;

// Compares raw bytes, so one stray field, or a negative zero, counts as a difference.
bool allZero(const pk::PrintU& u) {
  static const pk::PrintU zero{};
  return std::memcmp(&u, &zero, sizeof u) == 0;
}

PrintLook cmy() {
  PrintLook look;
  look.on = true;
  look.inkCount = 3;
  look.inks[0] = {0.0, 0.68, 0.94};  // cyan
  look.inks[1] = {0.93, 0.0, 0.55};  // magenta
  look.inks[2] = {1.0, 0.95, 0.0};   // yellow
  return look;
}

TEST(PrintParams, OffOrInklessLooksGiveAnAllZeroBlock) {
  PrintLook look = cmy();
  look.on = false;
  EXPECT_TRUE(allZero(deduv::makePrintParams(look, 1920, 1080)));
  look.on = true;
  look.inkCount = 0;
  EXPECT_TRUE(allZero(deduv::makePrintParams(look, 1920, 1080)));
  look.inkCount = -2;
  EXPECT_TRUE(allZero(deduv::makePrintParams(look, 1920, 1080)));
}

// Three inks make 2^3 - 1 = 7 subsets. Subset k is read as bits, ink j being in it when bit j is
// set, and its 3 x 3 matrix starts at 9 * (k - 1).
TEST(PrintParams, AtMostThreeInks) {
  PrintLook look = cmy();
  look.inkCount = 5;
  const pk::PrintU u = deduv::makePrintParams(look, 1920, 1080);
  EXPECT_EQ(u.on, 1);
  EXPECT_EQ(u.inkCount, 3);
  EXPECT_EQ(u.seed, 7);
  // Every one of the seven subsets has its rows.
  for (int k = 1; k <= 7; ++k) {
    float sum = 0;
    // Matrix entries may be negative, so magnitudes are summed to keep them from cancelling.
    for (int e = 0; e < 9; ++e) sum += std::fabs(u.subsetUnmix[9 * (k - 1) + e]);
    EXPECT_GT(sum, 0) << "subset " << k;
  }
}

// Density is the negative natural log of ink over paper, floored at 0.001. White ink on white
// paper gives 0, and black gives ln(1000) = 6.9078.
TEST(PrintParams, TransmittanceAndDensityAgainstThePaper) {
  PrintLook look;
  look.on = true;
  look.inkCount = 2;
  look.deduvColor = {1, 1, 1};
  look.inks[0] = {1, 1, 1};  // the paper itself
  look.inks[1] = {0, 0, 0};  // black
  const pk::PrintU u = deduv::makePrintParams(look, 1920, 1080);
  for (int c = 0; c < 3; ++c) {
    EXPECT_FLOAT_EQ(u.deduvLinear[c], 1);
    EXPECT_FLOAT_EQ(u.density[3 * c + 0], 0);
    EXPECT_NEAR(u.density[3 * c + 1], 6.9078, 1e-4);
  }
  EXPECT_FLOAT_EQ(u.inkR[0], 1);
  EXPECT_FLOAT_EQ(u.inkB[1], 0.001f);
  // Inks and subsets beyond the two stay zero.
  EXPECT_EQ(u.inkR[2], 0);
  // Entries from 27 on belong to subsets 4 to 7, which all contain the third ink.
  for (int e = 9 * 3; e < 63; ++e) EXPECT_EQ(u.subsetUnmix[e], 0) << e;
  for (int c = 0; c < 3; ++c) EXPECT_EQ(u.unmix[6 + c], 0);
  // Dark paper colours are floored.
  look.deduvColor = {0, 0.5, 1};
  EXPECT_FLOAT_EQ(deduv::makePrintParams(look, 1, 1).deduvLinear[0], 0.001f);
  // The paper colour is taken from sRGB to linear: ((0.5 + 0.055) / 1.055)^2.4 = 0.21404.
  EXPECT_NEAR(deduv::makePrintParams(look, 1, 1).deduvLinear[1], 0.21404, 1e-5);
}

// The unmixing rows turn a pixel printed with known coverages back into
// those coverages (up to the small ridge that keeps the system stable).
TEST(PrintParams, UnmixingRecoversCoverages) {
  const pk::PrintU u = deduv::makePrintParams(cmy(), 1920, 1080);
  const float cover[3] = {0.6f, 0.3f, 0.8f};
  float d[3];
  for (int c = 0; c < 3; ++c) {
    d[c] = 0;
    // Densities of overlapping inks add up, each weighted by its coverage, which makes the
    // unmixing a linear problem.
    for (int j = 0; j < 3; ++j) d[c] += cover[j] * u.density[3 * c + j];
  }
  for (int j = 0; j < 3; ++j) {
    float full = 0, subset = 0;
    for (int c = 0; c < 3; ++c) {
      full += u.unmix[3 * j + c] * d[c];
      // Offset 9 * 6 is subset 7, all three inks, so it must agree with the full matrix. Its
      // tolerance is the tighter of the two.
      subset += u.subsetUnmix[9 * 6 + 3 * j + c] * d[c];
    }
    EXPECT_NEAR(full, cover[j], 0.03) << j;
    EXPECT_NEAR(subset, cover[j], 0.01) << j;
  }
  // Subset {magenta} alone (k = 2) reads ink 1 from a magenta-only pixel.
  float dm[3], single = 0;
  for (int c = 0; c < 3; ++c) dm[c] = 0.5f * u.density[3 * c + 1];
  for (int c = 0; c < 3; ++c) single += u.subsetUnmix[9 * 1 + 3 * 1 + c] * dm[c];
  EXPECT_NEAR(single, 0.5, 0.01);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(u.subsetUnmix[9 * 1 + c], 0);  // ink 0 is not in subset 2
}

// Lengths are given for a height of 1080, so 2160 doubles them. The third ink's -2.8 is 2 * -0.7 *
// 2 in the same way.
TEST(PrintParams, ScreensAndOffsetsScaleWithTheHeight) {
  PrintLook look = cmy();
  pk::PrintU u = deduv::makePrintParams(look, 3840, 2160);
  // Default misregister 2: ink 1 at (2 * 1 * 2, 2 * -0.6 * 2).
  EXPECT_FLOAT_EQ(u.shiftX[1], 4);
  EXPECT_FLOAT_EQ(u.shiftY[1], -2.4f);
  EXPECT_FLOAT_EQ(u.shiftX[0], 0);
  EXPECT_FLOAT_EQ(u.shiftX[2], -2.8f);
  EXPECT_FLOAT_EQ(u.dotSize, 10);
  EXPECT_NEAR(u.screenCos[0], std::cos(15 * M_PI / 180), 1e-6);
  EXPECT_NEAR(u.screenSin[1], std::sin(75 * M_PI / 180), 1e-6);
  struct Case {
    double dot;
    int height;
    float expected;
  };
  // The 1.5 pixel floor applies after scaling: a dot of 2 at height 540 shrinks to 1 and is raised
  // to 1.5. Zero and negative sizes skip the floor and give 0, no dots.
  for (const Case c : {Case{1, 1080, 1.5f}, Case{0, 1080, 0}, Case{-3, 1080, 0}, Case{2, 540, 1.5f}, Case{1.2, 1080, 1.5f}}) {
    look.dotSize = c.dot;
    EXPECT_FLOAT_EQ(deduv::makePrintParams(look, 1920, c.height).dotSize, c.expected)
        << c.dot << " at " << c.height;
  }
  look.levels = 4;
  look.mottle = 0.25;
  look.dotCurve = 0.4;
  look.strength = 0.7;
  u = deduv::makePrintParams(look, 1, 1080);
  EXPECT_EQ(u.levels, 4);
  EXPECT_FLOAT_EQ(u.mottle, 0.25f);
  EXPECT_FLOAT_EQ(u.dotCurve, 0.4f);
  EXPECT_FLOAT_EQ(u.strength, 0.7f);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
