// The World effect's layer passes: the six layer choices as one table (each
// op kept or dropped), the clear background, people or the shot's subject in
// the middle band, and zoom and pan with screen-fixed ops kept in place.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "film/document/film_options.h"
#include "film/document/world.h"
#include "film/frames/pass_hooks.h"
#include "frames_fixture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using filmtest::addLayer;

sl::DrawOp opOf(int tag, std::uint8_t paintClass) {
  sl::DrawOp op;
  auto p = std::make_shared<sl::Path>();
  p->addRect(0, 0, 10, 10);
  op.path = p;
  op.tag = tag;
  op.paintClass = paintClass;
  return op;
}

// Layers: 0 sky, 1 person (rigged when rigged), 2 tree, 3 a label, 4 a hat
// on the person. Ops in paint order, named by their position:
//  0 deduv  1 grid  2 sky  3 person  4 tree  5 sky again  6 label
//  7 link  8 frame overlay (class 4)  9 vignette (class 6)  10 hat
sl::World splitFilm(bool rigged) {
  sl::World w;
  addLayer(w, "sky");
  addLayer(w, "person").draw = "walker";
  addLayer(w, "tree");
  addLayer(w, "name").text = "Name";
  addLayer(w, "hat").parentIndex = 1;
  sl::Drawing d;
  d.name = "walker";
  if (rigged) d.rig = "person";
  w.drawings["walker"] = d;
  return w;
}

sl::DrawList splitList() {
  sl::DrawList list;
  list.background = {0.9f, 0.9f, 0.8f, 1};
  const struct {
    int tag;
    std::uint8_t paintClass;
  } ops[] = {{-1, 0}, {-1, 0}, {0, 0}, {1, 0}, {2, 0}, {0, 0}, {3, 0}, {-1, 0}, {-1, 4}, {-1, 6}, {4, 0}};
  for (std::size_t i = 0; i < std::size(ops); ++i)
    list.ops.push_back(opOf(ops[i].tag, ops[i].paintClass));
  return list;
}

// The original positions of the ops that stayed (each op has a path of its own).
std::vector<int> kept(const sl::DrawList& before, const sl::DrawList& after) {
  std::vector<int> out;
  std::size_t from = 0;
  for (const sl::DrawOp& op : after.ops) {
    while (from < before.ops.size() && before.ops[from].path != op.path) ++from;
    out.push_back(int(from));
  }
  return out;
}

TEST(LayerSplit, SixChoicesKeepTheirOps) {
  const sl::World film = splitFilm(true);
  struct Case {
    int layer;
    bool transparent;
    std::vector<int> ops;
    float backgroundAlpha;
    const char* what;
  } const cases[] = {
      {0, false, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 1, "all"},
      {1, false, {0, 1, 2, 5, 8}, 1, "back: up to the person, the sky that straddles it"},
      {2, false, {3, 8}, 0, "middle: the person"},
      {3, false, {4, 6, 7, 8, 9, 10}, 0, "front: first ops after the person"},
      {4, false, {0, 1, 2, 3, 4, 5, 7, 8, 9, 10}, 1, "no labels"},
      {5, false, {6, 8}, 0, "labels only, clear"},
      {0, true, {2, 3, 4, 5, 6, 7, 8, 9, 10}, 0, "all, transparent: no deduv or grid"},
      {1, true, {2, 5, 8}, 0, "back, transparent"},
      {4, true, {2, 3, 4, 5, 7, 8, 9, 10}, 0, "no labels, transparent"},
      {9, false, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 1, "a choice past the last is all"},
  };
  for (const Case& c : cases) {
    sl::FilmLook look;
    look.layer = c.layer;
    look.transparent = c.transparent;
    const sl::DrawList before = splitList();
    sl::DrawList list = before;
    sl::splitLayersAndZoom(film, 1, 1920, 1080, look, list);
    EXPECT_EQ(kept(before, list), c.ops) << c.what;
    EXPECT_EQ(list.background.a, c.backgroundAlpha) << c.what;
    EXPECT_EQ(list.background.r, 0.9f) << c.what;
  }
}

TEST(LayerSplit, WithoutPeopleTheShotsSubjectAndItsChildrenAreTheMiddle) {
  sl::World film = splitFilm(false);
  sl::Shot early, now;
  early.start = 0;
  early.subject = {"tree"};
  now.start = 2;
  now.subject = {"person/arm", "name", "nobody"};
  film.shots = {early, now};
  sl::FilmLook look;
  const sl::DrawList before = splitList();
  // Middle ops at 3 and 10: the median is 10, so everything else is behind.
  const struct {
    int layer;
    std::vector<int> ops;
  } cases[] = {{2, {3, 8, 10}}, {1, {0, 1, 2, 4, 5, 6, 7, 8, 9}}, {3, {8}}};
  for (const auto& c : cases) {
    look.layer = c.layer;
    sl::DrawList list = before;
    sl::splitLayersAndZoom(film, 2.5, 1920, 1080, look, list);
    EXPECT_EQ(kept(before, list), c.ops) << c.layer;
  }
  // Before the second shot the tree is the subject.
  look.layer = 2;
  sl::DrawList list = before;
  sl::splitLayersAndZoom(film, 1, 1920, 1080, look, list);
  EXPECT_EQ(kept(before, list), (std::vector<int>{4, 8}));

  // No people and no shots: only the frame overlays, on a clear background.
  const sl::World bare = splitFilm(false);
  list = before;
  sl::splitLayersAndZoom(bare, 1, 1920, 1080, look, list);
  EXPECT_EQ(kept(before, list), (std::vector<int>{8}));
  EXPECT_EQ(list.background.a, 0);
}

TEST(LayerSplit, LabelChoicesCoverTheFrameTogether) {
  const sl::World film = splitFilm(true);
  const sl::DrawList before = splitList();
  std::vector<int> seen(before.ops.size(), 0);
  for (const int choice : {4, 5}) {
    sl::FilmLook look;
    look.layer = choice;
    sl::DrawList list = before;
    sl::splitLayersAndZoom(film, 1, 1920, 1080, look, list);
    for (const int i : kept(before, list)) ++seen[std::size_t(i)];
  }
  for (std::size_t i = 0; i < seen.size(); ++i)
    EXPECT_EQ(seen[i], before.ops[i].paintClass == sl::kPaintFrameOverlay ? 2 : 1) << i;
}

TEST(EffectZoom, ZoomAndPanTheViewAndKeepScreenFixedOps) {
  const sl::World film = splitFilm(true);
  sl::DrawList before = splitList();
  before.view = sl::Affine::translation(30, -20) * sl::Affine::scaling(0.5, 0.5);
  before.ops[9].xf = before.view.inverse();

  sl::FilmLook look;
  sl::DrawList same = before;
  sl::splitLayersAndZoom(film, 1, 1000, 500, look, same);
  EXPECT_EQ(kept(before, same).size(), before.ops.size());
  EXPECT_EQ(same.view.e, before.view.e);
  EXPECT_EQ(same.view.a, before.view.a);

  struct Case {
    double zoom, panX, panY;
    sl::V2 stage, want;  // a stage point and where it lands on screen
  } const cases[] = {
      {1, 0.1, 0, {100, 100}, {80 - 100, 30}},   // a tenth of the width to the left
      {1, 0, -0.2, {100, 100}, {80, 30 + 100}},  // a fifth of the height down
      {2, 0, 0, {940, 540}, {500 + 2 * (500 - 500), 250 + 2 * (250 - 250)}},
      {2, 0, 0, {100, 100}, {500 + 2 * (80 - 500), 250 + 2 * (30 - 250)}},
      {1.5, 0.2, 0, {100, 100}, {500 - 200 + 1.5 * (80 - 500), 250 + 1.5 * (30 - 250)}},
  };
  for (const Case& c : cases) {
    look.zoom = c.zoom;
    look.panX = c.panX;
    look.panY = c.panY;
    sl::DrawList list = before;
    sl::splitLayersAndZoom(film, 1, 1000, 500, look, list);
    const sl::V2 p = list.view.apply(c.stage);
    EXPECT_NEAR(p.x, c.want.x, 1e-9) << c.zoom << " " << c.panX;
    EXPECT_NEAR(p.y, c.want.y, 1e-9) << c.zoom << " " << c.panY;
    // The vignette stays where it was on screen; other ops follow the view.
    const sl::Affine screen = list.view * list.ops[9].xf;
    EXPECT_NEAR(screen.a, 1, 1e-9);
    EXPECT_NEAR(screen.e, 0, 1e-9);
    EXPECT_NEAR(screen.f, 0, 1e-9);
    EXPECT_EQ(list.ops[2].xf.e, before.ops[2].xf.e);
  }
  // A zoom of 0 (or not a number) would collapse the picture: the view stays.
  for (const double zoom : {0.0, -1.0, std::nan("")}) {
    look = {};
    look.zoom = zoom;
    sl::DrawList list = before;
    sl::splitLayersAndZoom(film, 1, 1000, 500, look, list);
    EXPECT_EQ(list.view.a, before.view.a) << zoom;
  }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
