// Edge distances of pieces: box, clean edge and outline cut-outs with holes
// and pockets, the cell-noise tear band, the curve edge with its rim, and the
// edge noises.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "deduv/piece_edges.h"
#include "scene_fixture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using scene_test::discOutline;
using scene_test::outlineDesc;
using scene_test::plainPiece;

float edge(const pk::PieceU& p, const deduv::Outline* o, float lx, float ly, float* shade = nullptr) {
  const float dummy = 1e9f;
  const pk::OutlineDesc od = o ? outlineDesc(*o) : pk::OutlineDesc{};
  float e;
  const float d = deduv::pieceEdgeDistance(p, o ? o->field.data() : &dummy, od, lx, ly, e);
  if (shade) *shade = e;
  return d;
}

float shape(const pk::PieceU& p, const deduv::Outline& o, float lx, float ly) {
  return deduv::pieceShapeDistance(p, o.field.data(), outlineDesc(o), lx, ly);
}

// ---------------------------------------------------------------- noise

TEST(EdgeNoise, GradientNoiseVanishesOnTheLatticeAndStaysBounded) {
  for (int i = -3; i <= 3; ++i)
    EXPECT_EQ(deduv::gradientNoise3(float(i), float(2 * i), float(-i), 17u), 0.0f);
  float lo = 0, hi = 0;
  bool seedMatters = false;
  for (int k = 0; k < 4000; ++k) {
    const float x = 0.137f * k - 40.0f, y = 0.291f * k, z = 0.05f * k - 3.0f;
    const float v = deduv::gradientNoise3(x, y, z, 5u);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
    if (v != deduv::gradientNoise3(x, y, z, 6u)) seedMatters = true;
    // Continuous: a tiny step moves the value only a little.
    EXPECT_NEAR(deduv::gradientNoise3(x + 1e-3f, y, z, 5u), v, 0.01f);
  }
  EXPECT_GE(lo, -1.5f);
  EXPECT_LE(hi, 1.5f);
  EXPECT_LT(lo, -0.3f);
  EXPECT_GT(hi, 0.3f);
  EXPECT_TRUE(seedMatters);
}

TEST(EdgeNoise, EdgeCurveFadesAFractionalOctaveIn) {
  for (int k = 0; k < 50; ++k) {
    const float x = 0.73f * k - 11.0f, y = 0.41f * k + 3.0f;
    const float two = deduv::edgeCurve(x, y, 9u, 2.0f, 0.8f);
    const float three = deduv::edgeCurve(x, y, 9u, 3.0f, 0.8f);
    EXPECT_NEAR(deduv::edgeCurve(x, y, 9u, 2.5f, 0.8f), 0.5f * (two + three), 1e-6f);
    EXPECT_EQ(deduv::edgeCurve(x, y, 9u, 0.2f, 0.8f), deduv::edgeCurve(x, y, 9u, 1.0f, 0.8f));
    EXPECT_EQ(deduv::edgeCurve(x, y, 9u, 3.0f, 0.0f), 1.0f);
    // Every octave adds at most 0.515 * 0.5^i before the amplitude.
    EXPECT_GE(three, 1.0f - 0.8f * 0.515f * 1.75f);
    EXPECT_LE(three, 1.0f);
  }
}

// ---------------------------------------------------------------- shapes

TEST(PieceEdges, BoxAndPieceWithoutPictureUseTheSharpBoxWithMargin) {
  struct Case {
    int kind;
    int slot;
  } cases[] = {{2, -1}, {2, 0}, {0, -1}, {1, -1}};
  const auto disc = discOutline(50, 4, 100, 100, 60);
  for (const Case& c : cases) {
    pk::PieceU p = plainPiece(0, 0, 100, 50, c.kind);
    p.pictureSlot = c.slot;
    p.margin = 5;
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " slot " << c.slot);
    // A box piece ignores even a valid outline; the others fall back without a slot.
    const deduv::Outline* o = c.slot >= 0 ? disc.get() : nullptr;
    EXPECT_FLOAT_EQ(edge(p, o, 0, 0), -55.0f);
    EXPECT_FLOAT_EQ(edge(p, o, 100, 0), -5.0f);
    EXPECT_FLOAT_EQ(edge(p, o, 0, -60), 5.0f);
    EXPECT_FLOAT_EQ(edge(p, o, 108, 59), 5.0f);   // sharp corner: 3-4-5
    EXPECT_FLOAT_EQ(edge(p, o, 105, 55), 0.0f);
  }
}

TEST(PieceEdges, CutOutFollowsTheOutlineWithMarginAndKeepsGrowingOffTheGrid) {
  const auto disc = discOutline(50, 4, 100, 100, 60);
  pk::PieceU p = plainPiece(0, 0, 100, 100, 0);
  p.pictureSlot = 0;
  p.margin = 5;
  const float radii[] = {20, 40, 64, 65, 66, 80, 95};
  for (float r : radii)
    for (int k = 0; k < 8; ++k) {
      const float a = 0.785398f * k + 0.1f;
      EXPECT_NEAR(edge(p, disc.get(), r * std::cos(a), r * std::sin(a)), r - 65.0f, 0.25f) << r << " " << k;
    }
  // Past the grid (layout x 250 > 200) the field continues.
  EXPECT_NEAR(edge(p, disc.get(), 150, 0), 85.0f, 0.1f);
  EXPECT_NEAR(edge(p, disc.get(), -180, 0), 115.0f, 0.1f);

  // Rotation and offset live in the piece's local frame only.
  pk::PieceU moved = p;
  moved.cx = 300;
  EXPECT_EQ(edge(moved, disc.get(), 30, 0), edge(p, disc.get(), 30, 0));
}

TEST(PieceEdges, BarePictureReadsTheOutlineAtPictureScaleWithoutMarginOrHoles) {
  const auto disc = discOutline(50, 4, 100, 100, 60, 1, 20);
  pk::PieceU p = plainPiece(0, 0, 50, 50, 0);
  p.pictureSlot = 0;
  p.picScaleX = p.picScaleY = 2;
  p.margin = 5;
  p.flags = pk::kPieceBare;
  EXPECT_NEAR(edge(p, disc.get(), 20, 0), -20.0f, 0.1f);  // layout (140, 100)
  EXPECT_NEAR(edge(p, disc.get(), 0, 40), 20.0f, 0.1f);   // layout (100, 180)
  EXPECT_LT(edge(p, disc.get(), 0, 0), -50.0f);           // the hole is not cut
}

TEST(PieceEdges, HolesAreCutOutAndPocketsLowerTheEdgeByOneCell) {
  pk::PieceU p = plainPiece(0, 0, 100, 100, 0);
  p.pictureSlot = 0;
  p.margin = 5;
  const auto holed = discOutline(50, 4, 100, 100, 60, 1, 20);
  EXPECT_GT(shape(p, *holed, 0, 0), 5.0f);          // inside the hole: no deduv
  EXPECT_NEAR(shape(p, *holed, 40, 0), -25.0f, 0.25f);  // the rim of deduv around it
  EXPECT_NEAR(shape(p, *holed, 0, 24), 20.0f - 24.0f - 4.0f - 5.0f, 0.25f);

  // Escape level 0 everywhere: a pocket wherever the silhouette is beyond it.
  const auto plain = discOutline(50, 4, 100, 100, 60);
  const auto pocketed = discOutline(50, 4, 100, 100, 60, 2, 0, 0.0f);
  EXPECT_NEAR(shape(p, *pocketed, 80, 0), shape(p, *plain, 80, 0) - 4.0f, 1e-4f);
  EXPECT_NEAR(shape(p, *pocketed, 30, 0), shape(p, *plain, 30, 0), 1e-4f);  // inside: no pocket
  // A level above the margin never makes a pocket.
  const auto high = discOutline(50, 4, 100, 100, 60, 2, 0, 6.0f);
  EXPECT_NEAR(shape(p, *high, 80, 0), shape(p, *plain, 80, 0), 1e-4f);
}

// ---------------------------------------------------------------- tears

pk::PieceU tornBox() {
  pk::PieceU p = plainPiece(0, 0, 100, 100, 2);
  p.tearWidth = 8;
  p.edgeReach = 4;
  p.tearNoiseA = 3;
  p.tearNoiseB = 1;
  p.tearNoiseC = 0.5f;
  p.edgeShade = 0.5f;
  p.noiseCell = 10;
  p.seed = 7;
  return p;
}

TEST(PieceEdges, CellTearMovesTheEdgeOnlyInsideTheBand) {
  const pk::PieceU p = tornBox();
  float lowestShade = 1, spreadLo = 1e9f, spreadHi = -1e9f;
  for (float lx = 0; lx <= 130; lx += 0.5f)
    for (float ly = -90; ly <= 90; ly += 15) {
      float e;
      const float r = deduv::roundedBoxSdf(lx, ly, 100, 100);
      const float d = edge(p, nullptr, lx, ly, &e);
      if (r > 8 + 4 + 2 || r < -8 - 2) {
        ASSERT_EQ(d, r) << lx << " " << ly;
        ASSERT_EQ(e, 1.0f);
        continue;
      }
      ASSERT_LE(std::fabs(d - r), 4.5f + 1e-4f) << lx << " " << ly;
      ASSERT_LE(e, 1.0f);
      ASSERT_GE(e, 1.0f - 0.5f * (0.9f + 0.55f));
      lowestShade = std::min(lowestShade, e);
      if (lx == 100) {
        spreadLo = std::min(spreadLo, d);
        spreadHi = std::max(spreadHi, d);
      }
    }
  EXPECT_LT(lowestShade, 0.9f);          // the band darkens
  EXPECT_GT(spreadHi - spreadLo, 0.5f);  // and the edge is ragged along its length

  // The seed picks another tear.
  pk::PieceU other = p;
  other.seed = 8;
  EXPECT_NE(edge(p, nullptr, 100, 3), edge(other, nullptr, 100, 3));
}

TEST(PieceEdges, CleanEdgePiecesNeverTear) {
  const auto disc = discOutline(50, 4, 100, 100, 60);
  pk::PieceU p = tornBox();
  p.kind = 1;
  p.pictureSlot = 0;
  p.margin = 5;
  p.curveAmount = 0;
  const float pts[][2] = {{0, 0}, {64, 0}, {65, 3}, {46, 46}, {70, -10}, {-66, 1}};
  for (const auto& q : pts) {
    float e;
    const float d = edge(p, disc.get(), q[0], q[1], &e);
    EXPECT_EQ(d, shape(p, *disc, q[0], q[1]));
    EXPECT_EQ(e, 1.0f);
  }
  pk::PieceU curved = p;
  curved.curveAmount = 0.5f;
  curved.curveFrequency = 0.05f;
  curved.curveAmplitude = 1;
  curved.curveOctaves = 3;
  float e;
  EXPECT_EQ(edge(curved, disc.get(), 65, 3, &e), shape(p, *disc, 65, 3));
  EXPECT_EQ(e, 1.0f);
}

pk::PieceU curvedDisc(float half) {
  pk::PieceU p = plainPiece(0, 0, half, half, 0);
  p.pictureSlot = 0;
  p.margin = 5;
  p.tearWidth = 6;
  p.edgeReach = 20;
  p.edgeShade = 0.3f;
  p.seed = 3;
  p.curveAmount = 0.5f;
  p.curveFrequency = 0.05f;
  p.curveAmplitude = 1;
  p.curveOctaves = 3;
  return p;
}

TEST(PieceEdges, CurveEdgeWavesAroundTheOutline) {
  const auto disc = discOutline(50, 4, 100, 100, 60);
  const pk::PieceU p = curvedDisc(100);
  float lo = 1e9f, hi = -1e9f;
  for (int k = 0; k < 64; ++k) {
    const float a = 0.0981748f * k;
    float e;
    const float d = edge(p, disc.get(), 65 * std::cos(a), 65 * std::sin(a), &e);
    lo = std::min(lo, d);
    hi = std::max(hi, d);
    EXPECT_LE(e, 1.0f);
    // Deep inside the band's reach the plain shape distance stands.
    EXPECT_EQ(edge(p, disc.get(), 40 * std::cos(a), 40 * std::sin(a)),
              shape(p, *disc, 40 * std::cos(a), 40 * std::sin(a)));
  }
  EXPECT_GT(hi - lo, 2.0f);
  // The curve moves the edge both ways, within the scale range of q.
  EXPECT_LT(lo, 0.0f);
  EXPECT_GT(hi, 0.0f);
}

TEST(PieceEdges, RimBoxFillsCornersNearTheOutline) {
  const auto disc = discOutline(34, 4, 66, 66, 60);
  pk::PieceU p = curvedDisc(66);
  const float without = edge(p, disc.get(), 60, 60);
  EXPECT_GT(without, 0.0f);
  p.rimMargin = 1;
  p.rimCurve = 0;
  float e;
  EXPECT_FLOAT_EQ(edge(p, disc.get(), 60, 60, &e), -12.0f);  // the box of half size 66 + 5 + 1
  EXPECT_LE(e, 1.0f);
  // The deduv is the union of the curved outline and the box.
  const float pts[][2] = {{60, 0}, {66, 20}, {-50, 50}, {0, 69}};
  for (const auto& q : pts) {
    const float box = deduv::roundedBoxSdf(q[0], q[1], 72, 72);
    EXPECT_FLOAT_EQ(edge(p, disc.get(), q[0], q[1]), std::min(edge(curvedDisc(66), disc.get(), q[0], q[1]), box));
  }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
