// The drawing parts painter with a draw-on plan: outlines as the plan's
// strokes cut to the progress, fills fading in through their window, light
// construction lines, hatch lines one by one and then as one op, surface
// fills, the layer's ink, and parts with neither fill nor outline.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "film/document/draw_plans.h"
#include "film/frames/draw_steps.h"
#include "film/frames/drawing_parts_painter.h"
#include "film/frames/role_color.h"
#include "film/frames/stroke_draw_on.h"
#include "painter_fixture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using filmtest::addLayer;
using filmtest::PaintFrame;
using filmtest::rectPart;

// A hand-drawn film of one layer l0 drawing d (box 0..100, drawn at size
// 100, so the layer's units are the drawing's) with these parts.
sl::World planned(std::vector<sl::DPart> parts, double construction = 0) {
  sl::World w;
  filmtest::paintRoles(w);
  w.kit.drawing.on = true;
  w.kit.drawing.construction = construction;
  sl::Drawing d;
  d.name = "d";
  int n = 0;
  for (sl::DPart& p : parts) p.index = n++;
  d.parts = std::move(parts);
  w.drawings["d"] = d;
  addLayer(w, "l0").draw = "d";
  sl::buildDrawPlans(w);
  return w;
}

// Paints every part of the layer at the draw-on progress (1: not drawing on).
void paint(PaintFrame& f, double progress) {
  if (progress < 1) {
    f.states[0].appearHow = "draw";
    f.states[0].appear = progress;
  }
  for (const sl::DPart& part : f.context.world.drawings.at("d").parts)
    sl::drawParts(f.context, part, {}, "neutral", f.states[0], 1.0, progress, 0, {}, f.context.time);
}

// The strokes or the fills in the order they were painted, which the tests rely on when they index
// the result. The pointers lead into the frame's list, so nothing more may be painted while they
// are in use.
std::vector<const sl::DrawOp*> opsOf(const PaintFrame& f, bool stroke) {
  std::vector<const sl::DrawOp*> out;
  for (const sl::DrawOp& op : f.list.ops)
    if (op.stroke == stroke) out.push_back(&op);
  return out;
}

// The plan's times are scaled to a progress of 0..1 by its whole length of 1.52. The outline takes
// the first 1.0 and the fill fades in from 1.22 to 1.52. At 0.25 the plan is at 0.38, partway
// through the outline. At 0.7 it is at 1.064, with the outline complete and the fill not yet
// begun. The third case is the middle of the fill's window.
TEST(PlanPainter, OutlineStrokesAndTheFillFollowThePlan) {
  const sl::World w = planned({rectPart("square", 10, 10, 80, 80)});
  // The perimeter of the square, four sides of 80.
  const double L = 320;
  const struct {
    double progress;
    std::size_t strokes;
    // A dash of 0 means the stroke is whole and not cut.
    double dash, fill;
  } cases[] = {{0.25, 1, sl::drawOnEase(0.25 * 1.52) * L, 0},
               {0.7, 1, 0, 0},
               {(1.22 + 0.15) / 1.52, 1, 0, sl::drawOnEase(0.5)},
               {1, 1, 0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.progress);
    PaintFrame f(w, 1);
    paint(f, c.progress);
    const auto strokes = opsOf(f, true);
    ASSERT_EQ(strokes.size(), c.strokes) << "the plan's stroke and no plain outline";
    EXPECT_NEAR(strokes[0]->dashOn, c.dash, 1e-9);
    const auto fills = opsOf(f, false);
    // The fill is in the list from the start, at opacity 0 until its window opens.
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_NEAR(fills[0]->opacity, c.fill, 1e-9);
  }
}

TEST(PlanPainter, ConstructionLinesAreLightAndOffset) {
  const sl::World w = planned({rectPart("square", 10, 10, 80, 80)}, 0.6);
  const sl::DLayerPlan* plan = sl::planOf(w, 0);
  ASSERT_NE(plan, nullptr);
  PaintFrame f(w, 1);
  // Painted at full progress: the construction line stays under the finished drawing, and comes
  // first in the list so that the outline covers it.
  paint(f, 1);
  const auto strokes = opsOf(f, true);
  ASSERT_EQ(strokes.size(), 2u);
  const sl::DrawOp& sketch = *strokes[0];
  const sl::DrawOp& line = *strokes[1];
  // Without a medium the construction line's media value 0.3 fades it too.
  EXPECT_NEAR(sketch.opacity, 0.55 * 0.6 * 0.545, 1e-9);
  EXPECT_NEAR(line.opacity, 1, 1e-9);
  EXPECT_NEAR(sketch.width, 0.6 * line.width, 1e-9);
  EXPECT_NEAR(sketch.xf.scaleFactor(), 1.02, 1e-9);
  EXPECT_EQ(sketch.seed, std::int32_t(plan->parts[0].seed));
}

// While the hatch is being drawn each line is a stroke of its own, and once the last has ended
// they are replaced by one joined path.
TEST(PlanPainter, HatchLinesOneByOneThenAsOneOp) {
  sl::DPart part = rectPart("door", 0, 0, 100, 100);
  auto hatch = std::make_shared<sl::PartDraw>();
  hatch->fill = 3;
  hatch->spacing = 10;
  part.draw = hatch;
  part.stroke = "red";
  const sl::World w = planned({part});
  const sl::PartPlan& entry = sl::planOf(w, 0)->parts[0];
  // The part's fillStrokes are indexes into the layer's strokes. Having several makes sure that
  // the last op painted below is a hatch line and not the outline.
  ASSERT_GT(entry.fillStrokes.size(), 3u);
  const sl::PlanStroke& last = sl::planOf(w, 0)->strokes[std::size_t(entry.fillStrokes.back())];

  PaintFrame during(w, 1);
  // At its own start the last line has no length yet and gives no op. With the outline added, the
  // count comes back to the number of hatch lines.
  paint(during, last.start);
  EXPECT_TRUE(opsOf(during, false).empty()) << "a hatched part has no flat fill";
  const auto some = opsOf(during, true);
  ASSERT_EQ(some.size(), entry.fillStrokes.size()) << "the outline and every line but the last";
  EXPECT_TRUE(some.back()->markBody);
  EXPECT_NEAR(some.back()->opacity, 0.85 * (0.35 + 0.65 * 0.65), 1e-9) << "the pressure as media value";
  EXPECT_NEAR(some.back()->width, 0.6 * 2, 1e-9);
  EXPECT_NEAR(some.back()->color.r, 0.9f, 1e-5) << "hatched in the outline's colour";

  PaintFrame done(w, 1);
  paint(done, last.end);
  const auto all = opsOf(done, true);
  ASSERT_EQ(all.size(), 2u) << "the outline and the joined lines";
  EXPECT_EQ(all[1]->path, entry.fillPath);
  EXPECT_EQ(all[1]->dashOn, 0);
}

// The sheet has a surface fill and an outline, the bare part has neither, so one fill is expected
// but two strokes.
TEST(PlanPainter, SurfaceFillsInkAndPartsWithoutFillOrOutline) {
  sl::DPart surface = rectPart("sheet", 0, 0, 50, 50);
  auto kind = std::make_shared<sl::PartDraw>();
  kind->fill = 1;
  surface.draw = kind;
  sl::DPart bare = rectPart("bare", 60, 60, 30, 30);
  bare.fill = "none";
  bare.stroke = "none";
  sl::World w = planned({surface, bare});
  // The background and the ink are set after the plan was built and still show, because the
  // painter looks them up as it paints.
  w.kit.backgroundTop = {0.2f, 0.4f, 0.6f, 1};
  w.kit.roles["blue"].lighter = {0.1f, 0.2f, 0.9f, 1};
  auto ink = std::make_shared<sl::LayerDraw>();
  ink->ink = "blue";
  w.layers[0].drawOn = ink;

  PaintFrame f(w, 1);
  paint(f, 1);
  const auto fills = opsOf(f, false);
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_FLOAT_EQ(fills[0]->color.b, 0.6f) << "a surface fill is the board showing through";
  const auto strokes = opsOf(f, true);
  ASSERT_EQ(strokes.size(), 2u) << "the bare part still shows its plan stroke";
  const sl::RGBA blue = sl::resolveRoleColor(w, "blue", "line", true);
  EXPECT_FLOAT_EQ(strokes[0]->color.b, blue.b) << "the layer's ink";
  // The layer's ink doesn't reach the bare part, whose strokes keep the neutral line colour.
  const sl::RGBA line = sl::resolveRoleColor(w, "neutral", "line", true);
  EXPECT_FLOAT_EQ(strokes[1]->color.r, line.r) << "a bare part's strokes in the line colour";
}

// With the plan gone the part's plain outline is drawn instead. Half of the perimeter of 320 is a
// dash of 160, and the gap of 650 is longer than the whole outline, so a second dash can't appear
// on it.
TEST(PlanPainter, WithoutAPlanTheOutlineIsDashedByItsLength) {
  sl::World w = planned({rectPart("square", 10, 10, 80, 80)});
  w.drawPlans.reset();
  PaintFrame f(w, 1);
  paint(f, 0.5);
  const auto strokes = opsOf(f, true);
  ASSERT_EQ(strokes.size(), 1u);
  EXPECT_NEAR(strokes[0]->dashOn, 160, 1e-9);
  EXPECT_NEAR(strokes[0]->dashOff, 650, 1e-9);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
