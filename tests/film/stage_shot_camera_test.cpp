// The 3D shot camera: angles within the kit's limits, fill and payoff, the
// film's camera before, during and after moves, cuts, on-word arrival, a film
// without shots, shot windows and subject boxes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "film/document/world.h"
#include "film/frames/stage_shot_camera.h"
#include "film/frames/stage_space.h"
#include "flows_fixture.h"
#include "frames_fixture.h"
#include "painter_fixture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using filmtest::addLayer;

constexpr int kW = 1920, kH = 1080;

// A perspective film with two small layers standing at the back of the set.
sl::World stageFilm() {
  sl::World film;
  film.lens = 1;
  film.ground = 1080;
  film.captionsMode = 0;
  film.duration = 10;
  addLayer(film, "a", 700, 600, 120);
  addLayer(film, "b", 1300, 500, 160);
  return film;
}

sl::Shot shotOf(const std::string& subject, double start) {
  sl::Shot s;
  s.subject = {subject};
  s.start = start;
  return s;
}

// The share of the frame the shot's subject fills as the camera sees it.
double filledShare(const sl::World& film, const sl::Shot& shot, const sl::ShotCamera& cam) {
  std::vector<deduv::V3> points;
  sl::shotSubjectPoints(film, shot, 0, 90, 1, points);
  double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
  for (const deduv::V3& p : points) {
    double x = 0, y = 0;
    EXPECT_TRUE(sl::projectStagePoint(cam, kW, kH, p, x, y));
    minX = std::min(minX, x);
    maxX = std::max(maxX, x);
    minY = std::min(minY, y);
    maxY = std::max(maxY, y);
  }
  return std::max((maxX - minX) / kW, (maxY - minY) / kH);
}

void expectSameCamera(const sl::ShotCamera& a, const sl::ShotCamera& b, const char* what) {
  EXPECT_DOUBLE_EQ(a.targetX, b.targetX) << what;
  EXPECT_DOUBLE_EQ(a.targetY, b.targetY) << what;
  EXPECT_DOUBLE_EQ(a.targetZ, b.targetZ) << what;
  EXPECT_DOUBLE_EQ(a.distance, b.distance) << what;
  EXPECT_DOUBLE_EQ(a.yaw, b.yaw) << what;
  EXPECT_DOUBLE_EQ(a.pitch, b.pitch) << what;
  EXPECT_DOUBLE_EQ(a.fov, b.fov) << what;
}

TEST(StageShotCamera, AnglesWithinTheKitsLimits) {
  sl::World film = stageFilm();
  sl::Drawing person;
  person.name = "person";
  person.rig = "person";
  film.drawings["person"] = person;
  addLayer(film, "hero", 960, 700, 200).draw = "person";
  film.kit.peoplePitch = 2;
  struct Case {
    const char* name;
    std::string subject, motive;
    bool yawGiven, pitchGiven;
    double yaw, pitch;
    double wantYaw, wantPitch;
  } cases[] = {
      {"kit defaults", "a", "", false, false, 0, 0, 0, 5},
      {"yaw 80 held at 40", "a", "", true, false, 80, 0, 40, 5},
      {"yaw -80 held at -40", "a", "", true, false, -80, 0, -40, 5},
      {"pitch 30 held at 12", "a", "", false, true, 0, 30, 0, 12},
      {"pitch -30 held at -10", "a", "", false, true, 0, -30, 0, -10},
      {"a figure keeps to the people pitch", "hero", "", false, true, 0, 10, 0, 2},
      {"not when establishing", "hero", "establish", false, true, 0, 10, 0, 10},
  };
  for (const Case& c : cases) {
    sl::Shot s = shotOf(c.subject, 0);
    s.motive = c.motive;
    s.yawGiven = c.yawGiven;
    s.pitchGiven = c.pitchGiven;
    s.yaw = c.yaw;
    s.pitch = c.pitch;
    const sl::ShotCamera cam = sl::shotCamera(film, s, 0, kW, kH);
    EXPECT_DOUBLE_EQ(cam.yaw, c.wantYaw) << c.name;
    EXPECT_DOUBLE_EQ(cam.pitch, c.wantPitch) << c.name;
  }
  // A motive's angles replace the defaults; the yaw range stays the kit's.
  film.kit.motives["reveal"] = sl::KitMotive{8, 70};
  sl::Shot reveal = shotOf("a", 0);
  reveal.motive = "reveal";
  const sl::ShotCamera cam = sl::shotCamera(film, reveal, 0, kW, kH);
  EXPECT_DOUBLE_EQ(cam.pitch, 8);
  EXPECT_DOUBLE_EQ(cam.yaw, 40);
}

TEST(StageShotCamera, FillAndPayoff) {
  sl::World film = stageFilm();
  film.kit.maxFill = 0.7;
  sl::Drawing person;
  person.name = "person";
  person.rig = "person";
  film.drawings["person"] = person;
  addLayer(film, "hero", 960, 700, 120).draw = "person";
  struct Case {
    const char* name;
    std::string subject, motive;
    double fill, want;
  } cases[] = {
      {"plain shot", "a", "", 0.5, 0.5},
      {"capped by the kit", "a", "", 1, 0.7},
      {"payoff fills 0.9", "a", "payoff", 1, 0.9},
      {"payoff of a figure keeps the cap", "hero", "payoff", 1, 0.7},
  };
  for (const Case& c : cases) {
    sl::Shot s = shotOf(c.subject, 0);
    s.motive = c.motive;
    s.fill = c.fill;
    const sl::ShotCamera cam = sl::shotCamera(film, s, 0, kW, kH);
    EXPECT_NEAR(filledShare(film, s, cam), c.want, 0.01) << c.name;
  }
}

TEST(StageShotCamera, FramingPointAndGround) {
  sl::World film = stageFilm();
  sl::Shot s = shotOf("a", 0);
  s.at = "left-third";
  const sl::ShotCamera cam = sl::shotCamera(film, s, 0, kW, kH);
  // The middle of layer a's box on screen sits on the left third.
  std::vector<deduv::V3> points;
  sl::shotSubjectPoints(film, s, 0, 90, 1, points);
  double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
  for (const deduv::V3& p : points) {
    double x = 0, y = 0;
    ASSERT_TRUE(sl::projectStagePoint(cam, kW, kH, p, x, y));
    minX = std::min(minX, x);
    maxX = std::max(maxX, x);
    minY = std::min(minY, y);
    maxY = std::max(maxY, y);
  }
  EXPECT_NEAR((minX + maxX) / 2, kW / 3.0, 1);
  EXPECT_NEAR((minY + maxY) / 2, kH / 2.0, 1);
  EXPECT_LE(sl::cameraView(cam, kH).eye.y, film.ground - 30 + 1e-9);

  // Looking up from below would put the eye under the floor: it is lifted.
  film.kit.minPitch = -40;
  s.pitchGiven = true;
  s.pitch = -40;
  s.subject = {"b"};
  film.ground = 620;
  const sl::ShotCamera low = sl::shotCamera(film, s, 0, kW, kH);
  EXPECT_NEAR(sl::cameraView(low, kH).eye.y, film.ground - 30, 1e-6);
}

TEST(StageShotCamera, NoShotsFramesEverythingAtTheEstablishAngles) {
  sl::World film = stageFilm();
  film.kit.motives["establish"] = sl::KitMotive{9, -12};
  const sl::ShotCamera cam = sl::shotCameraAt(film, 3, kW, kH);
  EXPECT_DOUBLE_EQ(cam.pitch, 9);
  EXPECT_DOUBLE_EQ(cam.yaw, -12);
  EXPECT_NEAR(filledShare(film, shotOf("all", 0), cam), 0.95, 0.01);

  // Nothing on the set: the stage's centre.
  sl::World empty;
  empty.lens = 1;
  empty.ground = 1080;
  const sl::ShotCamera c = sl::shotCameraAt(empty, 0, kW, kH);
  EXPECT_NEAR(c.targetX, 960, 1e-6);
}

TEST(StageShotCamera, AllIsTheFilmsLayersNotItsBackdropOrAnEmptyBookFront) {
  // Layers a and b give four corners each.
  const struct {
    const char* what;
    void (*change)(sl::World&);
    std::size_t points;
    bool front;  // the pages' front edge is among them
  } cases[] = {
      {"a plain stage", [](sl::World&) {}, 8, false},
      {"the film's own book: its pages' front edge", [](sl::World& f) { f.book = true; }, 10, true},
      {"the kit's book: nothing at its front", [](sl::World& f) { f.bookLook = true; }, 8, false},
      {"a layer lying on the kit's book's pages",
       [](sl::World& f) {
         f.bookLook = true;
         addLayer(f, "rug", 900, 1000, 200).lie = true;
       },
       12, false},
      {"a layer lying in the film's own book: the front edge holds it",
       [](sl::World& f) {
         f.book = true;
         addLayer(f, "rug", 900, 1000, 200).lie = true;
       },
       10, true},
      {"a small layer further back", [](sl::World& f) { addLayer(f, "far", 400, 300, 200).depth = -3; }, 12, false},
      {"a backdrop spanning the stage",
       [](sl::World& f) {
         f.drawings["sheet"] = filmtest::squareDrawing("sheet");
         sl::Layer& sky = addLayer(f, "sky", 960, 300, 2000);
         sky.draw = "sheet";
         sky.depth = -3;
       },
       8, false},
      {"a layer pinned to the screen", [](sl::World& f) { addLayer(f, "logo", 0, 0, 200).screenFixed = true; }, 8,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sl::World film = stageFilm();
    c.change(film);
    std::vector<deduv::V3> points;
    sl::shotSubjectPoints(film, film.shots.empty() ? shotOf("all", 0) : film.shots[0], 0, 90, 1, points);
    EXPECT_EQ(points.size(), c.points);
    const bool front = std::any_of(points.begin(), points.end(),
                                   [&](const deduv::V3& p) { return p.z < -0.8 * film.bookDepth; });
    EXPECT_EQ(front, c.front);
  }
}

TEST(StageShotCamera, LimitsThatMoveTheCameraCentreTheSubjectAgain) {
  // A pop-up book whose pages reach far towards the audience: the stage
  // limits keep the camera nearer than the fit wants, and the set (the layers
  // at the back, the pages' front edge) stays on its framing point instead
  // of sliding off the frame.
  sl::World film = stageFilm();
  film.book = true;
  sl::Shot s = shotOf("all", 0);
  s.fill = 0.95;
  const sl::ShotCamera cam = sl::shotCamera(film, s, 0, kW, kH);
  std::vector<deduv::V3> points;
  sl::shotSubjectPoints(film, s, 0, 90, 1, points);
  double minY = 1e300, maxY = -1e300;
  for (const deduv::V3& p : points) {
    double x = 0, y = 0;
    ASSERT_TRUE(sl::projectStagePoint(cam, kW, kH, p, x, y));
    minY = std::min(minY, y);
    maxY = std::max(maxY, y);
  }
  EXPECT_NEAR((minY + maxY) / 2, kH / 2.0, 0.02 * kH);
}

TEST(StageShotCamera, MovesAndCuts) {
  sl::World film = stageFilm();
  film.shots = {shotOf("a", 1), shotOf("b", 4), shotOf("a", 7)};
  film.shots[2].cut = true;
  film.shots[2].fill = 0.3;
  const sl::ShotCamera first = sl::shotCamera(film, film.shots[0], 1.6, kW, kH);
  expectSameCamera(sl::shotCameraAt(film, 0.2, kW, kH), first, "before the first shot");

  // The move into b starts where the first shot ended and arrives at b.
  const sl::ShotCamera endOfA = sl::shotCameraAt(film, 3.999999, kW, kH);
  const sl::ShotCamera startOfB = sl::shotCameraAt(film, 4, kW, kH);
  EXPECT_NEAR(startOfB.targetX, endOfA.targetX, 1e-3);
  const sl::ShotCamera settledB = sl::shotCamera(film, film.shots[1], 4.6, kW, kH);
  EXPECT_GT(std::abs(startOfB.targetX - settledB.targetX), 100);
  const sl::ShotCamera midMove = sl::shotCameraAt(film, 4.5, kW, kH);
  EXPECT_GT(midMove.targetX, startOfB.targetX);
  EXPECT_LT(midMove.targetX, settledB.targetX);

  // A cut is at its settled camera at once.
  const sl::ShotCamera settledCut = sl::shotCamera(film, film.shots[2], 7.6, kW, kH);
  expectSameCamera(sl::shotCameraAt(film, 7, kW, kH), settledCut, "cut");

  // Drift pushes in slowly over the rest of a shot.
  const sl::ShotCamera late = sl::shotCameraAt(film, 9.9, kW, kH);
  EXPECT_LT(late.distance, settledCut.distance);
  EXPECT_GT(late.distance, settledCut.distance * 0.97);
}

TEST(StageShotCamera, OnWordArrival) {
  sl::World film = stageFilm();
  film.kit.arriveOnWord = true;
  film.shots = {shotOf("a", 0), shotOf("b", 2)};
  film.shots[1].forSeconds = 1;
  const sl::ShotWindow w = sl::shotWindow(film, 1);
  EXPECT_NEAR(w.moveStart, 1.1, 1e-12);
  EXPECT_NEAR(w.moveEnd, 2.1, 1e-12);
  EXPECT_DOUBLE_EQ(w.end, 10);
  EXPECT_FALSE(w.cut);

  sl::Shot early = film.shots[1];
  early.start = 1.1;
  expectSameCamera(sl::shotCameraAt(film, 2.1, kW, kH), sl::shotCamera(film, early, 2.6, kW, kH), "arrived");
  const sl::ShotCamera before = sl::shotCameraAt(film, 1.05, kW, kH);
  const sl::ShotCamera moving = sl::shotCameraAt(film, 1.6, kW, kH);
  EXPECT_GT(moving.targetX, before.targetX);
}

TEST(StageShotCamera, ShotWindows) {
  sl::World film = stageFilm();
  film.shots = {shotOf("a", 0), shotOf("b", 3), shotOf("a", 3.5)};
  film.shots[2].cut = true;
  const sl::ShotWindow first = sl::shotWindow(film, 0);
  EXPECT_TRUE(first.cut);
  EXPECT_DOUBLE_EQ(first.moveStart, 0);
  EXPECT_DOUBLE_EQ(first.moveEnd, 0);
  EXPECT_DOUBLE_EQ(first.end, 3);
  const sl::ShotWindow second = sl::shotWindow(film, 1);
  EXPECT_DOUBLE_EQ(second.moveStart, 3);
  EXPECT_NEAR(second.moveEnd, 3.45, 1e-12);  // 0.9 of the half second it lasts
  const sl::ShotWindow past = sl::shotWindow(film, 3);
  EXPECT_DOUBLE_EQ(past.end, 0);
  EXPECT_FALSE(past.cut);
  EXPECT_DOUBLE_EQ(sl::shotWindow(film, -1).moveLength, 0);
}

TEST(StageShotCamera, SubjectBounds) {
  sl::World film = stageFilm();
  addLayer(film, "front", 960, 540, 100).zGiven = true;
  film.layers.back().z = -5000;  // far in front of the eye: behind the camera
  film.shots = {shotOf("a", 0)};
  double x0, y0, x1, y1;
  ASSERT_TRUE(sl::shotSubjectBounds(film, film.shots[0], 1, kW, kH, x0, y0, x1, y1));
  EXPECT_NEAR((x0 + x1) / 2, kW / 2.0, 3);
  EXPECT_NEAR(std::max((x1 - x0) / kW, (y1 - y0) / kH), 0.6, 0.05);
  EXPECT_FALSE(sl::shotSubjectBounds(film, shotOf("front", 0), 1, kW, kH, x0, y0, x1, y1));
  EXPECT_FALSE(sl::shotSubjectBounds(film, shotOf("nothing", 0), 1, kW, kH, x0, y0, x1, y1));
}

}  // namespace

// A shot riding a link: after its move the camera travels with the ride,
// the subject kept inside the safe frame; the same shot without the ride
// stays where it was fitted.
TEST(StageShotCamera, RidingALinkMovesTheCameraAlongIt) {
  sl::World film = stageFilm();
  flowtest::addLink(film, "road", "a", "b");
  sl::Shot still = shotOf("a", 0);
  still.fill = 0.15;  // small, with room to ride before the safe frame's edge
  film.shots = {still};
  const sl::ShotCamera fitted = sl::shotCameraAt(film, 1, kW, kH);
  EXPECT_DOUBLE_EQ(sl::shotCameraAt(film, 3, kW, kH).targetX, fitted.targetX) << "no ride, no travel";

  sl::Shot riding = still;
  riding.ride = "road";
  film.shots = {riding};
  const double start = sl::shotCameraAt(film, 0.5, kW, kH).targetX;
  EXPECT_GT(sl::shotCameraAt(film, 1.0, kW, kH).targetX, start) << "the camera follows the road towards b";
  double lastX = start;
  for (double t : {1.0, 1.5, 2.0, 2.5, 4.0}) {
    // Until the subject meets the safe frame's edge; there the ride waits.
    const sl::ShotCamera cam = sl::shotCameraAt(film, t, kW, kH);
    EXPECT_GE(cam.targetX, lastX) << t;
    lastX = cam.targetX;
    double minX, minY, maxX, maxY;
    ASSERT_TRUE(sl::shotSubjectBounds(film, riding, t, kW, kH, minX, minY, maxX, maxY));
    // The clamp works on the view before the shift; perspective moves the
    // box a few pixels more.
    EXPECT_GE(minX, 0.1 * kW - 5) << t;
    EXPECT_LE(maxX, 0.9 * kW + 5) << t;
  }
  sl::Shot nowhere = riding;
  nowhere.ride = "no-such-route";
  film.shots = {nowhere};
  EXPECT_DOUBLE_EQ(sl::shotCameraAt(film, 2, kW, kH).targetX, fitted.targetX) << "an unknown route rides nowhere";
}

}}  // namespace VELLORA_TEST_FILE
