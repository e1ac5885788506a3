// The passes that finish a film read: word checks and their messages, start
// times, lengths until a word, the order of actions and shots, the model
// check, layer marks and references, standing surfaces, the back depth, the
// lettering scale, and the set-ups with their timeline.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "field_table.h"
#include "film/document/film_reader.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using filmtest::expectFields;
using Lines = std::vector<std::string>;

// A film without shots gets this warning, so the tests that leave them out have to expect it next
// to the messages they are about.
const char* const kNoShots = "no shots: the camera shows the whole stage";

// Parses the text and builds the world as for a film file, under a path whose folder does not
// exist. A parse error fails the test and prints the text, but building still goes on with
// whatever was parsed, so the first failure reported is the one to read.
std::shared_ptr<sl::World> read(const std::string& text) {
  sl::Json json;
  std::string error;
  EXPECT_TRUE(sl::parseJson(text, json, error)) << error << "\n" << text;
  return sl::buildWorld(json, "/no/such/folder/film.json", "");
}

// The voice says "one two three two" (0.0-0.4, 1.0-1.5, 2.0-2.0, 3.0-3.6).
const char* const kWords =
    R"({"words": [{"word": "one", "start": 0, "end": 0.4}, {"word": "two", "start": 1, "end": 1.5},
                  {"word": "three", "start": 2, "end": 2}, {"word": "Two", "start": 3, "end": 3.6}]})";

// A crate, a person and a lamp on a flat stage; the members given are added
// at the top level.
std::string film(const std::string& more, const std::string& meta = kWords) {
  // The members in "more" are pasted in front of "layers", so they must end with a comma. The
  // default meta brings the four spoken words; a test without a voice passes "{}".
  return R"({"format": "storyloom/1", "meta": )" + meta + ", " + more + R"(
    "layers": [{"id": "crate", "draw": "crate", "at": [200, 800]},
               {"id": "ann", "draw": "townsman", "at": [600, 900], "size": 100},
               {"id": "lamp", "draw": "crate", "at": [1500, 300]}]})";
}

// Writes each action as "target@start" in the order the world holds them, so one comparison checks
// both the times and the sorting.
std::vector<std::string> targets(const sl::World& w) {
  std::vector<std::string> out;
  for (const sl::Action& a : w.actions) out.push_back(a.target + "@" + sl::formatJsonNumber(a.start));
  return out;
}

TEST(FilmClosing, WordChecksInOrder) {
  // Words are counted from 0, so 9, 7, 4 and -1 are all outside 0..3. "two" and "Two" count as the
  // same word, which gives 2 matches where the third is asked for. The valid references, such as
  // the "until" of the third action and the "on" of the second shot, must add no message.
  const auto w = read(film(R"(
    "actions": [{"on": 9, "do": "pulse", "target": "crate", "until": {"say": "four"}},
                {"on": {"say": "two", "nth": 3}, "do": "pulse", "target": "lamp"},
                {"on": 1, "do": "pulse", "target": "ann", "until": 2}],
    "labels": {"items": [{"id": "hi", "text": "Hi", "at": [5, 5], "on": 7, "off": {"say": "zebra"}}]},
    "model": {"links": [{"id": "l", "from": "crate", "to": "lamp"}],
              "flows": [{"id": "f", "along": "l", "start": {"say": "one", "nth": 2}, "stop": 4}]},
    "shots": [{"on": -1, "subject": "ann", "motive": "establish"}, {"on": 3, "subject": "ann", "motive": "establish"}],
    "sounds": [{"on": {"say": "ping"}, "play": "click"}],)"));
  // The order is fixed: actions, labels, shots, flows, sounds, and only then the "until" of the
  // actions. The first action is wrong in both places, so it appears at the top and again at the
  // end. Labels and flows are named by id, the others by their place in the file.
  const Lines want = {
      "actions[0]: word 9 doesn't exist (the voice has 4 words: 0..3)",
      R"(actions[1]: the voice says "two" 2 time(s), not 3)",
      R"(label "hi": "on": word 7 doesn't exist (the voice has 4 words: 0..3))",
      R"(label "hi": "off": the voice says "zebra" 0 time(s), not 1)",
      "shots[0]: word -1 doesn't exist (the voice has 4 words: 0..3)",
      R"(flow "f" start: the voice says "one" 1 time(s), not 2)",
      R"(flow "f" stop: word 4 doesn't exist (the voice has 4 words: 0..3))",
      R"(sounds[0]: the voice says "ping" 0 time(s), not 1)",
      R"(actions[0] until: the voice says "four" 0 time(s), not 1)",
  };
  EXPECT_EQ(w->errors, want);
}

TEST(FilmClosing, NoVoiceAndNoWordReferencesSayNothing) {
  const auto w = read(film(R"("actions": [{"on": {"s": 1}, "do": "pulse", "target": "crate"}],
                              "shots": [{"on": {"s": 0}, "subject": "ann", "motive": "establish"}],)",
                           "{}"));
  // The list of words is empty here. Times given in seconds do not need it, so its absence must
  // not be reported.
  EXPECT_TRUE(w->errors.empty());
  EXPECT_TRUE(w->warnings.empty());
}

TEST(FilmClosing, StartsAndLengthsUntilAWord) {
  // "until" runs to the end of the word it names, or to an absolute film time for {"s": ...}. The
  // last action starts at 3 - 0.5 = 2.5, but the first "two" ends at 1.5, so its "for" of 6 is
  // kept. With {"s": 2}, the lamp that starts at 0.2 lasts 1.8 s.
  const auto w = read(film(R"(
    "actions": [{"on": 0, "do": "pulse", "target": "crate", "until": {"say": "two"}},
                {"on": 1, "do": "pulse", "target": "lamp", "until": 1},
                {"on": 2, "do": "pulse", "target": "ann", "until": 2},
                {"on": {"s": 3}, "do": "pulse", "target": "crate", "for": 4, "until": {"s": 2}},
                {"on": {"s": 0.2}, "do": "pulse", "target": "lamp", "until": {"s": 2}},
                {"on": {"say": "two", "nth": 2}, "offset": -0.5, "do": "pulse", "target": "ann",
                 "until": {"say": "two"}, "for": 6}],)"));
  EXPECT_TRUE(w->errors.empty());
  // The rows follow the start times and not the file: the crate that starts at 3 is fourth in the
  // file and last here.
  const struct {
    const char* target;
    double start, forSeconds;
  } want[] = {
      {"crate", 0, 1.5},    // to the end of the word "two"
      {"lamp", 0.2, 1.8},   // {"s": 2} after its start
      {"lamp", 1, 0.5},     // until its own word: that word's length
      {"ann", 2, 0.1},      // a word without length: never below 0.1 s
      {"ann", 2.5, 6},      // until a word before its start: as read
      {"crate", 3, 4},      // {"s": 2} before its start: as read
  };
  // The loop below indexes the actions by row, so a wrong count has to stop the test first.
  ASSERT_EQ(w->actions.size(), std::size(want));
  for (std::size_t i = 0; i < std::size(want); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(w->actions[i].target, want[i].target);
    EXPECT_NEAR(w->actions[i].start, want[i].start, 1e-12);
    EXPECT_NEAR(w->actions[i].forSeconds, want[i].forSeconds, 1e-12);
  }
}

TEST(FilmClosing, EqualStartsKeepFileOrder) {
  // Word 1, {"s": 1} and {"say": "two"} all come to 1.0 s, so only a stable sort keeps their
  // order. The label's item turns into an action of its own and is placed after the film's actions
  // at the same time.
  const auto w = read(film(R"(
    "actions": [{"on": {"s": 2}, "do": "pulse", "target": "lamp"},
                {"on": 1, "do": "pulse", "target": "crate"},
                {"on": {"s": 1}, "do": "pulse", "target": "ann"},
                {"on": 0, "do": "pulse", "target": "lamp"},
                {"on": {"say": "two"}, "do": "pulse", "target": "lamp"}],
    "labels": {"items": [{"id": "hi", "text": "Hi", "at": [5, 5], "on": {"s": 1}}]},
    "shots": [{"on": {"s": 3}, "subject": "lamp"}, {"on": 2, "subject": "crate"},
              {"on": {"s": 2}, "subject": "ann", "motive": "establish"}, {"on": 0, "subject": "lamp"}],)"));
  EXPECT_TRUE(w->errors.empty());
  EXPECT_EQ(targets(*w), (Lines{"lamp@0", "crate@1", "ann@1", "lamp@1", "hi@1", "lamp@2"}));
  // A shot's index is its place in the file and survives the sorting. The shots start at 3, 2, 2
  // and 0, so the order becomes 3, 1, 2, 0, with the two equal starts still in file order.
  std::vector<int> shots;
  for (const sl::Shot& s : w->shots) shots.push_back(s.index);
  EXPECT_EQ(shots, (std::vector<int>{3, 1, 2, 0}));
}

TEST(FilmClosing, SoundsTakeTheirTimes) {
  const auto w = read(film(R"("sounds": [{"on": 3, "offset": 0.25, "play": "click", "until": {"say": "two"}},
                                         {"on": {"s": 1}, "play": "click"}],)"));
  ASSERT_EQ(w->sounds.size(), 2u);
  // A sound's "until" is taken from the start of the word, 1.0, where an action would use its end,
  // 1.5. It is kept even though it lies before this sound's own start at 3.25. Without "until" the
  // field is -1.
  expectFields({{"first start", w->sounds[0].start, 3.25},
                {"first until", w->sounds[0].untilTime, 1.0},
                {"second start", w->sounds[1].start, 1.0},
                {"second until", w->sounds[1].untilTime, -1.0}});
}

TEST(FilmClosing, ModelPartsNothingJoins) {
  const std::string drawings = R"("drawings": {"valve": {"box": [0, 0, 100, 100], "ports": {"out": [100, 50]}}},)";
  // Builds the same three parts with different links. The list is pasted in as JSON text, so each
  // case below differs in its links alone.
  const auto model = [&](const std::string& links) {
    return read(R"({"format": "storyloom/1", "meta": {}, )" + drawings + R"(
      "layers": [{"id": "a", "draw": "valve", "at": [100, 100]}, {"id": "b", "draw": "crate", "at": [500, 100]},
                 {"id": "c", "draw": "crate", "at": [900, 100]}],
      "model": {"parts": ["a", "b", "c"], "links": )" + links + "}}");
  };
  // With no links at all the model is taken as a plain list of parts, and none of them is reported
  // as unjoined.
  EXPECT_EQ(model("[]")->warnings, Lines{kNoShots});
  // "a.out" is a port of "a", and naming it counts as joining the layer itself. Only "c" is left
  // over.
  EXPECT_EQ(model(R"([{"id": "l", "from": "a.out", "to": "b"}])")->warnings,
            (Lines{kNoShots, R"(model part "c" isn't joined to anything (no link from or to it))"}));
  // The link ends at a bare point here, so it joins "a" to no other part and both "b" and "c" are
  // reported.
  EXPECT_EQ(model(R"([{"id": "l", "from": "a.out", "to": [5, 5]}])")->warnings,
            (Lines{kNoShots, R"(model part "b" isn't joined to anything (no link from or to it))",
                   R"(model part "c" isn't joined to anything (no link from or to it))"}));
}

// Scenery for the standing and depth passes: its ids and drawings name
// platforms, trees, roofs and skies.
std::string scenery(const std::string& more, const std::string& kit = "flat-infographic") {
  // "more" must end with a comma, as in film(). The order of the layers matters as well: the marks
  // and the clock and "on" indexes in the test below are positions in this list, so a new layer
  // belongs at its end.
  return R"({"format": "storyloom/1", "kit": ")" + kit + R"(", "meta": {"ground": 1000}, )" + more + R"(
    "drawings": {"walker": {"box": [0, 0, 100, 200], "rig": "person", "views": {"front": {"parts": []}}},
                 "thing": {"box": [0, 0, 100, 100], "parts": [{"rect": [0, 0, 100, 100]}]}},
    "layers": [
      {"id": "rock", "draw": "thing", "at": [100, 900], "stand": true, "depth": -2},
      {"id": "rock-tree", "draw": "thing", "at": [300, 900]},
      {"id": "old tree", "draw": "thing", "at": [500, 900], "popup": true, "depth": -1},
      {"id": "roof", "draw": "thing", "at": [700, 300]},
      {"id": "cover", "draw": "thing", "at": [700, 300], "popup": true, "z": 500, "role": "sky"},
      {"id": "rock-bed", "draw": "thing", "at": [900, 950], "lie": true, "depth": 3},
      {"id": "crate-sign", "text": "Crate", "at": [900, 100]},
      {"id": "boxer", "draw": "walker", "at": [1000, 900], "size": 120},
      {"id": "pebble", "draw": "thing", "at": [1100, 900], "parent": "rock"},
      {"id": "plinth", "draw": "thing", "at": [1300, 900], "hidden": true},
      {"id": "owl", "draw": "thing", "on": "old tree", "feet": [500, 700], "size": 50},
      {"id": "cat", "draw": "thing", "at": [150, 700], "on": "nowhere", "clock": "rock"},
      {"id": "dog", "draw": "thing", "at": [200, 700], "clock": "rock.top", "squash": true},
      {"id": "kid", "draw": "thing", "at": [250, 700], "character": {}},
      {"id": "calm", "draw": "thing", "at": [250, 700], "character": {}, "squash": false}
    ]})";
}

TEST(FilmClosing, LayerReferencesAndPlaces) {
  // The actions give marks to their targets. "owl.wing" names a part, yet the mark goes to the
  // layer "owl". "boxer" is only the carrier and gets none.
  const auto w = read(scenery(R"("shots": [{"on": 0, "subject": "rock", "motive": "establish"}],
    "actions": [{"on": 0, "do": "squash", "target": "crate-sign"}, {"on": 0, "do": "hop", "target": "owl.wing"},
                {"on": 0, "do": "carry", "target": "pebble", "by": "boxer"}, {"on": 0, "do": "drop", "target": "cat"}],)"));
  // The text after << is evaluated only when the check fails, so front() is never called on an
  // empty list.
  EXPECT_TRUE(w->errors.empty()) << w->errors.front();
  // Clocks are checked before "on", so "dog" is reported ahead of "cat" although it comes later in
  // the file. A clock must be a whole layer's id: "rock.top" is not shortened to "rock" the way an
  // action's target is.
  EXPECT_EQ(w->warnings, (Lines{R"(layer "dog": "clock": no layer "rock.top")",
                                R"(layer "cat": "on": "nowhere" isn't a layer)"}));
  // at() throws for an id that is not in the index, so a misspelt id stops the test instead of
  // reading some other layer.
  const auto at = [&](const char* id) -> const sl::Layer& { return w->layers[std::size_t(w->layerIndex.at(id))]; };
  // The rock: the only top-level plain platform; the tree is stood on; the
  // rest are a tree, a roof, lying, text, rigged, a child, hidden.
  std::vector<std::string> stands;
  for (const int i : w->supportLayers) stands.push_back(w->layers[std::size_t(i)].id);
  // "old tree" is a surface only because the owl is placed "on" it. Without that reference it
  // would be left out like "rock-tree".
  EXPECT_EQ(stands, (Lines{"rock", "old tree"}));
  // A mark of 1 goes to layers that squash: by a squash or hop action, by "squash": true, or by
  // having a character. "squash": false keeps "calm" at 0 in spite of its character. A mark of 2
  // goes to the targets of carry and drop.
  std::vector<int> marks(w->layerMarks.begin(), w->layerMarks.end());
  //                             rock rt tree roof cover bed sign boxer pebble plinth owl cat dog kid calm
  EXPECT_EQ(marks, (std::vector<int>{0, 0, 0, 0, 0, 0, 1, 0, 2, 0, 1, 2, 1, 1, 0}));
  // The ids that are not layers must leave -1 and not 0, because 0 is the valid index of the rock.
  expectFields({{"clock", at("cat").clockIndex, 0},
                {"clock not a layer", at("dog").clockIndex, -1},
                {"on", at("owl").onIndex, 2},
                {"on not a layer", at("cat").onIndex, -1},
                // feet at 700: the box drawing is 100 x 100, 50 wide: 25 up
                {"feet", at("owl").y, 675.0},
                {"not feet", at("cat").y, 700.0},
                // the rock at depth -2 (distance 180), the tree at -1; the sky is left out
                {"back depth", w->backDepth, 180.0},
                // lying scenery at depth 3: 3 x 90 x 0.22 + 88 below the ground, at most half the stage
                {"stage bottom", w->stageBottom, 1000 + 270 * 0.22 + 88}});
}

TEST(FilmClosing, LabelItemTimesAreNotLayersToStandOn) {
  // A label item's "on" is when it appears; a text there is a bad time, not a
  // missing layer, and never makes the layer it names a surface.
  const auto w = read(film(R"("labels": {"items": [{"id": "hi", "text": "Hi", "at": [5, 5], "on": "lamp"},
                                                   {"id": "yo", "text": "Yo", "at": [5, 5], "on": 2}]},)"));
  // "lamp" is a real layer, but in a label's item "on" is read as a time and a bare string is not
  // one. The second item's word index 2 is valid and adds nothing.
  EXPECT_EQ(w->errors, Lines{R"(label "hi": "on" must be a word index, {"say": ...} or {"s": seconds})"});
  EXPECT_EQ(w->warnings, Lines{kNoShots});
  // This holds for the label items too: neither the rejected "lamp" nor the word index 2 may end
  // up as a layer to stand on.
  for (const sl::Layer& l : w->layers) EXPECT_EQ(l.onIndex, -1) << l.id;
}

TEST(FilmClosing, TextScaleInADrawingLook) {
  // The layers differ by one thing at a time. "pointing" and "written" have the same leader and
  // text, but one pops in and the other is written. "into" is written like "written", but its
  // leader names a part, "crate/box", instead of the whole layer.
  const auto w = read(R"({"format": "storyloom/1", "meta": {}, "drawing": "pencil",
    "layers": [{"id": "crate", "draw": "crate", "at": [200, 800]},
               {"id": "plain", "text": "Plain", "at": [5, 5]},
               {"id": "pointing", "text": "Crate", "at": [5, 5], "leader": "crate"},
               {"id": "written", "text": "Crate", "at": [5, 5], "leader": "crate"},
               {"id": "into", "text": "Box", "at": [5, 5], "leader": "crate/box"},
               {"id": "pinned", "text": "Pinned", "screen": [0.5, 0.1]},
               {"id": "away", "text": "Away", "at": [5, 5], "hidden": true}],
    "actions": [{"on": {"s": 1}, "do": "appear", "target": "written", "how": "write"},
                {"on": {"s": 1}, "do": "appear", "target": "into", "how": "write"},
                {"on": {"s": 1}, "do": "appear", "target": "pointing", "how": "pop"}]})");
  EXPECT_TRUE(w->errors.empty()) << w->errors.front();
  // Looks a layer up by id and returns only its flag, so each row below names one layer and the
  // answer it must have.
  const auto fixed = [&](const char* id) { return w->layers[std::size_t(w->layerIndex.at(id))].fixedTextScale; };
  expectFields({{"no leader", fixed("plain"), true},
                {"a leader, not written", fixed("pointing"), false},
                {"written to a layer", fixed("written"), true},
                {"written into a drawing", fixed("into"), false},
                {"on the screen", fixed("pinned"), false},
                {"hidden", fixed("away"), false}});
  // Without a drawing look text keeps the picture's scale.
  const auto flat = read(R"({"format": "storyloom/1", "meta": {}, "layers": [{"id": "t", "text": "T", "at": [5, 5]}]})");
  // The same kind of text, without a leader, has the flag set in the pencil film above, so the
  // look alone makes the difference.
  EXPECT_FALSE(flat->layers[0].fixedTextScale);
}

// Sun, hills with a house on them, a walker and a title; the set-ups and
// shots given.
std::string staged(const std::string& setups, const std::string& shots, const std::string& more = "") {
  // "setups" and "shots" are pasted in as raw JSON, which lets a test pass a value of the wrong
  // kind such as 5. "more" goes before "layers" and must end with a comma. The house is a child of
  // the hills, which the "only" cases rely on.
  return R"({"format": "storyloom/1", "meta": {}, )" + more + R"(
    "layers": [{"id": "sun", "draw": "crate", "at": [1600, 200]},
               {"id": "hills", "draw": "crate", "at": [960, 800]},
               {"id": "house", "draw": "crate", "at": [100, -50], "parent": "hills", "size": 100},
               {"id": "ann", "draw": "townsman", "at": [300, 900], "size": 100},
               {"id": "title", "text": "Day and night", "at": [960, 100]}],
    "setups": )" + setups + R"(, "shots": )" + shots + "}";
}

// Makes shots that start at 0, 2, 4 and 6 s, one for each name. An empty name leaves the "setup"
// key out altogether, which is different from "stage", the name that leads back to the film
// itself.
std::string fourShots(const char* a, const char* b, const char* c, const char* d) {
  std::string out = "[";
  const char* setups[] = {a, b, c, d};
  for (int i = 0; i < 4; ++i) {
    out += std::string(i ? ", " : "") + R"({"on": {"s": )" + std::to_string(2 * i) + R"(}, "subject": "ann", "motive": "establish")";
    if (*setups[i]) out += std::string(R"(, "setup": ")") + setups[i] + "\"";
    out += "}";
  }
  return out + "]";
}

TEST(FilmClosing, NightSetupGivesThreeSegmentsAndTwoCuts) {
  // The third shot names nothing and so stays in the night. The set-up changes only at shots 1 and
  // 3, which gives three segments for four shots.
  const auto w = read(staged(R"({"night": {"hide": ["sun"]}})", fourShots("", "night", "", "stage")));
  EXPECT_TRUE(w->errors.empty()) << w->errors.front();
  ASSERT_EQ(w->setupChanges.size(), 3u);
  // A segment of the plain stage has an empty name and no world, so a reader of the timeline has
  // to use the film itself there. The first segment starts at -1e9, so every time before the first
  // change falls into it.
  expectFields({{"first from the start", w->setupChanges[0].time, -1e9},
                {"first is the stage", w->setupChanges[0].setup, ""},
                {"first has no copy", w->setupChanges[0].world == nullptr, true},
                {"night from the second shot", w->setupChanges[1].time, 2.0},
                {"night", w->setupChanges[1].setup, "night"},
                {"stage from the fourth shot", w->setupChanges[2].time, 6.0},
                {"stage again", w->setupChanges[2].setup, ""},
                {"stage has no copy", w->setupChanges[2].world == nullptr, true}});
  std::vector<bool> cuts;
  for (const sl::Shot& s : w->shots) cuts.push_back(s.cut);
  // A shot becomes a cut where the set-up changes. The third shot continues the night and keeps
  // its ordinary move.
  EXPECT_EQ(cuts, (std::vector<bool>{false, true, false, true}));
  const sl::World& night = *w->setupChanges[1].world;
  // A set-up is a separate world, so what it hides must not reach the film. Its shots carry the
  // same cut flags as the film's, and its own timeline is empty, so set-ups never nest.
  expectFields({{"the sun sets in the copy", night.layers[0].hidden, true},
                {"and stays in the film", w->layers[0].hidden, false},
                {"the copy has the cuts", night.shots[3].cut, true},
                {"the copy has no timeline", night.setupChanges.size(), 0},
                {"nor the film's source", night.source.kind == sl::JsonKind::Null, true}});
}

TEST(FilmClosing, SetupTimelines) {
  {
    SCOPED_TRACE("a set-up no shot names leaves no timeline");
    const auto w = read(staged(R"({"night": {"hide": ["sun"]}})", fourShots("", "", "stage", "")));
    // The film is already on the stage when the third shot asks for "stage", so there is no
    // change, no segment and no cut.
    EXPECT_TRUE(w->setupChanges.empty());
    EXPECT_FALSE(w->shots[2].cut);
  }
  {
    SCOPED_TRACE("the first shot names a set-up: one segment, from the start");
    const auto w = read(staged(R"({"night": {"hide": ["sun"]}})", fourShots("night", "", "night", "")));
    // Naming the night again at the third shot repeats the current set-up, so one segment covers
    // the whole film and no shot is cut.
    ASSERT_EQ(w->setupChanges.size(), 1u);
    EXPECT_EQ(w->setupChanges[0].setup, "night");
    EXPECT_EQ(w->setupChanges[0].time, -1e9);
    for (const sl::Shot& s : w->shots) EXPECT_FALSE(s.cut);
  }
  {
    SCOPED_TRACE("a set-up the film lacks");
    const auto w = read(staged(R"({"night": {}, "dusk": {}})", fourShots("", "day", "night", "")));
    // The unknown name is reported and otherwise ignored: its shot stays on the stage and is not
    // cut. The night still begins at the third shot, 4.0 s, so an error of this kind does not stop
    // the timeline.
    EXPECT_EQ(w->errors, Lines{R"(shots[1]: no set-up "day" (setups: ...))"});
    ASSERT_EQ(w->setupChanges.size(), 2u);
    EXPECT_EQ(w->setupChanges[1].time, 4.0);
    EXPECT_TRUE(w->shots[2].cut);
    EXPECT_FALSE(w->shots[1].cut);
  }
  {
    SCOPED_TRACE("no \"setups\": a shot's set-up says nothing and changes nothing");
    // "setups" is a number here and counts as absent, so even the unknown name "day" is not
    // reported.
    const auto w = read(staged("5", fourShots("", "day", "", "")));
    EXPECT_TRUE(w->errors.empty());
    EXPECT_TRUE(w->setupChanges.empty());
  }
  {
    SCOPED_TRACE("a film with an error reads no set-up");
    // The unknown verb "juggle" is found before the set-ups are read. The missing layer "moon" is
    // then never looked at, which is why exactly one error is expected.
    const auto w = read(staged(R"({"night": {"hide": ["moon"]}})", fourShots("", "night", "", ""),
                               R"("actions": [{"on": {"s": 1}, "do": "juggle", "target": "ann"}],)"));
    ASSERT_EQ(w->errors.size(), 1u);
    // rfind with position 0 can only match at the very start, so this checks that the message
    // begins with "actions[0]".
    EXPECT_EQ(w->errors[0].rfind("actions[0]", 0), 0u) << w->errors[0];
    EXPECT_TRUE(w->setupChanges.empty());
    EXPECT_FALSE(w->shots[1].cut);
  }
}

TEST(FilmClosing, SetupMessagesAndChanges) {
  const auto w = read(staged(R"({
      "close": {"only": ["hills", "ghost", 4], "show": ["sun"], "hide": ["hills"], "zoom": 2, "about": "x",
                "layers": {"hills": {"size": "big", "turn": 5},
                           "ann": {"feet": [700, 900], "flip": true, "facing": 90, "depth": 2, "walk": 1},
                           "ghost": {"at": [1, 1]}, "house": {"at": [100, 100], "size": 50}}},
      "far": {"only": ["house"]}})",
                             fourShots("", "close", "far", "")));
  // "ghost" is reported twice, once from "only" and once from "layers". The number 4 in "only" is
  // passed over without a message.
  EXPECT_EQ(w->errors, (Lines{R"(setups.close: no layer "ghost")", R"(setups.close: no layer "ghost")"}));
  // "about" is accepted as a note and gives no warning, unlike "zoom". A layer's unknown key is
  // reported with the layer's id in the path.
  EXPECT_EQ(w->warnings, (Lines{R"(setups.close: unknown key "zoom" (ignored))",
                                R"(setups.close.ann: unknown key "walk" (ignored))"}));
  // The errors about "ghost" do not drop the set-up. The segments are the stage, "close" and
  // "far"; the last shot names nothing and stays in "far".
  ASSERT_EQ(w->setupChanges.size(), 3u);
  const sl::World& close = *w->setupChanges[1].world;
  const sl::World& far = *w->setupChanges[2].world;
  const sl::Drawing& person = w->drawings.at("townsman");
  const auto in = [](const sl::World& f, const char* id) -> const sl::Layer& {
    return f.layers[std::size_t(f.layerIndex.at(id))];
  };
  // The steps apply in a fixed order, and "hills" passes through them all: "only" keeps it, "hide"
  // hides it, and its entry under "layers" shows it again. Keeping a parent keeps its children,
  // but not the other way round: "far" keeps the house and hides the hills. A size that is not a
  // number leaves the 400 the layer had.
  expectFields({// "only" hides what it does not name, then "hide", "show" and "layers" apply
                {"only keeps the sun out, show brings it back", in(close, "sun").hidden, false},
                {"hide, then layers shows", in(close, "hills").hidden, false},
                {"a child of a kept layer", in(close, "house").hidden, false},
                {"only leaves ann out, layers brings it back", in(close, "ann").hidden, false},
                {"text stays", in(close, "title").hidden, false},
                {"size not a number", in(close, "hills").size, 400.0},
                {"turn", in(close, "hills").turn, 5.0},
                {"feet: half the drawing's height at its size", in(close, "ann").y, 900 - 50 * person.boxHeight / person.boxWidth},
                {"feet x", in(close, "ann").x, 700.0},
                {"flip", in(close, "ann").flip, true},
                {"facing", in(close, "ann").facing, 90.0},
                {"depth", in(close, "ann").depth, 2.0},
                {"at", in(close, "house").x, 100.0},
                {"size", in(close, "house").size, 50.0},
                {"the film keeps its own", in(*w, "ann").y, 900.0},
                {"far: only the house", in(far, "house").hidden, false},
                {"far: its parent is not kept", in(far, "hills").hidden, true},
                {"far: the sun", in(far, "sun").hidden, true},
                {"far: text stays", in(far, "title").hidden, false}});
  // Only layers that are given a new place are listed: "ann" through "feet" and "house" through
  // "at". The hills change size and turn but stay where they are, so they are left out.
  EXPECT_EQ(close.setupLayerNames, (std::set<std::string>{"ann", "house"}));
  EXPECT_TRUE(far.setupLayerNames.empty());
}

TEST(FilmClosing, WalksBeforeAMovedLayerIsShownAreDropped) {
  // "later" begins at 4 s and puts "ann" in a new place, which a walk from before that time would
  // undo. "early" begins at 6 s and only turns her, so it has no reason to drop anything.
  const auto w = read(staged(R"({"later": {"layers": {"ann": {"feet": [1200, 900]}}},
                                  "early": {"layers": {"ann": {"turn": 10}}}})",
                             fourShots("", "", "later", "early"),
                             R"("actions": [{"on": {"s": 1}, "do": "walk", "target": "ann", "to": [500, 900]},
                                            {"on": {"s": 3}, "do": "walk to", "target": "ann.feet", "to": [800, 900]},
                                            {"on": {"s": 3}, "do": "pulse", "target": "ann"},
                                            {"on": {"s": 4}, "do": "walk", "target": "ann", "to": [900, 900]},
                                            {"on": {"s": 5}, "do": "move", "target": "sun", "to": [9, 9]}],)"));
  EXPECT_TRUE(w->errors.empty()) << w->errors.front();
  ASSERT_EQ(w->setupChanges.size(), 3u);
  // Lists verb and start in the world's order. "walk to" comes out as "walk", so both spellings
  // are the same verb by now.
  const auto starts = [](const sl::World& f) {
    std::vector<std::string> out;
    for (const sl::Action& a : f.actions) out.push_back(a.verb + "@" + sl::formatJsonNumber(a.start));
    return out;
  };
  EXPECT_EQ(starts(*w), (Lines{"walk@1", "walk@3", "pulse@3", "walk@4", "move@5"}));
  // The walks at 1 and 3 go, including the one whose target is the part "ann.feet". The walk at 4
  // starts together with the set-up and stays, as do her pulse at 3 and the sun's move.
  EXPECT_EQ(starts(*w->setupChanges[1].world), (Lines{"pulse@3", "walk@4", "move@5"}));
  EXPECT_EQ(starts(*w->setupChanges[2].world), (Lines{"walk@1", "walk@3", "pulse@3", "walk@4", "move@5"}));
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
