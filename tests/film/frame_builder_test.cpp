// The flat frame builder: view and stroke scale, background, grid (and its
// bound on lines), border, the layout run, the paint order with its horizon
// rule, label scale and label placement, and the links whose valves open.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "film/document/film_cache.h"
#include "film/document/world.h"
#include "film/frames/frame_builder.h"
#include "film/frames/frame_grid.h"
#include "film/frames/layer_transform.h"
#include "film/frames/pass_trace.h"
#include "film/frames/render_state.h"
#include "frames_fixture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using filmtest::addLayer;
using Passes = std::vector<std::string>;

// The rig is what makes a drawing a figure: tests below pass "biped" for the man and leave it
// empty for crates and signs. The caller still has to store the result in w.drawings under the
// name the layers use.
sl::Drawing drawing(const std::string& name, double w, double h, const std::string& rig = {}) {
  sl::Drawing d;
  d.name = name;
  d.boxWidth = w;
  d.boxHeight = h;
  d.rig = rig;
  return d;
}

// x of every line that runs top to bottom, in path order.
std::vector<double> verticalLines(const sl::Path& p) {
  std::vector<double> xs;
  // Grid paths hold two points a line, so the walk goes in pairs. Writing i + 1 < size rather than
  // i < size - 1 keeps an empty path from wrapping the unsigned size.
  for (std::size_t i = 0; i + 1 < p.points.size(); i += 2)
    if (p.points[i].x == p.points[i + 1].x) xs.push_back(p.points[i].x);
  return xs;
}

std::vector<double> horizontalLines(const sl::Path& p) {
  std::vector<double> ys;
  for (std::size_t i = 0; i + 1 < p.points.size(); i += 2)
    if (p.points[i].y == p.points[i + 1].y) ys.push_back(p.points[i].y);
  return ys;
}

TEST(FrameGrid, MinorAndMajorLinesAcrossTheView) {
  // x from -10 to 210, y from 0 to 100.
  sl::DrawList list;
  // The view adds 10 to x, so output 0 to 220 shows film x from -10 to 210.
  list.view = sl::Affine::translation(10, 0);
  sl::appendGrid(list, 220, 100, 40, sl::RGBA{1, 1, 1, 0.4f});
  ASSERT_EQ(list.ops.size(), 2u);
  const sl::DrawOp& minor = list.ops[0];
  const sl::DrawOp& major = list.ops[1];
  // Lines start at the last multiple of 40 at or before the view's edge, here -40 for -10.
  // Multiples of five steps, 0 and 200, go to the major path and must be missing from the minor
  // one, or they would be drawn twice.
  EXPECT_EQ(verticalLines(*minor.path), (std::vector<double>{-40, 40, 80, 120, 160}));
  EXPECT_EQ(verticalLines(*major.path), (std::vector<double>{0, 200}));
  EXPECT_EQ(horizontalLines(*minor.path), (std::vector<double>{40, 80}));
  EXPECT_EQ(horizontalLines(*major.path), (std::vector<double>{0}));
  // Lines run one step past the view.
  EXPECT_EQ(minor.path->points[0].y, -40);
  // The view ends at y = 100, and one step of 40 more gives 140.
  EXPECT_EQ(minor.path->points[1].y, 140);
  EXPECT_TRUE(minor.stroke);
  EXPECT_EQ(minor.width, 1.2);
  EXPECT_EQ(major.width, 2.0);
  EXPECT_FLOAT_EQ(minor.color.a, 0.4f);
  // Major lines take the given alpha times 1.8: 0.4 x 1.8 = 0.72.
  EXPECT_FLOAT_EQ(major.color.a, 0.72f);
  EXPECT_TRUE(sl::Affine().a == minor.xf.a && minor.xf.e == 0) << "film units";

  // A step of zero or not a number can't be walked, so no op is added, not even an empty one.
  sl::DrawList none;
  sl::appendGrid(none, 220, 100, 0, sl::RGBA{});
  sl::appendGrid(none, 220, 100, std::nan(""), sl::RGBA{});
  EXPECT_TRUE(none.ops.empty());
}

TEST(FrameGrid, LinesPerFrameAreBounded) {
  struct Case {
    sl::Affine view;
    double step;
    const char* what;
  };
  // Unbounded, the first case needs 1920 / 1e-6, nearly two thousand million lines across, and the
  // second a thousand times more. In the third, film x is near 1e17, where doubles lie 16 apart:
  // adding a step of 1 changes nothing, so a loop that only adds the step would never end.
  const Case cases[] = {
      {sl::Affine(), 1e-6, "a tiny kit step"},
      {sl::Affine::scaling(1e-9, 1e-9), 1, "a camera far out"},
      {sl::Affine::translation(-1e17, -1e17), 1, "x + step == x"},
  };
  for (const Case& c : cases) {
    sl::DrawList list;
    list.view = c.view;
    sl::appendGrid(list, 1920, 1080, c.step, sl::RGBA{});
    ASSERT_EQ(list.ops.size(), 2u) << c.what;
    // A line is two verbs, a move and a line to, so half the verbs of both paths is the count for
    // the two axes together.
    const std::size_t lines = (list.ops[0].path->verbs.size() + list.ops[1].path->verbs.size()) / 2;
    EXPECT_GT(lines, 0u) << c.what;
    EXPECT_LE(lines, 2u * sl::kMaxGridLinesPerAxis) << c.what;
  }
  // The widened step keeps a regular grid: lines 5^k steps apart.
  sl::DrawList list;
  sl::appendGrid(list, 1920, 1080, 0.01, sl::RGBA{});
  const std::vector<double> xs = verticalLines(*list.ops[0].path);
  ASSERT_GE(xs.size(), 2u);
  const double gap = xs[1] - xs[0];
  // The nearest whole power of five is worked out from the gap and must give the gap back. A gap
  // of 10 steps would fail: log5 of 10 is 1.43, which rounds to 1 and gives 5.
  EXPECT_NEAR(gap / 0.01, std::pow(5, std::round(std::log(gap / 0.01) / std::log(5))), 1e-6);
}

// Switches on the gradient, sheet, grid and border but adds no layers, so a full run yields only
// decoration ops and a test can count them exactly.
sl::World decoratedFilm() {
  sl::World w;
  w.kit.backgroundGradient = 1;
  w.kit.backgroundTop = {0.1f, 0.2f, 0.3f, 1};
  w.kit.backgroundBottom = {0.3f, 0.2f, 0.1f, 1};
  w.kit.gridStep = 40;
  w.kit.border = 20;
  w.kit.drawing.on = true;
  w.kit.lineColor = {0.5f, 0, 0, 1};
  return w;
}

TEST(FrameBuilder, ViewBackgroundGridAndBorder) {
  const sl::World w = decoratedFilm();
  sl::DrawList list;
  list.ops.resize(3);  // reset first
  // The trace is not handed to the builder, so it has to exist before the call to record the
  // passes.
  sl::PassTrace trace;
  sl::buildFrameOps(w, 0, 960, 540, list, 0);
  EXPECT_EQ(list.camera.height, 1080);
  EXPECT_DOUBLE_EQ(list.view.apply({960, 540}).x, 480) << "the camera's centre in the middle";
  EXPECT_DOUBLE_EQ(list.view.a, 0.5);
  EXPECT_DOUBLE_EQ(list.screenScale, 1);
  EXPECT_DOUBLE_EQ(sl::renderState().strokeScale, 1) << "one pixel of a 1080-line frame in film units";
  // Blue tells the two colours apart: 0.3 is the gradient's top, 0.1 its bottom.
  EXPECT_FLOAT_EQ(list.background.b, 0.3f);
  ASSERT_EQ(list.ops.size(), 6u) << "background, the plain sheet, minor and major grid, two border rules";
  EXPECT_EQ(list.ops[0].paint, sl::kPaintLinear);
  EXPECT_EQ(list.ops[0].gradTo.y, 540);
  EXPECT_FLOAT_EQ(list.ops[0].color2.r, 0.3f);
  EXPECT_EQ(list.ops[1].paint, sl::kPaintLinear) << "the sheet repeats the gradient over the output";
  EXPECT_EQ(list.ops[1].path->bounds().maxX, 960);
  const sl::DrawOp& a = list.ops[4];
  const sl::DrawOp& b = list.ops[5];
  const sl::PathBounds ab = a.path->bounds(), bb = b.path->bounds();
  EXPECT_DOUBLE_EQ(ab.minX, 10);  // 20 x 540 / 1080
  EXPECT_DOUBLE_EQ(ab.maxX, 950);
  // The inner rule lies 4 pixels inside the outer one: 10 + 4 = 14 on the left, 540 - 14 = 526 at
  // the bottom.
  EXPECT_DOUBLE_EQ(bb.minX, 14);
  EXPECT_DOUBLE_EQ(bb.maxY, 526);
  EXPECT_DOUBLE_EQ(a.width, 1.25);
  EXPECT_DOUBLE_EQ(b.width, 0.5);
  EXPECT_EQ(a.opacity, 0.85);
  EXPECT_EQ(b.opacity, 0.6);
  // The view scales by 0.5, so a scale of 2 cancels it and the path's numbers are output pixels.
  EXPECT_DOUBLE_EQ(a.xf.a, 2) << "in output pixels";
  EXPECT_TRUE(list.layerBoxes.empty());
  EXPECT_EQ(trace.passes.front(), "board");
  // The stroke scale lives in shared state that outlasts the list, so it is put back for the tests
  // that follow.
  sl::renderState().strokeScale = 0;
}

TEST(FrameBuilder, LayoutRunDrawsOnlyLayersLinksAndFlows) {
  sl::World w = decoratedFilm();
  addLayer(w, "a");
  addLayer(w, "words").text = "Hi";
  // A leftover value the layout run must clear; starting from 0 would prove nothing.
  sl::renderState().strokeScale = 3;
  sl::DrawList list;
  sl::PassTrace trace;
  sl::buildFrameOps(w, 0, 1920, 1080, list, 1);
  // Only the layers' lettering: no background op, board, grid or border.
  ASSERT_FALSE(list.ops.empty());
  // An op's tag is the index of the layer it came from, so a negative one here would be a
  // decoration that slipped into the layout run.
  for (const sl::DrawOp& op : list.ops) EXPECT_GE(op.tag, 0);
  EXPECT_EQ(sl::renderState().strokeScale, 0);
  EXPECT_EQ(list.camera.center.x, 960);
  EXPECT_EQ(list.camera.height, 1080);
  EXPECT_EQ(list.layerBoxes.size(), 2u);
  EXPECT_EQ(list.textSizes.size(), 2u);
  const Passes want = {"links below", "flows below", "layer 0", "links above", "flows above", "layer 1"};
  EXPECT_EQ(trace.passes, want);
}

TEST(FrameBuilder, PassesFollowThePaintOrder) {
  sl::World w;
  addLayer(w, "a");
  addLayer(w, "behind").depth = -1;
  addLayer(w, "words").text = "Hi";
  EXPECT_EQ(sl::frameZOrder(w, 0), (std::vector<int>{1, 0, 2}));
  sl::DrawList list;
  sl::PassTrace trace;
  sl::buildFrameOps(w, 0, 1920, 1080, list, 0);
  // Layers of negative depth come before the lower links and flows, and lettering comes after the
  // callouts. The focus and callout passes belong to the full run only; the layout run's list
  // lacks them.
  const Passes want = {"focus",       "layer 1",     "links below", "flows below", "layer 0",
                       "links above", "flows above", "callouts",    "layer 2"};
  EXPECT_EQ(trace.passes, want);

  // Every layer behind: links and flows below come after all of them.
  sl::World back;
  addLayer(back, "x").depth = -2;
  addLayer(back, "y").depth = -1;
  // A fresh trace, so that the passes of the first film are not in the comparison.
  sl::PassTrace again;
  sl::buildFrameOps(back, 0, 1920, 1080, list, 1);
  EXPECT_EQ(again.passes, (Passes{"layer 0", "layer 1", "links below", "flows below", "links above", "flows above"}));
}

TEST(FrameBuilder, HorizonOrdersFiguresByTheirFeet) {
  sl::World w;
  w.horizon = 300;
  w.drawings["man"] = drawing("man", 100, 200, "biped");
  w.drawings["crate"] = drawing("crate", 100, 100);
  // Bottoms of the film boxes: 600, 700; the crate between them is no figure.
  auto figure = [&](const std::string& id, double feet) {
    // The man is 200 units tall and placed by his centre, so a centre 100 above the wanted feet
    // puts the bottom of his box there.
    sl::Layer& l = addLayer(w, id, 500, feet - 100, 100);
    l.draw = "man";
    // Scaling by depth would change the box's height and so move the feet away from the number
    // given.
    l.depthScale = false;
  };
  figure("near", 700);
  figure("far", 600);
  EXPECT_EQ(sl::frameZOrder(w, 0), (std::vector<int>{1, 0})) << "the higher feet first";

  // Equal keys with a layer that is no figure: only the figures trade
  // places (bottoms 600, none, 500: a comparison by bottom "when both have
  // one" is no strict weak order).
  sl::World mixed;
  mixed.horizon = 300;
  mixed.drawings = w.drawings;
  auto add = [&](const std::string& id, double feet, const std::string& draw) {
    sl::Layer& l = addLayer(mixed, id, 500, feet - (draw == "man" ? 100 : 50), 100);
    l.draw = draw;
    l.depthScale = false;
  };
  add("a", 600, "man");
  add("box", 900, "crate");
  add("b", 500, "man");
  add("front", 400, "man");
  // This figure has the highest feet, 400, yet stays last: depth is compared first, and feet only
  // order figures of equal depth.
  mixed.layers[3].depth = 1;
  // Figures "a" and "b" hold places 0 and 2. Sorted by feet, 500 comes before 600, so they swap,
  // while the crate keeps place 1.
  EXPECT_EQ(sl::frameZOrder(mixed, 0), (std::vector<int>{2, 1, 0, 3}));

  // A figure with a parent is placed by its parent, not by its feet.
  mixed.layers[0].parentIndex = 1;
  EXPECT_EQ(sl::frameZOrder(mixed, 0), (std::vector<int>{0, 1, 2, 3}));
  // Without a horizon the film's order stands.
  mixed.layers[0].parentIndex = -1;
  mixed.horizon = -1e9;
  EXPECT_EQ(sl::frameZOrder(mixed, 0), (std::vector<int>{0, 1, 2, 3}));
}

// Fills only the camera and the screen scale; the view and the ops stay as constructed. The screen
// scale is the shorter side over the height: 1 at 1920 x 1080, but 0.5625 at 1080 x 1920.
sl::DrawList cameraList(int width, int height) {
  sl::DrawList list;
  list.camera = sl::Camera{};
  list.screenScale = std::min(width, height) / double(height);
  return list;
}

TEST(FrameBuilder, LabelScale) {
  sl::World w;
  sl::Layer& small = addLayer(w, "small", 100, 100, 20);
  small.text = "Small";
  const sl::DrawList list = cameraList(1920, 1080);
  const sl::LabelScaleContext flat{0, &w, &list};
  EXPECT_DOUBLE_EQ(sl::labelScale(flat, w.layers[0]), 1.5);
  sl::DrawList zoomed = list;
  zoomed.camera.height = 540;
  // Half the camera height halves the scale, 1.5 x 540 / 1080 = 0.75, while the picture is drawn
  // twice as large, so the two cancel.
  EXPECT_DOUBLE_EQ(sl::labelScale({0, &w, &zoomed}, w.layers[0]), 0.75) << "keeps its size on screen";
  EXPECT_EQ(sl::labelScale({1, &w, &list}, w.layers[0]), 1) << "layout run";

  w.drawings["sign"] = drawing("sign", 100, 50);
  w.drawings["man"] = drawing("man", 100, 200, "biped");
  addLayer(w, "board").draw = "sign";
  addLayer(w, "person").draw = "man";
  struct Case {
    std::string style, leader;
    int parent;
    bool screen, onBoard;
    double want;
  };
  // Parent 1 is the sign, a drawing without a rig, and parent 2 is the man. A result of 1.5 means
  // the label is scaled as a floating one, 1 that it is left alone.
  const Case cases[] = {
      {"title", "", -1, false, false, 1},
      {"label", "", -1, false, false, 1.5},  // floats over the picture
      {"label", "", -1, false, true, 1},     // written on the board
      {"label", "", 1, false, false, 1},     // rides a plain drawing
      {"label", "board", 1, false, false, 1.5},  // about something
      {"label", "", 1, true, false, 1.5},    // pinned to the screen
      {"label", "", 2, false, false, 1.5},   // rides a figure
      {"label", "", 2, false, true, 1},      // on the board, riding a figure
  };
  for (const Case& c : cases) {
    // Works on a copy, so no case inherits fields from the one before.
    sl::Layer l = w.layers[0];
    l.style = c.style;
    l.leader = c.leader;
    l.parentIndex = c.parent;
    l.screenFixed = c.screen;
    l.fixedTextScale = c.onBoard;
    EXPECT_DOUBLE_EQ(sl::labelScale(flat, l), c.want) << c.style << " parent " << c.parent << " board " << c.onBoard;
  }
  w.labelsOnStage = true;
  EXPECT_EQ(sl::labelScale(flat, w.layers[0]), 1);
  sl::Layer plain = w.layers[1];
  EXPECT_EQ(sl::labelScale(flat, plain), 1) << "no text";
}

// The height on the screen of a layer's lettering, in pixels.
double screenHeight(const sl::DrawList& list, int layer) {
  // With no matching glyph op the result is hugely negative, not zero, so a check for more than 0
  // also catches lettering that was never drawn.
  double top = 1e300, bottom = -1e300;
  for (const sl::DrawOp& op : list.ops) {
    if (op.tag != layer || !op.glyph || !op.path || op.path->points.empty()) continue;
    const sl::PathBounds b = op.path->bounds(list.view * op.xf);
    top = std::min(top, b.minY);
    bottom = std::max(bottom, b.maxY);
  }
  return bottom - top;
}

TEST(FrameBuilder, BoardLetteringZoomsWithThePicture) {
  // A whiteboard seen whole, then from s 3 on a shot of half the height.
  const auto film = sl::loadWorldCached(std::string(VELLORA_FILMS_DIR) + "/board-lettering.json", "", nullptr);
  ASSERT_TRUE(film->errors.empty()) << film->errors.front();
  const int title = film->layerIndex.at("title"), name = film->layerIndex.at("name");
  ASSERT_TRUE(film->layers[std::size_t(title)].fixedTextScale);
  ASSERT_FALSE(film->layers[std::size_t(name)].fixedTextScale);

  sl::DrawList whole, close;
  sl::buildFrameOps(*film, 2, 1920, 1080, whole, 0);
  sl::buildFrameOps(*film, 4, 1920, 1080, close, 0);
  const double zoom = whole.camera.height / close.camera.height;
  // Without a real change of zoom, both height ratios below would be 1 and the test could not tell
  // the two kinds of lettering apart.
  ASSERT_GT(zoom, 1.5);
  for (const sl::DrawList* list : {&whole, &close}) {
    EXPECT_EQ(sl::labelScale({0, film.get(), list}, film->layers[std::size_t(title)]), 1);
    EXPECT_DOUBLE_EQ(sl::labelScale({0, film.get(), list}, film->layers[std::size_t(name)]),
                     list->camera.height / 1080);
  }
  // These heights are the divisors below, so they must be positive first.
  ASSERT_GT(screenHeight(whole, title), 0);
  ASSERT_GT(screenHeight(whole, name), 0);
  EXPECT_NEAR(screenHeight(close, title) / screenHeight(whole, title), zoom, 0.02 * zoom)
      << "board lettering grows with the picture";
  EXPECT_NEAR(screenHeight(close, name) / screenHeight(whole, name), 1, 0.02) << "a floating label keeps its size";
}

TEST(FrameBuilder, LabelsPinnedToTheScreenOrPlacedBeside) {
  sl::World w;
  sl::Layer& pinned = addLayer(w, "pinned", 0, 0, 20);
  pinned.text = "Edge";
  pinned.screenFixed = true;
  // Screen places are fractions of the output: 1.0 is the right edge, 0.5 half way down. Centred
  // there, half the label would be off the frame.
  pinned.screenX = 1.0;
  pinned.screenY = 0.5;
  sl::Layer& beside = addLayer(w, "beside", 0, 0, 20);
  beside.text = "Right";
  beside.side = 1;
  beside.sidePlaced = true;
  beside.anchorX = 500;
  beside.anchorY = 300;
  sl::Layer& child = addLayer(w, "child", 0, 0, 20);
  child.text = "Kept";
  child.screenFixed = true;
  child.parentIndex = 1;
  child.parent = "beside";

  const sl::DrawList list = cameraList(1920, 1080);
  std::vector<sl::LayerState> states(3);
  const std::vector<sl::Affine> m = sl::frameLayerTransforms(w, 0, 1920, 1080, list, 0, states);
  const sl::LocalBox b = sl::layerBounds(w, w.layers[0], &states[0]);
  // Half the label's width on screen: padding of 0.6 of the size, 12, plus half the box, times the
  // label scale of 1.5 for this size.
  const double ex = (0.6 * 20 + b.w / 2) * 1.5;
  const sl::V2 c0 = m[0].apply({b.w / 2, b.h / 2});
  EXPECT_NEAR(c0.x, 1920 - ex - 0.012 * 1080, 1e-9) << "pulled in by its half width and padding";
  EXPECT_NEAR(c0.y, 540, 1e-9);
  const sl::LocalBox b1 = sl::layerBounds(w, w.layers[1], &states[1]);
  const sl::V2 c1 = m[1].apply({b1.w / 2, b1.h / 2});
  // The gap from the anchor is 0.7 x 20 = 14, above the floor of 10, so the padded label begins at
  // x = 514 and its centre lies half its width further.
  EXPECT_NEAR(c1.x, 500 + std::max(0.7 * 20, 10.0) + (0.6 * 20 + b1.w / 2) * 1.5, 1e-9);
  EXPECT_NEAR(c1.y, 300, 1e-9);
  const sl::Affine parented = sl::layerTransformAt(w, 2, 0, true, &states);
  EXPECT_EQ(m[2].e, parented.e) << "a label with a parent stays with it";

  // The layout run places nothing.
  const std::vector<sl::Affine> layout = sl::frameLayerTransforms(w, 0, 1920, 1080, list, 1, states);
  // The pinned label gets its plain layer transform here, as if it had no screen place.
  EXPECT_EQ(layout[0].e, sl::layerTransformAt(w, 0, 0, true, &states).e);
}

TEST(FrameBuilder, OpenValveLinksAndSmallTests) {
  sl::World w;
  sl::Link pipe;
  pipe.id = "pipe";
  w.links.push_back(pipe);
  w.linkIndex["pipe"] = 0;
  sl::Flow flow;
  // "nowhere" is not in linkIndex; an unknown name is passed over and the known link still counts.
  flow.along = {"pipe", "nowhere"};
  flow.start.kind = sl::TimeRef::Seconds;
  flow.start.seconds = 2;
  w.flows.push_back(flow);
  EXPECT_TRUE(sl::openValveLinks(w, 3).empty()) << "no link has valves";
  w.links[0].valves = {0.5};
  EXPECT_TRUE(sl::openValveLinks(w, 1).empty()) << "no flow is visible yet";
  EXPECT_TRUE(sl::openValveLinks(w, 2.05).empty()) << "the flow is still fading in";
  // The result holds places in w.links, not ids: "pipe" is 0.
  EXPECT_EQ(sl::openValveLinks(w, 3), std::vector<int>{0});

  w.drawings["man"] = drawing("man", 10, 10, "biped");
  w.drawings["box"] = drawing("box", 10, 10);
  sl::Layer figure, box, missing;
  figure.draw = "man";
  box.draw = "box";
  // A layer whose drawing is not in the film counts as unrigged instead of failing the lookup.
  missing.draw = "nowhere";
  EXPECT_TRUE(sl::isRiggedLayer(w, figure));
  EXPECT_FALSE(sl::isRiggedLayer(w, box));
  EXPECT_FALSE(sl::isRiggedLayer(w, missing));
  EXPECT_FALSE(sl::hasDeduvOverlay(w));
  w.lookTextureAmount = 0.3;
  EXPECT_TRUE(sl::hasDeduvOverlay(w));
  const int s = sl::stageTextureSwitch();
  // Which value comes back is left open; it only has to be 0 or 1 and stay the same on the next
  // call.
  EXPECT_TRUE(s == 0 || s == 1);
  EXPECT_EQ(sl::stageTextureSwitch(), s);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
