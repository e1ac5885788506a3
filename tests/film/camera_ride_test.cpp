// Camera rides: named routes (flows before links), the ride points along
// them (nearest point, ties, wrapping round a loop, stopping at a link's
// end), the safe-frame clamp, route ends, and a riding shot that keeps its
// subject inside the safe frame.
#include <gtest/gtest.h>

#include <cmath>

#include "film/frames/camera_hooks.h"
#include "film/frames/camera_route.h"
#include "film/frames/film_camera.h"
#include "flows_fixture.h"
#include "frames_fixture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using flowtest::addFlow;
using flowtest::addLink;

sl::World bigStage() {
  sl::World w;
  w.stageRight = 6000;
  w.stageBottom = 4000;
  w.captionsMode = 0;
  w.kit.cameraDrift = 0;
  return w;
}

TEST(CameraRoute, RidePointsAlongLinksAndLoops) {
  sl::World w = bigStage();
  addLink(w, "road", "@0,0", "@1000,0");
  sl::V2 p0, p1;
  ASSERT_TRUE(sl::routeRidePoints(w, "road", {0, 30}, 0, 2, p0, p1));
  EXPECT_NEAR(p0.x, 0, 1e-9);
  EXPECT_NEAR(p1.x, 440, 1e-9) << "220 units a second";
  ASSERT_TRUE(sl::routeRidePoints(w, "road", {900, 0}, 0, 2, p0, p1));
  EXPECT_NEAR(p1.x, 1000, 1e-9) << "a link stops at its end";
  EXPECT_FALSE(sl::routeRidePoints(w, "nowhere", {0, 0}, 0, 1, p0, p1));

  // A loop of two links 1000 long at 300 a second wraps round to the start.
  filmtest::addLayer(w, "p", 100, 100);
  filmtest::addLayer(w, "q", 600, 100);
  addLink(w, "go", "p", "q");
  addLink(w, "back", "q", "p");
  addFlow(w, "ring", {"go", "back"}).speed = 300;
  sl::NamedRoute route;
  ASSERT_TRUE(sl::namedRoute(w, "ring", 0, route));
  EXPECT_TRUE(route.loop);
  ASSERT_TRUE(sl::targetRouteFraming(w, "ring", {350, 100}, 0, 3, p0, p1));
  EXPECT_NEAR(p0.x, 350, 1e-9);
  EXPECT_NEAR(p1.x, 250, 1e-9) << "250 in, 900 on: once round and 150 along the first link";
  // Halfway between the two (equal) segments: the earlier is taken.
  ASSERT_TRUE(sl::routeRidePoints(w, "ring", {350, 300}, 0, 0, p0, p1));
  EXPECT_NEAR(p0.x, 350, 1e-9);
}

TEST(CameraRoute, FlowsBeforeLinksAndRouteEnds) {
  sl::World w = bigStage();
  addLink(w, "a", "@0,0", "@100,0");
  addLink(w, "b", "@100,0", "@100,400");
  addLink(w, "both", "@0,0", "@0,50");
  addFlow(w, "both", {"a", "b"}).speed = 50;
  sl::NamedRoute r;
  ASSERT_TRUE(sl::namedRoute(w, "both", 0, r));
  EXPECT_EQ(r.points.size(), 3u);
  EXPECT_EQ(r.speed, 50);
  std::string from, to;
  ASSERT_TRUE(sl::routeEnds(w, "both", from, to));
  EXPECT_EQ(from, "@0,0");
  EXPECT_EQ(to, "@100,400");
  ASSERT_TRUE(sl::routeEnds(w, "a", from, to));
  EXPECT_EQ(to, "@100,0");
  addFlow(w, "broken", {"a", "nowhere"});
  EXPECT_FALSE(sl::routeEnds(w, "broken", from, to));
  // A flow whose path fails fails, though a link has its id.
  addLink(w, "lone", "@0,0", "@10,0");
  addFlow(w, "lone", {"nowhere"});
  EXPECT_FALSE(sl::namedRoute(w, "lone", 0, r));
}

TEST(CameraRoute, SafeFrameClamp) {
  struct Case {
    double dx, left, right, want;
  } const cases[] = {
      {300, 960, 1100, 300},   // room enough
      {900, 960, 1100, 768},   // stops with the left edge at 0.1 W
      {-900, 960, 1100, -628}, // stops with the right edge at 0.9 W
      {-200, 960, 1800, 0},    // already past the right margin: no further out
      {200, 960, 1800, 200},   // but it may come back
  };
  for (const Case& c : cases) {
    double dx = c.dx, dy = 0;
    sl::clampFraming(dx, dy, c.left, 400, c.right, 600, 1920, 1080, 0);
    EXPECT_NEAR(dx, c.want, 1e-9) << c.dx;
  }
  double dx = 0, dy = 500;
  sl::clampFraming(dx, dy, 900, 400, 1000, 600, 1920, 1080, 0.2);
  EXPECT_NEAR(dy, 400 - 108, 1e-9);
  dy = -500;
  sl::clampFraming(dx, dy, 900, 400, 1000, 600, 1920, 1080, 0.2);
  EXPECT_NEAR(dy, 600 - 0.75 * 1080, 1e-9);
}

TEST(CameraRoute, ARideKeepsItsSubjectInsideTheSafeFrame) {
  sl::World w = bigStage();
  filmtest::addLayer(w, "car", 1000, 1000, 100);
  addLink(w, "road", "car", "@5000,1000");
  sl::Shot shot;
  shot.subject = {"car"};
  shot.ride = "road";
  sl::Camera cam;
  cam.center = {1000, 1000};
  cam.height = 540;
  EXPECT_EQ(sl::rideCamera(w, shot, cam, 1, 1).center.x, 1000) << "nothing before the move ends";
  double last = 1000;
  for (double x = 1.1; x < 12; x += 0.5) {
    const sl::Camera c = sl::rideCamera(w, shot, cam, x, 1);
    EXPECT_GE(c.center.x, last);
    last = c.center.x;
    const double k = 1080 / c.height;
    double x0, y0, x1, y1;
    ASSERT_TRUE(sl::subjectBounds(w, shot, x, x0, y0, x1, y1));
    EXPECT_GE((x0 - c.center.x) * k + 960, 0.1 * 1920 - 1e-6);
    EXPECT_EQ(c.height, 540);
  }
  EXPECT_GT(last, 1300) << "the view rode on";
  shot.ride = "nowhere";
  EXPECT_EQ(sl::rideCamera(w, shot, cam, 5, 1).center.x, 1000);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
