// The surface under a hand-drawn film: which surface a word gives and how many
// ops it adds, the smudges' generator and their place, gradient backgrounds,
// the glare that slides with the camera, the tray's capsules, and the
// chalkboard's haze over shapes filled with the board.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "film/document/film_reader.h"
#include "film/document/world.h"
#include "film/frames/board.h"
#include "film/frames/frame_builder.h"
#include "film/frames/pass_hooks.h"
#include "film/frames/render_state.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

sl::World boardFilm(const std::string& surface) {
  sl::World w;
  w.kit.drawing.on = true;
  w.kit.drawing.surface = surface;
  w.kit.backgroundTop = {0.2f, 0.4f, 0.6f, 1};
  return w;
}

sl::DrawList boardOf(const sl::World& w, int width = 960, int height = 540, double cameraX = 960) {
  sl::DrawList list;
  list.background = w.kit.backgroundTop;
  list.camera.center = {cameraX, 540};
  list.view = sl::Affine::scaling(width / 1920.0, height / 1080.0) * sl::Affine::translation(960 - cameraX, 0);
  sl::drawBoard(w, list, width, height);
  return list;
}

std::size_t glareStart(const sl::DrawList& list) { return list.ops.size() - 3; }

TEST(Board, SurfaceWordsAndOpCounts) {
  struct Case {
    std::string surface;
    std::size_t ops;
    sl::RGBA background;
  };
  const sl::RGBA kit{0.2f, 0.4f, 0.6f, 1};
  const std::vector<Case> cases = {
      {"whiteboard", 40, {84 / 255.f, 88 / 255.f, 96 / 255.f, 1}},
      {"chalkboard", 32, {58 / 255.f, 50 / 255.f, 44 / 255.f, 1}},
      {"sketchbook", 4, {96 / 255.f, 80 / 255.f, 66 / 255.f, 1}},
      {"", 1, kit},
      {"Whiteboard", 1, kit},
      {"whiteboard ", 1, kit},
      {"deduv", 1, kit},
  };
  for (const Case& c : cases) {
    const sl::DrawList list = boardOf(boardFilm(c.surface));
    EXPECT_EQ(list.ops.size(), c.ops) << "'" << c.surface << "'";
    EXPECT_FLOAT_EQ(list.background.r, c.background.r) << c.surface;
    EXPECT_FLOAT_EQ(list.background.b, c.background.b) << c.surface;
    for (const sl::DrawOp& op : list.ops) EXPECT_EQ(op.tag, -1);
  }

  // The plain sheet: the stage with one stage size round it, baked.
  const sl::DrawList plain = boardOf(boardFilm("none"));
  const sl::PathBounds b = plain.ops[0].path->bounds();
  EXPECT_EQ(b.minX, -1920);
  EXPECT_EQ(b.maxY, 2160);
  EXPECT_EQ(plain.ops[0].staticGroup, 1);
  EXPECT_FLOAT_EQ(plain.ops[0].color.g, 0.4f);

  // A chalkboard: face, 22 smudges, the streaked haze, the frame band with a
  // hole for the stage, edges, tray and four sticks.
  const sl::DrawList chalk = boardOf(boardFilm("chalkboard"));
  const sl::DrawOp& haze = chalk.ops[23];
  EXPECT_EQ(haze.texKind, 1);
  EXPECT_EQ(haze.texAmount, 2.0);
  EXPECT_EQ(haze.texScale, 0.16);
  EXPECT_TRUE(haze.texAnchored);
  EXPECT_DOUBLE_EQ(haze.opacity, 0.08);
  EXPECT_FLOAT_EQ(haze.color.r, 0.2f + 0.8f * 0.35f);
  EXPECT_TRUE(chalk.ops[24].evenOdd);
  EXPECT_EQ(chalk.ops[24].path->bounds().minX, -46);
  EXPECT_FLOAT_EQ(chalk.ops[29].color.g, 200 / 255.f) << "the second stick is pink";
  for (const sl::DrawOp& op : chalk.ops) EXPECT_EQ(op.staticGroup, 1);
}

TEST(Board, SmudgesAreFixedAndFollowTheStage) {
  const sl::World white = boardFilm("whiteboard");
  const sl::DrawList a = boardOf(white, 960, 540, 960);
  const sl::DrawList b = boardOf(white, 1920, 1080, 400);  // another frame, size and camera
  for (int k = 1; k <= 22; ++k) {
    EXPECT_EQ(a.ops[k].path->points.size(), b.ops[k].path->points.size());
    for (std::size_t i = 0; i < a.ops[k].path->points.size(); ++i) {
      EXPECT_EQ(a.ops[k].path->points[i].x, b.ops[k].path->points[i].x);
      EXPECT_EQ(a.ops[k].path->points[i].y, b.ops[k].path->points[i].y);
    }
  }
  EXPECT_DOUBLE_EQ(a.ops[1].feather, 3.5) << "7 pixels of a 1080-line frame";
  EXPECT_DOUBLE_EQ(b.ops[1].feather, 7);

  // The first two draws of the generator seeded 977, worked out by hand: the
  // first smudge's reach is measured from (0.7189 W, 0.4564 H) and each
  // point lies 0.3..1 of that reach away.
  const double cx = 0.7189474105834961 * 1920, cy = 0.456390380859375 * 1080;
  const double reach = 60 + 160 * 0.7183597087860107;
  for (const sl::V2 p : a.ops[1].path->points) {
    const double d = std::hypot(p.x - cx, p.y - cy);
    EXPECT_GE(d, 0.3 * reach - 1e-9);
    EXPECT_LE(d, reach + 1e-9);
  }
  for (int k = 1; k <= 22; ++k) {
    ASSERT_TRUE(a.ops[k].clipPath) << "kept to the board face";
    EXPECT_EQ(a.ops[k].clipPath->bounds().maxX, 1920);
  }
  EXPECT_EQ(a.ops[1].path->verbs.front(), sl::PathVerb::Move);
  EXPECT_NE(a.ops[1].path->verbs.back(), sl::PathVerb::Close);
  EXPECT_GE(a.ops[1].path->points.size(), 6u);
  EXPECT_LE(a.ops[1].path->points.size(), 11u);

  // Whiteboard tints: every third toward red.
  EXPECT_GT(a.ops[1].color.r, a.ops[1].color.b);
  EXPECT_LT(a.ops[2].color.r, a.ops[2].color.b);
  EXPECT_FLOAT_EQ(a.ops[2].color.r, 0.2f + (120 / 255.f - 0.2f) * 0.6f);

  // A moved stage carries its smudges; a chalkboard's reach 1.6 times as far.
  sl::World moved = white;
  moved.stageLeft += 100;
  moved.stageRight += 100;
  moved.stageTop -= 50;
  moved.stageBottom -= 50;
  const sl::DrawList m = boardOf(moved);
  const sl::DrawList chalk = boardOf(boardFilm("chalkboard"));
  for (int k = 1; k <= 22; ++k) {
    const auto& p = a.ops[k].path->points;
    for (std::size_t i = 0; i < p.size(); ++i) {
      EXPECT_NEAR(m.ops[k].path->points[i].x, p[i].x + 100, 1e-9);
      EXPECT_NEAR(m.ops[k].path->points[i].y, p[i].y - 50, 1e-9);
    }
    EXPECT_EQ(chalk.ops[k].width, 60);
    EXPECT_EQ(a.ops[k].width, 12);
  }
  const auto& first = a.ops[1].path->points;
  ASSERT_EQ(chalk.ops[1].path->points.size(), first.size());
  for (std::size_t i = 0; i < first.size(); ++i) {
    EXPECT_NEAR(chalk.ops[1].path->points[i].x - cx, 1.6 * (first[i].x - cx), 1e-6);
    EXPECT_NEAR(chalk.ops[1].path->points[i].y - cy, 1.6 * (first[i].y - cy), 1e-6);
  }
}

TEST(Board, GradientBackgrounds) {
  auto gradient = [](const std::string& surface) {
    sl::World w = boardFilm(surface);
    w.kit.backgroundGradient = 1;
    w.kit.backgroundTop = {0.1f, 0.2f, 0.3f, 1};
    w.kit.backgroundBottom = {0.3f, 0.4f, 0.5f, 0.5f};
    return w;
  };
  const sl::DrawList plain = boardOf(gradient(""), 960, 540, 700);
  ASSERT_EQ(plain.ops.size(), 1u);
  const sl::DrawOp& sheet = plain.ops[0];
  EXPECT_EQ(sheet.paint, sl::kPaintLinear);
  EXPECT_EQ(sheet.path->bounds().maxX, 960) << "covers the output";
  EXPECT_DOUBLE_EQ(sheet.xf.a, plain.view.inverse().a);
  EXPECT_DOUBLE_EQ(sheet.xf.e, plain.view.inverse().e);
  EXPECT_EQ(sheet.gradTo.y, 540);
  EXPECT_FLOAT_EQ(sheet.color2.a, 0.5f);
  EXPECT_EQ(sheet.staticGroup, 0);
  EXPECT_FLOAT_EQ(plain.background.r, 0.1f) << "the clear colour stays the kit's";

  const sl::DrawList board = boardOf(gradient("whiteboard"));
  const sl::DrawOp& face = board.ops[0];
  EXPECT_EQ(face.paint, sl::kPaintLinear);
  EXPECT_EQ(face.gradFrom.y, 0);
  EXPECT_EQ(face.gradTo.y, 1080);
  EXPECT_FLOAT_EQ(face.color.r, 0.1f);
  EXPECT_FLOAT_EQ(face.color2.r, 0.3f);
  EXPECT_FLOAT_EQ(board.ops[1].color.a, 0.75f + 0.25f * 0.6f) << "smudges from the mean colour, alpha included";

  const sl::DrawList book = boardOf(gradient("sketchbook"));
  const sl::DrawOp& page = book.ops[1];
  EXPECT_EQ(page.paint, sl::kPaintSolid);
  EXPECT_FLOAT_EQ(page.color.r, 0.2f);
  EXPECT_FLOAT_EQ(page.color.a, 0.75f);
  EXPECT_DOUBLE_EQ(book.ops[0].feather, 9) << "the shadow's blur scales with the output";
  EXPECT_EQ(book.ops[0].path->bounds().maxY, 1098);
  EXPECT_EQ(book.ops[2].paint, sl::kPaintLinear);
  EXPECT_EQ(book.ops[2].gradTo.x, 160);
  EXPECT_TRUE(book.ops[3].stroke);
}

TEST(Board, GlareSlidesWithTheCameraAndWraps) {
  const sl::World white = boardFilm("whiteboard");
  const int w = 960, h = 540;
  auto streakX = [&](double cameraX) {
    sl::DrawList list = boardOf(white, w, h, cameraX);
    std::vector<double> xs;
    for (std::size_t j = glareStart(list); j < list.ops.size(); ++j) {
      const sl::DrawOp& op = list.ops[j];
      EXPECT_EQ(op.staticGroup, 0);
      EXPECT_TRUE(op.clipPath);
      EXPECT_DOUBLE_EQ(op.feather, 0.03 * w);
      EXPECT_DOUBLE_EQ(op.opacity, 0.16);
      xs.push_back(op.path->points[0].x);
    }
    return xs;
  };
  // The camera 960 units right in a 540-line frame of a 1080-unit height is
  // 480 pixels: f = -86.4.
  const std::vector<double> at = streakX(960);
  ASSERT_EQ(at.size(), 3u);
  EXPECT_NEAR(at[0], 0.12 * w - 86.4, 1e-9);
  EXPECT_NEAR(at[1], 0.49 * w - 86.4, 1e-9);
  EXPECT_NEAR(at[2], 0.86 * w - 86.4, 1e-9);

  // One output width further right (1920 units): every streak 0.18 w left,
  // or wrapped round 1.4 w.
  const std::vector<double> panned = streakX(960 + 1920);
  for (int j = 0; j < 3; ++j) {
    const double expected = at[std::size_t(j)] - 0.18 * w;
    EXPECT_NEAR(panned[std::size_t(j)], expected < -0.3 * w ? expected + 1.4 * w : expected, 1e-9) << j;
  }
  // Far to the right every streak lies within -0.3 w .. 1.1 w; far to the left
  // too (the remainder keeps the sign, then one period is added).
  for (const double cameraX : {1e6, -1e6, 12345.0}) {
    for (const double x : streakX(cameraX)) {
      EXPECT_GE(x, -0.3 * w);
      EXPECT_LT(x, 1.4 * w);
    }
  }
  const std::vector<double> left = streakX(-1e6);
  const double f = -0.18 * -1e6 / 2;  // 2 units a pixel
  const double v = 0.12 * w + f;
  EXPECT_NEAR(left[0], std::fmod(v, 1.4 * w) < -0.3 * w ? std::fmod(v, 1.4 * w) + 1.4 * w : std::fmod(v, 1.4 * w),
              1e-6);
}

TEST(Board, CapsulesAndTheTray) {
  const auto dot = sl::makeCapsule(5, 7, 5, 7, 3);
  ASSERT_EQ(dot->points.size(), 19u);
  EXPECT_DOUBLE_EQ(dot->points[0].x, 5);
  EXPECT_DOUBLE_EQ(dot->points[0].y, 10);
  for (const sl::V2 p : dot->points) EXPECT_NEAR(std::hypot(p.x - 5, p.y - 7), 3, 1e-12);
  EXPECT_EQ(dot->verbs.back(), sl::PathVerb::Close);

  // A stick to the right: left side at y + r, round the far end, back at y - r.
  const auto stick = sl::makeCapsule(0, 0, 10, 0, 2);
  EXPECT_NEAR(stick->points[1].x, 10, 1e-12);
  EXPECT_NEAR(stick->points[1].y, 2, 1e-12);
  EXPECT_NEAR(stick->points[5].x, 12, 1e-12) << "the far tip";
  EXPECT_NEAR(stick->points[9].y, -2, 1e-12);
  EXPECT_NEAR(stick->points[10].x, 0, 1e-12);
  EXPECT_NEAR(stick->points[14].x, -2, 1e-12) << "the near tip";
  EXPECT_NEAR(stick->points[18].x, 0, 1e-12);
  EXPECT_NEAR(stick->points[18].y, 2, 1e-12) << "back at the start";

  // The whiteboard's tray: markers with coloured caps, then the eraser.
  const sl::DrawList list = boardOf(boardFilm("whiteboard"));
  const sl::PathBounds tray = list.ops[26].path->bounds();
  EXPECT_NEAR(tray.minX, 0.52 * 1920, 1e-9);
  EXPECT_NEAR(tray.maxY, 1080 + 48.3, 1e-9);
  const sl::PathBounds body = list.ops[27].path->bounds(), cap = list.ops[28].path->bounds();
  EXPECT_NEAR(body.minX, 0.52 * 1920 + 40 - 9, 1e-9);
  EXPECT_NEAR(cap.maxX, 0.52 * 1920 + 40 + 96 + 10, 1e-9);
  EXPECT_FLOAT_EQ(list.ops[30].color.r, 214 / 255.f) << "the second cap is red";
  EXPECT_FLOAT_EQ(list.ops[35].color.b, 96 / 255.f) << "the eraser";
  EXPECT_FLOAT_EQ(list.ops[36].color.r, 232 / 255.f) << "its felt";
}

TEST(Board, FrameBuilderLaysItUnderTheGrid) {
  sl::World w = boardFilm("chalkboard");
  w.kit.gridStep = 40;
  sl::DrawList list;
  sl::buildFrameOps(w, 0, 480, 270, list, 0);
  ASSERT_EQ(list.ops.size(), 34u) << "the board, then minor and major grid";
  EXPECT_FLOAT_EQ(list.background.r, 58 / 255.f);
  EXPECT_TRUE(list.ops[33].stroke);
  sl::DrawList layout;
  sl::buildFrameOps(w, 0, 480, 270, layout, 1);
  EXPECT_TRUE(layout.ops.empty()) << "a layout run has no board";

  // A gradient kit on a whiteboard: the board face carries the gradient, and
  // no frame-wide gradient hides the wall round the frame.
  sl::World white = boardFilm("whiteboard");
  white.kit.backgroundGradient = 1;
  white.kit.backgroundBottom = {0.9f, 0.9f, 0.9f, 1};
  sl::DrawList walled;
  sl::buildFrameOps(white, 0, 480, 270, walled, 0);
  ASSERT_EQ(walled.ops.size(), 40u);
  EXPECT_EQ(walled.ops[0].path->bounds().maxY, 1080) << "the face first, on the stage";
  EXPECT_EQ(walled.ops[0].paint, sl::kPaintLinear);
  EXPECT_FLOAT_EQ(walled.background.r, 84 / 255.f);
  // The plain sheet keeps the frame's gradient under it.
  white.kit.drawing.surface = "sheet";
  sl::buildFrameOps(white, 0, 480, 270, walled, 0);
  EXPECT_EQ(walled.ops.size(), 2u);
  sl::renderState().strokeScale = 0;
}

// A shape filled with the board's colour (the board kits' "surface" fill)
// hides what lies behind it; on the chalkboard it also carries the board's
// haze, streaks fixed to the stage like the face's, or it shows as a flat
// dark hole in the hazy board. The whiteboard has no haze to carry.
TEST(Board, ChalkboardSurfaceFillsCarryTheHaze) {
  for (const std::string kit : {"chalkboard", "whiteboard"}) {
    SCOPED_TRACE(kit);
    sl::Json json;
    std::string error;
    ASSERT_TRUE(sl::parseJson(R"({"format": "storyloom/1", "meta": {"duration": 4}, "kit": ")" + kit + R"(",
      "drawings": {"crown": {"box": [0, 0, 100, 100], "parts": [{"name": "leaves", "role": "plant", "ellipse": [50, 50, 40, 40]}]}},
      "layers": [{"id": "tree", "draw": "crown", "at": [960, 540], "size": 400}]})",
                              json, error))
        << error;
    const auto film = sl::buildWorld(json, "/no/such/folder/film.json", "");
    ASSERT_TRUE(film->errors.empty());
    sl::DrawList list;
    sl::buildFrameOps(*film, 3.5, 960, 540, list, 0);
    const sl::DrawOp* fill = nullptr;
    const sl::DrawOp* haze = nullptr;
    for (const sl::DrawOp& op : list.ops) {
      if (op.tag != 0 || op.stroke) continue;
      if (!fill) {
        fill = &op;
      } else if (op.path == fill->path && !haze) {
        haze = &op;
      }
    }
    ASSERT_NE(fill, nullptr);
    const sl::Kit& k = film->kit;
    const float boardGreen = k.backgroundGradient ? (k.backgroundTop.g + k.backgroundBottom.g) / 2 : k.backgroundTop.g;
    EXPECT_FLOAT_EQ(fill->color.g, boardGreen) << "the fill is the board's colour";
    if (kit == "whiteboard") {
      EXPECT_EQ(haze, nullptr);
      continue;
    }
    ASSERT_NE(haze, nullptr);
    EXPECT_EQ(haze - fill, 1) << "right over the fill";
    // The board's own haze, over the face.
    const sl::DrawOp* face = nullptr;
    for (const sl::DrawOp& op : list.ops)
      if (op.tag < 0 && op.texKind == 1 && op.texAnchored) face = &op;
    ASSERT_NE(face, nullptr);
    for (const sl::DrawOp* op : {haze, face}) {
      EXPECT_TRUE(op->texAnchored);
      EXPECT_DOUBLE_EQ(op->texAmount, face->texAmount);
      EXPECT_DOUBLE_EQ(op->texScale, face->texScale);
      EXPECT_FLOAT_EQ(op->color.r, face->color.r);
    }
    EXPECT_NEAR(haze->opacity, face->opacity * fill->opacity, 1e-9);
    EXPECT_EQ(haze->xf.a, fill->xf.a);
    EXPECT_EQ(haze->xf.e, fill->xf.e);
  }
  sl::renderState().strokeScale = 0;
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
