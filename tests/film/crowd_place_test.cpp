// Crowd placement: how deep a crowd reaches by its rows, box and scale, and
// layers that are not crowds.
#include <gtest/gtest.h>

#include "film/document/world.h"
#include "film/frames/crowd_place.h"
#include "frames_fixture.h"
#include "json_text.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

TEST(CrowdPlace, DepthFollowsRowsBoxAndScale) {
  struct Case {
    const char* dials;
    double size, depth;
  };
  const Case cases[] = {
      {R"({"w": 800, "h": 400, "rows": 3})", 400, 180},  // 2 x 0.45 x 400 x 0.5
      {R"({"w": 800, "h": 400})", 400, 180},             // 3 rows unless told
      {R"({"w": 800, "h": 400, "rows": 1})", 400, 0},
      {R"({"w": 800, "h": 400, "rows": 2.9})", 400, 90},
      {R"({"w": 800, "h": 400, "rows": -4})", 400, 0},
      {R"({"w": 800, "h": 400, "rows": "many"})", 1600, 720},
  };
  for (const Case& c : cases) {
    sl::World w;
    sl::Layer& l = filmtest::addLayer(w, "crowd", 960, 540, c.size);
    l.component = "crowd";
    l.dials = filmtest::parsed(c.dials);
    EXPECT_NEAR(sl::crowdDepth(w, 0), c.depth, 1e-9) << c.dials;
  }
  sl::World w;
  EXPECT_EQ(sl::crowdDepth(w, 0), 0);
  EXPECT_EQ(sl::crowdDepth(w, -1), 0);
  filmtest::addLayer(w, "box");
  EXPECT_TRUE(sl::crowdLayout(w, 0, 0).empty());
  EXPECT_TRUE(sl::crowdLayout(w, 3, 0).empty());
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
