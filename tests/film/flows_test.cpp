// The flows pass: how far a flow has moved (start, stop, reversals, fades),
// inline marks (spacing, end fades, reveal behind a link being drawn on,
// colours, angle rules, marks sent back by a reversal), which flows go to
// the rider painter, the mark shapes and their cache, the flow's net, and
// flows along links whose ends lie a billion units away.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "film/document/film_cache.h"
#include "film/frames/flow_marks.h"
#include "film/frames/frame_builder.h"
#include "film/frames/live_pipe.h"
#include "film/frames/flow_net.h"
#include "film/frames/render_state.h"
#include "flows_fixture.h"
#include "frames_fixture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using flowtest::addFlow;
using flowtest::addLink;
using flowtest::angleOf;
using flowtest::flowsAt;
using flowtest::opsOf;
using flowtest::placeOf;
using flowtest::seconds;
using filmtest::addAction;

// Asks about the world's first flow only, so each test's subject has to be the first one added.
// The heading is optional and may be left null.
void travel(const sl::World& w, double t, double& distance, double& visibility, double* heading = nullptr) {
  sl::flowTravelAt(w, w.flows[0], t, distance, visibility, heading);
}

TEST(FlowTravel, StartStopReversalsAndFades) {
  sl::World w;
  addLink(w, "a", "@0,0", "@1000,0");
  sl::Flow& f = addFlow(w, "f", {"a"});
  // Given out of order on purpose: the times must be taken as 2 and then 4. At 220 units a second
  // that is 440 forward, 440 back, and 220 forward by t = 5.
  f.reverse = {seconds(4), seconds(2)};
  double d = 0, v = 0, heading = 0;
  travel(w, 5, d, v, &heading);
  EXPECT_NEAR(d, 2 * 220 - 2 * 220 + 220, 1e-9) << "two reversals, then a second forward";
  EXPECT_EQ(v, 1);
  EXPECT_EQ(heading, 1);
  // 440 forward and 220 back give 220, the same distance as at t = 5, so only the heading tells a
  // flow on its way back from one going forward.
  travel(w, 3, d, v, &heading);
  EXPECT_NEAR(d, 220, 1e-9);
  EXPECT_EQ(heading, -1);

  // A reversal before the start flips the first direction.
  f.reverse = {seconds(-1)};
  travel(w, 1, d, v, &heading);
  EXPECT_NEAR(d, -220, 1e-9);
  EXPECT_EQ(heading, -1);

  // A "stop" action earlier than the flow's stop wins; the marks move on for
  // 0.35 s as they fade.
  f.reverse.clear();
  f.stop = seconds(8);
  addAction(w, "flow", "f", 3).toText = "stop";
  // Half of the 0.35 s fade after the stop at 3, so the marks are at half strength and still
  // moving. By t = 6 the distance has been held at 3.35 x 220 = 737.
  travel(w, 3.175, d, v);
  EXPECT_NEAR(d, 3.175 * 220, 1e-9);
  EXPECT_NEAR(v, 0.5, 1e-9);
  travel(w, 6, d, v);
  EXPECT_NEAR(d, 3.35 * 220, 1e-9);
  EXPECT_EQ(v, 0);
}

TEST(FlowTravel, StartsWithItsFirstLinksAppear) {
  sl::World w;
  addLink(w, "a", "@0,0", "@1000,0");
  addFlow(w, "f", {"a"});
  addAction(w, "appear", "a", 2);
  double d = 0, v = 0;
  travel(w, 1, d, v);
  EXPECT_EQ(d, 0);
  EXPECT_EQ(v, 0);
  // The distance counts from the appear at 2, not from 0, and the marks fade in over the same 0.35
  // s as they fade out: 0.175 / 0.35 = 0.5.
  travel(w, 2.175, d, v);
  EXPECT_NEAR(v, 0.5, 1e-9);
  EXPECT_NEAR(d, 0.175 * 220, 1e-9);
  // An explicit start wins over the appear; a "start" action over both.
  w.flows[0].start = seconds(1);
  travel(w, 2, d, v);
  EXPECT_NEAR(d, 220, 1e-9);
  // The action starts the flow at 1.5, so by t = 2 it has run for half a second: 0.5 x 220 = 110,
  // against 220 from the explicit start at 1.
  addAction(w, "flow", "f", 1.5).toText = "start";
  travel(w, 2, d, v);
  EXPECT_NEAR(d, 110, 1e-9);
}

TEST(FlowPass, SpacingBelowTenIsDrawnAtTen) {
  sl::World w;
  addLink(w, "a", "@100,500", "@300,500");
  addFlow(w, "f", {"a"}).spacing = 4;
  const auto ops = opsOf(flowsAt(w, 1), 0);
  // The 200 unit link holds about twenty marks at a spacing of 10. Asking for ten first keeps the
  // loop below from passing on an empty list.
  ASSERT_GE(ops.size(), 10u);
  for (std::size_t i = 1; i < ops.size(); ++i) EXPECT_NEAR(placeOf(ops[i]).x - placeOf(ops[i - 1]).x, 10, 1e-6);
}

TEST(FlowPass, OpenPathsFadeAtTheirEndsLoopsDoNot) {
  sl::World w;
  filmtest::addLayer(w, "p", 400, 300);
  filmtest::addLayer(w, "q", 1400, 300);
  addLink(w, "go", "p", "q");
  addLink(w, "back", "q", "p");
  // This flow is set up in full before the second one is added, so nothing is written through the
  // reference after addFlow has pushed another flow into the same container.
  sl::Flow& open = addFlow(w, "open", {"go"});
  open.spacing = 100;
  open.speed = 30;
  sl::Flow& loop = addFlow(w, "loop", {"go", "back"});
  loop.spacing = 100;
  loop.speed = 30;
  const sl::DrawList list = flowsAt(w, 1);
  const auto a = opsOf(list, 0), b = opsOf(list, 1);
  // The link is 1000 long and t = 1 at speed 30 shifts the marks by 30, so they sit at 30, 130 and
  // so on up to 930.
  ASSERT_EQ(a.size(), 10u);
  // Open: the first mark, 30 in, at half; the last, 70 from the end, whole.
  EXPECT_NEAR(a.front().opacity, 0.5, 1e-9);
  for (std::size_t i = 1; i < a.size(); ++i) EXPECT_EQ(a[i].opacity, 1);
  // Two links of 1000 at a spacing of 100 give twenty marks, and the one 30 units past the first
  // layer is whole here, as a loop has no end to fade at.
  ASSERT_EQ(b.size(), 20u);
  for (const sl::DrawOp& op : b) EXPECT_EQ(op.opacity, 1);
}

TEST(FlowPass, MarksWaitForTheLinkBeingDrawnOn) {
  sl::World w;
  addLink(w, "a", "@0,500", "@400,500");
  sl::Flow& f = addFlow(w, "f", {"a"});
  f.spacing = 10;
  // With no speed the marks stay put, so their opacity depends only on where they are and how far
  // the link has been drawn.
  f.speed = 0;
  f.start = seconds(0);
  addAction(w, "appear", "a", 0, 2);
  const auto ops = opsOf(flowsAt(w, 1), 0);  // drawn to x = 200
  ASSERT_FALSE(ops.empty());
  for (const sl::DrawOp& op : ops) {
    const double x = placeOf(op).x;
    EXPECT_LE(x, 200 + 1e-6);
    // The marks fade over 30 units behind the tip and over 0.6 x 10 = 6 units at the start, and
    // the smaller value counts, not the product. At x = 190 that is 10 / 30, a third.
    const double want = std::min(std::min((200 - x) / 30, 1.0), std::min(x / 6, 1.0));
    EXPECT_NEAR(op.opacity, want, 1e-9) << "x " << x;
  }
}

TEST(FlowPass, ColoursGoRoundAndStayWithTheirMarks) {
  sl::World w;
  w.kit.roles["one"].base = {1, 0, 0, 1};
  w.kit.roles["two"].base = {0, 0, 1, 1};
  addLink(w, "a", "@0,500", "@1000,500");
  sl::Flow& f = addFlow(w, "f", {"a"});
  f.colors = {"one", "two"};
  f.spacing = 100;
  f.speed = 50;
  // The mark at x = 250 at t = 1 sits at x = 300 at t = 2.
  const auto first = opsOf(flowsAt(w, 1), 0), later = opsOf(flowsAt(w, 2), 0);
  // Gives the red of the mark at x, or -1 if there is none. The check for at least 0 below
  // matters: without it two missing marks would compare as equal.
  const auto colourAt = [](const std::vector<sl::DrawOp>& ops, double x) {
    for (const sl::DrawOp& op : ops)
      if (std::fabs(placeOf(op).x - x) < 1e-6) return op.color.r;
    return -1.0f;
  };
  for (const double x : {150.0, 250.0, 350.0}) {
    EXPECT_GE(colourAt(first, x), 0);
    EXPECT_EQ(colourAt(first, x), colourAt(later, x + 50));
    // Marks 100 apart are neighbours and must take different colours from the list of two.
    EXPECT_NE(colourAt(first, x), colourAt(first, x + 100));
  }
}

TEST(FlowPass, AngleRulesOfTheMarks) {
  // The link heads down at 90 degrees. Drops are turned half round to 270, snow and wisps ignore
  // the direction, and wisps are drawn at 0.65. After a reversal arrows point back, at 270, while
  // snow stays upright.
  struct Case {
    const char* marks;
    double reverseAt;  // -1: none
    double angle;      // of marks on a link heading 90 degrees (down)
    double alpha;
  } const cases[] = {
      {"dots", -1, 90, 1},     {"drops", -1, 270, 1},  {"snow", -1, 0, 1},
      {"wisps", -1, 0, 0.65},  {"arrows", 0.5, 270, 1}, {"snow", 0.5, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.marks) + " reversed at " + std::to_string(c.reverseAt));
    sl::World w;
    addLink(w, "a", "@500,0", "@500,1000");
    sl::Flow& f = addFlow(w, "f", {"a"}, c.marks);
    f.spacing = 100;
    if (c.reverseAt >= 0) f.reverse = {seconds(c.reverseAt)};
    // At t = 1 a reversed flow has gone 110 forward and 110 back: its net
    // distance is 0, yet its marks are on their way back.
    const auto ops = opsOf(flowsAt(w, 1), 0);
    ASSERT_FALSE(ops.empty());
    for (const sl::DrawOp& op : ops) {
      // The angle read back lies between -180 and 180, so 270 comes out as -90. The remainder
      // takes off whole turns: -90 - 270 = -360 becomes 0.
      EXPECT_NEAR(std::remainder(angleOf(op) - c.angle, 360), 0, 1e-6);
      // Only marks away from both ends are checked for opacity, so the end fades do not hide the
      // strength that belongs to the kind of mark.
      if (placeOf(op).y > 200 && placeOf(op).y < 800) {
        EXPECT_NEAR(op.opacity, c.alpha, 1e-9);
      }
    }
  }
}

TEST(FlowPass, LanesDrawingsRoomsAndSpreadGoToTheRiders) {
  enum Kind { Lanes, Drawing, Room, Spread };
  // Each feature is switched on alone, on the same film, since any one of them must be enough to
  // send the flow to the riders.
  for (const Kind kind : {Lanes, Drawing, Room, Spread}) {
    SCOPED_TRACE(int(kind));
    sl::World w;
    filmtest::addLayer(w, "rock", 700, 500, 60);
    addLink(w, "a", "@100,500", "@1000,500", "river").width = 120;
    addLink(w, "b", "@1000,500", "@1000,1000", "river").width = 120;
    sl::Flow& f = addFlow(w, "f", {"a"});
    f.spacing = 40;
    if (kind == Lanes) f.lanes = 2;
    if (kind == Room) f.room = "rock";
    if (kind == Spread) f.spread = true;
    if (kind == Drawing) {
      sl::Drawing d;
      d.parts.push_back(filmtest::rectPart("body", 0, 0, 100, 100));
      w.drawings["parcel"] = d;
      f.marks = f.marksDrawing = "parcel";
    }
    const auto ops = opsOf(flowsAt(w, 3), 0);
    ASSERT_FALSE(ops.empty());
    bool offPath = false, branch = false, drawing = false;
    for (const sl::DrawOp& op : ops) {
      const sl::V2 p = placeOf(op);
      offPath = offPath || std::fabs(p.y - 500) > 1;
      // The second link touches the first in each case and runs down to y = 1000. The margin of
      // 100 keeps riders moved aside by lanes or the room, within a link 120 wide, from counting
      // as being on it.
      branch = branch || p.y > 600;
      // Compares the path pointer, so the op must use the drawing's own part and not a shape that
      // merely looks like it.
      drawing = drawing || (kind == Drawing && op.path == w.drawings["parcel"].parts[0].path);
    }
    // Drawings are left out because the flow has one lane and no room there, and because placeOf
    // gives the drawing's origin, not the rider's centre.
    if (kind != Drawing) {
      EXPECT_TRUE(offPath) << "lanes and rooms move riders off the path";
    }
    EXPECT_EQ(branch, kind == Spread) << "riders run on into the touching link";
    EXPECT_EQ(drawing, kind == Drawing);
  }
  EXPECT_EQ(sl::renderState().flowReveal, nullptr) << "the reveal table is published only while riders are drawn";
}

TEST(FlowPass, FarEndsPlaceOnlyTheMarksThatCanShow) {
  // Ends a billion units apart: the marks near the frame are drawn, and no
  // more than the frame (grown for a later zoom or pan) can hold.
  for (const char* from : {"@0,500", "@-1e9,500"}) {
    SCOPED_TRACE(from);
    sl::World w;
    addLink(w, "far", from, std::string(from) == "@0,500" ? "@1e9,500" : "@1900,500");
    addFlow(w, "f", {"far"}).spacing = 10;
    const auto ops = opsOf(flowsAt(w, 1), 0);
    int inFrame = 0;
    for (const sl::DrawOp& op : ops) inFrame += placeOf(op).x >= 0 && placeOf(op).x <= 1900;
    // About 190 marks at a spacing of 10 fit between 0 and 1900; asking for 180 leaves some slack
    // at the ends.
    EXPECT_GE(inFrame, 180);
    EXPECT_LT(ops.size(), 1000u);
  }
  // The stage pass's layout run has no view to keep to: the marks are capped.
  sl::World w;
  addLink(w, "far", "@0,500", "@1e9,500");
  addFlow(w, "f", {"far"}).spacing = 10;
  const auto ops = opsOf(flowsAt(w, 1, 1), 0);
  EXPECT_GE(ops.size(), 1000u);
  EXPECT_LE(ops.size(), 20000u);
}

TEST(FlowMarks, ShapesByWord) {
  struct Case {
    const char* word;
    bool stroked;
    double minX, maxX;  // of a size 20 shape (r = 10)
  } const cases[] = {
      {"dots", false, -10, 10},    {"glitter", false, -10, 10}, {"drops", false, -10, 14},
      {"arrows", false, -6, 10},   {"chevrons", true, -5, 4},   {"sparks", false, -12, 12},
      {"bubbles", true, -8, 8},    {"rings", true, -8, 8},      {"boxes", false, -8, 8},
      {"dashes", true, -10, 10},   {"heat", true, -10, 10},     {"wisps", true, -7, 7},
      {"snow", true, -10, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    // Set to the opposite of what is expected, so a call that leaves the flag untouched fails the
    // check.
    bool stroked = !c.stroked;
    const auto shape = sl::flowMarkShape(c.word, 20, stroked);
    ASSERT_TRUE(shape);
    EXPECT_EQ(stroked, c.stroked);
    // The bounds are in the shape's own coordinates, with the mark's place at 0. They need not be
    // symmetric: a drop of r = 10 reaches back to -10 but forward to 14.
    const sl::PathBounds b = shape->bounds();
    EXPECT_NEAR(b.minX, c.minX, 1e-9);
    EXPECT_NEAR(b.maxX, c.maxX, 1e-9);
  }
}

TEST(FlowMarks, OneShapePerWordAndTenthOfSize) {
  bool stroked = false;
  const auto a = sl::flowMarkShape("drops", 22, stroked);
  EXPECT_EQ(sl::flowMarkShape("drops", 22, stroked), a);
  // The size is rounded to tenths: 22.04 becomes 22.0 and shares the shape, while 22.06 becomes
  // 22.1 and gets another. Comparing pointers shows that the shape is shared, not merely equal.
  EXPECT_EQ(sl::flowMarkShape("drops", 22.04, stroked), a);
  EXPECT_NE(sl::flowMarkShape("drops", 22.06, stroked), a);
  EXPECT_EQ(sl::flowMarkShape("drops", 22.06, stroked), sl::flowMarkShape("drops", 22.1, stroked));
  EXPECT_NE(sl::flowMarkShape("dots", 22, stroked), a);
  const auto none = sl::flowMarkShape("boxes", 0, stroked);
  EXPECT_EQ(sl::flowMarkShape("boxes", 0.01, stroked), none) << "a size of 0 is cached like any other";
  // Sizes no tenth count can hold share the end of the range.
  EXPECT_EQ(sl::flowMarkShape("dots", 1e300, stroked), sl::flowMarkShape("dots", 1e299, stroked));
  // Threads asking at once get one shape.
  std::shared_ptr<const sl::Path> got[4];
  std::vector<std::thread> threads;
  // The tests above do not ask for this word and size, so the threads can meet while the shape is
  // first being made. Each writes only its own slot, read after the joins.
  for (auto& g : got) threads.emplace_back([&g] {
    bool s = false;
    g = sl::flowMarkShape("heat", 31.4, s);
  });
  for (std::thread& t : threads) t.join();
  for (const auto& g : got) EXPECT_EQ(g, got[0]);
}

TEST(FlowNet, ClosedChainsSpreadAndTheLongestRun) {
  sl::World w;
  filmtest::addLayer(w, "p", 100, 100);
  filmtest::addLayer(w, "q", 500, 100);
  addLink(w, "go", "p", "q", "pipe");
  addLink(w, "back", "q", "p", "arrow");
  addLink(w, "fork1", "@500,100", "@500,400", "pipe");
  addLink(w, "fork2", "@500,100", "@900,100", "pipe");
  addLink(w, "on", "@900,100", "@900,700", "pipe");
  addLink(w, "arrow", "@500,100", "@500,0", "arrow");
  sl::FlowNet loop;
  sl::flowNetAt(w, addFlow(w, "loop", {"go", "back"}), 0, loop);
  EXPECT_TRUE(loop.closed);
  // There and back between layers 400 apart, so the run of a closed net is its whole length, 400 +
  // 400.
  EXPECT_NEAR(loop.run, 800, 1e-6);

  sl::Flow& spread = addFlow(w, "spread", {"go"});
  spread.spread = true;
  sl::FlowNet net;
  sl::flowNetAt(w, spread, 0, net);
  EXPECT_FALSE(net.closed);
  ASSERT_EQ(net.segments.size(), 4u) << "go, fork1, fork2 and on; never the arrow";
  // These are places in the net's own list of segments, not link numbers: 1 and 2 are fork1 and
  // fork2, which are links 2 and 3 of the film.
  EXPECT_EQ(net.segments[0].next, (std::vector<int>{1, 2}));
  // The longest way through is go, fork2 and on, 1400 units. The other way, go and fork1, is only
  // 400 + 300 = 700, and the two are not added up.
  EXPECT_NEAR(net.run, 400 + 400 + 600, 1e-6);
  std::vector<int> links;
  sl::flowNetLinks(w, spread.index, 0, links);
  EXPECT_EQ(links, (std::vector<int>{0, 2, 3, 4}));

  // A film of pipes end to end spreads into 64 segments at most.
  sl::World chain;
  for (int i = 0; i < 100; ++i)
    addLink(chain, std::string("c").append(std::to_string(i)), std::string("@").append(std::to_string(10 * i)).append(",0"),
            std::string("@").append(std::to_string(10 * i + 10)).append(",0"), "pipe");
  // Only the first pipe is named; the others join because each starts where the last one ends.
  sl::Flow& all = addFlow(chain, "all", {"c0"});
  all.spread = true;
  sl::FlowNet big;
  sl::flowNetAt(chain, all, 0, big);
  EXPECT_EQ(big.segments.size(), std::size_t(sl::kMaxFlowSegments));
}

TEST(FlowNet, PointAtArcLength) {
  // The doubled points make pieces of no length, at the start and at the corner. They have no
  // direction of their own, so it must come from a piece that has length.
  const std::vector<sl::V2> route{{0, 0}, {0, 0}, {100, 0}, {100, 0}, {100, 50}};
  struct Case {
    double s;
    sl::V2 point;
    double direction;
  } const cases[] = {{-5, {0, 0}, 0}, {0, {0, 0}, 0}, {40, {40, 0}, 0}, {100, {100, 0}, 0},
                     {120, {100, 20}, 90}, {1e9, {100, 50}, 90}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.s);
    sl::V2 p;
    // No case expects -1, so a direction that was never written is noticed, where 0 would pass as
    // a heading to the right.
    double d = -1;
    ASSERT_TRUE(sl::pointAtArcLength(route, c.s, p, d));
    EXPECT_NEAR(p.x, c.point.x, 1e-9);
    EXPECT_NEAR(p.y, c.point.y, 1e-9);
    EXPECT_NEAR(d, c.direction, 1e-9);
  }
  sl::V2 p;
  double d = 0;
  // A single point has no piece to take a direction from, so the call reports failure.
  EXPECT_FALSE(sl::pointAtArcLength({{1, 1}}, 0, p, d));
}

TEST(FlowPass, TheFixtureFilmDrawsEveryFlow) {
  const auto film = sl::loadWorldCached(std::string(VELLORA_FILMS_DIR) + "/flows.json", "", nullptr);
  ASSERT_TRUE(film->errors.empty());
  for (const double t : {1.25, 2.5}) {
    SCOPED_TRACE(t);
    sl::DrawList list;
    // Runs the whole frame builder, not just the flows pass as flowsAt does, so the flows are
    // checked together with everything else in the frame.
    sl::buildFrameOps(*film, t, 1920, 1080, list, 0);
    for (const sl::Flow& f : film->flows) EXPECT_FALSE(opsOf(list, f.index).empty()) << f.id;
    EXPECT_EQ(sl::renderState().flowReveal, nullptr);
  }
  // The lookups by name use at, which throws if the film no longer has that link or layer, so
  // renaming it in the film fails here at once.
  EXPECT_FALSE(sl::pipeBulgesAt(*film, film->linkIndex.at("narrow"), 2.5).empty()) << "the ball swells the pipe";
  double squeeze = 0, direction = 0;
  EXPECT_TRUE(sl::pipeSqueezeAt(*film, film->layerIndex.at("ball"), 2.5, squeeze, direction));
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
