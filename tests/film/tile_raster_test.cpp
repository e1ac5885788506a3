// The tile raster against the per-pixel reference (shadePixel): every kind of
// command, film frames with their look, and windows of the output, to float
// rounding in premultiplied RGBA.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "film/document/film_options.h"
#include "film/document/film_reader.h"
#include "film/document/json.h"
#include "film/frames/compose_frame.h"
#include "film/frames/draw_list.h"
#include "film/vector/path_data.h"
#include "film/vector/tile_frame.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using sl::DrawOp;
using sl::OpList;

// The bound on the absolute difference per channel, about 1/400 of one 8-bit step (1/255), so a
// visible error in a pixel can't hide under it.
constexpr float kRounding = 1e-5f;

// The check is an EXPECT because ASSERT can't be used in a function that returns a value. Bad path
// data therefore fails the test but still hands back whatever was parsed.
std::shared_ptr<const sl::Path> pathOf(const std::string& data) {
  auto p = std::make_shared<sl::Path>();
  EXPECT_TRUE(sl::parsePathData(data.c_str(), *p)) << data;
  return p;
}

// A wavy closed outline of n points about (cx, cy): many segments make the
// prep give it sharp tiles with cover values, few give one cell per row.
std::string blob(double cx, double cy, double r, int n, double wobble) {
  std::string d;
  for (int i = 0; i < n; ++i) {
    // The radius swings between r * (1 - wobble) and r * (1 + wobble) in five lobes: r 80 with
    // wobble 0.3 gives 56 to 104. With n = 5 every point falls where sin(5a) is 0, so the outline
    // is a plain pentagon whatever the wobble.
    const double a = i * 2 * M_PI / n, rr = r * (1 + wobble * std::sin(5 * a));
    d += (i ? "L " : "M ") + std::to_string(cx + rr * std::cos(a)) + " " + std::to_string(cy + rr * std::sin(a)) + " ";
  }
  return d + "Z";
}

// The largest difference between the raster of window win and shadePixel.
float worstAgainstReference(const sl::TileFrame& frame, const sl::RasterWindow& win) {
  // The buffer starts at row originY and holds rowStride floats per row. Its filler of -7 lies far
  // from any colour, so a pixel the raster should have written but left alone shows up as a large
  // difference.
  std::vector<float> out(static_cast<std::size_t>(win.rowStride) * (win.toY - win.originY), -7.0f);
  frame.rasterize(out.data(), win, {2, {}});
  const sl::ShadeInputs in = sl::shadeInputs(frame);
  float worst = 0;
  // A window may reach past the frame, as the one with originX -3 does. The clamps keep shadePixel
  // to real pixels, and nothing outside the frame is compared.
  for (int row = std::max(win.fromY, 0); row < std::min(win.toY, frame.height); ++row) {
    // Rows of the output run opposite to shadePixel's y: in a frame 157 high, row 0 is y 156.
    const int y = frame.height - 1 - row;
    for (int x = std::max(win.fromX, 0); x < std::min(win.toX, frame.width); ++x) {
      const sl::Shade s = sl::shadePixel(x, y, in);
      // rowStride counts floats, not pixels or bytes, and is not multiplied again; only x takes
      // the factor 4. With originX -3, pixel 17 sits 80 floats into its row.
      const float* p = &out[static_cast<std::size_t>(row - win.originY) * win.rowStride + (x - win.originX) * 4];
      const float want[4] = {s.r, s.g, s.b, s.a};
      for (int c = 0; c < 4; ++c) {
        const float d = std::fabs(p[c] - want[c]);
        if (!(d <= worst)) worst = d;  // NaN counts as worst
      }
    }
  }
  return worst;
}

// The window covers the frame exactly, with rows packed at 4 floats a pixel and no padding.
float worstWholeFrame(const OpList& list, int w, int h, const sl::Affine& view = {}) {
  sl::TileFrame frame;
  sl::prepDrawItems(list, view, w, h, frame);
  return worstAgainstReference(frame, {0, 0, w * 4, 0, 0, w, h});
}

// A deduv of grain and crease layers with some structure to sample.
void addDeduv(OpList& list) {
  const int size = 32;
  // Two layers of 32 x 32 texels with 4 bytes each, 8192 bytes in all, which the loop below fills
  // as 2048 texels. The first texel is 0, 91, 182, 17, the last value being 273 wrapped at 256.
  auto deduv = std::make_shared<std::vector<std::uint8_t>>(size * size * 8);
  for (int i = 0; i < size * size * 2; ++i)
    for (int c = 0; c < 4; ++c) (*deduv)[i * 4 + c] = static_cast<std::uint8_t>((i * 37 + c * 91) % 256);
  list.deduv = deduv;
  list.deduvSize = size;
}

std::shared_ptr<const sl::ImageRGBA> checker() {
  auto img = std::make_shared<sl::ImageRGBA>();
  img->width = 9;
  img->height = 7;
  // The 63 must stay width times height. The factors keep each channel within a byte (red ends at
  // 248, blue at 69), and every fifth texel is translucent, so sampling has to cope with changing
  // alpha.
  for (int i = 0; i < 63; ++i) {
    const std::uint8_t texel[4] = {std::uint8_t(i * 4), 90, std::uint8_t(255 - i * 3), std::uint8_t(i % 5 ? 255 : 60)};
    img->pixels.insert(img->pixels.end(), texel, texel + 4);
  }
  return img;
}

struct Case {
  const char* what;
  // Runs after the path and colours are set, so it can replace them. The index lets one case
  // spread its settings over the ops of a scene.
  std::function<void(DrawOp&, int)> dress;  // op i of the scene
};

TEST(FilmTileRaster, EveryKindOfCommandMatchesTheReference) {
  const Case cases[] = {
      {"nonzero fills", [](DrawOp&, int) {}},
      {"even-odd fills", [](DrawOp& op, int) { op.evenOdd = true; }},
      {"clipped fills",
       [](DrawOp& op, int i) {
         op.clipPath = pathOf(blob(100 + i, 90, 60, 80, 0.3));
         op.clipEvenOdd = i % 2 == 0;
       }},
      {"soft fills", [](DrawOp& op, int i) { op.feather = 1 + i % 5; }},
      {"edge fills",
       [](DrawOp& op, int i) {
         op.edgeAmount = 0.8f;
         op.edgeB = 0.5f;
         op.edgeC = 0.4f;
         op.edgeWidth = 2;
         // Cycles of 2 and 3 run out of step, so each mix of edgeD on or off with soft or hard
         // edges turns up within six ops: op 0 is soft without edgeD, op 3 soft with it.
         op.edgeD = i % 2 ? 1.5f : 0;
         op.feather = i % 3 ? 0 : 2;
         op.texKind = 2;
         op.texAmount = 0.5;
         op.seed = i;
       }},
      {"strokes",
       [](DrawOp& op, int i) {
         op.stroke = true;
         op.width = 1 + i % 4;
         op.strokeStyle = static_cast<std::uint8_t>(i % 4);
         op.pen = i % 2 ? 1.2f : 0;
         op.penB = 0.3f;
         op.penC = i % 3 ? 0.5f : 0;
         op.styleParams[2] = 0.5f;
         op.styleParams[3] = 0.7f;
         op.seed = i;
       }},
      {"plain and soft strokes",
       [](DrawOp& op, int i) {
         // Ops 0, 5 and 10 are 0.6 wide, thinner than a pixel. Op 9 is the one that is both soft
         // and dashed, since 9 % 3 is 0 and 9 % 4 is 1.
         op.stroke = true;
         op.width = 0.6 + i % 5;
         op.feather = i % 3 == 0 ? 2 : 0;
         op.dashOn = i % 4 == 1 ? 5 : 0;
         op.dashOff = 3;
       }},
      {"dashes",
       [](DrawOp& op, int i) {
         op.stroke = true;
         op.width = 2.5;
         op.dashOn = 7;
         op.dashOff = 4;
         // One dash and gap span 11 units, so the phases 0 to 13 also go past a whole period.
         op.dashPhase = i;
       }},
      {"blends and opacity",
       [](DrawOp& op, int i) {
         // Blend and opacity cycle by 3 and 2, so six ops in a row cover every pairing.
         op.blend = i % 3;
         op.opacity = i % 2 ? 0.6 : 1.0;
       }},
      {"gradients",
       [](DrawOp& op, int i) {
         op.paint = i % 2 ? sl::kPaintLinear : sl::kPaintRadial;
         op.gradFrom = {20.0 + i * 9, 30};
         op.gradTo = {150, 140.0 - i * 5};
         op.color2 = {0.1f, 0.9f, 0.3f, i % 3 ? 1.0f : 0.4f};
       }},
      {"pictures",
       [](DrawOp& op, int i) {
         op.paint = sl::kPaintPicture;
         op.picture = checker();
         op.pictureMatrixGiven = true;
         // The last row 0, 0, 1 keeps the mapping affine, and the term that grows with i slants
         // the picture differently in each op.
         const double m[9] = {0.08, 0.01 * i, 0, -0.01, 0.07, 0, 0, 0, 1};
         std::copy(m, m + 9, op.pictureMatrix);
       }},
      {"textures",
       [](DrawOp& op, int i) {
         op.texKind = i % 3;
         op.texAmount = i % 4 ? 0.7 : 0;
         op.texScale = 0.3;
         op.creaseAmount = i % 2 ? 0.6 : 0;
         op.creaseScale = 0.2;
         op.creaseMode = i % 2;
       }},
      {"aliased fills", [](DrawOp& op, int) { op.aliased = true; }},
      // Ramps drawn through the lattice of nearest segments.
      {"wide soft fills",
       [](DrawOp& op, int i) {
         // Feathers run from 48 to 568, so the later ramps are wider than the whole 203 x 157
         // frame. Op 10 is both edged and clipped.
         op.feather = 48 + 40 * i;
         op.evenOdd = i % 2 == 1;
         if (i % 3 == 1) {
           op.edgeAmount = 0.8f;
           op.edgeB = 0.5f;
           op.edgeWidth = 3;
           op.edgeD = i % 2 ? 1.5f : 0;
           op.seed = i;
         }
         if (i % 4 == 2) op.clipPath = pathOf(blob(90, 80, 70, 60, 0.3));
       }},
      {"wide soft strokes",
       [](DrawOp& op, int i) {
         op.stroke = true;
         // From 50 to 830, again past the size of the frame.
         op.feather = 50 + 60 * i;
         op.width = 1 + i % 4;
         op.strokeStyle = static_cast<std::uint8_t>(i % 4);
         op.pen = i % 2 ? 1.3f : 0;
         op.penB = i % 3 ? 0.4f : 0;
         op.penC = i % 5 ? 0.5f : 0;
         op.styleParams[0] = 0.8f;
         op.styleParams[1] = 0.6f;
         op.styleParams[2] = 0.5f;
         op.styleParams[3] = 0.7f;
         op.styleParams[5] = 0.85f;
         op.dashOn = i % 4 == 1 ? 9 : 0;
         op.dashOff = 5;
         op.seed = i;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const bool withDeduv : {false, true}) {
      OpList list;
      // Without a deduv the background has alpha 0 but a colour that isn't black, which would show
      // if the colour were not multiplied by alpha.
      list.background = {0.9f, 0.85f, 0.7f, withDeduv ? 1.0f : 0.0f};
      if (withDeduv) addDeduv(list);
      // Seeded afresh for each scene, so all cases, with a deduv or without, start from the same
      // shapes and colours and differ in what dress changes.
      std::mt19937 rng(7);
      std::uniform_real_distribution<double> u01(0, 1);
      for (int i = 0; i < 14; ++i) {
        DrawOp op;
        // Large many-sided blobs (sharp tiles and covered tiles), small few-sided ones.
        const bool big = i % 3 == 0;
        // The compiler may evaluate blob's arguments in any order, so the shapes can differ
        // between compilers. The comparison doesn't depend on them, as raster and reference read
        // the same frame.
        op.path = pathOf(blob(203 * u01(rng), 157 * u01(rng), big ? 40 + 40 * u01(rng) : 6 + 20 * u01(rng),
                              big ? 90 : 5 + i % 7, i % 2 ? 0.35 : 0.1));
        op.color = {float(u01(rng)), float(u01(rng)), float(u01(rng)), i % 4 ? 1.0f : 0.55f};
        op.color2 = op.color;
        c.dress(op, i);
        list.ops.push_back(op);
      }
      EXPECT_LE(worstWholeFrame(list, 203, 157), kRounding) << (withDeduv ? "with a deduv" : "without");
    }
  }
}

TEST(FilmTileRaster, CoveringFillsAndWindowsMatchTheReference) {
  // Layers of opaque frame-covering fills (the tile starts at the last one),
  // one of them even-odd with a hole, one a textured gradient, under a
  // half-transparent one.
  OpList list;
  addDeduv(list);
  const char* covers[] = {"M -10 -10 L 400 -10 L 400 300 L -10 300 Z",
                          "M -5 -5 L 390 -5 L 390 290 L -5 290 Z M 100 60 L 100 200 L 250 200 L 250 60 Z"};
  for (int i = 0; i < 6; ++i) {
    DrawOp op;
    // Ops 0, 2 and 4 cover the frame whole, 1 and 3 have the hole, and 5 is a blob on top. Outside
    // the hole, op 3 hides all below it; inside, drawing must go back to op 2.
    op.path = pathOf(i == 5 ? blob(180, 130, 150, 200, 0.2) : covers[i % 2]);
    op.evenOdd = i % 2 == 1;
    op.color = {0.1f * i, 0.5f, 1 - 0.1f * i, i == 4 ? 0.5f : 1.0f};
    // Both ends of this gradient are opaque, so it still hides what lies under it, and it is what
    // shows through the hole of op 3.
    if (i == 2) {
      op.paint = sl::kPaintLinear;
      op.gradFrom = {0, 0};
      op.gradTo = {300, 200};
      op.color2 = {0.9f, 0.2f, 0.1f, 1};
      op.texKind = 2;
      op.texAmount = 0.6;
    }
    list.ops.push_back(op);
  }
  EXPECT_LE(worstWholeFrame(list, 333, 250), kRounding);
  sl::TileFrame frame;
  // Turned, so that the covers' edges cut across pixels instead of following rows. One prepared
  // frame then serves all three windows.
  sl::prepDrawItems(list, sl::Affine::rotation(3), 333, 250, frame);
  // Windows that start and end inside tiles, with their own origin and stride.
  const sl::RasterWindow windows[] = {
      {0, 0, 333 * 4, 0, 0, 333, 250}, {5, 7, 200 * 4, 5, 7, 150, 100}, {-3, 200, 400 * 4, 17, 217, 333, 250}};
  // In the last window the first pixel drawn, (17, 217), lies 20 pixels and 17 rows into the
  // buffer, so mixing up the origin with the start would shift everything.
  for (const sl::RasterWindow& win : windows) EXPECT_LE(worstAgainstReference(frame, win), kRounding) << win.fromX;
}

TEST(FilmTileRaster, FilmFramesMatchTheReference) {
  const struct {
    const char* path;
    double t;
  } films[] = {{VELLORA_EXAMPLES_DIR "/first-film/world.json", 2},  {VELLORA_FILMS_DIR "/boxes.json", 1.5},
               {VELLORA_FILMS_DIR "/painted.json", 2},              {VELLORA_FILMS_DIR "/stage.json", 1.0},
               {VELLORA_FILMS_DIR "/components-1.json", 1.0},       {VELLORA_FILMS_DIR "/chalkboard.json", 1.0},
               {VELLORA_FILMS_DIR "/drawn-cast.json", 1.0},        {VELLORA_FILMS_DIR "/whiteboard.json", 3.0},
               {VELLORA_FILMS_DIR "/sketch.json", 3.0}};
  for (const auto& film : films) {
    SCOPED_TRACE(film.path);
    sl::Json json;
    std::string error;
    // An ASSERT ends the whole test, so films after an unreadable one are not tried.
    ASSERT_TRUE(sl::readJsonFile(film.path, json, error)) << error;
    const auto w = sl::buildWorld(json, film.path, "");
    // The message is evaluated only on failure, when errors has a first entry to read.
    ASSERT_TRUE(w->errors.empty()) << w->errors.front();
    for (const bool withLook : {false, true}) {
      const sl::FilmLook look;
      sl::DrawList list;
      sl::renderFilmFrame(*w, film.t, 400, 226, withLook ? &look : nullptr, list);
      // The list's ops need the list's own view; with the default one, a different picture would
      // be compared.
      EXPECT_LE(worstWholeFrame(list, 400, 226, list.view), kRounding) << (withLook ? "with the look" : "no look");
    }
  }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
