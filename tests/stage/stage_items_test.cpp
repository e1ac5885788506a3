// Block card faces, quad geometry, outline ear clipping and items that show
// a card layer's pieces directly.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "scene/stage_items.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using deduv::StageQuad;
using deduv::V3;

V3 v(const deduv::StageF3& f) { return deduv::toV3(f); }
// The origin is a corner of the quad, so half of each edge leads to its middle. For a triangle the
// same sum gives the midpoint of the side opposite the origin.
V3 centre(const StageQuad& q) { return v(q.origin) + v(q.edgeU) * 0.5 + v(q.edgeV) * 0.5; }

// Size, roof height, side count and colours stay at the defaults of StageCard, and several
// expected numbers below depend on them, such as a height of 0.3.
deduv::StageCard blockCard(const std::string& shape) {
  deduv::StageCard c;
  c.block = true;
  c.blockShape = shape;
  return c;
}

// A camera 3 units in front looking down -z; no growth unless asked.
deduv::StagePlan build(const deduv::StageCard& card, double pixelWorld = 0) {
  deduv::StagePlan plan;
  // The 7 is the card's index, which the box test expects back in itemCards for each face. A
  // pixelWorld of 0 leaves the faces at their exact size, so geometry can be compared without a
  // margin.
  deduv::buildStageItems(card, deduv::CardPose{}, V3{0, 0.5, 3}, V3{0, 0, -1}, V3{1, 0, 0}, pixelWorld, 7, plan);
  return plan;
}

int countFlag(const deduv::StagePlan& plan, int flag) {
  int n = 0;
  for (const StageQuad& q : plan.items) n += (q.flags & flag) ? 1 : 0;
  return n;
}

TEST(StageItems, QuadDualsAreExactForPerpendicularAndShearedEdges) {
  struct Case {
    const char* name;
    V3 u, v;
  };
  const Case cases[] = {
      {"perpendicular", V3{2, 0, 0}, V3{0, 0.5, 0}},
      {"sheared", V3{2, 0, 0}, V3{0.7, 0.5, 0}},
      {"sheared, tilted", V3{1, 0.3, -0.2}, V3{0.4, 1, 0.6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StageQuad q;
    const V3 o{0.3, -0.1, 0.2};
    // The duals turn a point of the plane into (u, v) with two dot products, even when the edges
    // are not at right angles. For the plain sheared case, dualU is (0.5, -0.7, 0): against u it
    // gives 0.5 * 2 = 1, against v it gives 0.35 - 0.35 = 0.
    deduv::setQuadGeometry(q, o, c.u, c.v);
    const V3 du = v(q.dualU), dv = v(q.dualV);
    EXPECT_NEAR(dot(du, c.u), 1, 1e-6);
    EXPECT_NEAR(dot(du, c.v), 0, 1e-6);
    EXPECT_NEAR(dot(dv, c.u), 0, 1e-6);
    EXPECT_NEAR(dot(dv, c.v), 1, 1e-6);
    // A point of the plane reads back its (u, v).
    const V3 p = o + c.u * 0.25 + c.v * 0.6;
    EXPECT_NEAR(dot(p - o, du), 0.25, 1e-6);
    EXPECT_NEAR(dot(p - o, dv), 0.6, 1e-6);
    EXPECT_NEAR(length(v(q.normal)), 1, 1e-6);
    EXPECT_NEAR(dot(v(q.normal), c.u), 0, 1e-6);
  }
  StageQuad q;
  deduv::setQuadGeometry(q, V3{}, V3{2, 0, 0}, V3{0, 0.5, 0});
  // With perpendicular edges this is 2 / 4 = 0.5 for u and 0.5 / 0.25 = 2 for v.
  EXPECT_FLOAT_EQ(q.dualU.x, 0.5f);  // edge / |edge|^2
  EXPECT_FLOAT_EQ(q.dualV.y, 2.0f);
}

TEST(StageItems, BoxHasATopAndFourOutwardSides) {
  deduv::StageCard card = blockCard("box");
  // The third number is the height: the top is expected at y = 0.3, and the middle used for the
  // outward check lies at half of that.
  card.blockSize = {0.4, 0.2, 0.3};
  const deduv::StagePlan plan = build(card);
  ASSERT_EQ(plan.items.size(), 5u);
  EXPECT_EQ(plan.itemCards, std::vector<int>(5, 7));
  EXPECT_EQ(plan.itemLayers, std::vector<int>(5, -1));
  EXPECT_EQ(countFlag(plan, deduv::kStageNoUFade), 4);  // the sides only
  const V3 middle{0, 0.15, 0};
  for (const StageQuad& q : plan.items) {
    // Only the sides carry kStageNoUFade, so it is masked out and one exact comparison serves the
    // top and the sides. A stray extra flag on a face fails here.
    EXPECT_EQ(q.flags & ~deduv::kStageNoUFade, deduv::kStagePlain + deduv::kStageEdgeAa + deduv::kStageUnlit);
    EXPECT_GT(dot(v(q.normal), centre(q) - middle), 0) << "faces outward";
    EXPECT_EQ(q.slot, -1);
    EXPECT_EQ(q.tileIndex, 2);
    EXPECT_FLOAT_EQ(q.tileScale, 600);
  }
  // The top comes first in the list. The growth test below also relies on this when it reads
  // items[0].
  EXPECT_NEAR(plan.items[0].normal.y, 1, 1e-6);  // the top
  EXPECT_NEAR(plan.items[0].origin.y, 0.3, 1e-6);
}

TEST(StageItems, HouseRoofOnlyWhenItHasHeight) {
  deduv::StageCard house = blockCard("house");
  house.roof = 0;
  EXPECT_EQ(build(house).items.size(), 5u);
  house.roof = 0.12;
  const deduv::StagePlan plan = build(house);
  ASSERT_EQ(plan.items.size(), 9u);  // box, two slopes, two gables
  EXPECT_EQ(countFlag(plan, deduv::kStageTriangle), 2);
  // The ridge stands the roof's height above the eaves.
  double top = 0;
  // Three corners per item are enough. The fourth corner of a gable's quad lies outside its
  // triangle and must not count towards the height.
  for (const StageQuad& q : plan.items)
    for (const V3& p : {v(q.origin), v(q.origin) + v(q.edgeU), v(q.origin) + v(q.edgeV)}) top = std::max(top, p.y);
  // The default block height of 0.3 plus the roof's 0.12.
  EXPECT_NEAR(top, 0.42, 1e-6);
  // A roof alone has no box under it, which leaves two slopes and two gables. A shape name the
  // builder does not know yields no items at all.
  EXPECT_EQ(build(blockCard("roof")).items.size(), 4u);
  EXPECT_TRUE(build(blockCard("sphere")).items.empty());
}

TEST(StageItems, CylinderOfFewSidesHasThreeAndADisc) {
  // Two sides cannot enclose anything, so a count of 2 must give the same result as 3: three
  // sides, then the disc as the last item.
  for (const int sides : {3, 2}) {
    deduv::StageCard card = blockCard("cylinder");
    card.sides = sides;
    const deduv::StagePlan plan = build(card);
    ASSERT_EQ(plan.items.size(), 4u) << sides;
    EXPECT_EQ(countFlag(plan, deduv::kStageNoUFade), 3);
    EXPECT_EQ(countFlag(plan, deduv::kStageDisc), 1);
    EXPECT_TRUE(plan.items[3].flags & deduv::kStageDisc);
    for (int i = 0; i < 3; ++i) {
      const StageQuad& q = plan.items[std::size_t(i)];
      EXPECT_GT(dot(v(q.normal), centre(q) - V3{0, 0.15, 0}), 0) << "side " << i << " faces outward";
    }
  }
}

// Shoelace sum, kept signed: counter-clockwise outlines come out positive and clockwise ones
// negative. The corners (0, 0), (1, 0), (0, 1) give 0.5, and the same corners reversed give -0.5.
double polygonArea(const std::vector<deduv::StagePair>& p) {
  double a = 0;
  for (std::size_t i = 0; i < p.size(); ++i) a += p[i][0] * p[(i + 1) % p.size()][1] - p[(i + 1) % p.size()][0] * p[i][1];
  return a / 2;
}

TEST(StageItems, ClockwiseExtrusionFacesOutward) {
  deduv::StageCard card = blockCard("extrude");
  const std::vector<deduv::StagePair> square{{-0.1, -0.1}, {0.1, -0.1}, {0.1, 0.1}, {-0.1, 0.1}};
  for (const bool clockwise : {false, true}) {
    SCOPED_TRACE(clockwise ? "clockwise" : "counter-clockwise");
    card.outline = square;
    // The corners are the same but run the other way round, so normals taken straight from the
    // edge order would point inward.
    if (clockwise) card.outline.assign(square.rbegin(), square.rend());
    const deduv::StagePlan plan = build(card);
    ASSERT_EQ(plan.items.size(), 6u);  // four sides, two cap triangles
    for (std::size_t i = 0; i < 4; ++i) {
      const StageQuad& q = plan.items[i];
      EXPECT_TRUE(q.flags & deduv::kStageNoUFade);
      const V3 out = centre(q) - V3{0, 0.15, 0};
      // The dot product equals the length only when the unit normal points exactly along the
      // outward direction. Each side's centre is 0.1 from the axis, so an inward normal would give
      // -0.1.
      EXPECT_NEAR(dot(v(q.normal), out), length(out), 1e-6) << "side " << i;
    }
    for (std::size_t i = 4; i < 6; ++i) {
      EXPECT_TRUE(plan.items[i].flags & deduv::kStageTriangle);
      EXPECT_NEAR(plan.items[i].normal.y, 1, 1e-6);
    }
  }
}

// Even-odd test: a ray towards +x flips the result at each edge it crosses. The strict comparison
// on y skips level edges, which also keeps the division from being by zero, and counts a shared
// corner once. The direction of the outline does not matter.
bool insidePolygon(const std::vector<deduv::StagePair>& p, double x, double y) {
  bool in = false;
  for (std::size_t i = 0, j = p.size() - 1; i < p.size(); j = i++)
    if ((p[i][1] > y) != (p[j][1] > y) && x < (p[j][0] - p[i][0]) * (y - p[i][1]) / (p[j][1] - p[i][1]) + p[i][0])
      in = !in;
  return in;
}

TEST(StageItems, ConcaveOutlineIsEarClipped) {
  struct Case {
    const char* name;
    std::vector<deduv::StagePair> outline;
    double area;
  };
  // Areas by hand: the L is 2 x 1 plus 1 x 1 = 3, the U is 3 x 2 less a 1 x 1 notch = 5.
  const Case cases[] = {
      // The first corner's triangle has the reflex corner on its long edge.
      {"L", {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, 3},
      {"U", {{0, 0}, {3, 0}, {3, 2}, {2, 2}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, 5},
  };
  for (const Case& c : cases)
    for (const bool reversed : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (reversed ? ", clockwise" : ", counter-clockwise"));
      std::vector<deduv::StagePair> outline = c.outline;
      if (reversed) outline.assign(c.outline.rbegin(), c.outline.rend());
      const auto triangles = deduv::triangulateOutline(outline);
      // The indices refer to the outline as passed in, so corners are looked up in the possibly
      // reversed copy. Clipping n corners leaves n - 2 triangles: 4 for the L, 6 for the U.
      ASSERT_EQ(triangles.size(), outline.size() - 2);
      double area = 0;
      for (const auto& t : triangles) {
        const std::vector<deduv::StagePair> tri{outline[std::size_t(t[0])], outline[std::size_t(t[1])],
                                                outline[std::size_t(t[2])]};
        const double a = polygonArea(tri);
        // Triangles must turn left even when the outline runs clockwise. As no area is negative,
        // an overlap cannot cancel a gap unnoticed in the sum below.
        EXPECT_GT(a, 0) << "turns left";
        area += a;
        const double cx = (tri[0][0] + tri[1][0] + tri[2][0]) / 3, cy = (tri[0][1] + tri[1][1] + tri[2][1]) / 3;
        EXPECT_TRUE(insidePolygon(c.outline, cx, cy)) << cx << ", " << cy;
      }
      EXPECT_NEAR(area, c.area, 1e-9);
    }
  EXPECT_TRUE(deduv::triangulateOutline({{0, 0}, {1, 0}}).empty());
  // A figure eight runs out of ears: what was found is kept.
  const auto bow = deduv::triangulateOutline({{0, 0}, {2, 2}, {2, 0}, {0, 2}});
  EXPECT_LE(bow.size(), 2u);
}

TEST(StageItems, FacesGrowByAboutAPixel) {
  deduv::StageCard card = blockCard("box");
  const double pixel = 0.002;
  const deduv::StagePlan grown = build(card, pixel);
  const deduv::StagePlan exact = build(card, 0);
  ASSERT_EQ(grown.items.size(), exact.items.size());
  // The top's centre lies 3 units ahead of the eye.
  const double m = 3 * pixel * 1.25;
  // Depth is measured along the view direction, so the eye being higher than the top does not
  // matter. The margin is 3 * 0.002 * 1.25 = 0.0075 on each side: the sizes gain 0.015 and the
  // origin moves out by 0.0075.
  EXPECT_NEAR(grown.items[0].sizeU, exact.items[0].sizeU + 2 * m, 1e-6);
  EXPECT_NEAR(grown.items[0].sizeV, exact.items[0].sizeV + 2 * m, 1e-6);
  EXPECT_NEAR(grown.items[0].origin.x, exact.items[0].origin.x - m, 1e-6);
  // Gable triangles grow about their incentre.
  deduv::StageCard roof = blockCard("roof");
  const deduv::StagePlan r0 = build(roof, 0), r1 = build(roof, pixel);
  ASSERT_EQ(r1.items.size(), 4u);
  // Item 2 is the first gable, after the two slopes. The upper bound catches a margin that
  // stretches the triangle far more than a pixel warrants.
  EXPECT_GT(r1.items[2].sizeU, r0.items[2].sizeU);
  EXPECT_LT(r1.items[2].sizeU, r0.items[2].sizeU * 1.2);
}

TEST(StageItems, FaceColours) {
  deduv::StageCard card = blockCard("box");
  card.blockColour = {0.5, 0.5, 0.5};
  const V3 right{1, 0, 0};
  const auto grey = [&](const V3& n) { return deduv::blockFaceColour(card, n, right)[0]; };
  // Tones scale linear light, not the stored value: 0.21404114 is sRGB 0.5 made linear, and the
  // rest encodes the product again. A factor of 1 returns 0.5, and 0.78 returns about 0.445 rather
  // than 0.39.
  const auto toned = [](double k) { return 1.055 * std::pow(0.21404114 * k, 1 / 2.4) - 0.055; };
  EXPECT_NEAR(grey(V3{0, 1, 0}), 0.5, 1e-6);
  EXPECT_NEAR(grey(V3{-1, 0, 0}), toned(0.78), 1e-6);
  EXPECT_NEAR(grey(V3{1, 0, 0}), toned(0.58), 1e-6);
  EXPECT_NEAR(grey(V3{0, -1, 0}), toned(0.45), 1e-6);
  // Two tones lift the right face from 0.58 to 0.66, while the underside keeps 0.45.
  card.tones = 2;
  EXPECT_NEAR(grey(V3{1, 0, 0}), toned(0.66), 1e-6);
  EXPECT_NEAR(grey(V3{0, -1, 0}), toned(0.45), 1e-6);
  card.tones = 3;
  card.blockShape = "cylinder";
  // A cylinder side facing neither left nor right gets 0.68, halfway between 0.78 and 0.58.
  EXPECT_NEAR(grey(V3{0, 0, 1}), toned(0.68), 1e-6);
  card.blockColoursGiven = true;
  card.topColour = {1, 0, 0}, card.leftColour = {0, 1, 0}, card.rightColour = {0, 0, 1};
  EXPECT_EQ(deduv::blockFaceColour(card, V3{0, 1, 0}, right), card.topColour);
  EXPECT_EQ(deduv::blockFaceColour(card, V3{-1, 0, 0}, right), card.leftColour);
  // With given colours there is no blending: a normal with no sideways part takes the right
  // colour.
  EXPECT_EQ(deduv::blockFaceColour(card, V3{0, 0, 1}, right), card.rightColour);
  // Being lit overrides the given colours, so the top returns the plain block colour although
  // topColour is still red.
  card.lit = true;
  EXPECT_EQ(deduv::blockFaceColour(card, V3{0, 1, 0}, right), card.blockColour);
}

// A layer frame whose piece i names its pictures 3i, 3i + 1 and 3i + 2
// (wrapping round).
deduv::StageCardLayer layerOf(const std::vector<deduv::PicturePtr>& pictures, int pieces) {
  auto frame = std::make_shared<deduv::SceneFrame>();
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    frame->pictures[i] = pictures[i];
    // The width marks each table row by its slot in this layer, so a test can see whether the row
    // moved along with its picture.
    frame->tables.pics[i].width = int32_t(10 + i);
  }
  frame->pictureCount = int(pictures.size());
  for (int i = 0; i < pieces; ++i) {
    pk::PieceU p{};
    const int n = int(pictures.size());
    p.pictureSlot = n ? 3 * i % n : -1;
    p.animSlotA = n ? (3 * i + 1) % n : -1;
    p.animSlotB = n ? (3 * i + 2) % n : -1;
    // A nonzero value, so that the reset to 0 when a piece joins a plan can be seen.
    p.childA = 2;
    p.cx = float(i);
    frame->pieces.push_back(p);
  }
  frame->scene.width = 200;
  frame->scene.height = 100;
  frame->scene.viewX = 1;
  frame->scene.viewY = 2;
  frame->scene.viewScale = 0.01f;
  deduv::StageCardLayer layer;
  layer.frame = frame;
  layer.x0 = 20, layer.y0 = 10, layer.x1 = 120, layer.y1 = 60;
  return layer;
}

std::vector<deduv::PicturePtr> pictures(int n) {
  std::vector<deduv::PicturePtr> out;
  for (int i = 0; i < n; ++i) out.push_back(std::make_shared<deduv::Picture>());
  return out;
}

TEST(StageItems, LayerPiecesShareThePlansPictures) {
  deduv::StagePlan plan;
  const auto pics = pictures(3);
  StageQuad first, second;
  ASSERT_TRUE(deduv::addCardLayerPieces(plan, first, layerOf({pics[0], pics[1]}, 3)));
  // The second layer's slot 0 becomes plan slot 2 and its slot 1 finds pics[1] already at plan
  // slot 1. Piece slots must be renumbered to match, and the table row of width 10 moves to row 2.
  ASSERT_TRUE(deduv::addCardLayerPieces(plan, second, layerOf({pics[2], pics[1]}, 2)));
  EXPECT_EQ(plan.pieces.pictureCount, 3);  // pics[1] reused
  EXPECT_EQ(plan.pieces.pictures[2], pics[2]);
  EXPECT_EQ(plan.pieces.tables.pics[2].width, 10);
  ASSERT_EQ(plan.pieces.pieces.size(), 5u);
  EXPECT_EQ(plan.pieces.scene.pieceCount, 5);
  EXPECT_EQ(first.pieceStart, 0);
  EXPECT_EQ(first.pieceEnd, 3);
  EXPECT_EQ(second.pieceStart, 3);
  EXPECT_EQ(second.pieceEnd, 5);
  EXPECT_EQ(plan.pieces.pieces[3].pictureSlot, 2);
  EXPECT_EQ(plan.pieces.pieces[3].animSlotA, 1);
  EXPECT_EQ(plan.pieces.pieces[4].pictureSlot, 1);
  EXPECT_EQ(plan.pieces.pieces[4].childA, 0);
  EXPECT_TRUE(second.flags & deduv::kStagePieces);
  EXPECT_EQ(second.slot, -1);
  // Pixels are taken from the middle of the 200 x 100 scene, scaled by 0.01 and shifted by the
  // view: x is -0.8 + 1 = 0.2, y is -0.4 + 2 = 1.6.
  EXPECT_NEAR(second.windowX, (20 - 100) * 0.01 + 1, 1e-6);
  EXPECT_NEAR(second.windowY, (10 - 50) * 0.01 + 2, 1e-6);
  EXPECT_NEAR(second.sizeU, 1.0, 1e-6);
  EXPECT_NEAR(second.sizeV, 0.5, 1e-6);
  EXPECT_NEAR(second.windowSide, 1.0, 1e-6);
}

TEST(StageItems, LayerPiecesThatWouldNotFitLeaveTheItemAlone) {
  deduv::StagePlan plan;
  StageQuad full;
  // 85 pieces with three slots each name all 255 pictures once, leaving room for one more.
  ASSERT_TRUE(deduv::addCardLayerPieces(plan, full, layerOf(pictures(255), 85)));
  StageQuad item;
  item.slot = 4;
  EXPECT_FALSE(deduv::addCardLayerPieces(plan, item, layerOf(pictures(2), 1)));  // 257 pictures
  // A refusal must come before anything is written: the item keeps its slot and flags, and the
  // plan keeps its counts.
  EXPECT_EQ(item.slot, 4);
  EXPECT_EQ(item.flags, 0);
  EXPECT_EQ(plan.pieces.pictureCount, 255);
  EXPECT_EQ(plan.pieces.pieces.size(), 85u);
  EXPECT_TRUE(deduv::addCardLayerPieces(plan, item, layerOf(pictures(1), 1)));  // exactly 256
  EXPECT_EQ(plan.pieces.pictureCount, 256);
  // Pieces past what the plan's frame holds would be dropped by the draw.
  EXPECT_FALSE(deduv::addCardLayerPieces(plan, item, layerOf({}, 171)));
  // The limit is 256 pieces: 86 + 171 = 257 is refused whole, 86 + 170 = 256 just fits. These
  // layers have no pictures, so only the piece count decides.
  EXPECT_EQ(plan.pieces.pieces.size(), 86u);
  EXPECT_TRUE(deduv::addCardLayerPieces(plan, item, layerOf({}, 170)));
  EXPECT_EQ(plan.pieces.pieces.size(), 256u);
  // A layer that was never given a frame is refused as well.
  EXPECT_FALSE(deduv::addCardLayerPieces(plan, item, deduv::StageCardLayer{}));
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
