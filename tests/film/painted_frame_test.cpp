// The painters end to end: the first film's drawings and picture painted
// through the layer painter and drawn by the vector engine. The picture is
// written beside the test binary (painted_first_film.png) to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "film/document/film_reader.h"
#include "film/document/kit_lookup.h"
#include "film/document/json.h"
#include "film/frames/text_painter.h"
#include "painted_frame.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

std::shared_ptr<sl::World> firstFilm(const std::string& kit = "") {
  const std::string path = std::string(VELLORA_EXAMPLES_DIR) + "/first-film/world.json";
  sl::Json json;
  std::string error;
  EXPECT_TRUE(sl::readJsonFile(path, json, error)) << error;
  return sl::buildWorld(json, path, kit);
}

const std::uint8_t* pixel(const std::vector<std::uint8_t>& rgba, int width, int x, int y) {
  return &rgba[(std::size_t(y) * width + x) * 4];
}

TEST(PaintedFrame, FirstFilmInItsKitsColours) {
  const auto w = firstFilm();
  ASSERT_TRUE(w->errors.empty()) << w->errors.front();
  filmtest::PaintedFrame f;
  filmtest::paintFrame(*w, 2, 960, 540, f);
  const int sun = w->layerIndex.at("sun"), house = w->layerIndex.at("house");
  bool picture = false;
  for (const sl::DrawOp& op : f.list.ops) picture |= op.tag == sun && op.paint == sl::kPaintPicture && op.picture;
  EXPECT_TRUE(picture) << "the sun is a picture layer";
  EXPECT_TRUE(f.list.layerBoxes[std::size_t(house)].shown);

  const std::vector<std::uint8_t> rgba = filmtest::rasterFrame(f);
  EXPECT_TRUE(filmtest::writeFramePng("painted_first_film.png", f, rgba));
  // The sky is the kit's background near its top colour (the gradient and
  // vignette move it a little); the hill and the house's walls are not.
  const sl::RGBA bg = w->kit.backgroundTop;
  const std::uint8_t* sky = pixel(rgba, 960, 100, 100);
  EXPECT_NEAR(sky[0], bg.r * 255, 12);
  EXPECT_NEAR(sky[1], bg.g * 255, 12);
  EXPECT_NEAR(sky[2], bg.b * 255, 12);
  const std::uint8_t* hill = pixel(rgba, 960, 480, 500);
  const std::uint8_t* walls = pixel(rgba, 960, 340, 340);
  for (const std::uint8_t* p : {hill, walls}) {
    const int diff = std::abs(p[0] - sky[0]) + std::abs(p[1] - sky[1]) + std::abs(p[2] - sky[2]);
    EXPECT_GT(diff, 30);
  }
  EXPECT_NE(hill[0] * 65536 + hill[1] * 256 + hill[2], walls[0] * 65536 + walls[1] * 256 + walls[2]);
}

// Every built-in kit paints the film over its own background; the frames
// are laid out four to a row in painted_first_film_kits.png to look at.
TEST(PaintedFrame, FirstFilmInEveryBuiltInKit) {
  const std::vector<std::string> kits = sl::builtinKitNames();
  ASSERT_FALSE(kits.empty());
  constexpr int kW = 320, kH = 180, kColumns = 4;
  const int rows = (int(kits.size()) + kColumns - 1) / kColumns;
  filmtest::PaintedFrame sheet;
  sheet.width = kW * kColumns;
  sheet.height = kH * rows;
  std::vector<std::uint8_t> all(std::size_t(sheet.width) * sheet.height * 4, 0);
  for (std::size_t k = 0; k < kits.size(); ++k) {
    const auto w = firstFilm(kits[k]);
    ASSERT_TRUE(w->errors.empty()) << kits[k] << ": " << w->errors.front();
    filmtest::PaintedFrame f;
    filmtest::paintFrame(*w, 2, kW, kH, f);
    const std::vector<std::uint8_t> rgba = filmtest::rasterFrame(f);
    if (w->usesPerspective()) {
      // On the stage the corner shows the set and the house stands where the
      // shot camera sees it.
      EXPECT_TRUE(f.list.stage) << kits[k];
      EXPECT_TRUE(f.list.layerBoxes.at(std::size_t(w->layerIndex.at("house"))).shown) << kits[k];
    } else {
      const std::uint8_t* sky = pixel(rgba, kW, 30, 30);
      const std::uint8_t* walls = pixel(rgba, kW, 115, 120);
      EXPECT_NEAR(sky[0], w->kit.backgroundTop.r * 255, 30) << kits[k] << " (its vignette darkens the corner)";
      EXPECT_GT(std::abs(walls[0] - sky[0]) + std::abs(walls[1] - sky[1]) + std::abs(walls[2] - sky[2]), 12)
          << kits[k] << ": the house stands out from the page";
    }
    const int ox = int(k % kColumns) * kW, oy = int(k / kColumns) * kH;
    for (int y = 0; y < kH; ++y)
      std::copy_n(&rgba[std::size_t(y) * kW * 4], kW * 4, &all[(std::size_t(oy + y) * sheet.width + ox) * 4]);
  }
  EXPECT_TRUE(filmtest::writeFramePng("painted_first_film_kits.png", sheet, all));
}

// A film written for one kit keeps its signs readable in every other: each
// sign's lettering stands out from its board (the smallest fill of the layer
// that holds the whole lettering; posts hold none of it, rims and backings
// are larger). A chalk kit once lettered its signs in chalk on a pale board.
TEST(PaintedFrame, FirstFilmSignsReadInEveryBuiltInKit) {
  for (const std::string& kit : sl::builtinKitNames()) {
    const auto w = firstFilm(kit);
    ASSERT_TRUE(w->errors.empty()) << kit << ": " << w->errors.front();
    filmtest::PaintedFrame f;
    filmtest::paintFrame(*w, 2, 960, 540, f);
    for (const char* id : {"house-sign", "tree-sign", "title"}) {
      const int layer = w->layerIndex.at(id);
      if (w->layers[std::size_t(layer)].signStyle.empty()) continue;
      SCOPED_TRACE(kit + " " + id);
      const sl::DrawOp* letters = nullptr;
      for (const sl::DrawOp& op : f.list.ops)
        if (op.tag == layer && op.path && op.glyph && op.opacity >= 0.5 && !letters) letters = &op;
      ASSERT_NE(letters, nullptr);
      const sl::PathBounds t = letters->path->bounds(letters->xf);
      const sl::DrawOp* board = nullptr;
      double smallest = 1e300;
      for (const sl::DrawOp& op : f.list.ops) {
        if (op.tag != layer || !op.path || op.glyph || op.stroke || op.opacity < 0.5) continue;
        const sl::PathBounds b = op.path->bounds(op.xf);
        const double area = (b.maxX - b.minX) * (b.maxY - b.minY);
        if (b.minX <= t.minX && b.minY <= t.minY && b.maxX >= t.maxX && b.maxY >= t.maxY && area < smallest) {
          smallest = area;
          board = &op;
        }
      }
      ASSERT_NE(board, nullptr);
      const double a = sl::relativeLuminance(letters->color), b = sl::relativeLuminance(board->color);
      EXPECT_GT((std::max(a, b) + 0.05) / (std::min(a, b) + 0.05), 3.0);
    }
  }
}

// A hand-drawn kit scribbles the house's walls over in a new colour; the
// frame is written as painted_scribble.png to look at.
TEST(PaintedFrame, ScribbledRecolourInAHandDrawnKit) {
  std::shared_ptr<sl::World> w;
  for (const char* kit : {"pencil-sketchbook", "whiteboard", "chalkboard"}) {
    w = firstFilm(kit);
    if (w->kit.drawing.on) break;
  }
  ASSERT_TRUE(w->kit.drawing.on) << "no built-in kit draws by hand";
  sl::Action a;
  a.verb = "recolor";
  a.target = "house/walls";
  a.how = "scribble";
  a.toText = "#2a6fdb";
  a.start = 1;
  a.forSeconds = 2;
  w->actions.insert(w->actions.begin(), a);
  filmtest::PaintedFrame f;
  filmtest::paintFrame(*w, 2, 960, 540, f);
  const int house = w->layerIndex.at("house");
  int scribbles = 0;
  for (const sl::DrawOp& op : f.list.ops) {
    if (op.tag == house && op.markBody && op.clipPath) {
      ++scribbles;
      EXPECT_GT(op.dashOn, 0) << "half drawn at 2 s of 1..3 s";
      EXPECT_GT(op.color.b, op.color.r) << "a shade of the new blue";
    }
  }
  EXPECT_EQ(scribbles, 1);
  EXPECT_TRUE(filmtest::writeFramePng("painted_scribble.png", f, filmtest::rasterFrame(f)));
}

// Small reference frames of four films (one on the stage), composed, painted and drawn; a
// channel may differ by 1/255 (VELLORA_UPDATE_GOLDEN=1 rewrites them).
TEST(PaintedFrame, FixtureFilmsMatchTheirReferenceFrames) {
  const struct {
    const char* path;
    const char* golden;
    double t;
  } films[] = {{VELLORA_EXAMPLES_DIR "/first-film/world.json", "first-film.png", 2},
               {VELLORA_FILMS_DIR "/boxes.json", "boxes.png", 1.5},
               {VELLORA_FILMS_DIR "/painted.json", "painted.png", 2},
               {VELLORA_FILMS_DIR "/stage.json", "stage.png", 1.0}};
  const bool update = std::getenv("VELLORA_UPDATE_GOLDEN") != nullptr;
  for (const auto& film : films) {
    SCOPED_TRACE(film.golden);
    sl::Json json;
    std::string error;
    ASSERT_TRUE(sl::readJsonFile(film.path, json, error)) << error;
    const auto w = sl::buildWorld(json, film.path, "");
    ASSERT_TRUE(w->errors.empty()) << w->errors.front();
    filmtest::PaintedFrame f;
    filmtest::paintFrame(*w, film.t, 320, 180, f);
    const std::vector<std::uint8_t> rgba = filmtest::rasterFrame(f);
    const std::string golden = std::string(VELLORA_FILM_TEST_DATA) + "/golden/" + film.golden;
    if (update) {
      ASSERT_TRUE(codec::writePngFile(golden, rgba.data(), f.width, f.height, 4, 8, &error)) << error;
      continue;
    }
    codec::Decoded expected;
    ASSERT_TRUE(codec::decodeFile(golden, codec::DecodeOptions{}, &expected, &error)) << error;
    ASSERT_EQ(expected.width, f.width);
    ASSERT_EQ(expected.height, f.height);
    ASSERT_EQ(expected.pixels.size(), rgba.size());
    int worst = 0;
    for (std::size_t i = 0; i < rgba.size(); ++i) worst = std::max(worst, std::abs(int(rgba[i]) - int(expected.pixels[i])));
    EXPECT_LE(worst, 1);
  }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
