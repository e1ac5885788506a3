// The stage pass of a frame: what an empty film and a bare set draw, the
// paint order of the groups (the set, then floor groups, then the rest far
// to near; near depths by layout order with a strict key), a held layer in
// front of its holder, a lying layer under the standing ones, and a layer
// behind the camera left out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "film/document/world.h"
#include "film/frames/draw_list.h"
#include "film/frames/frame_builder.h"
#include "film/frames/stage_frame.h"
#include "painter_fixture.h"
#include "stage_space_fixture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using filmtest::addLayer;

// A stage film whose layers are 100 x 100 squares.
sl::World squaresFilm() {
  sl::World film = stagetest::stageFilm();
  filmtest::paintRoles(film);
  film.drawings["square"] = filmtest::squareDrawing("square");
  return film;
}

sl::Layer& addSquare(sl::World& film, const std::string& id, double x, double y) {
  sl::Layer& l = addLayer(film, id, x, y);
  l.draw = "square";
  return l;
}

sl::DrawList stageFrame(const sl::World& film, double t = 0, sl::StageFigureLookups figures = {}) {
  sl::DrawList list;
  sl::drawStageFrame(film, t, 960, 540, list, figures);
  return list;
}

struct Span {
  int first = -1, last = -1;
};

// Places in the list of the first and last op tagged with tag; -1 when none.
Span tagSpan(const sl::DrawList& list, int tag) {
  int first = -1, last = -1;
  for (std::size_t k = 0; k < list.ops.size(); ++k)
    if (list.ops[k].tag == tag) {
      if (first < 0) first = int(k);
      last = int(k);
    }
  return {first, last};
}

TEST(StageFrame, AnEmptyFilmIsItsSkyAndVignette) {
  sl::World film = stagetest::stageFilm();
  film.kit.backgroundTop = {0.2f, 0.4f, 0.6f, 1};
  sl::DrawList list = stageFrame(film);
  EXPECT_TRUE(list.stage);
  ASSERT_EQ(list.ops.size(), 1u) << "the sky gradient only";
  EXPECT_EQ(list.ops[0].paint, sl::kPaintLinear);
  EXPECT_FLOAT_EQ(list.background.b, 0.6f);
  EXPECT_EQ(list.view.a, 1);
  EXPECT_EQ(list.view.e, 0);
  EXPECT_DOUBLE_EQ(list.camera.center.x, 480);
  EXPECT_DOUBLE_EQ(list.camera.height, 540);
  EXPECT_GT(list.frameCamera.height, 0) << "the visible height at the target";

  film.kit.vignette = 0.3;
  list = stageFrame(film);
  ASSERT_EQ(list.ops.size(), 5u);
  for (std::size_t k = 1; k < 5; ++k) {
    EXPECT_EQ(list.ops[k].paintClass, sl::kPaintScreenFixed);
    EXPECT_EQ(list.ops[k].tag, -1);
  }
  EXPECT_NEAR(list.ops[3].opacity, 0.24, 1e-12) << "the top strip is lighter";
}

TEST(StageFrame, SetOnlyFramesDrawTheirSet) {
  // A floor to the horizon.
  sl::World floor = stagetest::stageFilm();
  floor.kit.floor = "wood";
  floor.kit.roles["wood"] = filmtest::kitRole(0.6f, 0.4f, 0.2f);
  sl::DrawList list = stageFrame(floor);
  ASSERT_EQ(list.ops.size(), 2u);
  EXPECT_EQ(list.ops[1].tag, -1);
  EXPECT_GT(list.ops[1].color.r, list.ops[1].color.b) << "the floor's role colour, lit";
  const sl::PathBounds b = list.ops[1].path->bounds();
  EXPECT_LT(b.minX, 0);
  EXPECT_GT(b.maxX, 960) << "the floor runs out of the frame on both sides";

  // A room set has no floor quad: its room and table lie under everything.
  floor.kit.setKind = "table";
  const std::size_t withFloor = stageFrame(floor).ops.size();
  EXPECT_GT(withFloor, 1u) << "the still life";
  floor.kit.floor.clear();
  EXPECT_EQ(stageFrame(floor).ops.size(), withFloor);

  // The pop-up book: desk, pages, page block and the back page.
  sl::World book = stagetest::stageFilm();
  book.book = true;
  list = stageFrame(book);
  int bookFaces = 0;
  for (const sl::DrawOp& op : list.ops) {
    EXPECT_EQ(op.tag, -1);
    if (op.paintClass == 3) ++bookFaces;
  }
  EXPECT_EQ(bookFaces, 3) << "desk top, desk front, page block";
  EXPECT_GE(list.ops.size(), 8u);
}

TEST(StageFrame, SortIsStrictAndNearDepthsGoByLayoutOrder) {
  struct G {
    double depth;
    int order;
  };
  const auto sorted = [](std::vector<G> in) {
    std::vector<sl::StageGroup> groups;
    for (const G& g : in) {
      sl::StageGroup s;
      s.depth = g.depth;
      s.order = g.order;
      s.tag = g.order;
      groups.push_back(s);
    }
    sl::sortStageGroups(groups);
    std::vector<int> tags;
    for (const sl::StageGroup& g : groups) tags.push_back(g.tag);
    return tags;
  };
  // Three layers 0.2 apart: each neighbour pair is within 0.25, the outer
  // pair is not. Every input order gives one paint order.
  std::vector<G> three = {{100.0, 0}, {100.2, 1}, {100.4, 2}};
  std::sort(three.begin(), three.end(), [](const G& a, const G& b) { return a.order < b.order; });
  const std::vector<int> want = sorted(three);
  EXPECT_EQ(want, (std::vector<int>{1, 2, 0}))
      << "100.4 and 100.2 share the farthest bucket, in layout order; 100.0 is nearer";
  do {
    EXPECT_EQ(sorted(three), want);
  } while (std::next_permutation(three.begin(), three.end(), [](const G& a, const G& b) { return a.order < b.order; }));

  const struct {
    std::vector<G> groups;
    std::vector<int> want;
    const char* what;
  } cases[] = {
      {{{100.1, 0}, {100.3, 1}}, {0, 1}, "within 0.25: the first in the layout first"},
      {{{100.3, 1}, {100.1, 0}}, {0, 1}, "whatever their places in the list"},
      {{{100.0, 0}, {100.5, 1}}, {1, 0}, "farther first"},
      {{{1e9, -1}, {5e8, 3}, {5e8, 2}, {200, 0}, {300, 1}}, {-1, 2, 3, 1, 0}, "set, lying layers, then far to near"},
  };
  for (const auto& c : cases) EXPECT_EQ(sorted(c.groups), c.want) << c.what;
}

TEST(StageFrame, SetFirstThenFloorGroupsThenTheRest) {
  const auto group = [](double depth, int tag) {
    sl::StageGroup g;
    g.depth = depth;
    g.tag = tag;
    sl::DrawOp op;
    op.path = sl::rectanglePath(0, 0, 10, 10);
    op.tag = tag;
    g.ops.push_back(op);
    g.ops.push_back(sl::DrawOp{});  // nothing to paint: left out
    return g;
  };
  const std::vector<sl::StageGroup> sorted = {group(1e9, -1), group(5e8, 0), group(120, 1), group(80, 2)};
  const std::vector<sl::StageGroup> floor = {group(4e8, 7), group(4e8, 8)};
  sl::DrawList list;
  list.layerBoxes.assign(3, sl::LayerBox{});
  sl::emitStageGroups(list, sorted, floor);
  std::vector<int> tags;
  for (const sl::DrawOp& op : list.ops) tags.push_back(op.tag);
  EXPECT_EQ(tags, (std::vector<int>{-1, 7, 8, 0, 1, 2}));
  EXPECT_TRUE(list.layerBoxes[1].shown);
  EXPECT_DOUBLE_EQ(list.layerBoxes[1].maxX, 10);

  // Without a set first, the floor groups still come before the layers.
  list.ops.clear();
  sl::emitStageGroups(list, {group(120, 1)}, floor);
  ASSERT_EQ(list.ops.size(), 3u);
  EXPECT_EQ(list.ops[0].tag, 7);
}

TEST(StageFrame, SetThenLyingLayersThenStandingOnes) {
  sl::World film = squaresFilm();
  film.kit.floor = "red";
  addSquare(film, "stand", 900, 900);
  addSquare(film, "rug", 1000, 900).lie = true;
  const sl::DrawList list = stageFrame(film);
  const auto stand = tagSpan(list, 0), rug = tagSpan(list, 1);
  ASSERT_GE(stand.first, 0);
  ASSERT_GE(rug.first, 0) << "the rug lies on the floor in view";
  EXPECT_EQ(list.ops[1].tag, -1) << "the floor comes first";
  EXPECT_LT(rug.last, stand.first) << "a lying layer is painted before every standing one";
  EXPECT_TRUE(list.layerBoxes[0].shown);
  EXPECT_TRUE(list.layerBoxes[1].shown);
  const sl::LayerBox& box = list.layerBoxes[0];
  EXPECT_GT(box.maxX, box.minX);
  EXPECT_GT(box.minX, -1) << "ops are in the frame's pixels";
  EXPECT_LT(box.maxX, 961);
}

int holdsPropZero(const sl::World&, int layer, double) { return layer == 0 ? 1 : -1; }
int holdsNothing(const sl::World&, int, double) { return -1; }

TEST(StageFrame, AHeldLayerIsDrawnInFrontOfItsHolder) {
  sl::World film = squaresFilm();
  addSquare(film, "prop", 940, 900);
  addSquare(film, "figure", 980, 900);
  // Side by side at one depth they go by layout order: the prop first.
  sl::DrawList list = stageFrame(film, 0, {holdsNothing, holdsNothing});
  ASSERT_GE(tagSpan(list, 0).first, 0);
  ASSERT_GE(tagSpan(list, 1).first, 0);
  EXPECT_LT(tagSpan(list, 0).last, tagSpan(list, 1).first);
  // Held by the figure, it stands in the figure's plane, half a unit nearer.
  list = stageFrame(film, 0, {holdsPropZero, holdsNothing});
  ASSERT_GE(tagSpan(list, 0).first, 0);
  EXPECT_GT(tagSpan(list, 0).first, tagSpan(list, 1).last);
}

TEST(StageFrame, ALayerBehindTheCameraAddsNothing) {
  sl::World film = squaresFilm();
  addSquare(film, "seen", 960, 900);
  sl::Layer& behind = addSquare(film, "behind", 960, 900);
  behind.zGiven = true;
  behind.z = -1e6;  // far out in the audience
  const sl::DrawList list = stageFrame(film);
  EXPECT_GE(tagSpan(list, 0).first, 0);
  EXPECT_EQ(tagSpan(list, 1).first, -1);
  EXPECT_FALSE(list.layerBoxes[1].shown);
}

TEST(StageFrame, LettersOnABlockAreNotSolidsOfTheirOwn) {
  // A sign board as a block: its board grows sides, its letters stay printed
  // on its face, however many there are.
  const auto blockFaces = [](const std::string& text) {
    int faces = 0;
    for (const char* material : {"block", "flat"}) {
      sl::World film = squaresFilm();
      sl::Layer& sign = addLayer(film, "sign", 960, 600, 60);
      sign.text = text;
      sign.style = sign.signStyle = "sign";
      sign.material = material;
      const sl::DrawList list = stageFrame(film);
      const Span span = tagSpan(list, 0);
      faces += (std::string(material) == "block" ? 1 : -1) * (span.last - span.first + 1);
    }
    return faces;
  };
  const int one = blockFaces("O"), many = blockFaces("OOOOOOOO");
  EXPECT_GT(one, 4) << "the board's sides";
  EXPECT_LT(std::abs(many - one), 8);
}

TEST(StageFrame, ALinkRunsFromOnePlaneToTheOther) {
  sl::World film = squaresFilm();
  addSquare(film, "near", 500, 900).depth = 2;
  addSquare(film, "far", 1400, 900).depth = -3;
  sl::Link link;
  link.id = "wire";
  link.from = "near";
  link.to = "far";
  link.route = "straight";
  film.linkIndex["wire"] = 0;
  film.links.push_back(link);

  sl::DrawList flat;
  sl::buildFrameOps(film, 0, 960, 540, flat, 1);
  const auto count = [](const sl::DrawList& list, int tag) {
    return std::count_if(list.ops.begin(), list.ops.end(), [tag](const sl::DrawOp& op) { return op.tag == tag; });
  };
  ASSERT_GT(count(flat, -2), 0) << "the layout run draws the link";
  const sl::DrawList list = stageFrame(film);
  EXPECT_EQ(count(list, -2), count(flat, -2)) << "each op of the link re-drawn as one op";

  // It reaches from the near layer's box to the far one's on screen.
  const sl::LayerBox& a = list.layerBoxes[0];
  const sl::LayerBox& b = list.layerBoxes[1];
  ASSERT_TRUE(a.shown && b.shown);
  double minX = 1e300, maxX = -1e300;
  for (const sl::DrawOp& op : list.ops)
    if (op.tag == -2) {
      const sl::PathBounds pb = op.path->bounds(op.xf);
      minX = std::min(minX, pb.minX);
      maxX = std::max(maxX, pb.maxX);
    }
  EXPECT_LT(minX, a.maxX);
  EXPECT_GT(maxX, b.minX);
}

TEST(StageFrame, LayersOfAnotherPageAreLeftOut) {
  sl::World film = squaresFilm();
  film.book = true;
  addSquare(film, "here", 900, 900).page = 1;
  addSquare(film, "later", 1000, 900).page = 2;
  addSquare(film, "always", 1100, 900);
  const sl::DrawList list = stageFrame(film);
  EXPECT_GE(tagSpan(list, 0).first, 0);
  EXPECT_EQ(tagSpan(list, 1).first, -1);
  EXPECT_GE(tagSpan(list, 2).first, 0);
  EXPECT_TRUE(sl::layerOnCurrentPage(film, 2, 1));
  EXPECT_FALSE(sl::layerVisibleById(film, 1, "later.top"));
  EXPECT_TRUE(sl::layerVisibleById(film, 1, "nobody"));
}

TEST(StageFrame, SmallLookUps) {
  sl::World film = squaresFilm();
  addLayer(film, "label").text = "Hello";
  sl::Layer& title = addLayer(film, "title");
  title.text = "Title";
  title.style = "title";
  sl::Layer& sign = addLayer(film, "sign");
  sign.text = "Mill";
  sign.signStyle = "sign";
  EXPECT_TRUE(sl::isFloatingLabel(film.layers[0]));
  EXPECT_FALSE(sl::isFloatingLabel(film.layers[1]));
  EXPECT_FALSE(sl::isFloatingLabel(film.layers[2]));

  // A looping parent chain stops.
  film.layers[0].parentIndex = 1;
  film.layers[1].parentIndex = 0;
  const int r = sl::rootLayer(film, 0);
  EXPECT_TRUE(r == 0 || r == 1);

  sl::LayerPlacement p;
  EXPECT_FALSE(sl::placementById(film, 0, 90, "nobody.hand", p));
  EXPECT_DOUBLE_EQ(p.baseY, film.ground);
  EXPECT_TRUE(sl::placementById(film, 0, 90, "sign/board", p));

  EXPECT_DOUBLE_EQ(sl::crowdPersonZ(film, 10, 50), 60) << "no book: pushed back all the way";
  film.book = true;
  film.backDepth = 200;
  const double zb = sl::backStandingZ(film);
  EXPECT_DOUBLE_EQ(zb, 0.6 * 90 + 200);
  EXPECT_DOUBLE_EQ(sl::crowdPersonZ(film, 10, 500), zb - 0.4 * 90) << "no farther than the back scenery";
  EXPECT_DOUBLE_EQ(sl::crowdPersonZ(film, 10, 50), 60);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
