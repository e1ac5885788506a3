// The part reader: one table of part objects with the fields they must give
// and the problems and warnings they must report, then the shapes' geometry,
// children's names and the transform.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "film/document/part_paint.h"
#include "json_text.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using filmtest::parsed;

// Everything one reading leaves behind, held by value. Each call starts from empty lists and a
// default-built part, so no message or field can carry over from one table row to the next.
struct Read {
  // Starts with DPart's own defaults. Rows that say a member "keeps its default" compare with
  // these after the reader has run: weight 1, fill "body", stroke "line", pivot 0.
  sl::DPart part;
  // Compared as a whole list, so both the wording and the number of entries count.
  std::vector<std::string> problems;
  // Also compared whole, in the order the reader reports them.
  std::vector<std::string> warnings;
};

// Runs the reader on one JSON text. The prefix goes in front of the part's name: "rig/" and a part
// named "machine" give "rig/machine". With the default empty prefix, a part named "n" is reported
// as part "n" and one without a name as part "".
Read read(const std::string& text, const std::string& prefix = "") {
  Read r;
  // The place is fixed as drawing "d", which is why the expected messages in this file open with
  // those words. Problems go in by reference and warnings by address; both lists belong to r.
  sl::readPartPaint(parsed(text), r.part, prefix, "drawing \"d\"", r.problems, &r.warnings);
  return r;
}

int verbCount(const sl::DPart& p, sl::PathVerb v) {
  int n = 0;
  // A part that names no shape, or whose shape was refused, has a null path; without this test
  // such rows would crash instead of failing.
  if (p.path)
    for (sl::PathVerb x : p.path->verbs) n += x == v;
  return n;
}

// Each row: a part object, what a field holds afterwards, the one problem
// it reports ("" for none) and its warnings. A member of the wrong kind is no
// problem: it keeps its default and a warning says so; numbers are taken as
// written or held where the reader holds them (tilt, thick, pressure,
// spacing, pace, gear teeth), without a word.
struct Case {
  // Normally one part object. A row may also hold another JSON value, such as 5, to see how the
  // reader treats it.
  const char* json;
  // Only a label for the failure message; nothing is compared with it.
  const char* field;
  // A plain function pointer, so lambdas here must capture nothing and the named helpers below fit
  // too. Flags and text comparisons are turned into 1 or 0. A row that joins several checks with
  // && wants 1, and a failure then does not say which check was false.
  double (*get)(const sl::DPart&);
  // Compared with EXPECT_DOUBLE_EQ, which allows four units in the last place. That tolerance
  // scales with the value, so 0.05 and -1e300 can stand in the same table.
  double want;
  // Must not be null, since the loop reads its first character to tell "" from a message. A row
  // can expect one problem at most.
  const char* problem;
  // Left out, it is an empty list, and that is a demand too: the row fails if the reader gives any
  // warning.
  std::vector<std::string> warnings = {};
};

// Gives -1 when the part has no draw-on. The reader holds the pace at 0.05 or more, so -1 cannot
// be mistaken for a pace it has read.
double drawPace(const sl::DPart& p) { return p.draw ? p.draw->pace : -1; }
// Uses -9 for a missing draw-on because -1 is a real result: it is what fill holds after an
// unknown word or a member of the wrong kind. The row with "paint" wants -1 and so also shows that
// the draw-on was made.
double drawFill(const sl::DPart& p) { return p.draw ? p.draw->fill : -9; }
// Pressure is held from 0.05 to 1, so -1 can only mean that there is no draw-on.
double drawPressure(const sl::DPart& p) { return p.draw ? p.draw->pressure : -1; }

// Some wanted values come from two rules at once. A gear of [0, 0, "big", "many"] takes both texts
// as 0; the radius is then held at 1 and the teeth at 4, and the getter's sum is 5. Too many teeth
// end at different limits: 500 gives 200, but 1e12, which does not fit in 32 bits, gives 4.
TEST(PartPaint, FieldsFromTheirKeys) {
  // Rows are independent and may stand in any order, but the warnings inside a row may not. They
  // follow the order in which the reader looks at the keys, not the order in the JSON: a row that
  // writes turn before pivot expects the pivot warning first, and one that writes scribble before
  // drawOn expects drawOn first. Reading keys in another order in the reader therefore changes
  // these lists.
  const Case cases[] = {
      {R"({"tilt": 3})", "tilt held at 1", [](const sl::DPart& p) { return p.tilt; }, 1, ""},
      {R"({"tilt": -1})", "tilt held at 0", [](const sl::DPart& p) { return p.tilt; }, 0, ""},
      {R"({"weight": "heavy"})", "weight not a number", [](const sl::DPart& p) { return p.weight; }, 1, "",
       {"drawing \"d\" part \"\" weight: should be a number, not text (ignored)"}},
      {R"({"thick": -4})", "thick never below 0", [](const sl::DPart& p) { return p.thick; }, 0, ""},
      {R"({"ratio": "x"})", "ratio present, not a number", [](const sl::DPart& p) { return p.ratio; }, 1, "",
       {"drawing \"d\" part \"\" ratio: should be a number, not text (taken as 1)"}},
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
      {R"({"hatch": {"pressure": 3}})", "hatch pressure at most 1", drawPressure, 1, ""},
      {R"({"hatch": {"pressure": 0.01}})", "hatch pressure at least 0.05", drawPressure, 0.05, ""},
      {R"({"hatch": {"pressure": 3}})", "hatch fill style", drawFill, 3, ""},
      {R"({"hatch": {}, "scribble": true})", "scribble after hatch", drawFill, 4, ""},
      {R"({"scribble": {}})", "scribble pressure default", drawPressure, 0.8, ""},
      {R"({"hatch": {"spacing": -2}})", "spacing never below 0",
       [](const sl::DPart& p) { return p.draw ? p.draw->spacing : -1; }, 0, ""},
      {R"({"scribble": false})", "no draw-on for scribble false",
       [](const sl::DPart& p) { return double(p.draw == nullptr); }, 1, ""},
      {R"({"section": {"eye": 2}, "eye": 5})", "eye replaces the section's", [](const sl::DPart& p) { return p.eye; },
       5, ""},
      {R"({"section": {"eye": 2}})", "section object", [](const sl::DPart& p) { return double(p.section); }, 1, ""},
      {R"({"section": 4})", "section of another kind", [](const sl::DPart& p) { return double(p.section); }, 0, "",
       {"drawing \"d\" part \"\" section: should be true, false or an object, not a number (taken as false)"}},
      {R"({"fill": 5})", "fill not a text keeps body", [](const sl::DPart& p) { return double(p.fill == "body"); }, 1,
       "", {"drawing \"d\" part \"\" fill: should be text in quotes, not a number (ignored)"}},
      {R"({"gear": [0, 0, 40, 2]})", "gear teeth at least 4", [](const sl::DPart& p) { return double(p.teeth); }, 4,
       ""},
      {R"({"gear": [0, 0, 40, 500]})", "gear teeth at most 200", [](const sl::DPart& p) { return double(p.teeth); },
       200, ""},
      {R"({"gear": [0, 0, 40, 1e12]})", "gear teeth past 32 bits", [](const sl::DPart& p) { return double(p.teeth); },
       4, ""},
      {R"({"gear": [0, 0, 0.2, 12]})", "gear radius at least 1", [](const sl::DPart& p) { return p.gearRadius; }, 1,
       ""},
      {R"({"gear": [0, 0, 40]})", "gear of three numbers draws nothing and says nothing",
       [](const sl::DPart& p) { return double(p.path == nullptr); }, 1, ""},
      {R"({"gear": [0, 0, "big", "many"]})", "gear numbers that are not count as 0",
       [](const sl::DPart& p) { return p.gearRadius + p.teeth; }, 5, "",
       {"drawing \"d\" part \"\" gear[2]: should be a number, not text (taken as 0)",
        "drawing \"d\" part \"\" gear[3]: should be a number, not text (taken as 0)"}},
      {R"({"gear": [5, 6, 40, 12]})", "gear pivot is its centre", [](const sl::DPart& p) { return p.pivot.y; }, 6, ""},
      {R"({"gear": [5, 6, 40, 12], "pivot": "x"})", "a pivot member keeps the gear's off",
       [](const sl::DPart& p) { return p.pivot.y; }, 0, "",
       {"drawing \"d\" part \"\" pivot: should be [x, y] of numbers, not text (ignored)"}},
      {R"({"lantern": [0, 0, 10, 8]})", "lantern depth", [](const sl::DPart& p) { return p.wheelDepth; }, 12, ""},
      {R"({"lantern": [0, 0, 10, 8]})", "lantern has two rims",
       [](const sl::DPart& p) { return double(verbCount(p, sl::PathVerb::Move)); }, 2, ""},
      {R"({"lantern": [0, 0, 10, 8, 30]})", "lantern depth given", [](const sl::DPart& p) { return p.wheelDepth; }, 30,
       ""},
      {R"({"lantern": [0, 0, 10, 8, -1e300]})", "lantern depth as written",
       [](const sl::DPart& p) { return p.wheelDepth; }, -1e300, ""},
      {R"({"crown": [0, 0, 10, 100]})", "crown bars at most 60", [](const sl::DPart& p) { return double(p.teeth); }, 60,
       ""},
      {R"({"crown": [0, 0, 10, 100]})", "crown depth", [](const sl::DPart& p) { return p.wheelDepth; }, 2.5, ""},
      {R"({"crown": [0, 0, 10, 1]})", "crown kind", [](const sl::DPart& p) { return double(p.wheelKind); }, 2, ""},
      {R"({"crown": [0, 0, 10, 8, 1, 2]})", "crown of six numbers", [](const sl::DPart& p) { return p.wheelDepth; },
       1, ""},
      {R"({"lantern": 3, "crown": [0, 0, 10, 8]})", "a lantern not an array is not replaced by the crown",
       [](const sl::DPart& p) { return double(p.wheelKind); }, 0, ""},
      {R"({"rect": [0, "1", 2, 1e9], "r": -3})", "rect numbers as written, a text as 0",
       [](const sl::DPart& p) { return p.path ? p.path->bounds(sl::Affine()).maxY : -1; }, 1e9, "",
       {"drawing \"d\" part \"\" rect[1]: should be a number, not text (taken as 0)"}},
      {R"({"circle": [null, 0, 1e308]})", "circle of any size",
       [](const sl::DPart& p) { return double(p.path != nullptr); }, 1, "",
       {"drawing \"d\" part \"\" circle[0]: should be a number, not null (taken as 0)"}},
      {R"({"ellipse": [0, 0, [1], 1]})", "ellipse radius of another kind",
       [](const sl::DPart& p) { return double(p.path != nullptr); }, 1, "",
       {"drawing \"d\" part \"\" ellipse[2]: should be a number, not a list (taken as 0)"}},
      {R"({"points": {"0": [0, 0]}})", "points not a list passed over",
       [](const sl::DPart& p) { return double(p.path == nullptr); }, 1, ""},
      {R"({"points": [[0, 0], [2e6, 0]]})", "points of any size",
       [](const sl::DPart& p) { return double(verbCount(p, sl::PathVerb::Line)); }, 1, ""},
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
      // Members of the wrong kind, each at its place, in reading order.
      {R"(5)", "a part that is no object is an empty one", [](const sl::DPart& p) { return double(!p.path); }, 1, "",
       {"drawing \"d\" part: should be an object {\"name\": ..., ...}, not a number (ignored)"}},
      {R"({"name": 3})", "name not a text", [](const sl::DPart& p) { return double(p.name.empty()); }, 1, "",
       {"drawing \"d\" part \"\" name: should be text in quotes, not a number (ignored)"}},
      {R"({"name": "n", "stroke": ["ink"], "role": {}, "drive": 1, "bone": null})", "texts keep their defaults",
       [](const sl::DPart& p) { return double(p.stroke == "line" && p.role.empty() && p.bone.empty()); }, 1, "",
       {"drawing \"d\" part \"n\" stroke: should be text in quotes, not a list (ignored)",
        "drawing \"d\" part \"n\" role: should be text in quotes, not an object (ignored)",
        "drawing \"d\" part \"n\" drive: should be text in quotes, not a number (ignored)",
        "drawing \"d\" part \"n\" bone: should be text in quotes, not null (ignored)"}},
      {R"({"name": "n", "evenodd": "yes", "closed": 1, "points": [[0, 0], [1, 1]]})", "flags keep their defaults",
       [](const sl::DPart& p) { return double(!p.evenodd && p.fill == "none"); }, 1, "",
       {"drawing \"d\" part \"n\" evenodd: should be true or false, not text (ignored)",
        "drawing \"d\" part \"n\" closed: should be true or false, not a number (ignored)"}},
      {R"({"name": "n", "weight": -1, "opacity": 1.5, "spin": 1e9, "z": 2e6, "eye": -1e7})", "numbers as written",
       [](const sl::DPart& p) { return double(p.weight == -1 && p.opacity == 1.5 && p.spin == 1e9 && p.eye == -1e7); },
       1, ""},
      {R"({"name": "n", "at": [1e308, 0], "turn": "left", "scale": 1e308, "pivot": {"x": 1}})",
       "placement as written, a turn of another kind none", [](const sl::DPart& p) { return p.xform.e; }, 1e308, "",
       {"drawing \"d\" part \"n\" pivot: should be [x, y] of numbers, not an object (ignored)",
        "drawing \"d\" part \"n\" turn: should be a number, not text (ignored)"}},
      {R"({"name": "n", "marks": 7})", "marks of another kind", [](const sl::DPart& p) { return double(p.marks.empty()); },
       1, "",
       {"drawing \"d\" part \"n\" marks: should be text or an object {\"kind\": ..., \"amount\": ...}, not a number "
        "(ignored)"}},
      {R"({"name": "n", "marks": {"kind": 1, "amount": -2}})", "marks kind of another kind is leaves",
       [](const sl::DPart& p) { return double(p.marks == "leaves" && p.marksAmount == -2); }, 1, "",
       {"drawing \"d\" part \"n\" marks.kind: should be text in quotes, not a number (ignored)"}},
      {R"({"name": "n", "hatch": "dense", "scribble": 2, "drawOn": true})", "no draw-on from other kinds",
       [](const sl::DPart& p) { return double(p.hatch && !p.draw); }, 1, "",
       {"drawing \"d\" part \"n\" hatch: should be true, false or an object, not text (ignored)",
        "drawing \"d\" part \"n\" drawOn: should be an object, not true/false (ignored)",
        "drawing \"d\" part \"n\" scribble: should be true, false or an object, not a number (ignored)"}},
      {R"({"name": "n", "drawOn": {"order": "first", "start": -5, "length": "long", "pace": 1000, "reverse": 1,
           "skip": "no", "construction": 0, "direction": 2, "fill": false}})",
       "draw-on numbers as written, other kinds their defaults",
       [](const sl::DPart& p) {
         // The test of p.draw comes first because the rest dereferences it. An order of the wrong
         // kind still counts as given, with the value 0, whereas start -5 and pace 1000 pass as
         // written. Construction becomes 1, matching its warning "taken as true", and fill stays
         // at -1.
         return double(p.draw && p.draw->orderGiven && p.draw->order == 0 && p.draw->start == -5 &&
                       p.draw->pace == 1000 && p.draw->construction == 1 && p.draw->fill == -1);
       },
       1, "",
       {"drawing \"d\" part \"n\" drawOn.order: should be a number, not text (ignored)",
        "drawing \"d\" part \"n\" drawOn.length: should be a number, not text (ignored)",
        "drawing \"d\" part \"n\" drawOn.reverse: should be true or false, not a number (ignored)",
        "drawing \"d\" part \"n\" drawOn.direction: should be text in quotes, not a number (ignored)",
        "drawing \"d\" part \"n\" drawOn.skip: should be true or false, not text (ignored)",
        "drawing \"d\" part \"n\" drawOn.construction: should be true or false, not a number (taken as true)",
        "drawing \"d\" part \"n\" drawOn.fill: should be text in quotes, not true/false (ignored)"}},
      {R"({"name": "n", "hatch": {"angle": 1e6, "spacing": "wide", "cross": "x"}, "scribble": {"pressure": -1}})",
       "hatch and scribble numbers held, other kinds their defaults", drawPressure, 0.05, "",
       {"drawing \"d\" part \"n\" hatch.spacing: should be a number, not text (ignored)",
        "drawing \"d\" part \"n\" hatch.cross: should be true or false, not text (ignored)"}},
      {R"({"name": "n", "section": {"eye": "near"}, "thick": 1e7})", "section eye of another kind",
       [](const sl::DPart& p) { return double(p.section && p.eye == 0 && p.thick == 1e7); }, 1, "",
       {"drawing \"d\" part \"n\" section.eye: should be a number, not text (ignored)"}},
      {R"({"name": "n", "parts": {"name": "child"}})", "children not a list",
       [](const sl::DPart& p) { return double(p.children.size()); }, 0, "",
       {"drawing \"d\" part \"n\" parts: should be a list of parts, not an object (ignored)"}},
      {R"({"name": "n", "parts": [1, {"name": "c", "weight": "bold"}]})", "children of any kind keep their place",
       [](const sl::DPart& p) { return double(p.children.size()); }, 2, "",
       {"drawing \"d\" part: should be an object {\"name\": ..., ...}, not a number (ignored)",
        "drawing \"d\" part \"n/c\" weight: should be a number, not text (ignored)"}},
  };
  // The checks below are EXPECT, not ASSERT, so one failing row does not hide the rows after it.
  for (const Case& c : cases) {
    const Read r = read(c.json);
    // The JSON is printed with the label because many rows share a getter and differ only in their
    // text.
    EXPECT_DOUBLE_EQ(c.get(r.part), c.want) << c.field << ": " << c.json;
    // Turns the single text into the full list it stands for: "" becomes an empty list, anything
    // else a list of one. Comparing lists instead of looking for the text makes a second,
    // unexpected problem fail the row.
    const std::vector<std::string> want = *c.problem ? std::vector<std::string>{c.problem} : std::vector<std::string>{};
    EXPECT_EQ(r.problems, want) << c.field << ": " << c.json;
    EXPECT_EQ(r.warnings, c.warnings) << c.field << ": " << c.json;
  }
}

// The point (1, 0) is scaled to (2, 0), turned a quarter to (0, 2) and moved by (10, 0) to (10,
// 2). Had the move come before the turn, the result would be (0, 12). The numbers also fix the
// direction: a positive turn takes the x axis towards the y axis.
TEST(PartPaint, TransformScalesThenTurnsThenMoves) {
  const Read r = read(R"({"at": [10, 0], "turn": 90, "scale": 2})");
  const sl::V2 p = r.part.xform.apply({1, 0});
  // A tolerance is needed because the cosine of a quarter turn does not come out as exactly 0 in
  // floating point.
  EXPECT_NEAR(p.x, 10, 1e-9);
  EXPECT_NEAR(p.y, 2, 1e-9);
  // "at" that is not two numbers counts as (0, 0).
  const sl::V2 q = read(R"({"at": [10], "scale": 3})").part.xform.apply({1, 1});
  // Had the lone 10 been used as x, this would be 13; only the scale acts, taking (1, 1) to (3,
  // 3).
  EXPECT_NEAR(q.x, 3, 1e-9);
  EXPECT_NEAR(q.y, 3, 1e-9);
}

// A part's full name is the prefix it was given plus its own name, and it hands that name with a
// "/" on to its children. For the spoke this builds "rig/", "rig/machine/", "rig/machine/wheel/"
// and at last "rig/machine/wheel/spoke".
TEST(PartPaint, ChildrenTakeTheirParentsName) {
  const Read r = read(R"({"name": "machine", "parts": [
      {"name": "wheel", "parts": [{"name": "spoke"}]},
      {"parts": [{"name": "bolt", "oops": 1}]}]})",
                      "rig/");
  // ASSERT, since the lines below index the children and would read past the end of a shorter
  // list.
  ASSERT_EQ(r.part.children.size(), 2u);
  EXPECT_EQ(r.part.name, "rig/machine");
  EXPECT_EQ(r.part.children[0].name, "rig/machine/wheel");
  EXPECT_EQ(r.part.children[0].children[0].name, "rig/machine/wheel/spoke");
  // A child without a name passes its parent's prefix on.
  EXPECT_EQ(r.part.children[1].name, "rig/machine/");
  // No second slash appears: the nameless child is called "rig/machine/" and passes on just that,
  // not "rig/machine//".
  EXPECT_EQ(r.part.children[1].children[0].name, "rig/machine/bolt");
  // A fault two levels down lands in the same list as the top part's own and carries the full
  // name, so it can be found in the drawing. The nameless child adds no problem.
  EXPECT_EQ(r.problems, std::vector<std::string>{"drawing \"d\" part \"rig/machine/bolt\": unknown key \"oops\""});
}

// Checks the outline in two ways: by the number of verbs per tooth, and by the nearest and
// farthest distance of its points from the centre. The centre is off the origin, so an outline
// built around (0, 0) would fail.
TEST(PartPaint, GearOutlineHasItsTeethBetweenRootAndTip) {
  const Read r = read(R"({"gear": [100, 50, 40, 10]})");
  // Must stop the test here on failure, because the next line dereferences the path.
  ASSERT_TRUE(r.part.path);
  // Refers into r, which has to outlive every use of p.
  const sl::Path& p = *r.part.path;
  // Per tooth: a move or line, three lines and a quadratic; one close.
  EXPECT_EQ(verbCount(r.part, sl::PathVerb::Quad), 10);
  // Each of the ten teeth has four straight steps, 40 in all, but the very first is the move that
  // opens the outline, which leaves 39.
  EXPECT_EQ(verbCount(r.part, sl::PathVerb::Line), 39);
  EXPECT_EQ(verbCount(r.part, sl::PathVerb::Close), 1);
  // The tooth height expected for radius 40 and ten teeth. The pitch is 2 * pi * 40 / 10, about
  // 25.13, and 0.3 of it is about 7.54, just under the cap of 0.2 * 40 = 8, so the pitch decides.
  // With nine teeth or fewer the cap would decide.
  const double h = std::min(40 * 2 * M_PI / 10 * 0.3, 0.2 * 40);
  // Starting values beyond both ends, so the first point replaces each of them.
  double lo = 1e9, hi = 0;
  // The points include the control points of the quadratics as well as the corners, so the two
  // limits hold for them too.
  for (const sl::V2& q : p.points) {
    const double d = std::hypot(q.x - 100, q.y - 50);
    lo = std::min(lo, d);
    hi = std::max(hi, d);
  }
  // The tips stand one full height outside the given radius, at about 47.54.
  EXPECT_NEAR(hi, 40 + h, 1e-9);
  // The roots lie slightly deeper than one height, 1.15 of it, at about 31.33. The given radius
  // therefore runs between root and tip.
  EXPECT_NEAR(lo, 40 - 1.15 * h, 1e-9);
  EXPECT_EQ(r.part.gearCenter.x, 100);
  EXPECT_EQ(r.part.teeth, 10);
}

// In the second row the lantern wins with 6 teeth, kind 1 and two moves; a winning crown would
// show 9 teeth, kind 2 and three moves. The counts are chosen to differ so that a mix of both
// shapes would show as well.
TEST(PartPaint, ShapesFollowTheirPrecedence) {
  // gear > lantern > rect > circle > ellipse > points: each row names the
  // shapes present and the kind that wins.
  const struct {
    const char* json;
    // A plain gear has teeth but leaves wheelKind at 0, a lantern sets 1 and a crown 2. Shapes
    // that are no wheels leave both teeth and wheelKind at 0. Moves counts the separate outlines
    // in the path.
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
    // Shapes that lose are passed over in silence; giving several in one part is no problem.
    EXPECT_TRUE(r.problems.empty()) << row.json;
  }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
