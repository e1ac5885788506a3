// The pose solver: facing and view outside and inside stage mode (the camera
// angle cached per film and time), pointing, walking, animals, the kit's
// side view and overrides, "pose" actions with their fades, the walk and run
// cycles, joint limits, head scale, face hints and blinks.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "figure_fixture.h"
#include "film/frames/figure_pose.h"
#include "film/frames/frame_hooks.h"
#include "film/frames/stage_shot_camera.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using figuretest::animalDrawing;
using figuretest::personDrawing;
using figuretest::personFilm;
using figuretest::toText;
using filmtest::addAction;
using filmtest::addLayer;
using filmtest::toNumber;
using filmtest::toPoint;

// A bone missing from the pose reads as 0, so a check through this helper cannot tell "absent"
// from "at rest". Tests that care about the difference ask angles.count instead.
double angleOf(const sl::FigurePose& pose, const std::string& bone) {
  const auto found = pose.angles.find(bone);
  return found == pose.angles.end() ? 0 : found->second;
}

// A perspective film whose camera looks from yaw degrees and never drifts.
sl::World stageFilm(double yaw) {
  sl::World film = personFilm();
  // The perspective lens is what gives the film a camera side: the same film with lens 0 reports a
  // view angle of 0 whatever its yaw.
  film.lens = 1;
  film.kit.cameraYaw = yaw;
  // With no drift the camera's angle equals the yaw at whichever time a test asks, so expectations
  // can be exact numbers.
  film.kit.cameraDrift = 0;
  film.duration = 10;
  return film;
}

TEST(FigurePose, WithoutARigTheDefaultPose) {
  sl::World film = personFilm();
  // With the rig cleared the solver has no bones to turn, and it answers with the front view,
  // unmirrored and without angles, rather than failing.
  film.drawings.at("walker").rig.clear();
  const sl::FigurePose pose = sl::figurePoseAt(film, 0, 1);
  EXPECT_EQ(pose.view, "front");
  EXPECT_FALSE(pose.mirrored);
  EXPECT_TRUE(pose.angles.empty());
  EXPECT_EQ(sl::figurePoseAt(film, 7, 1).view, "front");  // no such layer
  // A rig without views is its film's error: nothing to pose either.
  film.drawings.at("walker").rig = "person";
  film.drawings.at("walker").views.clear();
  EXPECT_TRUE(sl::figurePoseAt(film, 0, 1).angles.empty());
}

TEST(FigurePose, FacingGivesViewAndMirroring) {
  // The cases sit on both sides of each threshold: up to 25 is front, 26 to 67 three-quarter, 68
  // to 125 side, 126 to 160 three-quarter again, and from 161 back. A negative facing mirrors the
  // drawing, except from behind, where -161 stays unmirrored. 360 + 45 has to wrap to 45 first.
  const struct {
    double facing;
    const char* view;
    bool mirrored;
  } cases[] = {{-90, "side", true},          {20, "front", false},         {25, "front", false},
               {26, "three-quarter", false}, {-45, "three-quarter", true}, {67, "three-quarter", false},
               {68, "side", false},          {90, "side", false},          {125, "side", false},
               {126, "three-quarter", false}, {150, "three-quarter", false}, {160, "three-quarter", false},
               {161, "back", false},         {-161, "back", false},        {-150, "three-quarter", true},
               {360 + 45, "three-quarter", false}};
  for (const auto& c : cases) {
    sl::World film = personFilm();
    film.layers[0].facing = c.facing;
    const sl::FigurePose pose = sl::figurePoseAt(film, 0, 0);
    EXPECT_EQ(pose.view, c.view) << c.facing;
    EXPECT_EQ(pose.mirrored, c.mirrored) << c.facing;
  }
  // A "facing" action wins over the layer's, by number or by word.
  sl::World film = personFilm();
  toText(addAction(film, "facing", "p", 1), "left");
  // Asking at exactly 2 below shows that an action counts from its own start time, and that the
  // later of two facing actions replaces the earlier: 161 gives the back, where "left" gave a
  // mirrored figure.
  toNumber(addAction(film, "facing", "p", 2), 161);
  EXPECT_EQ(sl::figurePoseAt(film, 0, 0.5).view, "front");
  EXPECT_TRUE(sl::figurePoseAt(film, 0, 1.5).mirrored);
  EXPECT_EQ(sl::figurePoseAt(film, 0, 2).view, "back");
}

TEST(FigurePose, StageCameraSideAndItsCache) {
  sl::World film = stageFilm(30);
  // Checks the premise first: if the shot camera itself were not at 30, the view angles below
  // would fail for a reason unrelated to the pose solver.
  ASSERT_DOUBLE_EQ(sl::shotCameraAt(film, 1, film.width, film.height).yaw, 30);
  EXPECT_DOUBLE_EQ(sl::stageViewAnglesAt(film, 1), 30);
  // Facing the viewer, seen from 30 degrees round: three-quarter, mirrored.
  sl::FigurePose pose = sl::figurePoseAt(film, 0, 1);
  EXPECT_EQ(pose.view, "three-quarter");
  EXPECT_TRUE(pose.mirrored);
  // The camera's angle is taken off the figure's facing, 100 - 30 = 70, which is past the 67 where
  // three-quarter ends. Before this, 0 - 30 = -30 gave the mirrored three-quarter view.
  film.layers[0].facing = 100;  // 70 from the camera
  EXPECT_EQ(sl::figurePoseAt(film, 0, 1.5).view, "side");

  // The same time asked of a film read again at the same address is the new
  // film's angle, not the cached one.
  auto slot = std::make_unique<sl::World>(stageFilm(30));
  // Asks once so that an angle for time 2 is already cached under this address. The assignment
  // that follows changes the film in place, so a cache keyed by address and time alone would still
  // answer 30.
  EXPECT_DOUBLE_EQ(sl::stageViewAnglesAt(*slot, 2), 30);
  *slot = stageFilm(-20);
  EXPECT_DOUBLE_EQ(sl::stageViewAnglesAt(*slot, 2), -20);
  // Kept only to compare addresses after the reset; the film it pointed to is gone by then, so it
  // must not be dereferenced.
  sl::World* const at = slot.get();
  slot.reset();
  slot = std::make_unique<sl::World>(stageFilm(10));
  // Whether the new film lands on the old address is up to the allocator, so this only records it.
  // The expectation after it must hold in both cases.
  if (slot.get() == at) SUCCEED() << "the allocator reused the address";
  EXPECT_DOUBLE_EQ(sl::stageViewAnglesAt(*slot, 2), 10);
  // A flat film has no camera side.
  sl::World flat = stageFilm(30);
  flat.lens = 0;
  EXPECT_DOUBLE_EQ(sl::stageViewAnglesAt(flat, 2), 0);
}

TEST(FigurePose, PointingAndWalkingTurnTheBody) {
  {
    sl::World film = personFilm();
    // The target lies to the figure's right, which turns the body to 55, inside the 26 to 67 range
    // of the three-quarter view. The pose is read at 1.2, after the action has started at 1.
    toPoint(addAction(film, "point", "p", 1), 400, 50);
    const sl::FigurePose pose = sl::figurePoseAt(film, 0, 1.2);
    EXPECT_EQ(pose.view, "three-quarter");  // 55
    EXPECT_FALSE(pose.mirrored);
  }
  {
    sl::World film = personFilm();
    film.layers[0].facing = 90;
    // Pointing to the left overrides the layer's own facing of 90: the body swings to -90, which
    // is the same side view but mirrored.
    toPoint(addAction(film, "point", "p", 1), -400, 50);
    const sl::FigurePose pose = sl::figurePoseAt(film, 0, 1.2);
    EXPECT_EQ(pose.view, "side");  // -90
    EXPECT_TRUE(pose.mirrored);
  }
  {
    sl::World film = personFilm();
    toPoint(addAction(film, "look", "p", 1), 400, 50);
    EXPECT_EQ(sl::figurePoseAt(film, 0, 1.2).view, "front");  // a look turns only the eyes
  }
  {
    // A target that resolves to nothing is skipped.
    sl::World film = personFilm();
    toText(addAction(film, "point", "p", 1), "nowhere");
    EXPECT_EQ(sl::figurePoseAt(film, 0, 1.2).view, "front");
  }
  {
    // Walking toward a point on the left faces left from the walk's start.
    sl::World film = personFilm();
    // The walk starts at 1 and lasts 2 seconds. At 0.9 the figure still faces front, and at
    // exactly 1 it is already turned, so the turn has no lead-in.
    toPoint(addAction(film, "walk", "p", 1, 2), -600, 100);
    EXPECT_EQ(sl::figurePoseAt(film, 0, 0.9).view, "front");
    const sl::FigurePose pose = sl::figurePoseAt(film, 0, 1);
    EXPECT_EQ(pose.view, "side");
    EXPECT_TRUE(pose.mirrored);
  }
}

TEST(FigurePose, WalksOnAFloorWithAHorizon) {
  sl::World film = personFilm();
  film.horizon = 300;
  toPoint(addAction(film, "walk", "p", 0, 2), 0, -400);
  // A gait of 0 in the middle of the walk means that walking is not active, and the expectations
  // on the walk's direction would then say nothing about the pose solver.
  if (sl::walkStateAt(film, 0, 1).gait == 0) GTEST_SKIP() << "figures do not walk in this build yet";
  EXPECT_EQ(sl::figurePoseAt(film, 0, 1).view, "back");  // straight up the screen: away
  sl::World diagonal = personFilm();
  diagonal.horizon = 300;
  toPoint(addAction(diagonal, "walk", "p", 0, 2), 500, -450);
  const sl::FigurePose pose = sl::figurePoseAt(diagonal, 0, 1);
  EXPECT_EQ(pose.view, "three-quarter");  // 140
  EXPECT_FALSE(pose.mirrored);
  // Pushing the horizon far off the picture takes the depth out of the walk: the same diagonal
  // path that read as 140 with a horizon at 300 now shows the plain side view.
  diagonal.horizon = -1e9;
  EXPECT_EQ(sl::figurePoseAt(diagonal, 0, 1).view, "side");
}

TEST(FigurePose, WalkingStepsAndSittingSettles) {
  sl::World film = personFilm();
  film.layers[0].facing = 90;
  toPoint(addAction(film, "walk", "p", 0, 2), 600, 100);
  toPoint(addAction(film, "sit", "p", 3), 600, 60);
  if (sl::walkStateAt(film, 0, 1).gait == 0) GTEST_SKIP() << "figures do not walk in this build yet";
  // Walking to the right: the side view, the legs swinging against each other.
  const sl::FigurePose walking = sl::figurePoseAt(film, 0, 1);
  EXPECT_EQ(walking.view, "side");
  EXPECT_FALSE(walking.mirrored);
  // Equal and opposite angles hold at every phase of the cycle, so this needs no knowledge of how
  // far the figure has walked by time 1.
  EXPECT_DOUBLE_EQ(walking.angles.at("thigh.L"), -walking.angles.at("thigh.R"));
  // A torso at 9 is the forward lean of the run, which a walk must not have. The count comes first
  // because at() throws for a missing bone.
  EXPECT_FALSE(walking.angles.count("torso") && walking.angles.at("torso") == 9);
  // Sitting settles over half a second.
  EXPECT_NEAR(angleOf(sl::figurePoseAt(film, 0, 3.25), "thigh.R"), -88 * 0.5, 1e-9);
  EXPECT_NEAR(angleOf(sl::figurePoseAt(film, 0, 4), "thigh.R"), -88, 1e-9);
  EXPECT_NEAR(angleOf(sl::figurePoseAt(film, 0, 4), "shin.L"), 82, 1e-9);
}

TEST(FigurePose, AnimalsShowTheirSide) {
  // An animal turns to its side much sooner than a person: 45 is already side, and 180 is side
  // too, not back. The front view appears only near 0 and only if the drawing has one, so 10 gives
  // front or side depending on the drawing. The sign of the facing still decides mirroring.
  const struct {
    bool front;
    double facing;
    const char* view;
    bool mirrored;
  } cases[] = {{true, 45, "side", false},  {true, 10, "front", false}, {false, 10, "side", false},
               {true, 180, "side", false}, {true, -60, "side", true}, {false, -170, "side", true}};
  for (const auto& c : cases) {
    sl::World film = personFilm(animalDrawing(c.front));
    film.layers[0].facing = c.facing;
    const sl::FigurePose pose = sl::figurePoseAt(film, 0, 0);
    EXPECT_EQ(pose.view, c.view) << c.facing << (c.front ? " with a front" : "");
    EXPECT_EQ(pose.mirrored, c.mirrored) << c.facing;
  }
}

TEST(FigurePose, KitSideViewAndOverrides) {
  // With the kit's side view, facings of 0 and -20 that would otherwise be front become side, and
  // -20 also mirrors. Facing 170 still shows the back. A view set on the layer wins over the kit,
  // yet mirroring keeps following the facing, as -45 with "front" shows.
  const struct {
    double facing;
    const char* layerView;
    const char* view;
    bool mirrored;
  } cases[] = {{0, "", "side", false}, {-20, "", "side", true}, {0, "back", "back", false},
               {-100, "", "side", true}, {170, "", "back", false}, {-45, "front", "front", true}};
  for (const auto& c : cases) {
    sl::World film = personFilm();
    film.kit.figureView = "side";
    film.layers[0].facing = c.facing;
    film.layers[0].view = c.layerView;
    const sl::FigurePose pose = sl::figurePoseAt(film, 0, 0);
    EXPECT_EQ(pose.view, c.view) << c.facing << " " << c.layerView;
    EXPECT_EQ(pose.mirrored, c.mirrored) << c.facing << " " << c.layerView;
  }
  // Without the kit's side view an override replaces the view alone, and a
  // "view" action overrides the layer's; a missing view falls back.
  sl::World film = personFilm();
  film.layers[0].facing = -45;
  // Facing -45 alone would give a mirrored three-quarter view. The override swaps only the view's
  // name, so the mirroring from the facing has to survive.
  film.layers[0].view = "side";
  toText(addAction(film, "view", "p", 1), "back");
  sl::FigurePose pose = sl::figurePoseAt(film, 0, 0);
  EXPECT_EQ(pose.view, "side");
  EXPECT_TRUE(pose.mirrored);
  EXPECT_EQ(sl::figurePoseAt(film, 0, 1).view, "back");
  // The view action still asks for "back", but the drawing no longer has it, so the pose must name
  // a view that exists.
  film.drawings.at("walker").views.erase("back");
  EXPECT_EQ(sl::figurePoseAt(film, 0, 1).view, "front");
}

TEST(FigurePose, PoseActionsMapArmsByViewAndFade) {
  sl::Drawing faced = personDrawing();
  faced.face = std::make_shared<sl::DrawnFace>();  // no joint limits
  // An arm in a pose action is named as seen in the picture, and the view decides which bone it
  // drives: armL moves upperarm.L from the front but upperarm.R from the side and back. armR takes
  // the other arm with the sign reversed, so 30 arrives as -30.
  const struct {
    double facing;
    const char* arm;
    const char* upper;
    const char* fore;
    double sign;
  } cases[] = {{0, "armL", "upperarm.L", "forearm.L", 1},
               {90, "armL", "upperarm.R", "forearm.R", 1},
               {0, "armR", "upperarm.R", "forearm.R", -1},
               {90, "armR", "upperarm.L", "forearm.L", -1},
               {180, "armL", "upperarm.R", "forearm.R", 1}};
  for (const auto& c : cases) {
    sl::World film = personFilm(faced);
    film.layers[0].facing = c.facing;
    sl::Action& a = addAction(film, "pose", "p", 0);
    // Suffix ".0" is the upper arm and ".1" the forearm. The pose is read a full second after the
    // action starts, past the 0.4 s fade, so the whole angles must arrive.
    a.bones[std::string(c.arm) + ".0"] = 30;
    a.bones[std::string(c.arm) + ".1"] = 10;
    const sl::FigurePose pose = sl::figurePoseAt(film, 0, 1);
    EXPECT_DOUBLE_EQ(angleOf(pose, c.upper), 30 * c.sign) << c.facing << " " << c.arm;
    EXPECT_DOUBLE_EQ(angleOf(pose, c.fore), 10 * c.sign) << c.facing << " " << c.arm;
  }
  // lean and tilt; a named pose of the drawing; fading in and out over 0.4 s.
  sl::World film = personFilm(faced);
  film.drawings.at("walker").poses["shrug"] = {{"upperarm.L", -40}};
  // Starts at 1 and lasts 2 seconds, so it fades in until 1.4, holds until 3 and is gone at 3.4.
  // Halfway through either fade, at 1.2 and 3.2, 30 has become 15.
  sl::Action& a = addAction(film, "pose", "p", 1, 2);
  a.bones["armL.0"] = 30;
  a.bones["lean"] = 4;
  toText(addAction(film, "pose", "p", 5), "shrug");
  // An unknown pose name is passed over instead of resetting the figure: at 8 the shrug that began
  // at 5 is still held at -40.
  toText(addAction(film, "pose", "p", 7), "no-such-pose");
  const struct {
    double t, upper;
  } fades[] = {{1, 0}, {1.2, 15}, {1.4, 30}, {2, 30}, {3, 30}, {3.2, 15}, {3.4, 0}, {4, 0}, {6, -40}, {8, -40}};
  for (const auto& f : fades) EXPECT_NEAR(angleOf(sl::figurePoseAt(film, 0, f.t), "upperarm.L"), f.upper, 1e-9) << f.t;
  EXPECT_DOUBLE_EQ(angleOf(sl::figurePoseAt(film, 0, 2), "torso"), 4);  // over the idle sway
}

TEST(FigurePose, WalkAndRunCycles) {
  const sl::Drawing person = personDrawing();
  sl::WalkState walk;
  walk.gait = 2;
  // The drawing is 200 high, so a full cycle is 2 * 0.55 * 200 = 220 units and 55 is a quarter of
  // it. At that phase the swing is at its peak, and each expected angle is simply the amplitude.
  walk.distance = 0.55 * 200 / 2;  // a quarter stride: sin = 1
  sl::FigurePose running;
  running.view = "side";
  sl::applyGaitCycle(person, person.views.at("side"), walk, running);
  EXPECT_DOUBLE_EQ(angleOf(running, "torso"), 9);
  // Running uses the walk's swing enlarged by 1.55, which makes the thigh -26 * 1.55 = -40.3.
  EXPECT_NEAR(angleOf(running, "thigh.R"), -26 * 1.55, 1e-9);
  EXPECT_NEAR(angleOf(running, "forearm.L"), -18 * 1.55, 1e-9);
  // A negative drop lifts the body, since y grows downward: here by 200 * 0.018 * 1.55 = 5.58
  // units.
  EXPECT_NEAR(running.rootDrop, -200 * 0.018 * 1.55, 1e-9);

  walk.gait = 1;
  sl::FigurePose walking;
  walking.view = "side";
  sl::applyGaitCycle(person, person.views.at("side"), walk, walking);
  // Uses count because angleOf would also give 0 for a torso entry that was written as zero; a
  // walk must leave the torso out altogether.
  EXPECT_FALSE(walking.angles.count("torso"));
  EXPECT_NEAR(angleOf(walking, "upperarm.R"), 24, 1e-9);
  // A hand holding a prop swings a quarter as far.
  sl::Drawing holding = person;
  sl::DPart cup = filmtest::rectPart("cup", 0, 100, 5, 5);
  // Tying the cup to hand.R is what marks that hand as holding something. The swing of that arm
  // drops from 24 to 24 / 4 = 6.
  cup.bone = "hand.R";
  holding.views.at("side").parts.push_back(cup);
  sl::FigurePose carrying;
  carrying.view = "side";
  sl::applyGaitCycle(holding, holding.views.at("side"), walk, carrying);
  EXPECT_NEAR(angleOf(carrying, "upperarm.R"), 6, 1e-9);

  // From the front the stepping leg shortens; standing nothing moves.
  sl::FigurePose front;
  sl::applyGaitCycle(person, person.views.at("front"), walk, front);
  // Seen from the front a forward swing would not show, so the cycle scales the shin's length
  // instead: the right one to 0.82 at this phase, while the left keeps its full length.
  EXPECT_NEAR(front.scales.at("shin.R").second, 0.82, 1e-9);
  EXPECT_NEAR(front.scales.at("shin.L").second, 1, 1e-9);
  sl::FigurePose still;
  // The distance stays at its peak-swing value, so only the gait of 0 can be what keeps the pose
  // empty.
  walk.gait = 0;
  sl::applyGaitCycle(person, person.views.at("side"), walk, still);
  EXPECT_TRUE(still.angles.empty());

  const sl::Drawing dog = animalDrawing(false);
  walk.gait = 1;
  // The dog is 100 high and has a stride factor of 0.6, so 30 units put it at peak swing as well.
  // Front and back leg on the same side then move oppositely, 24 against -24.
  walk.distance = 0.6 * 100 / 2;
  sl::FigurePose trotting;
  trotting.view = "side";
  sl::applyGaitCycle(dog, dog.views.at("side"), walk, trotting);
  EXPECT_NEAR(angleOf(trotting, "leg.FL"), 24, 1e-9);
  EXPECT_NEAR(angleOf(trotting, "leg.BL"), -24, 1e-9);
  EXPECT_NEAR(trotting.rootDrop, -100 * 0.025, 1e-9);
}

TEST(FigurePose, JointLimitsHeadScaleAgeAndFixes) {
  const auto posed = [](const sl::Drawing& d, double facing) {
    sl::World film = personFilm(d);
    film.layers[0].facing = facing;
    sl::Action& a = addAction(film, "pose", "p", 0);
    // Bones can also be named directly in a pose action, without the arm mapping. Both angles lie
    // beyond the side view's limits and are cut to 8 and -8, while the front view lets 30 through.
    a.bones["forearm.R"] = 30;
    a.bones["shin.L"] = -20;
    return sl::figurePoseAt(film, 0, 1);
  };
  const sl::FigurePose limited = posed(personDrawing(), 90);
  EXPECT_DOUBLE_EQ(angleOf(limited, "forearm.R"), 8);
  EXPECT_DOUBLE_EQ(angleOf(limited, "shin.L"), -8);
  EXPECT_DOUBLE_EQ(angleOf(posed(personDrawing(), 0), "forearm.R"), 30);  // front: no limits
  sl::Drawing faced = personDrawing();
  // A drawn face switches the joint limits off, so the same 30 that was cut to 8 in the side view
  // now passes unchanged.
  faced.face = std::make_shared<sl::DrawnFace>();
  EXPECT_DOUBLE_EQ(angleOf(posed(faced, 90), "forearm.R"), 30);

  sl::World film = personFilm();
  film.kit.figureHead = 1.5;
  // Fixes are added on top of the solved pose. A bone the pose does not otherwise turn, such as
  // "tail" on a person, starts from 0 and ends at exactly 3.
  film.layers[0].fix = {{"head", 7}, {"tail", 3}};
  film.layers[0].facing = 90;
  const sl::FigurePose big = sl::figurePoseAt(film, 0, 2);
  EXPECT_EQ(big.scales.at("head"), std::make_pair(1.5, 1.5));
  // A reference figure with the same facing and time: subtracting its angles removes the idle
  // motion and leaves only what the fix or the age adds, 7 for the fixed head, 9 and 5 for an old
  // figure's torso and head.
  sl::World plain = personFilm();
  plain.layers[0].facing = 90;
  const sl::FigurePose base = sl::figurePoseAt(plain, 0, 2);
  EXPECT_NEAR(angleOf(big, "head") - angleOf(base, "head"), 7, 1e-9);
  EXPECT_DOUBLE_EQ(angleOf(big, "tail"), 3);
  EXPECT_FALSE(base.scales.count("head"));
  plain.drawings.at("walker").age = "old";
  const sl::FigurePose old = sl::figurePoseAt(plain, 0, 2);
  EXPECT_NEAR(angleOf(old, "torso") - angleOf(base, "torso"), 9, 1e-9);
  EXPECT_NEAR(angleOf(old, "head") - angleOf(base, "head"), 5, 1e-9);
}

TEST(FigurePose, FaceHints) {
  sl::World film = personFilm();
  film.layers[0].face = "happy";
  addAction(film, "talk", "p", 1);
  toPoint(addAction(film, "look", "p", 4), 300, 45);
  toText(addAction(film, "face", "p", 8), "calm");
  toText(addAction(film, "face", "p", 9), "sad");
  EXPECT_EQ(sl::figurePoseAt(film, 0, 0.5).face, "happy");
  // Talking opens and shuts the mouth for 2 s without a "for".
  int open = 0, shut = 0;
  // About 18 samples across the 2 seconds of talk. Anything other than "open" counts as shut,
  // including the layer's own "happy", which shows between openings.
  for (double t = 1; t < 3; t += 1.0 / 9) (sl::figurePoseAt(film, 0, t + 0.01).face == "open" ? open : shut)++;
  EXPECT_GT(open, 3);
  EXPECT_GT(shut, 3);
  for (double t = 3.01; t < 4; t += 1.0 / 9) EXPECT_EQ(sl::figurePoseAt(film, 0, t).face, "happy") << t;
  // A view with a "talk" face shows that instead of "open".
  sl::World talking = film;
  // Indexing the map creates an empty "talk" entry; its mere presence is enough to change which
  // face is shown.
  talking.drawings.at("walker").views.at("front").faces["talk"];
  bool sawTalk = false;
  for (double t = 1; t < 3; t += 1.0 / 9) sawTalk = sawTalk || sl::figurePoseAt(talking, 0, t + 0.01).face == "talk";
  EXPECT_TRUE(sawTalk);
  // A look steers the eyes toward its point for 3 s.
  const sl::FigurePose looking = sl::figurePoseAt(film, 0, 6.9);
  // The target is 200 units to the right of the figure, and each unit moves the eyes by 0.008,
  // giving 1.6. Its height of 45 is level with the eyes, so lookY stays 0.
  EXPECT_NEAR(looking.lookX, 200 * 0.008, 1e-9);
  EXPECT_NEAR(looking.lookY, 0, 1e-9);
  EXPECT_EQ(sl::figurePoseAt(film, 0, 7.1).lookX, 0);
  // The "calm" action clears the face hint to an empty string, so the layer's "happy" must not
  // come back.
  EXPECT_EQ(sl::figurePoseAt(film, 0, 8.5).face, "");
  EXPECT_EQ(sl::figurePoseAt(film, 0, 9.5).face, "sad");
  // In profile a look also turns the head, at most 14 degrees.
  sl::World profile = personFilm();
  profile.layers[0].facing = 90;
  // A point this far up would turn the head well past the limit, so the difference from the figure
  // without a look is the limit itself, -14.
  toPoint(addAction(profile, "look", "p", 1), 300, -2000);
  sl::World still = personFilm();
  still.layers[0].facing = 90;
  EXPECT_NEAR(angleOf(sl::figurePoseAt(profile, 0, 2), "head") - angleOf(sl::figurePoseAt(still, 0, 2), "head"), -14,
              1e-9);
}

// Blinks of 0.14 s, each figure with its own period of 3.1 to 4.8 s.
TEST(FigurePose, BlinkPeriods) {
  sl::World film = personFilm();
  sl::Layer& q = addLayer(film, "q", 300, 100, 100);
  // Both layers use the same drawing, so a difference between their periods has to come from the
  // layer and not from what it draws.
  q.draw = "walker";
  std::vector<double> periods;
  for (int layer = 0; layer < 2; ++layer) {
    std::vector<double> starts;
    double length = 0, inside = -1;
    // Twelve seconds in 1 ms steps hold at least two blink starts even at the longest period: the
    // first by 4.8 and the second by 9.6.
    for (int i = 0; i < 12000; ++i) {
      const double t = i * 0.001;
      const bool closed = sl::figurePoseAt(film, layer, t).blink > 0;
      if (closed && inside < 0) inside = t;
      if (!closed && inside >= 0) {
        // A blink already under way at time 0 has an unknown start. It is dropped, as it would
        // give too short a length and a wrong period.
        if (inside > 0) {
          starts.push_back(inside);
          length = t - inside;
        }
        inside = -1;
      }
    }
    // Must be an assertion that stops the test, because starts[1] is read right after it.
    ASSERT_GE(starts.size(), 2u) << layer;
    EXPECT_NEAR(length, 0.14, 0.0025) << layer;
    periods.push_back(starts[1] - starts[0]);
    EXPECT_GE(periods.back(), 3.1 - 0.002);
    EXPECT_LE(periods.back(), 4.8 + 0.002);
  }
  EXPECT_GT(std::fabs(periods[0] - periods[1]), 0.05);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
