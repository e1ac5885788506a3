// The built-in drawing library: every row of the table reads without a
// problem, uses only the words films may rely on and stays within the
// table's limits; the figures match their table; parts are numbered
// depth-first; lookups are exact and come after a film's own drawings; the
// library is built once however many threads ask at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "film/document/drawing_library.h"
#include "film/document/drawing_read.h"
#include "film/document/film_reader.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using Words = std::set<std::string>;

// The plain drawings' names, in the order they are listed.
const std::vector<std::string>& plainNames() {
  // Built on the first call and shared by later ones, so handing out a reference is enough. The
  // tests use the names as a set, a loop or a count, and none relies on their order.
  static const std::vector<std::string> names = {
      "agora", "anode-block", "anode", "army", "arrow-deduv", "arrow", "assembly", "barrel-2", "barrel",
      "battery-deduv", "battery", "beaker", "bean", "bed", "bird-2", "bird", "bolt", "book", "bush-2", "bush-3",
      "bush", "calendar", "chair", "chalkboard", "chart-frame", "cherry-cut", "cherry", "citizen", "city-wall",
      "clock", "cloud-deduv", "cloud", "coffee-plant", "coil-deduv", "coil", "coin", "column", "compressor-deduv",
      "compressor", "cottage-2", "cottage-3", "cottage", "cradle", "crate", "crowd", "cup", "cypress", "desk",
      "dock", "door", "dripper", "drop", "dry-hills", "exam-table", "fan", "far-pine", "far-tree-2", "far-tree",
      "fence-2", "fence", "flask", "flower-2", "flower-3", "flower-pot-2", "flower-pot-3", "flower-pot", "flower",
      "gate", "gear", "glass", "globe", "gold-bar", "grain-sack-2", "grain-sack", "greek-house", "greek-woman",
      "grinder", "ground", "hand-holding", "hand-picking", "hand", "heat-pump", "heater", "hill", "hoplite",
      "house-deduv", "house", "hull-plate", "indoor-unit", "kettle", "lamp-post-2", "lamp-post", "lamp", "leaf-2",
      "leaf", "leafy-tree-2", "leafy-tree-3", "leafy-tree", "lectern", "lightbulb", "loaf", "map-pin",
      "merchant-ship", "moon", "motor", "mountain-deduv", "mountain", "mug", "mushroom-2", "mushroom", "needle",
      "net", "olive-tree", "orator", "outdoor-unit", "oven", "parcel", "pebble-2", "pebble-3", "pebble", "peel",
      "persian-soldier", "person", "phone", "pine-2", "pine", "pipe", "plant", "pointer", "pot", "pump", "radiator",
      "rain", "river", "roaster", "room", "sack", "sailing-ship", "school-room", "screen", "sea-chest-deduv",
      "sea-chest", "sea-deduv", "sea", "ship-deduv", "ship", "sign-board-2", "sign-board", "snowflake", "soldier",
      "spark", "spartan-village", "steel-plate", "stepping-stones", "stool", "stove", "stump-2", "stump",
      "sun-deduv", "sun", "table", "tank-deduv", "tank", "tap", "temple", "thermometer-deduv", "thermometer",
      "town-hall", "tree-deduv", "tree", "trireme", "truck", "tuft-2", "tuft-3", "tuft", "valve-deduv", "valve",
      "wave", "waves", "window", "wooden-crate-2", "wooden-crate"};
  return names;
}

// These sets are closed: a library part that uses a fill, stroke, role or key not listed here
// fails checkParts, so a new word has to be added here as well as in the table.
const Words kFills = {"body", "shade", "none", "deduv", "ink", "light", "warm", "accent", "hot"};
const Words kStrokes = {"none", "ink", "shade", "body", "line", "plant", "light", "deduv"};
const Words kRoles = {"skin",  "dark",   "hot",   "wood",   "earth", "metal",  "sun",   "plant", "cold",  "warm", "cloud",
                      "stone", "snow",   "sea",   "bronze", "persia", "good",  "house", "marble", "rust", "athens",
                      "sky",   "glass",  "deduv", "cloth",  "sparta", "roof",  "zinc",  "water", "energy", "land"};
const Words kPartKeys = {"name", "fill",    "role",    "d",     "bone",   "stroke", "ellipse", "z",     "parts", "rect", "r",
                         "weight", "marks", "evenodd", "hatch", "circle", "opacity", "at",     "spin", "pivot", "turn"};

// A plain value has depth 0, and an array or object is one more than its deepest member, so an
// empty array is 1. For {"a": [[1]]} the number gives 0, the arrays 1 and 2, and the object 3.
int depthOf(const sl::Json& v) {
  int deepest = 0;
  for (const sl::Json& item : v.items) deepest = std::max(deepest, depthOf(item));
  for (const auto& member : v.members) deepest = std::max(deepest, depthOf(member.second));
  return (v.isArray() || v.isObject()) ? deepest + 1 : 0;
}

// Every part object's keys and words, with where it was found.
void checkParts(const sl::Json& parts, const std::string& where) {
  for (const sl::Json& part : parts.items) {
    // A fatal check leaves only this call, so the caller still goes on to its other part lists.
    ASSERT_TRUE(part.isObject()) << where;
    for (const auto& [key, value] : part.members) {
      EXPECT_TRUE(kPartKeys.count(key)) << where << ": part key \"" << key << "\"";
      if (key == "fill") {
        EXPECT_TRUE(kFills.count(value.text)) << where << ": fill \"" << value.text << "\"";
      }
      if (key == "stroke") {
        EXPECT_TRUE(kStrokes.count(value.text)) << where << ": stroke \"" << value.text << "\"";
      }
      if (key == "role") {
        EXPECT_TRUE(kRoles.count(value.text)) << where << ": role \"" << value.text << "\"";
      }
      // Nested parts are held to the same words. The place is passed on unchanged, so a message
      // names the drawing or view but not the depth.
      if (key == "parts") checkParts(value, where);
    }
  }
}

TEST(DrawingLibrary, EveryRowReadsWithoutAProblemInPlainAsciiAndNestsAtMostElevenLevels) {
  // Reads the raw rows rather than the finished library, so that a problem can be tied to its row
  // and a repeated name is seen, which a map keyed by name would hide.
  const sl::BuiltinDrawingTable table = sl::builtinDrawingTexts();
  ASSERT_GT(table.count, 0u);
  std::set<std::string> names;
  for (std::size_t i = 0; i < table.count; ++i) {
    const std::string name = table.rows[i].name, text = table.rows[i].text;
    SCOPED_TRACE(name);
    EXPECT_TRUE(names.insert(name).second) << "a repeated name";
    // Only the characters from space to tilde pass, so a row has no line breaks or tabs, and
    // without backslashes no JSON escapes either.
    EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c <= 0x7e && c != '\\'; }));
    sl::Json value;
    std::string error;
    ASSERT_TRUE(sl::parseJson(text, value, error)) << error;
    EXPECT_LE(depthOf(value), 11);
    sl::Drawing drawing;
    std::vector<std::string> problems;
    // The returned result and the list of problems are checked separately, so a drawing that reads
    // but leaves a complaint fails too.
    EXPECT_TRUE(sl::readDrawing(name, value, drawing, problems));
    EXPECT_EQ(problems, std::vector<std::string>{});
    EXPECT_FALSE(drawing.about.empty());
    EXPECT_FALSE(drawing.parts.empty());
  }
  // The whole library: every listed plain name and the 25 figures.
  for (const std::string& name : plainNames()) EXPECT_TRUE(names.count(name)) << name;
  EXPECT_EQ(plainNames().size(), 182u);
  EXPECT_EQ(table.count, 207u);
}

TEST(DrawingLibrary, AboutHalfThePlainDrawingsCarryPortsAndMachinesHaveThemOnTheirOutlines) {
  const auto& library = sl::drawingLibrary();
  int plain = 0, withPorts = 0;
  for (const auto& [name, d] : library) {
    // An empty rig marks a plain drawing; people and animals are left out of both counts.
    if (!d.rig.empty()) continue;
    ++plain;
    withPorts += !d.ports.empty();
    // Points exactly on the box's edge count as inside, as all four comparisons allow equality.
    for (const auto& [port, at] : d.ports) {
      EXPECT_TRUE(at.x >= d.boxX && at.x <= d.boxX + d.boxWidth && at.y >= d.boxY && at.y <= d.boxY + d.boxHeight)
          << name << "." << port << " lies outside the box";
    }
  }
  EXPECT_EQ(plain, 182);
  // Of 182 drawings, 85 to 100 is about 47 to 55 percent. The band leaves room to add or drop a
  // few ports without touching the test.
  EXPECT_GE(withPorts, 85) << withPorts;
  EXPECT_LE(withPorts, 100) << withPorts;

  // Links and flows join machines at their ports: each port lies on the
  // outline of one of the drawing's parts, not inside or off it.
  for (const char* name : {"pump", "valve", "tank", "pipe", "radiator", "tap", "motor", "outdoor-unit", "thermometer",
                           "stove", "roaster", "valve-deduv", "tank-deduv"}) {
    SCOPED_TRACE(name);
    const sl::Drawing& d = library.at(name);
    // With no ports the loop below would check nothing and pass.
    ASSERT_FALSE(d.ports.empty());
    for (const auto& [port, at] : d.ports) {
      // Starts far above the limit, so a drawing without any outline fails instead of passing by
      // default.
      double nearest = 1e9;
      // A stack of parts still to visit, each with its full transform down from the drawing. The
      // order of visits doesn't matter, since only the smallest distance is kept.
      std::vector<std::pair<const sl::DPart*, sl::Affine>> todo;
      for (const sl::DPart& part : d.parts) todo.push_back({&part, part.xform});
      while (!todo.empty()) {
        // Copies the entry instead of referring to it: the pop and the pushes that follow would
        // leave a reference into the vector dangling.
        const auto [part, xform] = todo.back();
        todo.pop_back();
        // The parent's transform goes on the left, so a child's points pass through its own first.
        // Children are queued before the test for a path, because a group without an outline of
        // its own can still hold parts that have one.
        for (const sl::DPart& child : part->children) todo.push_back({&child, xform * child.xform});
        if (!part->path) continue;
        std::vector<std::vector<sl::V2>> runs;
        std::vector<bool> closed;
        // The tolerance of 0.05 is small beside the 2.5 allowed below, so the error of flattening
        // hardly affects the verdict. The flags in closed run parallel to runs.
        part->path->flatten(xform, 0.05, runs, &closed);
        for (std::size_t r = 0; r < runs.size(); ++r) {
          const auto& pts = runs[r];
          // A closed run has one more segment, from its last point back to the first: three points
          // make three segments closed and two open. For an empty open run the subtraction wraps
          // to a huge number, and the loop's size check is what stops it.
          const std::size_t segments = closed[r] ? pts.size() : pts.size() - 1;
          for (std::size_t i = 0; i < segments && pts.size() > 1; ++i) {
            const sl::V2 a = pts[i], b = pts[(i + 1) % pts.size()];
            const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
            // How far along the segment the nearest point lies, held between its ends. With a =
            // (0, 0), b = (10, 0) and a port at (12, 1), 1.2 becomes 1 and the distance is
            // hypot(2, 1), about 2.24, which passes. A segment of no length would divide by zero,
            // so it uses its start.
            const double t = len2 > 0 ? std::clamp(((at.x - a.x) * dx + (at.y - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
            nearest = std::min(nearest, std::hypot(a.x + t * dx - at.x, a.y + t * dy - at.y));
          }
        }
      }
      EXPECT_LT(nearest, 2.5) << port;
    }
  }
}

TEST(DrawingLibrary, PlainDrawingsAreListedNamesAndUseOnlyTheListedWords) {
  const sl::BuiltinDrawingTable table = sl::builtinDrawingTexts();
  // A set for lookup. Here each unrigged row must be listed; the converse, that each listed name
  // has a row, is checked in the test of every row.
  const Words listed(plainNames().begin(), plainNames().end());
  const Words plainTop = {"about", "box", "tags", "parts", "ports"};
  const Words riggedTop = {"about", "rig", "age", "box", "tags", "views", "ports"};
  const Words viewKeys = {"joints", "parts", "faces"};
  for (std::size_t i = 0; i < table.count; ++i) {
    const std::string name = table.rows[i].name;
    sl::Json value;
    std::string error;
    ASSERT_TRUE(sl::parseJson(table.rows[i].text, value, error)) << name;
    const sl::Json* rig = value.find("rig");
    if (!rig) {
      EXPECT_TRUE(listed.count(name)) << "\"" << name << "\" is not a listed plain name";
    }
    // The presence of a rig decides which keys are allowed: a plain drawing has parts at the top,
    // while a rigged one may hold them only inside its views.
    for (const auto& [key, member] : value.members) EXPECT_TRUE((rig ? riggedTop : plainTop).count(key)) << name << ": " << key;
    if (const sl::Json* parts = value.find("parts")) checkParts(*parts, name);
    if (const sl::Json* views = value.find("views")) {
      for (const auto& [view, body] : views->members) {
        for (const auto& [key, member] : body.members) EXPECT_TRUE(viewKeys.count(key)) << name << " " << view << ": " << key;
        if (const sl::Json* parts = body.find("parts")) checkParts(*parts, name + " " + view);
        // Each face's value is itself a list of parts, so it goes straight to the same check.
        if (const sl::Json* faces = body.find("faces"))
          for (const auto& [face, parts] : faces->members) checkParts(parts, name + " " + view + " " + face);
        // Works in both directions: every view but the back must have faces and the back must not.
        // It holds for the animals' side views as well.
        EXPECT_EQ(view != "back", body.find("faces") != nullptr) << name << " " << view;
      }
    }
  }
}

TEST(DrawingLibrary, TheFiguresMatchTheirTable) {
  struct Row {
    const char* name;
    const char* rig;
    const char* age;  // "" for animals
    // In the order x, y, width, height. A tall figure's box starts at -40 and is 40 higher than a
    // usual adult's, so its feet stay at 404.
    double box[4];
    std::vector<std::string> views;
  };
  // Kept in alphabetical order, because the list is compared as a whole with the names in the
  // order the drawing's views are walked.
  const std::vector<std::string> all = {"back", "front", "side", "three-quarter"};
  const std::vector<std::string> side = {"side"};
  const std::vector<Row> rows = {
      {"baby", "person", "baby", {0, 0, 120, 124}, {"front", "side"}},
      {"baker-rig", "person", "adult", {0, -40, 200, 444}, all},
      {"citizen-rig", "person", "adult", {0, 0, 200, 404}, all},
      {"doctor-rig", "person", "adult", {0, 0, 200, 404}, all},
      {"dog-rig", "animal", "", {0, 0, 300, 200}, side},
      {"farmer-rig", "person", "adult", {0, 0, 200, 404}, all},
      {"fisherman-rig", "person", "old", {0, 0, 200, 388}, all},
      {"greek-woman-rig", "person", "adult", {0, 0, 200, 404}, all},
      {"helot-rig", "person", "adult", {0, 0, 200, 404}, all},
      {"hoplite-rig", "person", "adult", {0, -40, 200, 444}, all},
      {"horse-rig", "animal", "", {0, 0, 420, 360}, side},
      {"kid-a", "person", "child", {0, 0, 200, 334}, all},
      {"kid-b", "person", "child", {0, 0, 200, 334}, all},
      {"mayor-rig", "person", "adult", {0, -40, 200, 444}, all},
      {"old-man", "person", "old", {0, 0, 200, 388}, all},
      {"ox-rig", "animal", "", {0, 0, 420, 300}, side},
      {"parent-rig", "person", "adult", {0, 0, 200, 404}, all},
      {"persian-rig", "person", "adult", {0, 0, 200, 404}, all},
      {"pupil-a", "person", "child", {0, 0, 200, 334}, all},
      {"pupil-b", "person", "child", {0, 0, 200, 334}, all},
      {"spartan-boy", "person", "child", {0, 0, 200, 334}, all},
      {"teacher-rig", "person", "adult", {0, 0, 200, 404}, all},
      {"townsman", "person", "adult", {0, 0, 200, 404}, all},
      {"townswoman", "person", "adult", {0, 0, 200, 404}, all},
  };
  const auto& library = sl::drawingLibrary();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const auto found = library.find(r.name);
    // Fatal, because the next line reads through the iterator.
    ASSERT_NE(found, library.end());
    const sl::Drawing& d = found->second;
    EXPECT_EQ(d.rig, r.rig);
    // The age is compared only where the row gives one, so the animals' empty string means "not
    // checked" in this loop.
    if (*r.age) {
      EXPECT_EQ(d.age, r.age);
    }
    EXPECT_EQ(std::vector<double>({d.boxX, d.boxY, d.boxWidth, d.boxHeight}), std::vector<double>(r.box, r.box + 4));
    std::vector<std::string> views;
    for (const auto& [view, v] : d.views) {
      views.push_back(view);
      EXPECT_FALSE(v.parts.empty()) << view;
      EXPECT_FALSE(v.joints.empty()) << view;
    }
    EXPECT_EQ(views, r.views);
    std::vector<std::string> ports;
    for (const auto& [port, at] : d.ports) ports.push_back(port);
    // The expected ports depend on the kind of figure: animals, the baby, and everybody else. Each
    // list is in alphabetical order, and since whole lists are compared an extra port fails as
    // well as a lost one.
    const std::vector<std::string> want = std::string(r.rig) == "animal" ? std::vector<std::string>{"back", "head", "neck"}
                                          : std::string(r.name) == "baby" ? std::vector<std::string>{"grip", "head"}
                                                                           : std::vector<std::string>{"feet", "hand.R", "head"};
    EXPECT_EQ(ports, want);
  }
  // With the one figure of our own: 22 people (14 adults, 5 children, 2 old,
  // a baby) and 3 animals; the animals carry no age.
  std::map<std::string, int> ages;
  int animals = 0;
  for (const auto& [name, d] : library) {
    // Counts the entire library and not just the 24 rows above. Since the whole map is compared
    // below, an age word outside the four expected ones fails too.
    if (d.rig == "person") ++ages[d.age];
    if (d.rig == "animal") ++animals;
  }
  EXPECT_EQ(ages, (std::map<std::string, int>{{"adult", 14}, {"baby", 1}, {"child", 5}, {"old", 2}}));
  EXPECT_EQ(animals, 3);
}

// The counter is passed by reference, so it carries on through children and back to the next
// sibling. If A holds B and C and is followed by D, the indices are A 0, B 1, C 2, D 3.
void expectDepthFirst(const std::vector<sl::DPart>& parts, int& next, const std::string& where) {
  for (const sl::DPart& p : parts) {
    EXPECT_EQ(p.index, next) << where << " " << p.name;
    ++next;
    expectDepthFirst(p.children, next, where);
  }
}

TEST(DrawingLibrary, PartsAreNumberedDepthFirstFromZero) {
  int nested = 0;
  for (const auto& [name, d] : sl::drawingLibrary()) {
    // Numbering restarts for each drawing, so an index identifies a part only within its own
    // drawing.
    int next = 0;
    expectDepthFirst(d.parts, next, name);
    for (const sl::DPart& p : d.parts) nested += !p.children.empty();
  }
  // In a library of flat drawings, depth-first order would be the same as plain order and the test
  // would show nothing about nesting.
  EXPECT_GT(nested, 0) << "no drawing has nested parts to number";
}

TEST(DrawingLibrary, LookupIsExactAndAFilmsOwnDrawingComesFirst) {
  const auto& library = sl::drawingLibrary();
  EXPECT_TRUE(library.count("tree"));
  EXPECT_FALSE(library.count("Tree"));
  EXPECT_FALSE(library.count("tree "));
  EXPECT_TRUE(library.at("person").rig.empty()) << "person is a plain drawing";

  std::map<std::string, sl::Drawing> own;
  // Compares addresses: with nothing of the film's own, the lookup must return the library's entry
  // itself and not a copy.
  EXPECT_EQ(sl::findDrawing(own, "tree"), &library.at("tree"));
  EXPECT_EQ(sl::findDrawing(own, "Tree"), nullptr);
  // The subscript creates an otherwise empty drawing, and having that name is enough to come
  // before the library's.
  own["tree"].about = "the film's own";
  ASSERT_NE(sl::findDrawing(own, "tree"), nullptr);
  EXPECT_EQ(sl::findDrawing(own, "tree")->about, "the film's own");

  sl::Json film;
  std::string error;
  ASSERT_TRUE(sl::parseJson(R"({"format": "storyloom/1", "meta": {},
      "drawings": {"tree": {"about": "a stick", "box": [0, 0, 10, 100], "parts": [{"rect": [0, 0, 10, 100]}]}},
      "layers": [{"id": "t", "draw": "tree", "at": [500, 500]}, {"id": "u", "draw": "Tree", "at": [700, 500]}]})",
                            film, error))
      << error;
  const auto w = sl::buildWorld(film, "/no/such/folder/film.json", "");
  // The same rule for a whole film: its own "tree" is kept although the library has one, and the
  // capital "Tree" is neither found nor added.
  EXPECT_EQ(w->drawings.at("tree").about, "a stick");
  EXPECT_EQ(w->drawings.count("Tree"), 0u);
  // The entire list is compared, so this is the only error allowed. Layers are numbered from 0 in
  // the message, which makes "u", the second one, layer 1.
  EXPECT_EQ(w->errors, std::vector<std::string>{
                           R"(layer 1 "u": there's no drawing "Tree" (define it under "drawings" or use a library name))"});
}

TEST(DrawingLibrary, EightThreadsAtOnceGetOneMapParsedOnce) {
  // Each thread writes only its own slot, so the vector needs no lock, and the joins below come
  // before any slot is read.
  std::vector<const std::map<std::string, sl::Drawing>*> seen(8, nullptr);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&seen, i] { seen[i] = &sl::drawingLibrary(); });
  for (std::thread& t : threads) t.join();
  // Equal addresses mean that all the threads got the same map object, not maps with equal
  // contents.
  for (const auto* map : seen) EXPECT_EQ(map, seen[0]);
  EXPECT_EQ(sl::builtinDrawingParseRuns(), 1);
  EXPECT_EQ(seen[0]->size(), sl::parseBuiltinDrawings().size());
  // The map has as many entries as the table has rows, so none was dropped for an error or merged
  // with another of the same name.
  EXPECT_EQ(seen[0]->size(), sl::builtinDrawingTexts().count);
}

TEST(DrawingLibrary, AFilmDrawsALayerFlowMarksAndFillDotsFromTheLibrary) {
  sl::Json film;
  std::string error;
  ASSERT_TRUE(sl::parseJson(R"({"format": "storyloom/1", "meta": {"size": [1920, 1080], "duration": 4},
      "kit": "flat-infographic",
      "layers": [{"id": "home", "draw": "house", "at": [400, 600], "size": 300},
                 {"id": "heat", "draw": "heat-pump", "at": [1200, 600], "size": 300},
                 {"id": "crowd", "component": "fill-dots", "at": [900, 200]}],
      "model": {"links": [{"id": "pipe", "from": "heat.hot", "to": "home.door", "kind": "pipe"}],
                "flows": [{"id": "warmth", "along": ["pipe"], "marks": "drop"}]}})",
                            film, error))
      << error;
  // The film has no "drawings" of its own, so everything it draws has to come from the library.
  const auto w = sl::buildWorld(film, "/no/such/folder/film.json", "");
  EXPECT_EQ(w->errors, std::vector<std::string>{});
  // The layers name the first two and the flow's marks name "drop". Nothing in the text names
  // "person": it is there for the fill-dots layer.
  for (const char* name : {"house", "heat-pump", "drop", "person"}) {
    ASSERT_TRUE(w->drawings.count(name)) << name;
    EXPECT_FALSE(w->drawings.at(name).parts.empty()) << name;
    // The parts keep the library's numbering, which starts at 0 in each drawing.
    EXPECT_EQ(w->drawings.at(name).parts.front().index, 0) << name;
  }
  // Fatal, so that the next line does not index an empty list.
  ASSERT_EQ(w->flows.size(), 1u);
  EXPECT_EQ(w->flows[0].marksDrawing, "drop");
}

}  // namespace

namespace {

// A film that defines every drawing it names, "fill-dots" included, never
// builds the library. (ctest runs each case in a process of its own.)
TEST(DrawingLibrary, AFilmDefiningItsDrawingsNeverBuildsTheLibrary) {
  // The count belongs to the process and other tests here build the library. Once one of them has
  // run, a count of 0 can no longer be expected, so the test steps aside instead of failing.
  if (sl::builtinDrawingParseRuns() != 0) GTEST_SKIP() << "the library was built earlier in this process";
  sl::Json film;
  std::string error;
  ASSERT_TRUE(sl::parseJson(R"({"format": "storyloom/1", "meta": {},
      "drawings": {"person": {"box": [0, 0, 10, 30], "parts": [{"rect": [0, 0, 10, 30]}]},
                   "hut": {"box": [0, 0, 10, 10], "parts": [{"rect": [0, 0, 10, 10]}]}},
      "layers": [{"id": "h", "draw": "hut", "at": [500, 500]},
                 {"id": "dots", "component": "fill-dots", "at": [900, 200]}]})",
                            film, error))
      << error;
  // The film defines "person" only because its fill-dots layer draws it. Without that entry the
  // name would have to be looked up in the library, and the count below would no longer be 0.
  const auto w = sl::buildWorld(film, "/no/such/folder/film.json", "");
  EXPECT_EQ(w->errors, std::vector<std::string>{});
  // The height of 30 comes from the film's own box, which shows that its definition was used.
  EXPECT_EQ(w->drawings.at("person").boxHeight, 30);
  EXPECT_EQ(sl::builtinDrawingParseRuns(), 0);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
