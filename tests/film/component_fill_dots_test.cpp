// The fill-dots component: a drawing's outline filling with dots.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "component_test_film.h"
#include "film/frames/component_fill_dots.h"
#include "film/frames/component_painters.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using comptest::dials;
using comptest::Drawn;

// The fractional part of a scaled sine, in [0, 1) for negative products too because floor rounds
// down. CountIsBoundByTheCandidates uses it to recompute the sites' x, so its constants must agree
// with the component's own hash or the expected count drifts.
double rnd(double u) {
  const double v = std::sin(12.9898 * u) * 43758.5453;
  return v - std::floor(v);
}

// The fill matters to the outline test: a part filled "none" yields no polygon, while the default
// "body" does.
sl::DPart rectPart(const char* name, double x, double y, double w, double h, const char* fill = "body") {
  sl::DPart p;
  p.name = name;
  auto path = std::make_shared<sl::Path>();
  path->addRect(x, y, w, h);
  p.path = path;
  p.fill = fill;
  return p;
}

// A 200 x 400 drawing: in the 400 x 600 box it is scaled by 1.5 and centred
// with 50 units free on each side.
sl::Drawing slab() {
  // The height decides the scale: min(400 / 200, 600 / 400) = 1.5, giving 300 x 600 and leaving
  // 400 - 300 = 100 units of width to share.
  sl::Drawing d;
  d.name = "slab";
  d.boxX = 0, d.boxY = 0, d.boxWidth = 200, d.boxHeight = 400;
  d.parts.push_back(rectPart("slab", 0, 0, 200, 400));
  return d;
}

// Dot centres of a dots path: each circle starts at (cx + r, cy).
std::size_t circles(const sl::DrawOp& op) {
  std::size_t n = 0;
  // One Move opens each circle, so counting Moves counts dots however many curve points a circle
  // takes.
  for (sl::PathVerb v : op.path->verbs) n += v == sl::PathVerb::Move;
  return n;
}

// Holds pointers into the op list given to split(), so the Drawn that owns the list must outlive
// it.
struct Split {
  std::vector<const sl::DrawOp*> outlineFills, outlineStrokes, glow, dots;
};
// Sorts ops by how they are painted, as they carry no name for their part. The order of the tests
// matters: screen blend marks the glow first, then any stroke is outline, then opacity 0.08 marks
// the outline's fill, and what remains counts as dots. A change to that opacity in the component
// would move the fill in among the dots.
Split split(const std::vector<sl::DrawOp>& ops) {
  Split s;
  for (const sl::DrawOp& op : ops) {
    if (op.blend == sl::kBlendScreen) s.glow.push_back(&op);
    else if (op.stroke) s.outlineStrokes.push_back(&op);
    else if (std::fabs(op.opacity - 0.08) < 1e-9) s.outlineFills.push_back(&op);
    else s.dots.push_back(&op);
  }
  return s;
}

// Even at fill 0 the dots and cores ops are both expected, with no circles in them, so the op
// count does not depend on the fill. A numeric 0 for "glow" or "outline" leaves it on; false
// removes it.
TEST(FillDotsComponent, Cases) {
  struct Case {
    const char* what;
    const char* params;
    std::size_t dots;  // -1: every site inside among 6000 candidates
    bool glow, outline;
  } cases[] = {
      {"fill 0", R"({"fill": 0})", 0, true, true},
      {"fill 0.5 of 400", R"({"fill": 0.5})", 200, true, true},
      {"full", R"({})", 400, true, true},
      {"glow 0 is on", R"({"glow": 0, "outline": 0})", 400, true, true},
      {"glow false", R"({"glow": false})", 400, false, true},
      {"outline false", R"({"outline": false})", 400, true, false},
  };
  for (const Case& c : cases) {
    Drawn d;
    d.film.drawings["slab"] = slab();
    sl::Json p = dials("fill-dots", c.params);
    p.set("drawing", sl::Json("slab"));
    const Split s = split(d.draw("fill-dots", p, 0.4));
    EXPECT_EQ(s.glow.size(), c.glow ? 1u : 0u) << c.what;
    EXPECT_EQ(s.outlineFills.size(), c.outline ? 1u : 0u) << c.what;
    EXPECT_EQ(s.outlineStrokes.size(), c.outline ? 1u : 0u) << c.what;
    ASSERT_EQ(s.dots.size(), 2u) << c.what;  // dots, then cores
    EXPECT_EQ(circles(*s.dots[0]), c.dots) << c.what;
    EXPECT_EQ(circles(*s.dots[1]), c.dots) << c.what;
    if (c.glow) {
      EXPECT_DOUBLE_EQ(s.glow[0]->feather, 0.8 * 9) << c.what;
      EXPECT_DOUBLE_EQ(s.glow[0]->opacity, 0.55) << c.what;
      EXPECT_EQ(s.glow[0]->tag, 3) << c.what;
    }
    if (c.outline) {
      // Scaled by 1.5 and centred: 50 units free on each side.
      const sl::PathBounds b = s.outlineStrokes[0]->path->bounds();
      EXPECT_NEAR(b.minX, 50, 1e-9);
      EXPECT_NEAR(b.maxX, 350, 1e-9);
      EXPECT_NEAR(b.minY, 0, 1e-9);
      EXPECT_NEAR(b.maxY, 600, 1e-9);
      // 0.006 of the box's 400 units of width is a 2.4 unit line. The path's bounds above leave
      // that width out, which is why they meet the slab's edges exactly.
      EXPECT_NEAR(s.outlineStrokes[0]->width, 0.006 * 400, 1e-9);
    }
  }
}

TEST(FillDotsComponent, RisingFrontOnlyAddsDots) {
  // Returns the path by value, since the Drawn and its ops end with the call. Both calls use the
  // same time and count, so the fill alone differs.
  auto dotsAt = [](double fill) {
    Drawn d;
    d.film.drawings["slab"] = slab();
    sl::Json p = dials("fill-dots", R"({"count": 300})");
    p.set("drawing", sl::Json("slab"));
    p.set("fill", sl::Json(fill));
    const Split s = split(d.draw("fill-dots", p, 1.0));
    return *s.dots[0]->path;
  };
  const sl::Path low = dotsAt(0.3), high = dotsAt(0.8);
  // Also guards the loop below, which indexes the longer path by the shorter one's length. Exact
  // equality then shows that the low fill is a prefix of the high one: dots already there neither
  // move nor change order.
  ASSERT_LT(low.points.size(), high.points.size());
  for (std::size_t k = 0; k < low.points.size(); ++k) {
    EXPECT_EQ(low.points[k].x, high.points[k].x);
    EXPECT_EQ(low.points[k].y, high.points[k].y);
  }
  // The lowest sites come first: the first dots lie in the lower half.
  double meanFirst = 0;
  // A circle is 13 points, one Move and four cubics of three, so point k * 13 starts circle k and
  // its y is the centre's. With y down in a box 600 high, a mean above 400 lies in the bottom
  // third.
  for (std::size_t k = 0; k < 20; ++k) meanFirst += high.points[k * 13].y / 20;
  EXPECT_GT(meanFirst, 400);
}

TEST(FillDotsComponent, CountIsBoundByTheCandidates) {
  // The painter itself (the dispatcher would hold "count" to 3000).
  Drawn d;
  d.film.drawings["slab"] = slab();
  sl::Json p = dials("fill-dots", R"({"count": 10000, "outline": false, "glow": false})");
  p.set("drawing", sl::Json("slab"));
  // Asks for 10000 dots at full fill, more than the 6000 candidates, so the number of sites inside
  // the outline sets the result.
  sl::drawFillDots(p, 0, d.canvas());
  std::size_t within = 0;
  for (int i = 0; i < 6000; ++i) {
    const double sx = rnd(1.31 * i + 1) * 400;
    // Testing x is enough because the slab spans the box's full height; its sides stand at 50 and
    // 350.
    within += sx > 50 && sx < 350;
  }
  ASSERT_EQ(d.list.ops.size(), 2u);
  EXPECT_EQ(circles(d.list.ops[0]), within);
  EXPECT_LT(within, 6000u);
}

TEST(FillDotsComponent, ColoursAndViews) {
  const sl::World palette = comptest::paletteFilm();
  // Without a role the glow and dots take the kit's accent and the cores are white; with one they
  // take that role's lighter and base colours.
  struct Case {
    const char* what;
    const char* role;
    sl::RGBA glow, core;
  } cases[] = {
      {"no role", "", palette.kit.accent, {1, 1, 1, 1}},
      {"water", "water", palette.kit.roles.at("water").lighter, palette.kit.roles.at("water").base},
  };
  for (const Case& c : cases) {
    Drawn d;
    d.film.drawings["slab"] = slab();
    sl::Json p = dials("fill-dots");
    p.set("drawing", sl::Json("slab"));
    p.set("role", sl::Json(c.role));
    const Split s = split(d.draw("fill-dots", p));
    ASSERT_EQ(s.dots.size(), 2u);
    EXPECT_NEAR(s.glow[0]->color.r, c.glow.r, 1e-6) << c.what;
    EXPECT_NEAR(s.dots[0]->color.g, c.glow.g, 1e-6) << c.what;
    EXPECT_NEAR(s.dots[1]->color.b, c.core.b, 1e-6) << c.what;
    EXPECT_NEAR(s.dots[1]->color.r, c.core.r, 1e-6) << c.what;
  }

  // A rigged drawing fills through its "front" view, else its first view.
  struct View {
    const char* what;
    std::vector<std::string> views;
    double left;  // the outline's left edge in the box
  } views[] = {{"front", {"back", "front"}, 50}, {"first by name", {"side", "back"}, 50 + 0 * 1.5}};
  for (const View& v : views) {
    // The part is 100 wide but the drawing's box stays 200 x 400, so the 1.5 scale and 50 unit
    // margin hold for every view. The left edge thus tells which view was drawn: "front" gives 50
    // + 40 * 1.5 = 110, "back" gives 50.
    sl::Drawing fig;
    fig.boxX = 0, fig.boxY = 0, fig.boxWidth = 200, fig.boxHeight = 400;
    fig.rig = "person";
    for (const std::string& name : v.views) {
      // Each view's part sits at its own x: back 0, front 40, side 80.
      const double x = name == "back" ? 0 : name == "front" ? 40 : 80;
      fig.views[name].parts.push_back(rectPart("body", x, 0, 100, 400));
    }
    Drawn d;
    d.film.drawings["fig"] = fig;
    sl::Json p = dials("fill-dots");
    p.set("drawing", sl::Json("fig"));
    const Split s = split(d.draw("fill-dots", p));
    ASSERT_EQ(s.outlineStrokes.size(), 1u) << v.what;
    const double x = std::string(v.what) == "front" ? 40 : 0;  // "back" precedes "side"
    EXPECT_NEAR(s.outlineStrokes[0]->path->bounds().minX, 50 + x * 1.5, 1e-9) << v.what;
  }

  // A name nobody knows draws nothing.
  Drawn none;
  sl::Json p = dials("fill-dots");
  p.set("drawing", sl::Json("no-such-drawing"));
  EXPECT_TRUE(none.draw("fill-dots", p).empty());
}

// Four parts go in and three polygons come out, as "a/line" has no fill. A parent comes before its
// children, and they come before the next sibling.
TEST(FillDotsComponent, OutlinePolygonsDepthFirst) {
  sl::DPart a = rectPart("a", 0, 0, 10, 10);
  a.xform = sl::Affine::translation(100, 0);
  a.children.push_back(rectPart("a/b", 0, 0, 5, 5));
  a.children.push_back(rectPart("a/line", 0, 0, 5, 5, "none"));
  const std::vector<sl::DPart> parts = {a, rectPart("c", 0, 0, 20, 20)};
  std::vector<std::vector<sl::V2>> out;
  sl::outlinePolygons(parts, sl::Affine::scaling(2, 2), out);
  ASSERT_EQ(out.size(), 3u);
  // The outer scale applies after the part's own shift: (0 + 100) * 2 = 200. The other order would
  // give 100.
  EXPECT_NEAR(out[0][0].x, 200, 1e-9);  // a, under the parent's scale
  EXPECT_NEAR(out[1][0].x, 200, 1e-9);  // a/b in a's frame
  // Point 2 is the corner opposite the start, 20 * 2 = 40; it also shows that a's shift does not
  // leak into its sibling.
  EXPECT_NEAR(out[2][2].x, 40, 1e-9);   // c
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
