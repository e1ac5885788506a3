// The working-model reader: the system's own keys, its parts as build
// elements and labels, the warnings of a system not joined up, the mappings
// back to the file, and the drawing a whole scene reads from it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "drawing_fixture.h"
#include "system_test_util.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using systemtest::at;
using systemtest::json;
using systemtest::mappingsText;
using systemtest::problems;
using systemtest::readPiece;

// A faulty "system" costs the piece only that key. The rest of the description comes through as
// written, even a "build" that is a number, since there are no parts to add to it.
TEST(SystemReader, SystemThatIsNotAnObject) {
  const auto r = readPiece("[]", R"("strokes": [[[0, 0], [1, 0]]], "build": 3)");
  EXPECT_EQ(problems(r.w),
            "error: pieces[0].system: should be { \"parts\": [...], \"links\": [...], \"flows\": [...] } (the working "
            "model: DIRECTOR.md 0)\n");
  EXPECT_EQ(deduv::jsonValueText(r.description),
            "{\n  \"strokes\": [\n    [\n      [0, 0],\n      [1, 0]\n    ]\n  ],\n  \"build\": 3\n}\n");
  // The piece's other keys are still drawn.
  const auto w = drawingtest::scene(R"([{"system": [], "strokes": [[[0, 0], [1, 0]]]}])");
  ASSERT_EQ(w->drawings.size(), 1u);
  // The drawing is marked as coming from a system because the key was there, although nothing
  // could be read from it.
  EXPECT_TRUE(w->drawings[0].fromSystem);
}

// The cases go from the system's own keys to its parts and their labels. The message texts are
// compared whole, so their order within a part is fixed as well: place, then build, then unknown
// keys.
TEST(SystemReader, SystemKeysAndPartFaults) {
  struct Case {
    // Some cases expect no message at all: an empty "shape" isn't checked against the usual words,
    // and a label with empty text is accepted. A fill and a width alone are not something to draw,
    // so such a part is an error; where the part names a "piece", the message puts that name in
    // the command it suggests.
    const char* system;
    const char* messages;
  } cases[] = {
      {R"({"shape": "tree", "parts": [{"name": "a", "box": [0, 0, 1, 1]}]})",
       "warning: pieces[0].system.shape: is usually \"loop\", \"chain\", \"split\", \"merge\", \"network\" or "
       "\"cause\" (what kind of system it is)\n"},
      {R"({"shape": "", "name": "x", "note": "n", "parts": [{"name": "a", "box": [0, 0, 1, 1]}]})", ""},
      {R"({"parts": []})",
       "error: pieces[0].system.parts: needs a list of parts: [ { \"name\": \"compressor\", \"place\": [x, y], "
       "\"build\": [...] (tools/piece.py part ...), \"ports\": { \"in\": [x, y] } } ]\n"},
      {R"({"parts": [4, {"name": "a", "box": [0, 0, 1, 1], "place": [1], "build": {}, "hieght": 1}]})",
       "error: pieces[0].system.parts[0]: should be { \"name\", \"place\": [x, y], its drawing (\"build\" or "
       "\"shapes\"), \"ports\" }\n"
       "error: pieces[0].system.parts[1].place: should be [x, y] (its centre, screen widths, y up)\n"
       "error: pieces[0].system.parts[1].build: should be the piece's parts (tools/piece.py part <piece> writes "
       "them)\n"
       "warning: pieces[0].system.parts[1]: unknown key \"hieght\" (ignored) - did you mean \"height\"?\n"},
      {R"({"parts": [{"name": "a", "fill": true, "width": 0.01}, {"name": "b", "piece": "pump"}]})",
       "error: pieces[0].system.parts[0]: has nothing to draw: give it \"build\" (tools/piece.py part <piece> --x .. "
       "--y .. writes it) or \"shapes\" / \"box\" / \"circle\"\n"
       "error: pieces[0].system.parts[1]: has nothing to draw: give it \"build\" (tools/piece.py part pump --x .. "
       "--y .. writes it) or \"shapes\" / \"box\" / \"circle\"\n"},
      {R"({"parts": [{"name": "a", "box": [0, 0, 1, 1], "label": 5}]})",
       "error: pieces[0].system.parts[0].label: should be the label's words (\"COMPRESSOR\") or { \"text\", \"side\", "
       "\"changes\": [ { \"at\": \"word\", \"text\": \"HOT GAS\" } ] }\n"},
      {R"({"parts": [{"name": "a", "box": [0, 0, 1, 1], "label": {"text": ""}}]})", ""},
      // A single part needs no links.
      {R"({"parts": [{"name": "a", "box": [0, 0, 1, 1]}], "links": []})", ""},
  };
  for (const Case& c : cases) {
    const auto r = readPiece(c.system);
    EXPECT_EQ(problems(r.w), c.messages) << c.system;
  }
  // The case with the faulty label again, now for what is left of the part.
  const auto r = readPiece(R"({"parts": [{"name": "a", "box": [0, 0, 1, 1], "label": 5}]})");
  EXPECT_EQ(at(r.description, "build.0.box"), "[0, 0, 1, 1]");  // still drawn
  // The label is lost and the part stays, so no list of labels is made.
  EXPECT_EQ(r.description.find("labels"), nullptr);
}

TEST(SystemReader, BoxPartAtItsPlace) {
  const auto r = readPiece(R"({"parts": [{"name": "tank", "place": [0.3, 0.2], "box": [0, 0, 0.1, 0.1]}]})");
  EXPECT_EQ(problems(r.w), "");
  // A "box" is its centre and then its size, so the part's place is added to the first two numbers
  // and the size stays as it is.
  EXPECT_EQ(at(r.description, "build.0.box"), "[0.3, 0.2, 0.1, 0.1]");
  // Unlike "box", this holds the edges: least x, least y, greatest x, greatest y. Half the size of
  // 0.1 goes off and on to the centre (0.3, 0.2), which gives 0.25, 0.15, 0.35 and 0.25.
  EXPECT_EQ(at(r.description, "build.0._box"), "[0.25, 0.15, 0.35, 0.25]");
  EXPECT_EQ(at(r.description, "build.0.name"), "\"tank\"");
  // Must stop the test on failure, since the reference below needs the first entry.
  ASSERT_EQ(r.map.parts.size(), 1u);
  const deduv::SystemPartInfo& p = r.map.parts[0];
  EXPECT_EQ(p.placeX, 0.3);
  // The part lists no ports, so these are the ones made from its edges. Their order counts here,
  // as "right" is looked up by its number.
  ASSERT_EQ(p.ports.size(), 4u);  // the four sides; no "center"
  EXPECT_EQ(p.ports[1].name, "right");
  // The edge is a sum, 0.3 + 0.05, so it is compared with a tolerance; `placeX` is the number as
  // read and can be compared exactly.
  EXPECT_NEAR(p.ports[1].x, 0.35, 1e-12);
  EXPECT_NEAR(p.ports[1].y, 0.2, 1e-12);
}

// A part without "build" can carry its shapes directly. They move by the part's place, so the
// line's end at (0.1, 0) goes to (1.1, 1), and the style key "fill" goes with them. The label keys
// stay out of the element and become an entry in "labels".
TEST(SystemReader, ShapesOfThePartMakeOneElement) {
  const auto r = readPiece(R"({"parts": [{"name": "l", "place": [1, 1], "lines": [[[0, 0], [0.1, 0]]], "fill": true,
      "label": "L", "labelSide": "on"}]})");
  EXPECT_EQ(problems(r.w), "");
  EXPECT_EQ(at(r.description, "build"),
            "[\n  {\n    \"lines\": [\n      [\n        [1, 1],\n        [1.1, 1]\n      ]\n    ],\n    \"fill\": true,\n    \"name\": \"l\",\n"
            "    \"_box\": [1, 1, 1.1, 1]\n  }\n]");
  // "on" puts the label at the middle of the part's edges: x is (1 + 1.1) / 2 = 1.05. A flat line
  // has the same least and greatest y, so y stays 1.
  EXPECT_EQ(at(r.description, "labels.0.place"), "[1.05, 1]");
}

// A repeated name is an error but both parts are drawn; a part without a name is dropped. Links
// look parts up by name and reach the first one, which is why the second "a" is reported as not
// joined.
TEST(SystemReader, RepeatedAndNamelessParts) {
  auto r = readPiece(R"({"parts": [{"name": "a", "box": [0, 0, 0.1, 0.1]}, {"name": "a", "place": [1, 1],
      "box": [0, 0, 0.1, 0.1]}, {"name": "b", "place": [2, 0], "box": [0, 0, 0.1, 0.1]}],
      "links": [{"from": "a", "to": "b", "bend": "straight"}]})");
  EXPECT_EQ(problems(r.w),
            "error: pieces[0].system.parts[1].name: \"a\" is used by two parts\n"
            "warning: pieces[0].system.parts[1]: \"a\" isn't joined to anything: a system is shown joined up (give it "
            "a link, or draw it as its own piece)\n");
  EXPECT_EQ(r.description.find("build")->items.size(), 3u);
  // The right edge of the box at the origin. The second "a" is at (1, 1), so a route that started
  // from it would show here.
  EXPECT_EQ(at(r.description, "flow.0.points.0"), "[0.05, 0]");  // the first "a"

  // A dropped part keeps its siblings' places in the file.
  r = readPiece(R"({"parts": [{"box": [0, 0, 0.1, 0.1]}, {"name": "b", "place": "here", "box": [0, 0, 0.1, 0.1],
      "at": 2}]})");
  EXPECT_EQ(problems(r.w),
            "error: pieces[0].system.parts[0]: needs a \"name\" (links join it by name: \"compressor.out\")\n"
            "error: pieces[0].system.parts[1].place: should be [x, y] (its centre, screen widths, y up)\n");
  // The first number counts the elements made, the second the parts in the file. They differ as
  // soon as a part is dropped, so one can't be used for the other. The part with the faulty place
  // is still drawn and keeps its mapping.
  EXPECT_EQ(mappingsText(r.map), "build.0.open>system.parts.1.move\nbuild.0>system.parts.1\n");
}

// A part's timing, its name and its move go to all its elements, so that it acts as one thing.
// "glow" goes to the last element alone, and the part's colour is only a default.
TEST(SystemReader, PartKeysGoToEveryElementGlowToTheLast) {
  const auto r = readPiece(R"({"parts": [{"name": "pump", "at": 2, "seconds": 1.5, "color": "#ff0000",
      "move": {"by": [0.1, 0], "at": 5}, "leave": 9, "dim": 8, "glow": {"at": 3},
      "build": [{"name": "body", "box": [0, 0, 0.1, 0.1], "label": "X", "labelAt": [0, 0], "at": 7},
                {"name": "lid", "lines": [[[0, 0.05], [0.1, 0.05]]], "color": "#0000ff"},
                "skipped", {"circle": [0, 0, 0.01]}]}]})");
  EXPECT_EQ(problems(r.w), "");
  // Four entries make three elements: the string is passed over without a message, and the circle
  // becomes element 2.
  ASSERT_EQ(r.description.find("build")->items.size(), 3u);
  for (const char* k : {"0", "1", "2"}) {
    const std::string e = std::string("build.") + k + ".";
    EXPECT_EQ(at(r.description, e + "name"), "\"pump\"") << k;
    // The part's time replaces the element's own: "body" was written with 7.
    EXPECT_EQ(at(r.description, e + "at"), "2") << k;
    EXPECT_EQ(at(r.description, e + "seconds"), "1.5") << k;
    EXPECT_EQ(at(r.description, e + "leave"), "9") << k;
    EXPECT_EQ(at(r.description, e + "dim"), "8") << k;
    // The edges of the whole part, the same on all its elements. The box reaches from -0.05 to
    // 0.05 both ways, and the lid's line stretches the right edge to 0.1.
    EXPECT_EQ(at(r.description, e + "_box"), "[-0.05, -0.05, 0.1, 0.05]") << k;
    // The part's "move" is carried as "open" in the elements, which is why the mappings pair
    // `open` with `move`.
    EXPECT_EQ(at(r.description, e + "open"), "{\n  \"by\": [0.1, 0],\n  \"at\": 5\n}") << k;
    // Words come from the part's own label, so the label that "body" brings with it is taken off.
    EXPECT_EQ(at(r.description, e + "label"), "none") << k;
    EXPECT_EQ(at(r.description, e + "labelAt"), "none") << k;
    EXPECT_EQ(at(r.description, e + "glow"), std::string(k) == "2" ? "{\n  \"at\": 3\n}" : "none") << k;
  }
  EXPECT_EQ(at(r.description, "build.0.color"), "\"#ff0000\"");
  EXPECT_EQ(at(r.description, "build.1.color"), "\"#0000ff\"");  // its own colour stays
}

// A change with a "parts" list is meant for the elements it names. The others get an entry with
// "show": 1 in its place, so that all the elements keep the same number of changes and change 2 of
// any element is still change 2 in the file. Names are matched as written in "build", and an
// element without a name is never matched.
TEST(SystemReader, ChangesNamingSomeElements) {
  const auto r = readPiece(R"({"parts": [{"name": "box", "changes": [{"at": 4, "parts": ["lid"], "color": "#ff0000"},
      {"parts": ["body"], "show": 0}, {"at": 6, "color": "#00ff00"}, {"parts": "lid", "at": 7}],
      "build": [{"name": "lid", "box": [0, 0, 0.1, 0.1]}, {"name": "body", "box": [0, 0, 0.1, 0.1]},
                {"box": [0, 0, 0.1, 0.1]}]}]})");
  EXPECT_EQ(problems(r.w), "");
  // The named element gets the change itself, with "parts" taken out.
  EXPECT_EQ(at(r.description, "build.0.changes.0"), "{\n  \"at\": 4,\n  \"color\": \"#ff0000\"\n}");
  // The entry that holds the place takes the change's "at", or 0 when the change has none, as
  // here.
  EXPECT_EQ(at(r.description, "build.0.changes.1"), "{\n  \"at\": 0,\n  \"show\": 1\n}");
  EXPECT_EQ(at(r.description, "build.1.changes.0"), "{\n  \"at\": 4,\n  \"show\": 1\n}");
  // For the named element nothing is filled in: a change written without "at" stays without it.
  EXPECT_EQ(at(r.description, "build.1.changes.1"), "{\n  \"show\": 0\n}");
  EXPECT_EQ(at(r.description, "build.2.changes.0"), "{\n  \"at\": 4,\n  \"show\": 1\n}");
  EXPECT_EQ(at(r.description, "build.2.changes.2"), "{\n  \"at\": 6,\n  \"color\": \"#00ff00\"\n}");
  // "parts" not a list: the change goes whole to every element.
  EXPECT_EQ(at(r.description, "build.2.changes.3"), "{\n  \"parts\": \"lid\",\n  \"at\": 7\n}");
}

// A label's place is worked out from the part's edges, the side, the letter size and, for the left
// and right sides, the length of the text. The size is the label's own, else the part's, else the
// lettering's: 0.018 as a rule and 0.022 for the heavy one.
TEST(SystemReader, PartLabels) {
  // Four letters on the left with the heavy lettering and no size.
  auto r = readPiece(R"({"parts": [{"name": "pump", "box": [0, 0, 0.2, 0.1], "label": "PUMP", "labelSide": "left",
      "at": 3, "leave": 9}]})",
                     "", "heavy");
  EXPECT_EQ(problems(r.w), "");
  EXPECT_EQ(at(r.description, "labels.0.place"), "[-0.15896, 0]");  // minX - 0.022 - 0.022 * 0.42 * 4
  // The lettering's size is used to work out the place but isn't written into the entry.
  EXPECT_EQ(at(r.description, "labels.0.textSize"), "none");
  EXPECT_EQ(at(r.description, "labels.0.at"), "3");
  EXPECT_EQ(at(r.description, "labels.0.follow"), "\"pump\"");
  EXPECT_EQ(at(r.description, "labels.0.leave"), "9");
  // The label's time is the part's "at", while the rest of the entry goes back to the part's
  // "label".
  EXPECT_EQ(mappingsText(r.map),
            "build.0.open>system.parts.0.move\nbuild.0>system.parts.0\nlabels.0.at>system.parts.0.at\n"
            "labels.0>system.parts.0.label\n");

  struct Case {
    const char* label;
    // The part is 0.2 by 0.1 about the origin, so its edges are at 0.1 and 0.05. With a size of
    // 0.1 the label above is at 0.05 + 1.3 * 0.1 = 0.18. An unknown side counts as above, and a
    // side in the label object wins over the part's "labelSide".
    const char* place;
  } cases[] = {
      {R"("label": "AB")", "[0, 0.0734]"},                                 // above: maxY + 1.3 s
      {R"("label": "AB", "labelSide": "below")", "[0, -0.0734]"},
      {R"("label": "AB", "labelSide": "right")", "[0.13312, 0]"},          // 0.1 + 0.018 + 0.42 * 0.018 * 2
      {R"("label": "AB", "labelSide": "sideways")", "[0, 0.0734]"},
      {R"("label": "AB", "textSize": 0.1)", "[0, 0.18]"},
      {R"("label": {"text": "AB", "side": "below", "textSize": 0.1}, "labelSide": "left")", "[0, -0.18]"},
  };
  for (const Case& c : cases) {
    r = readPiece(std::string(R"({"parts": [{"name": "p", "box": [0, 0, 0.2, 0.1], )") + c.label + "}]}");
    // Even "sideways" is taken without a message.
    EXPECT_EQ(problems(r.w), "") << c.label;
    EXPECT_EQ(at(r.description, "labels.0.place"), c.place) << c.label;
  }

  // A label object: its colour and changes, its own "leave" before the part's.
  r = readPiece(R"({"parts": [{"name": "p", "box": [0, 0, 0.2, 0.1], "leave": 9, "dim": 8, "textSize": 0.02,
      "label": {"text": "HOT", "color": "#ff0000", "leave": 7, "changes": [{"at": 2, "text": "COLD"}, 5]}}]})");
  EXPECT_EQ(problems(r.w), "");
  // The place follows from the part's text size: 0.05 + 1.3 * 0.02 = 0.076. The changes are passed
  // on as they are, even the 5, which isn't an object. "dim" comes from the part because the label
  // has none.
  EXPECT_EQ(at(r.description, "labels.0"),
            "{\n  \"leave\": 7,\n  \"text\": \"HOT\",\n  \"place\": [0, 0.076],\n  \"textSize\": 0.02,\n"
            "  \"color\": \"#ff0000\",\n  \"follow\": \"p\",\n  \"changes\": [\n    {\n      \"at\": 2,\n"
            "      \"text\": \"COLD\"\n    },\n    5\n  ],\n  \"dim\": 8\n}");
}

// The data numbers fill a label's words; its place still counts the bytes
// as written.
TEST(SystemReader, DataNumbersInLabels) {
  const auto w = drawingtest::scene(
      R"([{"name": "m", "system": {"parts": [{"name": "p", "box": [0, 0, 0.2, 0.1], "labelSide": "right",
          "label": {"text": "COP {cop}", "changes": [{"at": 1, "text": "{cop}!"}]}}]}}])",
      R"("data": {"cop": 3.5})");
  ASSERT_EQ(w->drawings.size(), 1u);
  const auto& labels = w->drawings[0].labels;
  ASSERT_FALSE(labels.empty());
  EXPECT_EQ(labels[0].text, "COP 3.5");
  // The same system read without a scene, so that the description itself, with its changes and its
  // place, can be looked at.
  deduv::World world;
  world.data["cop"] = 3.5;
  deduv::JsonValue d;
  deduv::SystemSourceMap map;
  deduv::readSystem(world, json(R"({"system": {"parts": [{"name": "p", "box": [0, 0, 0.2, 0.1], "labelSide": "right",
      "label": {"text": "COP {cop}", "changes": [{"at": 1, "text": "{cop}!"}]}}]}})"),
                    "p", d, map);
  EXPECT_EQ(at(d, "labels.0.text"), "\"COP 3.5\"");
  EXPECT_EQ(at(d, "labels.0.changes.0.text"), "\"3.5!\"");
  // The 9 bytes are those of "COP {cop}". Counting the filled text, "COP 3.5", would give 7 and
  // put the label at 0.17092.
  EXPECT_EQ(at(d, "labels.0.place"), "[0.18604, 0]");  // 0.1 + 0.018 + 0.42 * 0.018 * 9
}

// What the system makes is added behind the piece's own entries, so the numbers of the generated
// ones shift by as many. A piece may give "flow" as a single object; it becomes entry 0 of a list.
TEST(SystemReader, PieceOwnListsComeFirst) {
  const auto r = readPiece(
      R"({"parts": [{"name": "a", "box": [0, 0, 0.1, 0.1]}, {"name": "b", "place": [1, 0], "box": [0, 0, 0.1, 0.1]}],
          "links": [{"from": "a", "to": "b"}]})",
      R"("flow": {"points": [[0, 0], [1, 1]]}, "build": [{"name": "base", "box": [0, 0, 1, 1]}], "labels": 4)");
  EXPECT_EQ(problems(r.w), "");
  ASSERT_EQ(r.description.find("flow")->items.size(), 2u);
  // Entry 0 is the piece's own flow, not the route between the parts.
  EXPECT_EQ(at(r.description, "flow.0.points.1"), "[1, 1]");
  EXPECT_EQ(at(r.description, "build.0.name"), "\"base\"");
  EXPECT_EQ(at(r.description, "build.1.name"), "\"a\"");
  EXPECT_EQ(at(r.description, "labels"), "4");  // not a list: the piece's own value stays
  const std::string m = mappingsText(r.map);
  // The piece's single flow has no number in the file, so entry 0 has to go back to the plain key.
  EXPECT_EQ(m.substr(0, m.find('\n')), "flow.0>flow");
  // "base" holds place 0, so the first part is element 1.
  EXPECT_NE(m.find("build.1>system.parts.0\n"), std::string::npos);
  EXPECT_NE(m.find("flow.1>system.links.0\n"), std::string::npos);
  // The system's keys are gone; the piece's other keys keep their places.
  EXPECT_EQ(r.description.members[0].first, "flow");
  EXPECT_EQ(r.description.find("system"), nullptr);
}

// A whole scene: the drawing's moments name the values in "system".
TEST(SystemReader, MomentsMapBackToTheSystem) {
  // The circuit names its link "a to b", the name a link gets when it has none of its own.
  const auto w = drawingtest::scene(R"([{"name": "m", "system": {"parts": [
      {"name": "a", "build": [{"box": [0, 0, 0.1, 0.1]}, {"circle": [0, 0, 0.02]}], "at": 1, "label": "A"},
      {"name": "b", "place": [0.5, 0], "box": [0, 0, 0.1, 0.1], "at": 2, "move": {"by": [0, 0.1], "at": 4}}],
      "links": [{"from": "a", "to": "b", "flow": {"at": 3}}],
      "flows": [{"round": ["a to b"], "at": 5}]}}])");
  EXPECT_EQ(drawingtest::readerProblems(*w), "");
  ASSERT_EQ(w->drawings.size(), 1u);
  const deduv::Drawing& d = w->drawings[0];
  EXPECT_TRUE(d.fromSystem);
  ASSERT_EQ(d.systemParts.size(), 2u);
  EXPECT_EQ(d.systemParts[1].name, "b");
  std::string paths;
  // Makes one line per moment: the keys are joined with dots, and the last dot becomes the line
  // end. A search for a path with its line end can then not match the start of a longer one.
  for (const deduv::DrawingMoment& m : d.moments) {
    for (const std::string& k : m.keyPath) paths += k + ".";
    paths.back() = '\n';
  }
  for (const char* want : {"system.parts.0.at\n", "system.parts.1.at\n", "system.parts.1.move.at\n",
                           "system.links.0.flow.at\n", "system.flows.0.at\n"})
    EXPECT_NE(paths.find(want), std::string::npos) << want << " in\n" << paths;
  // Both elements of "a" start at its "at": one moment is kept for it.
  EXPECT_EQ(paths.find("system.parts.0.at\n"), paths.rfind("system.parts.0.at\n")) << paths;
  // Every moment names the system, none the generated lists.
  EXPECT_EQ(paths.find("\nbuild."), std::string::npos) << paths;
  // The line end in front limits the search to the start of a path; "system.links.0.flow.at" holds
  // ".flow." and is right.
  EXPECT_EQ(paths.find("\nflow."), std::string::npos) << paths;
  EXPECT_EQ(paths.find("\nlabels."), std::string::npos) << paths;
  // The first line has no line end before it, so the three searches above would pass it by.
  EXPECT_EQ(paths.substr(0, 7), "system.") << paths;
}

// The heat pump's description and mappings as `vellora-scene system` prints
// them. VELLORA_UPDATE_GOLDEN=1 rewrites the expected text.
TEST(SystemReader, HeatPumpGolden) {
  const std::string dir = VELLORA_SCENES_DIR;
  // Binary here and for the expected text, so that no platform changes the line ends and the
  // comparison is byte for byte.
  std::ifstream in(dir + "/heat-pump.json", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const std::string source = text.str();
  const deduv::JsonValue root = json(source);
  const deduv::JsonValue* pieces = root.find("pieces");
  ASSERT_TRUE(pieces && !pieces->items.empty());
  // The scene's own settings (its lettering and data numbers), as the tool reads them.
  const auto world = deduv::loadWorld(dir + "/heat-pump.json");
  EXPECT_EQ(drawingtest::problems(*world), "");
  // A copy that can be changed while the piece is read. The loaded world was just shown to have no
  // problems, so any found in the copy afterwards come from reading the system.
  deduv::World w = *world;
  const std::string out = deduv::systemPieceText(w, pieces->items[0], "pieces[0] (\"heat pump\")");
  EXPECT_EQ(problems(w), "");
  const std::string golden = dir + "/heat-pump.system.expected";
  // The temporary stream is closed at the end of this statement, so the file is complete before it
  // is opened again below, and a run that rewrites it compares the text with itself. Any value of
  // the variable turns this on, even an empty one.
  if (std::getenv("VELLORA_UPDATE_GOLDEN")) std::ofstream(golden, std::ios::binary) << out;
  std::ifstream want(golden, std::ios::binary);
  std::stringstream expected;
  expected << want.rdbuf();
  // If the expected file can't be opened its text is empty, so the test fails with the whole
  // output shown instead of being skipped.
  EXPECT_EQ(out, expected.str());
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
