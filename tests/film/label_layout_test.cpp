// The post-load label layout, run by the reader on films without errors:
// which labels it places, the moment it judges, fixed and automatic sides,
// labels sharing a target, the caption band, targets that fill the view and
// lettering pinned to the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "film/document/film_reader.h"
#include "film/document/json.h"
#include "film/document/kit_lookup.h"
#include "film/frames/compose_frame.h"
#include "film/frames/frame_builder.h"
#include "film/frames/position_expr.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

std::shared_ptr<sl::World> read(const std::string& text) {
  sl::Json json;
  std::string error;
  EXPECT_TRUE(sl::parseJson(text, json, error)) << error << "\n" << text;
  return sl::buildWorld(json, "/no/such/folder/film.json", "");
}

const sl::Layer& layer(const sl::World& w, const std::string& id) {
  return w.layers[std::size_t(w.layerIndex.at(id))];
}

// A film with the layers and label items given; more goes at the top level.
// "tower" is 100 wide and 600 high at size 100.
std::string film(const std::string& meta, const std::string& layers, const std::string& items,
                 const std::string& more = "") {
  return R"({"format": "storyloom/1", "meta": )" + meta + ", " + more + R"(
    "drawings": {"tower": {"box": [0, 0, 100, 600], "parts": []}},
    "layers": [)" + layers + R"(],
    "labels": {"items": [)" + items + "]}}";
}

const char* const kWide = R"({"duration": 6, "captions": "off"})";

TEST(LabelLayout, AFilmWithAnErrorIsNotLaidOut) {
  const auto w = read(film(kWide, R"({"id": "crate", "draw": "crate", "size": 100, "at": [900, 500]},
                                     {"id": "oops", "draw": "unicorn", "at": [100, 100]})",
                           R"({"id": "n", "text": "Crate", "leader": "crate"})"));
  ASSERT_FALSE(w->errors.empty());
  const sl::Layer& n = layer(*w, "n");
  EXPECT_EQ(n.side, 5);
  EXPECT_FALSE(n.sidePlaced);
  EXPECT_EQ(n.x, 0);
  EXPECT_EQ(n.y, 0);
}

TEST(LabelLayout, ALeaderToALinkIsNotPlaced) {
  const auto w = read(film(kWide, R"({"id": "a", "draw": "crate", "size": 100, "at": [300, 500]},
                                     {"id": "b", "draw": "crate", "size": 100, "at": [900, 500]})",
                           R"({"id": "n", "text": "Feed", "leader": "feed"})",
                           R"("model": {"links": [{"id": "feed", "from": "a", "to": "b"}]},)"));
  ASSERT_TRUE(w->errors.empty()) << w->errors.front();
  EXPECT_EQ(layer(*w, "n").side, 0);
  EXPECT_FALSE(layer(*w, "n").sidePlaced);
}

// The cart (100 wide) is at 1000 from 0.4 s and at 1600 from 0.8 s: a label
// is judged 0.6 s after it comes on, at 0.6 s when nothing brings it on.
TEST(LabelLayout, JudgedAsTheFrameLooksJustAfterTheLabelComesOn) {
  const auto w = read(film(kWide, R"({"id": "cart", "draw": "crate", "size": 100, "at": [400, 500]})",
                           R"({"id": "now", "text": "Cart", "leader": "cart", "side": "right"},
                              {"id": "later", "text": "Cart", "leader": "cart", "side": "right", "on": {"s": 2}})",
                           R"("actions": [{"on": {"s": 0.3}, "do": "move", "target": "cart", "to": [1000, 500], "for": 0.1},
                                          {"on": {"s": 0.7}, "do": "move", "target": "cart", "to": [1600, 500], "for": 0.1}],)"));
  ASSERT_TRUE(w->errors.empty()) << w->errors.front();
  const sl::Layer& now = layer(*w, "now");
  const sl::Layer& later = layer(*w, "later");
  EXPECT_TRUE(now.sidePlaced);
  EXPECT_DOUBLE_EQ(now.anchorX, 1050);
  EXPECT_DOUBLE_EQ(now.anchorY, 500);
  EXPECT_DOUBLE_EQ(later.anchorX, 1650);
  // Right of the target: the gap max(0.7 x 34, 10) and half the label's box.
  EXPECT_GT(now.x, 1050 + 23.8 + 20.4);
  EXPECT_DOUBLE_EQ(now.y, 500);
}

// A fixed side is kept even where another picture stands; two labels on one
// target at once go to different sides, the first to the cheapest (right).
TEST(LabelLayout, FixedSidesStayAndLabelsShareATarget) {
  const auto w = read(film(kWide, R"({"id": "crate", "draw": "crate", "size": 100, "at": [900, 500]},
                                     {"id": "roof", "draw": "crate", "size": 140, "at": [900, 380]})",
                           R"({"id": "up", "text": "Lid", "leader": "crate", "side": "above"},
                              {"id": "one", "text": "Crate", "leader": "crate"},
                              {"id": "two", "text": "Wooden", "leader": "crate"})"));
  ASSERT_TRUE(w->errors.empty()) << w->errors.front();
  EXPECT_EQ(layer(*w, "up").side, 3);
  EXPECT_DOUBLE_EQ(layer(*w, "up").anchorY, 450);
  EXPECT_EQ(layer(*w, "one").side, 1);
  EXPECT_NE(layer(*w, "two").side, 1);
  EXPECT_NE(layer(*w, "two").side, 3);  // the fixed label is there (and the roof)
  EXPECT_TRUE(layer(*w, "two").sidePlaced);
}

// A target boxed in on its left, right and top: the label goes below unless
// that puts it in the caption band, which a wide film always keeps (0.21 of
// the view) and a tall film only with captions on.
TEST(LabelLayout, CaptionBand) {
  struct Row {
    const char* name;
    const char* meta;
    double cx, cy;
    int side;
  };
  const std::vector<Row> rows = {
      {"wide, captions off", R"({"duration": 6, "captions": "off"})", 960, 800, 3},
      {"wide, higher up", R"({"duration": 6, "captions": "off"})", 960, 600, 4},
      {"tall, captions off", R"({"duration": 6, "size": [1080, 1920], "captions": "off"})", 540, 1250, 4},
      {"tall, captions on", R"({"duration": 6, "size": [1080, 1920], "captions": "burned"})", 540, 1250, 3},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const auto at = [&](double dx, double dy) {
      return std::string("[").append(std::to_string(r.cx + dx)).append(", ").append(std::to_string(r.cy + dy)).append("]");
    };
    const auto w = read(film(r.meta, R"({"id": "t", "draw": "crate", "size": 100, "at": )" + at(0, 0) + R"(},
                                       {"id": "l", "draw": "crate", "size": 200, "at": )" + at(-160, 0) + R"(},
                                       {"id": "r", "draw": "crate", "size": 200, "at": )" + at(160, 0) + R"(},
                                       {"id": "u", "draw": "crate", "size": 160, "at": )" + at(0, -160) + "}",
                             R"({"id": "n", "text": "Tag", "leader": "t"})"));
    ASSERT_TRUE(w->errors.empty()) << w->errors.front();
    EXPECT_EQ(layer(*w, "n").side, r.side);
  }
}

// A target wider than 0.45 of the view, or higher than 0.45 of the view's
// width, is a background: the label goes beside a square of half side 0.12
// of the view's width (230.4) around the leader's point. A tower 600 high in
// a 1080-high view is still a target to stand beside.
TEST(LabelLayout, BigTargetsAreReplacedByASquareAroundThePoint) {
  struct Row {
    const char* name;
    std::string target;
    double leaderEndX;
  };
  const std::vector<Row> rows = {
      {"a background", R"({"id": "t", "draw": "crate", "size": 1900, "at": [960, 540]})", 960 + 230.4},
      {"a tower 600 high", R"({"id": "t", "draw": "tower", "size": 100, "at": [960, 540]})", 1010},
      {"a tower 900 high", R"({"id": "t", "draw": "tower", "size": 150, "at": [960, 540]})", 960 + 230.4},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const auto w = read(film(kWide, r.target, R"({"id": "n", "text": "Here", "leader": "t"})"));
    ASSERT_TRUE(w->errors.empty()) << w->errors.front();
    const sl::Layer& n = layer(*w, "n");
    EXPECT_EQ(n.side, 1);
    EXPECT_NEAR(n.anchorX, r.leaderEndX, 1e-9);
    EXPECT_NEAR(n.anchorY, 540, 1e-9);
  }
}

// Labels pinned to the screen, and labels without a side, are left alone.
TEST(LabelLayout, OnlyLabelsWithASideAndALeader) {
  const auto w = read(film(kWide, R"({"id": "crate", "draw": "crate", "size": 100, "at": [900, 500]},
                                     {"id": "fixed", "text": "Here", "leader": "crate", "at": [100, 100]})",
                           R"({"id": "pinned", "text": "Top", "leader": "crate", "screen": [0.5, 0.1]})"));
  ASSERT_TRUE(w->errors.empty()) << w->errors.front();
  EXPECT_FALSE(layer(*w, "fixed").sidePlaced);
  EXPECT_EQ(layer(*w, "fixed").x, 100);
  EXPECT_FALSE(layer(*w, "pinned").sidePlaced);
}

// A callout riding a parent is placed in stage units at load; the frame
// draws it beside its target, not that far from its parent.
TEST(LabelLayout, APlacedLabelWithAParentIsDrawnBesideItsTarget) {
  const auto w = read(film(R"({"duration": 4, "kind": "diagram", "captions": "off"})",
                           R"({"id": "crate", "draw": "crate", "size": 200, "at": [600, 600]},
                              {"id": "lamp", "draw": "crate", "size": 150, "at": [1300, 400]},
                              {"id": "note", "text": "Lamp", "style": "callout", "leader": "lamp", "parent": "crate"})",
                           ""));
  ASSERT_TRUE(w->errors.empty()) << w->errors.front();
  const sl::Layer& note = layer(*w, "note");
  ASSERT_TRUE(note.sidePlaced);
  ASSERT_EQ(note.side, 1);
  sl::DrawList list;
  sl::buildFrameOps(*w, 1, 1920, 1080, list, 0);
  const sl::LayerBox& box = list.layerBoxes[std::size_t(w->layerIndex.at("note"))];
  ASSERT_TRUE(box.shown);
  EXPECT_NEAR((box.minY + box.maxY) / 2, 400, 2);
  EXPECT_GT(box.minX, 1375);
  EXPECT_LT(box.minX, 1375 + 60);
}

// A house whose roof reaches up under a title pinned near the top of the
// screen: above the roof is the label's cheapest side, but the title has it.
// Pinned lettering counts while it is shown; lettering elsewhere leaves the
// side to the label.
TEST(LabelLayout, PinnedLetteringCountsAsTaken) {
  struct Row {
    const char* name;
    std::string title;  // the layer before the house, with its comma
    std::string actions;
    bool taken;
  };
  const std::string title = R"({"id": "title", "text": "Our house", "style": "title", "size": 80, )";
  const std::vector<Row> rows = {
      {"no title", "", "", false},
      {"a title over the roof", title + R"("screen": [0.5, 0.1]},)", "", true},
      {"a label pinned over the roof", R"({"id": "title", "text": "Our house", "size": 60, "screen": [0.5, 0.1]},)",
       "", true},
      {"a title pinned to a corner", title + R"("screen": [0.15, 0.1]},)", "", false},
      {"a title that comes on later", title + R"("screen": [0.5, 0.1]},)",
       R"({"on": {"s": 3}, "do": "appear", "target": "title"})", false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const auto w = read(R"({"format": "storyloom/1", "meta": {"duration": 6, "kind": "diagram", "captions": "off"},
      "layers": [)" + r.title + R"({"id": "house", "draw": "house", "at": [960, 330], "size": 420}],
      "actions": [)" + r.actions + R"(],
      "labels": {"items": [{"id": "n", "text": "Roof", "leader": "house/roof"}]}})");
    ASSERT_TRUE(w->errors.empty()) << w->errors.front();
    const sl::Layer& n = layer(*w, "n");
    ASSERT_TRUE(n.sidePlaced);
    // Above when the title leaves it free, else the next side in order.
    EXPECT_EQ(n.side, r.taken ? 1 : 3);
  }
}

// The film of films/title-callout.json in every kit, once its callout is on:
// the label stands clear of the pinned title, inside the frame, and its
// callout reaches the roof.
TEST(LabelLayout, ACalloutUnderAPinnedTitleKeepsOffItInEveryKit) {
  const std::string path = std::string(VELLORA_FILMS_DIR) + "/title-callout.json";
  sl::Json json;
  std::string error;
  ASSERT_TRUE(sl::readJsonFile(path, json, error)) << error;
  constexpr int kW = 960, kH = 540;
  for (const std::string& kit : sl::builtinKitNames()) {
    SCOPED_TRACE(kit);
    const auto w = sl::buildWorld(json, path, kit);
    ASSERT_TRUE(w->errors.empty()) << w->errors.front();
    sl::DrawList list;
    sl::renderFilmFrame(*w, 2, kW, kH, nullptr, list);
    const int ti = w->layerIndex.at("title"), li = w->layerIndex.at("roof-label");
    ASSERT_LT(std::size_t(li), list.layerBoxes.size());
    // Stage frames keep their boxes in pixels, flat ones in film units.
    const sl::Affine toPixels = list.stage ? sl::Affine{} : list.view;
    const auto pixels = [&](const sl::LayerBox& b) {
      const sl::V2 a = toPixels.apply({b.minX, b.minY}), c = toPixels.apply({b.maxX, b.maxY});
      return sl::LayerBox{std::min(a.x, c.x), std::min(a.y, c.y), std::max(a.x, c.x), std::max(a.y, c.y), b.shown};
    };
    const sl::LayerBox title = pixels(list.layerBoxes[std::size_t(ti)]);
    const sl::LayerBox label = pixels(list.layerBoxes[std::size_t(li)]);
    ASSERT_TRUE(title.shown && label.shown);
    const bool apart = label.minX >= title.maxX || label.maxX <= title.minX || label.minY >= title.maxY ||
                       label.maxY <= title.minY;
    EXPECT_TRUE(apart) << "label " << label.minX << " " << label.minY << " " << label.maxX << " " << label.maxY
                       << ", title " << title.minX << " " << title.minY << " " << title.maxX << " " << title.maxY;
    EXPECT_TRUE(label.minX >= 0 && label.minY >= 0 && label.maxX <= kW && label.maxY <= kH);
    // The callout's dot sits on the roof: the last callout op of the label
    // is centred on the roof's point.
    const sl::DrawOp* dot = nullptr;
    for (const sl::DrawOp& op : list.ops)
      if (op.tag == li && op.paintClass == sl::kPaintCallout && op.path) dot = &op;
    ASSERT_NE(dot, nullptr);
    sl::V2 roof;
    ASSERT_TRUE(sl::evalPositionExpr(*w, "house/roof", 2, roof));
    const sl::PathBounds db = dot->path->bounds(list.stage ? dot->xf : list.view * dot->xf);
    const sl::V2 at{(db.minX + db.maxX) / 2, (db.minY + db.maxY) / 2};
    if (!list.stage) {
      const sl::V2 want = list.view.apply(roof);
      EXPECT_LT(std::hypot(at.x - want.x, at.y - want.y), 3);
    }
    // Beside the roof, not far off: within a fifth of the frame of the dot.
    const double lx = std::clamp(at.x, label.minX, label.maxX), ly = std::clamp(at.y, label.minY, label.maxY);
    EXPECT_LT(std::hypot(at.x - lx, at.y - ly), 0.2 * kW);
  }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
