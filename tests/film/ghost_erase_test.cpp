// Ghost copies of a moved hand-drawn layer, and the sweep and smear of an erase.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "film/document/film_reader.h"
#include "film/frames/draw_list.h"
#include "film/frames/hand_pose.h"
#include "film/frames/layer_paint_hooks.h"
#include "film/frames/layer_painter.h"
#include "film/frames/layer_state.h"
#include "film/frames/layer_transform.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

// The actions are pasted in as the inside of a JSON array. "cup" comes first, so it is layer 0,
// the index the tests pass on. A bad film is reported with EXPECT only, so the world is still
// returned and the test runs on.
std::shared_ptr<sl::World> film(const std::string& actions) {
  const std::string text = R"({"format": "storyloom/1", "meta": {"duration": 20}, "kit": "whiteboard",
    "layers": [{"id": "cup", "draw": "crate", "at": [400, 400], "size": 100},
               {"id": "thing", "draw": "crate", "at": [900, 400], "size": 50}],
    "actions": [)" + actions + "]}";
  sl::Json json;
  std::string error;
  EXPECT_TRUE(sl::parseJson(text, json, error)) << error;
  auto w = sl::buildWorld(json, "/no/such/folder/film.json", "");
  EXPECT_TRUE(w->errors.empty()) << (w->errors.empty() ? "" : w->errors[0]);
  return w;
}

// The non-zero static group is a marker: a ghost copy must come back with 0, while the op it was
// copied from keeps its 3.
sl::DrawOp rectOp(double x, double y, double w, double h) {
  sl::DrawOp op;
  auto p = std::make_shared<sl::Path>();
  p->addRect(x, y, w, h);
  op.path = p;
  op.tag = 0;
  op.staticGroup = 3;
  return op;
}

// The context refers to the local list, so the call edits it in place and the edited ops are what
// comes back.
std::vector<sl::DrawOp> after(const sl::World& w, double t, std::vector<sl::DrawOp> ops, const sl::Affine& present) {
  sl::DrawList list;
  list.ops = std::move(ops);
  std::vector<sl::LayerState> states;
  sl::PaintContext context{w, t, list, states};
  sl::drawGhostAndErase(context, 0, 0, present);
  return list.ops;
}

TEST(GhostAndErase, AMovedLayerLeavesAGhostFadingIn) {
  // The carry names "thing" as its target, yet the ghost is expected on "cup": a layer that does
  // the carrying counts as moved too.
  for (const char* how : {R"({"on": {"s": 3}, "do": "hop", "target": "cup"})",
                          R"({"on": {"s": 3}, "do": "carry", "target": "thing", "by": "cup"})"}) {
    auto w = film(how);
    auto draw = std::make_shared<sl::LayerDraw>();
    draw->ghost = true;
    w->layers[0].drawOn = draw;
    const double g = w->kit.drawing.ghost;
    const sl::Affine present = sl::Affine::translation(300, 0);
    // Undoes the present transform, then applies the one the layer had just before the move at 3
    // s, which puts the copy where the layer used to stand.
    const sl::Affine back = sl::layerTransformAt(*w, 0, 2.999, true, nullptr) * present.inverse();
    const sl::DrawOp op = rectOp(0, 0, 50, 50);
    struct Case {
      double t, amount;
    };
    // The fade takes 0.4 s from the move's start: at 3.2 s it is 0.2 / 0.4 = 0.5, from 3.4 s it
    // stays at 1. At exactly 3.0 s the amount is 0 and no copy is added.
    for (const Case c : {Case{2.9, 0}, Case{3.0, 0}, Case{3.2, 0.5}, Case{3.4, 1}, Case{6, 1}}) {
      const auto ops = after(*w, c.t, {op}, present);
      if (c.amount == 0) {
        EXPECT_EQ(ops.size(), 1u) << how << c.t;
        continue;
      }
      ASSERT_EQ(ops.size(), 2u) << how << c.t;
      EXPECT_NEAR(ops[0].opacity, c.amount * g, 1e-9) << how << c.t;
      EXPECT_EQ(ops[0].staticGroup, 0);
      EXPECT_NEAR(ops[0].xf.e, back.e, 1e-9);
      EXPECT_NEAR(ops[0].xf.f, back.f, 1e-9);
      EXPECT_EQ(ops[1].opacity, 1.0);
      EXPECT_EQ(ops[1].staticGroup, 3);
    }
    // No ghost amount, no copies.
    w->kit.drawing.ghost = 0;
    // At 4 s the fade is long over, so only the zero amount can keep the copy away.
    EXPECT_EQ(after(*w, 4, {op}, present).size(), 1u);
  }
}

TEST(GhostAndErase, HalfErasedThenGhostedUnderASmear) {
  auto w = film(R"({"on": {"s": 2}, "do": "erase", "target": "cup", "for": 1})");
  const double g = w->kit.drawing.ghost;
  const sl::EraseState s = sl::eraseAt(*w, 0, 2.5);
  ASSERT_TRUE(s.active);
  const double mid = (s.x0 + s.x1) / 2;  // the sweep's edge half-way (sin 6π = 0)
  sl::DrawOp plain = rectOp(s.x0, s.y0, s.x1 - s.x0, s.y1 - s.y0);
  // Ops that already have a clip aren't cut in two: each goes whole to the side its middle is on,
  // here x0 + 5 and x1 - 5.
  sl::DrawOp leftClipped = rectOp(s.x0, s.y0, 10, 10), rightClipped = rectOp(s.x1 - 10, s.y0, 10, 10);
  leftClipped.clipPath = rightClipped.clipPath = plain.path;
  const auto half = after(*w, 2.5, {plain, leftClipped, rightClipped}, sl::Affine{});
  // One smear, two halves of the plain op and the two clipped ops left whole.
  ASSERT_EQ(half.size(), 5u);
  // The smear first, then the erased and the remaining halves, then the clipped ops.
  EXPECT_EQ(half[0].feather, 26);
  EXPECT_NEAR(half[0].opacity, 0.05, 1e-12);
  const sl::PathBounds smear = half[0].path->bounds();
  // The smear stops short by 6 % of the box's width: half-way that leaves 0.5 - 0.06 = 0.44 of it.
  EXPECT_NEAR(smear.maxX - smear.minX, mid - s.x0 - 0.06 * (s.x1 - s.x0), 1e-9);
  ASSERT_TRUE(half[1].clipPath && half[2].clipPath);
  EXPECT_NEAR(half[1].opacity, g, 1e-9);
  EXPECT_EQ(half[2].opacity, 1.0);
  // The halves' clips reach past the box on their outer sides, so ink that spills over its edge
  // isn't cut off.
  EXPECT_LT(half[1].clipPath->bounds().minX, s.x0);
  EXPECT_GT(half[2].clipPath->bounds().maxX, s.x1);
  EXPECT_NEAR(half[3].opacity, g, 1e-9);  // its middle is behind the edge
  EXPECT_EQ(half[4].opacity, 1.0);

  // After the erase: everything at the ghost amount under a smear of 94 % of the box.
  const auto done = after(*w, 3.5, {plain}, sl::Affine{});
  ASSERT_EQ(done.size(), 2u);
  const sl::PathBounds b = done[0].path->bounds();
  EXPECT_NEAR(b.maxX - b.minX, 0.94 * (s.x1 - s.x0), 1e-9);
  EXPECT_NEAR(done[1].opacity, g, 1e-9);
  EXPECT_FALSE(done[1].clipPath);

  // On a chalkboard the smear is a whitish haze.
  w->kit.drawing.surface = "chalkboard";
  w->kit.backgroundTop = {0.2f, 0.3f, 0.25f, 1};
  const auto chalk = after(*w, 3.5, {plain}, sl::Affine{});
  EXPECT_NEAR(chalk[0].opacity, 0.16, 1e-12);
  // The background moved 40 % of the way to white: 0.2 + 0.4 * 0.8 = 0.52 and 0.3 + 0.4 * 0.7 =
  // 0.58. The colour's alpha stays 1, as the op's opacity carries the haze's faintness.
  EXPECT_NEAR(chalk[0].color.r, 0.52, 1e-6);
  EXPECT_NEAR(chalk[0].color.g, 0.58, 1e-6);
  EXPECT_NEAR(chalk[0].color.a, 1.0, 1e-6);
  // Before the erase nothing changes.
  EXPECT_EQ(after(*w, 1.9, {plain}, sl::Affine{}).size(), 1u);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
