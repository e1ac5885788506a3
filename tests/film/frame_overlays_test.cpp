// The overlays that finish a frame: the label filter, the film grain and the
// burned-in captions (the deduv surface needs a texture and is tested with
// the process-wide caches).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "film/document/world.h"
#include "film/frames/label_layers.h"
#include "film/frames/pass_hooks.h"
#include "frames_fixture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using filmtest::addLayer;

// The tag is the index of the layer the op belongs to; -1 stands for an op of no layer, such as
// the first and last of labelList().
sl::DrawOp opOf(int tag, std::uint8_t paintClass = sl::kPaintContent, double opacity = 1) {
  sl::DrawOp op;
  auto p = std::make_shared<sl::Path>();
  p->addRect(0, 0, 10, 10);
  op.path = p;
  op.tag = tag;
  op.paintClass = paintClass;
  op.opacity = opacity;
  return op;
}

// Layer 0 a drawing, 1 and 2 lettered labels, 3 a lettered layer that is
// not a label ("heading" is no label style).
sl::World labelFilm() {
  sl::World w;
  addLayer(w, "house").draw = "house";
  addLayer(w, "name").text = "Name";
  addLayer(w, "tag").text = "Tag";
  // The layer before this one keeps the default style, so the film holds one label by default and
  // one by name.
  w.layers.back().style = "tag";
  addLayer(w, "words").text = "Words";
  w.layers.back().style = "heading";
  return w;
}

// The filter tests address ops by position here: 2 and 4 are the labels' content, 3 is a frame
// overlay tagged with label 1, and 5 belongs to the heading. Changing the order breaks their
// indices.
sl::DrawList labelList() {
  sl::DrawList list;
  list.ops = {opOf(-1), opOf(0), opOf(1), opOf(1, sl::kPaintFrameOverlay), opOf(2, sl::kPaintContent, 0.8),
              opOf(3), opOf(-1, sl::kPaintFrameOverlay)};
  // One box for each layer of labelFilm(), all shown at first, so a cleared flag can only come
  // from the filter.
  list.layerBoxes.assign(4, sl::LayerBox{0, 0, 1, 1, true});
  return list;
}

// The tags in op order show at once which ops a filter dropped and that the rest kept their order.
std::vector<int> tagsOf(const sl::DrawList& list) {
  std::vector<int> tags;
  for (const sl::DrawOp& op : list.ops) tags.push_back(op.tag);
  return tags;
}

TEST(LabelLayers, LetteredLayersWithALabelStyle) {
  const sl::World w = labelFilm();
  EXPECT_FALSE(sl::isLabelLayer(w.layers[0])) << "a drawing keeps the default style without being a label";
  EXPECT_TRUE(sl::isLabelLayer(w.layers[1]));
  EXPECT_TRUE(sl::isLabelLayer(w.layers[2]));
  EXPECT_FALSE(sl::isLabelLayer(w.layers[3]));
  sl::Layer item;
  item.labelItem = 1;
  EXPECT_TRUE(sl::isLabelLayer(item)) << "a label item is a label before its text is set";
}

TEST(LabelFilter, AllShownLeavesTheListAlone) {
  const sl::World w = labelFilm();
  sl::DrawList list = labelList();
  sl::filterLabelOps(w, list);
  ASSERT_EQ(tagsOf(list), (std::vector<int>{-1, 0, 1, 1, 2, 3, -1}));
  EXPECT_EQ(list.ops[4].opacity, 0.8);
  EXPECT_EQ(list.ops[2].opacity, 1.0);
}

// An opacity of zero or below still keeps the ops in the list, at alpha 0; only hiding a label
// removes them. The factor multiplies what the op already has: 0.8 at 0.5 gives 0.4.
TEST(LabelFilter, OpacityFadesOnlyTheLabelsOwnOps) {
  struct Case {
    double opacity;
    double want;  // the factor on label ops
  } const cases[] = {{0.5, 0.5}, {0.0, 0.0}, {-2, 0.0}};
  for (const Case& c : cases) {
    sl::World w = labelFilm();
    w.labelOpacity = c.opacity;
    sl::DrawList list = labelList();
    sl::filterLabelOps(w, list);
    ASSERT_EQ(tagsOf(list), (std::vector<int>{-1, 0, 1, 1, 2, 3, -1})) << c.opacity;
    EXPECT_DOUBLE_EQ(list.ops[2].opacity, c.want) << c.opacity;
    EXPECT_DOUBLE_EQ(list.ops[4].opacity, 0.8 * c.want) << c.opacity;
    EXPECT_EQ(list.ops[3].opacity, 1.0) << "a frame overlay of a label layer keeps its alpha";
    EXPECT_EQ(list.ops[1].opacity, 1.0) << "the drawing is no label";
    EXPECT_EQ(list.ops[5].opacity, 1.0) << "a heading is no label";
  }
  // Above 1 counts as 1, once another label is hidden and the filter runs.
  sl::World w = labelFilm();
  w.labelOpacity = 1.7;
  // Hiding layer 2 drops its op, and the remaining label op must stay at 1.0 rather than become
  // 1.7.
  w.layers[2].show = false;
  sl::DrawList list = labelList();
  sl::filterLabelOps(w, list);
  ASSERT_EQ(tagsOf(list), (std::vector<int>{-1, 0, 1, 1, 3, -1}));
  EXPECT_EQ(list.ops[2].opacity, 1.0);
}

TEST(LabelFilter, HiddenLabelsLeaveWithTheirBoxes) {
  sl::World w = labelFilm();
  w.labelsShow = false;
  sl::DrawList list = labelList();
  sl::filterLabelOps(w, list);
  EXPECT_EQ(tagsOf(list), (std::vector<int>{-1, 0, 1, 3, -1})) << "the label's overlay op stays";
  // With both content ops gone the later ops move up: position 2 now holds the overlay that was at
  // 3.
  EXPECT_EQ(list.ops[2].paintClass, sl::kPaintFrameOverlay);
  EXPECT_TRUE(list.layerBoxes[0].shown);
  EXPECT_FALSE(list.layerBoxes[1].shown);
  EXPECT_FALSE(list.layerBoxes[2].shown);
  EXPECT_TRUE(list.layerBoxes[3].shown);

  sl::World one = labelFilm();
  one.layers[1].show = false;
  one.labelOpacity = 0.5;
  // The list must be built afresh, because the filter edits it in place and the one above has
  // already lost its labels. Here only layer 1's content op goes, so layer 2's op lands at
  // position 3 with 0.8 * 0.5 = 0.4.
  list = labelList();
  sl::filterLabelOps(one, list);
  EXPECT_EQ(tagsOf(list), (std::vector<int>{-1, 0, 1, 2, 3, -1}));
  EXPECT_DOUBLE_EQ(list.ops[3].opacity, 0.4) << "the other label fades";
}

// Screen transform of a list whose view halves film units.
sl::DrawList viewedList() {
  sl::DrawList list;
  // The scaling applies first, so film (200, 100) lands on pixel (0, 0). With neither the scale
  // nor the offset trivial, code that confuses film units with output pixels fails the bounds
  // checks.
  list.view = sl::Affine::translation(-100, -50) * sl::Affine::scaling(0.5, 0.5);
  return list;
}

// The overlay is laid out in output pixels and carried back to film units by the inverse view
// passed in. Applying the view to its transform must therefore give the full 1920 x 1080 again.
TEST(FilmGrain, OneOverlayOverTheFrame) {
  sl::World w;
  sl::DrawList list = viewedList();
  sl::drawGrain(w, 1, 1920, 1080, list.view.inverse(), list);
  EXPECT_TRUE(list.ops.empty()) << "no grain";
  w.kit.finishGrain = 0.5;
  sl::drawGrain(w, 1, 1920, 1080, list.view.inverse(), list);
  // The same list went through the call without grain, so a count of one also shows that call
  // added nothing.
  ASSERT_EQ(list.ops.size(), 1u);
  const sl::DrawOp& g = list.ops[0];
  EXPECT_DOUBLE_EQ(g.opacity, 0.11);
  EXPECT_EQ(g.paintClass, sl::kPaintFrameOverlay);
  EXPECT_EQ(g.tag, -1);
  EXPECT_EQ(g.texAmount, 2.0);
  EXPECT_EQ(g.texKind, 0);
  EXPECT_DOUBLE_EQ(g.texScale, 972.0 / 1080);
  const sl::PathBounds b = g.path->bounds(list.view * g.xf);
  EXPECT_NEAR(b.minX, 0, 1e-9);
  EXPECT_NEAR(b.maxX, 1920, 1e-9);
  EXPECT_NEAR(b.maxY, 1080, 1e-9);
}

TEST(FilmGrain, PatternHoldsForEachGrainFrame) {
  // Frame k of a 24 fps film: the grain offset, as a pair.
  auto offsets = [](double grainFps) {
    sl::World w;
    w.fps = 24;
    w.kit.finishGrain = 1;
    w.kit.grainFps = grainFps;
    std::vector<std::pair<double, double>> out;
    for (int k = 0; k < 7; ++k) {
      sl::DrawList list;
      sl::drawGrain(w, k / 24.0, 640, 360, sl::Affine{}, list);
      // Using at() makes a missing grain op throw instead of reading past the end of the list.
      out.push_back({list.ops.at(0).texMatrix[2], list.ops.at(0).texMatrix[5]});
    }
    return out;
  };
  // A grain rate of 0 falls back to the film's own rate, here 24, so the seven frames must give
  // seven distinct offsets.
  const auto every = offsets(0);
  const std::set<std::pair<double, double>> patterns(every.begin(), every.end());
  EXPECT_EQ(patterns.size(), 7u)
      << "a new pattern every frame at the film's rate";
  EXPECT_EQ(every[1], (std::pair<double, double>(37, 61)));
  const auto eight = offsets(8);
  // At 8 patterns a second in a 24 fps film each pattern lasts three frames. The integer division
  // finds the first frame of the group: frame 5 gives 5 / 3 * 3 = 3, so it must match frame 3.
  for (int k = 0; k < 7; ++k) EXPECT_EQ(eight[std::size_t(k)], eight[std::size_t(k / 3 * 3)]) << "frame " << k;
  EXPECT_NE(eight[2], eight[3]);
  EXPECT_NE(eight[5], eight[6]);
}

// With the default times, t = 3 is midway through the caption and clear of both fades, which is
// why the layout tests draw there.
sl::World captionFilm(const std::string& text, double start = 2, double end = 4) {
  sl::World w;
  sl::Caption c;
  c.text = text;
  c.start = start;
  c.end = end;
  w.captions.push_back(c);
  return w;
}

TEST(BurnedCaptions, FadeInAndOutOverATenthAndABit) {
  const sl::World w = captionFilm("Paper folds into birds.");
  struct Case {
    double t;
    double alpha;  // -1: nothing drawn
  } const cases[] = {{1.99, -1}, {2.0, 0}, {2.06, 0.5}, {2.12, 1}, {3.0, 1}, {3.94, 0.5}, {4.0, -1}};
  for (const Case& c : cases) {
    sl::DrawList list = viewedList();
    sl::drawCaptions(w, c.t, 1920, 1080, list.view.inverse(), list);
    if (c.alpha < 0) {
      EXPECT_TRUE(list.ops.empty()) << c.t;
      continue;
    }
    ASSERT_EQ(list.ops.size(), 3u) << "box, text, bolding at " << c.t;
    // The box's own alpha of 0.62 is multiplied by the fade, so halfway in it is 0.31 while the
    // text is at 0.5.
    EXPECT_NEAR(list.ops[0].opacity, 0.62 * c.alpha, 1e-6) << c.t;
    EXPECT_NEAR(list.ops[1].opacity, c.alpha, 1e-6) << c.t;
    EXPECT_NEAR(list.ops[2].opacity, c.alpha, 1e-6) << c.t;
  }
}

TEST(BurnedCaptions, OnlyBurnedCaptionsAreDrawn) {
  for (const int mode : {0, 2}) {
    sl::World w = captionFilm("Not here.");
    w.captionsMode = mode;
    sl::DrawList list;
    // The time lies inside the caption, so only the mode can be what keeps the list empty.
    sl::drawCaptions(w, 3, 1920, 1080, sl::Affine{}, list);
    EXPECT_TRUE(list.ops.empty()) << mode;
  }
}

TEST(BurnedCaptions, BoxAtTheBottomCentredInOutputPixels) {
  const sl::World w = captionFilm("Short line");
  sl::DrawList list = viewedList();
  sl::drawCaptions(w, 3, 1920, 1080, list.view.inverse(), list);
  ASSERT_EQ(list.ops.size(), 3u);
  const sl::DrawOp& box = list.ops[0];
  EXPECT_FALSE(box.stroke);
  EXPECT_EQ(box.color.a, 1.0f) << "the back's alpha goes to the op's opacity";
  EXPECT_EQ(box.feather, 0);
  const sl::PathBounds b = box.path->bounds(list.view * box.xf);
  // The letter size m is 3.4% of the output height, 36.72 pixels here. The box is then 1.9 * m =
  // 69.77 high and ends at 0.945 * 1080 = 1020.6.
  const double m = 1080 * 0.034;
  EXPECT_NEAR(b.maxY, (1 - 0.055) * 1080, 1e-6) << "the box ends at the bottom margin";
  EXPECT_NEAR((b.minX + b.maxX) / 2, 960, 1e-6);
  EXPECT_NEAR(b.maxY - b.minY, m + 0.9 * m, 1e-6) << "one line of size m and its margins";
  const sl::DrawOp& text = list.ops[1];
  EXPECT_FALSE(text.stroke);
  const sl::PathBounds tb = text.path->bounds(list.view * text.xf);
  // The text must keep nearly 0.7 m, about 25 pixels, clear of the box on both sides.
  EXPECT_GT(tb.minX, b.minX + 0.69 * m);
  EXPECT_LT(tb.maxX, b.maxX - 0.69 * m);
  EXPECT_TRUE(list.ops[2].stroke);
  EXPECT_NEAR(list.ops[2].width, 0.03 * m, 1e-9);
  // Bolding is a thin stroke along the very same path object as the filled text, so the two can't
  // drift apart.
  EXPECT_EQ(list.ops[2].path, text.path);
}

// The limit follows the output width, not the height: the box is 1804.8 wide in a 1920 frame and
// 1015.2 in a 1080 one. A left edge at 3% shows that it stays centred after shrinking.
TEST(BurnedCaptions, ALongLineShrinksToNinetyFourPercent) {
  std::string text;
  for (int i = 0; i < 12; ++i) text += "a caption far too long for one frame ";
  for (const int width : {1920, 1080}) {
    const sl::World w = captionFilm(text);
    sl::DrawList list;
    sl::drawCaptions(w, 3, width, 1080, sl::Affine{}, list);
    ASSERT_FALSE(list.ops.empty());
    const sl::PathBounds b = list.ops[0].path->bounds(list.ops[0].xf);
    EXPECT_NEAR(b.maxX - b.minX, 0.94 * width, 0.005 * width) << width;
    EXPECT_NEAR(b.minX, 0.03 * width, 0.005 * width) << width;
  }
}

TEST(BurnedCaptions, RimHandLetteringPortraitAndRaise) {
  // A clear back gives a dark rim under the text instead of a box.
  sl::World clear = captionFilm("Rim");
  // The alpha is small but not zero: a back this faint already counts as clear.
  clear.kit.captionsBacking.a = 0.005f;
  sl::DrawList list;
  sl::drawCaptions(clear, 2.06, 1920, 1080, sl::Affine{}, list);
  ASSERT_EQ(list.ops.size(), 3u);
  EXPECT_TRUE(list.ops[0].stroke);
  EXPECT_EQ(list.ops[0].path, list.ops[1].path);
  EXPECT_NEAR(list.ops[0].width, 0.22 * 1080 * 0.034, 1e-9);
  // At 2.06 the fade is at one half, so 0.375 means a rim of 0.75 at full strength.
  EXPECT_NEAR(list.ops[0].opacity, 0.375, 1e-6);

  // The hand lettering is stroked and not bolded; the round one neither.
  struct Case {
    int font;
    std::size_t ops;
    bool stroke;
  } const cases[] = {{1, 2, true}, {2, 2, false}, {0, 3, false}};
  for (const Case& c : cases) {
    sl::World w = captionFilm("Hand");
    w.kit.captionsFont = c.font;
    // Each drawing starts from an empty list, so the op count and positions belong to this call
    // alone.
    list = {};
    sl::drawCaptions(w, 3, 1920, 1080, sl::Affine{}, list);
    ASSERT_EQ(list.ops.size(), c.ops) << c.font;
    EXPECT_EQ(list.ops[1].stroke, c.stroke) << c.font;
    if (c.stroke) {
      EXPECT_NEAR(list.ops[1].width, 0.1 * 1080 * 0.034, 1e-9);
    }
  }
  sl::World body = captionFilm("Body font");
  body.kit.bodyFont = 1;
  list = {};
  sl::drawCaptions(body, 3, 1920, 1080, sl::Affine{}, list);
  ASSERT_EQ(list.ops.size(), 2u) << "without a caption font the kit's font is used";
  EXPECT_TRUE(list.ops[1].stroke);

  // Portrait: smaller by 1.3 w / h, at least 0.2 of the height from the bottom.
  sl::World tall = captionFilm("Tall");
  list = {};
  sl::drawCaptions(tall, 3, 1080, 1920, sl::Affine{}, list);
  ASSERT_EQ(list.ops.size(), 3u);
  {
    const sl::PathBounds b = list.ops[0].path->bounds(list.ops[0].xf);
    // The height cancels out, leaving 0.034 * 1.3 * 1080 = 47.74 pixels, so in portrait the width
    // sets the letter size. The box ends at 1536 instead of the 1814.4 that the usual bottom
    // margin would give.
    const double m = 1920 * 0.034 * 1.3 * 1080 / 1920;
    EXPECT_NEAR(b.maxY, 0.8 * 1920, 1e-6);
    EXPECT_NEAR(b.maxY - b.minY, 1.9 * m, 1e-6);
  }
  // Raised all the way: the box's top at the top margin.
  sl::World raised = captionFilm("Raised");
  raised.kit.captionsPosition = 1;
  list = {};
  sl::drawCaptions(raised, 3, 1920, 1080, sl::Affine{}, list);
  const sl::PathBounds r = list.ops.at(0).path->bounds(list.ops[0].xf);
  // This mirrors the default place: 59.4 pixels from the top, as the unraised box ends 59.4 from
  // the bottom.
  EXPECT_NEAR(r.minY, 0.055 * 1080, 1e-6);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
