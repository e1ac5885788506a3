// Walking figures: how long walks and runs take by body height and age, where
// a figure stands, sits or kneels on things, chasing and being led, and the
// guard that stops figures chasing each other without end.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "film/frames/frame_hooks.h"
#include "film/frames/walking.h"
#include "frames_fixture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using filmtest::addAction;
using filmtest::addLayer;
using filmtest::rectPart;
using filmtest::toPoint;
using Get = std::function<double(const sl::WalkState&)>;

// Each getter turns one field into a double, so the table can check numbers, the gait and the pose
// with the same EXPECT_NEAR.
const Get kDx = [](const sl::WalkState& s) { return s.dx; };
const Get kDy = [](const sl::WalkState& s) { return s.dy; };
const Get kVx = [](const sl::WalkState& s) { return s.vx; };
const Get kGait = [](const sl::WalkState& s) { return double(s.gait); };
const Get kDistance = [](const sl::WalkState& s) { return s.distance; };
const Get kSitting = [](const sl::WalkState& s) { return s.pose == "sit" ? 1.0 : 0.0; };

// "ann": a figure 100 wide and 360 high at (960, 540); a "chair" 200 x 200
// with a seat port at (100, 80) standing at (1400, 540); a plain "crate"
// 200 x 200 at (500, 540).
sl::World film() {
  // The order of the addLayer calls matters: the tests name layers by index, with ann 0, chair 1,
  // crate 2 and bob 3.
  sl::World w;
  sl::Drawing person;
  person.rig = "person";
  person.boxWidth = 100;
  person.boxHeight = 360;
  w.drawings["person"] = person;
  sl::Drawing chair;
  chair.boxWidth = 200;
  chair.boxHeight = 200;
  chair.parts.push_back(rectPart("frame", 0, 0, 200, 200));
  // Ports are measured from the box's top left corner. The chair's box starts at (1300, 440), so
  // the seat is at (1400, 520) in the world.
  chair.ports["seat"] = {100, 80};
  w.drawings["chair"] = chair;
  sl::Drawing crate = chair;
  // Without a seat port the crate makes figures use its top, the other branch of the stand points.
  crate.ports.clear();
  w.drawings["crate"] = crate;
  addLayer(w, "ann", 960, 540, 100).draw = "person";
  addLayer(w, "chair", 1400, 540, 200).draw = "chair";
  addLayer(w, "crate", 500, 540, 200).draw = "crate";
  addLayer(w, "bob", 300, 540, 100).draw = "person";
  return w;
}

struct Case {
  const char* name;
  std::function<void(sl::World&)> setup;
  double t;
  Get field;
  double want;
  // Index of the layer whose state is read; 0 is ann.
  int layer = 0;
};

TEST(Walking, Table) {
  // A grown figure walks 0.95 of its height a second, 342 units for 360, so 684 units take exactly
  // 2 s.
  const auto walk684 = [](sl::World& w) { toPoint(addAction(w, "walk", "ann", 0), 960 + 684, 540); };
  const auto run684 = [](sl::World& w) { toPoint(addAction(w, "run", "ann", 0), 960 + 684, 540); };
  // Running covers 2.2 heights a second, 792 units, hence about 0.86 s.
  const double runFor = 684 / (2.2 * 360);
  const auto toChair = [](sl::World& w) { addAction(w, "walk", "ann", 0).toText = "chair"; };
  // The walk to the chair is 305 units and over after about 0.9 s, so the sitting at 3 starts from
  // a figure at rest.
  const auto sitOnChair = [](sl::World& w) {
    addAction(w, "walk", "ann", 0).toText = "chair";
    addAction(w, "sit", "ann", 3).toText = "chair";
  };
  // "bob" runs right at 300 units a second along a path from 2 on.
  const auto bobRuns = [](sl::World& w) {
    // The run starts at 0 and covers 3000 units in 10 s, so bob's x is 300 + 300t. The chase and
    // lead rows build on this: he is at 600 after 1 s and at 1200 after 3 s.
    sl::Action& a = addAction(w, "run", "bob", 0, 10);
    a.path = {{300 + 3000, 720}};
  };
  const std::vector<Case> cases = {
      {"a 684-unit walk half way after 1 s", walk684, 1, kDx, 342},
      {"and there after 2 s", walk684, 2, kDx, 684},
      {"walking meanwhile", walk684, 1.9, kGait, 1},
      {"gait 0 once the walk is over", walk684, 2.01, kGait, 0},
      {"a child walks it in 2.22 s",
       [walk684](sl::World& w) {
         // Age scales the speed by 0.9, to 307.8 units a second. It has to be set on the drawing,
         // which bob shares.
         w.drawings["person"].age = "child";
         walk684(w);
       },
       684 / (0.95 * 360 * 0.9) / 2, kDx, 342},
      {"a run takes 0.86 s at one speed", run684, runFor / 4, kDx, 171},
      {"running", run684, runFor / 2, kGait, 2},
      {"a run's speed", run684, runFor / 2, kVx, 684 / runFor},
      {"a short walk still lasts 0.4 s",
       [](sl::World& w) { toPoint(addAction(w, "walk", "ann", 0), 970, 540); }, 0.2, kDx, 5},
      {"distance grows across walks",
       [walk684](sl::World& w) {
         // The second walk brings ann back to where she began, so dx would be 0 again while
         // distance keeps adding up to 1368.
         walk684(w);
         toPoint(addAction(w, "walk", "ann", 3), 960, 540);
       },
       6, kDistance, 2 * 684},
      {"feet on the point of a move",
       [](sl::World& w) {
         sl::Action& a = toPoint(addAction(w, "move", "ann", 0, 1), 960, 900);
         // With feet set, 900 is where the soles go; the middle stays half a height above, at 720,
         // so dy is 180.
         a.feet = true;
       },
       1, kDy, 900 - 180 - 540},
      {"walking to the chair ends beside it",
       toChair, 5, kDx, 1400 - 100 - 35 - 960},
      {"at the figure's own height", toChair, 5, kDy, 0},
      {"sitting puts the hip on the seat", sitOnChair, 3.6, kDy, (540 - 100 + 80) - 18 - 540},
      {"and the middle on its x", sitOnChair, 3.6, kDx, 1400 - 960},
      {"pose sit", sitOnChair, 3.1, kSitting, 1},
      {"stand on a box: the feet 4 % below its top",
       [](sl::World& w) { addAction(w, "stand", "ann", 0).toText = "crate"; }, 1, kDy, (440 + 8) - 180 - 540},
      {"a chaser runs while closing in",
       [bobRuns](sl::World& w) {
         bobRuns(w);
         addAction(w, "chase", "ann", 1).toText = "bob";
       },
       1.3, kGait, 2},
      {"then keeps its gap behind the chased",
       [bobRuns](sl::World& w) {
         // The gap is both half widths plus 0.15 of the height, 154 units. With bob at 1200, ann
         // stands at 1046, so dx is 86.
         bobRuns(w);
         addAction(w, "chase", "ann", 1).toText = "bob";
       },
       3, kDx, (300 + 900) - (50 + 50 + 0.15 * 360) - 960},
      {"matching its speed",
       [bobRuns](sl::World& w) {
         bobRuns(w);
         addAction(w, "chase", "ann", 1).toText = "bob";
       },
       3, kVx, 300},
      {"a led figure stays one gap behind from the start",
       [bobRuns](sl::World& w) {
         // The action belongs to the leader and names the follower in its with field. At the very
         // start ann is already 226 units behind bob, at 374, with no time spent closing in.
         bobRuns(w);
         addAction(w, "lead", "bob", 1).with = "ann";
       },
       1, kDx, (300 + 300) - (50 + 50 + 0.35 * 360) - 960},
      {"a plain drawing does not walk",
       [](sl::World& w) { toPoint(addAction(w, "walk", "crate", 0), 900, 540); }, 5, kDx, 0, 2},
  };
  for (const Case& c : cases) {
    // A fresh world for each row, since setups add actions and may change the drawings.
    sl::World w = film();
    c.setup(w);
    EXPECT_NEAR(c.field(sl::walkStateAt(w, c.layer, c.t)), c.want, 1e-6) << c.name;
  }
}

TEST(Walking, StandPoints) {
  sl::World w = film();
  sl::Action& a = addAction(w, "sit", "ann", 0);
  a.toText = "chair";
  const sl::V2 seat = sl::standPointFor(w, a, 0, 0, "sit");
  EXPECT_NEAR(seat.x, 1400, 1e-9);
  EXPECT_NEAR(seat.y, 540 - 100 + 80, 1e-9);
  a.toText = "crate";
  // The crate's top is at 440. Sitting sinks 16 units into it, 8 % of its 200, and kneeling 8
  // units, while walking ignores the top and stays at 540.
  EXPECT_NEAR(sl::standPointFor(w, a, 0, 0, "sit").y, 440 + 16, 1e-9);
  EXPECT_NEAR(sl::standPointFor(w, a, 0, 0, "kneel").y, 440 + 8, 1e-9);
  EXPECT_NEAR(sl::standPointFor(w, a, 0, 0, "walk").y, 540, 1e-9);
  // A name that matches no layer falls back to the figure's own place, x 960.
  a.toText = "nobody";
  EXPECT_NEAR(sl::standPointFor(w, a, 0, 0, "sit").x, 960, 1e-9);
  // The unknown name is still set here, yet the explicit point decides.
  toPoint(a, 10, 20);
  EXPECT_NEAR(sl::standPointFor(w, a, 0, 0, "sit").y, 20, 1e-9);
}

TEST(Walking, ChasingEachOtherStops) {
  // Two figures chasing each other evaluate each other nine deep, then stop.
  sl::World w = film();
  // Each state needs the other's, and the lead adds one more way round the loop. Getting an answer
  // at all is the main check: endless recursion would overflow the stack before the EXPECT.
  addAction(w, "chase", "ann", 0).toText = "bob";
  addAction(w, "chase", "bob", 0).toText = "ann";
  addAction(w, "lead", "ann", 0).with = "bob";
  const sl::WalkState s = sl::walkStateAt(w, 0, 1);
  EXPECT_TRUE(std::isfinite(s.dx) && std::isfinite(s.dy));
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
