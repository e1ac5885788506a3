// A drawing part's marks and shading (which parts get them, at what size,
// seed and colour) and the turning parts: lantern and crown ribs, a tilted
// disc's rim, ridges and cut-away section.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "film/document/world.h"
#include "film/frames/drawing_parts_painter.h"
#include "film/frames/part_marks.h"
#include "film/frames/part_paint_hooks.h"
#include "film/frames/role_color.h"
#include "film/frames/texture_marks.h"
#include "painter_fixture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using filmtest::PaintFrame;
using filmtest::rectPart;

// Feeds single parts to drawPartMarks, drawTurningPart and drawParts and checks the ops they leave
// in a PaintFrame's list: how many, in what order, with what path, width, opacity and colour.
// Small builders make the world, the part and the fill; marksOf and turn then run one painter on a
// fresh frame and return a copy of its ops. Texture checks compare path pointers:
// cachedTextureFill hands back the same path for the same arguments, so the seed, size and density
// worked out here must equal the painter's exactly.
std::uint32_t nameSeed(const std::string& name) {
  std::uint32_t h = 2166136261u;
  for (char c : name) {
    // The byte is sign-extended before the xor, so one above 0x7F, as in a UTF-8 name, also flips
    // the upper 24 bits. ASCII names hash the same either way.
    h ^= std::uint32_t(std::int32_t(static_cast<signed char>(c)));
    h *= 16777619u;
  }
  return h;
}

// Light from the right and hatching along x, so that directions need no rounding.
sl::World marksWorld() {
  sl::World w;
  filmtest::paintRoles(w);  // line width 2: marks size 13, rounded to 2^(15/4)
  // At angle 0 the cosine is exactly 1 and the sine exactly 0, so the tests can pass the literals
  // {1, 0} and 0 to cachedTextureFill and still get the painter's own path.
  w.kit.shadingLight = 0;
  w.kit.shadingAngle = 0;
  return w;
}

// log2(13) x 4 is about 14.8, which rounds to 15; kSize is therefore about 13.45.
const double kSize = std::pow(2.0, 15 / 4.0);

sl::DrawOp fillOp(const sl::Affine& xf = {}) {
  sl::DrawOp op;
  op.xf = xf;
  op.tag = 3;
  op.opacity = 0.8;
  op.color = {0.6f, 0.4f, 0.2f, 1};
  return op;
}

// Runs drawPartMarks alone, so the list holds marks and shading but not the fill itself. Placement
// and the two scales are separate arguments; a caller that scales the part has to give matching
// values for all three.
std::vector<sl::DrawOp> marksOf(const sl::World& w, const sl::DPart& part, const std::string& role = "neutral",
                                const sl::Affine& placement = {}, double lineScale = 1, double drawScale = 1,
                                const sl::DrawOp& fill = fillOp()) {
  PaintFrame f(w, 0);
  f.context.lineScale = lineScale;
  f.context.drawScale = drawScale;
  sl::drawPartMarks(f.context, part, placement, fill, role);
  return f.list.ops;
}

TEST(PartMarks, WhichPartsGetMarksAndShading) {
  // A look of -1 means the look sets no amount and the kit's own counts. In ops a mark texture is
  // one and the shading is one, so 2 means both were drawn.
  struct Case {
    const char* what;
    double kitAmount, look, hatch;
    const char* marks;
    const char* fill;
    const char* role;
    int ops;
  };
  const Case cases[] = {
      {"look marks 0 removes marks and shading", 1, 0, 1, "leaves", "body", "neutral", 0},
      {"kit amount 0 without look marks: no leaves", 0, -1, 0, "leaves", "body", "neutral", 0},
      {"look marks 1 brings them back", 0, 1, 0, "leaves", "body", "neutral", 1},
      {"shading alone", 0, -1, 1, "", "body", "neutral", 1},
      {"marks and shading", 1, -1, 1, "leaves", "body", "neutral", 2},
      {"stipple is dots only", 1, -1, 0, "stipple", "body", "neutral", 1},
      {"rivets are dots only", 1, -1, 0, "rivets", "body", "neutral", 1},
      {"a hatch kind takes no shading", 1, -1, 1, "hatch", "body", "neutral", 1},
      {"a light fill keeps its own marks, unshaded", 1, -1, 1, "leaves", "light", "neutral", 1},
      {"marks of the kit's role", 1, -1, 0, "", "body", "red", 1},
      {"a light fill takes no role marks", 1, -1, 0, "", "light", "red", 0},
      {"\"none\" is no kind", 1, -1, 0, "none", "body", "neutral", 0},
      {"a role naming an unknown kind draws nothing", 1, -1, 0, "", "body", "blue", 0},
      {"no fill", 1, -1, 1, "leaves", "none", "neutral", 0},
      {"ink", 1, -1, 1, "leaves", "ink", "neutral", 0},
  };
  for (const Case& c : cases) {
    sl::World w = marksWorld();
    w.kit.marksAmount = c.kitAmount;
    w.lookMarks = c.look;
    w.kit.hatch = c.hatch;
    // Set for each case, but these show only where the part's own marks string is empty: red then
    // gives stipple, a single op of dots.
    w.kit.marksRoles["red"] = "stipple";
    w.kit.marksRoles["blue"] = "scales";
    // 200 x 200 lies between the shading limits, about 30 (2.2 x 13.45) and 594 (0.55 x 1080), so
    // size does not decide a case.
    sl::DPart part = rectPart("p", 0, 0, 200, 200);
    part.marks = c.marks;
    part.fill = c.fill;
    EXPECT_EQ(marksOf(w, part, c.role).size(), std::size_t(c.ops)) << c.what;
  }

  // A part's own hatch flag, pictures and figures without the kit's say-so.
  sl::World w = marksWorld();
  w.kit.hatch = 1;
  sl::DPart part = rectPart("p", 0, 0, 200, 200);
  part.hatch = false;
  EXPECT_TRUE(marksOf(w, part).empty()) << "hatch off";
  part.hatch = true;
  // The part's hatch flag is true again, yet a figure stays unshaded until the kit sets
  // shadeFigures: the flag can veto shading here but not force it.
  PaintFrame figure(w, 0);
  figure.context.figure = true;
  sl::drawPartMarks(figure.context, part, {}, fillOp(), "neutral");
  EXPECT_TRUE(figure.list.ops.empty()) << "a figure part";
  w.kit.shadeFigures = true;
  PaintFrame shaded(w, 0);
  shaded.context.figure = true;
  sl::drawPartMarks(shaded.context, part, {}, fillOp(), "neutral");
  EXPECT_EQ(shaded.list.ops.size(), 1u) << "figures shaded";
}

TEST(PartMarks, OnlyMiddleSizedPartsAreShaded) {
  sl::World w = marksWorld();
  w.kit.hatch = 1;
  struct Case {
    const char* what;
    double width, height, scale;
    bool shaded;
  };
  // The stage is 1920 x 1080, so the limits are 1056 wide and 594 high; 1060 and 600 fall just
  // past them. Scale 2 makes 200 x 300 count as 400 x 600, again too tall. At the small end 2.2 x
  // 13.45 is about 29.6, so 28 is too narrow.
  const Case cases[] = {
      {"a middle-sized part", 200, 200, 1, true},
      {"taller than 0.55 of the stage", 200, 600, 1, false},
      {"wider than 0.55 of the stage", 1060, 200, 1, false},
      {"as large on the film by its placement", 200, 300, 2, false},
      {"smaller than 2.2 mark sizes", 28, 200, 1, false},
      {"over 2.2 mark sizes", 40, 200, 1, true},
  };
  for (const Case& c : cases) {
    const sl::DPart part = rectPart("p", 0, 0, c.width, c.height);
    const sl::Affine placement = sl::Affine::scaling(c.scale, c.scale);
    EXPECT_EQ(marksOf(w, part, "neutral", placement, c.scale, c.scale).size(), c.shaded ? 1u : 0u) << c.what;
  }
}

TEST(PartMarks, SizeSeedDensityAndColourOfTheMarks) {
  sl::World w = marksWorld();
  // With these amounts leaves and shading reach the same density, 0.5 x 1.5 = 0.75 and 1.5 x 0.5 =
  // 0.75, so a hatch with and without the + 7 differs in its seed alone.
  w.kit.hatch = 0.5;
  w.lookMarks = 1.5;
  sl::DPart part = rectPart("tree/crown", 0, 0, 300, 300);
  part.marks = "leaves";
  part.marksAmount = 0.5;
  const std::vector<sl::DrawOp> ops = marksOf(w, part);
  ASSERT_EQ(ops.size(), 2u);
  // Density: the part's amount x 1 (no kit amount, look set) x the look's 1.5.
  const std::uint32_t seed = nameSeed(part.name);
  const sl::TextureMarks leaves = sl::cachedTextureFill(*part.path, "leaves", kSize, 0.75, seed, {1, 0}, 0);
  EXPECT_EQ(ops[0].path, leaves.lines);
  // Shading: seed + 7 and the look's amount x the kit's hatch.
  const sl::TextureMarks hatch = sl::cachedTextureFill(*part.path, "hatch", kSize, 0.75, seed + 7, {1, 0}, 0);
  EXPECT_EQ(ops[1].path, hatch.lines);
  EXPECT_NE(hatch.lines, sl::cachedTextureFill(*part.path, "hatch", kSize, 0.75, seed, {1, 0}, 0).lines);

  for (const sl::DrawOp& op : ops) {
    EXPECT_TRUE(op.stroke && op.markBody);
    EXPECT_EQ(op.tag, 3);
  }
  // Each opacity is the mark's own times the fill's 0.8, each width a share of the line width 2:
  // leaves 0.64 and 1.0, shading 0.44 and 0.76.
  EXPECT_NEAR(ops[0].opacity, 0.8 * 0.8, 1e-12);
  EXPECT_NEAR(ops[0].width, 0.5 * 2, 1e-12);
  EXPECT_NEAR(ops[1].opacity, 0.55 * 0.8, 1e-12);
  EXPECT_NEAR(ops[1].width, 0.38 * 2, 1e-12);

  // A soft (gradient) fill: the colour from the midpoint of its two colours.
  sl::DrawOp soft = fillOp();
  // The midpoint is (1 + 0.2) / 2 = 0.6 in red and (1 + 0.5) / 2 = 0.75 in alpha. Reading only the
  // first colour would start from white.
  soft.paint = sl::kPaintRadial;
  soft.color = {1, 1, 1, 1};
  soft.color2 = {0.2f, 0.4f, 0.6f, 0.5f};
  const std::vector<sl::DrawOp> softOps = marksOf(w, part, "neutral", {}, 1, 1, soft);
  ASSERT_FALSE(softOps.empty());
  const sl::RGBA want = sl::markColor({0.6f, 0.7f, 0.8f, 0.75f}, w.kit, 0.3);
  EXPECT_NEAR(softOps[0].color.r, want.r, 1e-6);
  EXPECT_NEAR(softOps[0].color.b, want.b, 1e-6);
  EXPECT_NEAR(softOps[0].color.a, want.a, 1e-6);
}

TEST(PartMarks, TextureSizeFollowsTheDrawingScaleInQuarterOctaves) {
  sl::World w = marksWorld();
  w.kit.marksAmount = 1;
  sl::DPart part = rectPart("p", 0, 0, 300, 300);
  part.marks = "stipple";
  const std::uint32_t seed = nameSeed("p");
  const auto dotsAt = [&](double size) {
    return sl::cachedTextureFill(*part.path, "stipple", size, 1, seed, {1, 0}, 0).dots;
  };
  struct Case {
    double lineScale, size;
  };
  // The size is 13 / lineScale, rounded to quarters in log2. At 1.05 it is 12.38, or 14.52 quarter
  // octaves, which still rounds to 15; at 1.2 it is 10.83, or 13.75, which rounds to 14.
  const Case cases[] = {
      {1, kSize},                        // 13 rounds to 2^(15/4)
      {2, kSize / 2},                    // doubled scale: four quarter octaves down
      {1.05, kSize},                     // a slow zoom reuses the texture
      {1.2, std::pow(2.0, 14 / 4.0)},    // the next quarter octave
      {0.5, kSize * 2},
  };
  for (const Case& c : cases) {
    const sl::Affine placement = sl::Affine::scaling(c.lineScale, c.lineScale);
    const std::vector<sl::DrawOp> ops = marksOf(w, part, "neutral", placement, c.lineScale, c.lineScale);
    ASSERT_EQ(ops.size(), 1u) << c.lineScale;
    EXPECT_EQ(ops[0].path, dotsAt(c.size)) << c.lineScale;
  }
}

TEST(PartMarks, ColourAndDirectionHelpers) {
  sl::Kit kit;
  kit.lineColor = {0, 0, 0, 1};
  const sl::RGBA tone = sl::markColor({1, 0.8f, 0.5f, 0.5f}, kit, 0);
  EXPECT_NEAR(tone.r, 0.6625, 1e-6);
  EXPECT_NEAR(tone.g, 0.5, 1e-6);
  EXPECT_NEAR(tone.b, 0.305, 1e-6);
  EXPECT_NEAR(tone.a, 0.875, 1e-6);
  // The last argument is the line colour's share: 0.5 goes halfway from the tone above to opaque
  // black, red 0.6625 to 0.33125 and alpha 0.875 to 0.9375.
  const sl::RGBA half = sl::markColor({1, 0.8f, 0.5f, 0.5f}, kit, 0.5);
  EXPECT_NEAR(half.r, 0.33125, 1e-6);
  EXPECT_NEAR(half.a, 0.9375, 1e-6);
  kit.marksColor = "line";
  kit.lineColor = {0.1f, 0.2f, 0.3f, 1};
  const sl::RGBA line = sl::markColor({1, 1, 1, 1}, kit, 0.3);
  EXPECT_FLOAT_EQ(line.g, 0.2f);

  // rotation takes degrees, localDirection radians. The inverse placement carries the film's x
  // direction into the part's own coordinates, so marks keep their direction on the film when the
  // part is turned.
  const sl::V2 turned = sl::localDirection(sl::Affine::rotation(90).inverse(), 0);
  EXPECT_NEAR(turned.x, 0, 1e-12);
  EXPECT_NEAR(turned.y, -1, 1e-12);
  // Scaling y by 0 flattens a vertical direction to almost nothing; the result must still be a
  // unit vector and not NaN.
  const sl::V2 squashed = sl::localDirection(sl::Affine::scaling(1, 0), M_PI / 2);
  EXPECT_EQ(squashed.x, 1);
  EXPECT_EQ(squashed.y, 0);

  std::vector<sl::DrawOp> ops;
  sl::emitMarkOps(ops, std::make_shared<sl::Path>(), true, {}, 1, 1, fillOp(), 1);
  EXPECT_TRUE(ops.empty()) << "empty marks";
}

// --- turning parts ----------------------------------------------------------

sl::DPart wheel(int kind, int ribs) {
  // The rectangle spans 50..150 by 60..140, in agreement with the centre, radius and depth below.
  // The ribs follow the wheel fields and not this path, as the crown of depth 200 shows.
  sl::DPart p = rectPart("w", 50, 60, 100, 80);
  p.wheelKind = kind;
  p.wheelCenter = {100, 100};
  p.wheelRadius = 50;
  p.wheelDepth = 80;
  p.teeth = ribs;
  return p;
}

// The painter puts several ribs or ridges into one path, each starting with a Move, so counting
// Moves counts them.
int subpaths(const sl::Path& p) {
  int n = 0;
  for (sl::PathVerb v : p.verbs) n += v == sl::PathVerb::Move;
  return n;
}

struct Turned {
  std::vector<sl::DrawOp> ops;
  // False means the caller still has to paint the part's face, at the alpha handed back.
  bool finished = false;
  double alpha = 1;
};

Turned turn(const sl::DPart& part, double angle, double cutaway = 0, double alpha = 1) {
  const sl::World w = marksWorld();
  PaintFrame f(w, 0);
  Turned t;
  t.alpha = alpha;
  // alpha goes in and comes back by reference, reduced to what is left for the uncut view.
  t.finished = sl::drawTurningPart(f.context, part, {}, angle, cutaway, t.alpha, "neutral", 2);
  t.ops = f.list.ops;
  return t;
}

TEST(TurningParts, LanternAndCrownRibs) {
  // Two ribs asked for: three, 120 degrees apart; at spin 0 the first faces
  // the viewer at the centre.
  const Turned lantern = turn(wheel(1, 2), 0);
  EXPECT_TRUE(lantern.finished);
  ASSERT_EQ(lantern.ops.size(), 6u) << "far ribs filled and stroked, the body filled and stroked, near ribs";
  // Ribs stand at 0, 120 and 240 degrees. The last two have a negative cosine, so they join the
  // far group, drawn before the body that covers them.
  EXPECT_EQ(subpaths(*lantern.ops[0].path), 2);
  EXPECT_EQ(subpaths(*lantern.ops[4].path), 1);
  const sl::PathBounds near = lantern.ops[4].path->bounds();
  EXPECT_NEAR((near.minX + near.maxX) / 2, 100, 1e-9);
  // 100 - 40 + 11 = 71: a lantern's ribs start 11 below the body's top edge at 60 and, being 80
  // tall, end at 151.
  EXPECT_NEAR(near.minY, 100 - 40 + 0.22 * 50, 1e-9);
  EXPECT_NEAR(near.maxY - near.minY, 80, 1e-9);
  const sl::World w = marksWorld();
  EXPECT_FALSE(lantern.ops[0].stroke);
  const sl::RGBA shade = sl::resolveRoleColor(w, "neutral", "shade", false);
  EXPECT_FLOAT_EQ(lantern.ops[0].color.r, shade.r);
  EXPECT_NEAR(lantern.ops[1].opacity, 0.8, 1e-12);
  EXPECT_NEAR(lantern.ops[1].width, 0.6 * 2, 1e-12);
  EXPECT_NEAR(lantern.ops[5].width, 0.7 * 2, 1e-12);
  EXPECT_FALSE(lantern.ops[2].stroke) << "the body";
  EXPECT_TRUE(lantern.ops[3].stroke) << "its outline";

  // A crown's ribs stand 0.22 r higher and are 0.24 r tall whatever the height.
  for (double depth : {80.0, 200.0}) {
    sl::DPart crownPart = wheel(2, 3);
    crownPart.wheelDepth = depth;
    // Without the body's outline the near ribs move from index 4 to index 3.
    crownPart.stroke = "none";
    const Turned crown = turn(crownPart, 0);
    ASSERT_EQ(crown.ops.size(), 5u) << "no outline of the body";
    EXPECT_EQ(subpaths(*crown.ops[0].path) + subpaths(*crown.ops[3].path), 3);
    const sl::PathBounds front = crown.ops[3].path->bounds();
    EXPECT_NEAR(front.minY, 100 - depth / 2, 1e-9);
    EXPECT_NEAR(front.maxY - front.minY, 0.24 * 50, 1e-9);
  }

  // Spinning carries the ribs round: 30 degrees on, the near rib is off centre.
  const Turned spun = turn(wheel(1, 3), 30);
  // The ribs now stand at 30, 150 and 270 degrees and only the first is in front, at 100 + 50 x
  // 0.5 = 125.
  ASSERT_EQ(spun.ops.size(), 6u);
  const sl::PathBounds moved = spun.ops[4].path->bounds();
  EXPECT_NEAR((moved.minX + moved.maxX) / 2, 100 + 50 * std::sin(M_PI / 6), 1e-9);
}

sl::DPart disc(double tilt) {
  sl::DPart p;
  p.name = "disc";
  auto path = std::make_shared<sl::Path>();
  path->addEllipse(0, 0, 100, 100);
  p.path = path;
  p.tilt = tilt;
  p.thick = 20;
  p.section = true;
  return p;
}

TEST(TurningParts, DiscRimRidgesAndSection) {
  // Rim from the top face's middle to the bottom face's front edge; a tilt
  // of 0.001 still draws an ellipse 0.05 R deep.
  const Turned flat = turn(disc(0.001), 0);
  EXPECT_FALSE(flat.finished);
  ASSERT_EQ(flat.ops.size(), 3u) << "rim filled and stroked, ridges";
  const sl::PathBounds rim = flat.ops[0].path->bounds();
  EXPECT_NEAR(rim.minY, 0, 1e-9);
  EXPECT_NEAR(rim.maxY, 20 + 0.05 * 100, 1e-9);
  // Twelve ridges, those with sin a > 0.08 drawn: five at spin 0.
  EXPECT_EQ(subpaths(*flat.ops[2].path), 5);
  EXPECT_NEAR(flat.ops[2].opacity, 0.8, 1e-12);

  // Opened halfway: the cut view at half alpha, then the rim at half alpha.
  const Turned half = turn(disc(0.4), 0, 0.5, 0.8);
  // The two views cross-fade: the cut view gets 0.8 x 0.5 = 0.4, and 0.8 x (1 - 0.5) = 0.4 is left
  // for the rim and the caller's face.
  EXPECT_FALSE(half.finished);
  EXPECT_NEAR(half.alpha, 0.4, 1e-12);
  ASSERT_EQ(half.ops.size(), 7u) << "top, face, hatching, face outline, rim twice, ridges";
  EXPECT_FALSE(half.ops[0].stroke);
  EXPECT_FALSE(half.ops[1].stroke);
  EXPECT_TRUE(half.ops[2].stroke && half.ops[3].stroke);
  EXPECT_EQ(half.ops[3].path, half.ops[1].path);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(half.ops[i].opacity, (i == 2 ? 0.85 : 1) * 0.4, 1e-12) << i;
  EXPECT_NEAR(half.ops[4].opacity, 0.4, 1e-12);
  // Section hatching at 45 degrees within the cut face.
  const sl::Path& hatch = *half.ops[2].path;
  ASSERT_GE(hatch.points.size(), 2u);
  // Points come in pairs, the two ends of a hatch line. y grows downwards, so b lies right of a
  // and equally far above it.
  for (std::size_t i = 0; i + 1 < hatch.points.size(); i += 2) {
    const sl::V2 a = hatch.points[i], b = hatch.points[i + 1];
    EXPECT_NEAR(b.x - a.x, a.y - b.y, 1e-9);
    EXPECT_GE(a.x, -100 - 1e-9);
    EXPECT_LE(b.x, 100 + 1e-9);
  }

  // With an eye, the face is two rectangles, the hatching kept off the eye.
  sl::DPart eyed = disc(0.4);
  eyed.eye = 30;
  // Cutaway 1 leaves the uncut view no alpha, so rim and ridges are missing and only the four ops
  // of the cut view remain.
  const Turned open = turn(eyed, 0, 1);
  EXPECT_TRUE(open.finished) << "fully open: only the cut view";
  ASSERT_EQ(open.ops.size(), 4u);
  EXPECT_EQ(subpaths(*open.ops[1].path), 2);
  // The margin of 1e-9 lets hatch lines end on the eye's edge at -30 or 30.
  for (const sl::V2& p : open.ops[2].path->points) EXPECT_FALSE(p.x > -30 + 1e-9 && p.x < 30 - 1e-9) << p.x;

  // Without a path or children with paths: nothing, and finished.
  sl::DPart empty = disc(0.4);
  empty.path = nullptr;
  const Turned none = turn(empty, 0);
  EXPECT_TRUE(none.finished);
  EXPECT_TRUE(none.ops.empty());
  // Its children's bounds stand in for a missing path.
  empty.children.push_back(rectPart("disc/a", -50, -10, 100, 20));
  empty.pivot = {0, 0};
  const Turned kids = turn(empty, 0);
  ASSERT_EQ(kids.ops.size(), 3u);
  // The child's box runs from -50 to 50 in x, so a rim built from it ends at 50.
  EXPECT_NEAR(kids.ops[0].path->bounds().maxX, 50, 1e-9);
}

TEST(TurningParts, ThePartsPainterOrdersMarksAndTurningParts) {
  sl::World w = marksWorld();
  w.kit.marksAmount = 1;
  // PaintFrame makes one state per layer; without this layer there would be no states[0] to pass
  // to drawParts.
  filmtest::addLayer(w, "l0");
  PaintFrame f(w, 0);
  // Marks follow the fill they belong to, before the outline.
  sl::DPart leafy = rectPart("leafy", 0, 0, 200, 200);
  leafy.marks = "leaves";
  sl::drawParts(f.context, leafy, {}, "neutral", f.states[0], 1.0, 1, 0, {}, 0);
  ASSERT_EQ(f.list.ops.size(), 3u);
  EXPECT_EQ(f.list.ops[0].path, leafy.path);
  EXPECT_TRUE(f.list.ops[1].markBody);
  EXPECT_TRUE(f.list.ops[2].stroke && f.list.ops[2].path == leafy.path);

  // A lantern paints its turning geometry in place of its face, then its children.
  sl::DPart lantern = wheel(1, 3);
  lantern.children.push_back(rectPart("w/knob", 95, 95, 10, 10));
  PaintFrame g(w, 0);
  sl::drawParts(g.context, lantern, {}, "neutral", g.states[0], 1.0, 1, 0, {}, 0);
  // Six ops for the lantern, then the knob's fill and outline: a finished turning part skips its
  // face but not its children.
  ASSERT_EQ(g.list.ops.size(), 6u + 2u);
  EXPECT_EQ(g.list.ops[6].path, lantern.children[0].path);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
