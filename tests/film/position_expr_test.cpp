// Position expressions: literals (finite only), layer centres that follow
// the layer, ports through the layer's transform, and names that place
// nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "film/frames/position_expr.h"
#include "frames_fixture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using filmtest::addAction;
using filmtest::rectPart;
using filmtest::addLayer;
using filmtest::toPoint;

sl::World film() {
  sl::World w;
  addLayer(w, "box", 300, 200, 100);
  sl::Layer& pump = addLayer(w, "pump", 1000, 500, 200);
  pump.draw = "pump";
  sl::Drawing d;
  d.name = "pump";
  d.boxWidth = 100;
  d.boxHeight = 50;
  d.ports["out"] = {100, 25};
  w.drawings["pump"] = d;
  toPoint(addAction(w, "move", "box", 1, 1), 500, 200);
  sl::Link link;
  link.id = "box";
  w.links.push_back(link);
  w.linkIndex["box"] = 0;
  link.id = "pipe";
  w.links.push_back(link);
  w.linkIndex["pipe"] = 1;
  return w;
}

TEST(PositionExpr, PlacesAndRefusals) {
  const sl::World w = film();
  struct Case {
    const char* text;
    double t;
    bool ok;
    double x, y;
  };
  const Case cases[] = {
      {"@100,200", 0, true, 100, 200},
      {"@-1.5,2e3", 0, true, -1.5, 2000},
      {"@100", 0, false, 0, 0},
      {"@", 0, false, 0, 0},
      {"@nan,1", 0, false, 0, 0},
      {"@1,inf", 0, false, 0, 0},
      {"@-inf,-inf", 0, false, 0, 0},
      {"@1,NAN", 0, false, 0, 0},
      {"box", 0, true, 300, 200},       // a layer wins over a link of the same id
      {"box", 2, true, 500, 200},       // and follows its move
      {"box.tip", 2, true, 500, 200},   // no drawing: the centre
      {"pump", 0, true, 1000, 500},
      {"pump.out", 0, true, 1100, 500},  // 100 x 50 fitted to 200 wide
      {"pump.nothing", 0, true, 1000, 500},
      {"pump/part", 0, true, 1000, 500},
      {"pipe", 0, false, 0, 0},          // a link without a route yet
      {"nobody", 0, false, 0, 0},
      {"", 0, false, 0, 0},
  };
  for (const Case& c : cases) {
    sl::V2 p{-7, -7};
    const bool ok = sl::evalPositionExpr(w, c.text, c.t, p);
    EXPECT_EQ(ok, c.ok) << c.text;
    if (ok && c.ok) {
      EXPECT_NEAR(p.x, c.x, 1e-9) << c.text;
      EXPECT_NEAR(p.y, c.y, 1e-9) << c.text;
    }
  }
}

// "layer/part": the centre of that part and everything below it, turned,
// fitted and moved with the layer; a part that is not there gives the box
// centre.
TEST(PositionExpr, NamedPartsTurnAndMoveWithTheLayer) {
  sl::World w;
  sl::Drawing d;
  d.name = "crane";
  sl::DPart jib = rectPart("jib", 50, 0, 50, 10);
  jib.children.push_back(rectPart("jib/hook", 90, 10, 10, 20));
  d.parts.push_back(jib);
  d.parts.push_back(rectPart("base", 0, 80, 100, 20));
  w.drawings["crane"] = d;
  sl::Layer& crane = addLayer(w, "crane", 500, 500, 200);  // fitted x2
  crane.draw = "crane";
  crane.turn = 90;
  toPoint(addAction(w, "move", "crane", 1, 1), 600, 500);
  struct Case {
    const char* text;
    double t, x, y;
  };
  const Case cases[] = {
      {"crane/jib", 0, 570, 550},       // jib and hook: local centre (75, 15)
      {"crane/jib/hook", 0, 560, 590},  // local centre (95, 20)
      {"crane/jib", 3, 670, 550},       // moved 100 to the right
      {"crane/ji", 0, 500, 500},        // not a part: the box centre
      {"crane/base", 0, 420, 500},      // local centre (50, 90)
      {"crane", 0, 500, 500},
      {"crane.nothing", 0, 500, 500},
  };
  for (const Case& c : cases) {
    sl::V2 p{-7, -7};
    ASSERT_TRUE(sl::evalPositionExpr(w, c.text, c.t, p)) << c.text;
    EXPECT_NEAR(p.x, c.x, 1e-9) << c.text;
    EXPECT_NEAR(p.y, c.y, 1e-9) << c.text;
  }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
