// The drawing look: its defaults, the text and object forms with their clamps,
// fix-ups and messages, a film's look over a kit's, and the warning about
// keys a section does not know.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "field_table.h"
#include "film/document/drawing_look.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using filmtest::expectFields;

// A parse failure is reported with EXPECT, not ASSERT, because gtest's fatal checks need a
// function that returns void. A bad literal therefore shows the parser's message and its text, and
// the caller goes on with whatever v holds.
sl::Json parsed(const std::string& text) {
  sl::Json v;
  std::string error;
  EXPECT_TRUE(sl::parseJson(text, v, error)) << error << " in " << text;
  return v;
}

// The amounts that start at -1 have a value no file can give them: a written amount is held to 0
// to 1, so grain -2 becomes 0 in the table below. A field still at -1 was not set by a reading.
// Construction and ghost are amounts with real starting values, 0 and 0.12.
TEST(FilmDrawingLook, Defaults) {
  const sl::DrawingLook d;
  expectFields({{"on", d.on, false},
                {"tool", d.tool, "none"},
                {"tool picture", d.toolArt, ""},
                {"tool size", d.toolSize, 1.0},
                {"tool side", d.toolSide, "right"},
                {"ink", d.ink, ""},
                {"darkness", d.darkness, 1.0},
                {"grain", d.grain, -1.0},
                {"see-through", d.seeThrough, -1.0},
                {"pressure", d.pressure, -1.0},
                {"build-up", d.buildUp, -1.0},
                {"blobs", d.blobs, -1.0},
                {"streaks", d.streaks, -1.0},
                {"dust", d.dust, -1.0},
                {"construction", d.construction, 0.0},
                {"fill", d.fill, "solid"},
                {"pace", d.pace, 1.0},
                {"surface", d.surface, ""},
                {"sound", d.sound, 1.0},
                {"hatch angle", d.hatchAngle, 45.0},
                {"hatch spacing", d.hatchSpacing, 0.0},
                {"ghost", d.ghost, 0.12},
                {"lettering", d.lettering, true}});
}

// What one "drawing" value makes of a default look, and what it says.
struct Case {
  // JSON text, so a text form carries its own quotes inside the raw string: R"("pencil")" is a
  // JSON string, while R"(5)" is a number.
  const char* drawing;
  // A label printed on failure. It selects nothing, so it may name a mix of fields, as "texts"
  // does.
  const char* field;
  // A plain function pointer, so the lambdas in the table must not capture. One getter may join
  // several fields into one value: tool + "/" + ink gives "pencil/graphite".
  filmtest::FieldValue (*get)(const sl::DrawingLook&);
  // Must come out of both readings of the row, the one with a message list and the one without.
  filmtest::FieldValue want;
  // Compared as a whole and in order. An empty list means the value must be read without a word.
  std::vector<std::string> messages;  // warnings: lists, unknown keys, numbers held, keys of the wrong kind
};

// The text form sets tool and ink together and turns the look on, and takes an unlisted word for
// both. The object form checks its words against lists, and puts "none", "solid" or an empty ink
// in place of a bad one. It also turns the look on unless "on" is false, so even {} does.
TEST(FilmDrawingLook, Values) {
  using L = const sl::DrawingLook&;
  // Numbers out of range go to the nearer end: toolSize 10 becomes 4 and 0 becomes 0.2. A wrong
  // kind is treated by field: grain "x" becomes 0, not its default -1, sound "loud" becomes 1, and
  // a hatch that is not an object leaves the angle at 45. Hatch spacing has a floor of 0, while
  // the angle is kept as written, even 1e6. Messages follow the reader's order, not the order of
  // the keys: ghost is written last in its row but reported before surface.
  const Case cases[] = {
      {R"("pencil")", "tool", [](L l) -> filmtest::FieldValue { return l.tool + "/" + l.ink; }, "pencil/graphite", {}},
      {R"("graphite")", "tool", [](L l) -> filmtest::FieldValue { return l.tool + "/" + l.ink; }, "pencil/graphite", {}},
      {R"("marker")", "tool", [](L l) -> filmtest::FieldValue { return l.tool + "/" + l.ink; }, "marker/marker", {}},
      // The text form knows no list.
      {R"("crayon")", "tool", [](L l) -> filmtest::FieldValue { return l.tool + "/" + l.ink; }, "crayon/crayon", {}},
      {R"("pencil")", "on", [](L l) -> filmtest::FieldValue { return l.on; }, true, {}},
      {R"({"tool": "crayon"})", "tool", [](L l) -> filmtest::FieldValue { return l.tool; }, "none",
       {"drawing: tool \"crayon\" (use pencil, marker, chalk, brush or none)"}},
      {R"({"ink": "pen"})", "ink", [](L l) -> filmtest::FieldValue { return l.ink; }, "",
       {"drawing: ink \"pen\" (use graphite, marker or chalk)"}},
      {R"({"ink": ""})", "ink", [](L l) -> filmtest::FieldValue { return l.ink; }, "", {}},
      {R"({"fill": "dots"})", "fill", [](L l) -> filmtest::FieldValue { return l.fill; }, "solid",
       {"drawing: fill \"dots\" (use none, surface, solid, hatch or scribble)"}},
      // Checks in their order: fill, tool, ink.
      {R"({"ink": "pen", "tool": "crayon", "fill": "dots"})", "tool", [](L l) -> filmtest::FieldValue { return l.tool; },
       "none",
       {"drawing: fill \"dots\" (use none, surface, solid, hatch or scribble)",
        "drawing: tool \"crayon\" (use pencil, marker, chalk, brush or none)",
        "drawing: ink \"pen\" (use graphite, marker or chalk)"}},
      // An unknown key has no "(ignored)" here, and the rest is read.
      {R"({"colour": 1, "tool": "chalk"})", "tool", [](L l) -> filmtest::FieldValue { return l.tool; }, "chalk",
       {"drawing: unknown key \"colour\""}},
      {R"({"on": false})", "on", [](L l) -> filmtest::FieldValue { return l.on; }, false, {}},
      {R"({"on": "yes"})", "on", [](L l) -> filmtest::FieldValue { return l.on; }, true,
       {"drawing.on: should be true or false, not text (taken as true)"}},
      {R"({})", "on", [](L l) -> filmtest::FieldValue { return l.on; }, true, {}},
      {R"(5)", "on", [](L l) -> filmtest::FieldValue { return l.on; }, true,
       {"drawing: should be a tool's name or an object, not a number (the look is on, nothing else read)"}},
      {R"({"toolSize": 10})", "tool size", [](L l) -> filmtest::FieldValue { return l.toolSize; }, 4.0,
       {"drawing.toolSize: 10 is out of range (0.2 to 4), held at 4"}},
      {R"({"toolSize": 0})", "tool size", [](L l) -> filmtest::FieldValue { return l.toolSize; }, 0.2,
       {"drawing.toolSize: 0 is out of range (0.2 to 4), held at 0.2"}},
      {R"({"pace": 0})", "pace", [](L l) -> filmtest::FieldValue { return l.pace; }, 0.1,
       {"drawing.pace: 0 is out of range (0.1 to 10), held at 0.1"}},
      {R"({"pace": 11})", "pace", [](L l) -> filmtest::FieldValue { return l.pace; }, 10.0,
       {"drawing.pace: 11 is out of range (0.1 to 10), held at 10"}},
      {R"({"darkness": 5})", "darkness", [](L l) -> filmtest::FieldValue { return l.darkness; }, 2.0,
       {"drawing.darkness: 5 is out of range (0.1 to 2), held at 2"}},
      {R"({"darkness": 0})", "darkness", [](L l) -> filmtest::FieldValue { return l.darkness; }, 0.1,
       {"drawing.darkness: 0 is out of range (0.1 to 2), held at 0.1"}},
      {R"({"grain": "x"})", "grain", [](L l) -> filmtest::FieldValue { return l.grain; }, 0.0,
       {"drawing.grain: should be a number from 0 to 1, not text (taken as 0)"}},
      {R"({"grain": 3})", "grain", [](L l) -> filmtest::FieldValue { return l.grain; }, 1.0,
       {"drawing.grain: 3 is out of range (0 to 1), held at 1"}},
      {R"({"grain": -2})", "grain", [](L l) -> filmtest::FieldValue { return l.grain; }, 0.0,
       {"drawing.grain: -2 is out of range (0 to 1), held at 0"}},
      {R"({"ghost": 0.5})", "ghost", [](L l) -> filmtest::FieldValue { return l.ghost; }, 0.5, {}},
      {R"({"dust": 0.25})", "dust", [](L l) -> filmtest::FieldValue { return l.dust; }, 0.25, {}},
      {R"({"tool": "pencil"})", "grain", [](L l) -> filmtest::FieldValue { return l.grain; }, -1.0, {}},
      {R"({"sound": true})", "sound", [](L l) -> filmtest::FieldValue { return l.sound; }, 1.0, {}},
      {R"({"sound": false})", "sound", [](L l) -> filmtest::FieldValue { return l.sound; }, 0.0, {}},
      {R"({"sound": 3})", "sound", [](L l) -> filmtest::FieldValue { return l.sound; }, 2.0,
       {"drawing.sound: 3 is out of range (0 to 2), held at 2"}},
      {R"({"sound": "loud"})", "sound", [](L l) -> filmtest::FieldValue { return l.sound; }, 1.0,
       {"drawing.sound: should be true, false or a number, not text (taken as 1)"}},
      {R"({"hatch": {"spacing": -3, "angle": 30}})", "hatch",
       [](L l) -> filmtest::FieldValue { return std::to_string(l.hatchSpacing) + "@" + std::to_string(l.hatchAngle); },
       "0.000000@30.000000", {"drawing.hatch.spacing: -3 is below 0, held at 0"}},
      {R"({"hatch": {"angle": 1e6}})", "hatch angle as written",
       [](L l) -> filmtest::FieldValue { return l.hatchAngle; }, 1e6, {}},
      {R"({"hatch": 5})", "hatch", [](L l) -> filmtest::FieldValue { return l.hatchAngle; }, 45.0,
       {"drawing.hatch: should be an object, not a number (ignored)"}},
      {R"({"tool": 1, "toolSide": [], "surface": null, "lettering": "yes", "ghost": "faint"})", "ghost",
       [](L l) -> filmtest::FieldValue { return l.tool + " " + std::to_string(l.ghost); }, "none 0.000000",
       {"drawing.tool: should be text in quotes, not a number (ignored)",
        "drawing.toolSide: should be text in quotes, not a list (ignored)",
        "drawing.ghost: should be a number from 0 to 1, not text (taken as 0)",
        "drawing.surface: should be text in quotes, not null (ignored)",
        "drawing.lettering: should be true or false, not text (ignored)"}},
      {R"({"lettering": false, "surface": "whiteboard", "toolSide": "left", "toolArt": "hand.png"})", "texts",
       [](L l) -> filmtest::FieldValue {
         // The first operand must be a std::string; two character pointers cannot be added.
         return std::string(l.lettering ? "1" : "0") + l.surface + l.toolSide + l.toolArt;
       },
       "0whiteboardlefthand.png", {}},
      {R"({"about": "a note", "fill": "scribble"})", "fill", [](L l) -> filmtest::FieldValue { return l.fill; },
       "scribble", {}},
  };
  for (const Case& c : cases) {
    // Adds the row's JSON to a failure, since the checks below share the same source lines for the
    // whole table.
    SCOPED_TRACE(c.drawing);
    // A new look for each row, because a reading changes just what it finds and would otherwise
    // carry values over from the row before.
    sl::DrawingLook look;
    std::vector<std::string> problems;
    // The last argument is the prefix of the messages: "drawing" gives "drawing.toolSize: ...".
    sl::readDrawingLook(parsed(c.drawing), look, &problems, "drawing");
    EXPECT_EQ(c.get(look), c.want) << c.field;
    EXPECT_EQ(problems, c.messages);
    // Without a list the fix-ups are the same.
    sl::DrawingLook quiet;
    // A null list drops the messages. The second look starts from the defaults too, so the fix-ups
    // are made again and not found already done.
    sl::readDrawingLook(parsed(c.drawing), quiet, nullptr, "drawing");
    EXPECT_EQ(c.get(quiet), c.want) << c.field << " without a problem list";
  }
}

// Both readings go into one object, and a key missing from the second JSON keeps what the first
// one set. The order matters: the kit must be read first, or its "marker" would replace the film's
// "chalk".
TEST(FilmDrawingLook, FilmOverKit) {
  // A whiteboard kit's look; the film changes only the ink.
  sl::DrawingLook look;
  std::vector<std::string> dropped;
  sl::readDrawingLook(parsed(R"({"tool": "marker", "ink": "marker", "fill": "surface", "surface": "whiteboard",
                                 "hatch": {"angle": 30}, "toolSize": 3})"),
                      look, &dropped, "kit drawing");
  // A list of its own, so that the check below sees the messages of the film's reading and none
  // from the kit's.
  std::vector<std::string> warnings;
  sl::readDrawingLook(parsed(R"({"ink": "chalk"})"), look, &warnings, "drawing");
  EXPECT_TRUE(warnings.empty());
  expectFields({{"tool", look.tool, "marker"},
                {"ink", look.ink, "chalk"},
                {"fill", look.fill, "surface"},
                {"surface", look.surface, "whiteboard"},
                {"hatch angle", look.hatchAngle, 30.0},
                {"tool size", look.toolSize, 3.0}});
  // The clamps hold the value whichever reading gave it.
  look.pace = 50;
  // An empty object names no pace, yet the 50 set directly above is brought down to the upper
  // limit of 10. The clamp thus works on the finished look and not just on the keys that were
  // read.
  sl::readDrawingLook(parsed("{}"), look, nullptr, "drawing");
  EXPECT_EQ(look.pace, 10);
}

// readLookAmount has no message list. It changes the field it is given, or leaves it alone when
// the key is absent.
TEST(FilmDrawingLook, Amounts) {
  // One key for each outcome: in range, too large, text and null.
  const sl::Json o = parsed(R"({"a": 0.5, "b": 7, "c": "x", "d": null})");
  const struct {
    const char* key;
    // 7 is held at 1, and text and null both become 0. A null is therefore not the same as a
    // missing key, which keeps the 0.3.
    double want;
  } cases[] = {{"a", 0.5}, {"b", 1}, {"c", 0}, {"d", 0}, {"absent", 0.3}};
  for (const auto& c : cases) {
    // 0.3 differs from the results of the four keys that are present, so an untouched field can be
    // told from a written one. It is set again for every key.
    double field = 0.3;
    sl::readLookAmount(o, c.key, field);
    EXPECT_EQ(field, c.want) << c.key;
  }
}

// Names are reported as written and in the order of the object: "colour" comes before "Colour",
// where a byte-wise sort would put the capital first. Unlike the drawing reader's own message,
// this one ends in "(ignored)".
TEST(FilmDrawingLook, UnknownKeys) {
  std::vector<std::string> problems;
  sl::warnUnknownKeys(parsed(R"({"size": 1, "colour": 2, "fps": 3, "Colour": 4})"), {"size", "fps"}, "meta", problems);
  EXPECT_EQ(problems, (std::vector<std::string>{"meta: unknown key \"colour\" (ignored)",
                                                "meta: unknown key \"Colour\" (ignored)"}));
  // Emptied so that the last check sees the two calls below and not the messages above.
  problems.clear();
  // A list and a plain text have no keys, so nothing is reported, not even that the value is of
  // another kind.
  sl::warnUnknownKeys(parsed(R"([1, 2])"), {"size"}, "meta", problems);
  sl::warnUnknownKeys(parsed(R"("meta")"), {"size"}, "meta", problems);
  EXPECT_TRUE(problems.empty());
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
