// Flow riders: the slot pitch (with "count", and its floor), lanes fitted to
// the link's width, fades at the ends of an open net, branch choices by
// width and their bound, the reveal table, the room, tumbling, colours, and
// the same riders on every run and every thread; the painter's drawings
// and its recolour blend.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>

#include "film/frames/flow_net.h"
#include "film/frames/flow_riders.h"
#include "film/frames/layer_painter.h"
#include "film/frames/render_state.h"
#include "flows_fixture.h"
#include "frames_fixture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using flowtest::addFlow;
using flowtest::addLink;

// Passes no window, so riders are placed along the whole net and not just near a view. The pass's
// own travel is bypassed too: the caller picks the distance, which lets a test move riders without
// changing the time.
std::vector<sl::FlowRider> ridersAt(const sl::World& w, double t, double distance, int flow = 0) {
  std::vector<sl::FlowRider> out;
  sl::flowRidersAt(w, w.flows[std::size_t(flow)], t, distance, out);
  return out;
}

// Keeps the riders in the order they were placed, so neighbours in the result are neighbours along
// the lane. The pitch test subtracts one from the next and relies on this.
std::vector<sl::FlowRider> laneOf(const std::vector<sl::FlowRider>& riders, int lane) {
  std::vector<sl::FlowRider> out;
  for (const sl::FlowRider& r : riders)
    if (r.lane == lane) out.push_back(r);
  return out;
}

// Compares exactly and in order, with no tolerance: a rider must come out bit for bit the same on
// each run and thread, not just close.
bool same(const std::vector<sl::FlowRider>& a, const std::vector<sl::FlowRider>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].position.x != b[i].position.x || a[i].position.y != b[i].position.y || a[i].angle != b[i].angle ||
        a[i].opacity != b[i].opacity || a[i].number != b[i].number || a[i].role != b[i].role)
      return false;
  return true;
}

// The pitch is lanes x length / count, but no less than 1.12 x size. Raising only the size
// therefore moves the same flow from the first rule to the second.
TEST(FlowRiders, CountSetsThePitch) {
  sl::World w;
  addLink(w, "a", "@0,500", "@600,500", "river").width = 200;
  sl::Flow& f = addFlow(w, "f", {"a"});
  f.count = 12;
  f.lanes = 2;
  const auto lane = laneOf(ridersAt(w, 0, 1000), 0);
  ASSERT_GE(lane.size(), 4u);
  // Riders come front first, so the earlier one has the larger x and the difference is positive.
  for (std::size_t i = 1; i < lane.size(); ++i)
    EXPECT_NEAR(lane[i - 1].position.x - lane[i].position.x, 100, 0.5) << "2 x 600 / 12";
  f.size = 150;  // 1.12 x 150 = 168 is more
  const auto wide = laneOf(ridersAt(w, 0, 1000), 0);
  ASSERT_GE(wide.size(), 2u);
  EXPECT_NEAR(wide[0].position.x - wide[1].position.x, 168, 0.5);
}

TEST(FlowRiders, ThePitchHasAFloor) {
  // "spacing", "size" and "count" come as the film gives them: a pitch of 0
  // or less must still leave a bounded number of slots.
  struct Case {
    // Zero, negative, and a count so large that the pitch would be 3 x 600 / 2000000000, under a
    // millionth of a unit.
    double spacing, size;
    int count;
  } const cases[] = {{0, 0, 0}, {-50, -3, 0}, {0, 0, 2000000000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spacing);
    sl::World w;
    addLink(w, "a", "@0,500", "@600,500", "river");
    sl::Flow& f = addFlow(w, "f", {"a"});
    f.spacing = c.spacing;
    f.size = c.size;
    f.count = c.count;
    f.lanes = 3;
    const auto riders = ridersAt(w, 1, 220);
    // The cap alone would also pass with no riders at all, so a bad pitch must still leave some.
    EXPECT_FALSE(riders.empty());
    EXPECT_LE(riders.size(), std::size_t(sl::kMaxFlowRiders));
  }
}

TEST(FlowRiders, LanesFitTheLinksWidth) {
  // Lane width 1.16 x 20 = 23.2; a link 1.5 lanes wide (a pipe's bore for a
  // pipe) shows lane 1 at half and no lane 2.
  for (const char* kind : {"river", "pipe"}) {
    SCOPED_TRACE(kind);
    sl::World w;
    sl::Link& l = addLink(w, "a", "@0,500", "@2000,500", kind);
    // A pipe's bore is 0.62 of its width, so the width is divided by 0.62 to get the same room for
    // lanes: 34.8 / 0.62 is about 56.1 wide, of which 34.8 is bore.
    l.width = std::string(kind) == "pipe" ? 1.5 * 23.2 / 0.62 : 1.5 * 23.2;
    sl::Flow& f = addFlow(w, "f", {"a"});
    f.size = 20;
    f.lanes = 3;
    const auto riders = ridersAt(w, 0, 1500);
    // Takes only riders well inside the 2000 unit link, where the end fades cannot lower the
    // opacity and what remains is the share due to the lane.
    const auto mid = [](const std::vector<sl::FlowRider>& lane) {
      std::vector<double> alpha;
      for (const sl::FlowRider& r : lane)
        if (r.position.x > 300 && r.position.x < 1700) alpha.push_back(r.opacity);
      return alpha;
    };
    for (const double a : mid(laneOf(riders, 0))) EXPECT_NEAR(a, 1, 1e-9);
    const auto one = mid(laneOf(riders, 1));
    ASSERT_FALSE(one.empty());
    // Lane 0 uses one lane width of the 1.5, which leaves half a lane for lane 1 and nothing for
    // lane 2.
    for (const double a : one) EXPECT_NEAR(a, 0.5, 1e-6);
    EXPECT_TRUE(laneOf(riders, 2).empty());
  }
}

TEST(FlowRiders, OpenNetsFadeAtTheirEnds) {
  sl::World w;
  addLink(w, "a", "@0,500", "@1000,500", "river");
  sl::Flow& f = addFlow(w, "f", {"a"});
  f.spacing = 100;
  f.size = 10;
  // Half a pitch at each end; the far end fades twice, as the net's end and
  // as the end of a link without continuation.
  for (double d = 0; d < 100; d += 7) {
    // The distances step through one pitch of 100, so riders are checked at many offsets from both
    // ends and not just at one phase.
    for (const sl::FlowRider& r : ridersAt(w, 0, d)) {
      const double v = r.position.x;  // lane 0 rides the axis
      // With half a pitch being 50, a rider at x = 975 gets 0.5 x 0.5 = 0.25, while one at x = 25
      // gets 0.5, since this second factor is already 1 there.
      const double toEnd = std::clamp((1000 - v) / 50, 0.0, 1.0);
      EXPECT_NEAR(r.opacity, std::clamp(std::min(v, 1000 - v) / 50, 0.0, 1.0) * toEnd, 1e-6) << v;
    }
  }
  // Closed: no fades.
  sl::World loop;
  filmtest::addLayer(loop, "p", 200, 300);
  filmtest::addLayer(loop, "q", 900, 300);
  addLink(loop, "go", "p", "q", "river");
  addLink(loop, "back", "q", "p", "river");
  sl::Flow& g = addFlow(loop, "g", {"go", "back"});
  g.spacing = 100;
  for (const sl::FlowRider& r : ridersAt(loop, 0, 37)) EXPECT_NEAR(r.opacity, 1, 1e-9);
}

// The branches are 60 and 20 wide, so the wide one should take 60 / 80 = 0.75 of the riders. They
// leave in opposite directions, so a rider's y alone tells which one it took.
TEST(FlowRiders, BranchesAreChosenByWidthTheSameEveryTime) {
  sl::World w;
  addLink(w, "in", "@0,500", "@500,500", "pipe").width = 40;
  addLink(w, "wide", "@500,500", "@500,1000", "pipe").width = 60;
  addLink(w, "thin", "@500,500", "@500,0", "pipe").width = 20;
  sl::Flow& f = addFlow(w, "f", {"in"});
  f.spread = true;
  f.spacing = 10;
  f.size = 8;
  int down = 0, up = 0;
  // The way through is 500 + 500 = 1000 long, so each step of 1000 brings in a fresh set of riders
  // and the ten samples do not count the same choices again.
  for (int j = 0; j < 10; ++j)
    for (const sl::FlowRider& r : ridersAt(w, 0, 100000 + 1000 * j)) {
      // Riders still on the incoming pipe lie near y = 500 and have not turned yet; the margin of
      // 20 keeps them out of both counts.
      if (r.position.y > 520) ++down;
      if (r.position.y < 480) ++up;
    }
  ASSERT_GT(down + up, 400);
  // At a pitch of 10 the ten samples give somewhat under 500 riders. The spread of such a share is
  // about 0.02, so 0.06 leaves three times that.
  EXPECT_NEAR(double(down) / (down + up), 0.75, 0.06);
  EXPECT_TRUE(same(ridersAt(w, 0, 100000), ridersAt(w, 0, 100000)));
}

TEST(FlowRiders, ARiderMakesFortyChoicesAtMost) {
  // A spreading chain of 60 short pipes: a rider past the 41st cannot be placed.
  sl::World w;
  for (int i = 0; i < 60; ++i)
    addLink(w, std::string("c").append(std::to_string(i)), std::string("@").append(std::to_string(20 * i)).append(",500"),
            std::string("@").append(std::to_string(20 * i + 20)).append(",500"), "pipe");
  sl::Flow& f = addFlow(w, "f", {"c0"});
  f.spread = true;
  f.spacing = 5;
  f.size = 4;
  // A distance of 5000 is far beyond the chain's 1200 units, so riders would fill it to its end if
  // the number of choices did not stop them.
  const auto riders = ridersAt(w, 0, 5000);
  ASSERT_FALSE(riders.empty());
  double farthest = 0;
  for (const sl::FlowRider& r : riders) farthest = std::max(farthest, r.position.x);
  // Forty choices after the first pipe reach the 41st, which covers x from 800 to 820. The lower
  // bound shows that riders do get into it, the upper one that none goes on.
  EXPECT_GT(farthest, 20 * 40);
  EXPECT_LE(farthest, 20 * 41 + 1e-6);
}

TEST(FlowRiders, NoRiderPastTheDrawnTip) {
  sl::World w;
  addLink(w, "a", "@0,500", "@1000,500", "river");
  sl::Flow& f = addFlow(w, "f", {"a"});
  f.spacing = 40;
  sl::FlowReveal reveal;
  // The link is drawn to half its 1000 units, so its tip is at x = 500.
  reveal.entries = {0.5};
  std::vector<sl::FlowRider> riders;
  {
    // The scope publishes the table in the render state that flowRidersAt reads, and its end takes
    // it away again. The inner block ends it before the check below that nothing is left
    // published.
    const sl::FlowRevealScope published(reveal);
    riders = ridersAt(w, 0, 3000);
  }
  EXPECT_EQ(sl::renderState().flowReveal, nullptr);
  ASSERT_FALSE(riders.empty());
  for (const sl::FlowRider& r : riders) {
    EXPECT_LE(r.position.x, 500 + 1e-6);
    // Close to the tip riders must already be fading, so they do not vanish at full strength as
    // they reach it.
    if (r.position.x > 490) {
      EXPECT_LT(r.opacity, 1);
    }
  }
  // With -1 the flow has no riders at all, unlike a share from 0 up, which lets them run as far as
  // the tip.
  reveal.entries = {-1};
  const sl::FlowRevealScope hidden(reveal);
  EXPECT_TRUE(ridersAt(w, 0, 3000).empty());
}

TEST(FlowRiders, RidersPassRoundTheRoom) {
  sl::World w;
  filmtest::addLayer(w, "rock", 500, 500, 40);  // no drawing: a 100 x 100 box scaled to 40
  addLink(w, "a", "@0,500", "@1000,500", "river").width = 200;
  sl::Flow& f = addFlow(w, "f", {"a"});
  f.room = "rock";
  f.lanes = 3;
  f.spacing = 30;
  f.size = 20;
  // The radius riders keep to: half the room's larger side, 20, plus 0.55 of the rider's size, 11,
  // which makes 31.
  const double R = 0.5 * std::max(40.0, 40.0) + 0.55 * 20;
  int near = 0;
  for (double d = 0; d < 30; d += 3)
    for (const sl::FlowRider& r : ridersAt(w, 0.5, d)) {
      const double gap = std::hypot(r.position.x - 500, r.position.y - 500);
      if (gap < R - 1e-6) {
        ++near;
        // A rider inside the radius must be faded by its depth: gone at 0.6 R, about 18.6 from the
        // centre, and allowed to be whole only from 0.97 R, about 30.
        EXPECT_LE(r.opacity, std::clamp((gap / R - 0.6) / 0.37, 0.0, 1.0) + 1e-9);
      }
    }
  // The ten distances cover one pitch of 30, so this allows fewer than four riders per sample, on
  // average, inside the radius.
  EXPECT_LT(near, 40);
  // Hidden, the room is ignored and lane 0 rides straight through.
  filmtest::addAction(w, "leave", "rock", 0, 0.1);
  bool through = false;
  // The pitch is 30, so a span of 15 to either side of the centre holds a lane 0 rider at any
  // phase. The small y limit leaves space for its sway.
  for (const sl::FlowRider& r : ridersAt(w, 1, 0))
    through = through || (r.lane == 0 && std::fabs(r.position.x - 500) <= 15 && std::fabs(r.position.y - 500) < 2);
  EXPECT_TRUE(through);
}

TEST(FlowRiders, TumbleColoursAndNumbers) {
  sl::World w;
  addLink(w, "a", "@0,500", "@2000,500", "river");
  sl::Flow& f = addFlow(w, "f", {"a"});
  f.spacing = 50;
  f.colors = {"accent", "deduv"};
  const auto still = ridersAt(w, 0, 0);
  ASSERT_GE(still.size(), 4u);
  for (std::size_t i = 0; i < still.size(); ++i) {
    EXPECT_NEAR(still[i].angle, 0, 1e-9);
    if (i > 0) {
      EXPECT_NE(still[i].role, still[i - 1].role);
    }
    // With a single lane each number is a multiple of 131, so it must not be read as a plain
    // running count of the riders.
    EXPECT_EQ(still[i].number % 131, 0);
  }
  f.tumble = 1;
  // Both calls use distance 0, so the riders stay where they are and only the time turns them. The
  // calls are one second apart, so the change in angle is the rate in degrees per second, in
  // either sense.
  const auto a = ridersAt(w, 1, 0), b = ridersAt(w, 2, 0);
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    const double rate = std::fabs(b[i].angle - a[i].angle);
    EXPECT_GE(rate, 14 - 1e-9);
    EXPECT_LE(rate, 44 + 1e-9);
  }
}

// Puts branches, lanes, a room and tumbling into one flow, so each source of variation is covered.
// The expected riders are made on the main thread before the others start.
TEST(FlowRiders, TheSameRidersOnEveryThread) {
  sl::World w;
  filmtest::addLayer(w, "rock", 800, 520, 50);
  addLink(w, "in", "@0,500", "@600,500", "pipe").width = 90;
  addLink(w, "left", "@600,500", "@1200,300", "pipe").width = 50;
  addLink(w, "right", "@600,500", "@1200,800", "river").width = 70;
  sl::Flow& f = addFlow(w, "f", {"in"});
  f.spread = true;
  f.lanes = 3;
  f.room = "rock";
  f.tumble = 0.3;
  f.spacing = 30;
  f.size = 16;
  const auto want = ridersAt(w, 2.5, 640);
  ASSERT_FALSE(want.empty());
  bool equal[4] = {};
  std::vector<std::thread> threads;
  // The threads share the world for reading only, and each writes just its own element of the
  // array, which is read after the joins. No lock is needed as long as this holds.
  for (bool& e : equal) threads.emplace_back([&w, &want, &e] {
    bool all = true;
    for (int k = 0; k < 20; ++k) all = all && same(ridersAt(w, 2.5, 640), want);
    e = all;
  });
  for (std::thread& t : threads) t.join();
  for (const bool e : equal) EXPECT_TRUE(e);
}

TEST(FlowRiderPainter, DrawingsAtTheFlowsSizeWithTheirBlend) {
  sl::World w;
  w.kit.roles["water"].base = {0, 0, 1, 1};
  w.kit.roles["hot"].base = {1, 0, 0, 1};
  sl::Drawing d;
  d.boxX = 0;
  d.boxY = 0;
  d.boxWidth = 200;
  d.boxHeight = 100;
  d.parts.push_back(filmtest::rectPart("body", 0, 0, 200, 100));
  w.drawings["parcel"] = d;
  sl::Link& pipe = addLink(w, "a", "@0,500", "@1000,500", "pipe");
  pipe.width = 80;
  pipe.role = "water";
  pipe.blendTo = "hot";
  // The blend runs from x = 400 to x = 600 on the 1000 unit link, from pure blue to pure red, so
  // red alone gives the expected mix: 0.5 at x = 500.
  pipe.blendAlongA = 0.4;
  pipe.blendAlongB = 0.6;
  sl::Flow& f = addFlow(w, "f", {"a"});
  f.marks = f.marksDrawing = "parcel";
  f.size = 40;
  f.spacing = 100;
  f.role = "water";
  const auto ops = flowtest::opsOf(flowtest::flowsAt(w, 2), 0);
  ASSERT_FALSE(ops.empty());
  bool mixed = false;
  for (const sl::DrawOp& op : ops) {
    if (op.stroke) continue;
    // A fifth of its size, centred on the rider.
    const sl::V2 c = op.xf.apply({100, 50});
    EXPECT_NEAR(op.xf.scaleFactor(), 0.2, 1e-9);
    EXPECT_NEAR(c.y, 500, 0.05 * 40 + 1e-9) << "lane 0 sways by a twentieth of the size";
    if (c.x > 420 && c.x < 580) {
      // Both colours must show in one mark, so a sudden switch of role at some point would not
      // pass. The flag also proves that a rider was met inside the blend at all.
      mixed = mixed || (op.color.r > 0.05 && op.color.b > 0.05);
      EXPECT_NEAR(op.color.r, (c.x - 400) / 200, 0.02) << "halfway along the blend, halfway in colour";
    }
  }
  EXPECT_TRUE(mixed);
}

TEST(FlowRiderPainter, RidersJustOffTheFrameAreStillDrawn) {
  // At y = -10 a mark of size 22 still reaches down to y = 1 and shows; at y = -40 it is wholly
  // above the frame.
  for (const double y : {-10.0, -40.0}) {
    SCOPED_TRACE(y);
    sl::World w;
    const std::string at = std::string(",").append(std::to_string(y));
    addLink(w, "a", std::string("@0").append(at), std::string("@1900").append(at), "river");
    sl::Flow& f = addFlow(w, "f", {"a"});
    f.spread = true;  // drawn by the rider painter
    f.size = 22;
    const auto drawn = flowtest::opsOf(flowtest::flowsAt(w, 1), 0);
    EXPECT_EQ(drawn.empty(), y < -22) << "within one mark size of the frame's edge";
    // The riders exist in both cases, so it is the painter that leaves out the far ones, not the
    // placing.
    EXPECT_FALSE(ridersAt(w, 1, 220).empty());
  }
}

TEST(FlowRiders, AWindowKeepsEveryRiderInsideIt) {
  // Placing only near a window must not lose a rider that lies inside it,
  // on an open net with branches or on a loop.
  for (const bool loop : {false, true}) {
    SCOPED_TRACE(loop);
    sl::World w;
    filmtest::addLayer(w, "p", 100, 500);
    filmtest::addLayer(w, "q", 3000, 500);
    addLink(w, "go", "p", "q", "river").width = 90;
    addLink(w, "back", "q", "p", "river").width = 90;
    // The way back is bent into a curve, so the loop's riders do not all lie on the straight line
    // between the two layers.
    w.links[1].bend = 0.4;
    w.links[1].route = "curve";
    addLink(w, "side", "@3000,500", "@3000,2500", "river");
    sl::Flow& f = addFlow(w, "f", loop ? std::vector<std::string>{"go", "back"} : std::vector<std::string>{"go"});
    f.spread = !loop;
    f.lanes = 3;
    f.spacing = 25;
    f.size = 14;
    for (const sl::FlowWindow window : {sl::FlowWindow{900, 200, 1700, 800}, sl::FlowWindow{0, 300, 400, 700}})
    for (const double d : {0.0, 1234.5, -987.0, 11.0}) {
      std::vector<sl::FlowRider> all, near;
      sl::flowRidersAt(w, f, 1, d, all);
      sl::flowRidersAt(w, f, 1, d, near, &window);
      // The window must drop something, or the comparison below would hold without any selection
      // taking place.
      EXPECT_LT(near.size(), all.size());
      std::vector<sl::FlowRider> inside;
      for (const sl::FlowRider& r : all)
        if (r.position.x >= window.minX && r.position.x <= window.maxX && r.position.y >= window.minY &&
            r.position.y <= window.maxY)
          inside.push_back(r);
      ASSERT_FALSE(inside.empty());
      // A windowed call may keep riders a little outside the window, so both lists are cut to the
      // same rectangle first. What is left must agree in order, number and role, so leaving riders
      // out must not renumber the others.
      std::vector<sl::FlowRider> kept;
      for (const sl::FlowRider& r : near)
        if (r.position.x >= window.minX && r.position.x <= window.maxX && r.position.y >= window.minY &&
            r.position.y <= window.maxY)
          kept.push_back(r);
      EXPECT_TRUE(same(inside, kept)) << inside.size() << " inside, " << kept.size() << " kept";
    }
  }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
