// A user's film in every kit: a title pinned to the screen shows at its place
// (on the stage too), a board's posts keep out of the film's pictures, stage
// shots on "all" frame what the film has, and burned captions leave the
// shot's subject alone where the framing leaves room for them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "film/document/film_reader.h"
#include "film/document/json.h"
#include "film/document/kit_lookup.h"
#include "film/document/world.h"
#include "film/frames/film_camera.h"
#include "film/frames/stage_reach.h"
#include "film/frames/stage_shot_camera.h"
#include "film/frames/stage_space.h"
#include "guide_blocks.h"
#include "json_text.h"
#include "limited_run.h"
#include "painted_frame.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

constexpr int kW = 480, kH = 270;

std::string examplePath(const std::string& name) {
  return std::string(VELLORA_EXAMPLES_DIR) + "/" + name + "/world.json";
}

std::shared_ptr<sl::World> exampleInKit(const std::string& name, const std::string& kit) {
  sl::Json json;
  std::string error;
  EXPECT_TRUE(sl::readJsonFile(examplePath(name), json, error)) << error;
  auto w = sl::buildWorld(json, examplePath(name), kit);
  EXPECT_TRUE(w->errors.empty()) << name << " in " << kit << ": " << w->errors.front();
  return w;
}

struct Box {
  double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
  bool valid() const { return maxX > minX && maxY > minY; }
  double area() const { return valid() ? (maxX - minX) * (maxY - minY) : 0; }
  void add(double x, double y) {
    minX = std::min(minX, x), minY = std::min(minY, y);
    maxX = std::max(maxX, x), maxY = std::max(maxY, y);
  }
  void add(const Box& b) {
    if (b.valid()) add(b.minX, b.minY), add(b.maxX, b.maxY);
  }
};

double overlapArea(const Box& a, const Box& b) {
  const double w = std::min(a.maxX, b.maxX) - std::max(a.minX, b.minX);
  const double h = std::min(a.maxY, b.maxY) - std::max(a.minY, b.minY);
  return w > 0 && h > 0 ? w * h : 0;
}

// An op's bounds in output pixels (a flat frame's ops are in film units).
Box pixelBounds(const sl::DrawList& list, const sl::DrawOp& op) {
  Box box;
  if (!op.path) return box;
  const sl::PathBounds b = op.path->bounds(list.view * op.xf);
  box.add(b.minX, b.minY);
  box.add(b.maxX, b.maxY);
  return box;
}

// A layer's box as the frame shows it, in output pixels; invalid when hidden.
Box layerPixelBox(const sl::World& film, const sl::DrawList& list, const std::string& id) {
  Box box;
  const std::size_t i = std::size_t(film.layerIndex.at(id));
  if (i >= list.layerBoxes.size() || !list.layerBoxes[i].shown) return box;
  const sl::LayerBox& b = list.layerBoxes[i];
  const sl::Affine v = list.stage ? sl::Affine{} : list.view;
  for (const double x : {b.minX, b.maxX})
    for (const double y : {b.minY, b.maxY}) {
      const sl::V2 p = v.apply({x, y});
      box.add(p.x, p.y);
    }
  return box;
}

// The bounds of every op the layer drew (of its lettering only with
// letters), in output pixels.
Box layerOpsBox(const sl::World& film, const sl::DrawList& list, const std::string& id, bool letters = false) {
  Box box;
  const int i = film.layerIndex.at(id);
  for (const sl::DrawOp& op : list.ops)
    if (op.tag == i && (op.glyph || !letters)) box.add(pixelBounds(list, op));
  return box;
}

bool inside(const Box& b, double slack = 1) {
  return b.valid() && b.minX >= -slack && b.minY >= -slack && b.maxX <= kW + slack && b.maxY <= kH + slack;
}

sl::DrawList frameAt(const sl::World& film, double t, std::vector<std::uint8_t>* rgba = nullptr) {
  filmtest::PaintedFrame f;
  filmtest::paintFrame(film, t, kW, kH, f);
  if (rgba) *rgba = filmtest::rasterFrame(f);
  return f.list;
}

// Share of the box's pixels that differ between two frames.
double changedShare(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, const Box& box) {
  int changed = 0, all = 0;
  for (int y = std::max(0, int(box.minY)); y < std::min(kH, int(std::ceil(box.maxY))); ++y)
    for (int x = std::max(0, int(box.minX)); x < std::min(kW, int(std::ceil(box.maxX))); ++x) {
      const std::size_t p = (std::size_t(y) * kW + std::size_t(x)) * 4;
      int d = 0;
      for (int c = 0; c < 3; ++c) d += std::abs(int(a[p + c]) - int(b[p + c]));
      changed += d > 60;
      ++all;
    }
  return all > 0 ? double(changed) / all : 0;
}

TEST(KitFrames, APinnedTitleShowsAtItsPlaceInEveryKit) {
  const struct {
    const char* film;
    double t;
  } films[] = {{"explainer", 1.5}, {"market-day", 4.2}};
  for (const auto& f : films)
    for (const std::string& kit : sl::builtinKitNames()) {
      SCOPED_TRACE(std::string(f.film) + " in " + kit);
      const auto film = exampleInKit(f.film, kit);
      std::vector<std::uint8_t> with, without;
      const sl::DrawList list = frameAt(*film, f.t, &with);
      ASSERT_TRUE(layerPixelBox(*film, list, "title").valid());
      const Box box = layerOpsBox(*film, list, "title", true);
      EXPECT_TRUE(inside(box)) << box.minX << " " << box.minY << " " << box.maxX << " " << box.maxY;
      // "screen": [0.5, 0.1]: centred, near the top.
      EXPECT_NEAR((box.minX + box.maxX) / 2, 0.5 * kW, 0.05 * kW);
      EXPECT_LT((box.minY + box.maxY) / 2, 0.25 * kH);
      // Its ink is there: the frame without the title differs where it is.
      sl::World untitled = *film;
      untitled.layers[std::size_t(film->layerIndex.at("title"))].opacity = 0;
      frameAt(untitled, f.t, &without);
      EXPECT_GT(changedShare(with, without, box), 0.1);
    }
}

// The title "Top" on the kit's board at (960, 300) over a house of the
// library, 200 units wide, standing on the ground line at x.
std::shared_ptr<sl::World> titleOverHouse(double houseX, bool pinned) {
  const std::string title = pinned ? R"("screen": [0.5, 0.28])" : R"("at": [960, 300])";
  const std::string text = R"({"format": "storyloom/1", "meta": {"ground": 900, "captions": "off"}, "kit": "toon",
    "layers": [
      {"id": "house", "draw": "house", "feet": [)" + std::to_string(houseX) + R"(, 900], "size": 300},
      {"id": "title", "text": "Top", "style": "title", )" + title + R"(, "size": 80}]})";
  auto w = sl::buildWorld(filmtest::parsed(text), "title.json", "");
  EXPECT_TRUE(w->errors.empty()) << w->errors.front();
  return w;
}

TEST(KitFrames, ABannerTitlesPostsKeepOutOfThePictures) {
  const struct {
    double houseX;
    bool pinned, posts;
    const char* what;
  } cases[] = {
      {960, false, false, "a house under the banner: it hangs on cords"},
      {1500, false, true, "the house aside: the banner stands on its posts"},
      {1500, true, false, "pinned to the screen: no posts, wherever the house is"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto film = titleOverHouse(c.houseX, c.pinned);
    ASSERT_EQ(film->layers[1].signStyle, "banner");
    const sl::DrawList list = frameAt(*film, 1);
    const Box title = layerOpsBox(*film, list, "title");
    const Box house = layerPixelBox(*film, list, "house");
    ASSERT_TRUE(title.valid() && house.valid());
    // Posts reach the ground line, at 900 of the 1080 units shown.
    EXPECT_EQ(title.maxY > 0.8 * kH, c.posts) << title.maxY;
    EXPECT_EQ(overlapArea(title, house), 0);
  }
}

TEST(KitFrames, APinnedBoardInAStageKitHangsFromAbove) {
  for (const char* kit : {"deduv-diorama", "red-papercut", "toon"}) {
    SCOPED_TRACE(kit);
    const auto film = exampleInKit("market-day", kit);
    ASSERT_EQ(film->layers[std::size_t(film->layerIndex.at("title"))].signStyle, "banner");
    for (const double t : {1.0, 4.2, 6.2}) {
      const sl::DrawList list = frameAt(*film, t);
      // Nothing of the board reaches down past its cloth: no posts run
      // through the house, the tree or the chart below it.
      const Box letters = layerOpsBox(*film, list, "title", true);
      const Box board = layerOpsBox(*film, list, "title");
      ASSERT_TRUE(letters.valid()) << t;
      EXPECT_LT(board.maxY - letters.maxY, 2 * (letters.maxY - letters.minY)) << t;
    }
  }
}


TEST(KitFrames, WhatRidesAPinnedTitleStaysWithIt) {
  // An arrow under the title, its child: on the screen with the title, flat
  // or on a stage, never at the corner of the stage where the title's own
  // place would be without its screen place.
  const std::string text = R"({"format": "storyloom/1", "meta": {"captions": "off"}, "layers": [
    {"id": "title", "text": "Market day", "style": "title", "screen": [0.5, 0.1], "size": 80},
    {"id": "arrow", "draw": "arrow", "parent": "title", "at": [0, 90], "size": 300}]})";
  for (const char* kit : {"flat-infographic", "deduv-diorama"}) {
    SCOPED_TRACE(kit);
    const auto film = sl::buildWorld(filmtest::parsed(text), "pinned.json", kit);
    ASSERT_TRUE(film->errors.empty()) << film->errors.front();
    const sl::DrawList list = frameAt(*film, 1);
    const Box title = layerPixelBox(*film, list, "title"), arrow = layerPixelBox(*film, list, "arrow");
    ASSERT_TRUE(title.valid() && arrow.valid());
    EXPECT_NEAR((arrow.minX + arrow.maxX) / 2, (title.minX + title.maxX) / 2, 0.05 * kW);
    EXPECT_GT(arrow.minY, title.minY);
    EXPECT_LT(arrow.maxY, 0.4 * kH);
  }
}

bool stageKit(const std::string& kit) {
  return kit == "deduv-diorama" || kit == "red-papercut" || kit == "sticker-popup" || kit == "toy-blocks";
}

// A film's layers framed on the stage: each inside the frame, and together
// across its middle (not above half a frame of empty floor).
void expectFramed(const sl::World& film, double t, const std::vector<std::string>& content) {
  const sl::DrawList list = frameAt(film, t);
  Box all;
  for (const std::string& id : content) {
    const Box b = layerPixelBox(film, list, id);
    EXPECT_TRUE(inside(b, 2)) << id << ": " << b.minX << " " << b.minY << " " << b.maxX << " " << b.maxY;
    all.add(b);
  }
  EXPECT_LT(all.minY, 0.5 * kH);
  EXPECT_GT(all.maxY, 0.5 * kH);
}

TEST(KitFrames, AStageShotOnAllFramesWhatTheFilmHas) {
  const struct {
    const char* film;
    bool shots;
    double t;
    std::vector<std::string> content;
  } films[] = {
      {"market-day", true, 1, {"house", "tree", "sales", "baker"}},
      {"market-day", false, 1, {"house", "tree", "sales", "baker"}},
      {"explainer", false, 6, {"kettle", "cup"}},
  };
  for (const auto& f : films)
    for (const std::string& kit : sl::builtinKitNames()) {
      if (!stageKit(kit)) continue;
      SCOPED_TRACE(std::string(f.film) + (f.shots ? "" : " without shots") + " in " + kit);
      auto film = exampleInKit(f.film, kit);
      if (!f.shots) film->shots.clear();
      expectFramed(*film, f.t, f.content);
    }
  // A pop-up book whose scenery stands further back than its fence.
  sl::Json json;
  std::string error;
  const std::string book = std::string(VELLORA_FILMS_DIR) + "/stage.json";
  ASSERT_TRUE(sl::readJsonFile(book, json, error)) << error;
  SCOPED_TRACE("the pop-up book");
  expectFramed(*sl::buildWorld(json, book, ""), 1.0, {"sun", "house", "tree", "fence"});
}

std::shared_ptr<sl::World> fixtureInKit(const std::string& name, const std::string& kit) {
  sl::Json json;
  std::string error;
  const std::string path = std::string(VELLORA_FILMS_DIR) + "/" + name;
  EXPECT_TRUE(sl::readJsonFile(path, json, error)) << error;
  auto w = sl::buildWorld(json, path, kit);
  EXPECT_TRUE(w->errors.empty()) << name << " in " << kit << ": " << w->errors.front();
  return w;
}

// Share of the figure's box (above its feet, where its shadow may fall) that
// changes when the figure is taken out of the frame.
double figureInkShare(const sl::World& film, double t, const std::string& id) {
  std::vector<std::uint8_t> with, without;
  const sl::DrawList list = frameAt(film, t, &with);
  Box box = layerPixelBox(film, list, id);
  if (!box.valid()) return 0;
  box.maxY -= 0.15 * (box.maxY - box.minY);
  sl::World gone = film;
  gone.layers[std::size_t(film.layerIndex.at(id))].opacity = 0;
  frameAt(gone, t, &without);
  return changedShare(with, without, box);
}

TEST(KitFrames, WalkersInFrontOfAWideHillStayInSight) {
  // On their way across the hill, meeting in its middle, and in the shot on
  // the pair; in every stage kit, the one whose sheets curl among them.
  for (const std::string& kit : sl::builtinKitNames()) {
    if (!stageKit(kit)) continue;
    const auto film = fixtureInKit("walkers-hill.json", kit);
    for (const double t : {1.5, 2.5, 3.5, 6.0})
      for (const char* id : {"ann", "bob"}) {
        SCOPED_TRACE(kit + " at " + std::to_string(t) + ": " + id);
        EXPECT_GT(figureInkShare(*film, t, id), 0.2);
      }
  }
}

TEST(KitFrames, AChartFramedBelowAPinnedTitleShowsWhole) {
  // Shots that keep their subject below the title, as the guide says: the
  // chart in the shot on everything and in its own shot, whole and clear of
  // the title's board, in every kit.
  for (const std::string& kit : sl::builtinKitNames()) {
    const auto film = fixtureInKit("title-chart.json", kit);
    for (const double t : {4.9, 8.5}) {
      SCOPED_TRACE(kit + " at " + std::to_string(t));
      const sl::DrawList list = frameAt(*film, t);
      const Box chart = layerOpsBox(*film, list, "sales"), title = layerOpsBox(*film, list, "title");
      ASSERT_TRUE(title.valid());
      EXPECT_TRUE(inside(chart, 2)) << chart.minX << " " << chart.minY << " " << chart.maxX << " " << chart.maxY;
      EXPECT_EQ(overlapArea(chart, title), 0) << "chart top " << chart.minY << ", title bottom " << title.maxY;
      if (t > 5) continue;
      // The shot on everything has the house and the tree whole beside it.
      for (const char* id : {"house", "tree"}) {
        const Box b = layerPixelBox(*film, list, id);
        EXPECT_TRUE(inside(b, 2)) << id << ": " << b.minX << " " << b.minY << " " << b.maxX << " " << b.maxY;
      }
    }
    // The first shot, on the house with a fill of 0.55: the house is about
    // that share of the frame's height (a little less on a stage, seen in
    // perspective from above), whole and clear of the title.
    SCOPED_TRACE(kit + ", the shot on the house");
    const sl::DrawList list = frameAt(*film, 1.5);
    const Box house = layerPixelBox(*film, list, "house"), title = layerOpsBox(*film, list, "title");
    EXPECT_TRUE(inside(house, 2));
    EXPECT_GT((house.maxY - house.minY) / kH, 0.42) << house.minY << " " << house.maxY;
    EXPECT_LT((house.maxY - house.minY) / kH, 0.62) << house.minY << " " << house.maxY;
    EXPECT_EQ(overlapArea(house, title), 0) << house.minY << " " << title.maxY << " " << title.minX << " " << title.maxX;
    // The roof's callout places itself clear of the title.
    const Box note = layerOpsBox(*film, list, "roof-note");
    ASSERT_TRUE(note.valid());
    EXPECT_EQ(overlapArea(note, title), 0) << "callout " << note.minX << " " << note.minY << " " << note.maxX << " "
                                           << note.maxY;
  }
}

TEST(KitFrames, AShotOnAllFramesWhatShowsAboveTheFloor) {
  // The hill reaches far below the ground line, where the set's floor cuts it
  // away: the shot on everything frames what shows, with no wide band of bare
  // floor under it.
  for (const std::string& kit : sl::builtinKitNames()) {
    if (!stageKit(kit)) continue;
    SCOPED_TRACE(kit);
    const auto film = fixtureInKit("walkers-hill.json", kit);
    const sl::DrawList list = frameAt(*film, 1.0);
    Box all;
    for (const char* id : {"hill", "house", "tree", "ann", "bob"}) all.add(layerPixelBox(*film, list, id));
    ASSERT_TRUE(all.valid());
    EXPECT_GT(all.maxY, 0.8 * kH) << all.minY << " " << all.maxY;
  }
}

// A fixture's text with each (from, to) replaced once; empty when a from is
// not there.
std::string fixtureText(const std::string& name, const std::vector<std::pair<std::string, std::string>>& changes) {
  std::string text = filmtest::slurp(std::string(VELLORA_FILMS_DIR) + "/" + name);
  for (const auto& [from, to] : changes) {
    const std::size_t at = text.find(from);
    if (at == std::string::npos) return "";
    text.replace(at, from.size(), to);
  }
  return text;
}

// A house of the library near the stage's left edge under a pinned title,
// framed by a first shot with a fill of 0.55.
std::string houseFilm(const std::string& kit) {
  return R"({"format": "storyloom/1", "meta": {"size": [1920, 1080], "fps": 24}, "kit": ")" + kit + R"(",
    "layers": [{"id": "house", "draw": "house", "at": [420, 620], "size": 440},
               {"id": "title", "text": "Our house", "style": "title", "screen": [0.5, 0.1], "size": 80}],
    "shots": [{"on": 0, "subject": "house", "fill": 0.55, "motive": "establish"}]})";
}

// A sheet standing just behind a wide hill's plane, where the hill's curl
// takes it further back than the sheet: the sheet is in front.
const char* const kCurlFilm = R"({"format": "storyloom/1",
  "meta": {"size": [1920, 1080], "fps": 24, "duration": 3, "captions": "off", "ground": 900},
  "kit": "deduv-diorama",
  "drawings": {
    "hill": {"box": [0, 0, 1920, 420], "parts": [{"name": "ground", "role": "land",
             "d": "M 0 420 L 0 160 C 480 20 1200 0 1920 140 L 1920 420 Z", "fill": "base"}]},
    "board": {"box": [0, 0, 200, 300], "parts": [{"name": "face", "role": "accent", "rect": [0, 0, 200, 300], "fill": "base"}]}},
  "layers": [{"id": "hill", "draw": "hill", "at": [960, 690], "size": 1920},
             {"id": "board", "draw": "board", "at": [1400, 700], "size": 200, "depth": -0.05}],
  "shots": [{"on": 0, "subject": "board", "motive": "focus", "fill": 0.5}]})";

TEST(KitFrames, OrdinaryStageFilmsDrawAsThePartsSay) {
  const auto tree = [](const sl::World& film, double t, const sl::DrawList& list) {
    EXPECT_TRUE(sl::stageHeldWarnings(film).empty()) << sl::stageHeldWarnings(film).front();
    EXPECT_TRUE(inside(layerPixelBox(film, list, "tree"), 2));
    EXPECT_GT(figureInkShare(film, t, "tree"), 0.2) << "the tree is not to be seen";
  };
  // The house fills the shot's share of the frame above the caption band;
  // near the stage's edge it sits to that side (the view stays over the
  // stage, and the kit lets it reach past the edge by its set's "beyond").
  const auto house = [](double fromX, double toX) {
    return [fromX, toX](const sl::World& film, double, const sl::DrawList& list) {
      const Box b = layerPixelBox(film, list, "house");
      ASSERT_TRUE(inside(b, 2));
      const double share = (b.maxY - b.minY) / ((1 - sl::captionBandHeight(film)) * kH);
      EXPECT_GT(share, 0.45) << b.minY << " " << b.maxY;
      EXPECT_LT(share, 0.62) << b.minY << " " << b.maxY;
      const double middle = (b.minX + b.maxX) / 2 / kW;
      EXPECT_GT(middle, fromX);
      EXPECT_LT(middle, toX);
    };
  };
  const struct {
    const char* what;
    std::string text;
    double t;
    std::function<void(const sl::World&, double, const sl::DrawList&)> outcome;
  } films[] = {
      {"a stage nine frames wide, the shot on a tree near its right end",
       fixtureText("blocks.json", {{R"("ground": 900)", R"("ground": 900, "stage": [0, 0, 17280, 1080])"},
                                   {R"("at": [1260, 690])", R"("at": [16800, 690])"}}),
       3.5, tree},
      {"a stage a thousand frames wide, the same",
       fixtureText("blocks.json", {{R"("ground": 900)", R"("ground": 900, "stage": [0, 0, 1920000, 1080])"},
                                   {R"("at": [1260, 690])", R"("at": [1919500, 690])"}}),
       3.5, tree},
      {"the shot on the set of a stage nine frames wide in a kit's book: the eye stays in front of the book",
       fixtureText("blocks.json", {{R"("ground": 900)", R"("ground": 900, "stage": [0, 0, 17280, 1080])"},
                                   {R"("kit": "toy-blocks")", R"("kit": "deduv-diorama")"}}),
       0.6,
       [](const sl::World& film, double t, const sl::DrawList& list) {
         const sl::CameraView view = sl::cameraView(sl::shotCameraAt(film, t, kW, kH), kH);
         EXPECT_LT(view.eye.z, -sl::heldBookDepth(film)) << "the eye stands over the pages";
         for (const char* id : {"hill", "house", "tree"}) EXPECT_TRUE(inside(layerPixelBox(film, list, id), 2)) << id;
       }},
      {"a title standing on the set in toy-blocks: lettering alone keeps the block's light edge",
       fixtureText("blocks.json", {{R"(    {"id": "heading",)", R"(    {"id": "big", "text": "Our village", "style": "title", "at": [960, 560], "size": 140},
    {"id": "heading",)"}}),
       0.8,
       [](const sl::World& film, double, const sl::DrawList& list) {
         const int big = film.layerIndex.at("big");
         int edges = 0;
         for (const sl::DrawOp& op : list.ops)
           edges += op.tag == big && op.stroke && op.color.r == 1 && op.color.g == 1 && op.color.b == 1;
         EXPECT_EQ(edges, 1);
       }},
      {"a sheet before a curling hill, the camera's x within the hill", kCurlFilm, 1.0,
       [](const sl::World& film, double t, const sl::DrawList&) {
         EXPECT_GT(figureInkShare(film, t, "board"), 0.5) << "the board is behind the hill";
       }},
      {"a house near the left edge in toy-blocks", houseFilm("toy-blocks"), 2.2, house(0.4, 0.6)},
      {"a house near the left edge in deduv-diorama", houseFilm("deduv-diorama"), 2.2, house(0.1, 0.4)},
  };
  for (const auto& f : films) {
    SCOPED_TRACE(f.what);
    ASSERT_FALSE(f.text.empty());
    auto film = sl::buildWorld(filmtest::parsed(f.text), std::string(VELLORA_FILMS_DIR) + "/stage-film.json", "");
    ASSERT_TRUE(film->errors.empty()) << film->errors.front();
    f.outcome(*film, f.t, frameAt(*film, f.t));
  }
}

// The box of the pixels that differ between two frames (by the measure of
// changedShare), in output pixels.
Box changedBox(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  Box box;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const std::size_t p = (std::size_t(y) * kW + std::size_t(x)) * 4;
      int d = 0;
      for (int c = 0; c < 3; ++c) d += std::abs(int(a[p + c]) - int(b[p + c]));
      if (d > 60) box.add(x, y), box.add(x + 1, y + 1);
    }
  return box;
}

// The whole film of the guide's section on framing near the stage's edge.
sl::Json edgeFramingFilm() {
  const std::string guide = guidetest::readGuideFile(VELLORA_FILMS_GUIDE);
  const std::size_t section = guide.find("#### Framing near the stage's edge");
  EXPECT_NE(section, std::string::npos) << "docs/films.md has no section on framing near the stage's edge";
  const std::size_t next = guide.find("\n#", section + 1);
  for (const guidetest::GuideBlock& block : guidetest::jsonBlocks(guide.substr(section, next - section)))
    if (block.text.find("\"format\"") != std::string::npos) return filmtest::parsed(block.text);
  ADD_FAILURE() << "the section has no whole film";
  return {};
}

TEST(KitFrames, TheGuidesFramingNearTheStagesEdgeHolds) {
  // The guide's film as it stands, with its captions off and without its
  // "stage", as the text around it says: where the house's middle sits across
  // the frame and how much of the frame's height it stands (its painted
  // pixels, without its shadow), at 2.2 s and later in the shot.
  const struct {
    const char* what;
    bool captions, stage;
    double fromHeight, toHeight;
  } variants[] = {
      {"as written", true, true, 0.40, 0.47},
      {"captions off", false, true, 0.50, 0.58},
      {"without its stage", true, false, 0.38, 0.47},
  };
  const sl::Json written = edgeFramingFilm();
  ASSERT_TRUE(written.isObject());
  for (const std::string kit : {"deduv-diorama", "toy-blocks", "flat-infographic"})
    for (const auto& v : variants) {
      sl::Json text = written;
      if (!v.captions) text.find("meta")->set("captions", sl::Json("off"));
      if (!v.stage) text.find("meta")->erase("stage");
      auto film = sl::buildWorld(text, "edge.json", kit);
      ASSERT_TRUE(film->errors.empty()) << film->errors.front();
      EXPECT_TRUE(film->warnings.empty()) << film->warnings.front();
      const std::size_t house = std::size_t(film->layerIndex.at("house"));
      film->layers[house].shadow = 0;
      sl::World gone = *film;
      gone.layers[house].opacity = 0;
      for (const double t : {2.2, 6.0}) {
        SCOPED_TRACE(kit + ", " + v.what + ", at " + std::to_string(t));
        std::vector<std::uint8_t> with, without;
        frameAt(*film, t, &with);
        frameAt(gone, t, &without);
        const Box b = changedBox(with, without);
        ASSERT_TRUE(inside(b, 1));
        const double middle = (b.minX + b.maxX) / 2 / kW, height = (b.maxY - b.minY) / kH;
        EXPECT_GT(height, v.fromHeight);
        EXPECT_LT(height, v.toHeight);
        // Near the stage's left edge the view keeps within the stage, and the
        // house sits in the left third; toy-blocks may look past the edge.
        if (v.stage || kit == "toy-blocks")
          EXPECT_NEAR(middle, 0.5, 0.05);
        else
          EXPECT_LT(middle, 1.0 / 3);
      }
    }
}

// The caption's backing box, in output pixels; invalid without a caption.
Box captionBox(const sl::DrawList& list) {
  Box box;
  for (const sl::DrawOp& op : list.ops)
    if (op.paintClass == sl::kPaintFrameOverlay && op.tag < 0) {
      const Box b = pixelBounds(list, op);
      if (b.valid() && b.maxY - b.minY < 0.2 * kH) box.add(b);
    }
  return box;
}

TEST(KitFrames, CaptionsLeaveTheShotsSubjectAlone) {
  // Each caption line of the walkthrough's film while it shows, with what its
  // shot frames then.
  const struct {
    double t;
    std::vector<std::string> subject;
  } lines[] = {{1.2, {"kettle"}}, {3.0, {"kettle"}}, {3.9, {"kettle"}}, {5.1, {"kettle", "cup"}}};
  for (const std::string& kit : sl::builtinKitNames()) {
    const auto film = exampleInKit("explainer", kit);
    for (const auto& line : lines) {
      SCOPED_TRACE(kit + " at " + std::to_string(line.t));
      const sl::DrawList list = frameAt(*film, line.t);
      const Box caption = captionBox(list);
      ASSERT_TRUE(caption.valid());
      for (const std::string& id : line.subject) {
        const Box b = layerPixelBox(*film, list, id);
        EXPECT_TRUE(b.valid()) << id;
        EXPECT_EQ(overlapArea(caption, b), 0) << id << " bottom " << b.maxY << ", caption top " << caption.minY;
      }
    }
  }
}

// The walkthrough's film opens on what its first caption speaks of: from
// the first word the kettle is drawn, not a frame of a caption over nothing
// while a draw-on fades in, in every kit.
TEST(KitFrames, TheWalkthroughsFirstCaptionHasItsKettle) {
  for (const std::string& kit : sl::builtinKitNames()) {
    const auto film = exampleInKit("explainer", kit);
    for (const double t : {0.45, 0.7}) {
      SCOPED_TRACE(kit + " at " + std::to_string(t));
      const sl::DrawList list = frameAt(*film, t);
      ASSERT_TRUE(captionBox(list).valid());
      const int kettle = film->layerIndex.at("kettle");
      double seen = 0;
      for (const sl::DrawOp& op : list.ops)
        if (op.tag == kettle) seen = std::max(seen, op.opacity);
      EXPECT_GT(seen, 0.3) << "the kettle is not to be seen under its caption";
    }
  }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
