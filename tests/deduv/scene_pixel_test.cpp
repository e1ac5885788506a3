// One pixel of a hand-filled scene frame: sheet, pieces with shadows and
// pictures over it, occlusion, mattes, write-on marks, folds, transitions,
// vignette and label.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "deduv/scene_pixel.h"
#include "scene_fixture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using deduv::Rgba;
using scene_test::plainPiece;

constexpr float kW = 200, kH = 100;
const Rgba kSheet{0.5f, 0.4f, 0.3f, 1.0f};

void expectRgba(const Rgba& got, const Rgba& want, float tol = 1e-5f) {
  EXPECT_NEAR(got.r, want.r, tol);
  EXPECT_NEAR(got.g, want.g, tol);
  EXPECT_NEAR(got.b, want.b, tol);
  EXPECT_NEAR(got.a, want.a, tol);
}

class ScenePixel : public testing::Test {
protected:
  ScenePixel() {
    f.scene = scene_test::plainScene(kW, kH);
    f.background = scene_test::flatSheet(kW, kH, kSheet.r, kSheet.g, kSheet.b);
  }

  int add(const pk::PieceU& p) {
    f.pieces.push_back(p);
    return int(f.pieces.size());
  }

  Rgba at(float px, float py) {
    f.scene.pieceCount = int32_t(f.pieces.size());
    const scene_test::Slots slots(f);
    return deduv::sceneFramePixel(f.scene, f.background, f.pieces.data(), slots.tables, slots.ptr,
                                  tiles.texels.data(), tiles.descs, px, py);
  }

  Rgba view(float px, float py, const deduv::SceneView& v) {
    f.scene.pieceCount = int32_t(f.pieces.size());
    const scene_test::Slots slots(f);
    return deduv::shadeScenePixel(f.scene, f.background, f.pieces.data(), slots.tables, slots.ptr,
                                  tiles.texels.data(), tiles.descs, px - kW / 2, py - kH / 2, v);
  }

  deduv::SceneFrame f;
  scene_test::TileStore tiles;
};

pk::PieceU shadowedBox() {
  pk::PieceU p = plainPiece(100, 50, 30, 20);
  p.shadowOpacity = 0.6f;
  p.shadowDx = 15;
  p.shadowDy = -15;
  p.shadowSoftness = 0.5f;
  return p;
}

TEST_F(ScenePixel, SinglePieceOverTheSheetInsideOutsideAndInItsShadow) {
  expectRgba(at(10.5f, 90.5f), kSheet);  // no piece yet
  add(shadowedBox());
  expectRgba(at(100.5f, 50.5f), Rgba{1, 1, 1, 1});
  expectRgba(at(10.5f, 90.5f), kSheet);
  // (140, 25): outside the box, its shadow point (125, 40) 5 units inside.
  const float sa = 0.6f / (1.0f + std::exp(1.702f * -5.0f / 0.5f));
  expectRgba(at(140, 25), Rgba{kSheet.r * (1 - sa), kSheet.g * (1 - sa), kSheet.b * (1 - sa), 1});
}

TEST_F(ScenePixel, EdgePixelIsHalfCoveredAndOpacityComposesPremultiplied) {
  pk::PieceU p = plainPiece(100, 50, 30, 20);
  add(p);
  const Rgba half{0.5f + 0.5f * kSheet.r, 0.5f + 0.5f * kSheet.g, 0.5f + 0.5f * kSheet.b, 1};
  expectRgba(at(130, 50.5f), half);  // d = 0
  f.pieces[0].opacity = 0.5f;
  expectRgba(at(100.5f, 50.5f), half);
  f.scene.deduvOn = 0;  // over nothing the colour stays premultiplied
  expectRgba(at(100.5f, 50.5f), Rgba{0.5f, 0.5f, 0.5f, 0.5f});
  expectRgba(at(10.5f, 10.5f), Rgba{0, 0, 0, 0});
}

TEST_F(ScenePixel, PictureCoversTheDeduvByItsAlpha) {
  // Half-transparent red texels, premultiplied.
  auto pic = scene_test::bytePicture(60, 40, [](int, int) { return std::array<int, 4>{128, 0, 0, 128}; });
  pk::PieceU p = plainPiece(100, 50, 30, 20);
  p.pictureSlot = scene_test::addPicture(f, pic);
  add(p);
  const float a = 128.0f / 255.0f;
  expectRgba(at(100.5f, 50.5f), Rgba{(1 - a) + a, 1 - a, 1 - a, 1});
  f.pieces[0].flags = pk::kPieceNoDeduv;  // the picture alone, over the sheet
  expectRgba(at(100.5f, 50.5f), Rgba{a + kSheet.r * (1 - a), kSheet.g * (1 - a), kSheet.b * (1 - a), 1});
  f.pieces[0].flags = pk::kPieceNoPicture;
  expectRgba(at(100.5f, 50.5f), Rgba{1, 1, 1, 1});
}

TEST_F(ScenePixel, EmptySheetStaysTransparentUnderTheLamp) {
  f.scene.deduvOn = 0;
  f.scene.lightX = 100;
  f.scene.lightY = 50;
  f.scene.lightRadius = 40;
  f.scene.lightStrength = 1;
  f.scene.lightWarmth = 1;
  for (float x : {0.5f, 100.5f, 199.5f}) expectRgba(at(x, 50.5f), Rgba{0, 0, 0, 0});
  // On the sheet the lamp warms its centre and darkens far away.
  f.scene.deduvOn = 1;
  const Rgba c = at(100, 50);
  EXPECT_NEAR(c.r, kSheet.r * 1.35f * 1.1f, 1e-5f);
  EXPECT_NEAR(c.b, kSheet.b * 1.35f * 0.86f, 1e-5f);
  EXPECT_EQ(c.a, 1.0f);
  EXPECT_LT(at(0.5f, 0.5f).r, kSheet.r);
}

TEST_F(ScenePixel, OpaqueTopPieceHidesEverythingBelowIncludingShadows) {
  pk::PieceU bottom = shadowedBox();
  bottom.deduvR = 0.2f;
  bottom.shadowDx = bottom.shadowDy = 0;
  pk::PieceU top = plainPiece(100, 50, 20, 15);
  top.deduvG = 0.3f;
  top.flags = pk::kPieceOccluder;
  top.boundHalfW = 20;
  top.boundHalfH = 15;
  add(top);
  const Rgba alone = at(100.5f, 50.5f);
  f.pieces.insert(f.pieces.begin(), bottom);
  const Rgba stacked = at(100.5f, 50.5f);
  EXPECT_EQ(alone.r, stacked.r);
  EXPECT_EQ(alone.g, stacked.g);
  EXPECT_EQ(alone.b, stacked.b);
  EXPECT_EQ(alone.a, stacked.a);
  expectRgba(at(125.5f, 50.5f), Rgba{0.2f, 1, 1, 1});  // beside the top piece the bottom one shows
}

TEST_F(ScenePixel, IdentityMatteCarriesSeedAndHasNoShadow) {
  pk::PieceU p = shadowedBox();
  p.flags = pk::kPieceIdMatte;
  p.seed = -1;
  add(p);
  expectRgba(at(100.5f, 50.5f), Rgba{1, 0, 4093.0f / 4096.0f, 1});
  expectRgba(at(140, 25), kSheet);
  f.pieces[0].seed = 4093 * 3 + 6;
  expectRgba(at(100.5f, 50.5f), Rgba{1, 0, 7.0f / 4096.0f, 1});
}

TEST_F(ScenePixel, ChildPictureTakesAwayItsParentsShadow) {
  pk::PieceU parent = shadowedBox();
  parent.shadowDx = 40;  // shadow falls on (130..170, 30..70)
  parent.shadowDy = 0;
  auto pic = scene_test::bytePicture(10, 10, [](int, int) { return std::array<int, 4>{153, 153, 153, 153}; });
  pk::PieceU child = plainPiece(150, 50, 5, 5);
  child.pictureSlot = scene_test::addPicture(f, pic);
  child.flags = pk::kPieceNoDeduv;
  child.attachAlpha = 0.5f;
  add(parent);
  add(child);
  const float a = 0.6f;
  const Rgba shadowed = at(150.5f, 50.5f);
  f.pieces[0].childA = 2;
  const Rgba attached = at(150.5f, 50.5f);
  expectRgba(attached, Rgba{a + kSheet.r * (1 - a), a + kSheet.g * (1 - a), a + kSheet.b * (1 - a), 1});
  EXPECT_LT(shadowed.r, attached.r);
  // Away from the child the parent's shadow is whole.
  EXPECT_LT(at(165.5f, 65.5f).r, kSheet.r * 0.5f);
}

TEST_F(ScenePixel, WriteOnMarkInksWhereTheRevealHasPassed) {
  // Red carries the reveal order: left half early, right half late.
  auto pic = scene_test::bytePicture(60, 40, [](int x, int) {
    return std::array<int, 4>{x < 30 ? 51 : 204, 255, 0, 255};
  });
  pk::PieceU p = plainPiece(100, 50, 30, 20);
  p.pictureSlot = scene_test::addPicture(f, pic);
  p.flags = pk::kPieceWriteOn;
  p.deduvR = 0.1f, p.deduvG = 0.2f, p.deduvB = 0.9f;
  p.revealAt = 0.5f;
  p.revealSoftness = 0.004f;
  p.shadowOpacity = 1;  // a mark never casts one
  add(p);
  expectRgba(at(80.5f, 50.5f), Rgba{0.1f, 0.2f, 0.9f, 1});
  expectRgba(at(120.5f, 50.5f), kSheet);
  f.pieces[0].penRadius = 3;
  f.pieces[0].penX = 20;
  const Rgba pen = at(120.5f, 50.5f);  // 0.5 from the pen centre
  EXPECT_NEAR(pen.r, 0.95f * 0.1f + 0.05f * kSheet.r, 1e-5f);
}

// Between a line not yet drawn and an empty texel nothing shows: each texel
// is revealed before the two blend, so the empty texel's position 0 never
// pulls the line's position below the reveal.
TEST_F(ScenePixel, AWriteOnLineNotYetDrawnLeavesNoTraceAtItsEdge) {
  auto pic = scene_test::bytePicture(60, 40, [](int x, int) {
    return x < 30 ? std::array<int, 4>{204, 255, 0, 255} : std::array<int, 4>{0, 0, 0, 0};
  });
  pk::PieceU p = plainPiece(100, 50, 30, 20);
  p.pictureSlot = scene_test::addPicture(f, pic);
  p.flags = pk::kPieceWriteOn;
  p.deduvR = 0.1f, p.deduvG = 0.2f, p.deduvB = 0.9f;
  p.revealAt = 0.5f;
  p.revealSoftness = 0.004f;
  add(p);
  expectRgba(at(100.0f, 50.5f), kSheet);  // halfway between texels 29 and 30
  f.pieces[0].revealAt = 0.9f;            // drawn: the edge is half inked
  EXPECT_NEAR(at(100.0f, 50.5f).r, 0.5f * 0.1f + 0.5f * kSheet.r, 1e-5f);
}

TEST_F(ScenePixel, FoldWithAnEdgeOnAngleShowsNoFlap) {
  pk::PieceU p = plainPiece(100, 50, 30, 20);
  p.animMode = 2;
  p.fold1Cos = 0.01f;
  p.fold1Sin = 0.99995f;
  p.fold2Cos = 0.0f;
  p.fold2Sin = 1.0f;
  add(p);
  // Only the quadrant a <= 0, b >= 0 of the flat piece stays.
  EXPECT_EQ(at(110.5f, 55.5f).r, kSheet.r);
  EXPECT_EQ(at(90.5f, 45.5f).r, kSheet.r);
  const Rgba kept = at(90.5f, 55.5f);
  EXPECT_EQ(kept.a, 1.0f);
  // Shaded beside both fold lines (9.5 and 5.5 units away).
  EXPECT_NEAR(kept.r, (1 - std::exp(-0.95f) * 0.3f * 0.99995f) * (1 - std::exp(-0.55f) * 0.3f), 1e-5f);
  // With an open first fold the flap at a > 0 is back.
  f.pieces[0].fold1Cos = 1.0f;
  f.pieces[0].fold1Sin = 0.0f;
  EXPECT_GT(at(110.5f, 55.5f).r, 0.75f);
}

TEST(PictureSampling, EdgesFadeToTransparentAndFootprintAverages) {
  auto pic = scene_test::bytePicture(4, 4, [](int x, int) {
    const int v = x % 2 ? 255 : 0;
    return std::array<int, 4>{v, v, v, 255};
  });
  const pk::PicDesc d = pic->desc();
  EXPECT_EQ(deduv::samplePictureBilinear(pic->data(), d, -0.5f, 2.0f).a, 0.0f);
  EXPECT_NEAR(deduv::samplePictureBilinear(pic->data(), d, 0.0f, 2.0f).a, 0.5f, 1e-6f);
  EXPECT_NEAR(deduv::samplePictureBilinear(pic->data(), d, 4.0f, 2.0f).a, 0.5f, 1e-6f);
  EXPECT_EQ(deduv::samplePictureBilinear(pic->data(), d, 2.0f, 5.5f).a, 0.0f);
  EXPECT_NEAR(deduv::samplePictureBilinear(pic->data(), d, 1.5f, 2.0f).r, 1.0f, 1e-6f);
  // A two-pixel footprint over the stripes comes out mid grey.
  EXPECT_NEAR(deduv::samplePictureFootprint(pic->data(), d, 2.0f, 2.0f, 2.0f, 2.0f).r, 0.5f, 0.02f);
  EXPECT_NEAR(deduv::samplePictureFootprint(pic->data(), d, 1.5f, 2.0f, 1.0f, 1.0f).r, 1.0f, 1e-6f);
}

TEST_F(ScenePixel, SoftWipeShowsOneViewAtEachEnd) {
  add(plainPiece(100, 50, 30, 20));
  const deduv::SceneView a{100, 50, 1, 0, 1};
  const deduv::SceneView b{400, 300, 0.6f, 0.8f, 2};
  f.scene.transitionMode = 2;
  f.scene.toViewX = b.x, f.scene.toViewY = b.y, f.scene.toViewCos = b.cosA, f.scene.toViewSin = b.sinA;
  f.scene.toViewScale = b.scale;
  for (float x : {0.5f, 100.5f, 199.5f}) {
    f.scene.wipeProgress = 0;
    expectRgba(at(x, 50.5f), view(x, 50.5f, a));
    f.scene.wipeProgress = 1;
    expectRgba(at(x, 50.5f), view(x, 50.5f, b));
  }
  f.scene.wipeProgress = 0.5f;  // view B left of the edge, A right of it
  expectRgba(at(10.5f, 50.5f), view(10.5f, 50.5f, b));
  expectRgba(at(189.5f, 50.5f), view(189.5f, 50.5f, a));
}

TEST_F(ScenePixel, FrameSequenceOutsideTheReferenceFrameShowsTheOutgoingView) {
  add(plainPiece(100, 50, 30, 20));
  f.scene.transitionMode = 1;
  f.scene.toViewX = 900, f.scene.toViewY = 900, f.scene.toViewCos = 1, f.scene.toViewScale = 1;
  f.scene.frameScale = 0.05f;  // the 1920 x 1080 frame shrinks to 96 x 54 about (frameX, frameY)
  f.scene.frameX = 150;
  f.scene.frameY = 50;
  f.scene.frameUvScale = 1.0f / 480.0f;
  f.scene.frameShadow = 1;
  // Matte 4 x 4: red 0 shows view B, blue 128 shades.
  auto matte = scene_test::bytePicture(4, 4, [](int, int) { return std::array<int, 4>{0, 0, 128, 255}; });
  f.scene.frameSlot = scene_test::addPicture(f, matte);
  const deduv::SceneView a{100, 50, 1, 0, 1};
  const deduv::SceneView b{900, 900, 1, 0, 1};
  expectRgba(at(60.5f, 50.5f), view(60.5f, 50.5f, a));  // outside: view A, unshaded
  const Rgba in = at(150.5f, 50.5f);
  const Rgba vb = view(150.5f, 50.5f, b);
  const float s = 128.0f / 255.0f;
  expectRgba(in, Rgba{vb.r * (1 - s), vb.g * (1 - s), vb.b * (1 - s), vb.a});
}

TEST_F(ScenePixel, VignetteDarkensTheCornersAndLabelGoesOnTop) {
  f.scene.vignette = 0.8f;
  f.scene.vignetteSoftness = 0;
  expectRgba(at(100, 50), kSheet);
  const Rgba corner = at(0.5f, 0.5f);
  EXPECT_LT(corner.r, 0.5f * kSheet.r);
  f.scene.deduvOn = 0;
  EXPECT_GT(at(0.5f, 0.5f).a, 0.5f);  // darkening nothing still darkens

  f.scene.vignette = 0;
  auto label = scene_test::bytePicture(10, 5, [](int, int) { return std::array<int, 4>{255, 0, 0, 255}; });
  f.scene.labelSlot = scene_test::addPicture(f, label) + 1;
  f.scene.labelX = 20;
  f.scene.labelY = 30;
  expectRgba(at(25, 32.5f), Rgba{1, 0, 0, 1});
  expectRgba(at(35.5f, 32.5f), Rgba{0, 0, 0, 0});
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
