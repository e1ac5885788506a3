// The layer painter: its gate, opacity through parents, quarter-octave line
// scales, the layer box, the tint fade behind the page, the magnifier, bake
// keys and deduv placement, and what component layers are called with.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "film/document/world.h"
#include "film/frames/frame_hooks.h"
#include "film/frames/layer_painter.h"
#include "film/frames/layer_state.h"
#include "painter_fixture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using filmtest::addAction;
using filmtest::addLayer;
using filmtest::PaintFrame;

// Layers are named l0, l1 and so on, with the number equal to the index and so to the tag of their
// ops. They share one drawing and the same default place and size, so a test changes just the
// fields it is about.
sl::World squares(int count) {
  sl::World w;
  filmtest::paintRoles(w);
  w.drawings["sq"] = filmtest::squareDrawing("sq");
  for (int i = 0; i < count; ++i) addLayer(w, std::string("l").append(std::to_string(i))).draw = "sq";
  return w;
}

// 32-bit FNV-1a, worked out here apart from the painter so the texture offsets can be checked
// against it. Bytes are widened as signed: 0xE9 is mixed in as 0xFFFFFFE9, unlike the usual
// unsigned form. The cast to signed char keeps this the same where plain char is unsigned. For
// ASCII ids such as "l0" the two forms agree.
std::uint32_t fnv(const std::string& s) {
  std::uint32_t h = 2166136261u;
  for (char c : s) {
    h ^= std::uint32_t(std::int32_t(static_cast<signed char>(c)));
    h *= 16777619u;
  }
  return h;
}

// Expected alpha of l1: its opacity 0.5, times its dim 0.8, times its parent's dim 0.5, which is
// 0.2. If the parent's opacity of 0.3 were passed down as well, it would come to 0.06.
TEST(LayerPainter, GateAndOpacityThroughParents) {
  sl::World w = squares(4);
  w.layers[1].parent = "l0";
  w.layers[1].parentIndex = 0;
  w.layers[1].opacity = 0.5;
  w.layers[0].opacity = 0.3;  // a parent's own opacity is not inherited
  w.layers[2].hidden = true;
  w.layers[3].opacity = 0.001;

  PaintFrame f(w, 0);
  f.states[0].dim = 0.5;
  f.states[1].dim = 0.8;
  // Odd values that no painted square would give, marked as shown, so the checks below can tell a
  // box that was left alone from one that was reset or measured anew.
  const sl::LayerBox untouched{1, 2, 3, 4, true};
  f.list.layerBoxes[2] = f.list.layerBoxes[3] = untouched;
  f.paintAll();
  EXPECT_NEAR(sl::layerAlpha(f.context, 1), 0.8 * 0.5 * 0.5, 1e-12);
  ASSERT_EQ(f.opsOf(1), 2u);  // fill and outline
  for (const sl::DrawOp& op : f.list.ops) {
    if (op.tag == 1) {
      EXPECT_NEAR(op.opacity, 0.2, 1e-12);
    }
  }
  EXPECT_EQ(f.opsOf(2), 0u) << "hidden";
  EXPECT_EQ(f.opsOf(3), 0u) << "opacity 0.001";
  for (int i : {2, 3}) {
    EXPECT_EQ(f.list.layerBoxes[std::size_t(i)].minX, 1) << "a layer that paints nothing keeps its box";
    EXPECT_TRUE(f.list.layerBoxes[std::size_t(i)].shown);
  }

  // A parent that is not visible takes its children with it.
  PaintFrame g(w, 0);
  g.states[0].visible = false;
  g.paintAll();
  EXPECT_EQ(g.opsOf(0), 0u);
  EXPECT_EQ(g.opsOf(1), 0u);
  EXPECT_EQ(sl::layerAlpha(g.context, 1), 0);
}

// A layer coming in is painted through its appear effect: growing from its
// centre, fading in, or drawn only so far.
TEST(LayerPainter, LayersComeInThroughTheirAppearEffect) {
  sl::World w = squares(1);
  // Paints the layer at a given stage of its appear, returns the width of its box and stores the
  // opacity of its fill. State is set on the frame directly, after PaintFrame has been built, so
  // no appear action is needed in the film.
  auto boxAt = [&](const char* how, double appear, double* opacity) {
    PaintFrame f(w, 0);
    f.states[0].appear = appear;
    f.states[0].appearHow = how;
    f.paintAll();
    for (const sl::DrawOp& op : f.list.ops) {
      if (op.tag == 0 && !op.stroke) *opacity = op.opacity;
    }
    const sl::LayerBox& b = f.list.layerBoxes[0];
    return b.maxX - b.minX;
  };
  double whole = 0, grown = 0, faded = 0;
  const double rest = boxAt("grow", 1, &whole);
  // easeOutCubic at 0.5 is 1 - 0.5 cubed = 0.875, so the 80-unit square measures about 70 units. A
  // linear growth would give 40, far outside the 2 % allowed.
  EXPECT_NEAR(boxAt("grow", 0.5, &grown), rest * 0.875, rest * 0.02) << "grow at 0.5 is easeOutCubic 0.875";
  // A fade changes opacity in step with appear and leaves the geometry alone, so the box keeps its
  // full width.
  EXPECT_NEAR(boxAt("fade", 0.5, &faded), rest, 1e-6);
  EXPECT_NEAR(faded, whole * 0.5, 1e-9);
}

TEST(LayerPainter, ParentChainStopsAfterThirtyTwo) {
  sl::World w = squares(40);
  // A single chain: each layer hangs on the one before, so layer 39 has 39 ancestors and layer 32
  // has exactly 32.
  for (int i = 1; i < 40; ++i) {
    w.layers[std::size_t(i)].parent = std::string("l").append(std::to_string(i - 1));
    w.layers[std::size_t(i)].parentIndex = i - 1;
  }
  PaintFrame f(w, 0);
  for (sl::LayerState& s : f.states) s.dim = 0.9;
  f.states[0].visible = false;  // 39 steps above the last layer: out of reach
  // The walk from layer 39 takes its own dim and those of 32 ancestors, down to layer 7, hence 33
  // factors of 0.9. The hidden layer 0 lies beyond that and has no effect. From layer 32 it is the
  // last ancestor reached, and alpha drops to 0.
  EXPECT_NEAR(sl::layerAlpha(f.context, 39), std::pow(0.9, 33), 1e-12);
  EXPECT_EQ(sl::layerAlpha(f.context, 32), 0) << "32 steps up still counts";
}

TEST(LayerPainter, QuarterOctaveLineScales) {
  // The scale is rounded to the nearest power of 2 to the quarter: with n = 4 log2 f rounded to a
  // whole number, the result is 2 to the n/4. For 3, n goes from 6.34 to 6, giving 2 to the 1.5;
  // for 0.84 it goes from -1.006 to -1.
  const struct {
    double f, scale;
  } cases[] = {
      {1, 1},
      {1.09, 1},                 // 4 log2 = 0.497: still the unit step
      {1.1, std::pow(2, 0.25)},  // 0.55: one quarter octave up
      {2, 2},
      {0.5, 0.5},
      {0.84, std::pow(2, -0.25)},
      {3, std::pow(2, 1.5)},     // 4 log2 3 = 6.34
  };
  for (const auto& c : cases) EXPECT_NEAR(sl::quarterOctaveScale(c.f), c.scale, 1e-12) << c.f;
  // Zero has no finite logarithm, so the result is checked to be tiny but still above 0.
  EXPECT_GT(sl::quarterOctaveScale(0), 0);
  EXPECT_LE(sl::quarterOctaveScale(0), 1e-8);

  // The painter takes the line scale from the layer's own transform and the
  // drawing scale from the one it draws with, parallax included.
  sl::World w = squares(2);
  // The sizes sit on either side of a rounding step: 1.1 goes up a quarter octave and 1.09 stays
  // at 1. Parallax draws the second layer at 1.09 * 1.5 = 1.635; had that gone into the line
  // scale, the lines would come out three quarter octaves up.
  w.layers[0].size = 110;
  w.layers[1].size = 109;
  w.layers[1].depth = 1;
  w.kit.parallax = 0.5;
  PaintFrame f(w, 0);
  // The context holds the scales of the layer painted last, so each layer's values are read before
  // the next one is painted.
  f.paint(0);
  EXPECT_NEAR(f.context.lineScale, std::pow(2, 0.25), 1e-12);
  EXPECT_NEAR(f.context.drawScale, 1.1, 1e-12);
  EXPECT_FALSE(f.context.figure);
  f.paint(1);
  EXPECT_NEAR(f.context.lineScale, 1, 1e-12);
  EXPECT_NEAR(f.context.drawScale, 1.09 * 1.5, 1e-12);
}

TEST(LayerPainter, LayerBoxAndTintFadeBehindThePage) {
  sl::World w = squares(2);
  w.layers[1].depth = -1;
  w.kit.fillMode = 1;  // tint
  PaintFrame f(w, 0);
  f.paintAll();
  // The box follows the edges of the path: it is exactly 80 units wide although the outline is 2
  // units thick.
  const sl::LayerBox& box = f.list.layerBoxes[0];
  EXPECT_TRUE(box.shown);
  EXPECT_NEAR(box.minX, 920, 1e-9);  // the square 10..90 of a 100-unit box centred on (960, 540)
  EXPECT_NEAR(box.maxX, 1000, 1e-9);
  EXPECT_NEAR(box.minY, 500, 1e-9);
  EXPECT_NEAR(box.maxY, 580, 1e-9);

  int strokes = 0;
  for (const sl::DrawOp& op : f.list.ops) {
    // Behind the page in tint mode, fills drop to 0.5 and outlines to 0.6, and the outline also
    // thins from 2 to 1.6. The layer on the page is checked in the same loop and has to stay at
    // full strength and width.
    const double fade = op.tag == 1 ? (op.stroke ? 0.6 : 0.5) : 1.0;
    EXPECT_NEAR(op.opacity, fade, 1e-12) << op.tag << (op.stroke ? " stroke" : " fill");
    if (op.stroke) {
      ++strokes;
      EXPECT_NEAR(op.width, op.tag == 1 ? 2 * 0.8 : 2, 1e-12);
    }
  }
  EXPECT_EQ(strokes, 2);
}

TEST(LayerPainter, MagnifierCopiesWhatLiesBelow) {
  sl::World w = squares(1);
  w.layers[0].magnifyZoom = 3;
  w.layers[0].magnifyX = 100;
  w.layers[0].magnifyY = 100;
  w.kit.backgroundTop = {0.9f, 0.8f, 0.7f, 1};

  // Five ops that differ in one respect each, all around the magnified point (100, 100). The plain
  // one is copied; the layer's own op, the clipped one, the screen-fixed one and the picture are
  // left out of the lens.
  auto below = [](sl::DrawList& list) {
    sl::DrawOp plain;
    plain.path = sl::rectanglePath(90, 90, 20, 20);
    plain.tag = 5;
    plain.opacity = 0.5;
    plain.staticGroup = 7;
    list.ops.push_back(plain);
    sl::DrawOp own = plain;  // the magnifying layer's own op
    own.tag = 0;
    list.ops.push_back(own);
    sl::DrawOp clipped = plain;
    clipped.clipPath = plain.path;
    list.ops.push_back(clipped);
    sl::DrawOp overlay = plain;
    overlay.paintClass = sl::kPaintScreenFixed;
    list.ops.push_back(overlay);
    sl::DrawOp picture = plain;
    picture.paint = sl::kPaintPicture;
    list.ops.push_back(picture);
  };

  PaintFrame f(w, 0);
  f.states[0].dim = 0.8;
  below(f.list);
  f.paint(0);
  // disc, one copy, then the square's fill and outline
  ASSERT_EQ(f.list.ops.size(), 5u + 2u + 2u);
  // The first five entries are those from below(), so the disc lands at 5, the one copy at 6 and
  // the square's fill and outline at 7 and 8. The disc goes first so that it covers what lies
  // beneath before the enlarged copy is drawn on it.
  const sl::DrawOp& disc = f.list.ops[5];
  EXPECT_EQ(disc.tag, 0);
  EXPECT_FLOAT_EQ(disc.color.g, 0.8f);
  EXPECT_NEAR(disc.opacity, 0.8, 1e-12);
  const sl::PathBounds db = disc.path->bounds();
  EXPECT_NEAR((db.minX + db.maxX) / 2, 960, 1e-9);
  EXPECT_NEAR(db.maxX - db.minX, 2 * 42, 1e-9);  // radius 0.42 of the 100-unit box
  const sl::DrawOp& copy = f.list.ops[6];
  EXPECT_EQ(copy.tag, 0);
  EXPECT_EQ(copy.clipPath, disc.path);
  EXPECT_NEAR(copy.opacity, 0.5 * 0.8, 1e-12);
  // The source op had key 7. The copy is enlarged and clipped to the disc, so it must not share
  // that key with the unmagnified op.
  EXPECT_EQ(copy.staticGroup, 0);
  // The magnified point lands on the layer's centre, and one unit beside it becomes three: both
  // the place and the zoom are read off the transform.
  const sl::V2 centre = copy.xf.apply({100, 100}), right = copy.xf.apply({101, 100});
  EXPECT_NEAR(centre.x, 960, 1e-9);
  EXPECT_NEAR(centre.y, 540, 1e-9);
  EXPECT_NEAR(right.x - centre.x, 3, 1e-9);
  EXPECT_EQ(f.list.ops[7].staticGroup, 1) << "the layer's own ops start after the magnifier";

  w.layers[0].magnifyZoom = 1;
  PaintFrame g(w, 0);
  below(g.list);
  g.paint(0);
  EXPECT_EQ(g.list.ops.size(), 5u + 2u) << "zoom 1 draws no disc";

  w.layers[0].magnifyZoom = 3;
  PaintFrame layout(w, 0);
  // The flag is set between building the frame and painting, as paint reads it. The square's two
  // ops are still added, but no disc and no copy.
  layout.layout = 1;
  below(layout.list);
  layout.paint(0);
  EXPECT_EQ(layout.list.ops.size(), 5u + 2u) << "no magnifier in the layout run";
}

TEST(LayerPainter, BakeKeysAndDeduvPlacement) {
  sl::World w = squares(3);
  w.layers[2].depth = -1;
  PaintFrame f(w, 0);
  f.paintAll();
  // Without parallax, depth has no bearing on the key, so l2 at depth -1 shares key 1 with the
  // others.
  for (const sl::DrawOp& op : f.list.ops) {
    EXPECT_EQ(op.staticGroup, 1);
    ASSERT_TRUE(op.texAnchored);
  }
  // T(o) R(-θ) T(-t) of the layer's own transform, with o from the id's hash.
  const sl::Affine& t0 = f.transforms[0];
  const std::uint32_t h = fnv("l0");
  const sl::V2 o{double(h % 1543u) * 1.37, double((h >> 11) % 1361u) * 1.61};
  // A local point is carried into the film by the layer's transform and back by texXf. What
  // remains is the point itself plus the offset o, so (10, 10) comes out at o + (10, 10), free of
  // the layer's position.
  const sl::V2 p = f.list.ops[0].texXf.apply(t0.apply({10, 10}));
  EXPECT_NEAR(p.x, o.x + 10, 1e-9);
  EXPECT_NEAR(p.y, o.y + 10, 1e-9);
  // Each square paints two ops, so index 2 is the first op of l1. Its id hashes to another offset,
  // and the two layers do not show the same patch of texture.
  const sl::V2 q = f.list.ops[2].texXf.apply(f.transforms[1].apply({10, 10}));
  EXPECT_TRUE(std::fabs(q.x - p.x) > 1e-6 || std::fabs(q.y - p.y) > 1e-6) << "two ids, two places";

  // The texture rides with a moving layer.
  PaintFrame moved(w, 0);
  moved.transforms[0] = sl::Affine::translation(250, -40) * moved.transforms[0];
  moved.paint(0);
  const sl::V2 pm = moved.list.ops[0].texXf.apply(moved.transforms[0].apply({10, 10}));
  EXPECT_NEAR(pm.x, p.x, 1e-9);
  EXPECT_NEAR(pm.y, p.y, 1e-9);

  // Under parallax each depth step of 1/64 has its own key.
  w.kit.parallax = 0.1;
  PaintFrame deep(w, 0);
  deep.paintAll();
  // The two layers at depth 0 keep key 1 even with parallax on, while l2 at depth -1 moves to 49 *
  // 64 + 1000 = 4136.
  for (const sl::DrawOp& op : deep.list.ops) EXPECT_EQ(op.staticGroup, op.tag == 2 ? 49 * 64 + 1000 : 1);

  // Hand-drawn films carry no deduv placement; the layout run neither keys nor places.
  w.kit.drawing.on = true;
  PaintFrame hand(w, 0);
  hand.paint(0);
  for (const sl::DrawOp& op : hand.list.ops) {
    EXPECT_FALSE(op.texAnchored);
    EXPECT_EQ(op.staticGroup, 1);
  }
  w.kit.drawing.on = false;
  PaintFrame layout(w, 0);
  layout.layout = 1;
  layout.paint(0);
  ASSERT_EQ(layout.list.ops.size(), 2u);
  for (const sl::DrawOp& op : layout.list.ops) {
    EXPECT_FALSE(op.texAnchored);
    EXPECT_EQ(op.staticGroup, 0);
  }
  EXPECT_TRUE(layout.list.layerBoxes[0].shown) << "the layout run still measures the layer";
}

TEST(LayerPainter, ParallaxScalesAboutTheCamera) {
  sl::World w = squares(1);
  sl::DrawList list;
  // The camera is set by hand on an empty list, since the transform depends on the kit, the list's
  // camera and the layer's depth and needs no painting.
  list.camera.center = {1000, 500};
  EXPECT_EQ(sl::parallaxTransform(w.kit, list, w.layers[0]).a, 1) << "no parallax";
  w.kit.parallax = 0.2;
  EXPECT_EQ(sl::parallaxTransform(w.kit, list, w.layers[0]).a, 1) << "depth 0";
  w.layers[0].depth = 2;
  // The scale is 1 + 2 * 0.2 = 1.4 about the camera centre: the centre stays put and a point 100
  // units to its right moves out to 140.
  const sl::Affine p = sl::parallaxTransform(w.kit, list, w.layers[0]);
  const sl::V2 c = p.apply({1000, 500}), q = p.apply({1100, 500});
  EXPECT_NEAR(c.x, 1000, 1e-9);
  EXPECT_NEAR(c.y, 500, 1e-9);
  EXPECT_NEAR(q.x, 1000 + 140, 1e-9);
}

TEST(LayerPainter, ComponentsThatPlayFromTheirAppear) {
  sl::World w;
  addLayer(w, "clock", 960, 540, 600).component = "clock";
  w.layers[0].role = "red";
  w.layers[0].dials = sl::Json::object();
  // The "@" form gives a point in the film. componentCall has to turn it into a place within the
  // component, as the checks on "from" below show.
  w.layers[0].dials.set("from", sl::Json("@1000,600"));
  addLayer(w, "gauge", 960, 540, 600).component = "gauge";
  w.layers[1].dials = sl::Json::object();
  w.layers[1].dials.set("from", sl::Json("@1000,600"));
  addLayer(w, "lost", 960, 540, 600).component = "clock";
  w.layers[2].dials = sl::Json::object();
  w.layers[2].dials.set("from", sl::Json("nowhere"));
  w.layers[2].dials.set("beat", sl::Json("wheel"));
  addLayer(w, "wheel").draw = "wheel";
  sl::Drawing wheel = filmtest::squareDrawing("wheel");
  wheel.parts[0].children.push_back(filmtest::rectPart("square/spoke", 0, 0, 5, 5));
  // The spin sits on a child part, not on the drawing's top part, so finding the beat means
  // looking below the first level. It is negative so the test can show that _beat takes its size
  // without the sign.
  wheel.parts[0].children[0].spin = -30;
  w.drawings["wheel"] = wheel;
  // The appear starts at 2 s and the frame is at 5 s, so the clock's own time _t is 3. The layer
  // "lost" has no appear and gets the full 5.
  addAction(w, "appear", "clock", 2);

  PaintFrame f(w, 5);
  const sl::Affine m = sl::Affine::translation(900, 500);
  const sl::ComponentCall clock = sl::componentCall(f.context, 0, m);
  EXPECT_EQ(clock.t, 5);
  EXPECT_EQ(clock.progress, 1);
  EXPECT_EQ(sl::jsonNumber(clock.params, "_t", -1), 3);
  EXPECT_EQ(sl::jsonString(clock.params, "role", ""), "red");
  // The matrix moves the component by (900, 500), so the film point (1000, 600) lies 100 units in
  // along both axes. Dividing by the component's box turns that into fractions of its width and
  // height.
  const sl::V2 box = sl::componentBox("clock", clock.params);
  const sl::Json* from = clock.params.find("from");
  ASSERT_TRUE(from && from->isArray() && from->size() == 2);
  EXPECT_NEAR(from->at(0).number, 100 / box.x, 1e-12);
  EXPECT_NEAR(from->at(1).number, 100 / box.y, 1e-12);
  EXPECT_FALSE(clock.params.find("_beat"));

  const sl::ComponentCall lost = sl::componentCall(f.context, 2, m);
  EXPECT_EQ(sl::jsonNumber(lost.params, "_t", -1), 5) << "without an appear _t is t";
  // A name that matches nothing becomes an empty array, so the component finds an array in "from"
  // whether or not the place was found.
  const sl::Json* none = lost.params.find("from");
  ASSERT_TRUE(none && none->isArray());
  EXPECT_EQ(none->size(), 0u);
  EXPECT_NEAR(sl::jsonNumber(lost.params, "_beat", -1), 150, 1e-9) << "|5 s x -30 degrees a second|";
  EXPECT_FALSE(lost.params.find("role"));

  const sl::ComponentCall gauge = sl::componentCall(f.context, 1, m);
  // The gauge has the same "@1000,600" as the clock, yet its string must arrive unresolved and
  // without added keys. Its progress follows the layer's appear state, where the clock's is 1.
  EXPECT_TRUE(sl::jsonEqual(gauge.params, w.layers[1].dials)) << "other components get their dials as they are";
  EXPECT_EQ(gauge.progress, f.states[1].appear);

  // The reader leaves an unset "role" dial as "": the layer's role stands in;
  // a role of the dials' own stays.
  f.states[0].dials.set("role", sl::Json(""));
  EXPECT_EQ(sl::jsonString(sl::componentCall(f.context, 0, m).params, "role", ""), "red");
  f.states[0].dials.set("role", sl::Json("blue"));
  EXPECT_EQ(sl::jsonString(sl::componentCall(f.context, 0, m).params, "role", ""), "blue");
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
