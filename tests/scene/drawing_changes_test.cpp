// Timed changes of drawing parts: "leave", "dim", "changes" and the
// helpers they share.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "drawing_fixture.h"
#include "scene/drawing_changes.h"
#include "scene/scene.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using namespace deduv;
using drawingtest::scene;

// Feeds small JSON worlds to the reader and checks how their timed changes land on the parts of a
// drawing, which moments they tell and which messages they raise. A typical test parses its text,
// asserts the number of drawings and parts, then indexes into them; part 0 is the base, so the
// parts under test start at 1. Changes and moments are mostly flattened to text, so that one
// comparison covers order, count and values. Messages are compared without the camera's framing
// warnings. The last test calls the shared helpers directly, on data built by hand.
std::string problems(const World& w) { return drawingtest::readerProblems(w); }

// A bare top-level member without outer braces, so that scene() can splice it in and a caller can
// append another after a comma. The cases that name a word expect its start, 4 or 7, as the time
// of the change.
const char* kWords = R"("words": [{"word": "summer", "start": 4, "end": 4.5}, {"word": "winter", "start": 7, "end": 7.5}])";

// Writes the changes in their stored order, so a test also pins which comes first when two share a
// time. %g drops trailing zeros and keeps six significant digits, the colours three, so tiny
// rounding differences don't show; a test that needs finer checks must compare the numbers
// themselves.
std::string changesText(const DrawingPart& p) {
  std::string out;
  char buf[200];
  for (const PartChange& c : p.changes) {
    std::snprintf(buf, sizeof buf, "%s{at %g, %g s, kind %d, colour %.3g %.3g %.3g, value %g, scale %g %g, pivot %g %g}",
                  out.empty() ? "" : " ", c.at, c.seconds, c.kind, c.colour[0], c.colour[1], c.colour[2], c.value,
                  c.scaleX, c.scaleY, c.pivotX, c.pivotY);
    out += buf;
  }
  return out;
}

// One line for each moment: time, description, then the path of keys to the JSON value that set
// it. The time is cut to four characters, not rounded: 4 becomes "4.000000" and then "4.00", while
// 12 becomes "12.0". Expected strings must follow that width.
std::string momentsText(const Drawing& d) {
  std::string out;
  for (const DrawingMoment& m : d.moments) {
    out += std::to_string(m.time).substr(0, 4) + " " + m.description + " @";
    for (const std::string& k : m.keyPath) out += " " + k;
    out += "\n";
  }
  return out;
}

// Leaving and dimming are both kind 1 and differ in value and default length: 0.3 s to 0 for
// "leave", 0.4 s to 0.3 for "dim" unless "to" says otherwise. A refused key must leave neither a
// change nor a moment, just its message.
TEST(PartChanges, LeaveAndDim) {
  struct Case {
    const char* what;
    std::string labelKeys;
    std::string changes;  // of the label's part
    std::string moments;  // the label's own, after its "at" moment
    std::string problems;
  };
  const std::vector<Case> cases = {
      {"leave at a word", R"("leave": "summer")",
       "{at 4, 0.3 s, kind 1, colour 0 0 0, value 0, scale 1 1, pivot 0 0}",
       "4.00 label HOT leaves @ labels 0 leave\n", ""},
      {"dim at a time", R"("dim": {"at": 12})",
       "{at 12, 0.4 s, kind 1, colour 0 0 0, value 0.3, scale 1 1, pivot 0 0}",
       "12.0 label HOT dims @ labels 0 dim at\n", ""},
      {"dim at a word to a level", R"("dim": {"at": "winter", "to": 0.5})",
       "{at 7, 0.4 s, kind 1, colour 0 0 0, value 0.5, scale 1 1, pivot 0 0}",
       "7.00 label HOT dims @ labels 0 dim at\n", ""},
      {"dim as a bare word", R"("dim": "winter")",
       "{at 7, 0.4 s, kind 1, colour 0 0 0, value 0.3, scale 1 1, pivot 0 0}",
       "7.00 label HOT dims @ labels 0 dim\n", ""},
      {"dim without at", R"("dim": {"to": 0.5})", "", "",
       "error: pieces[0].labels[0].dim: should be the word it dims on, or { \"at\": \"word\", \"to\": 0.3 }\n"},
      {"a negative leave makes nothing of its own", R"("leave": -2)", "", "",
       "error: pieces[0].labels[0].leave: times can't be negative\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // The keys of the case follow a comma inside the label's object, so they must be non-empty and
    // bring no comma at the end.
    const auto w = scene(R"([{"labels": [{"text": "HOT", )" + k.labelKeys + "}]}]", kWords);
    // A failed ASSERT ends the whole test, not just this case, which keeps the indexing below in
    // range. The messages are printed because a refused piece is the likely reason for a missing
    // drawing.
    ASSERT_EQ(w->drawings.size(), 1u) << problems(*w);
    const Drawing& d = w->drawings[0];
    EXPECT_EQ(problems(*w), k.problems);
    // The base and the label: a bad "leave" or "dim" must not cost the label itself.
    ASSERT_EQ(d.parts.size(), 2u);
    EXPECT_EQ(changesText(d.parts[1]), k.changes);
    EXPECT_EQ(momentsText(d), k.moments);
  }
}

// The expected pivots are measured from the centre of the tank. Its height 0.4 puts the bottom
// edge at y = -0.2, so "level" 0.5 scales y by half about -0.2: the bottom stays and the top drops
// from 0.2 to 0. Plain "size" scales both axes about the centre instead, and a negative size is
// held at 0.
TEST(PartChanges, ChangeListKinds) {
  struct Case {
    const char* what;
    // Pasted in as one element of the list, so it need not be an object: the case with 3 relies on
    // that.
    std::string change;
    std::string changes;  // of the part
    // One entry of the list tells at most one moment, however many changes it makes: "size" with
    // "leave" tells "leaves", "dim" with "show" tells "shows". An entry with a valid time but
    // nothing usable still tells "changes".
    std::string moment;
    // Errors come before warnings. One mistake can raise two messages: a refused "speed" leaves
    // the entry with nothing to change, and a negative "at" then counts as missing.
    std::string problems;
  };
  // The tank: a box from (0, 0) to (0.2, 0.4), centred on the drawing's origin.
  const std::vector<Case> cases = {
      {"size and leave make two changes", R"({"at": 3, "size": 2, "leave": true})",
       "{at 3, 1 s, kind 2, colour 0 0 0, value 1, scale 2 2, pivot 0 0} "
       "{at 3, 0.3 s, kind 1, colour 0 0 0, value 0, scale 1 1, pivot 0 0}",
       "3.00 tank leaves @ build 0 changes 0 at\n", ""},
      {"a level grows from the bottom edge", R"({"at": 5, "level": 0.5})",
       "{at 5, 1 s, kind 2, colour 0 0 0, value 1, scale 1 0.5, pivot 0 -0.2}",
       "5.00 tank level @ build 0 changes 0 at\n", ""},
      {"dim and show, own seconds", R"({"at": "summer", "dim": 0.2, "show": 0.9, "seconds": 2})",
       "{at 4, 2 s, kind 1, colour 0 0 0, value 0.2, scale 1 1, pivot 0 0} "
       "{at 4, 2 s, kind 1, colour 0 0 0, value 0.9, scale 1 1, pivot 0 0}",
       "4.00 tank shows @ build 0 changes 0 at\n", ""},
      {"a size from the data", R"({"at": 1, "size": "=grow"})",
       "{at 1, 1 s, kind 2, colour 0 0 0, value 1, scale 1.5 1.5, pivot 0 0}", "1.00 tank size @ build 0 changes 0 at\n",
       ""},
      {"a negative size is none", R"({"at": 1, "size": -3})",
       "{at 1, 1 s, kind 2, colour 0 0 0, value 1, scale 0 0, pivot 0 0}", "1.00 tank size @ build 0 changes 0 at\n",
       ""},
      {"a change of nothing", R"({"at": 6})", "", "6.00 tank changes @ build 0 changes 0 at\n",
       "warning: pieces[0].build[0].changes[0]: changes nothing: give it \"color\", \"size\", \"level\", \"dim\", "
       "\"show\", \"speed\" or \"leave\"\n"},
      {"speed on a built part", R"({"at": 6, "speed": 0.2})", "", "6.00 tank changes @ build 0 changes 0 at\n",
       "error: pieces[0].build[0].changes[0].speed: only a flow's marks have a speed\n"
       "warning: pieces[0].build[0].changes[0]: changes nothing: give it \"color\", \"size\", \"level\", \"dim\", "
       "\"show\", \"speed\" or \"leave\"\n"},
      {"no at", R"({"size": 2})", "", "", "error: pieces[0].build[0].changes[0]: needs \"at\" (the word it changes on)\n"},
      {"a negative at", R"({"at": -1, "size": 2})", "", "",
       "error: pieces[0].build[0].changes[0].at: times can't be negative\n"
       "error: pieces[0].build[0].changes[0]: needs \"at\" (the word it changes on)\n"},
      {"not an object", R"(3)", "", "",
       "error: pieces[0].build[0].changes[0]: should be { \"at\": \"word\", and what changes: \"color\", \"size\", "
       "\"level\", \"dim\", \"show\", \"speed\", \"leave\" }\n"},
      {"an unknown name", R"({"at": 1, "size": "shrink"})", "", "1.00 tank changes @ build 0 changes 0 at\n",
       "error: pieces[0].build[0].changes[0].size: \"shrink\" isn't a number in the world's \"data\"\n"
       "warning: pieces[0].build[0].changes[0]: changes nothing: give it \"color\", \"size\", \"level\", \"dim\", "
       "\"show\", \"speed\" or \"leave\"\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // The std::string is needed because two character pointers can't be added. "grow" is the
    // number that "=grow" looks up, giving the scale 1.5.
    const auto w = scene(R"([{"build": [{"name": "tank", "box": [0, 0, 0.2, 0.4], "changes": [)" + k.change + "]}]}]",
                         std::string(kWords) + R"(, "data": {"grow": 1.5})");
    ASSERT_EQ(w->drawings.size(), 1u) << problems(*w);
    const Drawing& d = w->drawings[0];
    EXPECT_EQ(problems(*w), k.problems);
    ASSERT_EQ(d.parts.size(), 2u);
    EXPECT_EQ(changesText(d.parts[1]), k.changes);
    EXPECT_EQ(momentsText(d), k.moment);
  }
  // A single object in place of the list is refused, even though it has a valid "at".
  const auto w = scene(R"([{"build": [{"name": "tank", "box": [0, 0, 0.2, 0.4], "changes": {"at": 1}}]}])");
  EXPECT_EQ(problems(*w),
            "error: pieces[0].build[0].changes: should be a list: [ { \"at\": \"word\", \"color\": \"#d23a2a\" } ]\n");
}

// A recoloured part must keep its shading: the new colour goes to the fill part of each shape,
// passed through that shape's own shade, rather than one flat colour going to them all.
TEST(PartChanges, ColourChangesKeepEachShapesShade) {
  const auto w = scene(R"([{"build": [{"name": "pump", "color": "#3366cc",
      "shapes": [{"points": [[0, 0], [0.1, 0], [0.1, 0.1]], "shade": -0.2},
                 {"points": [[0.1, 0], [0.2, 0], [0.2, 0.1]], "shade": 0.4}],
      "changes": [{"at": 3, "color": "#d23a2a"}]}]}])");
  ASSERT_EQ(w->drawings.size(), 1u) << problems(*w);
  EXPECT_EQ(problems(*w), "");
  const Drawing& d = w->drawings[0];
  // Part 0, the two shapes' fill parts, then the part itself.
  ASSERT_EQ(d.parts.size(), 4u);
  // Channels run from 0 to 1, so each hex pair is divided by 255: 0xd2 is 210, about 0.82.
  const std::array<double, 3> red{0xd2 / 255.0, 0x3a / 255.0, 0x2a / 255.0};
  for (const auto& [part, shade] : std::vector<std::pair<int, double>>{{1, -0.2}, {2, 0.4}}) {
    SCOPED_TRACE(part);
    ASSERT_EQ(d.parts[std::size_t(part)].changes.size(), 1u);
    const PartChange& c = d.parts[std::size_t(part)].changes[0];
    EXPECT_EQ(c.kind, 0);
    EXPECT_EQ(c.at, 3);
    EXPECT_EQ(c.seconds, 0.5);
    // The expected colour comes from shadeColour itself, so this checks that the right shade is
    // applied to the right part; the formula is pinned with plain numbers in
    // HelpersAndTheBasePart.
    const std::array<double, 3> want = shadeColour(red, shade);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(c.colour[i], want[i], 1e-12);
  }
  EXPECT_TRUE(d.parts[3].changes.empty()) << "the part itself has no edge here: its shapes carry the ink";
}

// An entry's "dim" goes to both the line and its marks, but its "speed" (kind 3) goes to the marks
// alone.
TEST(PartChanges, SpeedReachesOnlyAFlowsMarks) {
  const auto w = scene(R"([{"flow": {"name": "water", "points": [[0, 0], [0.5, 0]],
      "changes": [{"at": 2, "speed": 0}, {"at": 3, "speed": 0.3, "dim": 0.5}]}}])");
  ASSERT_EQ(w->drawings.size(), 1u) << problems(*w);
  EXPECT_EQ(problems(*w), "");
  const Drawing& d = w->drawings[0];
  // 0 base, 1 the line, 2 its marks.
  ASSERT_EQ(d.parts.size(), 3u);
  EXPECT_EQ(changesText(d.parts[1]), "{at 3, 0.4 s, kind 1, colour 0 0 0, value 0.5, scale 1 1, pivot 0 0}");
  // In the entry at 3 s the dim is stored before the speed although the JSON gives them the other
  // way round, and each keeps its own default length, 0.4 s and 0.6 s.
  EXPECT_EQ(changesText(d.parts[2]),
            "{at 2, 0.6 s, kind 3, colour 0 0 0, value 0, scale 1 1, pivot 0 0} "
            "{at 3, 0.4 s, kind 1, colour 0 0 0, value 0.5, scale 1 1, pivot 0 0} "
            "{at 3, 0.6 s, kind 3, colour 0 0 0, value 0.3, scale 1 1, pivot 0 0}");
  std::vector<std::string> moments;
  for (const DrawingMoment& m : d.moments) moments.push_back(m.description);
  // Searched for rather than compared as a list, so other moments of the flow don't matter here. A
  // speed of 0 is told as a stop.
  EXPECT_NE(std::find(moments.begin(), moments.end(), "water stops"), moments.end());
  EXPECT_NE(std::find(moments.begin(), moments.end(), "water speed"), moments.end());
}

// A change of "text" makes a new label part and fades the old one out. The entry with the unknown
// word must make no part, while the entry after it still works.
TEST(PartChanges, ALabelsWordChangesAreToldOnce) {
  const auto w = scene(R"([{"labels": [{"text": "SLOW", "changes": [{"at": "nosuch", "text": "FAST"},
                                                                   {"at": "summer", "text": "X", "color": "#ff0000"}]}]}])",
                       kWords);
  ASSERT_EQ(w->drawings.size(), 1u) << problems(*w);
  EXPECT_EQ(problems(*w),
            "error: pieces[0].labels[0].changes[0].at: the word \"nosuch\" isn't in the voiceover\n"
            "error: pieces[0].labels[0].changes[0]: needs \"at\" (the word it changes on)\n");
  const Drawing& d = w->drawings[0];
  // 0 base, 1 SLOW, 2 X: SLOW fades out for X and takes the new ink.
  ASSERT_EQ(d.parts.size(), 3u);
  EXPECT_EQ(changesText(d.parts[1]),
            "{at 4, 0.2 s, kind 1, colour 0 0 0, value 0, scale 1 1, pivot 0 0} "
            "{at 4, 0.5 s, kind 0, colour 1 0 0, value 1, scale 1 1, pivot 0 0}");
  // The new text and the new ink share one moment. Its path says 1 because entries keep their
  // place in the list even when an earlier one is refused.
  EXPECT_EQ(momentsText(d), "4.00 label SLOW colour @ labels 0 changes 1 at\n");
}

TEST(PartChanges, HelpersAndTheBasePart) {
  std::vector<DrawingPart> parts(3);
  PartChange c;
  c.at = 1;
  // With three parts, 3 and -1 are out of range and must be skipped, as the base at 0 is.
  addPartChange(parts, {0, 1, 2, 3, -1}, c);
  EXPECT_TRUE(parts[0].changes.empty()) << "the base part never changes";
  EXPECT_EQ(parts[1].changes.size(), 1u);
  EXPECT_EQ(parts[2].changes.size(), 1u);

  struct Shade {
    double shade;
    std::array<double, 3> want;
  };
  // A negative shade scales towards black and a positive one moves towards white: at -0.5 the
  // channel 0.2 becomes 0.1, at 0.5 it becomes 0.2 + 0.8 * 0.5 = 0.6. The ends -1 and 1 give pure
  // black and white.
  for (const Shade& k : std::vector<Shade>{{-1, {0, 0, 0}}, {0, {0.2, 0.5, 1}}, {1, {1, 1, 1}}, {-0.5, {0.1, 0.25, 0.5}},
                                           {0.5, {0.6, 0.75, 1}}}) {
    SCOPED_TRACE(k.shade);
    const auto out = shadeColour({0.2, 0.5, 1}, k.shade);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(out[i], k.want[i], 1e-12);
  }

  Drawing d;
  // A negative time adds no moment, while 0 is a real time and is kept.
  addMoment(d, -0.5, "never", {});
  addMoment(d, 0, "start", {"at"});
  ASSERT_EQ(d.moments.size(), 1u);
  EXPECT_EQ(d.moments[0].description, "start");

  World w;
  w.words.push_back({"summer", "summer", 4, 4.5});
  const JsonValue object(std::vector<std::pair<std::string, JsonValue>>{
      {"a", JsonValue("summer")}, {"b", JsonValue(2.5)}, {"n", JsonValue("=k")}, {"m", JsonValue(7.0)}});
  double t = -1;
  EXPECT_TRUE(readTimeOrWord(w, object, "a", t, "p"));
  EXPECT_EQ(t, 4);
  EXPECT_TRUE(readTimeOrWord(w, object, "b", t, "p"));
  EXPECT_EQ(t, 2.5);
  EXPECT_FALSE(readTimeOrWord(w, object, "c", t, "p"));
  // Set after the JSON object was built: "=k" is looked up when it is read, not when it is stored.
  w.data["k"] = 0.75;
  double v = 0;
  EXPECT_TRUE(readChangeNumber(object, w, "p", "n", v));
  EXPECT_EQ(v, 0.75);
  EXPECT_TRUE(readChangeNumber(object, w, "p", "m", v));
  EXPECT_EQ(v, 7);
  EXPECT_FALSE(readChangeNumber(object, w, "p", "x", v));
  // The absent keys "c" and "x" returned false without a message, so it is up to the caller to
  // complain about a key it needs.
  EXPECT_EQ(problems(w), "");
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
