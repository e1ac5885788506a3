// The film reader's odd inputs in one table: each row a film, the errors
// and warnings it gives (word for word) and the value it keeps. A value of
// the wrong kind takes its default without a message, numbers are kept as
// written unless their key clamps them, and only what would break the film
// (a frame rate of 0, a stage that overflows, a count that hangs every
// frame) is an error.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "field_table.h"
#include "film/document/film_reader.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using Lines = std::vector<std::string>;
using filmtest::FieldValue;
using sl::World;

// Runs a table of film texts through the parser and the reader and compares the messages and one
// kept value with what the row expects. Three small helpers build the JSON around the part under
// test, so a row shows just the odd input. One loop takes the rows in order: the text is parsed, a
// world is built from it, its errors and warnings are compared as whole lists, and then the row's
// own function picks a value out of that world. Rows share no state, since the loop makes a new
// JSON value and a new world every time.
std::string film(const std::string& meta, const std::string& more = "") {
  // The second argument lands between "meta" and "layers", so it has to be empty or a complete
  // member that ends in a comma and a space, such as "sounds": [3] followed by ", ". Without that
  // comma the text is not valid JSON and the parse check in the loop fails. The layers list stays
  // empty here.
  return R"({"format": "storyloom/1", "meta": )" + meta + ", " + more + R"("layers": []})";
}
// The counterpart of film() for odd layer entries: "meta" is fixed as an empty object and the
// caller gives the whole value of "layers". That value need not be a list; one row passes {"a": 1}
// to show that an object yields no entry while the label items beside it still become a layer.
std::string layers(const std::string& entries, const std::string& more = "") {
  // The extra sections follow the same rule as in film(): empty, or ending in a comma and a space.
  // They stand before "layers" in the text.
  return R"({"format": "storyloom/1", "meta": {}, )" + more + R"("layers": )" + entries + "}";
}
// A film with one layer "box" and the given sections.
std::string withBox(const std::string& more) {
  // Gives links, flows and actions a real layer to name. The model row links "box" to "box" and
  // the action rows target "box", so the messages they expect concern the odd value and not a
  // missing layer. The text content and the "at" point make the entry complete.
  return layers(R"([{"id": "box", "text": "x", "at": [0, 0]}])", more);
}

// Stands for either message list. A row with it in both places claims that the odd value is taken,
// or replaced by its default, in silence; an unexpected message then fails the row.
const Lines kNone = {};
// Shared by two rows that end in the same state: a cue that is the number 3, and a cue whose
// "play" is 1 and whose "file" is a list. Neither leaves a usable name, so both give this one
// error, and the cue is still kept in the world's sounds.
const std::string kNoPlay = R"(sounds[0]: needs "play": a built-in sound, or "file": a sound file in the film's folder)";
// The value expected where adding times would overflow. 1e308 fits in a double, but 1e308 + 1e308
// is past the limit of about 1.8e308 and would become infinity. The rows with such sums expect the
// result held at this finite number instead.
constexpr double kLargest = std::numeric_limits<double>::max();

// Rows fill this as an aggregate, by position: name, film, errors, warnings, kept, want. The two
// message lists have the same type, so swapping them still compiles and shows up only as a failing
// row.
struct Case {
  // A bare pointer, which suits the string literals used here because they live as long as the
  // program. A name built at run time would need storage that outlives the loop.
  const char* name;
  // The finished JSON text, not the fragment passed to a helper. It must parse, because the odd
  // input under test is a value of the wrong kind or size, never broken JSON.
  std::string film;
  // Order counts as well as wording. An error does not mean the value was dropped: fps 0 gives an
  // error and falls back to 24, while a character size of -1 on a text layer gives an error and is
  // still kept as -1.
  Lines errors;
  // Holds what the reader reports beyond the notice about missing shots, which the loop removes. A
  // warning goes with a value that stays in use: a fill of 2 warns and remains 2. The far music
  // gain row lists two, gain before duck, in the order they are reported.
  Lines warnings;
  // Reads the result from the finished world. Some rows index the first layer, shot, action or
  // sound directly, even where an error is expected, so they rely on the reader keeping a faulty
  // entry; were it dropped, the access would be out of bounds. An index is fit for a row only if
  // its entry is kept.
  std::function<FieldValue(const World&)> kept;
  // One value per row, so some rows add two fields: opacity 2 and speed -1 give 1, and a track of
  // -1.5 cut to -1 plus teeth of -1 gives -2. The text size row divides by the kit's label size
  // and expects 1, which keeps the kit's actual number out of the test.
  FieldValue want;
};

// All rows run inside this one test, so a mismatch in one is recorded and the next rows still run.
// Only a film text that does not parse ends the test early.
TEST(FilmEdgeCases, WhatEachOddValueGivesAndKeeps) {
  // Grouped by section of the film: top level and meta, layers, model, shots, actions, then sounds
  // and music. Neighbouring rows often mark both sides of a limit: fps 0.5 is kept without a
  // message, while 0, -30 and 1e308 each give an error and the default 24. Numbers inside messages
  // are in the reader's short form, so a limit of a million reads 1e+06.
  const std::vector<Case> cases = {
      // The top level and "meta".
      {"meta a list: every meta value its default, the ground on the stage's floor",
       R"({"format": "storyloom/1", "meta": [1, 2], "layers": []})", kNone, kNone,
       [](const World& w) { return FieldValue(w.ground); }, 1080},
      {"no meta", R"({"format": "storyloom/1", "layers": []})",
       {R"(needs "meta": {"size": [1920, 1080], "fps": 24, "voice": ..., "words": ...})"}, kNone,
       [](const World& w) { return FieldValue(w.fps); }, 24},
      {"size as text changes nothing and says nothing", film(R"({"size": "big"})"), kNone, kNone,
       [](const World& w) { return FieldValue(w.width); }, 1920},
      {"size of texts: no pair of numbers, ignored", film(R"({"size": ["a", "b"]})"), kNone, kNone,
       [](const World& w) { return FieldValue(w.height); }, 1080},
      {"size too small", film(R"({"size": [8, 8]})"),
       {"meta.size must be [width, height] in pixels (1920 x 1080 wide, 1080 x 1920 tall, 1080 x 1080 square)"},
       kNone, [](const World& w) { return FieldValue(w.width); }, 1920},
      {"an odd side is used", film(R"({"size": [1921, 1080]})"), kNone,
       {"meta.size: 1921 x 1080 has an odd side (videos need even sides: 1920 x 1080 wide, 1080 x 1920 tall)"},
       [](const World& w) { return FieldValue(w.width); }, 1921},
      {"fps as text", film(R"({"fps": "fast"})"), kNone, kNone, [](const World& w) { return FieldValue(w.fps); }, 24},
      {"fps below 1 and above 240 are rates too", film(R"({"fps": 0.5})"), kNone, kNone,
       [](const World& w) { return FieldValue(w.fps); }, 0.5},
      {"fps of 0 would divide by zero", film(R"({"fps": 0})"), {"meta.fps: 0 is out of range (above 0, up to 1e+06)"},
       kNone, [](const World& w) { return FieldValue(w.fps); }, 24},
      {"fps below 0", film(R"({"fps": -30})"), {"meta.fps: -30 is out of range (above 0, up to 1e+06)"}, kNone,
       [](const World& w) { return FieldValue(w.fps); }, 24},
      {"fps past frame numbers", film(R"({"fps": 1e308})"),
       {"meta.fps: 1e+308 is out of range (above 0, up to 1e+06)"}, kNone,
       [](const World& w) { return FieldValue(w.fps); }, 24},
      {"a film of no length", film(R"({"duration": 0})"), kNone, kNone,
       [](const World& w) { return FieldValue(w.duration); }, 0},
      {"a duration as text gives the words' end", film(R"({"duration": "long", "words": [{"start": 1, "end": 2}]})"),
       kNone, kNone, [](const World& w) { return FieldValue(w.duration); }, 3.5},
      {"focus of another kind", film(R"({"focus": [1]})"), kNone, kNone,
       [](const World& w) { return FieldValue(w.focus); }, 0.35},
      {"motionBlur as text", film(R"({"motionBlur": "lots"})"), kNone, kNone,
       [](const World& w) { return FieldValue(w.motionBlur); }, 0},
      {"captions of another kind keep burned", film(R"({"captions": 3})"), kNone, kNone,
       [](const World& w) { return FieldValue(w.captionsMode); }, 1},
      {"horizon as text is none", film(R"({"horizon": "x"})"), kNone, kNone,
       [](const World& w) { return FieldValue(w.horizon); }, -1e9},
      {"stage element as text counts as 0", film(R"({"stage": [100, "top", 1920, 1080]})"), kNone, kNone,
       [](const World& w) { return FieldValue(w.stageTop); }, 0},
      {"a far stage as written", film(R"({"stage": [-1e300, 0, 1e300, 1080]})"), kNone, kNone,
       [](const World& w) { return FieldValue(w.stageLeft); }, -1e300},
      {"a stage whose edge overflows", film(R"({"stage": [1e308, 0, 1e308, 1080]})"),
       {"meta.stage must be [x, y, w, h] (units; the frame at zoom 1 is 1920 x 1080, or 1080 x 1920 in a tall film)"},
       kNone, [](const World& w) { return FieldValue(w.stageRight); }, 1920},
      {"words of another kind", film(R"({"words": 5})"), kNone, kNone,
       [](const World& w) { return FieldValue(w.words.size()); }, 0},
      {"a far ground as written", film(R"({"ground": 1e308})"), kNone, kNone,
       [](const World& w) { return FieldValue(w.ground); }, 1e308},
      {"book depth as written", film(R"({"book": {"deep": -5}})"), kNone, kNone,
       [](const World& w) { return FieldValue(w.bookDepth); }, -5},
      {"a finish vignette of 3 is kept (drawn at most 1 strong)", film(R"({"finish": {"vignette": 3}})"), kNone,
       kNone, [](const World& w) { return FieldValue(w.kit.vignette); }, 3},
      {"finish numbers as written, of another kind the kit's", film(R"({"finish": {"bloom": -1, "grain": "x"}})"),
       kNone, kNone, [](const World& w) { return FieldValue(w.kit.bloom); }, -1},
      {"finish, look and floor of other kinds", film(R"({"finish": 3, "look": [], "floor": 1})"), kNone, kNone,
       [](const World& w) { return FieldValue(w.kit.floor); }, ""},
      {"a kit object loads flat-infographic", film("{}", R"("kit": {"name": "toon"}, )"), kNone, kNone,
       [](const World& w) { return FieldValue(w.kitName); }, "flat-infographic"},
      {"any drawing value turns the drawing look on", film("{}", R"("drawing": 3, )"), kNone,
       {"drawing: should be a tool's name or an object, not a number (the look is on, nothing else read)"},
       [](const World& w) { return FieldValue(w.kit.drawing.on); }, true},
      {"drawings of another kind", film("{}", R"("drawings": 3, )"),
       {R"("drawings" must be an object: {"name": {"box": [...], "parts": [...]}})"}, kNone,
       [](const World& w) { return FieldValue(w.drawings.size()); }, 0},
      {"labels numbers as written, kinds as defaults",
       film("{}", R"("labels": {"size": 0, "opacity": "x", "show": 1, "style": 2, "items": {}}, )"), kNone, kNone,
       [](const World& w) { return FieldValue(w.labelSize); }, 0},
      {"labels not an object", film("{}", R"("labels": 3, )"), kNone,
       {R"("labels" must be an object: { "style": ..., "items": [ ... ] })"},
       [](const World& w) { return FieldValue(w.labelOpacity); }, 1},
      {"layers an object: no entry, label items still read",
       layers(R"({"a": 1})", R"("labels": {"items": [{"id": "t", "text": "Hi", "at": [0, 0]}]}, )"), kNone, kNone,
       [](const World& w) { return FieldValue(w.layers.size()); }, 1},
      {"sections of other kinds", film("{}", R"("model": [], "actions": {}, "shots": "wide", "setups": [], )"), kNone,
       kNone, [](const World& w) { return FieldValue(w.actions.size() + w.shots.size() + w.links.size()); }, 0},

      // Layer entries.
      {"text true is an empty text and the one content", layers(R"([{"id": "a", "text": true, "at": [0, 0]}])"),
       kNone, kNone, [](const World& w) { return FieldValue(w.layers[0].text); }, ""},
      {"text of another kind likewise", layers(R"([{"id": "a", "text": ["x"], "at": [0, 0]}])"), kNone, kNone,
       [](const World& w) { return FieldValue(w.layers[0].text); }, ""},
      {"text as a number", layers(R"([{"id": "a", "text": 3.50, "at": [0, 0]}])"), kNone, kNone,
       [](const World& w) { return FieldValue(w.layers[0].text); }, "3.5"},
      {"an id of another kind is no id", layers(R"([{"id": 3, "text": "x", "at": [0, 0]}])"),
       {R"(layer 0: needs an "id")"}, kNone, [](const World& w) { return FieldValue(w.layers[0].id); }, ""},
      {"a far point as written", layers(R"([{"id": "a", "text": "x", "at": [1e308, 0]}])"), kNone, kNone,
       [](const World& w) { return FieldValue(w.layers[0].x); }, 1e308},
      {"size as text: the kit's label size", layers(R"([{"id": "a", "text": "x", "at": [0, 0], "size": "big"}])"),
       kNone, kNone, [](const World& w) { return FieldValue(w.layers[0].size / w.kit.labelSize); }, 1},
      {"opacity, turn and speed as written",
       layers(R"([{"id": "a", "text": "x", "at": [0, 0], "opacity": 2, "turn": 1e308, "speed": -1}])"), kNone, kNone,
       [](const World& w) { return FieldValue(w.layers[0].opacity + w.layers[0].speed); }, 1},
      {"a picture rate of 0 is kept (pictures then play at 24)",
       layers(R"([{"id": "a", "text": "x", "at": [0, 0], "fps": 0}])"), kNone, kNone,
       [](const World& w) { return FieldValue(w.layers[0].fps); }, 0},
      {"drawOn pace of another kind falls to speed, then at least 0.05",
       layers(R"([{"id": "a", "text": "x", "at": [0, 0], "drawOn": {"pace": "slow", "speed": 0.01}}])"), kNone, kNone,
       [](const World& w) { return FieldValue(w.layers[0].drawOn->pace); }, 0.05},
      {"facing of another kind", layers(R"([{"id": "a", "text": "x", "at": [0, 0], "facing": [90]}])"), kNone,
       kNone, [](const World& w) { return FieldValue(w.layers[0].facing); }, 0},
      {"a parent of another kind is none, and the entry needs no at",
       layers(R"([{"id": "a", "text": "x", "parent": 1, "flip": "yes"}])"), kNone, kNone,
       [](const World& w) { return FieldValue(w.layers[0].parent); }, ""},
      {"character numbers as written", layers(R"([{"id": "a", "text": "x", "at": [0, 0], "character": {"size": -1}}])"),
       {R"(layer 0 "a": "character" goes on a drawing ("draw"))"}, kNone,
       [](const World& w) { return FieldValue(w.layers[0].characterSize); }, -1},
      {"magnify zoom at least 1", layers(R"([{"id": "a", "text": "x", "at": [0, 0], "magnify": {"zoom": 0.5, "on": "a"}}])"),
       kNone, kNone, [](const World& w) { return FieldValue(w.layers[0].magnifyZoom); }, 1},
      {"slots at least 1", layers(R"([{"id": "a", "text": "x", "at": [0, 0], "slots": 0, "page": "two"}])"), kNone,
       kNone, [](const World& w) { return FieldValue(w.layers[0].slots + w.layers[0].page); }, 1},

      // The model.
      {"link and flow numbers as written, kinds as defaults",
       withBox(R"("model": {"links": [{"id": "l", "from": "box", "to": "box", "width": [1, 1e9], "bend": "x"}],
                            "flows": [{"id": "f", "along": ["l"], "spacing": 0, "speed": -1, "tumble": "fast"}]}, )"),
       kNone, kNone, [](const World& w) { return FieldValue(w.links[0].endWidth + w.flows[0].spacing); }, 1e9},
      {"model lists of other kinds", withBox(R"("model": {"parts": "box", "links": {"id": "l"}, "flows": 3}, )"),
       kNone, kNone, [](const World& w) { return FieldValue(w.links.size() + w.flows.size() + w.modelParts.size()); },
       0},

      // Shots.
      {"a shot that is a number", film("{}", R"("shots": [3], )"),
       {R"(shots[0]: needs a "subject" (a layer id, or a list of them) or an "area": [x, y, w, h])"},
       {R"(shots[0]: no "motive" (establish, reveal, follow, connect, focus or payoff): every move needs a reason)"},
       [](const World& w) { return FieldValue(w.shots.size()); }, 1},
      {"shot kinds as defaults, numbers as written",
       film("{}", R"("shots": [{"subject": "all", "motive": "establish", "enter": 5, "yaw": 1e308, "cut": 1,
                                "for": "long", "fill": "big"}], )"),
       kNone, kNone, [](const World& w) { return FieldValue(w.shots[0].fill); }, 0.6},
      {"a fill outside its span is kept, with the warning",
       film("{}", R"("shots": [{"subject": "all", "motive": "establish", "fill": 2}], )"), kNone,
       {"shots[0]: fill 2 (a share of the frame: 0.05..1.2)"},
       [](const World& w) { return FieldValue(w.shots[0].fill); }, 2},

      // Actions.
      {"action kinds as defaults, numbers as written",
       withBox(R"("actions": [{"do": "move", "target": "box", "on": {"s": 1}, "to": [0, 0], "slot": "two",
                               "count": 0, "arc": 1e308, "for": -5}], )"),
       kNone, kNone, [](const World& w) { return FieldValue(w.actions[0].count + w.actions[0].slot); }, 0},
      {"a count that would hang every frame",
       withBox(R"("actions": [{"do": "hop", "target": "box", "on": 0, "count": 1e9}], )"),
       {"actions[0] (hop box) count: 1e+09 is out of range (1 to 100000)"}, kNone,
       [](const World& w) { return FieldValue(w.actions[0].count); }, 1},
      {"a time past the largest number is held there",
       withBox(R"("actions": [{"do": "dim", "target": "box", "on": {"s": 1e308, "offset": 1e308}, "offset": 1e308}], )"),
       kNone, kNone, [](const World& w) { return FieldValue(w.actions[0].start); }, kLargest},
      {"an until past the largest number gives the largest length",
       withBox(R"("actions": [{"do": "dim", "target": "box", "on": {"s": -1e308}, "until": {"s": 1e308}}], )"), kNone,
       kNone, [](const World& w) { return FieldValue(w.actions[0].forSeconds); }, kLargest},

      // Sounds and music.
      {"a cue that is no object reads as {}", film("{}", R"("sounds": [3], )"), {kNoPlay}, kNone,
       [](const World& w) { return FieldValue(w.sounds.size()); }, 1},
      {"sounds of another kind, music a number: ignored", film("{}", R"("sounds": {"play": "pop"}, "music": 3, )"),
       kNone, kNone, [](const World& w) { return FieldValue(w.sounds.size() + w.musicGiven); }, 0},
      {"cue kinds as defaults", film("{}", R"("sounds": [{"play": 1, "file": [], "gain": "loud", "track": "two"}], )"),
       {kNoPlay}, kNone, [](const World& w) { return FieldValue(w.sounds[0].gain + w.sounds[0].track); }, 1},
      {"a gain out of its span is kept, with the warning", film("{}", R"("sounds": [{"play": "pop", "gain": 5}], )"),
       kNone, {"sounds[0]: gain 5 (0..4; 1 = as made)"}, [](const World& w) { return FieldValue(w.sounds[0].gain); },
       5},
      {"a track is cut toward zero", film("{}", R"("sounds": [{"play": "pop", "track": -1.5, "teeth": -1}], )"), kNone,
       kNone, [](const World& w) { return FieldValue(w.sounds[0].track + w.sounds[0].teeth); }, -2},
      {"a cue far out is held at the largest time",
       film("{}", R"("sounds": [{"play": "pop", "on": {"s": 1e308}, "offset": 1e308}], )"), kNone, kNone,
       [](const World& w) { return FieldValue(w.sounds[0].start); }, kLargest},
      {"music kinds as defaults", film("{}", R"("music": {"bed": 1, "gain": "up", "duck": "lots"}, )"),
       {R"(music: no built-in bed "" (beds: playful, curious, calm, upbeat; or "file": your own))"}, kNone,
       [](const World& w) { return FieldValue(w.musicGain + w.musicDuck); }, 13},
      {"a duck past 40 is kept, with the warning", film("{}", R"("music": {"bed": "calm", "duck": 50}, )"), kNone,
       {"music: duck 50 (how many dB the voice sits above the music: 6..20 is usual)"},
       [](const World& w) { return FieldValue(w.musicDuck); }, 50},
      {"a far music gain is kept, with the warning that the mix holds it",
       film("{}", R"("music": {"bed": "calm", "gain": 1e300, "duck": -1}, )"), kNone,
       {"music: gain 1e+300 (0..4; 1 = as made): mixed as 1000000 (+120 dB), the most the mix takes",
        "music: duck -1 (how many dB the voice sits above the music: 6..20 is usual)"},
       [](const World& w) { return FieldValue(w.musicGain); }, 1e300},
  };
  for (const Case& c : cases) {
    // Adds the row's name to a failure reported before the end of this pass; the checks below are
    // the same lines for all rows and would not tell which one failed.
    SCOPED_TRACE(c.name);
    sl::Json json;
    std::string error;
    // A fatal check, because without parsed JSON there is nothing to build. It returns from the
    // whole test, so the rows after a malformed one are not run; the film text is printed to show
    // the slip, often a missing comma in a helper's argument.
    ASSERT_TRUE(sl::parseJson(c.film, json, error)) << error << "\n" << c.film;
    // The folder in the path is meant not to exist, so no file beside the film can affect a row.
    // The world stays alive until the end of this pass, which covers the reference handed to the
    // row's function.
    const auto world = sl::buildWorld(json, "/no/such/folder/film.json", "");
    // Compares the full list, so an extra, missing or reordered error fails too. This and the
    // later checks are not fatal: a row with wrong messages still has its value checked.
    EXPECT_EQ(world->errors, c.errors);
    // A copy, so that removing the notice below leaves the world as the reader built it.
    Lines warnings = world->warnings;
    // Films without shots get this notice, which would otherwise have to be repeated in row after
    // row. It is matched by its exact text, so rewording it in the reader makes those rows fail
    // until this line follows. Where it is absent nothing is removed, and the table therefore does
    // not check whether it appears.
    std::erase(warnings, "no shots: the camera shows the whole stage");
    EXPECT_EQ(warnings, c.warnings);
    // Both sides are FieldValue, so a count, a flag, a number or a text from the world is compared
    // in the same form as the literal written in the row.
    EXPECT_EQ(c.kept(*world), c.want);
  }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
