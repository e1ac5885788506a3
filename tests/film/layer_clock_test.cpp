// Layer clocks: steady rates, ramps that carry on from the rate reached,
// shared clocks, and the rate averaged around a time.
#include <gtest/gtest.h>

#include "film/frames/layer_clock.h"
#include "frames_fixture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using filmtest::addAction;
using filmtest::addLayer;
using filmtest::toNumber;

TEST(LayerClock, ReadingsAtFilmTimes) {
  sl::World w;
  addLayer(w, "plain");
  addLayer(w, "fast").speed = 2;
  addLayer(w, "ramped");
  addLayer(w, "slow").speed = 0.5;
  sl::Layer& follower = addLayer(w, "follower");
  follower.speed = 3;
  follower.clock = "slow";
  addLayer(w, "loopA").clock = "loopB";
  addLayer(w, "loopB").clock = "loopA";
  toNumber(addAction(w, "speed", "ramped", 2, 1), 3);
  addAction(w, "speed", "plain", 1);  // no number: ignored
  struct Case {
    const char* layer;
    int index;
    double t, want;
  };
  const Case cases[] = {
      {"plain", 0, 5, 5},        {"fast", 1, 3, 6},          {"ramped", 2, 2, 2},
      {"ramped", 2, 3, 4},       {"ramped", 2, 4, 7},        {"ramped", 2, 2.5, 2 + (1 + 2) / 2.0 * 0.5},
      {"follower", 4, 4, 2},     {"out of range", 99, 3, 3}, {"negative", -1, 3, 3},
      {"loop stops", 5, 2, 2},
  };
  for (const Case& c : cases) EXPECT_NEAR(sl::layerLocalTime(w, c.index, c.t), c.want, 1e-9) << c.layer << " at " << c.t;
}

TEST(LayerClock, ASecondRampStartsFromTheRateReached) {
  sl::World w;
  addLayer(w, "m");
  toNumber(addAction(w, "speed", "m", 0, 2), 3);  // 1 -> 3 over 2 s
  toNumber(addAction(w, "speed", "m", 1, 1), 0);  // starts at rate 2 (reached at 1 s)
  // 0..1: (1 + 2)/2 = 1.5; 1..2: (2 + 0)/2 = 1; then stopped.
  EXPECT_NEAR(sl::layerLocalTime(w, 0, 1), 1.5, 1e-9);
  EXPECT_NEAR(sl::layerLocalTime(w, 0, 2), 2.5, 1e-9);
  EXPECT_NEAR(sl::layerLocalTime(w, 0, 5), 2.5, 1e-9);
}

TEST(LayerClock, RateAveragesAroundTimeButNotBeforeZero) {
  sl::World w;
  addLayer(w, "fast").speed = 2;
  addLayer(w, "m");
  toNumber(addAction(w, "speed", "m", 0, 1), 3);
  EXPECT_NEAR(sl::layerTimeRate(w, 0, 4), 2, 1e-9);
  // Over 0..0.05 only: the rate climbs from 1 to 1.1, so 1.05 on average.
  EXPECT_NEAR(sl::layerTimeRate(w, 1, 0), 1.05, 1e-9);
  EXPECT_NEAR(sl::layerTimeRate(w, 1, 5), 3, 1e-9);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
