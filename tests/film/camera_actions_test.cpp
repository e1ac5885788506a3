// The camera's effects over a finished frame: the view change that keeps
// screen-fixed ops in place, shakes and punches (alone, overlapping, ending),
// the transitions' windows and covers (push and whip streaks, fade, iris,
// zoom-through into a layer or the middle) and their lengths.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "deduv/maths.h"
#include "film/document/world.h"
#include "film/frames/camera_actions.h"
#include "film/frames/film_camera.h"
#include "film/frames/pass_hooks.h"
#include "frames_fixture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using filmtest::addAction;
using filmtest::addLayer;

constexpr int kW = 1920, kH = 1080;

// A list with one content op and one screen-fixed op under a camera view.
sl::DrawList frameList() {
  sl::DrawList list;
  list.view = sl::Affine::translation(100, 50) * sl::Affine::scaling(2, 2);
  auto path = std::make_shared<sl::Path>();
  path->addRect(0, 0, 10, 10);
  sl::DrawOp content;
  content.path = path;
  content.feather = 1;
  list.ops.push_back(content);
  sl::DrawOp fixed;
  fixed.path = path;
  fixed.xf = list.view.inverse();
  fixed.paintClass = sl::kPaintScreenFixed;
  list.ops.push_back(fixed);
  return list;
}

// Where an op's path point lands in output pixels.
sl::V2 onScreen(const sl::DrawList& list, const sl::DrawOp& op, sl::V2 p) { return list.view.apply(op.xf.apply(p)); }

// The zoom and shift camera actions put on a list that had the identity view.
struct Shake {
  double zoom, sx, sy;
};
Shake shakeAt(const sl::World& film, double t) {
  sl::DrawList list;
  sl::applyCameraActions(film, t, kW, kH, list);
  // view = T(c + s) S(z) T(-c): z is the scale, the middle moves by s.
  const sl::V2 middle = list.view.apply({kW / 2.0, kH / 2.0});
  return {list.view.a, middle.x - kW / 2.0, middle.y - kH / 2.0};
}

TEST(ShakeView, ZoomsAboutACentreAndKeepsScreenFixedOps) {
  sl::DrawList list = frameList();
  const sl::V2 fixedBefore = onScreen(list, list.ops[1], {10, 10});
  const sl::V2 contentBefore = onScreen(list, list.ops[0], {10, 10});
  list.shakeView(1.5, 200, 100, 7, -3);
  EXPECT_NEAR(list.view.a, 3, 1e-12);
  const sl::V2 fixedAfter = onScreen(list, list.ops[1], {10, 10});
  EXPECT_NEAR(fixedAfter.x, fixedBefore.x, 1e-9) << "screen-fixed ops stay where they were";
  EXPECT_NEAR(fixedAfter.y, fixedBefore.y, 1e-9);
  const sl::V2 contentAfter = onScreen(list, list.ops[0], {10, 10});
  EXPECT_NEAR(contentAfter.x, 200 + 7 + 1.5 * (contentBefore.x - 200), 1e-9) << "content zooms about the centre";
  EXPECT_NEAR(contentAfter.y, 100 - 3 + 1.5 * (contentBefore.y - 100), 1e-9);
  EXPECT_EQ(list.ops[0].xf.a, 1) << "content ops keep their own transform";
}

TEST(CameraActions, ShakeDefaults) {
  sl::World w;
  addAction(w, "shake", "", 1);
  double biggest = 0;
  for (double e = 0; e < 0.45; e += 0.001) {
    const Shake s = shakeAt(w, 1 + e);
    biggest = std::max({biggest, std::fabs(s.sx), std::fabs(s.sy)});
    EXPECT_NEAR(s.zoom, 1 + 11 * 2.2 / 1080, 1e-12) << e;
    const double envelope = std::exp(-3.2 * e / 0.45) * 11 * (1 - e / 0.45);
    EXPECT_NEAR(s.sx, std::sin(13 * 2 * M_PI * e) * envelope, 1e-9) << e;
    EXPECT_NEAR(s.sy, std::cos(17 * 2 * M_PI * e + 1) * envelope, 1e-9) << e;
  }
  EXPECT_LE(biggest, 11);
  EXPECT_GT(biggest, 9) << "up to 11 pixels in a 1080-line frame";
  for (const double t : {0.99, 1.4501, 1.5, 3.0}) {
    const Shake s = shakeAt(w, t);
    EXPECT_EQ(s.zoom, 1) << t;
    EXPECT_EQ(s.sx, 0) << t;
  }
  // A smaller frame shakes by less; an amount of 0 not at all.
  sl::DrawList small;
  sl::applyCameraActions(w, 1.1, 960, 540, small);
  EXPECT_NEAR(small.view.a, 1 + 5.5 * 2.2 / 540, 1e-12);
  w.actions[0].amount = 0;
  EXPECT_EQ(shakeAt(w, 1.1).zoom, 1);
}

TEST(CameraActions, PunchesAndOverlaps) {
  sl::World one;
  addAction(one, "punch", "", 2);
  struct Case {
    double t, zoom;
  };
  const Case cases[] = {{2, 1}, {2.035, 1.06}, {2.07, 1.12}, {2.07 + 0.24, 1 + 0.12 * std::pow(0.5, 1.6)}, {2.55, 1}};
  for (const Case& c : cases) EXPECT_NEAR(shakeAt(one, c.t).zoom, c.zoom, 1e-9) << c.t;
  EXPECT_EQ(shakeAt(one, 2.2).sx, 0) << "a punch does not move the frame";

  sl::World two = one;
  addAction(two, "punch", "", 2.07).amount = 0.3;
  addAction(two, "wave", "a", 2.07);  // other verbs are passed over
  EXPECT_NEAR(shakeAt(two, 2.14).zoom, (1 + 0.12 * std::pow(1 - 0.07 / 0.48, 1.6)) * 1.3, 1e-9)
      << "overlapping punches multiply";

  // A shake's zoom is the largest, punches multiply on top in order.
  sl::World both;
  addAction(both, "shake", "", 0);
  addAction(both, "shake", "", 0).amount = 1;
  addAction(both, "punch", "", 0.1);
  EXPECT_NEAR(shakeAt(both, 0.17).zoom, (1 + 22 * 2.2 / 1080) * 1.12, 1e-9);
}

// A film whose second shot enters with enter, framed to the right of the first.
sl::World twoShots(const std::string& enter) {
  sl::World w;
  w.stageRight = 6000;
  w.stageBottom = 4000;
  w.captionsMode = 0;
  w.kit.cameraDrift = 0;
  w.duration = 10;
  for (int i = 0; i < 2; ++i) {
    sl::Shot s;
    s.start = i * 4;
    s.areaGiven = true;
    s.areaLeft = 1000 + 2000 * i;
    s.areaTop = 1500;
    s.areaRight = s.areaLeft + 1600;
    s.areaBottom = 2400;
    s.index = i;
    w.shots.push_back(s);
  }
  w.shots[1].enter = enter;
  return w;
}

std::size_t addedOps(const sl::World& w, double t, sl::DrawList& list) {
  const std::size_t before = list.ops.size();
  sl::applyCameraActions(w, t, kW, kH, list);
  return list.ops.size() - before;
}

TEST(Transitions, PushAndWhipStreaks) {
  for (const std::string enter : {"push", "whip"}) {
    const sl::World w = twoShots(enter);
    const double d = sl::transitionLength(w.shots[1]);
    // Both ends excluded (a length that adds up exactly).
    sl::World exact = w;
    exact.shots[1].enterFor = 0.5;
    sl::DrawList ends = frameList();
    EXPECT_EQ(addedOps(exact, 4, ends), 0u) << enter << ": nothing at the start";
    EXPECT_EQ(addedOps(exact, 4.5, ends), 0u) << enter << ": nothing at the end";
    EXPECT_EQ(ends.ops[0].feather, 1);

    sl::DrawList mid = frameList();
    ASSERT_EQ(addedOps(w, 4 + d / 2, mid), 1u) << enter;
    const sl::DrawOp& op = mid.ops.back();
    const bool whip = enter == "whip";
    EXPECT_TRUE(op.stroke);
    EXPECT_EQ(op.paintClass, sl::kPaintScreenFixed);
    EXPECT_EQ(op.tag, -1);
    EXPECT_NEAR(op.opacity, 0.34, 1e-12);
    EXPECT_NEAR(op.width, whip ? 5 : 3.5, 1e-12) << "output pixels";
    EXPECT_EQ(op.path->verbs.size(), whip ? 44u : 28u);
    // The camera moves right: every streak is level and trails to the left.
    const std::vector<sl::V2>& pts = op.path->points;
    for (std::size_t k = 0; k + 1 < pts.size(); k += 2) {
      const sl::V2 a = onScreen(mid, op, pts[k]), b = onScreen(mid, op, pts[k + 1]);
      EXPECT_NEAR(a.y, b.y, 1e-6) << enter << " streak " << k / 2;
      EXPECT_LT(b.x, a.x) << enter << " streak " << k / 2;
    }
    EXPECT_NEAR(mid.ops[0].feather, whip ? 16 : 1, 1e-12) << "a whip blurs the picture";
    EXPECT_EQ(mid.ops[1].feather, 0) << "but not the screen-fixed ops";

    // The same frame again, under another camera: the same streaks on screen.
    sl::DrawList again;
    again.view = sl::Affine::scaling(0.25, 0.25);
    sl::applyCameraActions(w, 4 + d / 2, kW, kH, again);
    const sl::DrawOp& op2 = again.ops.back();
    ASSERT_EQ(op2.path->points.size(), pts.size());
    for (std::size_t k = 0; k < pts.size(); ++k) {
      const sl::V2 a = onScreen(mid, op, pts[k]), b = onScreen(again, op2, op2.path->points[k]);
      EXPECT_NEAR(a.x, b.x, 1e-6);
      EXPECT_NEAR(a.y, b.y, 1e-6);
    }
  }
  // A camera moving down: the streaks stand upright and trail upwards.
  sl::World down = twoShots("push");
  down.shots[1].areaLeft = down.shots[0].areaLeft;
  down.shots[1].areaRight = down.shots[0].areaRight;
  down.shots[1].areaTop += 1200;
  down.shots[1].areaBottom += 1200;
  sl::DrawList upright;
  sl::applyCameraActions(down, 4.2, kW, kH, upright);
  const std::vector<sl::V2>& up = upright.ops.back().path->points;
  for (std::size_t k = 0; k + 1 < up.size(); k += 2) {
    const sl::V2 a = onScreen(upright, upright.ops.back(), up[k]);
    const sl::V2 b = onScreen(upright, upright.ops.back(), up[k + 1]);
    EXPECT_NEAR(a.x, b.x, 1e-6) << "streak " << k / 2;
    EXPECT_LT(b.y, a.y) << "streak " << k / 2;
  }

  // Another shot index scatters them differently.
  sl::World other = twoShots("push");
  other.shots[1].index = 7;
  sl::DrawList a, b;
  sl::applyCameraActions(twoShots("push"), 4.2, kW, kH, a);
  sl::applyCameraActions(other, 4.2, kW, kH, b);
  EXPECT_NE(a.ops.back().path->points[0].y, b.ops.back().path->points[0].y);
}

TEST(Transitions, FadeCoversTheCut) {
  sl::World w = twoShots("fade");
  w.kit.backgroundTop = {0.1f, 0.1f, 0.1f, 1};
  struct Case {
    double t;
    double alpha;  // < 0: nothing drawn
  };
  const Case cases[] = {{3.7 - 1e-9, -1}, {3.85, deduv::easeInOutCubic(0.5)}, {4, 1}, {4.15, deduv::easeInOutCubic(0.5)},
                        {4.3 + 1e-9, -1}};
  for (const Case& c : cases) {
    sl::DrawList list = frameList();
    const std::size_t n = addedOps(w, c.t, list);
    if (c.alpha < 0) {
      EXPECT_EQ(n, 0u) << c.t;
      continue;
    }
    ASSERT_EQ(n, 1u) << c.t;
    const sl::DrawOp& op = list.ops.back();
    EXPECT_NEAR(op.opacity, c.alpha, 1e-9) << c.t;
    EXPECT_EQ(op.paintClass, sl::kPaintScreenFixed);
    EXPECT_FALSE(op.evenOdd);
    EXPECT_FLOAT_EQ(op.color.r, 0.06f) << "dark paper: a deep ink";
    const sl::PathBounds b = op.path->bounds();
    EXPECT_EQ(b.minX, -2);
    EXPECT_EQ(b.maxX, kW + 2);
    EXPECT_EQ(b.maxY, kH + 2);
  }
  // On light paper the cover is halfway to the deduv colour.
  w.kit.backgroundTop = {1, 1, 1, 1};
  w.kit.deduv = {0.8f, 0.6f, 0.4f, 0.5f};
  const sl::RGBA c = sl::transitionColor(w);
  EXPECT_FLOAT_EQ(c.g, 0.8f);
  EXPECT_FLOAT_EQ(c.a, 0.75f);
  // The first shot never transitions.
  w.shots[0].enter = "fade";
  sl::DrawList first;
  EXPECT_EQ(addedOps(w, 0, first), 0u);
}

TEST(Transitions, IrisClosesAndRings) {
  sl::World w = twoShots("iris");
  w.kit.backgroundTop = {1, 1, 1, 1};
  w.kit.pencilWobble = 1.2;
  w.kit.pencilVary = 0.4;
  const double full = std::hypot(1920.0, 1080.0) * 0.6;
  // Closed at the cut and wherever the radius is half a pixel or less.
  double closedFrom = 0;
  for (double t = 3.6; t <= 4; t += 0.0005)
    if (full * (1 - deduv::easeInOutCubic(2 * (t - 3.6) / 0.8)) <= 0.5) {
      closedFrom = t;
      break;
    }
  for (const double t : {4.0, closedFrom}) {
    sl::DrawList list;
    ASSERT_EQ(addedOps(w, t, list), 1u) << t << ": the cover only, no ring";
    EXPECT_EQ(list.ops[0].path->verbs.size(), 5u) << t << ": the frame rectangle, no opening";
    EXPECT_EQ(list.ops[0].opacity, 1);
  }
  sl::DrawList open;
  ASSERT_EQ(addedOps(w, 3.8, open), 2u);
  const sl::DrawOp& cover = open.ops[0];
  EXPECT_TRUE(cover.evenOdd) << "the circle is the opening";
  const sl::PathBounds hole = cover.path->bounds();
  EXPECT_EQ(hole.minX, -2);
  const sl::DrawOp& ring = open.ops[1];
  EXPECT_TRUE(ring.stroke);
  EXPECT_NEAR(ring.opacity, 0.85, 1e-12);
  EXPECT_NEAR(ring.width, 3, 1e-12);
  EXPECT_FLOAT_EQ(ring.pen, 1.2f);
  EXPECT_FLOAT_EQ(ring.penB, 0.4f);
  const sl::PathBounds r = ring.path->bounds();
  const double radius = full * (1 - deduv::easeInOutCubic(0.5));
  EXPECT_NEAR((r.maxX - r.minX) / 2, radius, 1e-6);
  EXPECT_NEAR((r.minY + r.maxY) / 2, 540, 1e-6) << "captions off: the frame's middle";

  // A caption band lifts the opening; dark paper has no ring.
  w.captionsMode = 1;
  w.kit.backgroundTop = {0.2f, 0.2f, 0.2f, 1};
  sl::DrawList dark;
  ASSERT_EQ(addedOps(w, 3.8, dark), 1u);
  sl::Path circleOnly;
  circleOnly.verbs.assign(dark.ops[0].path->verbs.begin() + 5, dark.ops[0].path->verbs.end());
  circleOnly.points.assign(dark.ops[0].path->points.begin() + 4, dark.ops[0].path->points.end());
  const sl::PathBounds c = circleOnly.bounds();
  EXPECT_NEAR((c.minY + c.maxY) / 2, (1 - sl::captionBandHeight(w) / 2) * 540, 1e-6);
}

TEST(Transitions, ZoomThroughDivesIntoTheLayer) {
  sl::World w = twoShots("zoom-through");
  addLayer(w, "door");
  w.shots[1].through = "door.knob";
  w.kit.backgroundTop = {0.2f, 0.4f, 0.6f, 1};
  // Deepest at the cut: 7 times, the door's middle carried to the frame's middle.
  sl::DrawList list = frameList();
  list.layerBoxes.assign(1, sl::LayerBox{100, 100, 300, 200, true});
  const sl::V2 door = list.view.apply({200, 150});
  const double t = 4 - 1e-9;
  addedOps(w, t, list);
  EXPECT_NEAR(list.view.a, 2 * 7, 1e-6);
  const sl::V2 now = list.view.apply({200, 150});
  EXPECT_NEAR(now.x, 960, 1e-4);
  EXPECT_NEAR(now.y, 540, 1e-4);
  EXPECT_NE(door.x, 960);
  const sl::DrawOp& flash = list.ops.back();
  EXPECT_NEAR(flash.opacity, 0.9, 1e-6);
  EXPECT_FLOAT_EQ(flash.color.r, 0.2f + 0.8f * 0.75f);
  EXPECT_FLOAT_EQ(flash.color.a, 1);
  const sl::V2 kept = onScreen(list, list.ops[1], {10, 10});
  EXPECT_NEAR(kept.x, 10, 1e-6) << "screen-fixed ops stay";
  EXPECT_NEAR(kept.y, 10, 1e-6);

  // The door not drawn in this frame: into the middle.
  sl::DrawList hidden = frameList();
  hidden.layerBoxes.assign(1, sl::LayerBox{100, 100, 300, 200, false});
  addedOps(w, 3.8, hidden);
  const double cover = 0.5;
  EXPECT_NEAR(hidden.view.a, 2 * std::exp(std::log(7.0) * cover * cover), 1e-9);
  const sl::V2 middle = frameList().view.inverse().apply({960, 540});
  const sl::V2 m = hidden.view.apply(middle);
  EXPECT_NEAR(m.x, 960, 1e-6);
  EXPECT_NEAR(m.y, 540, 1e-6);

  // Second half: a plain zoom about the middle that eases back.
  sl::DrawList after = frameList();
  addedOps(w, 4.2, after);
  EXPECT_NEAR(after.view.a, 2 * (1 + 0.7 * 0.25), 1e-9);
  EXPECT_NEAR(after.ops.back().opacity, std::pow(0.5, 2.2) * 0.9, 1e-9);
  sl::DrawList gone = frameList();
  EXPECT_EQ(addedOps(w, 4.4, gone), 0u);
  EXPECT_EQ(gone.view.a, 2);
}

TEST(Transitions, LengthsAndWordsWithoutCover) {
  struct Case {
    const char* enter;
    double enterFor, want;
  };
  const Case cases[] = {{"push", -1, 0.55}, {"whip", -1, 0.3},   {"iris", -1, 0.8},      {"fade", -1, 0.6},
                        {"zoom-through", -1, 0.8}, {"page-turn", -1, 0.9}, {"wipe", -1, 0.5}, {"fade", 2, 2},
                        {"push", 0, 0.55}};
  for (const Case& c : cases) {
    sl::Shot s;
    s.enter = c.enter;
    s.enterFor = c.enterFor;
    EXPECT_EQ(sl::transitionLength(s), c.want) << c.enter << " " << c.enterFor;
  }
  // A page turn is not a camera transition; an unknown word draws nothing.
  for (const char* enter : {"page-turn", "wipe"}) {
    sl::DrawList list;
    EXPECT_EQ(addedOps(twoShots(enter), 4, list), 0u) << enter;
    EXPECT_EQ(list.view.a, 1) << enter;
  }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
