// Layer materials on the stage (sticker rim and border, glass, block sides,
// depth of field, drop and cast shadows) and the still life of a room set
// (wall, lights, table, planks, props and their paint order).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "film/document/kit_lookup.h"
#include "film/document/world.h"
#include "film/frames/stage_light.h"
#include "film/frames/stage_material.h"
#include "film/frames/still_life.h"
#include "stage_space_fixture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using deduv::V3;

// One standing square layer seen straight on: its context with a unit pixel
// scale and a 100 x 100 projected square at (400, 200).
struct MaterialCase {
  sl::World film = stagetest::stageFilm();
  sl::StageProjector projector;
  sl::StageLight light;
  std::vector<sl::StagePolyline> outlines;
  std::vector<sl::DrawOp> projected;
  sl::StageLayerContext c;

  MaterialCase() {
    filmtest::addLayer(film, "sheet", 960, 900);
    sl::ShotCamera camera;
    camera.pitch = 0;
    projector.view = sl::cameraView(camera, 1080);
    light.direction = sl::normalize3({0.3, 0.8, 0.5});
    sl::DrawOp op;
    op.path = sl::rectanglePath(400, 200, 100, 100);
    op.tag = 0;
    projected.push_back(op);
    outlines.push_back({{900, 800, 0}, {1000, 800, 0}, {1000, 900, 0}, {900, 900, 0}});
    c.film = &film;
    c.layer = 0;
    c.projector = &projector;
    c.light = &light;
    c.placement = sl::neutralPlacement(film);
    c.normal = {0, 0, -1};
    c.centre = {950, 850, 0};
    c.outlines = &outlines;
    c.focusDepth = 2000;
  }
  std::vector<sl::DrawOp> run(const std::string& material, void (*step)(const sl::StageLayerContext&,
                                                                        const std::string&,
                                                                        const std::shared_ptr<const sl::Path>&,
                                                                        std::vector<sl::DrawOp>&)) {
    std::vector<sl::DrawOp> out;
    step(c, material, sl::stageUnionPath(projected), out);
    return out;
  }
};

TEST(StageMaterial, StickerRimBorderAndShadow) {
  MaterialCase m;
  // The kit's border of 14 units, one pixel a unit.
  std::vector<sl::DrawOp> ops = m.run("sticker", sl::addStickerLook);
  ASSERT_EQ(ops.size(), 3u);
  EXPECT_TRUE(ops[0].stroke);
  EXPECT_DOUBLE_EQ(ops[0].width, 2.2 + 28) << "rim outside the white border";
  EXPECT_FALSE(ops[1].stroke) << "the white under the shape";
  EXPECT_DOUBLE_EQ(ops[2].width, 28);
  EXPECT_LT(ops[0].color.b, ops[1].color.b) << "the rim is greyer than the white";

  // "edge": 0 keeps the rim, without a white border.
  m.film.layers[0].edge = 0;
  ops = m.run("sticker", sl::addStickerLook);
  ASSERT_EQ(ops.size(), 2u);
  EXPECT_TRUE(ops[0].stroke);
  EXPECT_DOUBLE_EQ(ops[0].width, 2.2);
  EXPECT_FALSE(ops[1].stroke);

  // A light straight along z throws the drop shadow down and to the right.
  m.film.kit.shadows = 1;
  m.light.direction = {0, 0, 1};
  m.film.layers[0].edge = 5;
  ops = m.run("sticker", sl::addDropShadow);
  ASSERT_EQ(ops.size(), 2u) << "the shape's shadow and its border's";
  EXPECT_NEAR(ops[0].xf.e, 0.3 * 10, 1e-12);
  EXPECT_NEAR(ops[0].xf.f, 0.9 * 10, 1e-12);
  EXPECT_DOUBLE_EQ(ops[1].width, 10);
  EXPECT_EQ(m.run("deduv", sl::addDropShadow)[0].xf.f, 0.9 * 15) << "half as far again for thick sheets";
  EXPECT_TRUE(m.run("flat", sl::addDropShadow).empty());
}

TEST(StageMaterial, DeduvEdgesGlowAndBevel) {
  MaterialCase m;
  m.c.alpha = 0.8;
  std::vector<sl::DrawOp> ops = m.run("deduv", sl::addDeduvEdges);
  ASSERT_EQ(ops.size(), 3u);
  // The farthest copy first, each pushed a third of the thickness further back.
  const double step = std::hypot(ops[2].xf.e, ops[2].xf.f);
  EXPECT_GT(step, 0);
  EXPECT_NEAR(std::hypot(ops[0].xf.e, ops[0].xf.f), 3 * step, 0.05 * step);
  EXPECT_DOUBLE_EQ(ops[0].opacity, 0.8);
  EXPECT_TRUE(m.run("sticker", sl::addDeduvEdges).empty());

  ops = m.run("glow", sl::addGlow);
  ASSERT_EQ(ops.size(), 1u);
  EXPECT_DOUBLE_EQ(ops[0].feather, 22);
  EXPECT_DOUBLE_EQ(ops[0].opacity, 0.8 * 0.65);

  ops = m.run("block", sl::addBlockBevel);
  ASSERT_EQ(ops.size(), 1u);
  EXPECT_DOUBLE_EQ(ops[0].width, 4);
  m.film.kit.blockBevel = 0;
  EXPECT_TRUE(m.run("block", sl::addBlockBevel).empty());
}

TEST(StageMaterial, ABlocksBevelGoesRoundItsShapeOrItsLettering) {
  // A block with a word printed beside its shape (a chart's label): the
  // white edge runs round the shape (x 400..500), not round the letters
  // (x 600..620). A layer of lettering alone (a title) has it round the letters.
  const struct {
    bool shape;
    double minX, maxX;
    const char* what;
  } cases[] = {{true, 399.5, 500.5, "a shape with letters"}, {false, 599.5, 620.5, "letters alone"}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    MaterialCase m;
    m.film.kit.materialKind = "block";
    if (!k.shape) m.projected.clear();
    sl::DrawOp letter;
    letter.path = sl::rectanglePath(600, 200, 20, 30);
    letter.glyph = true;
    letter.tag = 0;
    m.projected.push_back(letter);
    m.c.alpha = 1;
    m.c.pixelScale = 1;
    sl::StageGroup group;
    group.ops = m.projected;
    std::vector<sl::StageGroup> floor;
    sl::applyStageMaterial(m.c, group, floor);
    int bevels = 0;
    for (const sl::DrawOp& op : group.ops)
      if (op.stroke && op.color.r == 1 && op.color.g == 1 && op.color.b == 1 && op.width == 4) {
        ++bevels;
        const sl::PathBounds b = op.path->bounds(op.xf);
        EXPECT_GE(b.minX, k.minX);
        EXPECT_LE(b.maxX, k.maxX);
      }
    EXPECT_EQ(bevels, 1);
  }
}

TEST(StageMaterial, PopUpCreaseInABook) {
  MaterialCase m;
  m.c.box.minX = 900, m.c.box.maxX = 1000, m.c.box.valid = true;
  sl::StageGroup g;
  EXPECT_FALSE(sl::popupCreaseGroup(m.c, g)) << "not a pop-up";
  m.film.layers[0].popup = true;
  EXPECT_FALSE(sl::popupCreaseGroup(m.c, g)) << "no book";
  m.film.book = true;
  ASSERT_TRUE(sl::popupCreaseGroup(m.c, g));
  EXPECT_EQ(g.depth, sl::kFloorShadowDepth);
  EXPECT_EQ(g.ops[0].tag, -1);
  EXPECT_TRUE(g.ops[0].stroke);
  m.film.layers[0].parentIndex = 0;
  EXPECT_FALSE(sl::popupCreaseGroup(m.c, g)) << "a child folds with its parent";
}

TEST(StageMaterial, GlassInkAndGrain) {
  MaterialCase m;
  std::vector<sl::DrawOp> out;
  sl::addLayerOps(m.c, "glass", m.projected, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_DOUBLE_EQ(out[0].opacity, 0.55);

  // Ink outlines every fill; deduv grain is fixed to the sheet's plane.
  m.film.kit.materialInkWidth = 1.6;
  out.clear();
  sl::addLayerOps(m.c, "deduv", m.projected, out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_DOUBLE_EQ(out[0].texAmount, m.film.kit.materialTexture);
  EXPECT_NE(out[0].texMatrix[0], 1) << "the inverse plane map";
  EXPECT_TRUE(out[1].stroke);
  EXPECT_DOUBLE_EQ(out[1].width, 1.6) << "ink width x pixel scale, under twice the stroke scale";
  EXPECT_EQ(out[1].texAmount, 0);
}

TEST(StageMaterial, BlockSidesEveryOutlinePointStep) {
  MaterialCase m;
  // A circle of 480 points standing upright: a step of 3 points, 160 faces.
  sl::StagePolyline circle;
  for (int i = 0; i < 480; ++i) {
    const double a = 2 * M_PI * i / 480;
    circle.push_back({960 + 100 * std::cos(a), 700 + 100 * std::sin(a), 0});
  }
  m.outlines = {circle};
  std::vector<sl::DrawOp> out;
  sl::addBlockSides(m.c, "block", m.projected, out);
  EXPECT_EQ(out.size(), 160u);
  for (const sl::DrawOp& op : out) EXPECT_EQ(op.tag, 0);
  out.clear();
  sl::addBlockSides(m.c, "sticker", m.projected, out);
  EXPECT_TRUE(out.empty());
}

TEST(StageMaterial, LayerBlurAndDepthOfField) {
  MaterialCase m;
  const struct {
    double blur, dof, want;
    bool held;
    const char* what;
  } cases[] = {
      {2, 0, 2, false, "the layer's blur x stroke scale 1"},
      {0.5, 0, 0, false, "0.5 is not above 0.8"},
      {-1, 0, 0, false, "no blur, no depth of field"},
      {-1, 1, 1080 * 0.02 * 0.5, false, "half the focus depth off: dof x h x 0.02 x 0.5"},
      {-1, 100, 28, false, "held at 28 pixels"},
      {960, 0, 960, false, "half the 1920-pixel frame: as written"},
      {1e9, 0, 960, true, "wider than the frame: the widest blur, as a flat frame draws it"},
  };
  for (const auto& k : cases) {
    sl::DrawList list;
    m.c.list = &list;
    m.film.layers[0].blur = k.blur;
    m.film.kit.depthOfField = k.dof;
    m.c.focusDepth = 2 * sl::toCamera(m.projector.view, m.c.centre).z;
    std::vector<sl::DrawOp> ops = m.projected;
    sl::applyDepthOfField(m.c, ops);
    EXPECT_NEAR(ops[0].feather, k.want, 1e-9) << k.what;
    // What check says of a held blur, once, naming the layer and the key.
    ASSERT_EQ(list.held.size(), k.held ? 1u : 0u) << k.what;
    if (k.held) {
      EXPECT_EQ(sl::heldNumberText(list.held[0]),
                "layer 0 \"sheet\": \"blur\" 1e+09 is held where it is drawn: a blur wider than the frame draws as "
                "the widest blur");
    }
  }
}

TEST(StageMaterial, ShadowsOnTheFloor) {
  MaterialCase m;
  m.film.kit.shadows = 2;
  sl::StageGroup g;
  EXPECT_TRUE(sl::castShadowGroup(m.c, g));
  EXPECT_EQ(g.depth, sl::kFloorShadowDepth);
  ASSERT_EQ(g.ops.size(), 1u);
  EXPECT_GT(g.ops[0].path->bounds().maxY, 540) << "on the floor, below the horizon";

  const struct {
    double lightY;
    bool lying;
    bool want;
    const char* what;
  } cases[] = {
      {0.05, false, false, "light y 0.05 falls too flat"},
      {0.06, false, true, "just above"},
      {0.8, true, false, "a layer lying on the floor"},
  };
  for (const auto& k : cases) {
    m.light.direction = {0, k.lightY, 1};
    m.c.placement.fixedYSet = k.lying;
    EXPECT_EQ(sl::castShadowGroup(m.c, g), k.want) << k.what;
    m.film.kit.shadows = 1;
    EXPECT_EQ(m.run("sticker", sl::addDropShadow).empty(), k.lying) << k.what;
    m.film.kit.shadows = 2;
  }
}

// The room of a 1920-wide stage (u = 48) seen from a default camera.
struct Room {
  sl::World film = stagetest::stageFilm();
  sl::CameraView view = sl::cameraView(sl::ShotCamera{}, 1080);
  V3 light = sl::normalize3({0.2, 0.9, 0.3});
  sl::StageFocus focus;

  Room() {
    film.kit.setKind = "table";
    focus.kit = &film.kit;
    focus.view = view;
    focus.focusDepth = 2000;
  }
  std::vector<sl::DrawOp> ops() const {
    std::vector<sl::DrawOp> out;
    sl::arrangeStillLife(film, 1920, 1080, view, light, {1, 1, 1, 1}, 1, focus, out);
    return out;
  }
  static int count(const std::vector<sl::DrawOp>& ops, int paintClass) {
    return int(std::count_if(ops.begin(), ops.end(), [&](const sl::DrawOp& op) { return op.paintClass == paintClass; }));
  }
};

TEST(StillLife, WallLightsTableAndPlanks) {
  Room r;
  std::vector<sl::DrawOp> ops = r.ops();
  EXPECT_EQ(Room::count(ops, 0), 5) << "wall, shade, light strip, two window glows";
  EXPECT_GT(Room::count(ops, 1), 2) << "table, its wall shadow, seams and grain";
  EXPECT_EQ(Room::count(ops, 2), 0) << "no props";
  EXPECT_EQ(ops[0].paint, sl::kPaintLinear) << "the wall's gradient";

  r.film.kit.plank = 0;
  r.film.kit.roomGlowAmount = 0;
  ops = r.ops();
  EXPECT_EQ(Room::count(ops, 0), 3);
  EXPECT_EQ(Room::count(ops, 1), 2) << "the table and its shadow only";

  EXPECT_NEAR(sl::unitHash(0), 0, 1e-12);
  EXPECT_GT(sl::unitHash(1), 0);
  EXPECT_LT(sl::unitHash(0xffffffffu), 1);
}

// A pop-up book's shadow on the table reaches as far back as its scenery.
TEST(StillLife, BookShadowReachesTheBackScenery) {
  Room r;
  r.film.book = true;
  r.film.backDepth = 300;
  const auto farEdge = [&r] {
    const std::vector<sl::DrawOp> ops = r.ops();
    for (const sl::DrawOp& op : ops)
      if (op.paintClass == 1 && op.color.r == 0.08f && op.color.g == 0.05f) return op.path->bounds().minY;
    return 1e300;
  };
  const double withScenery = farEdge();
  r.film.backDepth = 0;
  EXPECT_LT(withScenery, farEdge()) << "higher on screen: farther back";
  r.film.book = false;
  EXPECT_EQ(farEdge(), 1e300) << "only in book films";
}

// Every prop of a built-in kit is of a kind the still life draws: a kit
// asking for one it does not know shows an empty spot on the table. The
// two room kits keep a stack of books.
TEST(StillLife, BuiltInKitPropsAllDraw) {
  const std::vector<std::string> drawn = {"cup", "book", "pencil", "inkpot", "blocks", "jar"};
  int stacks = 0;
  for (const sl::BuiltinKitText& builtin : sl::builtinKitTexts()) {
    const std::string name(builtin.name);
    SCOPED_TRACE(name);
    Room r;
    std::string error;
    ASSERT_TRUE(sl::loadKit(name, "", r.film.kit, error)) << error;
    r.film.kit.setKind = "table";
    const std::vector<sl::KitProp> props = r.film.kit.props;
    for (const sl::KitProp& prop : props) {
      EXPECT_NE(std::find(drawn.begin(), drawn.end(), prop.kind), drawn.end()) << prop.kind;
      r.film.kit.props = {prop};
      // Seen from in front: a shadow and the faces turned to the eye.
      EXPECT_GT(Room::count(r.ops(), 2), 3) << prop.kind;
      if (prop.kind == "book") ++stacks;
    }
    if (name == "deduv-diorama" || name == "sticker-popup") {
      EXPECT_TRUE(std::any_of(props.begin(), props.end(), [](const sl::KitProp& p) { return p.kind == "book"; }));
    }
  }
  EXPECT_EQ(stacks, 2);
}

TEST(StillLife, Props) {
  Room r;
  const std::size_t bare = r.ops().size();
  r.film.kit.props.push_back({"books", "back-right"});
  EXPECT_EQ(r.ops().size(), bare) << "a kind that is none of the six draws nothing";

  // Any other "where" stands the prop at (x1 + 12u, 6u): its shadow is there.
  r.film.kit.props = {{"cup", "upstairs"}};
  std::vector<sl::DrawOp> ops = r.ops();
  ASSERT_GT(Room::count(ops, 2), 1);
  const auto shadow = std::find_if(ops.begin(), ops.end(), [](const sl::DrawOp& op) { return op.paintClass == 2; });
  const V3 centre{1920 + 12 * 48 + 2 * 48 * r.light.x, r.film.ground, 6 * 48 + 2 * 48 * r.light.z};
  const sl::V2 p = sl::projectCamera(r.view, 1920, 1080, sl::toCamera(r.view, centre));
  const sl::PathBounds b = shadow->path->bounds();
  EXPECT_TRUE(p.x > b.minX && p.x < b.maxX && p.y > b.minY && p.y < b.maxY);

  // Seen from inside the jar, looking down: no face turns to the eye, the
  // shadow below stays.
  r.film.kit.props = {{"jar", "back-right"}};
  r.view.eye = {1920 + 12 * 48, r.film.ground - 4 * 48, 4 * 48};
  r.view.forward = {0, 1, 0};
  r.view.right = {1, 0, 0};
  r.view.up = {0, 0, -1};
  r.light = {0, 1, 0};
  EXPECT_EQ(Room::count(r.ops(), 2), 1);
}

TEST(StillLife, FacesAtEqualDepthsKeepBuildOrder) {
  Room r;
  r.film.kit.props = {{"inkpot", "left", {1, 0, 0, 1}, {1, 0, 0, 1}}, {"inkpot", "left", {0, 0, 1, 1}, {0, 0, 1, 1}}};
  const std::vector<sl::DrawOp> ops = r.ops();
  int firstRed = -1, firstBlue = -1;
  for (std::size_t k = 0; k < ops.size(); ++k) {
    if (ops[k].paintClass != 2 || ops[k].opacity != 1) continue;  // faces, not shadows
    if (ops[k].color.r > ops[k].color.b && firstRed < 0) firstRed = int(k);
    if (ops[k].color.b > ops[k].color.r && firstBlue < 0) firstBlue = int(k);
  }
  ASSERT_GE(firstRed, 0);
  ASSERT_GE(firstBlue, 0);
  EXPECT_EQ(firstBlue, firstRed + 1) << "the farthest face of each, the first prop's first";
  const sl::PathBounds a = ops[std::size_t(firstRed)].path->bounds(), b = ops[std::size_t(firstBlue)].path->bounds();
  EXPECT_DOUBLE_EQ(a.minX, b.minX);
  EXPECT_DOUBLE_EQ(a.maxY, b.maxY);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
