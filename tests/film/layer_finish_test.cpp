// The finishing effects a layer's ops get after its content: pencil and wash,
// bloom (and the role it follows), haze behind, ground shadows (and who
// casts none), blur by depth, halos from depth 1, form shading of large
// shapes only, the stippled shadow's dots and the glow.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "film/document/world.h"
#include "film/frames/layer_painter.h"
#include "painter_fixture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using filmtest::addAction;
using filmtest::addLayer;
using filmtest::PaintFrame;

// A layer "a" of a 100 x 100 square (80 x 80 drawn) at size 100, plus a
// rigged "kid" out of the way.
sl::World film() {
  // The holder "kid" stands 200 units from the origin both ways, and the square sits where
  // addLayer puts it. Each call builds a fresh world, so a caller can change roles, tags and
  // layers freely.
  sl::World w;
  filmtest::paintRoles(w);
  w.drawings["sq"] = filmtest::squareDrawing("sq");
  // The tag makes the square a candidate for a ground shadow as soon as the kit has a ground
  // style. The row for a layer's own shadow flag clears it, so that the flag alone asks for the
  // shadow there.
  w.drawings["sq"].tags = {"stands"};
  sl::Drawing kid;
  // A rig is set but no parts, since the drawing serves as the actor of "hold" actions and none of
  // its ops are measured.
  kid.rig = "person";
  w.drawings["kid"] = kid;
  addLayer(w, "a").draw = "sq";
  addLayer(w, "kid", 200, 200).draw = "kid";
  return w;
}

// The ops are copied out of the frame, so they can still be read once the PaintFrame in paintA is
// gone. Pointers from firstOf point into this vector and last no longer than the Painted they came
// from.
struct Painted {
  std::vector<sl::DrawOp> ops;  // of layer "a"
  int count(const std::function<bool(const sl::DrawOp&)>& f) const {
    int n = 0;
    for (const sl::DrawOp& op : ops) n += f(op);
    return n;
  }
};

// The default time of 1 s is part of what the table expects: a recolour of 1 s from 0 is complete
// by then, one from 0.8 is a fifth done, and a hold that ends at 0.5 is over. Painting index 0
// gives the layer "a", whose ops carry tag 0.
Painted paintA(const sl::World& w, double t = 1) {
  PaintFrame frame(w, t);
  frame.paint(0);
  Painted p;
  for (const sl::DrawOp& op : frame.list.ops)
    if (op.tag == 0) p.ops.push_back(op);
  return p;
}

// The plain shadow: the first op, a blurred fill below the square.
bool isShadow(const sl::DrawOp& op) { return !op.stroke && op.feather > 0 && op.opacity < 0.5; }

// The square's own outline and fill (not a copy the finishing put first).
const sl::DrawOp* firstOf(const Painted& p, bool stroke) {
  // Glyph ops are passed over, and so is anything not blended "over", which leaves out the screen
  // copies of bloom and glow. The order of painting decides among the rest, so a blurred shadow
  // would be taken for the fill; the rows that measure a fill leave the ground style unset.
  for (const sl::DrawOp& op : p.ops)
    if (op.stroke == stroke && !op.glyph && op.blend == sl::kBlendOver) return &op;
  return nullptr;
}

// One row of the table: setup changes a fresh film, measure boils the painted ops down to one
// number, and want is that number. Blend modes, counts and yes/no answers are turned into doubles
// to fit the same comparison.
struct Case {
  const char* name;
  std::function<void(sl::World&)> setup;
  std::function<double(const Painted&)> measure;
  double want;
};

TEST(LayerFinish, Table) {
  // A soft shadow has opacity 0.5 * 0.42 = 0.21, well under the 0.5 limit of isShadow. A bloom
  // copy at 0.25 with its blur could pass the same check, so the rows that count shadows leave
  // bloom off.
  const auto shadows = [](const Painted& p) { return double(p.count(isShadow)); };
  // The -1 stands for "nothing was painted". No row wants a negative number, so a layer that loses
  // all its ops fails its row instead of reading past an empty vector.
  const auto firstOpacity = [](const Painted& p) { return p.ops.empty() ? -1.0 : p.ops.front().opacity; };
  // Taking the smallest feather means one sharp op is enough to pull the result to 0, so a blur
  // row passes when the blur reached the whole layer. With no ops the result stays at 1e9 and the
  // row fails.
  const auto minFeather = [](const Painted& p) {
    double m = 1e9;
    for (const sl::DrawOp& op : p.ops) m = std::min(m, op.feather);
    return m;
  };
  // A rim is told from the square's own outline by a red channel close to 1. The rows that expect
  // a rim set kit.deduv to all ones to get that colour.
  const auto rims = [](const Painted& p) {
    return double(p.count([](const sl::DrawOp& op) { return op.stroke && op.color.r > 0.99f; }));
  };
  const auto gradients = [](const Painted& p) {
    return double(p.count([](const sl::DrawOp& op) { return op.paint == sl::kPaintLinear; }));
  };
  // Turns a measure of one op into a measure of the whole layer. The inner lambda holds f by
  // value, because the reference parameter is gone by the time the table runs it. Without an
  // outline the answer is -1.
  const auto outline = [](const std::function<double(const sl::DrawOp&)>& f) {
    return [f](const Painted& p) { return firstOf(p, true) ? f(*firstOf(p, true)) : -1.0; };
  };
  const auto fill = [](const std::function<double(const sl::DrawOp&)>& f) {
    return [f](const Painted& p) { return firstOf(p, false) ? f(*firstOf(p, false)) : -1.0; };
  };
  const auto firstBlend = [](const Painted& p) { return p.ops.empty() ? -1.0 : double(p.ops.front().blend); };
  // The action runs for 1 s from start and the film is read at 1 s. From 0 the recolour is
  // complete, so the layer counts as red and glows; from 0.8 it is 0.2 of the way, short of half,
  // so it still counts as blue.
  const auto recolorToRed = [](double start) {
    return [start](sl::World& w) {
      w.kit.bloom = 0.5;
      w.kit.glowRoles = {"red"};
      w.layers[0].role = "blue";
      addAction(w, "recolor", "a", start, 1).toText = "red";
    };
  };
  const sl::RGBA haze{0.2f, 0.4f, 0.6f, 1};
  // An untouched film gives the baseline for the haze rows. The asserts come before the
  // dereference below, so a square that fails to paint ends the test instead of reading through
  // null.
  const Painted plain = paintA(film());
  ASSERT_NE(firstOf(plain, false), nullptr);
  ASSERT_NE(firstOf(plain, true), nullptr);
  const double plainGreen = firstOf(plain, false)->color.g;
  const std::vector<Case> cases = {
      {"pencil: outlines wobble by the kit, times the frame scale",
       [](sl::World& w) {
         // Three pen fields are checked through one number by weighting them: 2 + 10 * 0.3 + 100 *
         // 0.4 = 45. The weights follow the fields pen, penB and penC, so a change to one of them
         // needs the same change in want.
         w.kit.pencilWobble = 2;
         w.kit.pencilVary = 0.3;
         w.kit.pencilGrain = 0.4;
       },
       outline([](const sl::DrawOp& op) { return op.pen + 10 * op.penB + 100 * op.penC; }), 2 + 3 + 40},
      {"pencil alone: fills stay unwashed", [](sl::World& w) { w.kit.pencilWobble = 2; },
       fill([](const sl::DrawOp& op) { return op.edgeAmount; }), 0},
      {"wash: opaque fills take the kit's wash",
       [](sl::World& w) {
         // The same packing for the wash: amount 0.5, pool 10 * 0.25 = 2.5 and edge 100 * 4 = 400
         // add up to 403.
         w.kit.washAmount = 0.5;
         w.kit.washPool = 0.25;
         w.kit.washEdge = 4;
       },
       fill([](const sl::DrawOp& op) { return op.edgeAmount + 10 * op.edgeB + 100 * op.edgeWidth; }),
       0.5 + 2.5 + 400},
      {"wash: outlines only wobble",
       [](sl::World& w) { w.kit.washAmount = 0.5; },
       outline([](const sl::DrawOp& op) { return op.edgeAmount + op.pen; }), 0},
      {"wash: see-through fills take none",
       [](sl::World& w) {
         w.kit.washAmount = 0.5;
         w.layers[0].opacity = 0.5;
       },
       fill([](const sl::DrawOp& op) { return op.edgeAmount; }), 0},
      {"bloom of a glowing material: a screen copy first",
       [](sl::World& w) {
         // The screen copy has to come before the content, since firstBlend reads the front op.
         // Were it painted after the square, the front op would be a plain "over" one and the row
         // would fail.
         w.kit.bloom = 0.5;
         w.layers[0].material = "glow";
       },
       firstBlend, double(sl::kBlendScreen)},
      {"bloom: blurred by the bloom amount",
       [](sl::World& w) {
         w.kit.bloom = 0.5;
         w.layers[0].material = "glow";
       },
       [](const Painted& p) { return p.ops.empty() ? -1.0 : p.ops.front().feather; }, 0.5 * 26 + 14},
      {"bloom: half as strong as the bloom amount",
       [](sl::World& w) {
         w.kit.bloom = 0.5;
         w.layers[0].material = "glow";
       },
       firstOpacity, 0.5 * 0.5},
      {"bloom of a kit's glowing role",
       [](sl::World& w) {
         w.kit.bloom = 0.5;
         w.kit.glowRoles = {"red"};
         w.layers[0].role = "red";
       },
       firstBlend, double(sl::kBlendScreen)},
      {"no bloom for another role",
       [](sl::World& w) {
         w.kit.bloom = 0.5;
         w.kit.glowRoles = {"red"};
         w.layers[0].role = "blue";
       },
       firstBlend, double(sl::kBlendOver)},
      {"bloom follows a whole-layer recolour past half its time", recolorToRed(0), firstBlend,
       double(sl::kBlendScreen)},
      {"bloom keeps the old role before half the recolour", recolorToRed(0.8), firstBlend, double(sl::kBlendOver)},
      {"haze: depth -3 takes the whole haze",
       [haze](sl::World& w) {
         // At the full haze the fill's own colour is gone, so its green equals the 0.4 of
         // backgroundTop whatever the square started with.
         w.kit.haze = 1;
         w.kit.backgroundTop = haze;
         w.layers[0].depth = -3;
       },
       fill([](const sl::DrawOp& op) { return op.color.g; }), haze.g},
      {"haze: depth -1.5 half of it",
       [haze](sl::World& w) {
         // Depth -1.5 is half of -3, so the colour lies midway between the square's own green and
         // the haze's. This row shows that haze grows evenly with depth, where the one before
         // shows its end point.
         w.kit.haze = 1;
         w.kit.backgroundTop = haze;
         w.layers[0].depth = -1.5;
       },
       fill([](const sl::DrawOp& op) { return op.color.g; }), plainGreen + (haze.g - plainGreen) * 0.5},
      {"haze: outlines too",
       [haze](sl::World& w) {
         w.kit.haze = 1;
         w.kit.backgroundTop = haze;
         w.layers[0].depth = -3;
       },
       outline([](const sl::DrawOp& op) { return op.color.g; }), haze.g},
      {"haze: none in front",
       [haze](sl::World& w) {
         w.kit.haze = 1;
         w.kit.backgroundTop = haze;
       },
       fill([](const sl::DrawOp& op) { return op.color.g; }), plainGreen},
      {"stands, no ground style: no shadow", [](sl::World&) {}, shadows, 0},
      {"stands with a ground style: a shadow", [](sl::World& w) { w.kit.ground = "soft"; }, shadows, 1},
      {"at full strength", [](sl::World& w) { w.kit.ground = "soft"; }, firstOpacity, 0.5 * 0.42},
      {"shadow true without a style: half strength",
       [](sl::World& w) {
         // With the tag cleared and no ground style the flag still brings a shadow, at 0.25 * 0.42
         // = 0.105 against the 0.21 of a styled one.
         w.layers[0].shadow = 1;
         w.drawings["sq"].tags.clear();
       },
       firstOpacity, 0.25 * 0.42},
      {"shadow false: none",
       [](sl::World& w) {
         // The flag wins over both reasons for a shadow: the tag from film() and the ground style
         // are still in place here.
         w.kit.ground = "soft";
         w.layers[0].shadow = 0;
       },
       shadows, 0},
      {"held things cast none",
       [](sl::World& w) {
         w.kit.ground = "soft";
         // No duration is given, so the hold from 0 is still in force when the film is read at 1
         // s. The row below ends its hold at 0.5 s and gets the shadow back.
         addAction(w, "hold", "kid", 0).with = "a";
       },
       shadows, 0},
      {"held things let go cast one again",
       [](sl::World& w) {
         w.kit.ground = "soft";
         addAction(w, "hold", "kid", 0, 0.5).with = "a";
       },
       shadows, 1},
      {"depth -2 with blurFar 3: 6 px",
       [](sl::World& w) {
         // Blur behind the page is blurFar for each unit of depth: 3 * 2 = 6.
         w.kit.blurFar = 3;
         w.layers[0].depth = -2;
       },
       minFeather, 6},
      {"depth 1.5: no blur",
       [](sl::World& w) {
         // Both blurs are set, so a near layer that took either one at this depth would show a
         // feather above 0.
         w.kit.blurFar = 3;
         w.kit.blurNear = 1;
         w.layers[0].depth = 1.5;
       },
       minFeather, 0},
      {"depth 5 with blurNear 1: 3 px",
       [](sl::World& w) {
         // At 1 px a unit, depth 5 gives 3 px and not 5: the first two units in front of the page
         // add no blur, which agrees with the sharp result at 1.5.
         w.kit.blurNear = 1;
         w.layers[0].depth = 5;
       },
       minFeather, 3},
      {"depth 0.5: no halo",
       [](sl::World& w) {
         w.kit.halo = 2;
         w.layers[0].depth = 0.5;
       },
       rims, 0},
      {"depth 1: a halo rim",
       [](sl::World& w) {
         w.kit.halo = 2;
         w.kit.deduv = {1, 1, 1, 1};
         w.layers[0].depth = 1;
       },
       rims, 1},
      {"halo rims lie behind",
       [](sl::World& w) {
         w.kit.halo = 2;
         w.kit.deduv = {1, 1, 1, 1};
         w.layers[0].depth = 1;
       },
       [](const Painted& p) { return p.ops.empty() ? 0.0 : double(p.ops.front().stroke); }, 1},
      {"form shading of a large shape", [](sl::World& w) { w.kit.form = 0.5; }, gradients, 1},
      {"form shading skips small shapes",
       [](sl::World& w) {
         // The square fills 0.8 of its box, so at size 40 it is 32 units wide and gets no
         // gradient, while the 80 units of the row before get one.
         w.kit.form = 0.5;
         w.layers[0].size = 40;  // the square draws 32 units wide
       },
       gradients, 0},
      {"glow: a screen ellipse first",
       [](sl::World& w) { w.layers[0].glow = "light"; },
       [](const Painted& p) { return p.ops.empty() ? 0.0 : double(p.ops.front().blend); },
       double(sl::kBlendScreen)},
  };
  // Every row starts from its own film, so no setting leaks into the next. The tolerance of 1e-6
  // leaves room for colours held as floats and compared with doubles.
  for (const Case& c : cases) {
    sl::World w = film();
    c.setup(w);
    EXPECT_NEAR(c.measure(paintA(w)), c.want, 1e-6) << c.name;
  }
}

TEST(LayerFinish, StippledShadowDots) {
  sl::World w = film();
  w.kit.ground = "stipple";
  w.layers[0].size = 1000;  // a wide shadow wants more dots than allowed
  const Painted p = paintA(w);
  ASSERT_FALSE(p.ops.empty());
  const sl::DrawOp& dots = p.ops.front();
  ASSERT_TRUE(dots.path);
  // Each dot is a closed outline of its own that begins with one Move, so counting Moves counts
  // dots. The upper bound is the limit on dots; the lower one makes sure that the wide shadow
  // really asked for many and did not pass with a handful.
  int circles = 0;
  for (const sl::PathVerb v : dots.path->verbs) circles += v == sl::PathVerb::Move;
  EXPECT_GT(circles, 100);
  EXPECT_LE(circles, 260);
  // The plain shadow's paint, unblurred.
  EXPECT_NEAR(dots.opacity, 0.5 * 0.42, 1e-9);
  EXPECT_EQ(dots.feather, 0);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
