// Line boil and restate of a layer's ops, and the cache of jittered paths.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "film/document/world.h"
#include "film/frames/draw_list.h"
#include "film/frames/layer_paint_hooks.h"
#include "film/frames/layer_painter.h"
#include "film/frames/layer_state.h"
#include "film/frames/line_boil.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

// Eight points from (0, 0) to (70, 10), y switching between 0 and 10. The seven slanted segments
// add up to about 99 units, long enough for the restate tests below to get a second stroke.
std::shared_ptr<const sl::Path> zigzag() {
  auto p = std::make_shared<sl::Path>();
  p->moveTo(0, 0);
  for (int i = 1; i < 8; ++i) p->lineTo(i * 10, (i % 2) * 10);
  return p;
}

// Each call builds a new path object, so two ops from here have equal points but different path
// pointers. Tests that compare pointers must therefore keep one op and pass copies of it, which
// share its path.
sl::DrawOp strokeOp() {
  sl::DrawOp op;
  op.path = zigzag();
  op.stroke = true;
  op.width = 4;
  return op;
}

// The ops after the boil step of layer 0 at t.
std::vector<sl::DrawOp> boil(sl::World& w, double t, std::vector<sl::DrawOp> ops, bool figure = false) {
  // The boil step edits this list in place, replacing paths and adding restated strokes, so the
  // result is read back from it after the call.
  sl::DrawList list;
  list.ops = std::move(ops);
  std::vector<sl::LayerState> states;
  sl::PaintContext context{w, t, list, states};
  context.figure = figure;
  std::vector<sl::Affine> transforms(w.layers.size());
  sl::LayerPaintInputs in{w, context, transforms, w.kit, 0, t, list};
  sl::applyLineBoil(in, 0, 0);
  return list.ops;
}

// The layer has no text, since a layer with text is left out of the boil altogether.
sl::World oneLayer() {
  sl::World w;
  sl::Layer l;
  l.id = "a";
  l.draw = "box";
  w.layers.push_back(l);
  w.fps = 24;
  return w;
}

// Compares exactly, with no tolerance, so even a tiny jitter counts as a change. Sizes are checked
// first so that the loop can index both paths. Verbs are not compared.
bool samePoints(const sl::Path& a, const sl::Path& b) {
  if (a.points.size() != b.points.size()) return false;
  for (std::size_t i = 0; i < a.points.size(); ++i)
    if (a.points[i].x != b.points[i].x || a.points[i].y != b.points[i].y) return false;
  return true;
}

TEST(LineBoil, ChangesEveryFewFramesOnly) {
  sl::World w = oneLayer();
  w.kit.lineBoil = 1;
  w.kit.boilScenery = true;
  w.kit.boilEvery = 3;
  const sl::DrawOp op = strokeOp();
  // At 24 fps, 3 frames last 0.125 s. Times 0.1 and 0.12 are frames 2.4 and 2.88, still in the
  // first hold, while 0.125 is exactly frame 3 and starts the next.
  const auto a = boil(w, 0.1, {op});
  const auto b = boil(w, 0.12, {op});
  const auto c = boil(w, 0.125, {op});
  ASSERT_EQ(a.size(), 1u);
  EXPECT_FALSE(samePoints(*a[0].path, *op.path));
  EXPECT_TRUE(samePoints(*a[0].path, *b[0].path));
  EXPECT_FALSE(samePoints(*a[0].path, *c[0].path));
}

TEST(LineBoil, PencilWobbleBoilsFiguresAndRestatesLongStrokes) {
  sl::World w = oneLayer();
  w.kit.pencilWobble = 1;
  const sl::DrawOp op = strokeOp();
  // Scenery: not jittered, but gone over again.
  const auto scenery = boil(w, 0.5, {op});
  ASSERT_EQ(scenery.size(), 2u);
  // Pointer equality: the first stroke keeps the very path it came with, and only the added one is
  // jittered.
  EXPECT_EQ(scenery[0].path, op.path);
  EXPECT_NEAR(scenery[1].opacity, 0.42, 1e-12);
  // 0.55 of the stroke's width of 4.
  EXPECT_NEAR(scenery[1].width, 2.2, 1e-12);
  EXPECT_FALSE(samePoints(*scenery[1].path, *op.path));
  // A figure boils.
  const auto figure = boil(w, 0.5, {op}, true);
  ASSERT_EQ(figure.size(), 2u);
  EXPECT_FALSE(samePoints(*figure[0].path, *op.path));
  // A stroke being drawn on without its own seed, a thin one, or a short one: no restate.
  sl::DrawOp dashed = op;
  dashed.dashOn = 5;
  sl::DrawOp thin = op;
  thin.width = 1;
  sl::DrawOp shortOne = op;
  auto p = std::make_shared<sl::Path>();
  p->moveTo(0, 0);
  // A straight 50 units, about half the zigzag's length, at the same width of 4, so length alone
  // rules it out.
  p->lineTo(50, 0);
  shortOne.path = p;
  EXPECT_EQ(boil(w, 0.5, {dashed}).size(), 1u);
  EXPECT_EQ(boil(w, 0.5, {thin}).size(), 1u);
  EXPECT_EQ(boil(w, 0.5, {shortOne}).size(), 1u);
  // The dash is unchanged; the seed alone brings the second stroke back.
  dashed.seed = 12;
  EXPECT_EQ(boil(w, 0.5, {dashed}).size(), 2u);
}

TEST(LineBoil, TextLetteringAndGlowNeverBoil) {
  sl::World w = oneLayer();
  w.kit.lineBoil = 2;
  w.kit.boilScenery = true;
  w.kit.restate = 1;
  // Each op differs from a plain stroke in one property, so each exclusion is tested by itself. A
  // size of 3 afterwards also shows that none was restated, although restate is on.
  sl::DrawOp glyph = strokeOp(), glow = strokeOp(), hand = strokeOp();
  glyph.glyph = true;
  glow.blend = sl::kBlendScreen;
  hand.paintClass = sl::kPaintHand;
  const auto kept = boil(w, 0.5, {glyph, glow, hand});
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_EQ(kept[0].path, glyph.path);
  EXPECT_EQ(kept[1].path, glow.path);
  EXPECT_EQ(kept[2].path, hand.path);
  // Now the layer itself carries text, which keeps even a plain stroke from boiling.
  w.layers[0].text = "hello";
  const sl::DrawOp op = strokeOp();
  const auto text = boil(w, 0.5, {op});
  ASSERT_EQ(text.size(), 1u);
  EXPECT_EQ(text[0].path, op.path);
}

TEST(LineBoil, CachedPathEqualsAFreshOne) {
  const sl::DrawOp op = strokeOp();
  const auto first = sl::boiledPath(1, op, 1.5, 77);
  const auto again = sl::boiledPath(1, op, 1.5, 77);
  // Compares the pointers, so a rebuilt path with equal points would fail here.
  EXPECT_EQ(first, again);  // from the cache
  sl::DrawOp copy = op;
  copy.path = std::make_shared<sl::Path>(*op.path);  // same points, another path: built afresh
  const auto fresh = sl::boiledPath(1, copy, 1.5, 77);
  EXPECT_NE(fresh, first);
  EXPECT_TRUE(samePoints(*fresh, *first));
  // The jitter stays within the amplitude, measured on screen.
  sl::DrawOp zoomed = op;
  zoomed.xf = sl::Affine::scaling(2, 2);
  const auto small = sl::boiledPath(1, zoomed, 1.5, 77);
  for (std::size_t i = 0; i < small->points.size(); ++i) {
    // At scale 2 a shift of 0.75 in path units covers 1.5 on screen, so the bound is the amplitude
    // divided by the scale.
    EXPECT_LE(std::abs(small->points[i].x - op.path->points[i].x), 0.75 + 1e-9);
    EXPECT_LE(std::abs(first->points[i].x - op.path->points[i].x), 1.5 + 1e-9);
  }
}

TEST(LineBoil, AFreedPathNeverReturnsItsJitter) {
  // Many short-lived paths: entries whose paths are gone are swept, and a
  // reused address is built afresh from its own points.
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 5000; ++i) {
      sl::DrawOp op = strokeOp();
      auto p = std::make_shared<sl::Path>(*op.path);
      // The first point carries the round's number, so a jitter kept from another path shows up as
      // a wrong x. Both op and p die at the end of each pass, which lets the allocator hand the
      // same address out again.
      p->points[0].x = double(i);
      op.path = p;
      const auto boiled = sl::boiledPath(1, op, 1, 5);
      EXPECT_NEAR(boiled->points[0].x, double(i), 1.0 + 1e-9) << i;
      // Stops at the first wrong path instead of reporting thousands of failures.
      if (std::abs(boiled->points[0].x - double(i)) > 1.0 + 1e-9) return;
    }
  }
  EXPECT_LT(sl::boilCacheSize(), 20000u);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
