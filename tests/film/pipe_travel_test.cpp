// Travel along links: the governing travel, the joined path and the
// traveller's place on it (eased over "for", or at a flow's speed), the
// current link across a jump, bulges and squeeze in a live pipe, the
// traveller's valves, and the layer state placed and recoloured by it.
#include <gtest/gtest.h>

#include <cmath>

#include "film/frames/layer_state.h"
#include "film/frames/live_pipe.h"
#include "film/frames/pipe_travel.h"
#include "flows_fixture.h"
#include "frames_fixture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using filmtest::addAction;
using filmtest::addLayer;
using flowtest::addFlow;
using flowtest::addLink;

// A travel of one layer along the named links, in route order. Left at -1, the length falls to the
// solver's default, which the first test below shows to be 2 s.
sl::Action& travel(sl::World& w, const std::string& layer, std::vector<std::string> along, double start,
                   double forSeconds = -1) {
  sl::Action& a = addAction(w, "travel", layer, start, forSeconds);
  a.route = std::move(along);
  return a;
}

// Finds the travel governing the layer at t and solves it at that same moment. With no governing
// travel, or one that can't be solved, the result isn't marked as such, so a test that must tell
// failure from a zero distance calls solveTravel itself and checks what it returns.
sl::TravelSolve solveAt(const sl::World& w, int layer, double t) {
  sl::TravelSolve s;
  const sl::Action* a = sl::currentTravelOf(w, layer, t);
  if (a) sl::solveTravel(w, *a, t, t, s);
  return s;
}

// A box drawing 100 high, so a layer's drawn height is its size.
void addBoxDrawing(sl::World& w) {
  sl::Drawing d;
  d.parts.push_back(filmtest::rectPart("body", 0, 0, 100, 100));
  w.drawings["box"] = d;
}

// The travel starts at 1 on a link of 1000, so with the default 2 s the time 2 is its midpoint and
// gives 500.
TEST(PipeTravel, EasedOverForOrAtTheFlowsSpeed) {
  sl::World w;
  addLayer(w, "cart");
  addLink(w, "a", "@0,0", "@1000,0");
  travel(w, "cart", {"a"}, 1);
  EXPECT_NEAR(solveAt(w, 0, 2).distance, 500, 1e-9) << "2 s by default, eased";
  EXPECT_NEAR(solveAt(w, 0, 3).distance, 1000, 1e-9);
  // Over 4 s the midpoint moves to time 3, where the shorter travel had already arrived.
  w.actions[0].forSeconds = 4;
  EXPECT_NEAR(solveAt(w, 0, 3).distance, 500, 1e-9);
  // Once a flow is named its speed replaces the 4 s: 2 s after the start at 100 a second is 200.
  // At time 30 the speed alone would give 2900, so the distance has to stop at the path's end.
  addFlow(w, "f", {"a"}).speed = -100;
  w.actions[0].flow = "f";
  EXPECT_NEAR(solveAt(w, 0, 3).distance, 200, 1e-9) << "the flow's speed, whatever its sign";
  const sl::TravelSolve end = solveAt(w, 0, 30);
  EXPECT_NEAR(end.distance, 1000, 1e-9);
  EXPECT_NEAR(end.point.x, 1000, 1e-9);
}

// The travel would run until 10, so only the later action at 2 can end it. It stops governing at
// exactly the start of that action, not just after it.
TEST(PipeTravel, LaterMovesCarriesAndDropsEndIt) {
  for (const char* verb : {"move", "carry", "drop"}) {
    SCOPED_TRACE(verb);
    sl::World w;
    addLayer(w, "cart");
    addLayer(w, "hand");
    addLink(w, "a", "@0,0", "@1000,0");
    travel(w, "cart", {"a"}, 0, 10);
    sl::Action& later = addAction(w, verb, "cart", 2);
    // A move needs a target and a carry needs a carrier, while a drop stands without either.
    if (std::string(verb) == "move") filmtest::toPoint(later, 5, 5);
    if (std::string(verb) == "carry") later.by = "hand";
    EXPECT_NE(sl::currentTravelOf(w, 0, 1.9), nullptr);
    EXPECT_EQ(sl::currentTravelOf(w, 0, 2), nullptr);
  }
}

// The gap between the links counts as path: 100 + 100 + 100 makes the total of 300, and halfway is
// 150, in the middle of the gap. The solver then reports the second link, with inLink as 150 less
// the first link's 100, so the gap itself is not taken off. The unknown name in the route adds no
// length and no entry in links.
TEST(PipeTravel, AJumpBetweenLinksBelongsToNeither) {
  sl::World w;
  addLayer(w, "cart");
  addLink(w, "a", "@0,0", "@100,0");
  addLink(w, "b", "@200,0", "@300,0");
  travel(w, "cart", {"a", "nowhere", "b"}, 0, 1);
  sl::TravelSolve s;
  ASSERT_TRUE(sl::solveTravel(w, w.actions[0], 0.5, 0.5, s));
  EXPECT_NEAR(s.total, 300, 1e-9);
  EXPECT_NEAR(s.distance, 150, 1e-9);
  EXPECT_EQ(s.link, 1) << "past the first link's 100: the second";
  EXPECT_NEAR(s.inLink, 50, 1e-9);
  EXPECT_NEAR(s.linkLength, 100, 1e-9);
  EXPECT_EQ(s.links, (std::vector<int>{0, 1}));
  EXPECT_NEAR(s.point.x, 150, 1e-9);
  // A route with no known link at all has no path, and solving it reports failure.
  travel(w, "cart", {"nowhere"}, 2);
  EXPECT_FALSE(sl::solveTravel(w, w.actions[1], 3, 3, s));
}

// The bulge widths follow from the height and the bore: 1.16 x 40 is 46.4, and less the bore of 20
// that leaves 26.4. At a height of 15 the same product is 17.4, which fits the bore, so there is
// neither bulge nor squeeze. Turning the layer's squeeze off leaves the bulge as it was.
TEST(PipeTravel, TravellersSwellAndAreSqueezed) {
  struct Case {
    double height;
    bool squeezeOn;
    double width, length, squeeze;  // width 0: no bulge
  } const cases[] = {
      {40, true, 26.4, 1.16 * 40 * 0.62, 1},
      {40, false, 26.4, 1.16 * 40 * 0.62, 0},
      {15, true, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    sl::World w;
    addBoxDrawing(w);
    sl::Layer& l = addLayer(w, "ball", 0, 0, c.height);
    l.draw = "box";
    l.squeeze = c.squeezeOn;
    sl::Link& pipe = addLink(w, "p", "@0,500", "@1000,500", "pipe");
    pipe.width = 25;  // a wall of 2.5 either side: a bore of 20
    pipe.wall = "metal";
    travel(w, "ball", {"p"}, 0, 2);
    const auto bulges = sl::pipeBulgesAt(w, 0, 1);
    // Starting from -1 shows that the squeeze is written even when the call returns false: the
    // cases without one expect 0.
    double squeeze = -1, direction = -1;
    const bool squeezed = sl::pipeSqueezeAt(w, 0, 1, squeeze, direction);
    if (c.width == 0) {
      EXPECT_TRUE(bulges.empty());
    } else {
      ASSERT_EQ(bulges.size(), 1u);
      EXPECT_NEAR(bulges[0].distance, 500, 1e-9);
      EXPECT_NEAR(bulges[0].width, c.width, 1e-9);
      EXPECT_NEAR(bulges[0].length, c.length, 1e-9);
    }
    EXPECT_EQ(squeezed, c.squeeze > 0);
    EXPECT_NEAR(squeeze, c.squeeze, 1e-9);
    // A traveller is listed whether or not it swells the pipe, so this holds for the small ball
    // too.
    const auto travellers = sl::pipeTravellersAt(w, 0, 1);
    ASSERT_EQ(travellers.size(), 1u);
    EXPECT_NEAR(travellers[0], 500, 1e-9);
    // A plain pipe neither swells nor squeezes.
    w.links[0].wall.clear();
    EXPECT_TRUE(sl::pipeBulgesAt(w, 0, 1).empty());
    EXPECT_FALSE(sl::pipeSqueezeAt(w, 0, 1, squeeze, direction));
  }
}

// Halfway through the 2 s the layer is at (500, 500), and its state holds the offset from its own
// place at (100, 100).
TEST(PipeTravel, TheLayerIsPlacedAndTakesThePipesColour) {
  sl::World w;
  sl::Layer& l = addLayer(w, "drop", 100, 100, 20);
  l.placeColor = true;
  sl::Link& pipe = addLink(w, "p", "@0,500", "@1000,500", "pipe");
  pipe.role = "water";
  pipe.blendTo = "hot";
  // The blend runs between 0.4 and 0.6 of the link, so the middle of the link is also the middle
  // of the blend, a mix of 0.5.
  pipe.blendAlongA = 0.4;
  pipe.blendAlongB = 0.6;
  travel(w, "drop", {"p"}, 0, 2);
  const sl::LayerState half = sl::layerStateAt(w, w.layers[0], 1);
  EXPECT_NEAR(half.dx, 500 - 100, 1e-9);
  EXPECT_NEAR(half.dy, 500 - 100, 1e-9);
  ASSERT_EQ(half.recolor.count(""), 1u);
  const sl::RecolorEntry& e = half.recolor.at("");
  EXPECT_EQ(e.from, "water");
  EXPECT_EQ(e.to, "hot");
  // The mix is carried as a recolour's start time: at time 1 a start of 0.5 reads as half done.
  EXPECT_NEAR(1 - e.start, 0.5, 1e-9) << "its progress at t is the blend's mix";
  const sl::LayerState past = sl::layerStateAt(w, w.layers[0], 2);
  EXPECT_EQ(past.recolor.at("").to, "hot");
  // At the link's end, beyond 0.6, the start lies so far back that the recolour counts as
  // finished.
  EXPECT_EQ(past.recolor.at("").start, -1000000);
  w.layers[0].placeColor = false;
  EXPECT_TRUE(sl::layerStateAt(w, w.layers[0], 1).recolor.empty());
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
