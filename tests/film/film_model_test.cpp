// The film's "model" over small films: the exact errors and warnings, in
// order, for parts, links and flows; and what each link and flow reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "film/document/film_reader.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using Lines = std::vector<std::string>;

// A film that frames no shots ends its warnings with this line. The tests compare whole lists of
// messages, so the wording has to match the reader's to the letter.
const char* const kNoShots = "no shots: the camera shows the whole stage";

// Parses the text, then builds the film from it. The check is an EXPECT, so text that doesn't
// parse is reported with its source and the run goes on. The folder in the path doesn't exist, so
// nothing here can lean on a file beside the film.
std::shared_ptr<sl::World> read(const std::string& text) {
  sl::Json json;
  std::string error;
  EXPECT_TRUE(sl::parseJson(text, json, error)) << error << "\n" << text;
  return sl::buildWorld(json, "/no/such/folder/film.json", "");
}

// A pump drawn with one port, a tank and a label, then the model given.
std::string withModel(const std::string& model) {
  // The model text goes in as a bare JSON value, so "5" gives a number and "{...}" an object. The
  // cases rely on the names fixed here: the layers "pump" and "tank", the drawing "pumpbody" and
  // its single port "out".
  return R"({"format": "storyloom/1", "meta": {},
    "drawings": {"pumpbody": {"box": [0, 0, 100, 100], "ports": {"out": [100, 50]},
                              "parts": [{"rect": [0, 0, 100, 100]}]}},
    "layers": [{"id": "pump", "draw": "pumpbody", "at": [200, 500]},
               {"id": "tank", "text": "Tank", "at": [900, 500]}],
    "model": )" + model + "}";
}

// Builds the whole warning, the kit's role list included, so a role added to or dropped from the
// kit must be changed here too. noRole("model.flows[0]", "lava") starts with: model.flows[0]: the
// kit "flat-infographic" has no role "lava".
std::string noRole(const std::string& where, const std::string& role) {
  return where + ": the kit \"flat-infographic\" has no role \"" + role +
         "\" (roles: athens, bronze, cloth, cloud, cold, dark, earth, energy, glass, good, hot, house, land, marble, "
         "metal, neutral, persia, plant, rock, roof, rust, sea, skin, sky, snow, sparta, stone, sun, warm, water, "
         "wood, zinc)";
}

// The tail of the message about unknown marks, shared by two expected errors. A new kind of mark
// changes this list.
const std::string kMarksUse =
    " (use dots, drops, arrows, chevrons, sparks, bubbles, boxes, rings, dashes, heat, snow, wisps, or the name of a "
    "drawing)";

// One model and everything the reader must say about it. Both lists are compared whole and in
// order, so an extra, missing or moved message fails the case.
struct Case {
  const char* name;
  std::string model;
  Lines errors;
  Lines warnings;  // the no-shots warning follows them
};

TEST(FilmModel, Messages) {
  // Problems that stop a link or flow from working are errors; unknown keys, roles and faces are
  // only warnings. Messages mostly name an entry by its place and, when it has one, its id, as in
  // model.links[0] "pump". The via error gives the id without the place. A flow's id must differ
  // from the links' ids as well as the other flows'.
  const std::vector<Case> cases = {
      {"a model that is a number says nothing", "5", {}, {}},
      {"parts and an unknown key", R"({"parts": ["pump", 3, "ghost"], "colour": 1, "about": "x"})",
       {R"(model.parts: no layer "ghost")"}, {R"(model: unknown key "colour" (ignored))"}},
      {"a link id taken by a layer, an end with no layer",
       R"({"links": [{"id": "pump", "from": "pump.out", "to": "valve"}]})",
       {R"(model.links[0] "pump": the id "pump" is also a layer's)", R"(model.links[0] "pump" to: no layer "valve")"},
       {}},
      {"no id, no from, a port the drawing lacks, a kind outside the eight",
       R"({"links": [{"to": "pump.in", "kind": "hose"}]})",
       {R"(model.links[0]: needs an "id")", R"(model.links[0] from: no layer "")",
        R"(model.links[0] to: drawing "pumpbody" (layer "pump") has no port "in" (ports: out))",
        R"(model.links[0]: kind "hose" (use arrow, pipe, wire, river, path, beam, line or air))"},
       {}},
      {"via stops at its first bad point; roles are warned in their order",
       R"({"links": [{"id": "l", "from": [100, 250.5], "to": "tank", "via": [[0, 0], "x", [5, 5]], "glow": 1,
           "wall": "lava", "blend": {"to": "fog", "carries": ["water", "mud"]}, "role": "tar"}]})",
       {R"(model.links "l": via must be [[x, y], ...])"},
       {R"(model.links[0] "l": unknown key "glow" (ignored))", noRole(R"(model.links[0] "l" wall)", "lava"),
        noRole(R"(model.links[0] "l" blend.to)", "fog"), noRole(R"(model.links[0] "l" blend.carries)", "mud"),
        noRole(R"(model.links[0] "l")", "tar")}},
      {"a link repeated",
       R"({"links": [{"id": "l", "from": "pump", "to": "tank"}, {"id": "l", "from": "tank", "to": "pump"}]})",
       {R"(model.links[1] "l": the id "l" is also a layer's)"}, {}},
      {"flow ids against links and flows, unknown links, marks",
       R"({"links": [{"id": "l", "from": "pump", "to": "tank"}],
           "flows": [{"id": "l", "along": "l", "marks": "snow"},
                     {"id": "f", "along": ["l", "nope", "gone"], "marks": "townsman"},
                     {"id": "f", "along": [], "marks": "sparkles"}]})",
       {R"(model.flows[0] "l": the id "l" is used twice)", R"(model.flows[1] "f": no link "nope")",
        R"(model.flows[1] "f": no link "gone")", R"(model.flows[1] "f": marks "townsman")" + kMarksUse,
        R"(model.flows[2] "f": the id "f" is used twice)", R"(model.flows[2] "f": needs "along": ["link id", ...])",
        R"(model.flows[2] "f": marks "sparkles")" + kMarksUse},
       {}},
      {"a flow's room, face, id, times, roles and colours in reading order",
       R"({"links": [{"id": "l", "from": "pump", "to": "tank"}],
           "flows": [{"along": "l", "room": "attic", "face": "glum", "start": "soon", "stop": {"s": 2},
                      "role": "lava", "colors": ["water", "fog", 4], "wiggle": 1}]})",
       {R"(model.flows[0]: room: no layer "attic")", R"(model.flows[0]: needs an "id")",
        R"(model.flows[0]: "start" must be a word index, {"say": "word", "nth": 1} or {"s": seconds})"},
       {R"(model.flows[0]: unknown key "wiggle" (ignored))",
        R"(model.flows[0]: face "glum" (moods: calm, smile, happy, laugh, open, talk, hungry, surprise, sad, cry, worried, asleep, tired, strain, yawn, determined, proud, grin, smile-open, o))",
        noRole("model.flows[0]", "lava"), noRole("model.flows[0] colors", "fog")}},
      {"lists that are not lists say nothing", R"({"parts": "pump", "links": {"id": "l"}, "flows": 3})", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto film = read(withModel(c.model));
    // The cases are const and leave out the camera's warning, so it is added to a copy, last,
    // where the reader puts it.
    Lines warnings = c.warnings;
    warnings.push_back(kNoShots);
    EXPECT_EQ(film->errors, c.errors);
    EXPECT_EQ(film->warnings, warnings);
  }
}

// A model that is not an object must leave the film just as if it had no model at all.
TEST(FilmModel, NoModelLeavesTheFieldsEmpty) {
  // Each text is pasted after the layers, so the second one brings its own leading comma.
  for (const char* model : {"", R"(, "model": 5)"}) {
    const auto film = read(std::string(R"({"format": "storyloom/1", "meta": {}, "layers": [])") + model + "}");
    EXPECT_TRUE(film->modelShape.empty());
    EXPECT_TRUE(film->modelParts.empty());
    EXPECT_TRUE(film->links.empty());
    EXPECT_TRUE(film->flows.empty());
    EXPECT_EQ(film->modelData.kind, sl::JsonKind::Null);
  }
}

TEST(FilmModel, LinkValues) {
  // Good and bad values are mixed on purpose: the reader must keep what it can read of a link and
  // go on to the next one.
  const auto film = read(withModel(R"({"shape": "loop", "parts": ["pump", 7, "tank"], "data": {"litres": [1, 2]},
    "links": [
      {"id": "a", "from": [100, 250.5], "to": "pump.out", "width": 12, "blend": "water", "valves": 0.5},
      {"id": "b", "from": "pump", "to": "tank", "width": [12, 30], "via": [[0, 0], "x", [5, 5]],
       "blend": {"to": "sea", "wall": "glass", "along": [0.2, 0.9], "carries": ["water"]},
       "valves": [0.25, "x", 0.75], "over": true, "keep": true, "line": "dashed", "kind": "pipe", "bend": 0},
      {"id": "c", "from": "tank", "to": "pump", "width": "thick", "blend": {"carries": ["water", "sea"]}},
      {"id": "a", "from": "tank", "to": "pump"}]})"));
  EXPECT_EQ(film->modelShape, "loop");
  // The 7 is no layer id, so it is dropped from the parts.
  EXPECT_EQ(film->modelParts, (Lines{"pump", "tank"}));
  // Stops the test here if the data isn't an object, since the next line uses the result of find
  // without looking at it.
  ASSERT_EQ(film->modelData.kind, sl::JsonKind::Object);
  EXPECT_EQ(film->modelData.find("litres")->size(), 2u);
  ASSERT_EQ(film->links.size(), 4u);
  const sl::Link& a = film->links[0];
  // An end given as a point is kept as text, "@" and then x,y, in the same field that otherwise
  // holds a layer or a layer.port.
  EXPECT_EQ(a.from, "@100,250.5");
  EXPECT_EQ(a.to, "pump.out");
  EXPECT_EQ(a.width, 12);
  // A single width applies to the start; -1 marks that no end width was given.
  EXPECT_EQ(a.endWidth, -1);
  // A blend that is a plain string is short for its "to".
  EXPECT_EQ(a.blendTo, "water");
  // A single number reads as a list of one.
  EXPECT_EQ(a.valves, (std::vector<double>{0.5}));
  // This link names no kind and no route, so these two are the defaults.
  EXPECT_EQ(a.kind, "arrow");
  EXPECT_EQ(a.route, "curve");
  const sl::Link& b = film->links[1];
  EXPECT_EQ(b.index, 1);
  EXPECT_EQ(b.width, 12);
  EXPECT_EQ(b.endWidth, 30);
  // Reading stops at "x", so the good point [5, 5] after it is lost too.
  ASSERT_EQ(b.via.size(), 1u);
  EXPECT_EQ(b.via[0].x, 0);
  EXPECT_EQ(b.blendTo, "sea");
  EXPECT_EQ(b.blendWall, "glass");
  EXPECT_EQ(b.blendAlongA, 0.2);
  EXPECT_EQ(b.blendAlongB, 0.9);
  EXPECT_EQ(b.blendCarriesFrom, "");  // one colour is not a pair
  EXPECT_EQ(b.blendCarriesTo, "");
  // Valves differ from via: the bad entry is skipped and reading goes on, so 0.75 is kept.
  EXPECT_EQ(b.valves, (std::vector<double>{0.25, 0.75}));
  EXPECT_TRUE(b.over);
  EXPECT_TRUE(b.keep);
  EXPECT_EQ(b.line, "dashed");
  EXPECT_EQ(b.kind, "pipe");
  EXPECT_EQ(b.bend, 0);
  const sl::Link& c = film->links[2];
  // "thick" is neither a number nor a pair, so both widths stay at -1, and the error list below
  // has no line for it.
  EXPECT_EQ(c.width, -1);
  EXPECT_EQ(c.endWidth, -1);
  // Without "along" the blend runs from 0.4 to 0.6 of the way.
  EXPECT_EQ(c.blendAlongA, 0.4);
  EXPECT_EQ(c.blendAlongB, 0.6);
  EXPECT_EQ(c.blendCarriesFrom, "water");
  EXPECT_EQ(c.blendCarriesTo, "sea");
  // The repeated id keeps both links; the index finds the later one.
  EXPECT_EQ(film->linkIndex.at("a"), 3);
  EXPECT_EQ(film->linkIndex.at("b"), 1);
  EXPECT_EQ(film->errors, (Lines{R"(model.links "b": via must be [[x, y], ...])",
                                 R"(model.links[3] "a": the id "a" is also a layer's)"}));
}

TEST(FilmModel, FlowValues) {
  // "up" and "down" lie over the layers and "flat" does not. The flows pair them in different ways
  // to show when a flow lies over too.
  const auto film = read(withModel(R"({
    "links": [{"id": "up", "from": "pump", "to": "tank", "over": true},
              {"id": "down", "from": "tank", "to": "pump", "over": true},
              {"id": "flat", "from": "tank", "to": "pump"}],
    "flows": [
      {"id": "a", "along": ["up", "down"], "lanes": 0.5, "count": 7.9, "reverse": [3, "x", {"s": 4}]},
      {"id": "b", "along": ["up", "flat"], "lanes": 40, "marks": "cup", "colors": "water", "reverse": {"s": 1}},
      {"id": "c", "along": ["up", "nowhere"], "lanes": -3, "marks": "pumpbody", "tumble": 0.5, "spread": true,
       "room": "tank", "face": "happy", "speed": 100, "spacing": 40, "size": 10, "start": 2, "stop": {"s": 9}},
      {"id": "d", "along": "up", "over": false}]})"));
  ASSERT_EQ(film->flows.size(), 4u);
  const sl::Flow& a = film->flows[0];
  EXPECT_EQ(a.marks, "dots");  // the kit's marks
  EXPECT_EQ(a.marksDrawing, "");
  // Lanes are held between 1 and 12: 0.5 and -3 both come to 1, and 40 comes to 12.
  EXPECT_EQ(a.lanes, 1);
  // The fraction is cut off, not rounded: 7.9 gives 7.
  EXPECT_EQ(a.count, 7);
  EXPECT_TRUE(a.over);  // every link it runs along lies over the layers
  ASSERT_EQ(a.reverse.size(), 2u);  // the word-less "x" is dropped without a word
  // A bare number is a word index, while {"s": 4} is a time in seconds.
  EXPECT_EQ(a.reverse[0].kind, sl::TimeRef::WordIndex);
  EXPECT_EQ(a.reverse[1].seconds, 4);
  const sl::Flow& b = film->flows[1];
  EXPECT_EQ(b.lanes, 12);
  // One link under the layers, "flat", is enough to keep the whole flow under them.
  EXPECT_FALSE(b.over);
  // "cup" is not one of the built-in marks, so it is taken as the name of a drawing.
  EXPECT_EQ(b.marksDrawing, "cup");
  EXPECT_EQ(film->drawings.count("cup"), 1u);  // copied from the library
  EXPECT_EQ(b.colors, (Lines{"water"}));
  // A single time reads as a list of one, as a single colour does above.
  ASSERT_EQ(b.reverse.size(), 1u);
  const sl::Flow& c = film->flows[2];
  EXPECT_EQ(c.index, 2);
  EXPECT_EQ(c.lanes, 1);
  EXPECT_FALSE(c.over);  // one of its links is no link
  // Here the drawing is the film's own, defined under "drawings".
  EXPECT_EQ(c.marksDrawing, "pumpbody");
  EXPECT_EQ(c.tumble, 0.5);
  EXPECT_TRUE(c.spread);
  EXPECT_EQ(c.room, "tank");
  EXPECT_EQ(c.face, "happy");
  EXPECT_EQ(c.speed, 100);
  EXPECT_EQ(c.spacing, 40);
  EXPECT_EQ(c.size, 10);
  // The bare 2 is read as a word index even though the film has no words; that only shows up as
  // the second error below.
  EXPECT_EQ(c.start.kind, sl::TimeRef::WordIndex);
  EXPECT_EQ(c.stop.seconds, 9);
  // The flow says "over": false, yet its only link lies over the layers, and the link decides.
  EXPECT_TRUE(film->flows[3].over);
  EXPECT_EQ(film->flowIndex.at("c"), 2);
  // The film has no voice: the closing checks find its start word missing.
  EXPECT_EQ(film->errors, (Lines{R"(model.flows[2] "c": no link "nowhere")",
                                 R"(flow "c" start: word 2 doesn't exist (the voice has 0 words: 0..-1))"}));
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
