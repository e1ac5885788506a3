// Draw-on plans of a drawn layer: timing of one square, the order of parts by
// their keys and by nearness, construction lines, explicit windows, child
// parts planned by their own settings, hatch and scribble fills, the length
// of a plan in seconds, and the small helpers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "film/document/draw_plans.h"
#include "film/document/film_reader.h"
#include "film/document/json.h"
#include "film/document/world.h"
#include "film/frames/hatch_lines.h"
#include "film/frames/layer_plan.h"
#include "frames_fixture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using filmtest::rectPart;

// The comparison is exact, with no tolerance, so it only suits points that both sides got from the
// same calculation on the same input. The sizes are compared first, because the loop reads b at
// the indices of a.
bool samePoints(const std::vector<sl::V2>& a, const std::vector<sl::V2>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].x != b[i].x || a[i].y != b[i].y) return false;
  return true;
}

// This works out by hand the 32-bit FNV-1a hash that a layer's seed is expected to start from.
// Each byte is sign-extended before the xor, so a byte such as 0xE9 goes in as 0xFFFFFFE9 and the
// result then differs from plain FNV-1a. For ASCII text such as "layer" the two agree. The cast to
// signed char keeps the value the same where plain char is unsigned.
std::uint32_t fnv1a(const std::string& text) {
  std::uint32_t h = 2166136261u;
  for (const char c : text) h = (h ^ std::uint32_t(std::int32_t(static_cast<signed char>(c)))) * 16777619u;
  return h;
}

// A drawing of the given parts numbered in order, its box 0..w.
sl::Drawing drawingOf(std::vector<sl::DPart> parts, double w = 100, double h = 100) {
  sl::Drawing d;
  d.name = "d";
  d.boxWidth = w;
  d.boxHeight = h;
  int n = 0;
  // Plans refer to parts by this index. Only the top level is numbered here, so a test that nests
  // children has to number them itself.
  for (sl::DPart& p : parts) p.index = n++;
  d.parts = std::move(parts);
  return d;
}

sl::Layer layerOf(double size = 100, const std::vector<std::string>& order = {}) {
  sl::Layer l;
  l.id = "layer";
  l.size = size;
  // Without an order list drawOn is left as a new Layer has it, so the same helper also covers
  // layers with no draw settings.
  if (!order.empty()) {
    auto draw = std::make_shared<sl::LayerDraw>();
    draw->order = order;
    l.drawOn = draw;
  }
  return l;
}

sl::World drawingFilm(double construction = 0) {
  sl::World w;
  w.kit.drawing.on = true;
  w.kit.drawing.construction = construction;
  // The automatic hatch spacing is derived from this width, so the expected spacing in the hatch
  // test changes with it.
  w.kit.lineWidth = 2;
  return w;
}

sl::DPart withDraw(sl::DPart p, const sl::PartDraw& draw) {
  // The settings are copied into an object of their own, so parts made from one PartDraw do not
  // share it, and changing the original later has no effect on them.
  p.draw = std::make_shared<sl::PartDraw>(draw);
  return p;
}

// The parts whose main strokes come in plan order.
std::vector<std::string> mainOrder(const sl::DLayerPlan& plan, const sl::Drawing& d) {
  std::vector<std::string> names;
  // Kinds 0 (construction) and 4 (hatch and scribble lines) are left out. A part appears once for
  // each main stroke, so the expected lists hold only for parts with a single outline. The lookup
  // also needs s.part to be a position in d.parts, which rules out nested children.
  for (const sl::PlanStroke& s : plan.strokes)
    if (s.kind >= 1 && s.kind <= 3) names.push_back(d.parts[std::size_t(s.part)].name);
  return names;
}

TEST(LayerPlan, OneFilledSquareTakesOnePointFiftyTwoItsOutline) {
  const sl::World w = drawingFilm();
  const sl::Drawing d = drawingOf({rectPart("square", 0, 0, 100, 100)});
  const auto plan = sl::buildLayerPlan(w, layerOf(), d);
  ASSERT_TRUE(plan);
  ASSERT_EQ(plan->strokes.size(), 1u);
  const sl::PlanStroke& s = plan->strokes[0];
  EXPECT_EQ(s.kind, 1) << "its own largest filled part";
  EXPECT_NEAR(s.length, 400, 1e-9);
  EXPECT_NEAR(s.pathLength, 400, 1e-9);
  ASSERT_EQ(s.points.size(), 5u) << "closed: the first corner again at the end";
  EXPECT_NEAR(s.cumulative.back(), 400, 1e-9);
  EXPECT_DOUBLE_EQ(s.start, 0);
  // Times are fractions of the whole plan. The outline counts as 1, and the fill starts at 1.22
  // and ends at 1.52, which makes 1.52 the total. The outline therefore ends at about 0.658, the
  // fill starts at about 0.803, and the plan closes at exactly 1.
  EXPECT_NEAR(s.end, 1 / 1.52, 1e-12);
  const sl::PartPlan& e = plan->parts[0];
  EXPECT_TRUE(e.valid);
  EXPECT_EQ(e.fillKind, 2);
  EXPECT_NEAR(e.fillStart, 1.22 / 1.52, 1e-12);
  EXPECT_NEAR(e.fillEnd, 1.0, 1e-12);
  // The low bit is forced on, so the seed can't be zero whatever the mixing gives.
  EXPECT_EQ(e.seed, sl::mixSeed(fnv1a("layer")) | 1u) << "part 0 of the layer \"layer\"";
  // The length behind the duration is 1.52 x 400 = 608, which would take about 0.43 seconds, so
  // the minimum of 0.6 applies.
  EXPECT_DOUBLE_EQ(plan->duration, 0.6) << "608 units at 1400 a second is below the floor";
  EXPECT_NEAR(plan->totalLength, 400, 1e-9);
}

TEST(LayerPlan, NoPlanWithoutNumberedOrCollectableParts) {
  const sl::World w = drawingFilm();
  sl::Drawing unnumbered;
  // The part is pushed directly, not through drawingOf, so it has a usable outline and lacks only
  // its number.
  unnumbered.parts.push_back(rectPart("a", 0, 0, 10, 10));
  EXPECT_FALSE(sl::buildLayerPlan(w, layerOf(), unnumbered));
  sl::DPart empty;
  empty.name = "empty";
  // Here the part is numbered but has neither a path nor children, so there is nothing to collect.
  EXPECT_FALSE(sl::buildLayerPlan(w, layerOf(), drawingOf({empty})));
}

// The parts are listed out of their expected order, "two" before "one" and "named1" before
// "group/named0", so a plan that merely kept the drawing's order would fail.
TEST(LayerPlan, ExplicitOrderThenTheOrderListThenUnnamedParts) {
  const sl::World w = drawingFilm();
  sl::PartDraw first, second;
  first.orderGiven = true;
  first.order = 1;
  second.orderGiven = true;
  second.order = 2;
  // Small squares far apart, so nearness never decides across keys.
  const sl::Drawing d = drawingOf({rectPart("big", 0, 0, 60, 60), rectPart("named1", 80, 80, 10, 10),
                                   withDraw(rectPart("two", 90, 0, 10, 10), second),
                                   rectPart("group/named0", 0, 90, 10, 10),
                                   withDraw(rectPart("one", 70, 0, 10, 10), first), rectPart("small", 50, 90, 5, 5)});
  // The list entry "group" has to match "group/named0" by its group name. That gives the part
  // position 0, ahead of "named1" at position 1. "big" and "small" have neither an order nor a
  // listed name, so they come last.
  const auto plan = sl::buildLayerPlan(w, layerOf(100, {"group", "named1"}), d);
  ASSERT_TRUE(plan);
  EXPECT_EQ(mainOrder(*plan, d),
            (std::vector<std::string>{"one", "two", "group/named0", "named1", "big", "small"}));
}

// All three squares have the same size and no settings, so only nearness separates them. From (0,
// 0) the pen goes to b, about 7 units away. From b's corner a is about 134 units away and c about
// 295, so a is next.
TEST(LayerPlan, EqualKeysFromTheTopLeftCornerNearestFirst) {
  const sl::World w = drawingFilm();
  sl::Drawing d = drawingOf({rectPart("a", 100, 100, 10, 10), rectPart("c", 300, 0, 10, 10),
                             rectPart("b", 5, 5, 10, 10)},
                            400, 400);
  const auto plan = sl::buildLayerPlan(w, layerOf(400), d);
  ASSERT_TRUE(plan);
  EXPECT_EQ(mainOrder(*plan, d), (std::vector<std::string>{"b", "a", "c"}));
  // The pen starts at the box's corner, wherever that is.
  d.boxX = 400;
  d.boxY = 0;
  // With the pen starting at (400, 0), c is the nearest at about 100 units. From c's corner a is
  // about 224 away and b about 295, which turns the order round.
  const auto fromRight = sl::buildLayerPlan(w, layerOf(400), d);
  EXPECT_EQ(mainOrder(*fromRight, d), (std::vector<std::string>{"c", "a", "b"}));
}

TEST(LayerPlan, ConstructionLines) {
  sl::PartDraw yes, no;
  // The two settings are each given to the part whose size would decide the other way: the 5 unit
  // square asks for a construction line and the 90 unit square refuses one. "large" and "plain"
  // have no setting and show what size alone decides.
  yes.construction = 1;
  no.construction = 0;
  const sl::Drawing d = drawingOf({rectPart("large", 0, 0, 100, 100), withDraw(rectPart("small", 0, 0, 5, 5), yes),
                                   rectPart("plain", 50, 50, 5, 5), withDraw(rectPart("wide", 0, 0, 90, 90), no)});
  // A strength of 0 in the look wins over the part's own wish, so even "small" gets no
  // construction line here.
  const auto none = sl::buildLayerPlan(drawingFilm(0), layerOf(), d);
  for (const sl::PlanStroke& s : none->strokes) EXPECT_NE(s.kind, 0);

  const auto some = sl::buildLayerPlan(drawingFilm(0.6), layerOf(), d);
  std::vector<std::string> sketched;
  for (const sl::PlanStroke& s : some->strokes) {
    if (s.kind != 0) continue;
    sketched.push_back(d.parts[std::size_t(s.part)].name);
    EXPECT_DOUBLE_EQ(s.weight, 0.35);
  }
  // Sorting makes this a check of which parts are sketched, not of the order they are sketched in.
  std::sort(sketched.begin(), sketched.end());
  EXPECT_EQ(sketched, (std::vector<std::string>{"large", "small"}));
  // Construction lines come first in the plan and in time.
  EXPECT_EQ(some->strokes[0].kind, 0);
  EXPECT_EQ(some->parts[0].constructionStrokes.size(), 1u);
  // Only the ends are compared, so the construction line and the outline may overlap in time.
  EXPECT_LT(some->strokes[0].end, some->strokes[std::size_t(some->parts[0].mainStrokes[0])].end);
  // The construction offset: 2 % larger, a little turned, about the part's centre.
  const sl::Affine& c = some->parts[0].constructionXf;
  EXPECT_NEAR(c.scaleFactor(), 1.02, 1e-9);
  // Scaling and turning about the centre leave the centre where it is, so what is left at (50, 50)
  // is the plain shift of 0.8 right and 1.2 up.
  const sl::V2 centre = c.apply({50, 50});
  EXPECT_NEAR(centre.x, 50 + 0.8, 1e-9);
  EXPECT_NEAR(centre.y, 50 - 1.2, 1e-9);
}

TEST(LayerPlan, ExplicitStartAndLengthShareTheWindowByLength) {
  auto path = std::make_shared<sl::Path>();
  path->moveTo(0, 0);
  path->lineTo(30, 0);
  // The second moveTo begins a separate subpath, which becomes a stroke of its own. The lengths
  // are 30 and 10.
  path->moveTo(0, 10);
  path->lineTo(10, 10);
  sl::DPart lines;
  lines.name = "lines";
  lines.path = path;
  lines.fill = "none";
  sl::PartDraw timed;
  timed.start = 0.2;
  timed.length = 0.5;
  const auto plan = sl::buildLayerPlan(drawingFilm(), layerOf(), drawingOf({withDraw(lines, timed)}));
  ASSERT_TRUE(plan);
  ASSERT_EQ(plan->strokes.size(), 2u);
  // The window runs from 0.2 to 0.7. The first stroke has 30 of the 40 units and so gets 0.5 x 30
  // / 40 = 0.375, ending at 0.575. The second gets the remaining 0.125 and has to finish exactly
  // at the window's end.
  EXPECT_NEAR(plan->strokes[0].start, 0.2, 1e-12);
  EXPECT_NEAR(plan->strokes[0].end, 0.575, 1e-12);
  EXPECT_NEAR(plan->strokes[1].start, 0.575, 1e-12);
  EXPECT_NEAR(plan->strokes[1].end, 0.7, 1e-12);
}

TEST(LayerPlan, ChildPartsAreDrawnOnByTheirOwnSettingsOnly) {
  // A child is planned exactly as the same part beside its parent would be:
  // whatever the parent's settings, the child's own (or the defaults) rule
  // its window, direction, fill, order and whether it is drawn at all.
  sl::PartDraw none, timed, skipped, reversed, hatched, first;
  timed.start = 0.2;
  timed.length = 0.5;
  skipped.skip = true;
  reversed.reverse = true;
  hatched.fill = 3;
  first.orderGiven = true;
  first.order = -5;
  struct Case {
    const char* what;
    const sl::PartDraw* parent;
    const sl::PartDraw* child;  // null: no settings of its own
  };
  // The first five rows give the parent one setting each and the child none, so anything that
  // leaks down shows up as a difference. The last three give the child its own settings, with and
  // without a parent setting that conflicts.
  const Case cases[] = {
      {"a timed parent", &timed, nullptr},          {"a skipped parent", &skipped, nullptr},
      {"a reversed parent", &reversed, nullptr},    {"a hatched parent", &hatched, nullptr},
      {"a parent drawn first", &first, nullptr},    {"its own reverse under a timed parent", &timed, &reversed},
      {"its own window under a skipped parent", &skipped, &timed}, {"its own settings alone", &none, &hatched},
  };
  for (const Case& c : cases) {
    sl::DPart parent = withDraw(rectPart("arm", 0, 0, 60, 20), *c.parent);
    sl::DPart child = rectPart("arm/hand", 60, 5, 10, 10);
    if (c.child) child = withDraw(child, *c.child);
    // drawingOf does not number children, and as a sibling this part also gets 1, so part numbers
    // can be compared directly between the two plans.
    child.index = 1;
    sl::DPart nested = parent;
    nested.children.push_back(child);
    const sl::Drawing asChild = drawingOf({nested});
    const sl::Drawing asSibling = drawingOf({parent, child});
    // Construction is switched on in both plans so that the comparison covers construction strokes
    // as well as outlines and fills.
    const auto plan = sl::buildLayerPlan(drawingFilm(1), layerOf(), asChild);
    const auto alone = sl::buildLayerPlan(drawingFilm(1), layerOf(), asSibling);
    ASSERT_TRUE(plan && alone) << c.what;
    ASSERT_EQ(plan->strokes.size(), alone->strokes.size()) << c.what;
    for (std::size_t k = 0; k < plan->strokes.size(); ++k) {
      const sl::PlanStroke &a = plan->strokes[k], &b = alone->strokes[k];
      EXPECT_EQ(a.part, b.part) << c.what << ", stroke " << k;
      EXPECT_EQ(a.kind, b.kind) << c.what << ", stroke " << k;
      // Exact equality is intended for the times: both plans should go through the same
      // arithmetic, so even a rounding difference means the child took another route.
      EXPECT_EQ(a.start, b.start) << c.what << ", stroke " << k;
      EXPECT_EQ(a.end, b.end) << c.what << ", stroke " << k;
      EXPECT_TRUE(samePoints(a.points, b.points)) << c.what << ", stroke " << k;
    }
    // The plan's parts form a flat list by part index, so the child is found at 1 in both plans
    // although it is nested in only one of the drawings.
    const sl::PartPlan &e = plan->parts.at(1), &f = alone->parts.at(1);
    EXPECT_EQ(e.fillKind, f.fillKind) << c.what;
    EXPECT_EQ(e.fillStart, f.fillStart) << c.what;
    EXPECT_EQ(e.fillEnd, f.fillEnd) << c.what;
    EXPECT_EQ(e.mainStrokes.size(), f.mainStrokes.size()) << c.what;
    EXPECT_EQ(plan->duration, alone->duration) << c.what;
  }

  // The timed parent's window is its own: the child stays in the automatic
  // timeline, while a child timed by itself keeps to its window.
  sl::DPart parent = withDraw(rectPart("arm", 0, 0, 60, 20), timed);
  parent.children.push_back(rectPart("arm/hand", 60, 5, 10, 10));
  parent.children.back().index = 1;
  sl::DPart timedChild = parent;
  // The copy moves the same window from the parent to the child. Clearing the pointer affects this
  // copy only, so the first drawing keeps its timed parent.
  timedChild.draw = nullptr;
  timedChild.children.back() = withDraw(timedChild.children.back(), timed);
  for (const auto& [drawing, childTimed] : {std::pair{drawingOf({parent}), false}, {drawingOf({timedChild}), true}}) {
    const auto plan = sl::buildLayerPlan(drawingFilm(), layerOf(), drawing);
    ASSERT_TRUE(plan);
    for (const sl::PlanStroke& s : plan->strokes) {
      // The check works both ways. Each stroke of the timed part must lie wholly within 0.2 to
      // 0.7, and each stroke of the other part must reach outside it, so an untimed part squeezed
      // into the window fails too.
      const bool timedPart = s.part == 0 ? !childTimed : childTimed;
      EXPECT_EQ(s.start >= 0.2 - 1e-12 && s.end <= 0.7 + 1e-12, timedPart)
          << "part " << s.part << " " << s.start << ".." << s.end << (childTimed ? " (child timed)" : "");
    }
  }
}

TEST(LayerPlan, TheLampOfThePartSettingsFilm) {
  // The lamp's base is timed and hatched, its knob has no settings (the
  // automatic order, the look's surface fill) and its switch its own window.
  sl::Json json;
  std::string error;
  ASSERT_TRUE(sl::readJsonFile(VELLORA_FILMS_DIR "/part-draw-on.json", json, error)) << error;
  const auto film = sl::buildWorld(json, VELLORA_FILMS_DIR "/part-draw-on.json", "");
  // The message is built only when the check fails, which is when the list has a first error to
  // read.
  ASSERT_TRUE(film->errors.empty()) << film->errors.front();
  const sl::DLayerPlan* plan = sl::planOf(*film, 0);
  ASSERT_TRUE(plan);
  const sl::Drawing& lamp = film->drawings.at("lamp");
  const sl::DPart& base = lamp.parts.at(0);
  const sl::DPart &knob = base.children.at(0), &button = base.children.at(1);
  EXPECT_EQ(plan->parts.at(std::size_t(base.index)).fillKind, 3);
  EXPECT_EQ(plan->parts.at(std::size_t(knob.index)).fillKind, 1) << "the look's fill, not the base's hatch";
  for (const sl::PlanStroke& s : plan->strokes) {
    if (s.part == knob.index) {
      EXPECT_LT(s.start, 0.55) << "the knob is not held back to the base's window";
    }
    if (s.part == button.index) {
      EXPECT_LE(s.end, 0.2 + 1e-9) << "the switch keeps its own window";
    }
    // Construction strokes are exempt, because only the base's outline and hatch lines are held to
    // the window that opens at 0.55.
    if (s.part == base.index && s.kind != 0) {
      EXPECT_GE(s.start, 0.55 - 1e-9);
    }
  }
}

TEST(LayerPlan, HatchAndCrossScribbleFills) {
  sl::PartDraw cross;
  cross.fill = 4;
  cross.cross = true;
  cross.spacing = 10;
  cross.pressure = 0.8;
  sl::PartDraw hatch;
  hatch.fill = 3;
  hatch.angle = 15;
  const sl::Drawing d =
      drawingOf({withDraw(rectPart("scribbled", 0, 0, 100, 100), cross), withDraw(rectPart("hatched", 0, 0, 50, 50), hatch)},
                100, 100);
  const sl::Layer layer = layerOf(200);  // twice the drawing: spacing halves in drawing units
  const auto plan = sl::buildLayerPlan(drawingFilm(), layer, d);
  ASSERT_TRUE(plan);

  std::vector<std::vector<sl::V2>> square;
  // The expected fill is made from the same outline, flattened with the same 0.4 tolerance.
  // Another tolerance could give other points, and the comparison below is exact.
  d.parts[0].path->flatten(sl::Affine{}, 0.4, square);
  const sl::PartPlan& e = plan->parts[0];
  // The part gives no angle, so the scribble falls back to 28 degrees. The layer is drawn at twice
  // the drawing's size, so the spacing of 10 becomes 5 here.
  const auto pass0 = sl::hatchLines(square, 28, 5, int(e.seed), true, 220);
  // The crossing pass is turned by 90 degrees, 28 + 90 = 118, and its seed is moved by 31 so that
  // its irregularities differ from those of the first pass.
  const auto pass1 = sl::hatchLines(square, 118, 5, int(e.seed + 31), true, 220);
  ASSERT_EQ(pass0.size(), 1u);
  ASSERT_EQ(pass1.size(), 1u);
  ASSERT_EQ(e.fillStrokes.size(), 2u) << "one zig-zag a pass";
  EXPECT_TRUE(samePoints(plan->strokes[std::size_t(e.fillStrokes[0])].points, pass0[0]));
  EXPECT_TRUE(samePoints(plan->strokes[std::size_t(e.fillStrokes[1])].points, pass1[0]));
  for (const int k : e.fillStrokes) {
    EXPECT_EQ(plan->strokes[std::size_t(k)].kind, 4);
    EXPECT_DOUBLE_EQ(plan->strokes[std::size_t(k)].weight, 0.8);
  }
  ASSERT_TRUE(e.fillPath);
  // The fill path joins both passes, so its point count is the sum of the two zig-zags.
  EXPECT_EQ(e.fillPath->points.size(), pass0[0].size() + pass1[0].size());

  // Hatching: one stroke a line, the automatic spacing max(line width, 1.5) x 3.4.
  const sl::PartPlan& h = plan->parts[1];
  std::vector<std::vector<sl::V2>> small;
  d.parts[1].path->flatten(sl::Affine{}, 0.4, small);
  // The line width of 2 is above the 1.5 minimum, which gives 2 x 3.4 = 6.8 in layer units, or 3.4
  // in the drawing's units at double size. The angle is the part's own 15.
  const auto lines = sl::hatchLines(small, 15, 2 * 3.4 / 2, int(h.seed), false, 140);
  ASSERT_EQ(h.fillStrokes.size(), lines.size());
  EXPECT_TRUE(samePoints(plan->strokes[std::size_t(h.fillStrokes[0])].points, lines[0]));
  // Fill lines come after every outline and count for no length.
  EXPECT_GT(plan->strokes[std::size_t(h.fillStrokes[0])].start, plan->strokes[std::size_t(h.mainStrokes[0])].end);
  // Lengths are measured at the layer's size, so the outlines of 400 and 200 count double, 1200 in
  // all. Counting the hatch or scribble lines would push the total above that.
  EXPECT_NEAR(plan->totalLength, 2 * (400 + 200), 1e-9);
}

TEST(LayerPlan, DurationIsClampedBetweenPointSixAndNineSeconds) {
  const sl::World w = drawingFilm();
  const sl::Drawing d = drawingOf({rectPart("square", 0, 0, 100, 100)});
  // The drawing is 100 wide, so size 2000 scales it by 20, and 608 x 20 / 1400 gives about 8.69
  // seconds, just inside the limits. Size 1 would take about 0.004 seconds and size 1e6 over an
  // hour, so these rows hit the floor and the ceiling.
  struct Case {
    double size;
    double seconds;
  } cases[] = {{1, 0.6}, {1e6, 9}, {2000, 1.52 * 400 * 20 / 1400}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    EXPECT_NEAR(sl::buildLayerPlan(w, layerOf(c.size), d)->duration, c.seconds, 1e-9);
  }
}

TEST(LayerPlan, SmallHelpers) {
  EXPECT_EQ(sl::drawFillKind("none"), 0);
  EXPECT_EQ(sl::drawFillKind("surface"), 1);
  EXPECT_EQ(sl::drawFillKind("solid"), 2);
  EXPECT_EQ(sl::drawFillKind("hatch"), 3);
  EXPECT_EQ(sl::drawFillKind("scribble"), 4);
  // A word that is not a known fill counts as solid, not as no fill.
  EXPECT_EQ(sl::drawFillKind("pastel"), 2);
  EXPECT_EQ(sl::mixSeed(0), 0u);
  EXPECT_NE(sl::mixSeed(1), sl::mixSeed(2));

  sl::Layer l = layerOf(100, {"door", "arm", "door/knob"});
  sl::DPart p;
  p.name = "door/knob";
  // The name matches two entries, "door" at 0 through its group and "door/knob" at 2 in full, and
  // the earlier one counts.
  EXPECT_EQ(sl::orderPosition(l, p), 0) << "the group comes first";
  p.name = "body/arm";
  EXPECT_EQ(sl::orderPosition(l, p), 1) << "the last name component";
  p.name = "doorway";
  // Names are matched by whole components between slashes, so sharing the first letters with
  // "door" is not enough. The result -1 means the part is not listed.
  EXPECT_EQ(sl::orderPosition(l, p), -1);
  EXPECT_EQ(sl::orderPosition(layerOf(), p), -1);

  sl::PartDraw defaults;
  defaults.pace = 3;
  // Comparing addresses shows that a reference to the settings comes back, not a copy.
  EXPECT_EQ(&sl::partDrawOf(defaults, p), &defaults);
  p.draw = std::make_shared<sl::PartDraw>();
  // The part's own settings replace the defaults as a whole. They are not merged, so the default
  // pace of 3 does not carry over to this part.
  EXPECT_EQ(&sl::partDrawOf(defaults, p), p.draw.get());
}

TEST(LayerPlan, ReversedPathTracesTheSameSegmentsBackwards) {
  sl::Path path;
  path.moveTo(0, 0);
  path.lineTo(10, 0);
  path.quadTo(20, 0, 20, 10);
  path.cubicTo(20, 20, 10, 30, 0, 20);
  path.close();
  // The closing line runs from (0, 20) back to (0, 0). Reversed, it has to be drawn first, so the
  // path starts at (0, 0), goes to (0, 20), and then follows the cubic, the quad and the first
  // line backwards.
  const auto back = sl::reversedPath(path);
  std::vector<sl::V2> forward, reversed;
  sl::flattenToPolyline(path, sl::Affine{}, 0.01, forward);
  sl::flattenToPolyline(*back, sl::Affine{}, 0.01, reversed);
  ASSERT_EQ(back->verbs.front(), sl::PathVerb::Move);
  EXPECT_EQ(back->verbs.back(), sl::PathVerb::Close);
  EXPECT_EQ(back->points.front().x, 0);
  EXPECT_EQ(back->points.front().y, 0) << "starts where the closing line ended";
  // The five verbs move, line, quad, cubic and close become six: move, line, cubic, quad, line and
  // close.
  ASSERT_EQ(back->verbs.size(), path.verbs.size() + 1) << "the closing line is a segment of its own";
  EXPECT_EQ(back->verbs[1], sl::PathVerb::Line);
  EXPECT_EQ(back->verbs[2], sl::PathVerb::Cubic);
  EXPECT_EQ(back->verbs[3], sl::PathVerb::Quad);
  // The same outline either way round.
  auto length = [](const std::vector<sl::V2>& p) {
    double l = 0;
    for (std::size_t i = 1; i < p.size(); ++i) l += std::hypot(p[i].x - p[i - 1].x, p[i].y - p[i - 1].y);
    return l;
  };
  // Reversed curves may be flattened at other points, so the lengths are compared with a small
  // tolerance instead of matching the points.
  EXPECT_NEAR(length(forward), length(reversed), 1e-3);

  sl::Path dot;
  dot.moveTo(3, 4);
  // A path with a lone move has no segment to turn round and must keep its single point.
  EXPECT_TRUE(samePoints(sl::reversedPath(dot)->points, dot.points));
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
