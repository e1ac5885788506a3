// Figure rigs: which bone a part follows, paint ranks per view, the view a
// wanted name falls back to, bone transforms of a pose, the figure's
// mirrored placement and angle wrapping.
#include <gtest/gtest.h>

#include <cmath>

#include "figure_fixture.h"
#include "film/frames/figure_rig.h"
#include "film/frames/layer_transform.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using figuretest::personDrawing;

// With the bone left empty, the part's name has to decide which bone it follows.
sl::DPart part(const std::string& name, const std::string& bone = "") {
  sl::DPart p;
  p.name = name;
  p.bone = bone;
  return p;
}

void expectAffine(const sl::Affine& got, const sl::Affine& want, const std::string& what) {
  EXPECT_NEAR(got.a, want.a, 1e-9) << what;
  EXPECT_NEAR(got.b, want.b, 1e-9) << what;
  EXPECT_NEAR(got.c, want.c, 1e-9) << what;
  EXPECT_NEAR(got.d, want.d, 1e-9) << what;
  EXPECT_NEAR(got.e, want.e, 1e-9) << what;
  EXPECT_NEAR(got.f, want.f, 1e-9) << what;
}

TEST(FigureRig, SkeletonsAndTheBonePartsFollow) {
  // These sizes are asserted before the tables are indexed below, at 8 and at 2.
  ASSERT_EQ(sl::jointTable("person").size(), 14u);
  ASSERT_EQ(sl::jointTable("animal").size(), 12u);
  EXPECT_EQ(sl::jointTable("robot").size(), 14u);  // any other kind is a person
  // The legs hang from the root, not from the torso.
  EXPECT_EQ(sl::jointTable("person")[8].bone, "thigh.L");
  // An empty parent means the root, which is why a leaning torso does not drag the legs along.
  EXPECT_EQ(sl::jointTable("person")[8].parent, "");
  EXPECT_EQ(sl::jointTable("animal")[2].parent, "neck");

  // An explicit bone wins over the name, even hand.R on an animal. Otherwise the part before the
  // slash decides, so "arm.L/sleeve" follows upperarm.L. A name that means nothing to the kind
  // falls to the trunk, torso or body: a person's "tail" and an animal's "hair" both end there.
  const struct {
    const char* kind;
    sl::DPart part;
    const char* bone;
  } cases[] = {
      {"person", part("arm.L/sleeve"), "upperarm.L"},
      {"animal", part("arm.L/sleeve"), "body"},
      {"animal", part("tail"), "tail"},
      {"person", part("tail"), "torso"},
      {"person", part("cup", "hand.R"), "hand.R"},
      {"animal", part("cup", "hand.R"), "hand.R"},
      {"person", part("sleeve.R"), "upperarm.R"},
      {"person", part("leg.R/boot"), "thigh.R"},
      {"person", part("helmet"), "head"},
      {"person", part("Hat"), "torso"},  // case counts
      {"person", part("shin.L/sock"), "shin.L"},
      {"animal", part("horns"), "head"},
      {"animal", part("hair"), "body"},
      {"animal", part("shin.BR"), "shin.BR"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(sl::boneForPart(c.kind, c.part), c.bone) << c.kind << " " << c.part.name;
}

TEST(FigureRig, PaintRanksByKindAndView) {
  // From the side the arms lie on either side of the torso, upperarm.L at 0 and upperarm.R at 5
  // around its 3, while from the front both share rank 2. A bone the kind does not have, such as a
  // person's tail, gets -1.
  const struct {
    const char* kind;
    const char* view;
    const char* bone;
    int rank;
  } cases[] = {
      {"person", "side", "upperarm.R", 5},     {"person", "side", "upperarm.L", 0},
      {"person", "front", "upperarm.R", 2},    {"person", "front", "upperarm.L", 2},
      {"person", "three-quarter", "shin.L", 1}, {"person", "three-quarter", "shin.R", 2},
      {"person", "side", "torso", 3},          {"person", "side", "head", 4},
      {"person", "back", "foot.R", 0},         {"person", "back", "hand.L", 1},
      {"person", "back", "torso", 2},          {"person", "back", "head", 3},
      {"person", "front", "thigh.L", 0},       {"person", "front", "torso", 1},
      {"person", "front", "head", 3},          {"person", "front", "tail", -1},
      {"person", "side", ".L", 5},             {"animal", "front", "shin.BL", 0},
      {"animal", "side", "tail", 1},           {"animal", "side", "body", 2},
      {"animal", "back", "leg.FR", 3},         {"animal", "side", "head", 4},
  };
  for (const auto& c : cases)
    EXPECT_EQ(sl::boneDrawOrder(c.kind, c.view, c.bone), c.rank) << c.kind << " " << c.view << " " << c.bone;
}

TEST(FigureRig, ViewFallbacks) {
  const auto only = [](std::initializer_list<const char*> names) {
    sl::Drawing d;
    d.rig = "person";
    // Indexing creates an empty view under each name, which is enough here because the fallback is
    // chosen by name alone.
    for (const char* n : names) d.views[n];
    return d;
  };
  // Each missing view has its own order of substitutes: three-quarter takes side before front, and
  // side takes front before back. An unknown name such as "sideways" still ends at a view that
  // exists.
  const struct {
    sl::Drawing drawing;
    const char* wanted;
    const char* got;
  } cases[] = {
      {only({"side", "back"}), "front", "side"},
      {only({"three-quarter", "side"}), "back", "three-quarter"},
      {only({"front", "side"}), "three-quarter", "side"},
      {only({"front", "back"}), "side", "front"},
      {only({"back"}), "three-quarter", "back"},
      {only({"front", "side"}), "front", "front"},
      {only({"side"}), "sideways", "side"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sl::rigViewNameFor(c.drawing, c.wanted), c.got) << c.wanted;
    const sl::DrawingView* view = sl::rigViewFor(c.drawing, c.wanted);
    // Compares addresses, so the result must point into the drawing itself and is valid only as
    // long as that drawing lives.
    EXPECT_EQ(view, &c.drawing.views.at(c.got)) << c.wanted;
  }
  // No view at all: nothing, rather than a view that is not there.
  EXPECT_EQ(sl::rigViewFor(only({}), "front"), nullptr);
  EXPECT_EQ(sl::rigViewNameFor(only({}), "front"), "");
}

TEST(FigureRig, BoneTransformsOfPoses) {
  const sl::Drawing d = personDrawing();
  const sl::DrawingView& front = d.views.at("front");
  sl::BoneTransforms bones;
  // A leftover entry from an earlier call. The map is reused between calls, so the function has to
  // clear it before filling in its 14 bones.
  bones["stale"] = sl::Affine::translation(1, 1);
  sl::boneTransforms(d, front, sl::FigurePose{}, bones);
  EXPECT_EQ(bones.size(), 14u);
  EXPECT_FALSE(bones.count("stale"));
  for (const auto& [bone, m] : bones) expectAffine(m, sl::Affine(), bone);

  sl::FigurePose dropped;
  dropped.rootDrop = 5;
  sl::boneTransforms(d, front, dropped, bones);
  for (const auto& [bone, m] : bones) expectAffine(m, sl::Affine::translation(0, 5), bone);

  // The torso carries the head and arms; the legs stay where they stand.
  sl::FigurePose turned;
  turned.angles["torso"] = 10;
  sl::boneTransforms(d, front, turned, bones);
  const sl::Affine aboutWaist =
      sl::Affine::translation(0, 100) * sl::Affine::rotation(10) * sl::Affine::translation(0, -100);
  // Head and arms have no angle of their own in this pose, so they must receive exactly the
  // torso's turn about the waist at (0, 100): shift it to the origin, rotate by 10, shift back.
  for (const char* bone : {"torso", "head", "upperarm.L", "forearm.R", "hand.L"}) expectAffine(bones[bone], aboutWaist, bone);
  for (const char* bone : {"thigh.L", "shin.R", "foot.L", "foot.R"}) expectAffine(bones[bone], sl::Affine(), bone);

  // A joint the view lacks turns its bone about the box centre (0, 100);
  // scales apply about the joint too.
  sl::DrawingView bare;
  sl::FigurePose head;
  // A quarter turn about (0, 100) carries the point (0, 0) from 100 above the centre to 100 right
  // of it, which is (100, 100).
  head.angles["head"] = 90;
  head.scales["shin.L"] = {1, 0.5};
  sl::boneTransforms(d, bare, head, bones);
  const sl::V2 top = bones["head"].apply({0, 0});
  EXPECT_NEAR(top.x, 100, 1e-9);
  EXPECT_NEAR(top.y, 100, 1e-9);
  sl::boneTransforms(d, front, head, bones);
  const sl::V2 heel = bones["shin.L"].apply({9, 194});
  // The knee joint is at y = 150 and the point 44 below it. Halving the length leaves 22, so it
  // lands at 172.
  EXPECT_NEAR(heel.y, 150 + 22, 1e-9);
  EXPECT_NEAR(bones["foot.L"].apply({9, 194}).y, 172, 1e-9);  // the child follows
}

TEST(FigureRig, MirroredPlacementKeepsTheBoxCentre) {
  sl::Drawing d = personDrawing();
  // The box runs from 0 to 200, so the flip line is x = 100: a point on it stays put, and 40 and
  // 160 trade places.
  d.boxX = 0;
  d.boxWidth = 200;
  d.boxHeight = 360;
  sl::World film = figuretest::personFilm(d);
  const sl::Affine plain = sl::figureTransformAt(film, 0, 0, false);
  const sl::Affine flipped = sl::figureTransformAt(film, 0, 0, true);
  expectAffine(plain, sl::layerTransformAt(film, 0, 0, true, nullptr), "plain");
  const sl::V2 a = plain.apply({100, 50}), b = flipped.apply({100, 50});
  EXPECT_NEAR(a.x, b.x, 1e-9);
  EXPECT_NEAR(a.y, b.y, 1e-9);
  // Left and right swap about that line.
  const sl::V2 l = plain.apply({40, 50}), r = flipped.apply({160, 50});
  EXPECT_NEAR(l.x, r.x, 1e-9);
  EXPECT_NEAR(flipped.apply({40, 50}).x - a.x, a.x - l.x, 1e-9);
  // Without a rigged drawing the flip is about x = 0.
  film.drawings.at("walker").rig.clear();
  // Only x = 0 is left in place by a flip about x = 0, so the origin must land where the
  // unmirrored transform puts it.
  EXPECT_NEAR(sl::figureTransformAt(film, 0, 0, true).apply({0, 0}).x, plain.apply({0, 0}).x, 1e-9);
}

TEST(FigureRig, WrapDegrees) {
  // Both ends of the range are kept as they are, and the sign of the input survives there: 540
  // becomes 180 but -540 becomes -180. Just past an end the angle jumps across, 181 - 360 = -179.
  const struct {
    double in, out;
  } cases[] = {{540, 180}, {-190, 170}, {180, 180}, {-180, -180}, {181, -179}, {-540, -180}, {30, 30}, {725, 5}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(sl::wrapDegrees(c.in), c.out) << c.in;
  // A huge angle ends too (a "fix" of 1e300 degrees must not hang a frame).
  const double huge = sl::wrapDegrees(1e300);
  // At this size neighbouring doubles are much further apart than 360, so taking off one turn at a
  // time would change nothing and loop forever. Only the range is checked.
  EXPECT_GE(huge, -180);
  EXPECT_LE(huge, 180);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
