// The transition shader's properties, on tiny hand-made pictures.
#include <gtest/gtest.h>

#include <random>

#include "deduv/edge_wipe_pixel.h"

namespace deduv {
namespace { namespace VELLORA_TEST_FILE {
namespace {

struct Fixture {
  // 2 x 2 pictures, 8-bit RGBA.
  uint8_t paper[16], matte[16], texture[16];
  float from[4 * 4 * 4], to[4 * 4 * 4];
  pk::ImgDesc desc{};
  pk::EdgeWipeU U{};
  pk::EdgeWipePics P{};

  Fixture() {
    for (int i = 0; i < 16; i += 4) {
      paper[i] = paper[i + 1] = paper[i + 2] = 0, paper[i + 3] = 0;
      matte[i] = matte[i + 1] = matte[i + 2] = 0, matte[i + 3] = 255;
      texture[i] = texture[i + 1] = texture[i + 2] = texture[i + 3] = 255;
    }
    for (int i = 0; i < 64; i += 4) {
      from[i] = 0.1f, from[i + 1] = 0.2f, from[i + 2] = 0.3f, from[i + 3] = 1;
      to[i] = 0.8f, to[i + 1] = 0.6f, to[i + 2] = 0.4f, to[i + 3] = 1;
    }
    desc.x1 = 4;
    desc.y1 = 4;
    desc.stride = 16;
    U.frameW = U.frameH = 4;
    U.deduvSize = 1;
    U.texSize = 1;
    U.tex2Size = 1;
    U.mapSize = 1;
    for (int c = 0; c < 3; ++c) U.texGain[c] = U.tint[c] = U.tex2Gain[c] = 1;
    U.texBlend = 1;
    U.shadeBlend = 1;
    U.rippleUnscaled = 1;
    // The reference frame's centre on the pixel grid: pictures cover (0..2, 0..2).
    U.deduvCx = 960 + 0;
    U.deduvCy = 540 + 0;
    for (int i = 0; i < pk::kWipeSlots; ++i) U.pics[i] = pk::PicDesc{2, 2, 8, 0};
    P.p[pk::kWipeDeduv] = paper;
    P.p[pk::kWipeMatte] = matte;
    P.p[pk::kWipeShadow] = matte;
    for (int i = pk::kWipeTexture; i < pk::kWipeSlots; ++i) P.p[i] = texture;
  }
  void fillMatte(uint8_t red, uint8_t blue) {
    for (int i = 0; i < 16; i += 4) matte[i] = red, matte[i + 2] = blue;
  }
  void fillPaper(uint8_t grey, uint8_t alpha) {
    for (int i = 0; i < 16; i += 4) paper[i] = paper[i + 1] = paper[i + 2] = grey, paper[i + 3] = alpha;
  }
  // The reference frame is 1920 x 1080 around (960, 540): pixel (x, y)
  // reads picture texel (x, y) when the centre sits at the origin.
  Rgba at(float x, float y) { return edgeWipePixel(U, P, x, y, from, desc, to, desc); }
};

TEST(EdgeWipeShader, NoPaperAndNoPieceShowsTheIncomingShot) {
  Fixture f;
  f.U.matteMode = pk::kMatteNone;
  const Rgba c = f.at(1.5f, 1.5f);
  EXPECT_FLOAT_EQ(c.r, 0.8f);
  EXPECT_FLOAT_EQ(c.g, 0.6f);
  EXPECT_FLOAT_EQ(c.a, 1.0f);
  // Outside the matte picture the shadow darkens the incoming shot.
  f.U.matteMode = pk::kMattePicture;
  f.fillMatte(0, 128);
  const Rgba shaded = f.at(0.5f, 0.5f);
  EXPECT_NEAR(shaded.r, 0.8f * (1 - 128 / 255.0f), 1e-5);
  EXPECT_FLOAT_EQ(shaded.a, 1.0f);
}

TEST(EdgeWipeShader, FullMatteShowsOnlyTheOldShot) {
  Fixture f;
  f.U.matteMode = pk::kMatteFull;
  f.U.deduvCx = 2;  // the 1920 x 1080 reference frame now covers the pixels
  f.U.deduvCy = 2;
  for (int i = 3; i < 64; i += 4) f.from[i] = 0.25f;  // even a transparent piece lets nothing through
  const Rgba c = f.at(1.5f, 1.5f);
  EXPECT_FLOAT_EQ(c.r, 0.1f);
  EXPECT_FLOAT_EQ(c.a, 0.25f);
}

TEST(EdgeWipeShader, OpaquePaperHidesTheIncomingShot) {
  Fixture f;
  f.U.matteMode = pk::kMatteNone;
  f.U.deduvIsPicture = 1;
  f.fillPaper(255, 255);
  Rgba c = f.at(960.5f - 960 + 0.5f, 0.5f);
  EXPECT_FLOAT_EQ(c.r, 1.0f);
  EXPECT_FLOAT_EQ(c.a, 1.0f);
  // Half-transparent paper alone already makes the output opaque.
  f.fillPaper(128, 128);
  c = f.at(0.5f, 0.5f);
  EXPECT_FLOAT_EQ(c.a, 1.0f);
  EXPECT_NEAR(c.r, 128 / 255.0f, 1e-6);
}

TEST(EdgeWipeShader, AlphaNeverAboveOne) {
  Fixture f;
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_real_distribution<float> unit(0, 1.5f);
  for (int round = 0; round < 500; ++round) {
    for (int i = 0; i < 16; ++i) f.paper[i] = uint8_t(byte(rng)), f.matte[i] = uint8_t(byte(rng));
    for (int i = 0; i < 64; ++i) f.from[i] = unit(rng), f.to[i] = unit(rng);
    f.U.matteMode = round % 3;
    f.U.deduvIsPicture = round % 2;
    f.U.reliefBlend = unit(rng);
    f.U.shadeBlend = unit(rng);
    const Rgba c = f.at(unit(rng) * 2, unit(rng) * 2);
    ASSERT_LE(c.a, 1.0f);
    ASSERT_GE(c.a, 0.0f);
  }
}

TEST(EdgeWipeShader, TextureSampling) {
  uint8_t tex[2 * 2 * 4] = {10, 0, 0, 255, 20, 0, 0, 255, 30, 0, 0, 255, 40, 0, 0, 255};
  const pk::PicDesc d{2, 2, 8, 0};
  // Outside the texture without mirrored edges: neutral white.
  const Rgba out = sampleStyleTexture(tex, d, 100, 100, 0, 0, 1, 0, 0, 0, 0);
  EXPECT_EQ(out.r, 1.0f);
  EXPECT_EQ(out.a, 1.0f);
  // Half turn and flip x together reverse only y.
  const Rgba plain = sampleStyleTexture(tex, d, -0.5f, -0.5f, 0, 0, 1, 0, 0, 0, 0);
  const Rgba both = sampleStyleTexture(tex, d, -0.5f, 0.5f, 0, 0, 1, 1, 1, 0, 0);
  const Rgba other = sampleStyleTexture(tex, d, 0.5f, -0.5f, 0, 0, 1, 0, 0, 0, 0);
  EXPECT_FLOAT_EQ(plain.r, both.r);
  EXPECT_NE(other.r, both.r);
  // Mirrored edges repeat the texture back and forth instead of white.
  const Rgba mirrored = sampleStyleTexture(tex, d, 2.5f, 0, 0, 0, 1, 0, 0, 0, 1);
  EXPECT_LT(mirrored.r, 1.0f);
}

TEST(EdgeWipeShader, RadialRippleLeavesItsCentreAlone) {
  Fixture f;
  f.U.matteMode = pk::kMatteFull;
  f.U.deduvCx = f.U.deduvCy = 2;
  f.U.rippleOn = 1;
  f.U.rippleStraight = 0;
  f.U.rippleStrength = 50;
  f.U.rippleCx = f.U.rippleCy = 1.5f;
  f.from[(1 * 4 + 1) * 4] = 0.9f;
  EXPECT_FLOAT_EQ(f.at(1.5f, 1.5f).r, 0.9f);
  // Carried far outside, the sample takes the nearest edge pixel.
  f.U.rippleStraight = 1;
  f.U.rippleXRefraction = 1e6f;
  f.U.mapCanvasLevel = 1;
  EXPECT_FLOAT_EQ(f.at(1.5f, 1.5f).r, f.from[(1 * 4 + 3) * 4]);
}

}  // namespace
}}  // namespace VELLORA_TEST_FILE
}  // namespace deduv
