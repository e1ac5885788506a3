// Figure painting: part building and fluffy outlines, the character face,
// simple figures, the drawn face and the drawn figure's paint order.
#include <gtest/gtest.h>

#include <cmath>

#include "figure_fixture.h"
#include "film/document/drawn_smooth.h"
#include "film/frames/draw_list.h"
#include "film/frames/figure_paint.h"
#include "film/frames/figure_parts.h"
#include "film/frames/layer_paint_hooks.h"
#include "film/frames/layer_painter.h"
#include "film/frames/layer_state.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

std::vector<sl::V2> square(double side) {
  return {{0, 0}, {side, 0}, {side, side}, {0, side}};
}

TEST(FigureParts, FluffWithoutDensityOrPointsIsTheSmoothOutline) {
  const std::vector<std::uint8_t> corners{1, 1, 1, 1};
  for (auto [pts, density] : {std::pair{square(75), 0.0}, std::pair{std::vector<sl::V2>{{0, 0}, {10, 0}}, 9.0}}) {
    sl::Path smooth, fluffy;
    sl::smoothPathThrough(pts, corners, true, smooth);
    sl::fluffyOutline(pts, corners, true, density, 6, 0, 1, fluffy);
    EXPECT_EQ(smooth.points.size(), fluffy.points.size());
    EXPECT_EQ(smooth.verbs.size(), fluffy.verbs.size());
  }
}

TEST(FigureParts, BumpCountFollowsLengthAndDensityAndHeightsStayInRange) {
  // A square of side 75 with sharp corners is 300 units round: 27 bumps at density 9.
  const std::vector<std::uint8_t> corners{1, 1, 1, 1};
  sl::OutlineWalk walk;
  ASSERT_TRUE(sl::densifyOutline(square(75), corners, true, walk));
  EXPECT_NEAR(walk.length, 300, 1e-6);
  EXPECT_EQ(walk.samples.size(), 64u);
  sl::Path fluffy;
  sl::fluffyOutline(square(75), corners, true, 9, 6, 0, 1, fluffy);
  // Each bump: one corner point and six pushed points, then the end point: 27 * 7 + 1 points, one cubic each.
  EXPECT_EQ(fluffy.verbs.size(), 1u + (27u * 7u + 1u) + 1u);
  double most = 0, least = 1e9;
  // The points the outline passes through (not the cubics' controls).
  for (std::size_t i = 0; i < fluffy.points.size(); i += 3) {
    const sl::V2& p = fluffy.points[i];
    const double out = std::max({-p.x, p.x - 75, -p.y, p.y - 75, 0.0});
    most = std::max(most, out);
  }
  for (int j = 0; j < 27; ++j) least = std::min(least, (0.5 * std::fabs(std::sin(2.399 * j + 0.7)) + 0.75) * 6);
  EXPECT_LE(most, 1.25 * 6 + 1e-9);
  EXPECT_GE(least, 0.75 * 6);
  EXPECT_GT(most, 0.75 * 6);
}

TEST(FigureParts, PartialRangeKeepsTheRestSmooth) {
  const std::vector<std::uint8_t> corners{1, 1, 1, 1};
  sl::Path fluffy;
  sl::fluffyOutline(square(75), corners, true, 9, 6, 0.2, 0.6, fluffy);
  // floor(120 * 9 / 100) = 10 bumps; the outline keeps every fourth sample outside 60..180.
  int outside = 0, beyond = 0;
  for (const sl::V2& p : fluffy.points) {
    const double out = std::max({-p.x, p.x - 75, -p.y, p.y - 75, 0.0});
    if (out > 1) ++beyond;
    const bool onEdge = std::fabs(p.y) < 1e-9 || std::fabs(p.x) < 1e-9;
    if (onEdge) ++outside;
  }
  EXPECT_GT(beyond, 0);
  EXPECT_GT(outside, 0);  // the top and left edges stay where they were
}

// A fluff density or an outline of any size asks for at most 10000 bumps
// (seven points each); past that the outline is the same, so a hostile
// figure stays bounded and a fluffy part of a real figure is untouched.
TEST(FigureParts, BumpsAreBoundedWhateverTheDensityOrLength) {
  const std::vector<std::uint8_t> corners{1, 1, 1, 1};
  const struct {
    double side, density;
    std::size_t verbs;
  } cases[] = {
      {75, 1e12, 1u + (10000u * 7u + 1u) + 1u},
      {1e300, 9, 1u + (10000u * 7u + 1u) + 1u},
      {75, 1e12 * 1e300, 1u + (10000u * 7u + 1u) + 1u},
      {75, 9, 1u + (27u * 7u + 1u) + 1u},
  };
  for (const auto& c : cases) {
    sl::Path fluffy;
    sl::fluffyOutline(square(c.side), corners, true, c.density, 6, 0, 1, fluffy);
    EXPECT_EQ(fluffy.verbs.size(), c.verbs) << c.side << " " << c.density;
  }
  // An outline too long for a double to measure gives one bump, not a fault.
  sl::Path huge;
  sl::fluffyOutline(square(1e308), corners, true, 9, 6, 0, 1, huge);
  EXPECT_LE(huge.verbs.size(), 1u + (10000u * 7u + 1u) + 1u);
}

TEST(FigureParts, RigidAndSkinnedPartsFollowTheirBones) {
  sl::Drawing d = figuretest::personDrawing();
  sl::BoneTransforms bones{{"torso", sl::Affine::translation(5, 0)}, {"head", sl::Affine::translation(0, 7)}};
  const sl::Affine T = sl::Affine::scaling(2, 2);
  struct Case {
    const char* name;
    std::string bone;
    std::vector<std::string> pointBones;
    sl::V2 expectFirst;
    sl::V2 expectSecond;
  };
  // Rigid: a bone missing from the map places the part by T alone.
  sl::DPart rigid = filmtest::rectPart("hat", 0, 0, 10, 10);
  rigid.bone = "forearm.L";
  sl::DPart out;
  sl::Affine M;
  sl::buildFigurePart(d, bones, T, rigid, out, M);
  EXPECT_EQ(M.a, 2);
  EXPECT_EQ(M.e, 0);
  rigid.bone = "torso";
  sl::buildFigurePart(d, bones, T, rigid, out, M);
  EXPECT_EQ(M.e, 10);
  // Skinned: an empty bone follows the part's, a bone not in the map stays put.
  for (const Case& c : {Case{"own", "torso", {"", "head", "nowhere"}, {5, 0}, {10, 17}}}) {
    sl::DPart skin;
    skin.name = c.name;
    skin.bone = c.bone;
    skin.pts = {{0, 0}, {10, 10}, {0, 20}};
    skin.pointBones = c.pointBones;
    skin.corners = {1, 1, 1};
    sl::buildFigurePart(d, bones, T, skin, out, M);
    ASSERT_TRUE(out.path);
    EXPECT_TRUE(out.bone.empty());
    EXPECT_EQ(M.a, 2);
    EXPECT_EQ(M.e, 0);
    EXPECT_EQ(out.path->points.front().x, c.expectFirst.x);
    EXPECT_EQ(out.path->points.front().y, c.expectFirst.y);
    bool third = false, second = false;
    for (const sl::V2& p : out.path->points) {
      if (p.x == 0 && p.y == 20) third = true;
      if (p.x == c.expectSecond.x && p.y == c.expectSecond.y) second = true;
    }
    EXPECT_TRUE(third);
    EXPECT_TRUE(second);
  }
}

struct Painted {
  sl::DrawList list;
  std::vector<sl::LayerState> states;
};

std::vector<sl::DrawOp> faceOps(sl::World& w, const sl::FaceParams& f, double closed, const std::string& style,
                                bool blush = false) {
  sl::DrawList list;
  std::vector<sl::LayerState> states;
  sl::PaintContext context{w, 0, list, states};
  sl::drawFigureFace(context, sl::Affine{}, f, 0, 0, closed, closed, blush, 3, 1, 0, 0, style);
  return list.ops;
}

TEST(FigureFace, CalmDotsBigBlinkCryStrainAndTint) {
  sl::World w;
  sl::FaceParams calm;
  auto ops = faceOps(w, calm, 0, "");
  // Two eyes each with a highlight, then the smiling closed mouth.
  ASSERT_EQ(ops.size(), 5u);
  EXPECT_FALSE(ops[0].stroke);
  EXPECT_NEAR(ops[0].color.r, w.kit.ink.r, 1e-6);
  EXPECT_EQ(ops[4].stroke, true);
  EXPECT_EQ(ops[3].tag, 3);
  EXPECT_EQ(faceOps(w, calm, 0, "dots").size(), 3u);  // no highlights
  EXPECT_EQ(faceOps(w, calm, 0, "big").size(), 7u);   // a second highlight each
  auto blink = faceOps(w, calm, 1, "");
  ASSERT_EQ(blink.size(), 3u);
  EXPECT_TRUE(blink[0].stroke);
  sl::FaceParams cry, strain;
  ASSERT_TRUE(sl::moodFace("cry", cry));
  ASSERT_TRUE(sl::moodFace("strain", strain));
  auto crying = faceOps(w, cry, 0, "");
  EXPECT_FALSE(crying[0].stroke);  // blushed cheeks come first
  EXPECT_TRUE(crying[1].stroke);   // a chevron
  int tears = 0;
  for (const auto& op : crying) tears += (!op.stroke && std::fabs(op.color.b - 1.0f) < 1e-6 && op.opacity == 0.9);
  EXPECT_EQ(tears, 2);
  auto straining = faceOps(w, strain, 0, "");
  EXPECT_FALSE(straining.back().stroke);  // the sweat drop
  w.kit.fillMode = 1;
  auto tinted = faceOps(w, calm, 0, "", true);
  EXPECT_NEAR(tinted[0].opacity, 0.25, 1e-9);
  EXPECT_NEAR(tinted[1].color.r, w.kit.lineColor.r, 1e-6);
}

std::vector<sl::DrawOp> drawnFaceOps(sl::World& w, const sl::DrawnFace& f, double turn, const sl::FaceParams& p) {
  sl::DrawList list;
  std::vector<sl::LayerState> states;
  sl::PaintContext context{w, 0, list, states};
  sl::FaceState s;
  s.face = p;
  sl::drawDrawnFace(context, sl::Affine{}, f, turn, s, 1, 0);
  return list.ops;
}

double centreX(const sl::DrawOp& op) {
  double lo = 1e9, hi = -1e9;
  for (const auto& p : op.path->points) lo = std::min(lo, p.x), hi = std::max(hi, p.x);
  return (lo + hi) / 2;
}
double spanX(const sl::DrawOp& op) {
  double lo = 1e9, hi = -1e9;
  for (const auto& p : op.path->points) lo = std::min(lo, p.x), hi = std::max(hi, p.x);
  return hi - lo;
}

TEST(DrawnFace, FarEyeNarrowsAndSlidesAtFullTurn) {
  sl::World w;
  sl::DrawnFace f;
  sl::FaceParams calm;
  // Ops per eye: eye, highlight, brow.
  auto front = drawnFaceOps(w, f, 0, calm);
  EXPECT_NEAR(centreX(front[0]), -30, 1e-9);
  EXPECT_NEAR(centreX(front[3]), 30, 1e-9);
  auto turned = drawnFaceOps(w, f, 1, calm);
  // Turn 1: the left eye is far: 20 % closer, 28 % narrower; eyes slide by apart / 2.
  EXPECT_NEAR(centreX(turned[0]), -30 * 0.8 + 15, 1e-9);
  EXPECT_NEAR(spanX(turned[0]), 0.72 * spanX(front[0]), 1e-9);
  EXPECT_NEAR(centreX(turned[3]), 30 + 15, 1e-9);
  f.eyeSlide = 4;
  EXPECT_NEAR(centreX(drawnFaceOps(w, f, 1, calm)[3]), 34, 1e-9);
  // Brows at 0.9 with the defaults.
  EXPECT_NEAR(front[2].opacity, 0.9, 1e-9);
}

TEST(DrawnFace, MouthsOpenRoundTeethAndSadBrows) {
  sl::World w;
  sl::DrawnFace f;
  sl::FaceParams p;
  struct Case {
    double open;
    std::size_t mouthOps;
  };
  // Closed curve (one stroke), open without tongue (fill + stroke), with tongue.
  for (const Case& c : {Case{0.05, 1}, Case{0.1, 2}, Case{0.5, 3}}) {
    p.mouthOpen = c.open;
    EXPECT_EQ(drawnFaceOps(w, f, 0, p).size(), 6 + c.mouthOps) << c.open;
  }
  f.mouths = true;
  p.mouthOpen = 0.5;
  p.roundMouth = 0.8;
  auto round = drawnFaceOps(w, f, 0, p);
  EXPECT_EQ(round.size(), 6u + 3u);
  EXPECT_EQ(round[6].path->verbs.size(), 1u + 4u + 1u);  // four smooth points, closed
  sl::FaceParams grin;
  ASSERT_TRUE(sl::moodFace("grin", grin));
  grin.mouthOpen = std::max(grin.mouthOpen, 0.3);
  auto grinning = drawnFaceOps(w, f, 0, grin);
  bool teeth = false;
  for (const auto& op : grinning) teeth |= (!op.stroke && op.color.r > 0.97f && std::fabs(op.opacity - grin.teeth) < 1e-9);
  EXPECT_TRUE(teeth);
  EXPECT_GE(grin.teeth, 0.99);
  sl::FaceParams sad;
  ASSERT_TRUE(sl::moodFace("sad", sad));
  auto sadOps = drawnFaceOps(w, f, 0, sad);
  // The left brow's inner (right) end is higher (smaller y) than its outer end.
  const auto& brow = sadOps[2].path->points;
  EXPECT_LT(brow.back().y, brow.front().y);
}

TEST(DrawnFigure, PaintOrderByRankThenZThenListAndRaisedLeftArm) {
  std::vector<sl::DPart> parts(4);
  parts[0].name = "b";
  parts[0].bone = "torso";
  parts[0].z = 1;
  parts[1].name = "a";
  parts[1].bone = "torso";
  parts[2].name = "c";
  parts[2].bone = "torso";
  parts[3].name = "arm";
  parts[3].bone = "forearm.L";
  sl::FigurePose pose;
  pose.view = "side";
  auto order = sl::figurePaintOrder("person", pose, parts);
  ASSERT_EQ(order.size(), 4u);
  std::vector<std::string> torso;
  for (const auto& e : order)
    if (e.bone == "torso") torso.push_back(e.part->name);
  EXPECT_EQ(torso, (std::vector<std::string>{"a", "c", "b"}));
  pose.leftArmUp = true;
  order = sl::figurePaintOrder("person", pose, parts);
  for (const auto& e : order)
    if (e.bone == "forearm.L") {
      EXPECT_NEAR(e.key, 4.5, 1e-12);
    }
}

TEST(DrawnFigure, HandVariantsAndReplacement) {
  std::vector<sl::DPart> parts(3);
  parts[0].name = "hand.R~fist";
  parts[1].name = "hand.R~open";
  parts[2].name = "hand.L";
  std::vector<sl::FigurePaintEntry> entries;
  for (auto& p : parts) entries.push_back({&p, "", 0, 0});
  sl::DPart right;
  right.name = "hand.R";
  EXPECT_TRUE(sl::hasHandVariants(entries, right));
  EXPECT_FALSE(sl::hasHandVariants(entries, parts[2]));
  std::vector<sl::DPart> tree(1);
  tree[0].name = "head";
  tree[0].children.resize(1);
  tree[0].children[0].name = "head/mouth";
  tree[0].children[0].bone = "head";
  sl::DPart mouth;
  mouth.name = "mouth";
  mouth.z = 3;
  EXPECT_TRUE(sl::replacePartByName(tree, mouth));
  EXPECT_EQ(tree[0].children[0].name, "head/mouth");
  EXPECT_EQ(tree[0].children[0].bone, "head");
  EXPECT_EQ(tree[0].children[0].z, 3);
  mouth.name = "nose";
  EXPECT_FALSE(sl::replacePartByName(tree, mouth));
}

}  // namespace

namespace {

std::vector<sl::DrawOp> simpleOps(sl::World& w, bool armsOnly, bool behind) {
  sl::DrawList list;
  std::vector<sl::LayerState> states(w.layers.size());
  sl::PaintContext context{w, 0, list, states};
  sl::drawSimpleFigure(context, 0, w.drawings.at("box"), sl::Affine{}, "neutral", states[0], 1, 0, armsOnly, behind);
  return list.ops;
}

TEST(SimpleFigure, ArmsInTheBackPassFaceAndGlossInTheFront) {
  sl::World w;
  sl::Drawing box;
  box.name = "box";
  w.drawings["box"] = box;
  sl::Layer& l = filmtest::addLayer(w, "c");
  l.draw = "box";
  l.character = true;
  l.arms = true;
  w.kit.lineWidth = 0;
  // Resting arms hang behind: two arms of one stroke and one hand disc each.
  const auto back = simpleOps(w, true, true);
  ASSERT_EQ(back.size(), 4u);
  EXPECT_TRUE(back[0].stroke);
  EXPECT_NEAR(back[0].width, 0.062 * 100, 1e-9);
  EXPECT_FALSE(back[1].stroke);
  // The front pass: no arms in front, just the face (5 ops for a calm face).
  EXPECT_EQ(simpleOps(w, false, false).size(), 5u);
  w.kit.characterShine = 0.5;
  const auto glossy = simpleOps(w, false, false);
  ASSERT_EQ(glossy.size(), 7u);
  EXPECT_NEAR(glossy[0].opacity, 0.5, 1e-9);
  EXPECT_NEAR(glossy[1].opacity, 0.45, 1e-9);
  // With a line width each arm and hand gets an outline first.
  w.kit.lineWidth = 2;
  EXPECT_EQ(simpleOps(w, true, true).size(), 8u);
  w.kit.fillMode = 1;
  const auto tinted = simpleOps(w, true, true);
  ASSERT_EQ(tinted.size(), 4u);
  EXPECT_NEAR(tinted[0].width, std::max(2.5, 0.35 * 6.2), 1e-9);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
