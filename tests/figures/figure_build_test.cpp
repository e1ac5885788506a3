// Building a figure: the crowd's layout and its repeatable randomness, the
// parts each person gets and their colours, walk end times and the size
// warnings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "figure_fixture.h"
#include "scene/figures.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using figtest::messages;
using figtest::partNamed;
using figtest::partNames;
using figtest::readScene;

// The first draws of seed 7 are pinned as literal numbers because TheFirstMembersDrawsComeInOrder
// works out a member's scale, start time and phase from the same three. Each call also steps the
// state it is given, so a draw added or moved would shift every number after it.
TEST(FigureBuild, XorshiftStepsAsTheCrowdDrawsThem) {
  // Seed 7's starting state, 12345 - 7 * 1640531535 wrapped to 32 bits.
  uint32_t state = uint32_t(12345u - 7u * 1640531535u);
  // 7 * 1640531535 is 11483720745, which leaves 2893786153 in 32 bits, and 12345 less that wraps
  // round to 1401193488. The u suffixes matter: unsigned wrapping is defined, while the same
  // product in signed 32-bit ints would overflow.
  EXPECT_EQ(state, 1401193488u);
  EXPECT_DOUBLE_EQ(deduv::xorshiftRandom(state), 0.8529044985771179);
  EXPECT_DOUBLE_EQ(deduv::xorshiftRandom(state), 0.6725960373878479);
  EXPECT_DOUBLE_EQ(deduv::xorshiftRandom(state), 0.7549898028373718);
  EXPECT_EQ(state, 1086408451u);
}

// A crowd of one must come out the same as no crowd at all, even with a seed given. The neutral
// values are compared exactly, since any draw mixed in would leave a scale slightly off 1 or an
// offset above 0.
TEST(FigureBuild, OneFigureDrawsNoRandomNumber) {
  const auto w = readScene(R"({"figure": "adult", "crowd": {"count": 1, "seed": 99}}, {"figure": "adult"})");
  ASSERT_EQ(w->figures.size(), 2u);
  for (const deduv::Figure& f : w->figures) {
    ASSERT_EQ(f.members.size(), 1u);
    EXPECT_EQ(f.members[0].scale, 1.0);
    EXPECT_EQ(f.members[0].timeOffset, 0.0);
    EXPECT_EQ(f.members[0].phase, 0.0);
    // No jitter: the root's pivot is the kit's, x 0 and y 100 up.
    EXPECT_EQ(f.bones[0].pivotX, 0.0);
    EXPECT_EQ(f.bones[0].pivotY, 100.0);
  }
  const std::vector<std::string> want = {"legFar",  "shinFar", "shoeFar",  "armFar",  "foreFar", "handFar",
                                         "neck",    "torso",   "legNear",  "shinNear", "shoeNear", "armNear",
                                         "foreNear", "handNear", "head",    "hair",    "face"};
  const std::vector<std::string> names = partNames(*w);
  // Both figures are listed, 17 parts each. Stopping here on a wrong count also keeps the begin()
  // + 17 below within the vector.
  ASSERT_EQ(names.size(), 34u);
  const std::vector<std::string> first(names.begin(), names.begin() + 17);
  EXPECT_EQ(first, want);
}

TEST(FigureBuild, TheFirstMembersDrawsComeInOrder) {
  const auto w = readScene(R"({"figure": "adult", "crowd": {"count": 2}})");
  ASSERT_EQ(w->figures.size(), 1u);
  const deduv::CrowdMember& m = w->figures[0].members[0];
  EXPECT_NEAR(m.scale, 1 + (2 * 0.8529044985771179 - 1) * 0.08, 1e-12);
  EXPECT_NEAR(m.timeOffset, 0.6725960373878479 * 0.25, 1e-12);
  EXPECT_NEAR(m.phase, 0.7549898028373718 * 0.5, 1e-12);
  // In a crowd the part names carry the member's number, counted from 1; a lone figure's parts
  // have no such prefix.
  EXPECT_NE(partNamed(*w, "m1 torso"), nullptr);
  EXPECT_NE(partNamed(*w, "m2 face"), nullptr);
}

TEST(FigureBuild, SameSeedSameCrowdTimingChangesOnlyStartTimes) {
  const auto a = readScene(R"({"figure": "adult", "crowd": {"count": 6, "seed": 42}})");
  const auto b = readScene(R"({"figure": "adult", "crowd": {"count": 6, "seed": 42}})");
  const auto c = readScene(R"({"figure": "adult", "crowd": {"count": 6, "seed": 42, "timing": 1}})");
  const auto d = readScene(R"({"figure": "adult", "crowd": {"count": 6, "seed": 43}})");
  const auto& A = a->figures.at(0);
  const auto& C = c->figures.at(0);
  const auto& D = d->figures.at(0);
  ASSERT_EQ(A.members.size(), 6u);
  bool differs = false;
  for (std::size_t i = 0; i < 6; ++i) {
    const auto &ma = A.members[i], &mb = b->figures.at(0).members[i], &mc = C.members[i];
    EXPECT_EQ(ma.scale, mb.scale);
    EXPECT_EQ(ma.timeOffset, mb.timeOffset);
    EXPECT_EQ(ma.scale, mc.scale);
    EXPECT_EQ(ma.phase, mc.phase);
    // The default timing is 0.25, so "timing": 1 gives four times the offset. The setting only
    // scales the number drawn and must not add or skip a draw, or the scales, phases and places
    // checked around this line would move too.
    EXPECT_NEAR(mc.timeOffset, ma.timeOffset * 4, 1e-12);
    EXPECT_EQ(A.bones[std::size_t(ma.firstBone)].pivotX, C.bones[std::size_t(mc.firstBone)].pivotX);
    // One differing scale among the six is enough to show that seed 43 gives another crowd.
    differs = differs || ma.scale != D.members[i].scale;
  }
  EXPECT_TRUE(differs);
}

// Five people in two rows need three columns, so the back row takes three and the front row the
// two left over. Scale and root height are compared closely because no random number reaches them
// with "height": 0; only x needs the jitter's tolerance.
TEST(FigureBuild, FiveInTwoRowsMakeThreeColumnsTheSecondRowShifted) {
  // "height": 0 leaves only the depth in the scale; jitter stays within
  // 0.075 of a spacing, far less than the columns lie apart.
  const auto w = readScene(R"({"figure": "adult", "crowd": {"count": 5, "rows": 2, "height": 0}})");
  const deduv::Figure& f = w->figures.at(0);
  ASSERT_EQ(f.members.size(), 5u);
  // The adult is 200 units high, so neighbours stand 110 units apart and the jitter is at most
  // 8.25. In the table below the back row's root is at 0.12 * 200 + 100 * 0.92 = 116, and the
  // front pair stands at -16.5 and 93.5 instead of -55 and 55.
  const double across = 0.55 * 200, jitter = 0.075 * across;
  const struct {
    double x, scale, rootY;
  } want[] = {
      // The back row (depth 1) stands 0.12 heights higher and is 8 % smaller.
      {-across, 0.92, 24 + 92}, {0, 0.92, 24 + 92}, {across, 0.92, 24 + 92},
      // Two people, centred, then shifted by 0.35 of a spacing.
      {(-0.5 + 0.35) * across, 1, 100}, {(0.5 + 0.35) * across, 1, 100},
  };
  for (std::size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    // All members' bones share one list, and firstBone is where a member's own begin, with the
    // root first.
    const deduv::FigureBone& root = f.bones[std::size_t(f.members[i].firstBone)];
    EXPECT_NEAR(root.pivotX, want[i].x, jitter);
    EXPECT_DOUBLE_EQ(f.members[i].scale, want[i].scale);
    EXPECT_NEAR(root.pivotY, want[i].rootY, 1e-9);
  }
  // Back row first: its parts come before the front row's.
  EXPECT_EQ(f.partMember.front(), 0);
  EXPECT_EQ(f.partMember.back(), 4);
}

TEST(FigureBuild, FacingLeftMirrorsTheKit) {
  const auto w = readScene(R"({"figure": "adult", "facing": "left"})");
  const deduv::Figure& f = w->figures.at(0);
  EXPECT_TRUE(f.members.at(0).facesLeft);
  // The shoe reaches forward (kit x -5 .. 12): mirrored it reaches left.
  const deduv::Piece* shoe = partNamed(*w, "shoeNear");
  // Mirroring negates x, so the two ends swap roles: the kit's 12 becomes the new minimum, -12,
  // and its -5 the new maximum, 5.
  ASSERT_NE(shoe, nullptr);
  double minX = 1e9, maxX = -1e9;
  for (const auto& line : shoe->outline)
    for (const auto& p : line) minX = std::min(minX, p[0]), maxX = std::max(maxX, p[0]);
  EXPECT_DOUBLE_EQ(minX, -12);
  EXPECT_DOUBLE_EQ(maxX, 5);
}

// A list shorter than the crowd starts again from its first entry: members 1 and 3 are bald, 2 and
// 4 curly, and a list of one hat gives everybody that hat. A bald head has no hair part at all,
// not an empty one, so the part count differs between members.
TEST(FigureBuild, AHeadsListAlternates) {
  const auto w = readScene(R"({"figure": "adult", "crowd": {"count": 4, "heads": ["bald", "curly"], "hats": ["top"]}})");
  EXPECT_EQ(messages(*w), "");
  const auto names = partNames(*w);
  const auto has = [&](const std::string& n) { return std::find(names.begin(), names.end(), n) != names.end(); };
  EXPECT_FALSE(has("m1 hair"));
  EXPECT_TRUE(has("m2 hair"));
  EXPECT_FALSE(has("m3 hair"));
  EXPECT_TRUE(has("m4 hair"));
  for (const char* hat : {"m1 hat", "m2 hat", "m3 hat", "m4 hat"}) EXPECT_TRUE(has(hat)) << hat;
  // Curly hair is 26 kit units wide on a 20-unit head.
  const auto width = [&](const std::string& name) {
    double lo = 1e9, hi = -1e9;
    for (const auto& line : partNamed(*w, name)->outline)
      for (const auto& p : line) lo = std::min(lo, p[0]), hi = std::max(hi, p[0]);
    return hi - lo;
  };
  // Hair and head belong to the same member, so any size of its own cancels out in the ratio and
  // 26 / 20 = 1.3 holds whatever was drawn.
  EXPECT_NEAR(width("m2 hair") / width("m2 head"), 1.3, 1e-9);
}

// Five of the usual 17 parts go: two shoes, two hands and the neck. The 12 left keep their order,
// which the comparison checks along with the names.
TEST(FigureBuild, SimpleLeavesOutShoesHandsAndTheNeck) {
  const auto w = readScene(R"({"figure": "adult", "simple": true})");
  const std::vector<std::string> want = {"legFar",  "shinFar", "armFar", "foreFar", "torso", "legNear",
                                         "shinNear", "armNear", "foreNear", "head", "hair", "face"};
  EXPECT_EQ(partNames(*w), want);
}

TEST(FigureBuild, ColoursBySlot) {
  using C = std::array<double, 3>;
  // The rows also fix which setting wins. A "face" colour is ignored, a silhouette overrides
  // clothes, face and a prop's own colour, and a silhouette given as a colour replaces the dark
  // default. In the last row the shirt list holds entries that are not hex colours: the second
  // member still gets #00ff00, and no message is raised.
  const struct {
    const char* piece;
    const char* part;
    C colour;
  } cases[] = {
      {R"({"figure": "adult"})", "torso", {0x3d / 255.0, 0x6f / 255.0, 0xa8 / 255.0}},  // the body's shirt
      {R"({"figure": "adult", "colors": {"shirt": "#ff0000"}})", "torso", {1, 0, 0}},
      {R"({"figure": "adult"})", "face", {0.09, 0.07, 0.06}},
      {R"({"figure": "adult", "colors": {"face": "#ffffff"}})", "face", {0.09, 0.07, 0.06}},
      {R"({"figure": "adult", "prop": "cup"})", "cup 1", {1, 1, 1}},                  // the prop's own colour
      {R"({"figure": "adult", "hat": "cap"})", "hat", {0xaa / 255.0, 0x22 / 255.0, 0x22 / 255.0}},
      {R"({"figure": "adult", "hat": "cap"})", "hat 2", {0.5, 0.5, 0.5}},             // "brim": no colour given
      {R"({"figure": "adult", "silhouette": true})", "torso", {0.11, 0.08, 0.07}},
      {R"({"figure": "adult", "silhouette": true, "face": "smile"})", "face", {0.11, 0.08, 0.07}},
      {R"({"figure": "adult", "silhouette": "#ff0000", "prop": "cup"})", "cup 1", {1, 0, 0}},
      {R"({"figure": "adult", "crowd": {"count": 2, "colors": {"shirt": ["#00ff00", 3, "green"]}}})", "m2 torso",
       {0, 1, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.piece) + " " + c.part);
    const auto w = readScene(c.piece);
    EXPECT_EQ(messages(*w), "");
    const deduv::Piece* p = partNamed(*w, c.part);
    ASSERT_NE(p, nullptr);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(p->color[std::size_t(k)], c.colour[std::size_t(k)], 1e-9);
  }
}

// The leading text takes pieces[0], so the figures' parts start at index 1 and the second figure's
// follow straight after the first's. Each part must lead back to its own place: its figure's
// firstPartPiece plus its figurePart has to equal its index in pieces, or it would be matched with
// another part's pose.
TEST(FigureBuild, PartsAreCleanLowAndPointAtTheirFigure) {
  const auto w = readScene(R"({"text": "before"}, {"figure": "kid", "face": "none"}, {"figure": "kid", "face": "none"})");
  ASSERT_EQ(w->figures.size(), 2u);
  EXPECT_EQ(w->figures[1].firstPartPiece, 1 + w->figures[0].partCount);
  for (std::size_t i = 1; i < w->pieces.size(); ++i) {
    const deduv::Piece& p = w->pieces[i];
    const deduv::Figure& f = w->figures[std::size_t(p.figure)];
    EXPECT_EQ(int32_t(i), f.firstPartPiece + p.figurePart);
    EXPECT_EQ(p.flat.kind, 1);
    EXPECT_EQ(p.flat.lift, 0.15);
  }
}

TEST(FigureBuild, WalkEndTimes) {
  // The adult stands 184 units (hair top at 184) and the piece is 0.25
  // wide: 0.25 / 184 screens a unit, 200 units a height.
  const double unit = 0.25 / 184;
  // A walk covers 0.7 heights a second, here about 0.19 screens, so going 0.5 takes about 2.63 s
  // and a walk begun at 1 ends near 3.63. Run uses 1.4 heights a second, and "speed" puts its own
  // number in that place. An explicit "until" wins over the distance, and an action that doesn't
  // travel, such as point, has -1.
  const double walk = unit * 200 * 0.7;
  const struct {
    const char* actions;
    std::vector<double> until;
  } cases[] = {
      {R"({"do": "walk", "at": 1, "to": [0.5, 0]})", {1 + 0.5 / walk}},
      {R"({"do": "walk", "at": 1, "to": [0.001, 0]})", {1.4}},  // at least 0.4 s
      {R"({"do": "walk", "at": 1})", {3}},                      // no "to": 2 s
      {R"({"do": "walk", "at": 1, "until": 9, "to": [0.5, 0]})", {9}},
      {R"({"do": "run", "at": 0, "to": [0, 0.3]})", {0.3 / (unit * 200 * 1.4)}},
      {R"({"do": "march", "at": 0, "speed": 2, "to": [0.3, 0]})", {0.3 / (unit * 200 * 2)}},
      // The second walk starts where the first one's "to" left off.
      {R"({"do": "walk", "at": 0, "to": [0.2, 0]}, {"do": "point", "at": 1, "to": [0.3, 0]},
          {"do": "walk", "at": 5, "to": [0.6, 0]})",
       {0.2 / walk, -1, 5 + 0.3 / walk}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.actions);
    const auto w = readScene(std::string(R"({"figure": "adult", "actions": [)") + c.actions + "]}");
    ASSERT_EQ(w->figures.size(), 1u);
    const deduv::Figure& f = w->figures[0];
    // The expected times all rest on this scale, so it is checked first: a change in the adult's
    // height or default width shows up here and not just as odd end times.
    EXPECT_NEAR(f.scale, unit, 1e-12);
    ASSERT_EQ(f.actions.size(), c.until.size());
    for (std::size_t i = 0; i < c.until.size(); ++i) EXPECT_NEAR(f.actions[i].until, c.until[i], 1e-9) << i;
  }
}

TEST(FigureBuild, FarAwayPlacesAreRefused) {
  // Walks to the ends of the number line and a spacing as wide would end a
  // walk after the scene's longest time and shrink the crowd to nothing:
  // the walks are refused and the spacing passed over.
  const auto w = readScene(R"({"figure": "adult", "crowd": {"count": 3, "spacing": [1e300, 1e300]},
      "actions": [{"do": "walk", "at": 0, "to": [1e300, 0]}, {"do": "walk", "at": 1, "to": [-1e300, 0]}]})");
  ASSERT_EQ(w->figures.size(), 1u);
  const deduv::Figure& f = w->figures[0];
  // For comparison, a lone adult's scale is about 0.00136. Dividing the width by a spacing of
  // 1e300 would have left practically zero.
  EXPECT_GT(f.scale, 1e-4);
  for (const deduv::FigureAction& a : f.actions) EXPECT_LE(a.until, deduv::kMaxSceneSeconds);
  std::vector<deduv::FigurePartPose> poses;
  for (const double t : {0.0, 0.5, 1.5, 30.0}) {
    f.poseAt(t, false, poses);
    // A NaN fails this as well as a large number, because every comparison with NaN is false. The
    // times fall at the first walk's start, within it, after the second has begun, and long
    // afterwards.
    for (const auto& p : poses) ASSERT_TRUE(std::abs(p.x) < 10 && std::abs(p.y) < 10) << t;
  }
}

// An adult has 17 parts, so 14, 15 and 59 people make 238, 255 and 1003. The same 15 people warn
// on a flat sheet but not with a stage. At 59 the whole text is compared, so the stage card's
// warning must appear alone, without the flat sheet's.
TEST(FigureBuild, CrowdSizeWarnings) {
  const struct {
    const char* top;
    int count;
    const char* warning;
  } cases[] = {
      {"", 14, ""},  // 238 parts
      {"", 15, "warning: pieces[0]: a crowd of 255 parts: a flat sheet shows at most 256 pieces at once (about 18 "
               "people; more on a stage)\n"},
      {R"("stage": {}, )", 15, nullptr},
      {"", 59, "warning: pieces[0]: a crowd of 1003 parts: a stage card shows at most about 900 (fewer people, or "
               "\"simple\": true)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    // The top fragment is extra scene-level JSON put in beside the pieces, which is why the stage
    // one ends in a comma.
    const auto w = readScene(R"({"figure": "adult", "crowd": {"count": )" + std::to_string(c.count) + "}}", c.top);
    std::string warnings;  // the crowd's own (the sheet's layer count has its test)
    for (const auto& m : w->warnings)
      if (m.find("a crowd of") != std::string::npos) warnings += "warning: " + m + "\n";
    if (c.warning) {
      EXPECT_EQ(warnings, c.warning);
    } else {
      EXPECT_EQ(warnings.find("a crowd of"), std::string::npos) << warnings;
    }
    // The warnings only inform: even the crowd of 59 is built in full, with no one dropped.
    EXPECT_EQ(w->figures.at(0).partCount, 17 * c.count);
  }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
