// Readable words on the stage (colliding signs, covered text, text cut by the
// frame) and floating labels (screen size, a label whose point left the
// frame, leaders only to targets outside the label).
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "film/document/world.h"
#include "film/frames/frame_builder.h"
#include "film/frames/stage_frame.h"
#include "film/frames/stage_labels.h"
#include "painter_fixture.h"
#include "stage_space_fixture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

sl::DrawOp rectOp(double x, double y, double w, double h, bool glyph = false) {
  sl::DrawOp op;
  op.path = sl::rectanglePath(x, y, w, h);
  op.glyph = glyph;
  return op;
}

sl::StageGroup group(int tag, double depth, std::vector<sl::DrawOp> ops) {
  sl::StageGroup g;
  g.tag = tag;
  g.depth = depth;
  for (sl::DrawOp& op : ops) op.tag = tag;
  g.ops = std::move(ops);
  return g;
}

sl::StageReadability readability(const sl::World& film, const std::set<int>& subject) {
  sl::StageReadability r;
  r.film = &film;
  r.w = 960;
  r.h = 540;
  r.subject = &subject;
  return r;
}

TEST(StageReadability, SignsComeInFrontOfSheetsCoveringTheirWords) {
  sl::World film = stagetest::stageFilm();
  filmtest::addLayer(film, "sign").signStyle = "sign";
  filmtest::addLayer(film, "sheet");
  const std::set<int> subject;
  const struct {
    double x, y, w, h, want;
    const char* what;
  } cases[] = {
      {20, 10, 40, 20, 149.7, "over the board's words: just in front of the sheet"},
      {40, 60, 30, 40, 200, "over the post only: stays"},
      {100, 0, 30, 40, 200, "touching the edge is no overlap"},
  };
  for (const auto& k : cases) {
    std::vector<sl::StageGroup> groups = {group(0, 200, {rectOp(0, 0, 100, 40), rectOp(45, 0, 10, 100)}),
                                          group(1, 150, {rectOp(k.x, k.y, k.w, k.h)})};
    sl::bringSignsForward(readability(film, subject), groups);
    EXPECT_DOUBLE_EQ(groups[0].depth, k.want) << k.what;
  }
}

TEST(StageReadability, CollidingSignsTheFartherFades) {
  // Two signs naming subject layers: a 100 x 40 board on a tall post each;
  // the second's board overlaps the first's by a share of its lettering box.
  sl::World film = stagetest::stageFilm();
  for (const char* id : {"a", "b", "house", "mill"}) filmtest::addLayer(film, id);
  film.layers[0].signStyle = film.layers[1].signStyle = "sign";
  film.layers[0].leaderTarget = 2;
  film.layers[1].leaderTarget = 3;
  const std::set<int> subject = {2, 3};
  const struct {
    double overlap, fade;
  } cases[] = {{6, 0}, {3, 0.5}, {12, 0}};
  for (const auto& k : cases) {
    std::vector<sl::StageGroup> groups = {
        group(0, 100, {rectOp(0, 0, 100, 40), rectOp(45, 0, 10, 100)}),
        group(1, 120, {rectOp(100 - k.overlap, 0, 100, 40), rectOp(140, 0, 10, 100)})};
    sl::fadeCollidingLabels(readability(film, subject), groups);
    EXPECT_NEAR(groups[1].ops[0].opacity, k.fade, 1e-12) << k.overlap << " %";
    EXPECT_EQ(groups[0].ops[0].opacity, 1);
    EXPECT_DOUBLE_EQ(groups[0].depth, 100) << "already in front";
  }
}

TEST(StageReadability, CoveredText) {
  sl::World film = stagetest::stageFilm();
  filmtest::addLayer(film, "words").text = "Hello";
  filmtest::addLayer(film, "sheet");
  filmtest::addLayer(film, "hero").draw = "boy";
  film.drawings["boy"].rig = "person";
  const std::set<int> subject;
  // A sheet covering 5 % of the text box fades to half.
  std::vector<sl::StageGroup> groups = {group(0, 200, {rectOp(100, 100, 100, 100, true)}),
                                        group(1, 150, {rectOp(100, 100, 100, 5)})};
  sl::uncoverText(readability(film, subject), groups);
  EXPECT_NEAR(groups[1].ops[0].opacity, 0.5, 1e-12);
  EXPECT_DOUBLE_EQ(groups[0].depth, 200);
  // A figure covering it brings the text in front instead.
  groups = {group(0, 200, {rectOp(100, 100, 100, 100, true)}), group(2, 150, {rectOp(100, 100, 100, 5)})};
  sl::uncoverText(readability(film, subject), groups);
  EXPECT_EQ(groups[1].ops[0].opacity, 1);
  EXPECT_DOUBLE_EQ(groups[0].depth, 149.7);
}

TEST(StageReadability, TextCutByTheFrame) {
  sl::World film = stagetest::stageFilm();
  filmtest::addLayer(film, "words").text = "Hello";
  const std::set<int> subject;
  const struct {
    double inside, want;
  } cases[] = {{98, 0.352}, {96, 0}, {99.5, 1}, {100, 1}};
  for (const auto& k : cases) {
    // A 100-wide box that sticks out of the frame's left edge.
    std::vector<sl::StageGroup> groups = {group(0, 200, {rectOp(k.inside - 100, 100, 100, 50, true)})};
    sl::fadeTextAtFrameEdge(readability(film, subject), groups);
    EXPECT_NEAR(groups[0].ops[0].opacity, k.want, 1e-9) << k.inside << " % inside";
  }
}

// A stage film with a square in the middle and one floating label.
struct LabelFilm {
  sl::World film = stagetest::stageFilm();
  LabelFilm() {
    filmtest::paintRoles(film);
    film.drawings["square"] = filmtest::squareDrawing("square");
    filmtest::addLayer(film, "square", 960, 700, 600).draw = "square";
  }
  sl::Layer& label(double x, double y, double size, const std::string& leader) {
    sl::Layer& l = filmtest::addLayer(film, "label", x, y, size);
    l.text = "Label";
    l.leader = leader;
    l.depth = -1;  // left out of the camera's framing of "all"
    return l;
  }
  sl::DrawList frame() const {
    sl::DrawList list;
    sl::drawStageFrame(film, 0, 960, 540, list, {});
    return list;
  }
  static long count(const sl::DrawList& list, int tag, bool strokes) {
    return std::count_if(list.ops.begin(), list.ops.end(),
                         [&](const sl::DrawOp& op) { return op.tag == tag && (!strokes || op.stroke); });
  }
};

TEST(FloatingLabels, ScreenSizeAndStageSize) {
  LabelFilm f;
  f.label(960, 600, 20, "");
  sl::DrawList list = f.frame();
  ASSERT_GT(LabelFilm::count(list, 1, false), 0);
  EXPECT_TRUE(list.layerBoxes[1].shown);
  EXPECT_DOUBLE_EQ(list.textSizes[1], 1.5 * 20 * 0.5) << "a size of 20 drawn as 30 x stroke scale";
  f.film.layers[1].size = 60;
  EXPECT_DOUBLE_EQ(f.frame().textSizes[1], 60 * 0.5);
  f.film.labelsOnStage = true;
  EXPECT_NE(f.frame().textSizes[1], 60 * 0.5) << "the pixel scale at its place instead";
}

TEST(FloatingLabels, LeadersAndLeavingTheFrame) {
  LabelFilm f;
  f.label(960, 600, 40, "@960,600");
  const long own = LabelFilm::count(f.frame(), 1, true);
  // A target inside the label: no leader; outside: a line and a dot.
  f.film.layers[1].leader = "@960,900";
  sl::DrawList list = f.frame();
  EXPECT_EQ(LabelFilm::count(list, 1, true), own + 1);
  EXPECT_GT(LabelFilm::count(list, 1, false), LabelFilm::count(f.frame(), 1, false) - 1);

  // Pushed back into the frame while the point it names is far outside: gone.
  f.film.layers[1].x = 6000;
  f.film.layers[1].leader = "@9000,700";
  list = f.frame();
  EXPECT_EQ(LabelFilm::count(list, 1, false), 0);
  EXPECT_FALSE(list.layerBoxes[1].shown);
  EXPECT_EQ(list.textSizes[1], 0);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
