// The drawing reader: the top level's problems as a table, rigged views,
// drive resolution between named parts, and depth-first numbering.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "film/document/drawing_read.h"
#include "film/document/part_numbers.h"
#include "json_text.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using filmtest::parsed;

struct Read {
  bool ok = false;
  sl::Drawing drawing;
  std::vector<std::string> problems;
  std::vector<std::string> warnings;
};

Read read(const std::string& text) {
  Read r;
  r.ok = sl::readDrawingEntry("d", parsed(text), r.drawing, r.problems, &r.warnings);
  return r;
}

const sl::DPart* findPart(const std::vector<sl::DPart>& parts, const std::string& name) {
  for (const sl::DPart& p : parts) {
    if (p.name == name) return &p;
    if (const sl::DPart* c = findPart(p.children, name)) return c;
  }
  return nullptr;
}

TEST(DrawingRead, TopLevelProblems) {
  const struct {
    const char* json;
    std::vector<std::string> problems;
  } cases[] = {
      {R"({"box": [0, 0, 10, 10], "parts": []})", {}},
      {R"([1, 2])", {"drawing \"d\" must be an object"}},
      {R"({"parts": []})", {"drawing \"d\": needs a \"box\": [x, y, w, h] (its own units)"}},
      {R"({"box": [0, 0, 100], "parts": []})", {"drawing \"d\": box must be [x, y, w, h]"}},
      {R"({"box": [0, 0, 10, 10]})", {"drawing \"d\": needs \"parts\""}},
      // With "views" and no rig: nothing read, nothing said.
      {R"({"box": [0, 0, 10, 10], "views": {"front": {}}})", {}},
      // "parts" of another kind is ignored without a problem.
      {R"({"box": [0, 0, 10, 10], "parts": 5})", {}},
      {R"({"box": [0, 0, 10, 10], "parts": [], "ports": {"a": [1, 2], "b": [1], "c": ["x", 2]}})",
       {"drawing \"d\": port \"b\" must be [x, y]", "drawing \"d\": port \"c\" must be [x, y]"}},
      {R"({"box": [0, 0, 10, 10], "parts": [], "rig": "robot", "joints": {}})",
       {"drawing \"d\": rig \"robot\" (use person or animal)"}},
      {R"({"box": [0, 0, 10, 10], "parts": [], "rig": "person"})",
       {"drawing \"d\": a rigged figure needs \"parts\" + \"joints\" or \"views\""}},
      {R"({"box": [0, 0, 10, 10], "rig": "person", "views": {"Front": {"parts": []}}})",
       {"drawing \"d\": view \"Front\" (use front, three-quarter, side, back)",
        "drawing \"d\": a rigged figure needs \"parts\" + \"joints\" or \"views\""}},
      {R"({"box": [0, 0, 10, 10], "rig": "animal", "parts": [{"name": "a"}], "joints": {"hip": [1, 2], "knee": 3}})",
       {"drawing \"d\": joint \"knee\" must be [x, y]"}},
      {R"({"box": [0, 0, 10, 10], "parts": [{"name": "p", "rect": [1]}]})",
       {"drawing \"d\" part \"p\": rect needs [x, y, w, h]"}},
      {R"({"box": [0, 0, 10, 10], "rig": "person", "views": {"side": {"parts": [{"name": "p", "k": 1}]}}})",
       {"drawing \"d\" view side part \"p\": unknown key \"k\""}},
      {R"({"box": [0, 0, 10, 10], "rig": "person", "views": {"side": {"faces": {"smile": [{"name": "m", "k": 1}]}}}})",
       {"drawing \"d\" side face \"smile\" part \"m\": unknown key \"k\""}},
      {R"({"box": [0, 0, 10, 10], "rig": "person", "parts": [], "joints": {}, "faces": {"o": [{"name": "m", "k": 1}]}})",
       {"drawing \"d\" face \"o\" part \"m\": unknown key \"k\""}},
      // A stock person; its own "box" replaces the generated one.
      {R"({"box": [0, 0, 10, 10], "figure": {}})", {}},
      {R"({"figure": {}, "parts": [{"name": "p", "k": 1}]})", {"drawing \"d\" part \"p\": unknown key \"k\""}},
  };
  for (const auto& c : cases) {
    const Read r = read(c.json);
    EXPECT_EQ(r.problems, c.problems) << c.json;
    EXPECT_EQ(r.ok, c.problems.empty()) << c.json;
  }
}

// Members of the wrong kind and numbers of any size are no problem: each
// keeps its default (or counts as 0 in a list of numbers), or is taken as
// written, and the warnings say what was passed over.
TEST(DrawingRead, WrongKindsKeepTheirDefaults) {
  using Check = bool (*)(const sl::Drawing&);
  const struct {
    const char* json;
    std::vector<std::string> warnings;
    Check kept;
  } cases[] = {
      {R"({"box": [0, "0", 10, 1e7], "parts": []})",
       {"drawing \"d\" box[1]: should be a number, not text (taken as 0)"},
       [](const sl::Drawing& d) { return d.boxY == 0 && d.boxHeight == 1e7; }},
      {R"({"box": [0, 0, 10, 10], "parts": [], "about": 1, "rig": false, "age": []})",
       {"drawing \"d\" about: should be text in quotes, not a number (ignored)",
        "drawing \"d\" rig: should be text in quotes, not true/false (ignored)",
        "drawing \"d\" age: should be text in quotes, not a list (ignored)"},
       [](const sl::Drawing& d) { return d.about.empty() && d.rig.empty() && d.age == "adult"; }},
      {R"({"box": [0, 0, 10, 10], "parts": [], "ports": [[1, 2]], "tags": "people"})",
       {"drawing \"d\" ports: should be an object, not a list (ignored)",
        "drawing \"d\" tags: should be a list of texts, not text (ignored)"},
       [](const sl::Drawing& d) { return d.ports.empty() && d.tags.empty(); }},
      {R"({"box": [0, 0, 10, 10], "parts": [], "tags": ["a", 2, "b"]})",
       {"drawing \"d\" tags[1]: should be text, not a number (ignored)"},
       [](const sl::Drawing& d) { return d.tags == std::vector<std::string>{"a", "b"}; }},
      // "joints" of another kind still makes the front view, without joints.
      {R"({"box": [0, 0, 10, 10], "parts": [], "rig": "person", "joints": [1, 2]})",
       {"drawing \"d\" joints: should be an object, not a list (ignored)"},
       [](const sl::Drawing& d) { return d.views.count("front") && d.views.at("front").joints.empty(); }},
      {R"({"box": [0, 0, 10, 10], "parts": [], "rig": "person", "joints": {}, "faces": [], "views": 3})",
       {"drawing \"d\" faces: should be an object, not a list (ignored)",
        "drawing \"d\" views: should be an object, not a number (ignored)"},
       [](const sl::Drawing& d) { return d.views.size() == 1 && d.views.at("front").faces.empty(); }},
      // A face that is no list is an empty one, without a word.
      {R"({"box": [0, 0, 10, 10], "parts": [], "rig": "person", "joints": {}, "faces": {"blink": {}}})", {},
       [](const sl::Drawing& d) { return d.views.at("front").faces.at("blink").empty(); }},
      // A view of another kind is an empty view; "parts" of another kind in
      // a view is an empty list, without a word.
      {R"({"box": [0, 0, 10, 10], "rig": "person", "views": {"side": [], "front": {"parts": {}}}})",
       {"drawing \"d\" view side: should be an object {\"parts\": [...], ...}, not a list (an empty view)"},
       [](const sl::Drawing& d) { return d.views.size() == 2 && d.views.at("side").parts.empty(); }},
      {R"({"box": [0, 0, 10, 10], "rig": "person", "views": {"side": {"parts": [], "face": [1, 2]}}})",
       {"drawing \"d\" view side.face: should be [x, y, width] or [x, y, width, scale], not a list (ignored)"},
       [](const sl::Drawing& d) { return d.views.at("side").faceX == 0 && d.views.at("side").faceScale == 1; }},
      {R"({"box": [0, 0, 10, 10], "rig": "person", "views": {"side": {"parts": [], "face": [1, "2", 3, 1e9, 7]}}})",
       {"drawing \"d\" view side.face[1]: should be a number, not text (taken as 0)"},
       [](const sl::Drawing& d) { return d.views.at("side").faceY == 0 && d.views.at("side").faceScale == 1e9; }},
      {R"({"box": [0, 0, 10, 10], "rig": "person", "views": {"side": {"parts": [], "faces": {"o": 1}}}})", {},
       [](const sl::Drawing& d) { return d.views.at("side").faces.empty(); }},
      // Part numbers are taken as written, however large.
      {R"({"box": [0, 0, 10, 10], "parts": [{"name": "p", "opacity": 2, "circle": [0, 0, 1e300]}]})", {},
       [](const sl::Drawing& d) { return d.parts.at(0).opacity == 2 && d.parts.at(0).path; }},
  };
  for (const auto& c : cases) {
    const Read r = read(c.json);
    EXPECT_TRUE(r.problems.empty()) << c.json << ": " << r.problems.front();
    EXPECT_TRUE(r.ok) << c.json;
    EXPECT_EQ(r.warnings, c.warnings) << c.json;
    EXPECT_TRUE(c.kept(r.drawing)) << c.json;
  }
}

TEST(DrawingRead, FillsTheDrawing) {
  const Read r = read(R"({"about": "a cart", "box": [1, 2, 30, 40], "age": "old", "tags": ["a", "b"],
                          "ports": {"hitch": [5, 6, 7]}, "parts": [{"name": "wheel", "circle": [0, 0, 4]}]})");
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.drawing.name, "d");
  EXPECT_EQ(r.drawing.about, "a cart");
  EXPECT_EQ(r.drawing.boxX, 1);
  EXPECT_EQ(r.drawing.boxHeight, 40);
  EXPECT_EQ(r.drawing.age, "old");
  EXPECT_EQ(r.drawing.tags, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(r.drawing.ports.at("hitch").y, 6);
  ASSERT_EQ(r.drawing.parts.size(), 1u);
  EXPECT_TRUE(r.drawing.parts[0].path);
  // A plain drawing ignores views, joints and faces; a box wrong keeps the default.
  const Read plain = read(R"({"box": [0, 0, 1], "parts": [], "views": {"side": {}}, "joints": {"a": [1, 1]}})");
  EXPECT_TRUE(plain.drawing.views.empty());
  EXPECT_EQ(plain.drawing.boxWidth, 100);
  EXPECT_EQ(plain.drawing.age, "adult");
}

TEST(DrawingRead, RiggedViews) {
  const Read r = read(R"({"box": [0, 0, 10, 10], "rig": "person",
      "parts": [{"name": "body"}], "joints": {"neck": [0, -5]},
      "faces": {"smile": [{"name": "mouth"}]},
      "views": {"side": {"parts": [{"name": "profile"}], "joints": {"neck": [1, -5]}, "face": [1, 2, 3, 4, 5],
                         "faces": {"smile": [{"name": "m1"}, {"name": "m2"}], "skip": 3}},
                "back": {"parts": [{"name": "hair"}], "face": [9, 9]}}})");
  EXPECT_TRUE(r.ok) << (r.problems.empty() ? "" : r.problems[0]);
  ASSERT_EQ(r.drawing.views.size(), 3u);
  const sl::DrawingView& front = r.drawing.views.at("front");
  ASSERT_EQ(front.parts.size(), 1u);
  EXPECT_EQ(front.parts[0].name, "body");
  EXPECT_EQ(front.joints.at("neck").y, -5);
  EXPECT_EQ(front.faces.at("smile").at(0).name, "mouth");
  const sl::DrawingView& side = r.drawing.views.at("side");
  EXPECT_EQ(side.parts.at(0).name, "profile");
  EXPECT_EQ(side.joints.at("neck").x, 1);
  EXPECT_EQ(side.faceX, 1);
  EXPECT_EQ(side.faceScale, 4);
  EXPECT_EQ(side.faces.at("smile").size(), 2u);
  EXPECT_EQ(side.faces.count("skip"), 0u);
  // A "face" of two numbers is not read.
  EXPECT_EQ(r.drawing.views.at("back").faceX, 0);
  // Parts inside views keep no number.
  EXPECT_EQ(side.parts[0].index, -1);
  EXPECT_EQ(r.drawing.parts[0].index, 0);

  // Without top-level parts the drawing's parts are the front view's, or
  // the first view's in name order.
  const Read viewsOnly = read(R"({"box": [0, 0, 10, 10], "rig": "animal",
      "views": {"side": {"parts": [{"name": "s"}]}, "front": {"parts": [{"name": "f"}]}}})");
  EXPECT_EQ(viewsOnly.drawing.parts.at(0).name, "f");
  const Read noFront = read(R"({"box": [0, 0, 10, 10], "rig": "animal",
      "views": {"side": {"parts": [{"name": "s"}]}, "back": {"parts": [{"name": "b"}]}}})");
  EXPECT_EQ(noFront.drawing.parts.at(0).name, "b");
  // A "front" in "views" replaces the front made from the top level.
  const Read both = read(R"({"box": [0, 0, 10, 10], "rig": "person", "parts": [{"name": "top"}], "joints": {"a": [1, 1]},
      "views": {"front": {"parts": [{"name": "own"}]}}})");
  EXPECT_EQ(both.drawing.views.at("front").parts.at(0).name, "own");
  EXPECT_TRUE(both.drawing.views.at("front").joints.empty());
  EXPECT_EQ(both.drawing.parts.at(0).name, "top");
}

TEST(DrawingRead, DrivesResolveByFullAndShortName) {
  const Read r = read(R"({"box": [0, 0, 10, 10], "parts": [
      {"name": "wheel", "parts": [{"name": "gear", "gear": [0, 0, 10, 10], "spin": 2}]},
      {"name": "arm", "parts": [{"name": "gear", "gear": [0, 0, 10, 10], "spin": 5}]},
      {"name": "short", "drive": "gear"},
      {"name": "full", "drive": "wheel/gear"}]})");
  EXPECT_TRUE(r.ok);
  // "gear" names the later part in depth-first order; the full name the first.
  EXPECT_EQ(findPart(r.drawing.parts, "short")->spin, 5);
  EXPECT_EQ(findPart(r.drawing.parts, "full")->spin, 2);
}

TEST(DrawingRead, MeshingGearsTurnAgainstEachOther) {
  const Read r = read(R"({"box": [0, 0, 10, 10], "parts": [
      {"name": "driver", "gear": [0, 0, 10, 10], "spin": 2},
      {"name": "big", "gear": [30, 0, 20, 20], "drive": "driver"},
      {"name": "geared", "gear": [0, 40, 10, 10], "drive": "driver", "ratio": 3},
      {"name": "arm", "drive": "driver"},
      {"name": "pinned", "drive": "driver", "pivot": [4, 4]}]})");
  EXPECT_TRUE(r.ok);
  const sl::DPart* big = findPart(r.drawing.parts, "big");
  EXPECT_DOUBLE_EQ(big->spin, -0.5 * 2);
  // The phase lines a tooth of the driven gear up with a gap of the driver.
  const double a = std::atan2(0, 30);
  EXPECT_NEAR(big->spinPhase, (M_PI / 20 + a + M_PI + 10 * a / 20) * 180 / M_PI, 1e-9);
  // A ratio wins over meshing.
  EXPECT_DOUBLE_EQ(findPart(r.drawing.parts, "geared")->spin, 6);
  EXPECT_DOUBLE_EQ(findPart(r.drawing.parts, "geared")->spinPhase, 0);
  // A driven part without teeth turns about its driver's pivot, unless it has its own.
  EXPECT_EQ(findPart(r.drawing.parts, "arm")->pivot.x, 0);
  EXPECT_EQ(findPart(r.drawing.parts, "arm")->spin, 2);
  EXPECT_EQ(findPart(r.drawing.parts, "pinned")->pivot.x, 4);
  const Read pivoted = read(R"({"box": [0, 0, 10, 10], "parts": [
      {"name": "d", "spin": 1, "pivot": [7, 8]}, {"name": "p", "drive": "d"}]})");
  EXPECT_EQ(findPart(pivoted.drawing.parts, "p")->pivot.y, 8);
}

TEST(DrawingRead, DriveChainsAndCircles) {
  // A -> B -> A: each takes the other as it stands, without a problem.
  const Read loop = read(R"({"box": [0, 0, 10, 10], "parts": [
      {"name": "A", "drive": "B", "spin": 3}, {"name": "B", "drive": "A", "spin": 4}]})");
  EXPECT_TRUE(loop.ok);
  EXPECT_TRUE(loop.problems.empty());
  const Read self = read(R"({"box": [0, 0, 10, 10], "parts": [{"name": "A", "drive": "A", "spin": 3}]})");
  EXPECT_EQ(self.problems, std::vector<std::string>{"drawing \"d\" part \"A\": drive: no part \"A\""});
  EXPECT_EQ(self.drawing.parts[0].spin, 3);
  const Read none = read(R"({"box": [0, 0, 10, 10], "parts": [{"name": "A", "drive": "ghost"}]})");
  EXPECT_EQ(none.problems, std::vector<std::string>{"drawing \"d\" part \"A\": drive: no part \"ghost\""});
  // A chain of 23 parts, each driving the next: past depth 20 it is taken for a circle.
  std::string parts;
  for (int i = 0; i < 23; ++i) {
    parts += std::string(i ? "," : "") + "{\"name\": \"p" + std::to_string(i) + "\"";
    if (i < 22) parts += ", \"drive\": \"p" + std::to_string(i + 1) + "\"";
    parts += ", \"spin\": 1}";
  }
  const Read chain = read("{\"box\": [0, 0, 1, 1], \"parts\": [" + parts + "]}");
  EXPECT_EQ(chain.problems, std::vector<std::string>{"drawing \"d\": drives go round in a circle at \"p21\""});
}

TEST(DrawingRead, PartsAreNumberedDepthFirst) {
  const Read r = read(R"({"box": [0, 0, 10, 10], "parts": [
      {"name": "A", "parts": [{"name": "A1"}, {"name": "A2"}]}, {"name": "B"}]})");
  EXPECT_EQ(findPart(r.drawing.parts, "A")->index, 0);
  EXPECT_EQ(findPart(r.drawing.parts, "A/A1")->index, 1);
  EXPECT_EQ(findPart(r.drawing.parts, "A/A2")->index, 2);
  EXPECT_EQ(findPart(r.drawing.parts, "B")->index, 3);
  // readDrawing alone leaves them unnumbered; numberParts goes on from the counter.
  sl::Drawing d;
  std::vector<std::string> problems;
  sl::readDrawing("d", parsed(R"({"box": [0, 0, 1, 1], "parts": [{"parts": [{}]}]})"), d, problems);
  EXPECT_EQ(d.parts[0].index, -1);
  int counter = 5;
  sl::numberParts(d.parts, counter);
  EXPECT_EQ(d.parts[0].children[0].index, 6);
  EXPECT_EQ(counter, 7);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
