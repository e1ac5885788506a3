// The part reader: one table of part objects with the fields they must give
// and the problems they must report, then the shapes' geometry, children's
// names and the transform.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "film/document/part_paint.h"
#include "json_text.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using filmtest::parsed;

struct Read {
  sl::DPart part;
  std::vector<std::string> problems;
};

Read read(const std::string& text, const std::string& prefix = "") {
  Read r;
  sl::readPartPaint(parsed(text), r.part, prefix, "drawing \"d\"", r.problems);
  return r;
}

int verbCount(const sl::DPart& p, sl::PathVerb v) {
  int n = 0;
  if (p.path)
    for (sl::PathVerb x : p.path->verbs) n += x == v;
  return n;
}

// Each row: a part object, what a field holds afterwards, and the one problem
// it reports ("" for none).
struct Case {
  const char* json;
  const char* field;
  double (*get)(const sl::DPart&);
  double want;
  const char* problem;
};

double drawPace(const sl::DPart& p) { return p.draw ? p.draw->pace : -1; }
double drawFill(const sl::DPart& p) { return p.draw ? p.draw->fill : -9; }
double drawPressure(const sl::DPart& p) { return p.draw ? p.draw->pressure : -1; }

TEST(PartPaint, FieldsFromTheirKeys) {
  const Case cases[] = {
      {R"({"tilt": 3})", "tilt above its range keeps 0", [](const sl::DPart& p) { return p.tilt; }, 0,
       "drawing \"d\" part \"\" tilt: 3 is out of range (0 to 1)"},
      {R"({"tilt": -1})", "tilt below its range keeps 0", [](const sl::DPart& p) { return p.tilt; }, 0,
       "drawing \"d\" part \"\" tilt: -1 is out of range (0 to 1)"},
      {R"({"weight": "heavy"})", "weight not a number", [](const sl::DPart& p) { return p.weight; }, 1,
       "drawing \"d\" part \"\" weight: should be a number, not text"},
      {R"({"thick": -4})", "thick never below 0", [](const sl::DPart& p) { return p.thick; }, 0,
       "drawing \"d\" part \"\" thick: -4 is out of range (0 to 1e+06)"},
      {R"({"ratio": "x"})", "ratio present, not a number", [](const sl::DPart& p) { return p.ratio; }, 1,
       "drawing \"d\" part \"\" ratio: should be a number, not text"},
      {R"({"ratio": 2.5})", "has ratio", [](const sl::DPart& p) { return double(p.hasRatio); }, 1, ""},
      {R"({"marks": {"amount": 0.5}})", "marks object amount", [](const sl::DPart& p) { return p.marksAmount; }, 0.5,
       ""},
      {R"({"marks": {"amount": 0.5}})", "marks object kind leaves",
       [](const sl::DPart& p) { return double(p.marks == "leaves"); }, 1, ""},
      {R"({"name": "n", "marks": "fur"})", "marks cleared", [](const sl::DPart& p) { return double(p.marks.empty()); },
       1,
       "drawing \"d\" part \"n\": marks \"fur\" (use leaves, bark, hatch, stipple, moss, grass, grain, stone, rivets, "
       "tiles, brick, none)"},
      {R"({"hatch": false})", "hatch off", [](const sl::DPart& p) { return double(p.hatch); }, 0, ""},
      {R"({"hatch": {}})", "hatch object counts as true", [](const sl::DPart& p) { return double(p.hatch); }, 1, ""},
      {R"({"drawOn": {"pace": 0}})", "pace at least 0.05", drawPace, 0.05, ""},
      {R"({"drawOn": {"pace": 2, "speed": 0.5}})", "speed wins", drawPace, 0.5, ""},
      {R"({"drawOn": {"speed": 0.01}})", "speed at least 0.05", drawPace, 0.05, ""},
      {R"({"drawOn": {"direction": "reverse"}})", "direction reverse",
       [](const sl::DPart& p) { return double(p.draw && p.draw->reverse); }, 1, ""},
      {R"({"drawOn": {"order": 3}})", "order given",
       [](const sl::DPart& p) { return p.draw && p.draw->orderGiven ? p.draw->order : -1; }, 3, ""},
      {R"({"drawOn": {"construction": false}})", "construction 0",
       [](const sl::DPart& p) { return p.draw ? p.draw->construction : -9.0; }, 0, ""},
      {R"({"drawOn": {"fill": "solid"}})", "drawOn fill", drawFill, 2, ""},
      {R"({"name": "n", "drawOn": {"fill": "paint"}})", "drawOn fill unknown", drawFill, -1,
       "drawing \"d\" part \"n\": drawOn.fill \"paint\" (use none, surface, solid, hatch or scribble)"},
      {R"({"hatch": {"pressure": 3}})", "hatch pressure above 1 keeps the default", drawPressure, 0.65,
       "drawing \"d\" part \"\" hatch.pressure: 3 is out of range (0 to 1)"},
      {R"({"hatch": {"pressure": 0.01}})", "hatch pressure at least 0.05", drawPressure, 0.05, ""},
      {R"({"hatch": {"pressure": 0.5}})", "hatch fill style", drawFill, 3, ""},
      {R"({"hatch": {}, "scribble": true})", "scribble after hatch", drawFill, 4, ""},
      {R"({"scribble": {}})", "scribble pressure default", drawPressure, 0.8, ""},
      {R"({"hatch": {"spacing": -2}})", "spacing never below 0",
       [](const sl::DPart& p) { return p.draw ? p.draw->spacing : -1; }, 0,
       "drawing \"d\" part \"\" hatch.spacing: -2 is out of range (0 to 1e+06)"},
      {R"({"scribble": false})", "no draw-on for scribble false",
       [](const sl::DPart& p) { return double(p.draw == nullptr); }, 1, ""},
      {R"({"section": {"eye": 2}, "eye": 5})", "eye replaces the section's", [](const sl::DPart& p) { return p.eye; },
       5, ""},
      {R"({"section": {"eye": 2}})", "section object", [](const sl::DPart& p) { return double(p.section); }, 1, ""},
      {R"({"section": 4})", "section of another kind", [](const sl::DPart& p) { return double(p.section); }, 0,
       "drawing \"d\" part \"\" section: should be true, false or an object, not a number"},
      {R"({"fill": 5})", "fill not a text keeps body", [](const sl::DPart& p) { return double(p.fill == "body"); }, 1,
       "drawing \"d\" part \"\" fill: should be text in quotes, not a number"},
      {R"({"gear": [0, 0, 40, 2]})", "gear teeth at least 4", [](const sl::DPart& p) { return double(p.teeth); }, 4,
       "drawing \"d\" part \"\" gear[3]: 2 is out of range (4 to 200)"},
      {R"({"gear": [0, 0, 40, 500]})", "gear teeth at most 200", [](const sl::DPart& p) { return double(p.teeth); },
       200, "drawing \"d\" part \"\" gear[3]: 500 is out of range (4 to 200)"},
      {R"({"gear": [0, 0, 40, 1e12]})", "gear teeth past 32 bits", [](const sl::DPart& p) { return double(p.teeth); },
       4, "drawing \"d\" part \"\" gear[3]: 1e+12 is out of range (4 to 200)"},
      {R"({"gear": [0, 0, 0.2, 12]})", "gear radius at least 1", [](const sl::DPart& p) { return p.gearRadius; }, 1,
       ""},
      {R"({"gear": [0, 0, 40]})", "gear of three numbers draws nothing",
       [](const sl::DPart& p) { return double(p.path == nullptr); }, 1,
       "drawing \"d\" part \"\": gear needs [cx, cy, r, teeth]"},
      {R"({"gear": [5, 6, 40, 12]})", "gear pivot is its centre", [](const sl::DPart& p) { return p.pivot.y; }, 6, ""},
      {R"({"gear": [5, 6, 40, 12], "pivot": "x"})", "a pivot member keeps the gear's off",
       [](const sl::DPart& p) { return p.pivot.y; }, 0,
       "drawing \"d\" part \"\" pivot: should be [x, y] of numbers, not text"},
      {R"({"lantern": [0, 0, 10, 8]})", "lantern depth", [](const sl::DPart& p) { return p.wheelDepth; }, 12, ""},
      {R"({"lantern": [0, 0, 10, 8]})", "lantern has two rims",
       [](const sl::DPart& p) { return double(verbCount(p, sl::PathVerb::Move)); }, 2, ""},
      {R"({"lantern": [0, 0, 10, 8, 30]})", "lantern depth given", [](const sl::DPart& p) { return p.wheelDepth; }, 30,
       ""},
      {R"({"crown": [0, 0, 10, 100]})", "crown bars at most 60", [](const sl::DPart& p) { return double(p.teeth); }, 60,
       "drawing \"d\" part \"\" crown[3]: 100 is out of range (3 to 60)"},
      {R"({"crown": [0, 0, 10, 12]})", "crown depth", [](const sl::DPart& p) { return p.wheelDepth; }, 2.5, ""},
      {R"({"crown": [0, 0, 10, 3]})", "crown kind", [](const sl::DPart& p) { return double(p.wheelKind); }, 2, ""},
      {R"({"lantern": 3, "crown": [0, 0, 10, 8]})", "a lantern not an array is not replaced by the crown",
       [](const sl::DPart& p) { return double(p.wheelKind); }, 0,
       "drawing \"d\" part \"\": lantern needs [cx, cy, r, bars] or [cx, cy, r, bars, depth]"},
      {R"({"points": [[0, 0], [10, 0], [10, 10]]})", "open points without fill: fill none",
       [](const sl::DPart& p) { return double(p.fill == "none"); }, 1, ""},
      {R"({"points": [[0, 0], [10, 0], [10, 10]], "closed": true})", "closed points keep fill body",
       [](const sl::DPart& p) { return double(p.fill == "body" && verbCount(p, sl::PathVerb::Close) == 1); }, 1, ""},
      {R"({"points": [[0, 0], [10, 0]], "fill": "ink"})", "open points with fill keep it",
       [](const sl::DPart& p) { return double(p.fill == "ink"); }, 1, ""},
      {R"({"name": "n", "points": [[0, 0], "x", [5, 5]]})", "points stop at the bad one",
       [](const sl::DPart& p) { return double(p.path ? p.path->verbs.size() : 0); }, 1,
       "drawing \"d\" part \"n\": points must be [[x, y], ...]"},
      {R"({"d": "M0 0 L5 5", "rect": [0, 0, 1]})", "d before a wrong rect",
       [](const sl::DPart& p) { return double(p.path ? p.path->verbs.size() : 0); }, 2, ""},
      {R"({"name": "n", "d": 7})", "d not a text", [](const sl::DPart& p) { return double(p.path == nullptr); }, 1,
       "drawing \"d\" part \"n\": bad path data: not a string"},
      {R"({"name": "n", "d": "5 5"})", "d not read", [](const sl::DPart& p) { return double(p.path == nullptr); }, 1,
       "drawing \"d\" part \"n\": bad path data: path data must start with M"},
      {R"({"name": "n", "rect": [0, 0, 1]})", "rect of three", [](const sl::DPart& p) { return double(!p.path); }, 1,
       "drawing \"d\" part \"n\": rect needs [x, y, w, h]"},
      {R"({"name": "n", "circle": [0, 0]})", "circle of two", [](const sl::DPart& p) { return double(!p.path); }, 1,
       "drawing \"d\" part \"n\": circle needs [cx, cy, r]"},
      {R"({"name": "n", "ellipse": {}})", "ellipse not an array", [](const sl::DPart& p) { return double(!p.path); }, 1,
       "drawing \"d\" part \"n\": ellipse needs [cx, cy, rx, ry]"},
      {R"({"name": "n", "colour": "red"})", "unknown key", [](const sl::DPart& p) { return double(p.fill == "body"); },
       1, "drawing \"d\" part \"n\": unknown key \"colour\""},
      {R"({"about": "a note", "r": 3})", "about and r are keys", [](const sl::DPart& p) { return double(!p.path); }, 1,
       ""},
  };
  for (const Case& c : cases) {
    const Read r = read(c.json);
    EXPECT_DOUBLE_EQ(c.get(r.part), c.want) << c.field << ": " << c.json;
    const std::vector<std::string> want = *c.problem ? std::vector<std::string>{c.problem} : std::vector<std::string>{};
    EXPECT_EQ(r.problems, want) << c.field << ": " << c.json;
  }
}

// Hostile part objects: a key of the wrong kind or a number out of its range
// is named once, with the place and the range, as the film reader words it.
TEST(PartPaint, WrongKindsAndRangesAreNamed) {
  const struct {
    const char* json;
    std::vector<std::string> problems;
  } cases[] = {
      {R"(5)", {"drawing \"d\" part: should be an object {\"name\": ..., ...}, not a number"}},
      {R"({"name": 3})", {"drawing \"d\" part \"\" name: should be text in quotes, not a number"}},
      {R"({"name": "n", "stroke": ["ink"], "role": {}, "drive": 1, "bone": null})",
       {"drawing \"d\" part \"n\" stroke: should be text in quotes, not a list",
        "drawing \"d\" part \"n\" role: should be text in quotes, not an object",
        "drawing \"d\" part \"n\" drive: should be text in quotes, not a number",
        "drawing \"d\" part \"n\" bone: should be text in quotes, not null"}},
      {R"({"name": "n", "evenodd": "yes", "closed": 1, "points": [[0, 0], [1, 1]]})",
       {"drawing \"d\" part \"n\" evenodd: should be true or false, not text",
        "drawing \"d\" part \"n\" closed: should be true or false, not a number"}},
      {R"({"name": "n", "weight": -1, "opacity": 1.5, "spin": 1e9, "z": 2e6, "eye": -1e7})",
       {"drawing \"d\" part \"n\" weight: -1 is out of range (0 to 1000)",
        "drawing \"d\" part \"n\" opacity: 1.5 is out of range (0 to 1)",
        "drawing \"d\" part \"n\" spin: 1e+09 is out of range (-36000 to 36000)",
        "drawing \"d\" part \"n\" z: 2e+06 is out of range (-1e+06 to 1e+06)",
        "drawing \"d\" part \"n\" eye: -1e+07 is out of range (-1e+06 to 1e+06)"}},
      {R"({"name": "n", "at": [1e308, 0], "turn": "left", "scale": 1e308, "pivot": {"x": 1}})",
       {"drawing \"d\" part \"n\" pivot: should be [x, y] of numbers, not an object",
        "drawing \"d\" part \"n\" at: 1e+308 is out of range (-1e+06 to 1e+06)",
        "drawing \"d\" part \"n\" scale: 1e+308 is out of range (-1000 to 1000)",
        "drawing \"d\" part \"n\" turn: should be a number, not text"}},
      {R"({"name": "n", "marks": 7})",
       {"drawing \"d\" part \"n\" marks: should be text or an object {\"kind\": ..., \"amount\": ...}, not a number"}},
      {R"({"name": "n", "marks": {"kind": 1, "amount": -2}})",
       {"drawing \"d\" part \"n\" marks.kind: should be text in quotes, not a number",
        "drawing \"d\" part \"n\" marks.amount: -2 is out of range (0 to 100)"}},
      {R"({"name": "n", "hatch": "dense", "scribble": 2, "drawOn": true})",
       {"drawing \"d\" part \"n\" hatch: should be true, false or an object, not text",
        "drawing \"d\" part \"n\" scribble: should be true, false or an object, not a number",
        "drawing \"d\" part \"n\" drawOn: should be an object, not true/false"}},
      {R"({"name": "n", "drawOn": {"order": "first", "start": -5, "length": "long", "pace": 1000, "reverse": 1,
           "skip": "no", "construction": 0, "direction": 2, "fill": false}})",
       {"drawing \"d\" part \"n\" drawOn.order: should be a number, not text",
        "drawing \"d\" part \"n\" drawOn.start: -5 is out of range (-1 to 1e+06)",
        "drawing \"d\" part \"n\" drawOn.length: should be a number, not text",
        "drawing \"d\" part \"n\" drawOn.pace: 1000 is out of range (0 to 100)",
        "drawing \"d\" part \"n\" drawOn.reverse: should be true or false, not a number",
        "drawing \"d\" part \"n\" drawOn.direction: should be text in quotes, not a number",
        "drawing \"d\" part \"n\" drawOn.skip: should be true or false, not text",
        "drawing \"d\" part \"n\" drawOn.construction: should be true or false, not a number",
        "drawing \"d\" part \"n\" drawOn.fill: should be text in quotes, not true/false"}},
      {R"({"name": "n", "hatch": {"angle": 1e6, "spacing": "wide", "cross": "x"}, "scribble": {"pressure": -1}})",
       {"drawing \"d\" part \"n\" hatch.angle: 1e+06 is out of range (-36000 to 36000)",
        "drawing \"d\" part \"n\" hatch.spacing: should be a number, not text",
        "drawing \"d\" part \"n\" hatch.cross: should be true or false, not text",
        "drawing \"d\" part \"n\" scribble.pressure: -1 is out of range (0 to 1)"}},
      {R"({"name": "n", "section": {"eye": "near"}, "thick": 1e7})",
       {"drawing \"d\" part \"n\" thick: 1e+07 is out of range (0 to 1e+06)",
        "drawing \"d\" part \"n\" section.eye: should be a number, not text"}},
      {R"({"name": "n", "rect": [0, "1", 2, 1e9], "r": -3})",
       {"drawing \"d\" part \"n\" rect[1]: should be a number, not text",
        "drawing \"d\" part \"n\" rect[3]: 1e+09 is out of range (-1e+06 to 1e+06)"}},
      {R"({"name": "n", "rect": [0, 0, 2, 2], "r": -3})",
       {"drawing \"d\" part \"n\" r: -3 is out of range (0 to 1e+06)"}},
      {R"({"name": "n", "circle": [null, 0, 1e308]})",
       {"drawing \"d\" part \"n\" circle[0]: should be a number, not null",
        "drawing \"d\" part \"n\" circle[2]: 1e+308 is out of range (-1e+06 to 1e+06)"}},
      {R"({"name": "n", "ellipse": [0, 0, [1], 1]})", {"drawing \"d\" part \"n\" ellipse[2]: should be a number, not a list"}},
      {R"({"name": "n", "gear": [0, 0, "big", "many"]})",
       {"drawing \"d\" part \"n\" gear[2]: should be a number, not text",
        "drawing \"d\" part \"n\" gear[3]: should be a whole number, not text"}},
      {R"({"name": "n", "lantern": [0, 0, 10, 8, -1e300]})",
       {"drawing \"d\" part \"n\" lantern[4]: -1e+300 is out of range (-1e+06 to 1e+06)"}},
      {R"({"name": "n", "crown": [0, 0, 10, 8, 1, 2]})",
       {"drawing \"d\" part \"n\": crown needs [cx, cy, r, bars] or [cx, cy, r, bars, depth]"}},
      {R"({"name": "n", "points": {"0": [0, 0]}})",
       {"drawing \"d\" part \"n\" points: should be a list of [x, y], not an object"}},
      {R"({"name": "n", "points": [[0, 0], [2e6, 0]]})",
       {"drawing \"d\" part \"n\" points[1]: 2e+06 is out of range (-1e+06 to 1e+06)"}},
      {R"({"name": "n", "parts": {"name": "child"}})",
       {"drawing \"d\" part \"n\" parts: should be a list of parts, not an object"}},
      {R"({"name": "n", "parts": [1, {"name": "c", "weight": "bold"}]})",
       {"drawing \"d\" part: should be an object {\"name\": ..., ...}, not a number",
        "drawing \"d\" part \"n/c\" weight: should be a number, not text"}},
  };
  for (const auto& c : cases) EXPECT_EQ(read(c.json).problems, c.problems) << c.json;
}

TEST(PartPaint, TransformScalesThenTurnsThenMoves) {
  const Read r = read(R"({"at": [10, 0], "turn": 90, "scale": 2})");
  const sl::V2 p = r.part.xform.apply({1, 0});
  EXPECT_NEAR(p.x, 10, 1e-9);
  EXPECT_NEAR(p.y, 2, 1e-9);
  // "at" that is not two numbers counts as (0, 0).
  const sl::V2 q = read(R"({"at": [10], "scale": 3})").part.xform.apply({1, 1});
  EXPECT_NEAR(q.x, 3, 1e-9);
  EXPECT_NEAR(q.y, 3, 1e-9);
}

TEST(PartPaint, ChildrenTakeTheirParentsName) {
  const Read r = read(R"({"name": "machine", "parts": [
      {"name": "wheel", "parts": [{"name": "spoke"}]},
      {"parts": [{"name": "bolt", "oops": 1}]}]})",
                      "rig/");
  ASSERT_EQ(r.part.children.size(), 2u);
  EXPECT_EQ(r.part.name, "rig/machine");
  EXPECT_EQ(r.part.children[0].name, "rig/machine/wheel");
  EXPECT_EQ(r.part.children[0].children[0].name, "rig/machine/wheel/spoke");
  // A child without a name passes its parent's prefix on.
  EXPECT_EQ(r.part.children[1].name, "rig/machine/");
  EXPECT_EQ(r.part.children[1].children[0].name, "rig/machine/bolt");
  EXPECT_EQ(r.problems, std::vector<std::string>{"drawing \"d\" part \"rig/machine/bolt\": unknown key \"oops\""});
}

TEST(PartPaint, GearOutlineHasItsTeethBetweenRootAndTip) {
  const Read r = read(R"({"gear": [100, 50, 40, 10]})");
  ASSERT_TRUE(r.part.path);
  const sl::Path& p = *r.part.path;
  // Per tooth: a move or line, three lines and a quadratic; one close.
  EXPECT_EQ(verbCount(r.part, sl::PathVerb::Quad), 10);
  EXPECT_EQ(verbCount(r.part, sl::PathVerb::Line), 39);
  EXPECT_EQ(verbCount(r.part, sl::PathVerb::Close), 1);
  const double h = std::min(40 * 2 * M_PI / 10 * 0.3, 0.2 * 40);
  double lo = 1e9, hi = 0;
  for (const sl::V2& q : p.points) {
    const double d = std::hypot(q.x - 100, q.y - 50);
    lo = std::min(lo, d);
    hi = std::max(hi, d);
  }
  EXPECT_NEAR(hi, 40 + h, 1e-9);
  EXPECT_NEAR(lo, 40 - 1.15 * h, 1e-9);
  EXPECT_EQ(r.part.gearCenter.x, 100);
  EXPECT_EQ(r.part.teeth, 10);
}

TEST(PartPaint, ShapesFollowTheirPrecedence) {
  // gear > lantern > rect > circle > ellipse > points: each row names the
  // shapes present and the kind that wins.
  const struct {
    const char* json;
    int teeth, wheelKind, moves;
  } rows[] = {
      {R"({"gear": [0, 0, 10, 6], "lantern": [0, 0, 10, 6], "rect": [0, 0, 1, 1]})", 6, 0, 1},
      {R"({"lantern": [0, 0, 10, 6], "crown": [0, 0, 10, 9], "rect": [0, 0, 1, 1]})", 6, 1, 2},
      {R"({"crown": [0, 0, 10, 9], "circle": [0, 0, 1]})", 9, 2, 3},
      {R"({"rect": [0, 0, 4, 4], "circle": [0, 0, 1], "points": [[0, 0], [1, 1]]})", 0, 0, 1},
      {R"({"ellipse": [0, 0, 4, 2], "points": [[0, 0], [1, 1]]})", 0, 0, 1},
  };
  for (const auto& row : rows) {
    const Read r = read(row.json);
    EXPECT_EQ(r.part.teeth, row.teeth) << row.json;
    EXPECT_EQ(r.part.wheelKind, row.wheelKind) << row.json;
    EXPECT_EQ(verbCount(r.part, sl::PathVerb::Move), row.moves) << row.json;
    EXPECT_TRUE(r.problems.empty()) << row.json;
  }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
