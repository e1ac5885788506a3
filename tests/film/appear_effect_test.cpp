// Appear and leave effects: the scale, offset, opacity and draw-on share
// each style gives a layer part way in or out, about the layer's centre.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "film/document/world.h"
#include "film/frames/appear_effect.h"
#include "film/frames/layer_state.h"
#include "film/frames/layer_transform.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

// One layer, drawn at twice its size from (500, 300): a drawing the film
// lacks has the box (0, 0, 100, 100), so its centre is at (600, 400).
sl::World oneLayer(const std::string& component = "") {
  sl::World w;
  sl::Layer l;
  l.id = "a";
  if (component.empty())
    l.draw = "not-in-the-film";
  else
    l.component = component;
  w.layers.push_back(l);
  // The id must map to the layer's place in layers, the same 0 that effectOf passes as the layer
  // number.
  w.layerIndex["a"] = 0;
  return w;
}

// The right-hand transform acts first: the box centre (50, 50) is doubled to (100, 100), then
// moved to (600, 400).
const sl::Affine kWorld = sl::Affine::translation(500, 300) * sl::Affine::scaling(2, 2);

// The scales and dy are in film space, after the layer's own transform; dy is how far the centre
// moved, positive downwards.
struct Seen {
  double scaleX, scaleY, dy, opacity, progress;
};

// The effect alone (the result with the layer's own transform taken off).
Seen effectOf(const sl::World& w, const sl::LayerState& st) {
  // Progress starts at -1, a value no case expects, so a result of 1 proves that the call wrote
  // it.
  double opacity = 1, progress = -1;
  const sl::Affine r = sl::appearEffect(w, 0, st, kWorld, opacity, progress);
  // The result is the effect times kWorld, so multiplying by the inverse on the right leaves the
  // effect.
  const sl::Affine e = r * kWorld.inverse();
  const sl::LocalBox box = sl::layerBounds(w, w.layers[0], &st);
  const sl::V2 centre = kWorld.apply({box.x0 + box.w / 2, box.y0 + box.h / 2});
  const sl::V2 c = e.apply(centre);
  EXPECT_NEAR(c.x, centre.x, 1e-9) << "the centre stays put sideways";
  // With no turn or shear, a and d are plain scales along x and y.
  EXPECT_NEAR(e.b, 0, 1e-12);
  EXPECT_NEAR(e.c, 0, 1e-12);
  return {e.a, e.d, c.y - centre.y, opacity, progress};
}

// p runs from 0, not yet in, to 1, fully in; the leave fields keep their defaults.
sl::LayerState appearing(const std::string& how, double p) {
  sl::LayerState st;
  st.appearHow = how;
  st.appear = p;
  return st;
}

// l runs the other way, from 0, still whole, to 1, gone: a fade at 0.25 leaves opacity 0.75.
sl::LayerState leaving(const std::string& how, double l) {
  sl::LayerState st;
  st.leaveHow = how;
  st.leave = l;
  return st;
}

TEST(AppearEffect, StylesPartWay) {
  // The pulse multiplies the entrance scale: grow at 0.5 gives 1 - 0.5^3 = 0.875, and a full pulse
  // makes that 0.875 * 1.08.
  sl::LayerState growPulse = appearing("grow", 0.5);
  growPulse.pulse = 1;
  // Each half must show in its own output: the scale comes from the pop, the opacity of 0.5 from
  // the fade.
  sl::LayerState popLeaving = appearing("pop", 0.25);
  popLeaving.leave = 0.5;
  popLeaving.leaveHow = "fade";
  const struct {
    const char* name;
    sl::LayerState state;
    Seen want;
  } cases[] = {
      {"pop at 0", appearing("pop", 0), {0, 0, 0, 0, 1}},
      {"pop at 0.25 is already opaque", appearing("pop", 0.25), {0.814375, 0.814375, 0, 1, 1}},
      {"pop overshoots near 0.58", appearing("pop", 0.58), {1.09779616, 1.09779616, 0, 1, 1}},
      {"pop done", appearing("pop", 1), {1, 1, 0, 1, 1}},
      {"grow half way", appearing("grow", 0.5), {0.875, 0.875, 0, 1, 1}},
      {"grow half way while pulsing", growPulse, {0.875 * 1.08, 0.875 * 1.08, 0, 1, 1}},
      {"fade", appearing("fade", 0.3), {1, 1, 0, 0.3, 1}},
      {"rise starts below", appearing("rise", 0.5), {1, 1, 6.25, 0.875, 1}},
      {"drop starts above", appearing("drop", 0), {1, 1, -160, 0, 1}},
      {"drop overshoots below", appearing("drop", 0.64), {1, 1, 8.460288, 1, 1}},
      {"wipe opens from the centre line", appearing("wipe", 0.5), {0.875, 1, 0, 1, 1}},
      {"draw", appearing("draw", 0.3), {1, 1, 0, 1, 0.3}},
      {"type", appearing("type", 0.7), {1, 1, 0, 1, 0.7}},
      {"an unknown style changes nothing", appearing("spin", 0.5), {1, 1, 0, 1, 1}},
      {"shrink half way halves the size", leaving("shrink", 0.5), {0.5, 0.5, 0, 1, 1}},
      {"leaving fades", leaving("fade", 0.5), {1, 1, 0, 0.5, 1}},
      {"any other leave fades", leaving("", 0.25), {1, 1, 0, 0.75, 1}},
      {"appearing and leaving at once", popLeaving, {0.814375, 0.814375, 0, 0.5, 1}},
  };
  const sl::World w = oneLayer();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Seen got = effectOf(w, c.state);
    EXPECT_NEAR(got.scaleX, c.want.scaleX, 1e-9);
    EXPECT_NEAR(got.scaleY, c.want.scaleY, 1e-9);
    EXPECT_NEAR(got.dy, c.want.dy, 1e-9);
    EXPECT_NEAR(got.opacity, c.want.opacity, 1e-12);
    EXPECT_NEAR(got.progress, c.want.progress, 1e-12);
  }
}

TEST(AppearEffect, WipeShowsMostOfTheWidthCentred) {
  double opacity = 1, progress = 1;
  const sl::Affine r = sl::appearEffect(oneLayer(), 0, appearing("wipe", 0.5), kWorld, opacity, progress);
  // The box is 200 film units wide about x = 600.
  EXPECT_NEAR(r.apply({0, 50}).x, 600 - 87.5, 1e-9);
  // Half the width is 100 film units, and the wipe's ease at 0.5 is 0.875, so each edge lies 87.5
  // from the centre.
  EXPECT_NEAR(r.apply({100, 50}).x, 600 + 87.5, 1e-9);
  // The top edge stays at 300, since a wipe narrows the width and leaves the height alone.
  EXPECT_NEAR(r.apply({100, 0}).y, 300, 1e-9);
}

TEST(AppearEffect, DropIsLowestNearTwoThirds) {
  const sl::World w = oneLayer();
  // y grows downwards, so the lowest point is the largest dy; a negative rest means that no
  // crossing has been found yet.
  double lowest = -1e9, at = -1, rest = -1;
  for (int i = 0; i <= 100; ++i) {
    const Seen s = effectOf(w, appearing("drop", i / 100.0));
    if (s.dy > lowest) {
      lowest = s.dy;
      at = i / 100.0;
    }
    // Keeps only the first step at or below the rest place; the later overshoot and return must
    // not replace it.
    if (rest < 0 && s.dy >= 0) rest = i / 100.0;
  }
  EXPECT_DOUBLE_EQ(at, 0.64);
  EXPECT_NEAR(lowest, 8.5, 0.1);
  // The curve crosses near 0.4545, so the first hundredth past it is 0.46; the tolerance of 0.011
  // allows for that step.
  EXPECT_NEAR(rest, 0.45, 0.011) << "passes its rest place";
}

TEST(AppearEffect, KitOvershootAndBursts) {
  sl::World calm = oneLayer();
  calm.kit.overshoot = -1;  // no overshoot at all: the cubic ease
  EXPECT_NEAR(effectOf(calm, appearing("pop", 0.58)).scaleX, 1 - 0.42 * 0.42 * 0.42, 1e-12);
  // A drawing at pop 0 would have scale 0 and opacity 0. The burst component skips that entrance,
  // leaving 1 + 0.08 * 0.5 = 1.04 from the half pulse.
  const sl::World burst = oneLayer("burst");
  sl::LayerState st = appearing("pop", 0);
  st.pulse = 0.5;
  st.leave = 0.5;
  st.leaveHow = "fade";
  const Seen got = effectOf(burst, st);
  EXPECT_NEAR(got.scaleX, 1.04, 1e-12) << "its own entrance; the pulse still applies";
  EXPECT_NEAR(got.opacity, 0.5, 1e-12) << "the leave still applies";
}

TEST(AppearEffect, LayerOutOfRange) {
  double opacity = 0.7, progress = 0;
  // The world has one layer, so index 3 names none: the transform and opacity come back untouched,
  // but progress is still set to 1.
  const sl::Affine r = sl::appearEffect(oneLayer(), 3, appearing("pop", 0), kWorld, opacity, progress);
  EXPECT_EQ(r.a, kWorld.a);
  EXPECT_EQ(r.e, kWorld.e);
  EXPECT_EQ(opacity, 0.7);
  EXPECT_EQ(progress, 1);
}

// The wanted values fit 1 + (k + 1)u^3 + k u^2 with u = x - 1: for x 0.5 and k 1.2, 1 - 0.275 +
// 0.3 = 1.025. With k 0 it is the plain cubic ease. Outside 0 to 1, x is held to the nearer end;
// unheld, x = 2 with k 3 would give 8.
TEST(AppearEffect, EaseOutBack) {
  const struct {
    double x, k, want;
  } cases[] = {{0.5, 1.2, 1.025}, {0, 1.2, 0}, {1, 1.2, 1}, {-1, 3, 0}, {2, 3, 1}, {0.5, 0, 0.875}};
  for (const auto& c : cases) EXPECT_NEAR(sl::easeOutBack(c.x, c.k), c.want, 1e-12) << c.x << " " << c.k;
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
