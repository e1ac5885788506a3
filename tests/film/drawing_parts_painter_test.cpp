// The drawing parts painter: roles by name prefix, cutaways, pictures and
// frame folders, recolours, line widths, fill boil and soft shading, spin and
// tilt, draw-on, scribble-overs and the scribble cache under threads.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "film/document/film_small.h"
#include "film/document/frame_folder.h"
#include "film/document/world.h"
#include "film/frames/drawing_parts_painter.h"
#include "film/frames/render_state.h"
#include "film/frames/role_color.h"
#include "painter_fixture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using filmtest::addAction;
using filmtest::addLayer;
using filmtest::PaintFrame;
using filmtest::rectPart;

using RoleMap = std::map<std::string, std::string>;

// A world with one layer, returned by value so that a test can change its kit freely. That layer
// is the one whose state the tests reach as states[0].
sl::World oneLayer() {
  sl::World w;
  filmtest::paintRoles(w);
  addLayer(w, "l0");
  return w;
}

// Draws the part with the state of layer 0 at the frame's own time, in the role "neutral" unless
// the role map says otherwise. The ops land in f.list and add up over calls, so a test can paint
// two parts into one frame and look at both. A progress of 1 is the finished drawing.
void paint(PaintFrame& f, const sl::DPart& part, const RoleMap& roles = {}, const sl::Affine& xf = {},
           double progress = 1) {
  sl::drawParts(f.context, part, xf, "neutral", f.states[0], 1.0, progress, 0, roles, f.context.time);
}

// The fill op of the part whose path is given; null when it drew none.
const sl::DrawOp* fillOf(const PaintFrame& f, const sl::DPart& part) {
  // Ops are matched by the path pointer, not by name, so a copied DPart still finds its ops as
  // long as it shares the path. The result points into the frame's op list: painting into the same
  // frame again may move the ops and leave it dangling.
  for (const sl::DrawOp& op : f.list.ops)
    if (op.path == part.path && !op.stroke) return &op;
  return nullptr;
}

// Works as fillOf does, but takes the first op on the path that is a stroke.
const sl::DrawOp* outlineOf(const PaintFrame& f, const sl::DPart& part) {
  for (const sl::DrawOp& op : f.list.ops)
    if (op.path == part.path && op.stroke) return &op;
  return nullptr;
}

// The tolerance leaves room for float rounding in blended colours and is far below the gap between
// the roles compared.
void expectColor(const sl::RGBA& got, const sl::RGBA& want, const std::string& what) {
  EXPECT_NEAR(got.r, want.r, 1e-5) << what;
  EXPECT_NEAR(got.g, want.g, 1e-5) << what;
  EXPECT_NEAR(got.b, want.b, 1e-5) << what;
  EXPECT_NEAR(got.a, want.a, 1e-5) << what;
}

// "door" with its knob, and "doorway" beside it under one root.
sl::DPart house() {
  sl::DPart root;
  root.name = "house";
  // The knob must be attached before the door is pushed, because push_back copies the part; a
  // child added to the local door afterwards would not reach the root. Names are full paths from
  // the layer down, "door/knob" and not "knob".
  sl::DPart door = rectPart("door", 0, 0, 40, 80);
  door.children.push_back(rectPart("door/knob", 30, 40, 5, 5));
  root.children.push_back(door);
  root.children.push_back(rectPart("doorway", 50, 0, 40, 80));
  return root;
}

// A key takes in the part of that name and the parts whose names go on with a slash after it.
// "door" reaches "door/knob" but not "doorway", and "do" reaches neither.
TEST(DrawingParts, RoleMapMatchesWholeNamesOnly) {
  const sl::World w = oneLayer();
  const sl::DPart h = house();
  // References into h, so the path pointers are those that get painted and h must outlive them.
  const sl::DPart &door = h.children[0], &knob = door.children[0], &doorway = h.children[1];
  const sl::RGBA red = sl::resolveRoleColor(w, "red", "body", false);
  const sl::RGBA blue = sl::resolveRoleColor(w, "blue", "body", false);
  const sl::RGBA neutral = sl::resolveRoleColor(w, "neutral", "body", false);
  // Red and neutral must differ clearly, or the rows below would pass whether or not a role was
  // applied.
  ASSERT_GT(std::fabs(red.r - neutral.r), 0.1f);

  const struct {
    RoleMap roles;
    sl::RGBA door, knob, doorway;
  } cases[] = {
      {{{"door", "red"}}, red, red, neutral},
      {{{"door", "red"}, {"door/knob", "blue"}}, red, blue, neutral},  // key order: the longer key comes last
      {{{"doorway", "blue"}}, neutral, neutral, blue},
      {{{"do", "blue"}}, neutral, neutral, neutral},
  };
  for (const auto& c : cases) {
    // A fresh frame for each row; in a shared one fillOf would find the first row's op again.
    PaintFrame f(w, 0);
    paint(f, h, c.roles);
    const std::string what = c.roles.begin()->first;
    // Fatal, because the next lines dereference all three.
    ASSERT_TRUE(fillOf(f, door) && fillOf(f, knob) && fillOf(f, doorway));
    expectColor(fillOf(f, door)->color, c.door, what + ": door");
    expectColor(fillOf(f, knob)->color, c.knob, what + ": knob");
    expectColor(fillOf(f, doorway)->color, c.doorway, what + ": doorway");
  }
  // A key reaches down to any depth, and never up: "door/knob" does not match "door". A key with a
  // trailing slash matches no child, since the character after it would have to be another slash.
  EXPECT_TRUE(sl::partKeyMatches("door", "door/knob/screw"));
  EXPECT_FALSE(sl::partKeyMatches("door/", "door/knob"));
  EXPECT_FALSE(sl::partKeyMatches("door/knob", "door"));
}

TEST(DrawingParts, CutawaysHideChildrenToo) {
  const sl::World w = oneLayer();
  const sl::DPart h = house();
  const sl::DPart &door = h.children[0], &knob = door.children[0], &doorway = h.children[1];

  PaintFrame f(w, 0);
  // Fully cut away means that no op is made at all, not an op of opacity 0.
  f.states[0].cutaway["door"] = 1;
  paint(f, h);
  EXPECT_FALSE(fillOf(f, door));
  EXPECT_FALSE(fillOf(f, knob)) << "a part cut away takes its children";
  EXPECT_FALSE(outlineOf(f, knob));
  ASSERT_TRUE(fillOf(f, doorway));

  PaintFrame half(w, 0);
  // The key "door" matches the knob as well, so its own factor of 0.5 is multiplied by the one
  // passed down from the door: 0.5 * 0.5 = 0.25. The doorway matches nothing and stays at 1.
  half.states[0].cutaway["door"] = 0.5;
  paint(half, h);
  ASSERT_TRUE(fillOf(half, door) && fillOf(half, knob));
  EXPECT_NEAR(fillOf(half, door)->opacity, 0.5, 1e-12);
  EXPECT_NEAR(fillOf(half, knob)->opacity, 0.25, 1e-12) << "its parent's and its own";
  EXPECT_NEAR(fillOf(half, doorway)->opacity, 1, 1e-12);

  // A sectioned thick part opens instead of fading.
  sl::DPart box = rectPart("door", 0, 0, 10, 10);
  // The part is both sectioned and thick here. With the same cutaway of 1 that removed the plain
  // door, its fill is still drawn at full opacity.
  box.section = true;
  box.thick = 4;
  PaintFrame section(w, 0);
  section.states[0].cutaway["door"] = 1;
  paint(section, box);
  ASSERT_TRUE(fillOf(section, box));
  EXPECT_NEAR(fillOf(section, box)->opacity, 1, 1e-12);
}

// The 64 bytes are 4 * 4 pixels of 4 channels, so the size and the count must change together.
// Pictures are compared by pointer below; the shade just makes their contents differ.
std::shared_ptr<const sl::ImageRGBA> tinyPicture(std::uint8_t shade) {
  auto p = std::make_shared<sl::ImageRGBA>();
  p->width = p->height = 4;
  p->pixels.assign(64, shade);
  return p;
}

TEST(DrawingParts, PictureAndFrameFolderAtItsFps) {
  sl::World w = oneLayer();
  w.kit.figureBoil = 1;  // pictures never boil
  // The frame times in the table count from this appear at 1 s, also for the part that is later
  // renamed "video".
  addAction(w, "appear", "l0.picture", 1);

  sl::DPart still = rectPart("picture", 0, 0, 4, 4);
  // Without an outline the picture is the frame's one op, which the size checks rely on.
  still.stroke = "none";
  still.picture = tinyPicture(9);
  PaintFrame f(w, 0.3);
  const sl::Affine m = sl::Affine::translation(7, 9);
  paint(f, still, {}, m);
  ASSERT_EQ(f.list.ops.size(), 1u);
  const sl::DrawOp& op = f.list.ops[0];
  EXPECT_EQ(op.paint, sl::kPaintPicture);
  EXPECT_EQ(op.picture, still.picture);
  expectColor(op.color, {1, 1, 1, 1}, "picture colour");
  EXPECT_EQ(op.xf.e, 7);
  EXPECT_EQ(op.xf.f, 9);

  // Four separate pictures, so the pointer in the op tells which frame was chosen.
  sl::ImageFrames frames;
  for (int i = 0; i < 4; ++i) frames.push_back(tinyPicture(std::uint8_t(i)));
  sl::DPart video = still;
  video.name = "video";
  video.frames = std::make_shared<sl::FrameFolder>(frames);
  video.fps = 2;
  const struct {
    // The frame is the whole part of (t - 1) * 2. At 2.6 s that is 3.2, so frame 3. At 3.1 s it is
    // 4.2, past the last frame, and index 4 wraps to 0 when looping or stays at 3 when holding.
    // Before 1 s it does not go below 0.
    double t;
    bool loop;
    int frame;
  } cases[] = {
      {0.5, true, 0},   // before the appear: the first frame
      {1.0, true, 0},   // counted from the appear at 1 s
      {1.49, true, 0},
      {1.5, true, 1},   // the 0.000001 keeps exact frame times on their frame
      {2.6, true, 3},
      {3.1, true, 0},   // 4 frames at 2 a second loop after 2 s
      {3.1, false, 3},  // or hold the last
      {60, false, 3},
  };
  for (const auto& c : cases) {
    video.loop = c.loop;
    PaintFrame g(w, c.t);
    paint(g, video);
    ASSERT_EQ(g.list.ops.size(), 1u);
    EXPECT_EQ(g.list.ops[0].picture, frames[std::size_t(c.frame)]) << c.t << (c.loop ? " loop" : " hold");
  }
  // The part still has the picture it was copied with, and that is what an empty folder leaves to
  // draw.
  video.frames = std::make_shared<sl::FrameFolder>(sl::ImageFrames{});
  PaintFrame empty(w, 2);
  paint(empty, video);
  EXPECT_EQ(empty.list.ops[0].picture, still.picture) << "an empty folder falls back to the still";
}

// partColor is called directly and nothing is painted. The recolour's last four values are the
// target role, the start, the duration and whether it is scribbled. A change that starts at 1 and
// lasts 2 is at (2 - 1) / 2 = 0.5 when the time is 2.
TEST(DrawingParts, PartColorBlendsRecolours) {
  const sl::World w = oneLayer();
  PaintFrame f(w, 0);
  sl::LayerState& s = f.states[0];
  s.recolor["door"] = {"", "blue", 1, 2, false};
  const sl::RGBA red = sl::resolveRoleColor(w, "red", "body", false);
  const sl::RGBA blue = sl::resolveRoleColor(w, "blue", "body", false);
  // A straight mix of each channel, alpha included, which is how the expected colours are worked
  // out.
  auto mid = [](sl::RGBA a, sl::RGBA b, float k) {
    return sl::RGBA{a.r + (b.r - a.r) * k, a.g + (b.g - a.g) * k, a.b + (b.b - a.b) * k, a.a + (b.a - a.a) * k};
  };
  expectColor(sl::partColor(f.context, "red", s, "door/knob", 0.5, "body", false), red, "before the start");
  expectColor(sl::partColor(f.context, "red", s, "door", 2, "body", false), mid(red, blue, 0.5f), "halfway");
  // (9 - 1) / 2 is 4, so the share must be held at 1 or the colour would run past blue.
  expectColor(sl::partColor(f.context, "red", s, "door", 9, "body", false), blue, "done");
  expectColor(sl::partColor(f.context, "red", s, "doorway", 2, "body", false), red, "not a door");
  expectColor(sl::partColor(f.context, "red", s, "door", 2, "ink", false), sl::resolveRoleColor(w, "red", "ink", false),
              "ink never changes");

  // From a named colour; the last entry in key order that names the part wins.
  s.recolor[""] = {"blue", "red", 0, 1, false};
  // The share is 0.25 / 1, and the mix starts from the entry's own blue, not from the neutral
  // passed in.
  expectColor(sl::partColor(f.context, "neutral", s, "doorway", 0.25, "body", false), mid(blue, red, 0.25f),
              "whole layer");
  // At 2 s the whole-layer change has already ended, while the door's own entry is halfway, and
  // the door's result is the one that counts.
  expectColor(sl::partColor(f.context, "red", s, "door", 2, "body", false), mid(red, blue, 0.5f), "door over all");

  // A change of no duration is complete at its start (it divided by zero).
  s.recolor["door"] = {"", "blue", 1, 0, false};
  expectColor(sl::partColor(f.context, "red", s, "door", 1, "body", false), blue, "no duration at its start");
  expectColor(sl::partColor(f.context, "red", s, "door", 0.9, "body", false), red, "no duration before");

  // Scribbled recolours leave fills alone and fade the lines.
  s.recolor["door"] = {"", "blue", 1, 2, true};
  expectColor(sl::partColor(f.context, "red", s, "door", 2, "body", false), red, "scribbled fill");
  // The expected line colours are resolved with the same "line", true pair that is passed to
  // partColor. The body colours used above would be the wrong ends for the mix.
  const sl::RGBA redLine = sl::resolveRoleColor(w, "red", "line", true);
  const sl::RGBA blueLine = sl::resolveRoleColor(w, "blue", "line", true);
  expectColor(sl::partColor(f.context, "red", s, "door", 2, "line", true), mid(redLine, blueLine, 0.5f),
              "scribbled line");
}

// The plain rule is kit width * weight / scale: 2 * 1.5 / 2 = 1.5. In the tint rows the product is
// raised to at least 2 and then multiplied by the weight again: 1 * 3 = 3, then 3 * 3 = 9, while
// 0.5 * 1 is lifted to 2 and stays there.
TEST(DrawingParts, LineWidthRules) {
  const struct {
    double kitWidth;
    int fillMode;
    const char* fill;
    // A width of 0 stands for no outline op at all, not for an op of width 0.
    double weight, scale, width;
  } cases[] = {
      {2, 0, "body", 1, 1, 2},
      {2, 0, "body", 1.5, 2, 1.5},  // widths are in path units: W / s
      {2, 0, "none", 1, 1, 3},      // outline-only parts are at least 3 wide
      {4, 0, "none", 2, 1, 8},
      {1, 1, "body", 3, 1, 9},      // tint counts the weight twice, floor 2 between
      {0.5, 1, "body", 1, 1, 2},
      {0, 0, "body", 1, 1, 0},      // no line
  };
  for (const auto& c : cases) {
    sl::World w = oneLayer();
    w.kit.lineWidth = c.kitWidth;
    w.kit.fillMode = c.fillMode;
    sl::DPart part = rectPart("p", 0, 0, 10, 10);
    part.fill = c.fill;
    part.weight = c.weight;
    PaintFrame f(w, 0);
    // The scale is in the transform and the op's width is measured before it, so 1.5 at scale 2
    // shows as 3.
    paint(f, part, {}, sl::Affine::scaling(c.scale, c.scale));
    const sl::DrawOp* line = outlineOf(f, part);
    if (c.width == 0) {
      EXPECT_FALSE(line);
      continue;
    }
    ASSERT_TRUE(line) << c.kitWidth << " " << c.fill;
    EXPECT_NEAR(line->width, c.width, 1e-12) << c.kitWidth << " " << c.fill << " " << c.weight;
  }
}

TEST(DrawingParts, FillBoilSoftShadeAndGaps) {
  sl::World w = oneLayer();
  const sl::DPart part = rectPart("p", 0, 0, 100, 50);
  {
    PaintFrame f(w, 0.3);
    paint(f, part);
    EXPECT_EQ(fillOf(f, part)->xf.e, 0) << "no boil at figure boil 0";
  }
  w.kit.figureBoil = 1;
  // This render state is shared beyond the test, so it is put back to 0 below. A stroke scale of 2
  // doubles the furthest a fill may move, hence the limit of twice the default.
  sl::renderState().strokeScale = 2;
  // Paints a new frame at t and gives back how far the fill was moved. It holds w by reference, so
  // a later change to the look is seen by the next call.
  auto offset = [&](double t) {
    PaintFrame f(w, t);
    paint(f, part);
    EXPECT_EQ(outlineOf(f, part)->xf.e, 0) << "outlines do not boil here";
    return sl::V2{fillOf(f, part)->xf.e, fillOf(f, part)->xf.f};
  };
  const double limit = sl::boilDefault() * 2;
  // Times twelve, these are about 1.01, 1.99 and 2.01. The first two fall in the same step and
  // must agree exactly, and the third is in the next one.
  const sl::V2 a = offset(1.0 / 12 + 0.001), b = offset(2.0 / 12 - 0.001), c = offset(2.0 / 12 + 0.001);
  EXPECT_EQ(a.x, b.x);
  EXPECT_EQ(a.y, b.y);
  EXPECT_TRUE(a.x != c.x || a.y != c.y) << "a new offset each twelfth of a second";
  for (sl::V2 p : {a, c}) {
    EXPECT_LE(std::fabs(p.x), limit);
    EXPECT_LE(std::fabs(p.y), limit);
  }
  // An amount of 0 counts as set and beats the kit's figure boil of 1. The default must therefore
  // be something other than 0, as the kit's boil was in force until here.
  w.lookFillBoil = 0;  // the film's own amount comes first
  EXPECT_EQ(offset(0.5).x, 0);
  sl::renderState().strokeScale = 0;

  sl::World soft = oneLayer();
  soft.kit.fillMode = 2;
  soft.kit.fillSoft = 1;
  soft.kit.lineGaps = 0.5;
  sl::DPart ink = rectPart("ink", 0, 0, 10, 10);
  ink.fill = "ink";
  PaintFrame f(soft, 0);
  paint(f, part);
  paint(f, ink);
  // Taken after both parts are painted, as another paint into f could move the ops this refers to.
  const sl::DrawOp& shaded = *fillOf(f, part);
  EXPECT_EQ(shaded.paint, sl::kPaintRadial);
  // The centre lies 0.36 of the width and 0.3 of the height into the 100 by 50 part. The radius is
  // 0.8 of its diagonal, about 89.4, so gradTo.x is about 125.4.
  EXPECT_NEAR(shaded.gradFrom.x, 36, 1e-9);
  EXPECT_NEAR(shaded.gradFrom.y, 15, 1e-9);
  EXPECT_NEAR(shaded.gradTo.x, 36 + 0.8 * std::hypot(100, 50), 1e-9);
  const sl::RGBA base = sl::resolveRoleColor(soft, "neutral", "body", false);
  // The centre goes a fifth of the way to white. The edge goes 0.6 of the way to 0.36 of the base
  // colour, which leaves 0.616 of it.
  EXPECT_NEAR(shaded.color.r, base.r + (1 - base.r) * 0.2, 1e-6);
  EXPECT_NEAR(shaded.color2.g, base.g + (base.g * 0.36 - base.g) * 0.6, 1e-6);
  EXPECT_EQ(fillOf(f, ink)->paint, sl::kPaintSolid) << "ink is never shaded";
  const sl::DrawOp& gapped = *outlineOf(f, part);
  EXPECT_NEAR(gapped.dashOn, 125, 1e-9);
  EXPECT_NEAR(gapped.dashOff, 5, 1e-9);
}

TEST(DrawingParts, SpinTiltAndDrawOn) {
  const sl::World w = oneLayer();
  sl::DPart wheel = rectPart("wheel", 0, 0, 100, 100);
  wheel.spin = 90;
  wheel.pivot = {50, 50};
  wheel.children.push_back(rectPart("wheel/spoke", 90, 45, 10, 10));
  PaintFrame f(w, 1);
  paint(f, wheel);
  // 90 degrees a second for 1 s about (50, 50) carries the point 50 to the right of the pivot to
  // 50 below it in y-down terms: (50, 100).
  const sl::V2 p = fillOf(f, wheel)->xf.apply({100, 50});
  EXPECT_NEAR(p.x, 50, 1e-9);
  EXPECT_NEAR(p.y, 100, 1e-9);
  const sl::V2 q = fillOf(f, wheel.children[0])->xf.apply({100, 50});
  EXPECT_NEAR(q.x, 50, 1e-9) << "children turn with their parent";
  wheel.tilt = 0.5;
  PaintFrame tilted(w, 1);
  paint(tilted, wheel);
  // The tilt halves the height after the turn: 50 below the pivot becomes 25, so y is 75. Squashed
  // before the turn, the point would be level with the pivot and still end at 100.
  EXPECT_NEAR(fillOf(tilted, wheel)->xf.apply({100, 50}).y, 75, 1e-9);

  const sl::DPart square = rectPart("square", 0, 0, 80, 80);
  const struct {
    // The outline is 4 * 80 = 320 long, and the dash covers the share of it given by progress:
    // 0.45 gives 144. The fills fit (progress - 0.45) / 0.55, so 0.725 gives 0.5. At 0 the dash is
    // 0.001 and not 0.
    double progress, fill, dash;
  } cases[] = {{0.45, 0, 0.45 * 320}, {0.725, 0.5, 0.725 * 320}, {0, 0, 0.001}};
  for (const auto& c : cases) {
    PaintFrame g(w, 1);
    g.states[0].appearHow = "draw";
    g.states[0].appear = 0.5;
    paint(g, square, {}, {}, c.progress);
    EXPECT_NEAR(fillOf(g, square)->opacity, c.fill, 1e-9) << c.progress;
    EXPECT_NEAR(outlineOf(g, square)->dashOn, c.dash, 1e-6) << c.progress;
    // 650 is 2 * 320 + 10, longer than the whole outline, so the dash cannot start again further
    // along.
    EXPECT_NEAR(outlineOf(g, square)->dashOff, 650, 1e-6);
  }
}

TEST(DrawingParts, ScribbleOver) {
  sl::World w = oneLayer();
  w.kit.drawing.on = true;
  sl::DPart part = rectPart("p", 0, 0, 140, 70);
  // A level line has no height and so no area to scribble in, but it still yields a fill and an
  // outline op.
  sl::DPart flat;
  flat.name = "flat";
  auto line = std::make_shared<sl::Path>();
  line->moveTo(0, 0);
  line->lineTo(100, 0);
  flat.path = line;
  const sl::Affine m = sl::Affine::translation(20, 30);
  // Paints both parts with a scribbled recolour of the whole layer that starts at 1 s. The ops are
  // copied out because the frame ends with the call. Without a scribble there are four, a fill and
  // an outline for each part.
  auto scribbleOf = [&](double t, double duration) -> std::vector<sl::DrawOp> {
    PaintFrame f(w, t);
    f.states[0].recolor[""] = {"", "blue", 1, duration, true};
    paint(f, part, {}, m);
    paint(f, flat, {}, m);
    return f.list.ops;
  };
  EXPECT_EQ(scribbleOf(0.9, 0).size(), 4u) << "nothing before the start";
  const std::vector<sl::DrawOp> ops = scribbleOf(1, 0);
  ASSERT_EQ(ops.size(), 5u) << "fill, scribble, outline; the flat part scribbles nothing";
  // The scribble sits between the part's fill and its outline, so the outline is drawn over it.
  const sl::DrawOp& s = ops[1];
  EXPECT_TRUE(s.stroke && s.markBody);
  EXPECT_EQ(s.clipPath, part.path);
  // The clip carries the part's transform as well as its path; without the shift of 20 it would
  // cut the scribble in the wrong place.
  EXPECT_EQ(s.clipXf.e, 20);
  EXPECT_NEAR(s.width, 0.95 * 140 / 14, 1e-12);
  // 0.35 + 0.65 * 0.8 is 0.87, so the opacity is 0.522.
  EXPECT_NEAR(s.opacity, 0.6 * (0.35 + 0.65 * 0.8), 1e-12) << "0.6, lightened as a scribble without a line medium";
  expectColor(s.color, sl::resolveRoleColor(w, "blue", "shade", true), "scribble colour");
  EXPECT_NEAR(s.dashOn, 0.001, 1e-12) << "a dot at its start";
  expectColor(ops[0].color, sl::resolveRoleColor(w, "neutral", "body", false), "the fill keeps its colour");
  EXPECT_EQ(scribbleOf(1.05, 0)[1].dashOn, 0) << "fully drawn after the 0.05 s floor";
  // (2 - 1) / 2 is half drawn, so dashOn / 0.5 is the scribble's full length and the gap is twice
  // that plus 10, the same rule as in the draw-on test. The op is copied because the returned list
  // is gone after this line.
  const sl::DrawOp halfway = scribbleOf(2, 2)[1];
  EXPECT_GT(halfway.dashOn, 100);
  EXPECT_NEAR(halfway.dashOff, 2 * (halfway.dashOn / 0.5) + 10, 1e-6);

  w.kit.drawing.on = false;
  EXPECT_EQ(scribbleOf(2, 0).size(), 4u) << "only hand-drawn films scribble";
}

TEST(DrawingParts, ScribbleCacheAcrossThreads) {
  auto path = sl::rectanglePath(0, 0, 200, 120);
  // The count keeps running across tests, so differences from this value are checked and not
  // totals.
  const long before = sl::scribblePathsBuilt();
  std::vector<std::thread> threads;
  // Sized before the threads start, and each thread writes its own slot, so no lock is needed. The
  // slots are read after the join.
  std::vector<std::shared_ptr<const sl::Path>> seen(8);
  for (int i = 0; i < 8; ++i) {
    // i is captured by value because the loop goes on changing it. The rest may be held by
    // reference, as the threads are joined before those variables end.
    threads.emplace_back([&, i] {
      std::shared_ptr<const sl::Path> first;
      for (int k = 0; k < 200; ++k) {
        auto p = sl::scribblePathFor(path);
        if (!first) first = p;
        if (p != first) return;  // seen[i] stays empty
      }
      seen[std::size_t(i)] = first;
    });
  }
  for (auto& t : threads) t.join();
  for (const auto& p : seen) {
    ASSERT_TRUE(p);
    EXPECT_EQ(p, seen[0]) << "every thread is handed the one stored path";
  }
  EXPECT_GT(seen[0]->points.size(), 10u);
  // Threads that find nothing stored may build at the same time, so up to one build for each of
  // the eight is allowed, though a single result is handed out.
  EXPECT_LE(sl::scribblePathsBuilt() - before, 8);

  // A stored path whose source has gone is never handed to a new path, even
  // one allocated at the same address.
  const std::shared_ptr<const sl::Path> old = seen[0];
  path.reset();
  const long built = sl::scribblePathsBuilt();
  auto other = sl::rectanglePath(0, 0, 10, 10);
  const auto fresh = sl::scribblePathFor(other);
  // One thread is running now, so the count is exact: one build for the new source, and none for
  // the second request.
  EXPECT_EQ(sl::scribblePathsBuilt(), built + 1);
  EXPECT_NE(fresh, old);
  EXPECT_EQ(sl::scribblePathFor(other), fresh);
  EXPECT_EQ(sl::scribblePathsBuilt(), built + 1);
  // A null source gives a null path.
  EXPECT_FALSE(sl::scribblePathFor(nullptr));
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
