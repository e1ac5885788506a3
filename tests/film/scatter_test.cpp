// Layer scatter: copies over an area or along a path, counts and caps,
// seeds, depth, size and paleness by height, flips, roles, messages, and the
// actions and set-ups rewritten for the copies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "film/document/film_reader.h"
#include "film/document/json.h"
#include "film/document/scatter.h"
#include "film/document/world.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

// Feeds small film texts to readScatter and checks the film it writes, in which scattering layers
// are replaced by numbered copies and the actions and set-ups that named them are rewritten. The
// expand helper wraps layer text into a film, parses it and keeps the result flag, new film,
// origins and messages together in one Expanded value for the checks. Positions come from a seed,
// so tests compare whole runs with each other or check ranges and order, not literal coordinates.
// The last test goes through buildWorld to see the copies arrive as real layers.
sl::Json parse(const std::string& text) {
  sl::Json j;
  std::string error;
  EXPECT_TRUE(sl::parseJson(text, j, error)) << error << "\n" << text;
  return j;
}

// Holds the outcome of one readScatter call, with short accessors into the new film. The accessors
// follow the pointers from find directly, so ask num and feet only for members the copy is known
// to have; optional ones such as "flip" are looked up through layer(i).find and compared with
// null.
struct Expanded {
  bool expanded = false;
  sl::Json film;
  // One entry per layer of the new film: the index of the source layer it came from. One plain
  // layer followed by 23 copies of the next gives 0, then 23 times 1.
  std::vector<int> origin;
  std::vector<std::string> problems;

  const sl::Json& layers() const { return *film.find("layers"); }
  // Gives 0 when there is no "layers" member, so the loops over count() stay valid; layers()
  // itself needs the member to exist.
  std::size_t count() const { return film.find("layers") ? layers().items.size() : 0; }
  const sl::Json& layer(std::size_t i) const { return layers().items[i]; }
  double num(std::size_t i, const char* key) const { return layer(i).find(key)->number; }
  std::pair<double, double> feet(std::size_t i) const {
    const sl::Json& f = *layer(i).find("feet");
    return {f.items[0].number, f.items[1].number};
  }
};

// The rest is pasted straight after the closing bracket of the layers list, so it must begin with
// a comma, as in , "actions": [...].
Expanded expand(const std::string& layersText, const std::string& rest = "") {
  Expanded e;
  const sl::Json film = parse(R"({"layers": [)" + layersText + "]" + rest + "}");
  e.expanded = sl::readScatter(film, e.film, e.origin, e.problems);
  return e;
}

// Leaves out count, density, seed, size and depth so that the defaults apply. The test of actions
// and set-ups relies on the same 23 copies.
const char* kTrees = R"({"id": "trees", "scatter": "tree", "area": [0, 600, 1920, 400]})";

TEST(Scatter, AnAreaAtTheDefaultDensity) {
  // 1920 x 400 x 30 per million = 23.04 copies.
  const Expanded e = expand(std::string(R"({"id": "sky", "draw": "sky"}, )") + kTrees);
  ASSERT_TRUE(e.expanded);
  EXPECT_TRUE(e.problems.empty());
  // One plain layer plus 23.04 copies cut down to 23. This is an ASSERT because the loop below
  // indexes up to layer 23.
  ASSERT_EQ(e.count(), 24u);
  std::vector<int> origins{0};
  origins.insert(origins.end(), 23, 1);
  EXPECT_EQ(e.origin, origins);
  // Both start below any value expected here, so the first copy passes the same order checks as
  // the rest.
  double lastY = -1, lastDepth = -1;
  for (std::size_t k = 1; k <= 23; ++k) {
    const sl::Json& l = e.layer(k);
    EXPECT_EQ(l.find("id")->text, "trees#" + std::to_string(k));
    EXPECT_EQ(l.find("draw")->text, "tree");
    EXPECT_EQ(l.find("scatter"), nullptr) << "copies do not scatter again";
    const double size = e.num(k, "size"), depth = e.num(k, "depth");
    EXPECT_GE(size, 40);
    EXPECT_LE(size, 70);
    EXPECT_GT(depth, lastDepth) << "distinct depths in list order";
    // The default depth is 0 plus a tiny step that keeps copies apart: copy k of n gets k x
    // 0.000001 / (n + 1), so the last of 23 stays just under 0.000001.
    EXPECT_LT(depth, 1e-6);
    const auto [x, y] = e.feet(k);
    EXPECT_GE(x, 0);
    EXPECT_LE(x, 1920);
    // Equal heights are allowed here, while depth must rise strictly, because depth alone has to
    // settle the order of copies at the same height.
    EXPECT_GE(y, lastY) << "sorted by height";
    lastY = y;
    lastDepth = depth;
    EXPECT_EQ(l.find("shadow")->kind, sl::JsonKind::Bool);
    EXPECT_FALSE(l.find("shadow")->boolean);
    EXPECT_EQ(l.find("opacity"), nullptr) << "not pale";
    // Members in their order.
    std::vector<std::string> keys;
    for (const auto& [key, value] : l.members) keys.push_back(key);
    std::vector<std::string> want = {"id", "draw", "feet", "size", "depth"};
    // A copy carries "flip" only when it is mirrored, so the expected list must follow the copy.
    if (l.find("flip")) want.push_back("flip");
    want.push_back("shadow");
    EXPECT_EQ(keys, want);
  }
  // The expanded film expands no further.
  sl::Json again;
  std::vector<int> origin;
  std::vector<std::string> problems;
  // The copies hold "draw" in place of "scatter", so a second pass finds nothing to do and returns
  // false.
  EXPECT_FALSE(sl::readScatter(e.film, again, origin, problems));
}

TEST(Scatter, CountsSeedsAndCaps) {
  struct Case {
    const char* what;
    const char* layer;
    std::size_t copies;
  };
  // The path case is (3000 + 4000) x 100 = 700,000 square units, and at 30 per million that makes
  // 21. The huge density overflows a double to infinity and must still end at the cap of 3000. A
  // negative width gives a negative area and no copies, not the copies of its absolute size.
  const Case cases[] = {
      {"count 5000 is held to 3000", R"({"scatter": "t", "area": [0, 0, 10, 10], "count": 5000})", 3000},
      {"count 0: none", R"({"scatter": "t", "area": [0, 0, 10, 10], "count": 0})", 0},
      {"count 7.9 is 7", R"({"scatter": "t", "area": [0, 0, 10, 10], "count": 7.9})", 7},
      {"a huge count", R"({"scatter": "t", "area": [0, 0, 10, 10], "count": 1e300})", 3000},
      {"a huge density", R"({"scatter": "t", "area": [0, 0, 1e200, 1e200], "density": 1e300})", 3000},
      {"a negative area", R"({"scatter": "t", "area": [0, 0, -1000, 1000000]})", 0},
      {"along a path: length x width", R"({"scatter": "t", "along": [[0, 0], [3000, 0], [3000, 4000]], "width": 100})",
       21},
      {"a huge seed", R"({"scatter": "t", "area": [0, 0, 10, 10], "count": 3, "seed": -1e300})", 3},
  };
  for (const Case& c : cases) {
    const Expanded e = expand(c.layer);
    // Zero copies still counts as expanded: the scattering layer is taken out of the film either
    // way.
    EXPECT_TRUE(e.expanded) << c.what;
    EXPECT_TRUE(e.problems.empty()) << c.what;
    EXPECT_EQ(e.count(), c.copies) << c.what;
  }

  const auto positions = [](const char* layer) {
    const Expanded e = expand(layer);
    std::vector<std::pair<double, double>> out;
    for (std::size_t i = 0; i < e.count(); ++i) out.push_back(e.feet(i));
    return out;
  };
  const char* one = R"({"scatter": "t", "area": [0, 0, 500, 500], "count": 10})";
  EXPECT_EQ(positions(one), positions(one));
  // A missing seed and 1.7 must give the same places. As seed 2 differs, this also shows that the
  // fraction is dropped and not rounded up.
  EXPECT_EQ(positions(one), positions(R"({"scatter": "t", "area": [0, 0, 500, 500], "count": 10, "seed": 1.7})"));
  EXPECT_NE(positions(one), positions(R"({"scatter": "t", "area": [0, 0, 500, 500], "count": 10, "seed": 2})"));
}

TEST(Scatter, CopiesAndRewrittenActionsAreBoundedPerFilm) {
  // Twelve full layers would make 36,000: the eleventh is cut, the twelfth
  // makes none, each with a message.
  std::string layers;
  for (int i = 0; i < 12; ++i)
    layers += std::string(i ? ", " : "") + R"({"scatter": "t", "area": [0, 0, 10, 10], "count": 3000})";
  const Expanded e = expand(layers);
  // Ten layers of 3000 use up the whole allowance of 30,000. The cast keeps both sides of the
  // comparison unsigned.
  EXPECT_EQ(e.count(), std::size_t(sl::kScatterMaxFilmCopies));
  EXPECT_EQ(e.problems,
            (std::vector<std::string>{
                R"(layer 10 "scatter10" scatter: the film's scatter layers make at most 30000 copies; 0 made here)",
                R"(layer 11 "scatter11" scatter: the film's scatter layers make at most 30000 copies; 0 made here)"}));
  // Even a layer of five gets nothing once the allowance is spent.
  const Expanded cut = expand(layers + R"(, {"scatter": "t", "area": [0, 0, 10, 10], "count": 5})");
  EXPECT_EQ(cut.count(), std::size_t(sl::kScatterMaxFilmCopies));

  // Actions naming a large scatter are copied only so far: 3000 copies x 5
  // values per action, 100 actions = 1.5 million values.
  std::string actions;
  // The five values of an action are the object itself, "do", "target", "on" and the 1 inside
  // "on".
  for (int i = 0; i < 100; ++i)
    actions += std::string(i ? ", " : "") + R"({"do": "appear", "target": "big", "on": {"s": 1}})";
  const Expanded many = expand(R"({"id": "big", "scatter": "t", "area": [0, 0, 10, 10], "count": 3000})",
                               R"(, "actions": [)" + actions + R"(], "setups": {"s": {"hide": ["big"]}})");
  const sl::Json& made = *many.film.find("actions");
  // An expanded action costs 3000 x 5 = 15,000 values, so 66 of them use 990,000 and a 67th would
  // reach 1,005,000. The other 34 stay as single actions that name the layer.
  ASSERT_EQ(made.items.size(), 66u * 3000u + 34u);
  EXPECT_EQ(made.items[66 * 3000 - 1].find("target")->text, "big#3000");
  EXPECT_EQ(made.items[66 * 3000].find("target")->text, "big");
  EXPECT_EQ(many.film.find("setups")->find("s")->find("hide")->items.size(), 3000u) << "within what is left";
  // One message covers all 34 actions left alone, instead of one for each.
  EXPECT_EQ(many.problems, std::vector<std::string>{
                               "scatter: actions and set-ups name too many copies; some still name their scatter layer"});
}

TEST(Scatter, Messages) {
  struct Case {
    const char* layer;
    const char* message;
  };
  // A layer without an id is called "scatter" plus its index in messages. A list of drawings needs
  // at least one text, and a path needs at least two usable points: in [[0, 0], "x", [5]] only the
  // first counts, so it fails like the single-point path.
  const Case cases[] = {
      {R"({"scatter": [], "area": [0, 0, 10, 10]})", R"(layer 0 "scatter0" scatter: name one drawing or a list)"},
      {R"({"scatter": [1, null], "area": [0, 0, 10, 10]})", R"(layer 0 "scatter0" scatter: name one drawing or a list)"},
      {R"({"id": "a", "scatter": "t", "along": [[0, 0]]})",
       R"(layer 0 "a" scatter: give "area": [x, y, w, h] or "along": [[x, y], ...])"},
      {R"({"id": "a", "scatter": "t", "area": [0, 0, 100]})",
       R"(layer 0 "a" scatter: give "area": [x, y, w, h] or "along": [[x, y], ...])"},
      {R"({"id": "a", "scatter": "t", "along": [[0, 0], "x", [5]]})",
       R"(layer 0 "a" scatter: give "area": [x, y, w, h] or "along": [[x, y], ...])"},
  };
  for (const Case& c : cases) {
    const Expanded e = expand(c.layer, R"(, "actions": [{"do": "appear", "target": "a"}])");
    // A faulty layer still makes readScatter return true, because the film it writes lacks that
    // layer.
    EXPECT_TRUE(e.expanded) << c.layer;
    EXPECT_EQ(e.count(), 0u) << c.layer;
    EXPECT_EQ(e.problems, std::vector<std::string>{c.message}) << c.layer;
    EXPECT_EQ(e.film.find("actions")->items[0].find("target")->text, "a") << "still names the layer";
  }
  // A second layer is numbered by its place.
  const Expanded second = expand(R"({"id": "x", "draw": "t"}, {"scatter": "t"})");
  EXPECT_EQ(second.problems,
            std::vector<std::string>{R"(layer 1 "scatter1" scatter: give "area": [x, y, w, h] or "along": [[x, y], ...])"});
  // The faulty layer leaves no origin entry; what remains is the plain layer at index 0.
  EXPECT_EQ(second.origin, std::vector<int>{0});
}

TEST(Scatter, DepthSizeAndPalenessByHeight) {
  // One copy stands at the bottom: the second depth, full size and opacity.
  const Expanded one =
      expand(R"({"scatter": "t", "area": [0, 0, 100, 100], "count": 1, "size": 50, "depth": [0, 2], "pale": 0.5})");
  ASSERT_EQ(one.count(), 1u);
  // The second depth, 2, plus the ordering step for copy 1 of 1, which is 0.000001 / (1 + 1).
  EXPECT_NEAR(one.num(0, "depth"), 2 + 0.000001 / 2, 1e-15);
  EXPECT_EQ(one.num(0, "size"), 50);
  EXPECT_EQ(one.num(0, "opacity"), 1);

  const Expanded many = expand(
      R"({"scatter": "t", "area": [0, 0, 100, 100], "count": 30, "size": 50, "depth": [0, 2], "pale": 2})");
  ASSERT_EQ(many.count(), 30u);
  // Copies are sorted by height, so index 0 is the top-most and index 29 the lowest. The size runs
  // from 50 x 0.7 = 35 at the top to the full 50 at the bottom.
  EXPECT_NEAR(many.num(0, "size"), 35, 1e-9) << "the top-most at 0.7 of its size";
  EXPECT_NEAR(many.num(0, "depth"), 0, 1e-6);
  // Opacity at the top is 1 minus the paleness: 1 - 0.9 = 0.1, so a copy never fades out entirely
  // even when pale is set above 1.
  EXPECT_NEAR(many.num(0, "opacity"), 0.1, 1e-12) << "pale 2 acts as 0.9";
  EXPECT_NEAR(many.num(29, "size"), 50, 1e-9);
  EXPECT_NEAR(many.num(29, "depth"), 2, 1e-6);
  EXPECT_NEAR(many.num(29, "opacity"), 1, 1e-12);
  for (std::size_t i = 0; i < 30; ++i) {
    // Removes the ordering step of copy i + 1 out of 30 first. Left in, it would shift d * 4 by up
    // to about 0.000004, far beyond the tolerance of the check below.
    const double d = many.num(i, "depth") - double(i + 1) * 0.000001 / 31;
    // A multiple of 0.25 becomes a whole number when multiplied by 4, so depths between 0 and 2
    // can take nine levels.
    EXPECT_NEAR(d * 4, std::round(d * 4), 1e-9) << "quarter steps";
  }
}

TEST(Scatter, FlipsRolesAndDrawings) {
  // The 3 in "roles" is not a text and is skipped, while the single "role" joins the list, leaving
  // r1, r2 and r3 to pick from.
  const Expanded flipped = expand(R"({"scatter": ["a", "b"], "area": [0, 0, 500, 500], "count": 40,
                                      "roles": ["r1", 3, "r2"], "role": "r3"})");
  const Expanded plain = expand(R"({"scatter": ["a", "b"], "area": [0, 0, 500, 500], "count": 40,
                                    "roles": ["r1", 3, "r2"], "role": "r3", "flip": false})");
  std::set<std::string> drawings, roles;
  int flips = 0;
  for (std::size_t i = 0; i < flipped.count(); ++i) {
    drawings.insert(flipped.layer(i).find("draw")->text);
    roles.insert(flipped.layer(i).find("role")->text);
    // A stored "flip": false would add 100 and break the upper limit below, so this also checks
    // that unflipped copies leave the member out.
    if (const sl::Json* f = flipped.layer(i).find("flip")) flips += f->boolean ? 1 : 100;
  }
  EXPECT_EQ(drawings, (std::set<std::string>{"a", "b"}));
  EXPECT_EQ(roles, (std::set<std::string>{"r1", "r2", "r3"}));
  EXPECT_GT(flips, 5);
  EXPECT_LT(flips, 35);
  for (std::size_t i = 0; i < plain.count(); ++i) EXPECT_EQ(plain.layer(i).find("flip"), nullptr);
  // One draw fewer per copy: the first copy stands where it did, later ones move.
  std::set<std::pair<double, double>> a, b;
  for (std::size_t i = 0; i < 40; ++i) {
    a.insert(flipped.feet(i));
    b.insert(plain.feet(i));
  }
  std::vector<std::pair<double, double>> shared;
  std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(shared));
  EXPECT_GE(shared.size(), 1u);
  // If all 40 places matched, turning flips off would not have changed the sequence of draws.
  EXPECT_LT(shared.size(), 40u);

  // A role that is not a text adds an empty role: copies given it carry none.
  const Expanded odd = expand(R"({"scatter": "a", "area": [0, 0, 500, 500], "count": 20, "role": 5})");
  for (std::size_t i = 0; i < odd.count(); ++i) EXPECT_EQ(odd.layer(i).find("role"), nullptr);
}

TEST(Scatter, ActionsAndSetupsNameTheCopies) {
  const Expanded e = expand(
      std::string(kTrees) + R"(, {"id": "sky", "draw": "sky"}, {"id": "trees", "scatter": "bush", "area": [0, 0, 10, 10], "count": 2})",
      R"(, "actions": [{"do": "fade", "target": "sky"}, {"do": "appear", "target": "trees", "on": {"s": 1}}, 7],
          "setups": {"bare": {"hide": ["trees", "sky", 3], "only": "trees"}, "odd": 5})");
  ASSERT_TRUE(e.expanded);
  // The first layer gives 23 copies, the sky stays one layer, and the second "trees" layer gives
  // 2. Two scattering layers share one id here, so names that point at it must reach the copies of
  // both.
  ASSERT_EQ(e.count(), 26u);
  const sl::Json& actions = *e.film.find("actions");
  // The fade on the sky stays one action, the one on "trees" becomes 23 + 2 = 25, and the bare 7
  // is passed through in its place.
  ASSERT_EQ(actions.items.size(), 1u + 25u + 1u);
  EXPECT_EQ(actions.items[0].find("target")->text, "sky");
  EXPECT_EQ(actions.items[1].find("target")->text, "trees#1");
  EXPECT_EQ(actions.items[23].find("target")->text, "trees#23");
  EXPECT_EQ(actions.items[24].find("target")->text, "trees#1") << "the second layer's copies follow the first's";
  EXPECT_EQ(actions.items[25].find("target")->text, "trees#2");
  // The nested "on" object must come along with each copied action, not just the target.
  EXPECT_EQ(actions.items[25].find("on")->find("s")->number, 1);
  EXPECT_TRUE(actions.items[26].isNumber());

  const sl::Json& bare = *e.film.find("setups")->find("bare");
  const sl::Json& hide = *bare.find("hide");
  // The one entry "trees" becomes 25 names in place, and "sky" and the number 3 follow unchanged.
  ASSERT_EQ(hide.items.size(), 25u + 2u);
  EXPECT_EQ(hide.items[0].text, "trees#1");
  EXPECT_EQ(hide.items[25].text, "sky");
  EXPECT_TRUE(hide.items[26].isNumber());
  EXPECT_TRUE(bare.find("only")->isString()) << "not a list: left alone";
  // A set-up that is not an object is kept as it is.
  EXPECT_EQ(e.film.find("setups")->find("odd")->number, 5);
}

TEST(Scatter, FilmsWithoutScatterAreReadAsThey) {
  sl::Json out;
  std::vector<int> origin;
  std::vector<std::string> problems;
  EXPECT_FALSE(sl::readScatter(parse(R"({"layers": [{"id": "a", "draw": "t"}]})"), out, origin, problems));
  // Here "layers" is an object, not a list, so the "scatter" member inside it does not count as a
  // scattering layer; the next call has no film object at all.
  EXPECT_FALSE(sl::readScatter(parse(R"({"layers": {"scatter": "t"}})"), out, origin, problems));
  EXPECT_FALSE(sl::readScatter(parse(R"([1, 2])"), out, origin, problems));

  // Built through the film builder: copies become layers, numbered by the
  // scattering layer's place; the film's source stays the film's own.
  const sl::Json film = parse(R"({"format": "storyloom/1",
      "drawings": {"t": {"box": [0, 0, 10, 10], "parts": [{"name": "p", "rect": [0, 0, 10, 10]}]}},
      "layers": [{"id": "a", "draw": "t", "at": [5, 5]}, {"id": "b", "scatter": "t", "area": [0, 0, 100, 100], "count": 3},
                 {"scatter": []}]})");
  const auto world = sl::buildWorld(film, "", "");
  // One plain layer plus three copies; the faulty third layer adds none.
  ASSERT_EQ(world->layers.size(), 4u);
  EXPECT_EQ(world->layers[3].id, "b#3");
  // The copy is the fourth built layer, but its number is 1, the index of "b" in the film as
  // written, so it points back to the source.
  EXPECT_EQ(world->layers[3].number, 1);
  EXPECT_TRUE(sl::jsonEqual(world->source, film));
  // Messages also use the index in the written film: the faulty layer is number 2 there, although
  // three copies were inserted before it.
  EXPECT_EQ(world->errors.back(), R"(layer 2 "scatter2" scatter: name one drawing or a list)");
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
