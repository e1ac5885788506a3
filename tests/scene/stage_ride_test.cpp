// Shots that ride a flow of a drawing card: the card's flows as the reader
// keeps them, the "ride" key's checks, and the stage-ride fixture's camera
// travelling with the flow's marks.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "scene/scene.h"
#include "scene/shot_kinds.h"
#include "scene/stage.h"
#include "scene/stage_camera.h"
#include "scene/stage_subjects.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using namespace deduv;

// The water loop of the fixture, as its file gives it.
const double kLoop[5][2] = {{-0.1, -0.1}, {0.2, -0.1}, {0.2, 0.1}, {-0.1, 0.1}, {-0.1, -0.1}};

std::string errorsOf(const World& w) {
  std::string out;
  for (const auto& e : w.errors) out += "error: " + e + "\n";
  return out;
}

std::shared_ptr<World> rideFixture() {
  return loadWorld(std::string(VELLORA_SCENES_DIR) + "/stage-ride.json");
}

void expectNear(const V3& a, const V3& b, double tolerance) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

// A drawing card's bounds cover a part that slides out where it ends up, as
// well as where it starts.
TEST(StageRide, ADrawingCardCoversAPartAfterItSlidesOut) {
  const auto cardOf = [](const std::string& open) {
    const std::string text = R"({"format": "velloraworld/0", "duration": 4, "pieces": [
      {"name": "machine", "x": 0, "y": 0, "appear": 0,
       "build": [{"name": "tank", "box": [0, 0, 0.2, 0.2]},
                 {"name": "lid", "box": [0, 0.15, 0.2, 0.1])" + open + R"(}]}],
      "stage": {"surfaces": [{"kind": "table", "name": "desk", "size": [2, 1]}],
                "cards": [{"name": "machine", "on": "desk", "at": [0, 0]}]}})";
    const auto world = parseWorld(text, "slide.json");
    EXPECT_TRUE(world->errors.empty()) << errorsOf(*world);
    return world->stage->cards.at(0);
  };
  const StageCard still = cardOf("");
  const StageCard sliding = cardOf(R"(, "open": {"by": [0, 0.3], "at": 1})");
  // The lid's 0.3 climb makes the box 0.3 taller, its centre 0.15 higher; the width stays.
  EXPECT_NEAR(sliding.boundsHalfHeight - still.boundsHalfHeight, 0.15, 1e-9);
  EXPECT_NEAR(sliding.boundsCentreY - still.boundsCentreY, 0.15, 1e-9);
  EXPECT_NEAR(sliding.boundsHalfWidth, still.boundsHalfWidth, 1e-9);
}

TEST(StageRide, ADrawingCardKeepsEachFlowInCardUnits) {
  const auto world = rideFixture();
  ASSERT_TRUE(world->errors.empty()) << errorsOf(*world);
  const StageCard& card = world->stage->cards.at(0);
  ASSERT_GE(card.drawing, 0);
  // The drawing spans x -0.14..0.24 and y -0.13..0.13 round its place (0.1, 0.05).
  EXPECT_NEAR(card.boundsCentreX, 0.15, 1e-9);
  EXPECT_NEAR(card.boundsCentreY, 0.05, 1e-9);
  // The marks part "water marks" is the flow "water"; the drawn pipe and the
  // two boxes have no path of marks and give no flow.
  ASSERT_EQ(card.drawingParts.size(), 1u);
  const CardPart& flow = card.drawingParts[0];
  EXPECT_EQ(flow.name, "water");
  EXPECT_EQ(flow.part.name, "water marks");
  EXPECT_NEAR(flow.part.markSpeed, 0.1, 1e-12);
  ASSERT_EQ(flow.outline.size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(flow.outline[i][0], kLoop[i][0] + 0.1 - 0.15, 1e-9);
    EXPECT_NEAR(flow.outline[i][1], kLoop[i][1], 1e-9);
  }
}

// The parts a drawing card keeps as card parts are the flows' marks parts,
// each with the stroke its marks run along: the one stroke a drawing part
// holds as its own line. Built parts, shapes, labels and a flow without
// marks keep none, whatever strokes outline them.
TEST(StageRide, WhichDrawingPartsACardKeeps) {
  struct Case {
    const char* what;
    const char* kinds;  // the drawing piece's part kinds
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"a box, a circle and lines", R"("build": [{"name": "tank", "box": [0, 0, 0.2, 0.1]},
          {"name": "wheel", "circle": [0.3, 0, 0.05]}, {"name": "pipe", "lines": [[[0, 0], [0.3, 0]]]}])", {}},
      {"a filled shape and a label",
       R"("build": [{"name": "roof", "shapes": [{"points": [[0, 0], [0.2, 0], [0.1, 0.1]]}], "label": "ROOF"}],
          "labels": [{"text": "HOT", "to": [0, 0], "color": "#aa0000"}])",
       {}},
      {"a flow without marks", R"("flow": [{"name": "air", "points": [[0, 0], [0.2, 0]], "marks": "none"}])", {}},
      {"two flows with marks, in order",
       R"("build": [{"name": "boiler", "box": [0, 0, 0.1, 0.1]}],
          "flow": [{"name": "steam", "points": [[0, 0], [0.2, 0]]},
                   {"name": "water", "points": [[0, 0.1], [0.2, 0.1]], "arrow": true}])",
       {"steam", "water"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = std::string(R"({"format": "velloraworld/0", "pieces": [{"name": "plant", "appear": 0, )") +
                             c.kinds + R"(}], "stage": {"surfaces": [{"kind": "table", "name": "desk"}],
                                          "cards": [{"piece": "plant", "on": "desk"}]}})";
    const auto w = parseWorld(text, "/nowhere/world.json");
    ASSERT_TRUE(w->errors.empty()) << errorsOf(*w);
    const StageCard& card = w->stage->cards.at(0);
    const Drawing& d = w->drawings.at(std::size_t(card.drawing));
    std::vector<std::string> names;
    for (const CardPart& p : card.drawingParts) {
      names.push_back(p.name);
      ASSERT_GE(p.part.flowStroke, 0);
      ASSERT_LT(std::size_t(p.part.flowStroke), d.strokes.size());
      EXPECT_EQ(p.outline.size(), d.strokes[std::size_t(p.part.flowStroke)].size()) << p.name;
    }
    EXPECT_EQ(names, c.names);
  }
}

TEST(StageRide, CasesOfTheRideKey) {
  struct Case {
    const char* what;
    std::string shot;
    std::string error;  // the only error, or none
    std::function<void(const StageShot&)> check;
  };
  const Case cases[] = {
      {"a flow of the card: rides it with the motive follow", R"({"kind": "push-in", "arrive": 3, "ride": "plant/water"})", "",
       [](const StageShot& s) {
         EXPECT_EQ(s.subject, "plant/water@ride");
         EXPECT_EQ(s.motive, "follow");
         EXPECT_EQ(s.kind, ShotPushIn);
       }},
      {"a motive given stays", R"({"kind": "push-in", "arrive": 3, "ride": "plant/water", "motive": "reveal"})", "",
       [](const StageShot& s) { EXPECT_EQ(s.motive, "reveal"); }},
      {"a riding hold after the first shot frames as a wide", R"({"kind": "hold", "arrive": 3, "ride": "plant/water"})", "",
       [](const StageShot& s) { EXPECT_EQ(s.kind, ShotWide); }},
      {"a riding hold that cuts stays a hold", R"({"kind": "hold", "arrive": 3, "ride": "plant/water", "cut": true})", "",
       [](const StageShot& s) { EXPECT_EQ(s.kind, ShotHold); }},
      {"no such flow: the card's flows are listed", R"({"kind": "push-in", "arrive": 3, "ride": "plant/steam"})",
       "stage.shots[1].ride: card \"plant\" has no flow called \"steam\" (its flows: water)",
       [](const StageShot& s) { EXPECT_EQ(s.subject, ""); }},
      {"a card showing no flows lists none", R"({"kind": "push-in", "arrive": 3, "ride": "note/water"})",
       "stage.shots[1].ride: card \"note\" has no flow called \"water\"", nullptr},
      {"a part name is no flow", R"({"kind": "push-in", "arrive": 3, "ride": "plant/boiler"})",
       "stage.shots[1].ride: card \"plant\" has no flow called \"boiler\" (its flows: water)", nullptr},
      {"no slash", R"({"kind": "push-in", "arrive": 3, "ride": "plant"})",
       "stage.shots[1].ride: should be \"card/flow\": a card and the name of a flow (a link) in its drawing",
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto w = parseWorld(
        R"({"format": "velloraworld/0", "pieces": [{"name": "note", "text": "note"},
            {"name": "plant", "appear": 0, "build": [{"name": "boiler", "box": [0, 0, 0.1, 0.1]}],
             "flow": [{"name": "water", "points": [[-0.1, 0], [0.1, 0]]}]}],
            "stage": {"surfaces": [{"kind": "table", "name": "desk"}],
                      "cards": [{"piece": "plant", "on": "desk"}, {"piece": "note", "on": "desk", "at": [0.5, 0]}],
                      "shots": [{"kind": "wide"}, )" +
            c.shot + R"( ]}})",
        "/nowhere/world.json");
    ASSERT_TRUE(w && w->stage);
    if (c.error.empty()) {
      EXPECT_TRUE(w->errors.empty()) << errorsOf(*w);
    } else {
      ASSERT_EQ(w->errors.size(), 1u) << errorsOf(*w);
      EXPECT_EQ(w->errors[0], c.error);
    }
    ASSERT_EQ(w->stage->shots.size(), 2u);
    if (c.check) c.check(w->stage->shots[1]);
  }
}

TEST(StageRide, TheFixturesCameraTravelsWithTheFlowsMarks) {
  const auto world = rideFixture();
  ASSERT_TRUE(world->errors.empty()) << errorsOf(*world);
  const StageDef& stage = *world->stage;
  ASSERT_EQ(stage.shots.size(), 2u);
  EXPECT_EQ(stage.shots[1].subject, "plant/water@ride");
  const double early = 6, late = 8;
  ASSERT_EQ(stageShotAt(stage, early), 1u);
  ASSERT_LE(stage.shots[1].moveEnd, early);  // landed: the framing alone moves the camera

  // At 0.1 a second the marks are 0.6 and 0.8 along the loop: at (0.1, 0.1)
  // and (-0.1, 0.1) of the drawing, 0.2 apart leftwards along the card.
  const StageCard& card = stage.cards[0];
  const V3 along = V3{-0.2 * card.scale, 0, 0};
  V3 a, b, facing;
  double size = 0, floor = 0;
  ASSERT_TRUE(subjectAt(stage, stage.shots[1].subject, early, a, size, facing, floor));
  ASSERT_TRUE(subjectAt(stage, stage.shots[1].subject, late, b, size, facing, floor));
  expectNear(b - a, along, 1e-9);

  const StageCamera first = stageCameraAt(*world, early), second = stageCameraAt(*world, late);
  EXPECT_GT(std::fabs(second.look.x - first.look.x), 0.3);
  expectNear(second.look - first.look, along, 1e-6);
  expectNear(second.eye - first.eye, along, 1e-6);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
