// The links pass: link states over time (draw-on against fade, leave, dim
// and undim, recolour, paths around travels, ends), the strokes of each
// kind, the arrowhead, the hand-drawn look and its sketch pipe, live pipes,
// and links that meet themselves or reach a billion units.
#include <gtest/gtest.h>

#include <cmath>

#include "film/document/world.h"
#include "film/frames/frame_values.h"
#include "film/frames/layer_painter.h"
#include "film/frames/line_media.h"
#include "film/frames/part_paint_hooks.h"
#include "film/frames/link_geometry.h"
#include "film/frames/link_pass.h"
#include "film/frames/live_pipe.h"
#include "film/frames/role_color.h"
#include "frames_fixture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using filmtest::addAction;
using filmtest::addLink;
using filmtest::addLayer;
using filmtest::toNumber;

sl::LinkState stateAt(const sl::World& w, const std::string& id, double t,
                      const std::vector<sl::LayerState>& states = {}) {
  sl::LinkState s;
  sl::linkStateAt(w, t, w.kit, states, w.links[std::size_t(w.linkIndex.at(id))], s);
  return s;
}

// Both sides' links of a film at t on a 1920 x 1080 frame.
sl::DrawList drawAt(const sl::World& w, double t, bool over = false) {
  sl::DrawList list;
  sl::FrameValues frame(w, t, 1920, 1080, 0, list);
  frame.states.assign(w.layers.size(), sl::LayerState{});
  sl::drawLinks(frame, over);
  return list;
}

bool finitePath(const sl::DrawOp& op) {
  for (const sl::V2& p : op.path->points)
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  return true;
}

TEST(LinkState, AppearDrawsOnOrFadesAndLeaveFadesOut) {
  sl::World w;
  w.kit.appearSeconds = 0.3;  // 2 x 0.3 is under the floor of 0.8 s
  addLink(w, "drawn", "arrow");
  addLink(w, "faded", "arrow");
  addLink(w, "slow", "arrow");
  addAction(w, "appear", "drawn", 1);
  addAction(w, "appear", "faded", 1).how = "fade";
  addAction(w, "appear", "slow", 1);
  addAction(w, "leave", "drawn", 3);
  sl::World slowKit = w;
  slowKit.kit.appearSeconds = 0.7;  // 1.4 s

  EXPECT_FALSE(stateAt(w, "drawn", 0.5).shown);
  const sl::LinkState d = stateAt(w, "drawn", 1.4);
  EXPECT_TRUE(d.shown);
  EXPECT_DOUBLE_EQ(d.drawn, 0.5);
  EXPECT_DOUBLE_EQ(d.opacity, 1);
  const sl::LinkState f = stateAt(w, "faded", 1.4);
  EXPECT_DOUBLE_EQ(f.drawn, 1);
  EXPECT_DOUBLE_EQ(f.opacity, 0.5);
  EXPECT_DOUBLE_EQ(stateAt(slowKit, "slow", 1.7).drawn, 0.5);
  // Leave: 0.4 s, then gone whatever its ends.
  EXPECT_DOUBLE_EQ(stateAt(w, "drawn", 3.1).opacity, 0.75);
  EXPECT_TRUE(stateAt(w, "drawn", 3.1).shown);
  EXPECT_FALSE(stateAt(w, "drawn", 3.45).shown);
  EXPECT_FALSE(stateAt(w, "drawn", 9).shown);
}

TEST(LinkState, DimUndimAndRecolour) {
  sl::World w;
  addLink(w, "a", "wire").role = "metal";
  addAction(w, "dim", "a", 1);
  addAction(w, "undim", "a", 1.2);
  toNumber(addAction(w, "dim", "a", 3), 0.5);
  addAction(w, "recolor", "a", 4, 1).toText = "fire";
  addAction(w, "recolor", "a", 6).toText = "water";
  EXPECT_DOUBLE_EQ(stateAt(w, "a", 0.5).opacity, 1);
  EXPECT_NEAR(stateAt(w, "a", 1.2).opacity, 0.65, 1e-12);  // half-way to 0.3 when the undim comes
  EXPECT_NEAR(stateAt(w, "a", 1.4).opacity, 0.825, 1e-12);
  EXPECT_NEAR(stateAt(w, "a", 1.6).opacity, 1, 1e-12);
  EXPECT_NEAR(stateAt(w, "a", 3.4).opacity, 0.5, 1e-12);
  EXPECT_NEAR(stateAt(w, "a", 9).opacity, 0.5, 1e-12);
  // A switch at the half-way point, not a blend.
  EXPECT_EQ(stateAt(w, "a", 3.9).role, "metal");
  EXPECT_EQ(stateAt(w, "a", 4.49).role, "metal");
  EXPECT_EQ(stateAt(w, "a", 4.51).role, "fire");
  EXPECT_EQ(stateAt(w, "a", 6.2).role, "fire");  // the second starts from the first's role
  EXPECT_EQ(stateAt(w, "a", 6.3).role, "water");
}

TEST(LinkState, PathsShowAroundTheirTravelsAndEndsFollowTheirLayers) {
  sl::World w;
  addLayer(w, "pump", 100, 100);
  addLayer(w, "tank", 500, 100);
  addLink(w, "road", "path", "pump", "tank");
  addLink(w, "kept", "path", "pump", "tank").keep = true;
  addLink(w, "wire", "wire", "pump", "@900,100");
  addAction(w, "travel", "pump", 2).route = {"road", "kept"};
  struct Case {
    double t;
    bool shown;
    double drawn, opacity;
  };
  for (const Case c : {Case{1.7, false, 0, 0}, Case{1.75, true, 0, 1}, Case{2, true, 0.5, 1}, Case{4.5, true, 1, 1},
                       Case{4.7, true, 1, 0.5}, Case{4.95, false, 0, 0}}) {
    const sl::LinkState s = stateAt(w, "road", c.t);
    EXPECT_EQ(s.shown, c.shown) << c.t;
    if (!c.shown) continue;
    EXPECT_NEAR(s.drawn, c.drawn, 1e-9) << c.t;
    EXPECT_NEAR(s.opacity, c.opacity, 1e-9) << c.t;
  }
  EXPECT_TRUE(stateAt(w, "kept", 0).shown);
  w.pathsAuto = false;  // "paths": "always"
  EXPECT_TRUE(stateAt(w, "road", 0).shown);

  std::vector<sl::LayerState> states(2);
  EXPECT_TRUE(stateAt(w, "wire", 0, states).shown);
  states[0].visible = false;
  EXPECT_FALSE(stateAt(w, "wire", 0, states).shown);  // the plain point end counts as shown
  EXPECT_TRUE(sl::linkEndShown(w, states, "@1,2"));
  EXPECT_TRUE(sl::linkEndShown(w, states, "tank.in"));
  EXPECT_FALSE(sl::linkEndShown(w, states, "pump/lid"));
}

TEST(LinkPass, KindsStrokeWithTheirWidthsDashesAndTags) {
  struct Case {
    const char* kind;
    std::size_t ops;
    double width, opacity, dashOn, dashOff;
  };
  const Case cases[] = {
      {"river", 2, 34, 1, 0, 0}, {"wire", 1, 6, 1, 0, 0},     {"line", 1, 3.5, 1, 0, 0},
      {"path", 1, 5, 1, 16, 14}, {"beam", 1, 28, 0.55, 26, 18}, {"pipe", 3, 26, 1, 0, 0},
      {"arrow", 2, 7, 1, 0, 0},  {"air", 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    sl::World w;
    addLink(w, "spare", "wire").over = true;
    addLink(w, "k", c.kind);
    const sl::DrawList list = drawAt(w, 0);
    ASSERT_EQ(list.ops.size(), c.ops) << c.kind;
    if (c.ops == 0) continue;
    const sl::DrawOp& op = list.ops[0];
    EXPECT_TRUE(op.stroke) << c.kind;
    EXPECT_DOUBLE_EQ(op.width, c.width) << c.kind;
    EXPECT_DOUBLE_EQ(op.opacity, c.opacity) << c.kind;
    EXPECT_DOUBLE_EQ(op.dashOn, c.dashOn) << c.kind;
    EXPECT_DOUBLE_EQ(op.dashOff, c.dashOff) << c.kind;
    EXPECT_EQ(op.tag, -1 - 2) << c.kind;
    EXPECT_EQ(drawAt(w, 0, true).ops.size(), 1u) << "the other side draws the spare only";
  }
  // A tint fill: the beam at 0.5, the river's second stroke the page colour.
  sl::World w;
  w.kit.fillMode = 1;
  w.kit.backgroundTop = {0.9f, 0.8f, 0.7f, 1};
  addLink(w, "b", "beam");
  addLink(w, "r", "river");
  const sl::DrawList list = drawAt(w, 0);
  ASSERT_EQ(list.ops.size(), 3u);
  EXPECT_DOUBLE_EQ(list.ops[0].opacity, 0.5);
  EXPECT_DOUBLE_EQ(list.ops[2].width, 34 - 4.5);
  EXPECT_FLOAT_EQ(list.ops[2].color.r, 0.9f);
}

TEST(LinkPass, DrawOnIsOneDashAndTheHeadComesInTheLastEightPercent) {
  sl::World w;
  w.kit.appearSeconds = 0.5;  // 1 s draw-on
  addLink(w, "a", "arrow");
  addAction(w, "appear", "a", 0);
  const sl::DrawList half = drawAt(w, 0.5);
  ASSERT_EQ(half.ops.size(), 1u);  // no head yet
  EXPECT_DOUBLE_EQ(half.ops[0].dashOn, 100);
  EXPECT_DOUBLE_EQ(half.ops[0].dashOff, 2 * 200 + 10);
  EXPECT_EQ(drawAt(w, 0.92).ops.size(), 1u);
  const sl::DrawList late = drawAt(w, 0.96);
  ASSERT_EQ(late.ops.size(), 2u);
  EXPECT_NEAR(late.ops[1].opacity, 0.5, 1e-9);
  // On width 7 the base lies 25.2 behind the end and the point 8.82 beyond.
  const sl::DrawList whole = drawAt(w, 2);
  ASSERT_EQ(whole.ops.size(), 2u);
  const sl::DrawOp& head = whole.ops[1];
  EXPECT_FALSE(head.stroke);
  EXPECT_NEAR(head.opacity, 1, 1e-9);
  ASSERT_EQ(head.path->points.size(), 3u);
  EXPECT_NEAR(head.path->points[0].x, 208.82, 1e-9);
  EXPECT_NEAR(head.path->points[1].x, 200 - 25.2, 1e-9);
  EXPECT_NEAR(head.path->points[1].y, 0.6 * 25.2, 1e-9);
  EXPECT_NEAR(head.path->points[2].y, -0.6 * 25.2, 1e-9);
  EXPECT_EQ(head.tag, -2);
  EXPECT_EQ(head.path->verbs.back(), sl::PathVerb::Close);
}

TEST(LinkPass, LinksWhoseEndsMeetOrLieABillionUnitsApartDrawBoundedFiniteOps) {
  sl::World w;
  addLink(w, "dot", "arrow", "@50,50", "@50,50");
  addLink(w, "curl", "arrow", "@50,50", "@50,50").route = "curve";
  addLink(w, "far", "arrow", "@0,0", "@1e9,0").route = "curve";
  sl::Link& pipe = addLink(w, "main", "pipe", "@0,0", "@1e9,0");
  pipe.wall = "metal";
  pipe.valves = {0.25, 0.5};
  pipe.blendTo = "water";
  addLink(w, "sketch", "pipe", "@0,0", "@1e9,0");
  for (const bool sketched : {false, true}) {
    w.kit.drawing.on = sketched;
    const sl::DrawList list = drawAt(w, 0);
    EXPECT_LT(list.ops.size(), 60u);
    for (const sl::DrawOp& op : list.ops) {
      EXPECT_TRUE(finitePath(op));
      // The heads of the links whose ends meet are left out: only their strokes.
      if (op.tag == -2 || op.tag == -3) {
        EXPECT_TRUE(op.stroke);
      }
      EXPECT_LE(op.path->points.size(), std::size_t(2 * sl::kMaxLinkSamples + 20));
    }
  }
}

TEST(LinkPass, TheHandDrawnLookMarksStrokesAndSketchesPipes) {
  sl::World w;
  w.kit.drawing.on = true;
  w.kit.drawing.ink = "chalk";
  w.kit.pencilWobble = 1.2;
  w.kit.pencilVary = 0.4;
  w.kit.lineWidth = 1;
  addLink(w, "a", "arrow");
  const sl::DrawList list = drawAt(w, 0);
  ASSERT_EQ(list.ops.size(), 2u);
  const sl::DrawOp& stroke = list.ops[0];
  EXPECT_EQ(stroke.strokeStyle, 3);
  EXPECT_FLOAT_EQ(stroke.styleParams[3], 0.5f);      // chalk dust
  EXPECT_NEAR(stroke.opacity, 1 - 0.45 * 0.05, 1e-6);  // chalk's see-through
  EXPECT_EQ(std::uint32_t(stroke.seed), 0xe40c292cu | 1u);  // FNV-1a of "a"
  EXPECT_NEAR(stroke.pen, 1.2, 1e-6);                   // 1080 high: unscaled
  EXPECT_NEAR(stroke.penB, 0.4, 1e-6);
  // Bytes above 127 count as negative.
  EXPECT_EQ(sl::linkSeed("pip\xc3\xa9"), 0xf36d4862u);

  // A dashed path half drawn is cut at half its length and keeps its dashes.
  addLink(w, "p", "path");
  addAction(w, "appear", "p", 0, 2);
  const sl::DrawList path = drawAt(w, 1);
  ASSERT_EQ(path.ops.size(), 3u);
  EXPECT_DOUBLE_EQ(path.ops[2].dashOn, 16);
  EXPECT_NEAR(path.ops[2].path->points.back().x, 100, 1e-9);

  // A pipe half drawn shows one whole edge and none of the other.
  sl::World p;
  p.kit.drawing.on = true;
  addLink(p, "s", "pipe").width = 20;
  addAction(p, "appear", "s", 0, 2);
  const sl::DrawList half = drawAt(p, 1);
  ASSERT_EQ(half.ops.size(), 1u);
  EXPECT_DOUBLE_EQ(half.ops[0].dashOn, 0);
  EXPECT_DOUBLE_EQ(half.ops[0].width, 2.5);
  EXPECT_NEAR(half.ops[0].path->points[0].y, -10, 1e-9);
  const sl::DrawList later = drawAt(p, 1.5);
  ASSERT_EQ(later.ops.size(), 2u);
  EXPECT_NEAR(later.ops[1].dashOn, 100, 1e-9);
  EXPECT_NEAR(later.ops[1].path->points[0].y, 10, 1e-9);
}

TEST(LivePipes, BodiesFirstThenContentsBlendShineAndValves) {
  sl::World w;
  sl::Link& a = addLink(w, "a", "pipe", "@0,0", "@300,0");
  a.wall = "metal";
  a.blendTo = "fire";
  a.valves = {0.9};
  addLink(w, "b", "pipe", "@0,100", "@300,100").wall = "metal";
  const double bore = sl::linkBoreAt(w.links[0], 0.5);
  const sl::DrawList list = drawAt(w, 0);
  // Bodies of both, then a's contents, 4 strips of 15 from 120 to 180 and the
  // rest, its shine and two valve leaves, then b's contents and shine.
  ASSERT_EQ(list.ops.size(), 2u + 1 + 4 + 1 + 1 + 2 + 2);
  EXPECT_EQ(list.ops[0].tag, -2);
  EXPECT_EQ(list.ops[1].tag, -3);
  for (int j = 0; j < 4; ++j) {
    const sl::DrawOp& strip = list.ops[std::size_t(3 + j)];
    EXPECT_EQ(strip.paint, sl::kPaintLinear);
    EXPECT_NEAR(strip.gradFrom.x, 120 + 15 * j, 1e-9);
    EXPECT_NEAR(strip.gradTo.x, 135 + 15 * j, 1e-9);
  }
  const sl::RGBA fire = sl::resolveRoleColor(w, "fire", "body", false);
  EXPECT_FLOAT_EQ(list.ops[7].color.r, fire.r);
  EXPECT_TRUE(list.ops[8].stroke);  // shine
  EXPECT_DOUBLE_EQ(list.ops[8].opacity, 0.35);
  // Closed valve: the tips meet near the axis.
  const sl::DrawOp& leaf = list.ops[9];
  EXPECT_FALSE(leaf.stroke);
  EXPECT_NEAR(std::fabs(leaf.path->points[2].y), 0.04 * 0.5 * bore, 1e-9);

  // With a tint fill: no blend and no shine; the valves stay.
  w.kit.fillMode = 1;
  const sl::DrawList tint = drawAt(w, 0);
  ASSERT_EQ(tint.ops.size(), 2u + 1 + 2 + 1);
  EXPECT_FLOAT_EQ(tint.ops[0].color.r, w.kit.lineColor.r);
}

TEST(LivePipes, GrowFromARoundStartAndValvesFlutterWhenAFlowRuns) {
  sl::World w;
  sl::Link& a = addLink(w, "a", "pipe", "@0,0", "@300,0");
  a.valves = {0.25};
  addAction(w, "appear", "a", 0, 2);
  sl::DrawList list;
  sl::FrameValues frame(w, 1, 1920, 1080, 0, list);
  sl::drawLink(frame, w.links[0], "", 1, 0.5, 0, -2, false);
  ASSERT_EQ(list.ops.size(), 1u);
  const auto growing = list.ops[0].path;
  double most = 0;
  for (const sl::V2& p : growing->points) most = std::max(most, p.x);
  EXPECT_NEAR(most, 150, 1e-9);  // a flat end at half the length
  EXPECT_EQ(growing->points.size(), 2u * 16 + 9);  // one cap
  // An open valve flutters between 0.52 and 0.92; the tip's distance from the
  // axis tells how far.
  double lo = 1, hi = 0;
  for (double t = 0; t < 2; t += 0.01) {
    list.ops.clear();
    frame.t = t;
    sl::drawLink(frame, w.links[0], "", 1, 1, 1, -2, true);
    const sl::DrawOp& leaf = list.ops[list.ops.size() - 1];
    const double r = 0.5 * sl::linkBoreAt(a, 0.5);
    const double f = (std::fabs(leaf.path->points[2].y) / r - 0.04) / 0.86;
    lo = std::min(lo, f);
    hi = std::max(hi, f);
  }
  EXPECT_NEAR(lo, 0.52, 0.01);
  EXPECT_NEAR(hi, 0.92, 0.01);

  // A drawing look at 0.75 drawn: the second edge and the contents half drawn.
  w.kit.drawing.on = true;
  list.ops.clear();
  frame.t = 1.5;
  sl::drawLink(frame, w.links[0], "", 1, 0.75, 0, -2, false);
  ASSERT_EQ(list.ops.size(), 2u);
  EXPECT_NEAR(list.ops[1].path->points.back().x, 150, 1e-9);
  list.ops.clear();
  sl::drawLink(frame, w.links[0], "", 1, 0.5, 1, -2, false);
  EXPECT_TRUE(list.ops.empty());
}

TEST(LineMedia, ExactNamesAndDefaults) {
  sl::DrawingLook look;
  look.ink = "marker";
  look.blobs = 0.2;
  look.darkness = 1.5;
  sl::LineMedia m = sl::lineMediaStyle(look);
  EXPECT_EQ(m.medium, 2);
  EXPECT_FLOAT_EQ(m.blobs, 0.2f);
  EXPECT_FLOAT_EQ(m.pressure, 0.3f);
  EXPECT_FLOAT_EQ(m.streaks, 0.55f);
  EXPECT_FLOAT_EQ(m.grain, 0.1f);
  EXPECT_FLOAT_EQ(m.seeThrough, 0.12f);
  EXPECT_FLOAT_EQ(m.darkness, 1.5f);
  look = sl::DrawingLook{};
  look.ink = "graphite";
  m = sl::lineMediaStyle(look);
  EXPECT_EQ(m.medium, 1);
  EXPECT_FLOAT_EQ(m.grain, 0.85f);
  look.ink = "chalk";
  look.grain = 0;
  m = sl::lineMediaStyle(look);
  EXPECT_EQ(m.medium, 3);
  EXPECT_FLOAT_EQ(m.grain, 0);  // given 0 wins over the default
  EXPECT_FLOAT_EQ(m.dust, 0.5f);
  for (const char* other : {"Chalk", "", "pencil", "graphite "}) {
    look = sl::DrawingLook{};
    look.ink = other;
    m = sl::lineMediaStyle(look);
    EXPECT_EQ(m.medium, 0) << other;
    EXPECT_FLOAT_EQ(m.pressure, 0) << other;
  }
}

// A painter's stroke takes the look's medium with a darkness that follows
// its media value; without a medium only lighter strokes fade.
TEST(LineMedia, PainterStrokesTakeTheMediumOrFade) {
  sl::World w;
  sl::DrawList list;
  const std::vector<sl::LayerState> states;
  const sl::PaintContext context{w, 0, list, states};
  const struct {
    const char* ink;
    double media;
    int medium;
    float darkness;
    double opacity;
  } cases[] = {{"chalk", 1, 3, 2.0f, 1 - 0.45 * 0.0},  {"chalk", 0.3, 3, float((0.45 + 0.165) * 2), 1},
               {"", 1, 0, 1.0f, 1},                   {"", 0.3, 0, 1.0f, 0.35 + 0.65 * 0.3},
               {"marker", 0.8, 2, float((0.45 + 0.44) * 2), 1 - 0.45 * 0.12}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.ink) + " " + std::to_string(c.media));
    w.kit.drawing = sl::DrawingLook{};
    w.kit.drawing.ink = c.ink;
    w.kit.drawing.darkness = 2;
    w.kit.drawing.seeThrough = c.medium == 3 ? 0 : -1;
    sl::DrawOp op;
    op.opacity = 1;
    sl::applyLineMedia(context, op, c.media);
    EXPECT_EQ(op.strokeStyle, c.medium);
    if (c.medium != 0) {
      EXPECT_FLOAT_EQ(op.styleParams[4], c.darkness);
    }
    EXPECT_NEAR(op.opacity, c.opacity, 1e-6);
  }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
