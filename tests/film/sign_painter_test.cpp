// Signs behind lettering: the board and its post, posts to the ground,
// banners, flags, plaques, scrolls and painted bands, board colours, and the
// op emitter they go through.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "film/document/world.h"
#include "film/frames/layer_painter.h"
#include "film/frames/role_color.h"
#include "film/frames/sign_painter.h"
#include "film/frames/text_paint_hooks.h"
#include "painter_fixture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

struct SignFrame {
  sl::World w;
  sl::Layer layer;
  sl::DrawList list;
  std::vector<sl::LayerState> states;
  SignFrame() {
    filmtest::paintRoles(w);
    w.kit.roles["wood"] = filmtest::kitRole(0.6f, 0.4f, 0.2f);
    w.kit.roles["warm"] = filmtest::kitRole(1.0f, 0.6f, 0.2f);
    w.kit.roles["bronze"] = filmtest::kitRole(0.7f, 0.5f, 0.2f);
  }
  // The sign of a text w wide and h high at size s, the ground at groundY.
  const std::vector<sl::DrawOp>& draw(const std::string& kind, double s = 40, double width = 200, double h = 0,
                                      double groundY = -1) {
    list.ops.clear();
    sl::PaintContext context{w, 0, list, states};
    sl::drawSign(context, kind, sl::Affine{}, width, h, s, groundY, 1, 3, layer);
    return list.ops;
  }
};

sl::PathBounds boundsOf(const sl::DrawOp& op) { return op.path->bounds(op.xf); }

void expectColor(const sl::RGBA& got, const sl::RGBA& want) {
  EXPECT_FLOAT_EQ(got.r, want.r);
  EXPECT_FLOAT_EQ(got.g, want.g);
  EXPECT_FLOAT_EQ(got.b, want.b);
  EXPECT_FLOAT_EQ(got.a, want.a);
}

// Size 40, text 200 wide and 0 high: the board from (-24.8, -20) to
// (224.8, 20); the post from the board's middle (0) down to c + 1.6 s = 84,
// then two nails; every op tagged with the layer.
TEST(Signs, BoardOnItsPost) {
  SignFrame f;
  const auto& ops = f.draw("sign");
  ASSERT_EQ(ops.size(), 4u);
  const sl::PathBounds post = boundsOf(ops[0]);
  EXPECT_NEAR(post.minY, 0, 1e-9);
  EXPECT_NEAR(post.maxY, 84, 1e-9);
  EXPECT_NEAR(post.maxX - post.minX, 12.8, 1e-9);
  EXPECT_NEAR((post.maxX + post.minX) / 2, 100, 1e-9);
  EXPECT_DOUBLE_EQ(ops[1].opacity, 0.8);  // the post's shaded side
  const sl::PathBounds board = boundsOf(ops[2]);
  EXPECT_NEAR(board.minX, -24.8, 1e-9);
  EXPECT_NEAR(board.minY, -20, 1e-9);
  EXPECT_NEAR(board.maxX, 224.8, 1e-9);
  EXPECT_NEAR(board.maxY, 20, 1e-9);
  EXPECT_DOUBLE_EQ(ops[3].opacity, 0.7);  // the nails
  for (const sl::DrawOp& op : ops) {
    EXPECT_EQ(op.tag, 3);
    EXPECT_FALSE(op.stroke);
  }
}

TEST(Signs, PostsReachTheGroundWhenItIsBelowTheBoard) {
  struct Row {
    const char* name;
    double size, groundY, bottom, width;
  };
  const std::vector<Row> rows = {
      {"no ground", 40, -1, 84, 12.8},
      {"the ground well below", 40, 300, 300, 12.8},
      {"the ground less than 0.3 s below the board", 40, 25, 84, 12.8},
      {"small lettering keeps a post 6 wide", 10, -1, 5 + 16, 6},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    SignFrame f;
    const auto& ops = f.draw("sign", r.size, 200, 0, r.groundY);
    ASSERT_FALSE(ops.empty());
    const sl::PathBounds post = boundsOf(ops[0]);
    EXPECT_NEAR(post.maxY, r.bottom, 1e-9);
    EXPECT_NEAR(post.maxX - post.minX, r.width, 1e-9);
  }
}

// A role paints the board, whatever the kit says; without one the kit's
// board role gives the colour, "deduv", "ink" and "accent" as the neutral
// role's.
TEST(Signs, BoardColours) {
  struct Row {
    const char* name;
    const char* role;
    const char* board;
    const char* wantRole;
    const char* wantKey;
  };
  const std::vector<Row> rows = {
      {"a role", "red", "accent", "red", "body"},
      {"the kit's deduv", "", "deduv", "neutral", "deduv"},
      {"the kit's accent", "", "accent", "neutral", "accent"},
      {"the kit's ink", "", "ink", "neutral", "ink"},
      {"a kit role", "", "blue", "blue", "body"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    SignFrame f;
    f.layer.role = r.role;
    f.w.kit.board = r.board;
    const sl::RGBA want = sl::resolveRoleColor(f.w, r.wantRole, r.wantKey, false);
    expectColor(sl::signBoardColor(f.layer, f.w, r.board), want);
    const auto& ops = f.draw("sign");
    ASSERT_EQ(ops.size(), 4u);
    expectColor(ops[2].color, want);
  }
}

TEST(Signs, EachKind) {
  struct Row {
    const char* name;
    const char* kind;
    double groundY;
    std::size_t ops;
  };
  const std::vector<Row> rows = {
      {"a banner on two poles", "banner", 300, 6},
      {"a banner on cords", "banner", -1, 3},
      {"a flag", "flag", -1, 4},
      {"a plaque", "plaque", -1, 2},
      {"a scroll", "scroll", -1, 2},
      {"a painted band", "painted", -1, 1},
      {"an unknown kind", "poster", -1, 0},
      {"a kind in other letter case", "Sign", -1, 0},
      {"no kind", "", -1, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    SignFrame f;
    EXPECT_EQ(f.draw(r.kind, 40, 200, 40, r.groundY).size(), r.ops);
  }
}

TEST(Signs, KindDetails) {
  SignFrame f;
  // Cords of a banner without ground: one stroke, at least 2 wide.
  const auto& banner = f.draw("banner", 10, 200, 10);
  ASSERT_EQ(banner.size(), 3u);
  EXPECT_TRUE(banner[0].stroke);
  EXPECT_DOUBLE_EQ(banner[0].width, 2);
  EXPECT_TRUE(banner[2].stroke);  // the seam
  EXPECT_DOUBLE_EQ(banner[2].width, 1.5);

  // A flag's pole stands left of the cloth down to c + 0.1 s + 2.5 s.
  const auto flag = f.draw("flag", 40, 200, 0);
  const sl::PathBounds pole = boundsOf(flag[0]);
  EXPECT_NEAR(pole.maxY, 20 + 4 + 100, 1e-9);
  EXPECT_NEAR(pole.maxX, -24.8, 1e-9);
  expectColor(flag[3].color, sl::resolveRoleColor(f.w, "bronze", "body", false));

  // A plaque's plate in the layer's role shade, bronze without one.
  f.layer.role = "red";
  expectColor(f.draw("plaque")[0].color, sl::resolveRoleColor(f.w, "red", "shade", false));
  f.layer.role.clear();
  expectColor(f.draw("plaque")[0].color, sl::resolveRoleColor(f.w, "bronze", "shade", false));

  // A scroll's rollers: a third of the way from the board to wood.
  const auto scroll = f.draw("scroll");
  const sl::RGBA board = sl::signBoardColor(f.layer, f.w, f.w.kit.board);
  const sl::RGBA wood = sl::resolveRoleColor(f.w, "wood", "body", false);
  EXPECT_NEAR(scroll[1].color.r, board.r + 0.35 * (wood.r - board.r), 1e-6);
  EXPECT_NEAR(scroll[1].color.g, board.g + 0.35 * (wood.g - board.g), 1e-6);
}

// The painted band sits under the last line; a hand-drawn film paints its
// names its own way and gets none.
TEST(Signs, PaintedBandOnlyWithoutADrawingLook) {
  SignFrame f;
  const auto band = f.draw("painted", 40, 200, 40);
  ASSERT_EQ(band.size(), 1u);
  const sl::PathBounds b = boundsOf(band[0]);
  EXPECT_NEAR(b.minY, 40 + 7.2, 1e-9);
  EXPECT_NEAR(b.maxY - b.minY, 6.4, 1e-9);
  EXPECT_DOUBLE_EQ(band[0].opacity, 0.8);
  expectColor(band[0].color, sl::resolveRoleColor(f.w, "warm", "body", false));
  f.w.kit.drawing.on = true;
  EXPECT_TRUE(f.draw("painted", 40, 200, 40).empty());
}

// The width is the path's own: it grows with the transform when drawn.
TEST(Signs, EmitPathOpKeepsTheWidth) {
  sl::DrawList list;
  const sl::Affine scaled = sl::Affine::scaling(3, 3);
  const sl::PathEmitter emit{scaled, 0.5, 7, list};
  auto path = std::make_shared<sl::Path>();
  path->moveTo(0, 0);
  path->lineTo(10, 0);
  sl::emitPathOp(emit, path, {1, 0, 0, 1}, 0.8, true, 2);
  ASSERT_EQ(list.ops.size(), 1u);
  const sl::DrawOp& op = list.ops[0];
  EXPECT_DOUBLE_EQ(op.width, 2);
  EXPECT_DOUBLE_EQ(op.xf.a, 3);
  EXPECT_DOUBLE_EQ(op.opacity, 0.4);
  EXPECT_EQ(op.tag, 7);
  EXPECT_TRUE(op.stroke);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
