// The crowd component: its layout (shared with the stage's crowd spots) and
// its people, and the stage's placement of each person.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "component_test_film.h"
#include "film/frames/crowd_place.h"
#include "film/frames/stage_frame.h"
#include "film/frames/stage_later_hooks.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using comptest::dials;
using comptest::Drawn;

sl::DPart part(const char* name, double x, double y, double w, double h, const char* role = "") {
  sl::DPart p;
  p.name = name;
  p.role = role;
  auto path = std::make_shared<sl::Path>();
  path->addRect(x, y, w, h);
  p.path = path;
  return p;
}

// A 100 x 200 person standing on (0, 0); head first so that sorting shows.
sl::Drawing person(const char* name, const char* age = "adult", std::vector<std::string> views = {"back", "three-quarter"}) {
  sl::Drawing d;
  d.name = name;
  d.rig = "person";
  d.age = age;
  d.boxX = -50, d.boxY = -200, d.boxWidth = 100, d.boxHeight = 200;
  for (const std::string& v : views) {
    sl::DrawingView& view = d.views[v];
    sl::DPart head = part("head", -20, -200, 40, 40, "skin");
    head.children.push_back(part("skull", -18, -198, 36, 36, "skin"));
    head.children.push_back(part("hair", -20, -200, 40, 12));
    view.parts.push_back(head);
    view.parts.push_back(part("torso", -25, -160, 50, 70));
    view.parts.push_back(part("body", -25, -160, 50, 60));
    sl::DPart thigh = part("leg", -20, -90, 15, 90);
    thigh.bone = "thigh.L";
    view.parts.push_back(thigh);
    view.parts.push_back(part(v == "back" ? "back-mark" : "front-mark", 0, -100, 5, 5));
  }
  return d;
}

sl::World crowdFilm() {
  sl::World w = comptest::paletteFilm();
  w.drawings["man"] = person("man");
  w.drawings["twin"] = person("twin");
  w.drawings["kid"] = person("kid", "child");
  w.drawings["statue"] = person("statue", "adult", {});  // no views: not rigged
  return w;
}

TEST(CrowdLayout, RowsAndPeople) {
  const sl::World film = crowdFilm();
  const sl::V2 box{1400, 520};
  struct Case {
    const char* what;
    const char* params;
    std::size_t n;
    std::vector<int> front;  // indices at y = H
  } cases[] = {
      {"no people", R"({"people": []})", 0, {}},
      {"only non-strings", R"({"people": [1, true]})", 0, {}},
      {"24 in 3 rows", R"({"people": ["man"]})", 24, {16, 17, 18, 19, 20, 21, 22, 23}},
      {"10 in 3 rows", R"({"people": ["man"], "count": 10})", 10, {8, 9}},
      {"one row", R"({"people": ["man"], "count": 5, "rows": 1})", 5, {0, 1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    const std::vector<sl::CrowdSpot> spots = sl::layoutCrowd(film, dials("crowd", c.params), box);
    ASSERT_EQ(spots.size(), c.n) << c.what;
    const std::set<int> front(c.front.begin(), c.front.end());
    const int rows = c.n == 5 ? 1 : 3, per = int(std::ceil(double(c.n) / rows));
    for (std::size_t i = 0; i < spots.size(); ++i) {
      const int r = int(i) / per;
      const double G = rows == 1 ? 1 : double(r) / (rows - 1);
      EXPECT_EQ(front.count(int(i)) == 1, spots[i].y == 520) << c.what << " " << i;
      EXPECT_NEAR(spots[i].y, (0.62 + 0.38 * G) * 520, 1e-9) << c.what << " " << i;
      EXPECT_NEAR(spots[i].depth, 1 - G, 1e-12) << c.what << " " << i;
      const double S = (0.72 + 0.28 * G) * 0.78 * 520;
      EXPECT_GE(spots[i].height, 0.88 * S - 1e-9) << c.what << " " << i;
      EXPECT_LE(spots[i].height, 1.12 * S + 1e-9) << c.what << " " << i;
      EXPECT_GT(spots[i].x, 0) << c.what;
      EXPECT_LT(spots[i].x, 1400) << c.what;
    }
  }
  // Row 0 at 0.62 H: indices 0..7 of 24.
  const auto spots = sl::layoutCrowd(film, dials("crowd", R"({"people": ["man"]})"), box);
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(spots[std::size_t(i)].y, 0.62 * 520, 1e-9);
  EXPECT_EQ(spots.size(), sl::layoutCrowd(film, dials("crowd", R"({"people": ["man"]})"), box).size());
}

TEST(CrowdLayout, MissingChildrenAndRepeats) {
  const sl::World film = crowdFilm();
  const sl::V2 box{1400, 520};
  const auto twins = sl::layoutCrowd(film, dials("crowd", R"({"people": ["man", "twin"], "seed": 3})"), box);
  const auto ghost = sl::layoutCrowd(film, dials("crowd", R"({"people": ["man", "nobody"], "seed": 3})"), box);
  const auto unrigged = sl::layoutCrowd(film, dials("crowd", R"({"people": ["man", "statue"], "seed": 3})"), box);
  const auto kids = sl::layoutCrowd(film, dials("crowd", R"({"people": ["kid", "kid"], "seed": 3})"), box);
  ASSERT_EQ(twins.size(), 24u);
  ASSERT_EQ(ghost.size(), 24u);
  int missing = 0;
  for (std::size_t i = 0; i < twins.size(); ++i) {
    // Same places either way; a missing or unrigged drawing has height 0.
    EXPECT_EQ(ghost[i].x, twins[i].x);
    EXPECT_EQ(ghost[i].y, twins[i].y);
    EXPECT_TRUE(ghost[i].height == 0 || ghost[i].height == twins[i].height) << i;
    EXPECT_EQ(unrigged[i].height, ghost[i].height) << i;
    missing += ghost[i].height == 0;
    EXPECT_NEAR(kids[i].height, 0.78 * twins[i].height, 1e-9) << i;
  }
  EXPECT_GT(missing, 0);
  EXPECT_LT(missing, 24);
  // Odd rows sit 0.35 of a slot to the right: on average they are further right.
  double even = 0, odd = 0;
  for (int i = 0; i < 8; ++i) even += twins[std::size_t(i)].x, odd += twins[std::size_t(8 + i)].x;
  EXPECT_NEAR((odd - even) / 8, 0.35 * 1400 / 8, 0.25 * 1400 / 8);
}

// A crowd drawn into a fresh list.
const std::vector<sl::DrawOp>& drawCrowd(Drawn& d, const std::string& params, double t) {
  d.film = crowdFilm();
  return d.draw("crowd", dials("crowd", params), t);
}

TEST(CrowdComponent, People) {
  struct Case {
    const char* what;
    std::string params;
    double t0, t1;
    bool same;  // the two times draw the same ops
  } cases[] = {
      {"sway 0 is still", R"({"people": ["man"], "sway": 0})", 0, 3.7, true},
      {"sway moves", R"({"people": ["man"]})", 0, 3.7, false},
      {"same time twice", R"({"people": ["man", "kid"], "view": "mixed"})", 2.5, 2.5, true},
  };
  for (const Case& c : cases) {
    Drawn a, b;
    const auto& x = drawCrowd(a, c.params, c.t0);
    const auto& y = drawCrowd(b, c.params, c.t1);
    EXPECT_FALSE(x.empty()) << c.what;
    EXPECT_EQ(comptest::sameOps(x, y), c.same) << c.what;
  }

  // Every op carries its person's index and row depth; a missing drawing
  // draws nothing; parts go legs, torso, others, head (and its children).
  Drawn d;
  const auto& ops = drawCrowd(d, R"({"people": ["man", "nobody"], "seed": 3, "headwear": 0})", 1);
  const auto spots = sl::layoutCrowd(d.film, dials("crowd", R"({"people": ["man", "nobody"], "seed": 3})"), {1400, 520});
  std::set<int> drawn;
  for (const sl::DrawOp& op : ops) {
    ASSERT_GE(op.crowdIndex, 0);
    ASSERT_LT(op.crowdIndex, 24);
    drawn.insert(op.crowdIndex);
    EXPECT_FLOAT_EQ(op.crowdDepth, float(spots[std::size_t(op.crowdIndex)].depth));
    EXPECT_EQ(op.tag, 3);
  }
  for (int i = 0; i < 24; ++i) EXPECT_EQ(drawn.count(i) == 1, spots[std::size_t(i)].height > 0) << i;
  // Seven filled paths a person (no outlines without a kit line width).
  EXPECT_EQ(ops.size(), drawn.size() * 7);
  const sl::Drawing& man = d.film.drawings.at("man");
  const auto& back = man.views.at("back").parts;
  EXPECT_EQ(ops[0].path, back[3].path);  // the leg first
  EXPECT_EQ(ops[1].path, back[1].path);  // torso
  EXPECT_EQ(ops[2].path, back[2].path);  // body, then the mark
  EXPECT_EQ(ops[3].path, back[4].path);
  EXPECT_EQ(ops[4].path, back[0].path);  // head, skull, hair
  EXPECT_EQ(ops[6].path, back[0].children[1].path);
  // Hair takes a hair role; body takes a clothes role; the head is skin,
  // shifted towards wood.
  EXPECT_FALSE(comptest::sameOps({ops[4]}, {ops[6]}));

  // "front" on a drawing without one draws its first view ("back").
  Drawn f;
  const auto& fronts = drawCrowd(f, R"({"people": ["man"], "view": "front", "count": 1})", 0);
  ASSERT_EQ(fronts.size(), 7u);
  EXPECT_EQ(fronts[3].path, f.film.drawings.at("man").views.at("back").parts[4].path);
  Drawn q;
  const auto& quarter = drawCrowd(q, R"({"people": ["man"], "view": "three-quarter", "count": 1})", 0);
  ASSERT_EQ(quarter.size(), 7u);
  EXPECT_EQ(quarter[3].path, q.film.drawings.at("man").views.at("three-quarter").parts[4].path);

  // An empty "people" draws nothing.
  Drawn e;
  EXPECT_TRUE(drawCrowd(e, R"({"people": []})", 0).empty());
}

// Whatever its drawing's box, each person stands with its feet on its row's
// baseline, centred on its spot and as tall as its spot says.
TEST(CrowdComponent, EveryPersonStandsOnItsRow) {
  struct Case {
    const char* what;
    double boxY;  // the drawing's box runs from boxY to boxY + 200
    const char* params;
  } cases[] = {
      {"feet on y 0", -200, R"({"people": ["man"], "sway": 0, "count": 9})"},
      {"feet at the box bottom, y down", 0, R"({"people": ["man"], "sway": 0, "count": 9, "view": "mixed"})"},
      {"a box off the origin", 120, R"({"people": ["man", "kid"], "sway": 0, "count": 7, "rows": 2, "seed": 5})"},
  };
  for (const Case& c : cases) {
    Drawn d;
    for (const char* name : {"man", "kid"}) {
      sl::Drawing& drawing = d.film.drawings[name];
      const double dy = c.boxY - drawing.boxY;
      drawing.boxY = c.boxY;
      for (auto& entry : drawing.views)
        for (sl::DPart& part : entry.second.parts) part.xform = sl::Affine::translation(0, dy) * part.xform;
    }
    const auto& ops = drawCrowd(d, c.params, 1.3);
    const auto spots = sl::layoutCrowd(d.film, dials("crowd", c.params), {1400, 520});
    std::vector<sl::PathBounds> people(spots.size(), sl::PathBounds{1e300, 1e300, -1e300, -1e300});
    for (const sl::DrawOp& op : ops) {
      sl::PathBounds& b = people[std::size_t(op.crowdIndex)];
      const sl::PathBounds o = op.path->bounds(op.xf);
      b = {std::min(b.minX, o.minX), std::min(b.minY, o.minY), std::max(b.maxX, o.maxX), std::max(b.maxY, o.maxY)};
    }
    for (std::size_t i = 0; i < spots.size(); ++i) {
      const sl::PathBounds& b = people[i];
      ASSERT_LT(b.minY, b.maxY) << c.what << " " << i;
      EXPECT_NEAR(b.maxY, spots[i].y, 1e-6) << c.what << " " << i;
      EXPECT_NEAR(b.maxY - b.minY, spots[i].height, 1e-6) << c.what << " " << i;
      EXPECT_NEAR((b.minX + b.maxX) / 2, spots[i].x, spots[i].height * 0.13) << c.what << " " << i;
    }
  }
}

TEST(CrowdComponent, HeadwearOfTheEra) {
  struct Case {
    const char* what;
    const char* tag;
    const char* params;
    bool hats;
  } cases[] = {
      {"modern from behind", "modern", R"({"people": ["man"], "count": 60})", true},
      {"ancient from behind", "greece", R"({"people": ["man"], "count": 60})", true},
      {"headwear 0", "modern", R"({"people": ["man"], "count": 60, "headwear": 0})", false},
      {"seen from the front", "modern", R"({"people": ["man"], "count": 60, "view": "three-quarter"})", false},
      {"no era", "", R"({"people": ["man"], "count": 60})", false},
  };
  for (const Case& c : cases) {
    Drawn d;
    d.film = crowdFilm();
    if (*c.tag) d.film.drawings["man"].tags.push_back(c.tag);
    const auto& ops = d.draw("crowd", dials("crowd", c.params), 0);
    // A covering is the eighth op or more of a person.
    std::vector<int> perPerson(60, 0);
    for (const sl::DrawOp& op : ops) ++perPerson[std::size_t(op.crowdIndex)];
    int hats = 0;
    for (int n : perPerson) hats += n > 7;
    EXPECT_EQ(hats > 0, c.hats) << c.what;
    EXPECT_LT(hats, 30) << c.what;  // now and then: a quarter of the people at most
  }
}

TEST(CrowdStage, PersonStandsOnTheGroundInDepth) {
  sl::World film = crowdFilm();
  film.ground = 1000;
  sl::Layer l;
  l.id = "crowd";
  l.component = "crowd";
  l.dials = dials("crowd", R"({"people": ["man"]})");
  film.layers.push_back(l);
  film.layerIndex["crowd"] = 0;
  const auto spots = sl::crowdLayout(film, 0, 0);
  ASSERT_EQ(spots.size(), 24u);
  sl::LayerPlacement P;
  P.z = 50;
  sl::DrawOp op;
  sl::LayerPlacement out;
  EXPECT_FALSE(sl::crowdPersonPlacement(film, 0, 0, P, op, out)) << "no person";
  op.crowdIndex = 24;
  EXPECT_FALSE(sl::crowdPersonPlacement(film, 0, 0, P, op, out)) << "beyond the spots";
  const double E = sl::crowdDepth(film, 0);
  for (int k : {0, 23}) {
    op.crowdIndex = k;
    ASSERT_TRUE(sl::crowdPersonPlacement(film, 0, 0, P, op, out));
    EXPECT_NEAR(out.yOffset, 1000 - spots[std::size_t(k)].y, 1e-9);
    EXPECT_EQ(out.baseY, 1000);
    EXPECT_NEAR(out.z, sl::crowdPersonZ(film, 50, E * spots[std::size_t(k)].depth), 1e-9);
  }
  EXPECT_GT(E, 0);
  // Scaled about its pivot, the row baseline scales with it.
  P.scale = 2;
  P.scalePivotY = 100;
  op.crowdIndex = 0;
  ASSERT_TRUE(sl::crowdPersonPlacement(film, 0, 0, P, op, out));
  EXPECT_NEAR(out.yOffset, 1000 - (100 + (spots[0].y - 100) * 2), 1e-9);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
