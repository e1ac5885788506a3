// The director's framing rules: subjects in frame, the table's front edge,
// each shot's settled frame (focus, size, map views).
#include "director_fixture.h"
#include "scene/scene.h"
#include "scene/stage_subjects.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using namespace director_test;

// A camera held still at eye level looking down -z from the origin, on a
// keys shot named "look" that frames subject.
std::shared_ptr<World> stillCamera(const std::string& subject, double eyeHeight = 0, double duration = 4) {
  auto w = emptyWorld(duration);
  w->stage->shots = {keysShot("look", {key(0, {0, eyeHeight, 0}, {0, eyeHeight, -1})}, duration)};
  w->stage->shots[0].subject = subject;
  return w;
}

TEST(DirectorFraming, ASubjectIsOutPastNinetyFiveHundredthsAndPartlyInPastOnePointOhFive) {
  const double h = 0.02;  // cards' half height: their middles at eye height
  struct Case {
    const char* what;
    double middleX;    // frame x of the card's middle
    double halfWidth;  // frame x of its right edge, from its middle
    const char* want;  // part of both texts (at 0.01 and 2 s), or none
  };
  const Case cases[] = {
      {"a middle just inside 0.95 is in frame", 0.9499999, 0.001, nullptr},
      {"a middle just past 0.95 is not", 0.9500001, 0.001, "shot \"look\": its subject \"sign\" isn't in frame at"},
      {"corners just inside 1.05 count as in frame", 0, 1.0499999, nullptr},
      {"corners just past 1.05 do not", 0, 1.0500001, "shot \"look\": only part of \"sign\" is in frame at"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto w = stillCamera("sign", h);
    const double unit = 2 * kTanHalfWide;  // stage units per frame x at depth 2
    w->stage->cards = {freeCard("sign", {c.middleX * unit, 0, -2}, c.halfWidth * unit, h)};
    const auto texts = textsOf(*w, checkSubjectsInFrame);
    if (!c.want) {
      EXPECT_TRUE(texts.empty()) << joined(texts);
      continue;
    }
    ASSERT_EQ(texts.size(), 2u) << joined(texts);
    EXPECT_NE(texts[0].find(std::string(c.want) + " 0.01 s"), std::string::npos) << texts[0];
    EXPECT_NE(texts[1].find(std::string(c.want) + " 2.00 s"), std::string::npos) << texts[1];
  }
}

TEST(DirectorFraming, ACardIsTakenBeforeASurfaceOfTheSameName) {
  struct Case {
    const char* what;
    bool card;
    double cardAppears;  // -1: from the start
    std::size_t texts;
  };
  const Case cases[] = {
      {"the surface alone, out of frame", false, -1, 2},
      {"a card of that name in frame", true, -1, 0},
      // Not shown: nothing to look at, and the surface is not asked instead.
      {"a card of that name not yet shown", true, 50, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto w = stillCamera("desk", 0.1);
    StageSurface far;
    far.name = "desk";
    far.kind = "table";
    far.x = 100;
    w->stage->surfaces = {far};
    if (c.card) {
      w->stage->cards = {freeCard("desk", {0, 0, -2}, 0.1, 0.1)};
      w->stage->cards[0].appear = c.cardAppears;
    }
    EXPECT_EQ(textsOf(*w, checkSubjectsInFrame).size(), c.texts) << joined(textsOf(*w, checkSubjectsInFrame));
  }
}

TEST(DirectorFraming, TheFrontEdgeOfTheTable) {
  struct Case {
    const char* what;
    const char* surfaceKind;
    const char* subject;
    V3 look;  // from the eye at (0, 1, 3)
    bool text;
  };
  const Case cases[] = {
      {"a table whose edge is in frame", "table", "desk", {0, 0, 0}, false},
      {"a table seen only above its back", "table", "desk", {0, 3, -3}, true},
      {"found as the first table when the subject is no surface or card", "table", "nothing", {0, 3, -3}, true},
      {"no table, a subject that is neither a surface nor a card", "floor", "nothing", {0, 3, -3}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto w = emptyWorld(6);
    StageSurface table;
    table.kind = c.surfaceKind;
    table.name = "desk";
    table.width = 2, table.depth = 1;
    w->stage->surfaces = {table};
    w->stage->shots = {keysShot("look", {key(0, {0, 1, 3}, c.look)}, 6)};
    w->stage->shots[0].subject = c.subject;
    const auto texts = textsOf(*w, checkFrontEdge);
    if (!c.text) {
      EXPECT_TRUE(texts.empty()) << joined(texts);
      continue;
    }
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0],
              "the set's first two shots (from \"look\") never show the front edge of \"desk\": show where things "
              "stand once, early (the table's edge in frame, a lower camera), or everything looks floaty");
  }
}

// A still keys shot, then a hold on the whole set that settles at 2.5 s.
std::shared_ptr<World> wholeSet(const std::vector<double>& sizes) {
  auto w = emptyWorld(4);
  w->stage->shots = {keysShot("look", {key(0, {0, 0, 0}, {0, 0, -1})}, 1),
                     timedShot("set", ShotHold, 1, 1, 1, 4)};
  for (std::size_t i = 0; i < sizes.size(); ++i)
    // A size is the card's height over the frame's at its depth of 2.
    w->stage->cards.push_back(freeCard("c" + std::to_string(i), {double(i) * 0.3, 0, -2}, 0.001,
                                       sizes[i] * 2 * kTanHalf));
  return w;
}

TEST(DirectorFraming, TheWholeSetIsJudgedNearItsBiggestButPastTheTwoLargestAtMost) {
  struct Case {
    const char* what;
    std::vector<double> sizes;
    const char* want;  // the biggest's share in the text, or none
  };
  const Case cases[] = {
      {"three: the largest", {0.05, 0.06, 0.10}, "(the biggest about 10% of the frame)"},
      {"three, the largest big enough", {0.05, 0.06, 0.2}, nullptr},
      {"four: the second largest", {0.05, 0.06, 0.10, 0.3}, "(the biggest about 10% of the frame)"},
      {"seven: the second largest", {0.01, 0.02, 0.03, 0.04, 0.05, 0.11, 0.5}, "(the biggest about 11% of the frame)"},
      {"eight: the third largest", {0.01, 0.02, 0.03, 0.04, 0.05, 0.07, 0.3, 0.5}, "(the biggest about 7% of the frame)"},
      {"cards of 0.9 or more are left out", {0.05, 0.06, 0.95, 0.95}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto w = wholeSet(c.sizes);
    const auto texts = holding(textsOf(*w, checkSettledShots), "(the whole set)");
    if (!c.want) {
      EXPECT_TRUE(texts.empty()) << joined(texts);
      continue;
    }
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find("shot \"set\" (the whole set) shows every thing small at 2.50 s " + std::string(c.want)),
              std::string::npos)
        << texts[0];
  }
}

std::shared_ptr<World> sceneOf(const std::string& stage, double duration) {
  return parseWorld("{\"format\": \"velloraworld/0\", \"duration\": " + std::to_string(duration) +
                        ", \"pieces\": [{\"name\": \"cat\", \"text\": \"cat\"}, {\"name\": \"dog\", \"text\": "
                        "\"dog\"}], \"stage\": " +
                        stage + "}",
                    "/nowhere/world.json");
}

TEST(DirectorFraming, ARackIsJudgedOnWhereItRacksTo) {
  const auto w = sceneOf(
      R"({"handheld": 0, "surfaces": [{"kind": "table", "name": "desk", "height": 0.75, "size": [3, 3]}],
          "cards": [{"piece": "cat", "on": "desk", "at": [-0.3, -0.6]}, {"piece": "dog", "on": "desk", "at": [0.3, 1.2]}],
          "shots": [{"kind": "wide", "subject": "desk", "why": "x"},
                    {"kind": "rack", "subject": "cat", "to": "dog", "arrive": 3, "aperture": 6, "why": "x"}]})",
      8);
  ASSERT_TRUE(w->errors.empty());
  const StageDef& stage = *w->stage;
  const StageShot& rack = stage.shots[1];
  // Where it settles the cat it racked from is well out of focus...
  const double ts = std::min(rack.moveEnd + rack.rackSeconds + 0.05, rack.end);
  const StageCamera camera = stageCameraAt(*w, ts);
  const RayBasis basis = rayBasis(camera);
  V3 cat, facing;
  double size = 0, floor = 0;
  subjectAt(stage, "cat", ts, cat, size, facing, floor);
  EXPECT_GT(blurAtPoint(camera, basis.forward, 540 / basis.tanHalf, cat), 2);
  // ... but the rack is judged on the dog, sharp there; and a rack gets no
  // whole-set or depth-of-field texts.
  const auto texts = textsOf(*w, checkSettledShots);
  EXPECT_TRUE(holding(texts, "out of focus").empty()) << joined(texts);
  EXPECT_TRUE(holding(texts, "(the whole set)").empty()) << joined(texts);
  EXPECT_TRUE(holding(texts, "(note)").empty()) << joined(texts);
}

TEST(DirectorFraming, ARackCutAwayBeforeItsPullSettlesIsJudgedWithItsOwnCamera) {
  // The next shot cuts in before the pull plus its margin is over: at the
  // rack's end the next camera is already on screen and must not be judged.
  const auto w = sceneOf(
      R"({"handheld": 0, "surfaces": [{"kind": "table", "name": "desk", "height": 0.75, "size": [3, 3]}],
          "cards": [{"piece": "cat", "on": "desk", "at": [-0.3, -0.6]}, {"piece": "dog", "on": "desk", "at": [0.3, 1.2]}],
          "shots": [{"kind": "wide", "subject": "desk", "why": "x"},
                    {"kind": "rack", "subject": "cat", "to": "dog", "arrive": 3, "rackSeconds": 1, "why": "x"},
                    {"kind": "push-in", "subject": "cat", "arrive": 4.5, "cut": true, "why": "x"}]})",
      8);
  ASSERT_TRUE(w->errors.empty());
  const StageShot& rack = w->stage->shots[1];
  const StageShot& next = w->stage->shots[2];
  ASSERT_LT(rack.end, rack.moveEnd + rack.rackSeconds + 0.05);
  ASSERT_EQ(next.cutTime, rack.end);
  char cut[32];
  std::snprintf(cut, sizeof cut, "at %.2f s", rack.end);
  for (const std::string& text : holding(textsOf(*w, checkSettledShots), "rack 2"))
    EXPECT_EQ(text.find(cut), std::string::npos) << text;
}

TEST(DirectorFraming, AnOrbitOverAMapGetsOneBeyondTheMapText) {
  const auto w = sceneOf(
      R"({"handheld": 0, "surfaces": [{"kind": "map", "name": "map", "size": [1, 1]}],
          "shots": [{"kind": "orbit", "subject": "map", "distance": 30, "why": "x", "seconds": 6}]})",
      12);
  ASSERT_TRUE(w->errors.empty());
  const auto texts = holding(textsOf(*w, checkSettledShots), "is beyond \"map\"");
  ASSERT_EQ(texts.size(), 1u) << joined(texts);
  // The first of its three times, halfway round.
  EXPECT_NE(texts[0].find("shot \"orbit 1\": 100% of the frame at 3.00 s is beyond \"map\""), std::string::npos)
      << texts[0];
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
