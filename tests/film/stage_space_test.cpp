// The stage space of a perspective film: the camera's view and projection,
// lifting a layer's plane onto the set (standing, tilted, turned, bowed,
// lying, scaled by depth, held, in the pop-up book), what a figure stands on,
// and the guards that stop parent chains and holders from running away.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "deduv/maths.h"
#include "film/document/world.h"
#include "film/frames/render_state.h"
#include "film/frames/stage_space.h"
#include "frames_fixture.h"
#include "stage_space_fixture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using filmtest::addAction;
using filmtest::addLayer;
using filmtest::toNumber;
using stagetest::stageFilm;

sl::ShotCamera straightCamera(double x, double y, double z, double distance) {
  sl::ShotCamera c;
  c.targetX = x;
  c.targetY = y;
  c.targetZ = z;
  c.distance = distance;
  c.yaw = 0;
  c.pitch = 0;
  c.fov = 30;
  return c;
}

TEST(StageCamera, NothingNearerThanTwentyUnitsProjects) {
  const sl::ShotCamera c = straightCamera(960, 540, 0, 2000);  // the eye at z = -2000
  double x = -7, y = -7;
  EXPECT_FALSE(sl::projectStagePoint(c, 1920, 1080, {960, 540, -2000 + 19.9}, x, y));
  EXPECT_EQ(x, -7);
  EXPECT_EQ(y, -7);
  EXPECT_FALSE(sl::projectStagePoint(c, 1920, 1080, {960, 540, -2500}, x, y));  // behind the eye
  EXPECT_TRUE(sl::projectStagePoint(c, 1920, 1080, {960, 540, -2000 + 20}, x, y));
  EXPECT_DOUBLE_EQ(x, 960);
  EXPECT_DOUBLE_EQ(y, 540);
}

TEST(StageCamera, StraightCameraPutsItsLineOfSightAtTheCentre) {
  const sl::ShotCamera c = straightCamera(300, 200, 100, 1500);
  for (const double z : {-1300.0, 0.0, 100.0, 800.0, 5000.0}) {
    double x = 0, y = 0;
    ASSERT_TRUE(sl::projectStagePoint(c, 1280, 720, {300, 200, z}, x, y)) << z;
    EXPECT_NEAR(x, 640, 1e-9) << z;
    EXPECT_NEAR(y, 360, 1e-9) << z;
  }
  // Right of and below the line of sight lands right of and below the centre,
  // nearer points further out.
  double xNear = 0, yNear = 0, xFar = 0, yFar = 0;
  ASSERT_TRUE(sl::projectStagePoint(c, 1280, 720, {400, 250, 100}, xFar, yFar));
  ASSERT_TRUE(sl::projectStagePoint(c, 1280, 720, {400, 250, -500}, xNear, yNear));
  EXPECT_GT(xFar, 640);
  EXPECT_GT(yFar, 360);
  EXPECT_GT(xNear, xFar);
  EXPECT_GT(yNear, yFar);
  // The focal length fills the frame's height with the field of view.
  const sl::CameraView v = sl::cameraView(c, 720);
  EXPECT_NEAR(v.focal, 360 / std::tan(15 * M_PI / 180), 1e-9);
  EXPECT_NEAR(yFar - 360, v.focal * 50 / 1500, 1e-9);
}

TEST(StageCamera, YawAndPitchPlaceTheEye) {
  sl::ShotCamera c = straightCamera(960, 540, 0, 1000);
  c.yaw = 30;
  c.pitch = 10;
  const sl::CameraView v = sl::cameraView(c, 1080);
  EXPECT_LT(v.eye.x, 960);  // positive yaw looks towards +x from the left
  EXPECT_LT(v.eye.y, 540);  // positive pitch looks down from above
  EXPECT_NEAR(deduv::length(v.forward), 1, 1e-12);
  EXPECT_NEAR(deduv::length(v.right), 1, 1e-12);
  EXPECT_NEAR(deduv::dot(v.forward, v.right), 0, 1e-12);
  EXPECT_NEAR(deduv::dot(v.forward, v.up), 0, 1e-12);
  EXPECT_GT(v.up.y, 0);  // the frame's downward axis points down the stage
  double x = 0, y = 0;
  ASSERT_TRUE(sl::projectStagePoint(c, 1920, 1080, {960, 540, 0}, x, y));
  EXPECT_NEAR(x, 960, 1e-9);
  EXPECT_NEAR(y, 540, 1e-9);
}

// A camera without a usable field of view used to answer true with
// not-a-number pixels.
TEST(StageCamera, NoFieldOfViewProjectsNothing) {
  sl::ShotCamera c = straightCamera(960, 540, 0, 2000);
  c.fov = 0;
  double x = -7, y = -7;
  EXPECT_FALSE(sl::projectStagePoint(c, 1920, 1080, {960, 540, 0}, x, y));
  EXPECT_EQ(x, -7);
  EXPECT_EQ(y, -7);
}

TEST(StageLift, LayerToStageTable) {
  struct Case {
    const char* name;
    sl::LayerPlacement p;
    double x, y;
    deduv::V3 want;
  };
  const auto placement = [](auto&& set) {
    sl::LayerPlacement p;
    p.z = 50;
    p.baseY = 1000;
    set(p);
    return p;
  };
  const std::vector<Case> cases = {
      {"upright moves by yOffset only", placement([](auto& p) { p.yOffset = 30; }), 123, 456, {123, 486, 50}},
      {"flat lays height towards the audience", placement([](auto& p) { p.tilt = 0; }), 10, 900, {10, 1000, -50}},
      {"leaning back halfway", placement([](auto& p) { p.tilt = 45; }), 10, 900,
       {10, 1000 - 100 * std::sqrt(0.5), 50 - 100 * std::sqrt(0.5)}},
      {"turned a quarter about pivotX", placement([](auto& p) {
         p.turn = 90;
         p.pivotX = 100;
       }),
       150, 1000, {100, 1000, 100}},
      {"bowed back at its sides", placement([](auto& p) {
         p.bend = 0.5;
         p.bendHalfWidth = 100;
       }),
       100, 1000, {100, 1000, 54}},
      {"scaled about its pivot first", placement([](auto& p) {
         p.scale = 0.5;
         p.scalePivotX = 0;
         p.scalePivotY = 0;
         p.baseY = 500;
       }),
       100, 1000, {50, 500, 50}},
      {"lying at a fixed height", placement([](auto& p) {
         p.tilt = 0;
         p.fixedYSet = true;
         p.fixedY = 999.5;
       }),
       10, 900, {10, 999.5, -50}},
      {"an unset fixed height is no height", placement([](auto& p) { p.fixedYSet = true; }), 10, 900,
       {10, 900, 50}},
  };
  for (const Case& c : cases) {
    const deduv::V3 q = sl::layerToStage(c.p, c.x, c.y);
    EXPECT_NEAR(q.x, c.want.x, 1e-9) << c.name;
    EXPECT_NEAR(q.y, c.want.y, 1e-9) << c.name;
    EXPECT_NEAR(q.z, c.want.z, 1e-9) << c.name;
  }
  sl::World film = stageFilm();
  const deduv::V3 n = sl::layerToStage(sl::neutralPlacement(film), 321, 654);
  EXPECT_NEAR(n.x, 321, 1e-9);
  EXPECT_NEAR(n.y, 654, 1e-9);
  EXPECT_NEAR(n.z, 0, 1e-9);
}

TEST(StagePlacement, DepthShrinksAboutTheStageCentre) {
  struct Case {
    double depth, scale;
  };
  // fov 30 in a 1080-high stage: the stage fills the view at D = 540 / tan 15 = 2015.3.
  const double D = 540 / std::tan(15 * M_PI / 180);
  for (const Case c : {Case{2, (D - 180) / D}, Case{-3, (D + 270) / D}, Case{30, 0.2}, Case{0, 1}}) {
    sl::World film = stageFilm();
    addLayer(film, "a", 1200, 700).depth = c.depth;
    const sl::LayerPlacement p = sl::layerPlacementAt(film, 0, 0, 90);
    EXPECT_NEAR(p.scale, c.scale, 1e-9) << c.depth;
    EXPECT_DOUBLE_EQ(p.z, -c.depth * 90) << c.depth;
    if (c.depth == 0) continue;
    EXPECT_DOUBLE_EQ(p.scalePivotX, 960);
    EXPECT_DOUBLE_EQ(p.scalePivotY, 540);
    EXPECT_NEAR(p.pivotX, (1200 - 960) * c.scale + 960, 1e-9) << c.depth;
    EXPECT_NEAR(p.baseY, (750 - 540) * c.scale + 540, 1e-9) << c.depth;
    EXPECT_NEAR(p.bendHalfWidth, 50 * c.scale, 1e-9) << c.depth;
  }
  sl::World film = stageFilm();
  addLayer(film, "a", 1200, 700).depth = 2;
  EXPECT_NEAR(sl::layerPlacementAt(film, 0, 0, 90).scale, 0.91, 0.005);
  film.layers[0].zGiven = true;  // a layer placed by "z" keeps its size
  film.layers[0].z = -180;
  EXPECT_EQ(sl::layerPlacementAt(film, 0, 0, 90).scale, 1);
}

// A kit field of view of 0 gave an endless distance and not-a-number places.
TEST(StagePlacement, FieldOfViewWithoutDistanceScalesNothing) {
  for (const double fov : {0.0, 180.0, 200.0}) {
    sl::World film = stageFilm();
    film.kit.fieldOfView = fov;
    addLayer(film, "a", 1200, 700).depth = 2;
    const sl::LayerPlacement p = sl::layerPlacementAt(film, 0, 0, 90);
    EXPECT_EQ(p.scale, 1) << fov;
    const deduv::V3 q = sl::layerToStage(p, 1200, 650);
    EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z)) << fov;
  }
}

TEST(StagePlacement, StandingLyingAndTiltedBack) {
  sl::World film = stageFilm();  // ground 1000
  addLayer(film, "stands", 400, 500).stand = true;
  addLayer(film, "lies", 800, 500).lie = true;
  addLayer(film, "back", 1200, 500).tilt = -90;
  sl::Layer& top = addLayer(film, "top", 1600, 500);
  top.pivot = 2;
  top.tilt = 20;
  top.yaw = 15;

  const sl::LayerPlacement s = sl::layerPlacementAt(film, 0, 0, 90);
  EXPECT_DOUBLE_EQ(s.yOffset, 450);
  EXPECT_DOUBLE_EQ(s.baseY, 1000);
  EXPECT_NEAR(sl::layerToStage(s, 400, 550).y, 1000, 1e-9);  // its bottom on the ground line
  EXPECT_NEAR(sl::layerToStage(s, 400, 450).y, 900, 1e-9);

  const sl::LayerPlacement l = sl::layerPlacementAt(film, 1, 0, 90);
  EXPECT_EQ(l.tilt, 0);
  EXPECT_TRUE(l.fixedYSet);
  EXPECT_DOUBLE_EQ(l.fixedY, 999.5);
  EXPECT_DOUBLE_EQ(sl::layerToStage(l, 800, 450).y, 999.5);

  // Tilted back flat about its own base line: no fixed height, and its top
  // comes towards the audience.
  const sl::LayerPlacement b = sl::layerPlacementAt(film, 2, 0, 90);
  EXPECT_EQ(b.tilt, 0);
  EXPECT_FALSE(b.fixedYSet);
  const deduv::V3 bTop = sl::layerToStage(b, 1200, 450), bBase = sl::layerToStage(b, 1200, 550);
  EXPECT_NEAR(bTop.y, 550, 1e-9);
  EXPECT_NEAR(bTop.z, bBase.z - 100, 1e-9);

  const sl::LayerPlacement p = sl::layerPlacementAt(film, 3, 0, 90);
  EXPECT_DOUBLE_EQ(p.baseY, 450);  // pivot "top"
  EXPECT_DOUBLE_EQ(p.tilt, 110);
  EXPECT_DOUBLE_EQ(p.turn, 15);
  EXPECT_DOUBLE_EQ(p.pivotX, 1600);
}

TEST(StagePlacement, ChildrenSitInTheirRootsPlane) {
  sl::World film = stageFilm();
  sl::Layer& root = addLayer(film, "root", 960, 500);
  root.zGiven = true;
  root.z = 300;
  root.tilt = 10;
  sl::Layer& child = addLayer(film, "child", 0, 0);
  child.parentIndex = 0;
  sl::Layer& grandchild = addLayer(film, "grandchild", 0, 0);
  grandchild.parentIndex = 1;
  grandchild.zGiven = true;
  grandchild.z = -20;
  EXPECT_DOUBLE_EQ(sl::layerPlacementAt(film, 1, 0, 90).z, 300);
  EXPECT_DOUBLE_EQ(sl::layerPlacementAt(film, 1, 0, 90).tilt, 100);
  EXPECT_DOUBLE_EQ(sl::layerPlacementAt(film, 2, 0, 90).z, 280);  // its own "z" on top
}

TEST(StagePlacement, LongAndLoopingParentChainsStop) {
  // 70 layers, each the child of the next: the root is 64 steps up.
  sl::World film = stageFilm();
  for (int k = 0; k < 70; ++k) {
    sl::Layer& l = addLayer(film, std::string("l").append(std::to_string(k)), 960, 540);
    l.parentIndex = k + 1 < 70 ? k + 1 : -1;
    l.tilt = k;
  }
  EXPECT_DOUBLE_EQ(sl::layerPlacementAt(film, 0, 0, 90).tilt, 64 + 90);
  EXPECT_DOUBLE_EQ(sl::layerPlacementAt(film, 10, 0, 90).tilt, 69 + 90);

  // A loop of three: 64 steps from layer 0 end on layer 1.
  sl::World loop = stageFilm();
  for (int k = 0; k < 3; ++k) {
    sl::Layer& l = addLayer(loop, std::string("l").append(std::to_string(k)), 960, 540);
    l.parentIndex = (k + 1) % 3;
    l.tilt = k;
  }
  EXPECT_DOUBLE_EQ(sl::layerPlacementAt(loop, 0, 0, 90).tilt, 1 + 90);
}

std::map<int, int> gHolders;
int heldBy(const sl::World&, int layer, double) {
  const auto f = gHolders.find(layer);
  return f == gHolders.end() ? -1 : f->second;
}

TEST(StagePlacement, HeldLayersTakeTheirHoldersPlaceTwoLevelsDeep) {
  sl::World film = stageFilm();
  for (const char* id : {"a", "b", "c"}) addLayer(film, id, 960, 540);
  film.layers[0].depth = 1;
  film.layers[1].depth = 2;
  film.layers[2].depth = 3;
  const auto own = [&](int i) { return sl::layerPlacementAt(film, i, 0, 90, nullptr); };
  const auto held = [&](int i) { return sl::layerPlacementAt(film, i, 0, 90, heldBy); };
  struct Case {
    const char* name;
    std::map<int, int> holders;
    int layer, placedAs;
  };
  const std::vector<Case> cases = {
      {"nobody holds it", {}, 0, 0},
      {"held by b", {{0, 1}}, 0, 1},
      {"holding itself", {{0, 0}}, 0, 0},
      {"held by a layer that is not there", {{0, 17}}, 0, 0},
      {"b holds a, c holds b", {{0, 1}, {1, 2}}, 0, 2},
      {"a and b hold each other", {{0, 1}, {1, 0}}, 0, 0},
      {"a and b hold each other, from b", {{0, 1}, {1, 0}}, 1, 1},
  };
  for (const Case& c : cases) {
    gHolders = c.holders;
    EXPECT_DOUBLE_EQ(held(c.layer).z, own(c.placedAs).z) << c.name;
    EXPECT_DOUBLE_EQ(held(c.layer).scale, own(c.placedAs).scale) << c.name;
    EXPECT_EQ(sl::renderState().placementDepth, 0) << c.name;
  }
  gHolders.clear();
  // The film's own holding and leading hold nothing yet.
  EXPECT_DOUBLE_EQ(sl::layerPlacementAt(film, 0, 0, 90).z, own(0).z);
}

// The holder depth is each thread's own: threads placing held layers at once
// all see the two-level limit from their own start.
TEST(StagePlacement, HolderDepthIsPerThread) {
  sl::World film = stageFilm();
  for (const char* id : {"a", "b", "c"}) addLayer(film, id, 960, 540);
  film.layers[0].depth = 1;
  film.layers[1].depth = 2;
  film.layers[2].depth = 3;
  gHolders = {{0, 1}, {1, 2}};  // read only while the threads run
  const double want = sl::layerPlacementAt(film, 2, 0, 90, nullptr).z;
  std::vector<int> wrong(4, 0);
  std::vector<std::thread> threads;
  for (int k = 0; k < 4; ++k)
    threads.emplace_back([&, k] {
      for (int n = 0; n < 500; ++n)
        if (sl::layerPlacementAt(film, 0, 0, 90, heldBy).z != want || sl::renderState().placementDepth != 0)
          ++wrong[std::size_t(k)];
    });
  for (std::thread& t : threads) t.join();
  gHolders.clear();
  for (int k = 0; k < 4; ++k) EXPECT_EQ(wrong[std::size_t(k)], 0) << k;
}

TEST(StagePlacement, SignsStandJustBehindWhatTheyName) {
  sl::World film = stageFilm();
  sl::Layer& named = addLayer(film, "tree", 600, 500);
  named.depth = 2;
  named.yaw = 20;
  named.stand = true;
  sl::Layer& sign = addLayer(film, "sign", 600, 300);
  sign.signStyle = "sign";
  sign.leaderTarget = 0;
  sign.tilt = 35;
  sign.yaw = -10;
  const sl::LayerPlacement p = sl::layerPlacementAt(film, 1, 0, 90);
  EXPECT_DOUBLE_EQ(p.z, -180 + 63);
  EXPECT_DOUBLE_EQ(p.tilt, 90);  // a sign stands upright
  EXPECT_DOUBLE_EQ(p.turn, 20);  // turned with what it names
  EXPECT_EQ(p.scale, 1);         // placed by its own z now
  EXPECT_DOUBLE_EQ(p.baseY, 1000);  // it stands on the ground line

  film.layers[0].lie = true;  // a lying layer lends no turn
  EXPECT_DOUBLE_EQ(sl::layerPlacementAt(film, 1, 0, 90).turn, -10);
  film.layers[1].zGiven = true;  // a sign with its own z stays where it is put
  film.layers[1].z = 40;
  EXPECT_DOUBLE_EQ(sl::layerPlacementAt(film, 1, 0, 90).z, 40);
}

TEST(StagePlacement, PaperCurlFromTheKitOrTheLayer) {
  sl::World film = stageFilm();
  film.kit.materialKind = "deduv";
  film.kit.deduvCurl = 0.3;
  addLayer(film, "paper");
  addLayer(film, "flat").material = "flat";
  addLayer(film, "Deduv").material = "Deduv";  // words are exact
  EXPECT_DOUBLE_EQ(sl::layerPlacementAt(film, 0, 0, 90).bend, 0.3);
  EXPECT_EQ(sl::layerPlacementAt(film, 1, 0, 90).bend, 0);
  EXPECT_EQ(sl::layerPlacementAt(film, 2, 0, 90).bend, 0);
  film.kit.materialKind = "flat";
  film.layers[1].material = "deduv";
  EXPECT_DOUBLE_EQ(sl::layerPlacementAt(film, 1, 0, 90).bend, 0.3);
}

TEST(StageBook, OpeningAndPageTurns) {
  sl::World flat = stageFilm();
  addAction(flat, "open", "book", 0, 2);
  int page = 7;
  EXPECT_EQ(sl::bookOpenAngleAt(flat, 1, page), 90);
  EXPECT_EQ(page, 1);

  sl::World book = stageFilm();
  book.book = true;
  addAction(book, "open", "anything", 1, 2);
  addAction(book, "page", "", 5);
  toNumber(addAction(book, "page", "", 10), 7);
  toNumber(addAction(book, "page", "", 20), 1e12);
  struct Case {
    double t, angle;
    int page;
  };
  const double F = 0.45 * 1.4;
  for (const Case c : {Case{0, 0, 1}, Case{1, 0, 1}, Case{2, 45, 1}, Case{3, 90, 1}, Case{4, 90, 1},
                       Case{5 + 0.3, (1 - deduv::easeInOutCubic(0.3 / F)) * 90, 1}, Case{5 + 1.4, 90, 2}, Case{8, 90, 2}, Case{10 + 1, 90 * deduv::easeInOutCubic((1 - F) / (1.4 - F)), 7},
                       Case{12, 90, 7}}) {
    int p = 0;
    EXPECT_NEAR(sl::bookOpenAngleAt(book, c.t, p), c.angle, 1e-9) << c.t;
    EXPECT_EQ(p, c.page) << c.t;
  }
  // A page turn of 1.4 s lies flat at 0.63 s, when the page changes, and
  // stands again at 1.4 s.
  sl::World turn = stageFilm();
  turn.book = true;
  addAction(turn, "page", "", 0);
  EXPECT_NEAR(sl::bookOpenAngleAt(turn, 0.45 * 1.4, page), 0, 1e-12);
  EXPECT_EQ(page, 2);
  EXPECT_NEAR(sl::bookOpenAngleAt(turn, 1.4, page), 90, 1e-12);
  EXPECT_EQ(page, 2);

  // Without an "open" the book starts open.
  sl::World open = stageFilm();
  open.book = true;
  addAction(open, "page", "", 5);
  EXPECT_EQ(sl::bookOpenAngleAt(open, 1, page), 90);
}

// A page number past what an int holds was converted as it was (undefined;
// a negative page on this machine).
TEST(StageBook, HugePageNumbersAreHeld) {
  sl::World book = stageFilm();
  book.book = true;
  toNumber(addAction(book, "page", "", 0), 1e12);
  toNumber(addAction(book, "page", "", 5), -1e12);
  int page = 0;
  sl::bookOpenAngleAt(book, 2, page);
  EXPECT_EQ(page, INT_MAX);
  sl::bookOpenAngleAt(book, 7, page);
  EXPECT_EQ(page, INT_MIN);
}

TEST(StageBook, PagesFoldWithTheBookPopUpsOnTheirOwnTilt) {
  const sl::RenderStateScope keep;
  sl::renderState().stageMode = true;  // lying layers keep their flat boxes on the stage
  sl::World film = stageFilm();
  film.book = true;
  sl::Layer& page = addLayer(film, "page", 960, 400);
  page.tilt = 10;
  page.depth = 2;  // no depth scale in a book
  sl::Layer& popup = addLayer(film, "popup", 960, 400);
  popup.popup = true;
  popup.tilt = 10;
  addLayer(film, "lies", 960, 400).lie = true;
  const sl::LayerPlacement a = sl::layerPlacementAt(film, 0, 0, 60);
  EXPECT_DOUBLE_EQ(a.tilt, 70);
  EXPECT_DOUBLE_EQ(a.baseY, 1000);
  EXPECT_EQ(a.scale, 1);
  const sl::LayerPlacement b = sl::layerPlacementAt(film, 1, 0, 60);
  EXPECT_DOUBLE_EQ(b.tilt, 70);
  EXPECT_DOUBLE_EQ(b.baseY, 450);
  const sl::LayerPlacement c = sl::layerPlacementAt(film, 2, 0, 60);
  EXPECT_EQ(c.tilt, 0);
  EXPECT_DOUBLE_EQ(c.baseY, 450);

  // stagePointOnLayer asks the book's angle itself.
  addAction(film, "open", "", 0, 2);
  int p = 0;
  const double angle = sl::bookOpenAngleAt(film, 1, p);
  const deduv::V3 q = sl::stagePointOnLayer(film, 0, 1, {960, 380});
  const deduv::V3 want = sl::layerToStage(sl::layerPlacementAt(film, 0, 1, angle), 960, 380);
  EXPECT_DOUBLE_EQ(q.x, want.x);
  EXPECT_DOUBLE_EQ(q.y, want.y);
  EXPECT_DOUBLE_EQ(q.z, want.z);
}

TEST(StageSupport, BaseLayerIds) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"fig", "fig"}, {"fig.hand", "fig"}, {"fig/hand.L", "fig"}, {"fig.a/b", "fig"},
      {".x", ""},     {"/x", ""},          {"", ""},               {"a b", "a b"}};
  for (const auto& [ref, want] : cases) EXPECT_EQ(sl::baseLayerId(ref), want) << ref;
}

TEST(StageSupport, RestingActions) {
  sl::World film = stageFilm();
  addLayer(film, "fig");
  addLayer(film, "other");
  addAction(film, "walk", "fig", 0);
  addAction(film, "sit", "other", 1);
  addAction(film, "kneel", "fig.knee", 2);
  addAction(film, "stand", "fig", 9);
  EXPECT_FALSE(sl::layerRestsOnSomething(film, 0, 1.5));
  EXPECT_TRUE(sl::layerRestsOnSomething(film, 0, 2));
  EXPECT_TRUE(sl::layerRestsOnSomething(film, 1, 1));
  EXPECT_FALSE(sl::layerRestsOnSomething(film, 5, 3));
}

TEST(StageSupport, WhatAFigureStandsOn) {
  sl::World film = stageFilm();
  const int table = stagetest::addTable(film, "table", 960, 800);  // box 910..1010 x 750..850
  const int shelf = stagetest::addTable(film, "shelf", 960, 600);  // box 910..1010 x 550..650
  const int later = stagetest::addTable(film, "later", 1500, 800);
  addAction(film, "appear", "later", 5);
  struct Case {
    const char* name;
    double x, y, depth;
    double t;
    int want;
    double supportY;
  };
  const std::vector<Case> cases = {
      {"feet just above the table", 960, 710, 0, 0, table, 750},
      {"feet just into the table", 960, 720, 0, 0, table, 750},
      {"feet on the shelf", 950, 505, 0, 0, shelf, 550},
      {"feet far above both", 960, 300, 0, 0, -1, 1000},
      {"off the table's side", 1005, 710, 0, 0, -1, 1000},
      {"too far in depth", 960, 710, 3, 0, -1, 1000},
      {"within depth", 960, 710, 1.5, 0, table, 750},
      {"a table not shown yet", 1500, 710, 0, 1, -1, 1000},
      {"a table shown", 1500, 710, 0, 6, later, 750},
  };
  for (const Case& c : cases) {
    sl::World f = film;
    sl::Layer& fig = addLayer(f, "fig", c.x, c.y);
    fig.depth = c.depth;
    double y = -1;
    EXPECT_EQ(sl::layerSupportAt(f, int(f.layers.size()) - 1, c.t, y), c.want) << c.name;
    EXPECT_DOUBLE_EQ(y, c.supportY) << c.name;
  }
  // "on" names the support outright.
  sl::World f = film;
  sl::Layer& fig = addLayer(f, "fig", 100, 100);
  fig.onIndex = shelf;
  double y = -1;
  EXPECT_EQ(sl::layerSupportAt(f, int(f.layers.size()) - 1, 0, y), shelf);
  EXPECT_DOUBLE_EQ(y, 550);
  EXPECT_EQ(sl::layerSupportAt(f, 99, 0, y), -1);
  EXPECT_DOUBLE_EQ(y, 1000);
}

TEST(StageSupport, RiggedFiguresStandOnWhatIsUnderThem) {
  if (std::getenv("SL_BEFORE48")) GTEST_SKIP() << "the earlier standing rule is tested on its own";
  ASSERT_TRUE(sl::useChange48());
  sl::World film = stageFilm();
  stagetest::addTable(film, "table", 960, 800);  // top 750, bottom 850
  const int fig = stagetest::addFigure(film, "fig", 960, 710);  // feet at 760
  const sl::LayerPlacement p = sl::layerPlacementAt(film, fig, 0, 90);
  EXPECT_DOUBLE_EQ(p.yOffset, -10);
  EXPECT_DOUBLE_EQ(p.baseY, 850);  // the table's bottom, since the table does not stand

  film.layers[0].stand = true;
  EXPECT_DOUBLE_EQ(sl::layerPlacementAt(film, fig, 0, 90).baseY, 1000);

  // Nothing under it: down to the ground.
  film.layers[fig].x = 300;
  EXPECT_DOUBLE_EQ(sl::layerPlacementAt(film, fig, 0, 90).yOffset, 1000 - 760);
  // Seated, or in a film without a known floor, it stays as drawn.
  sl::World seated = film;
  addAction(seated, "sit", "fig", 0);
  EXPECT_EQ(sl::layerPlacementAt(seated, fig, 0, 90).yOffset, 0);
  sl::World floorless = film;
  floorless.groundGiven = false;
  EXPECT_EQ(sl::layerPlacementAt(floorless, fig, 0, 90).yOffset, 0);
  // A plain drawing is no figure.
  film.layers[fig].draw.clear();
  EXPECT_EQ(sl::layerPlacementAt(film, fig, 0, 90).yOffset, 0);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
