// The film reader over small films: the exact errors and warnings, in order,
// for each rule of the top level, "meta", "labels" and the layer entries; and
// the values each entry reads into its layer.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "film/document/film_reader.h"
#include "film_pictures.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using Lines = std::vector<std::string>;

// The path is never opened as the film itself; it gives the folder where words and pictures are
// looked up. The default folder doesn't exist, so only tests that pass a real path can find files.
std::shared_ptr<sl::World> read(const std::string& text, const std::string& path = "/no/such/folder/film.json") {
  sl::Json json;
  std::string error;
  EXPECT_TRUE(sl::parseJson(text, json, error)) << error << "\n" << text;
  return sl::buildWorld(json, path, "");
}

// A film with empty meta around the given layers.
std::string withLayers(const std::string& layers, const std::string& more = "", const std::string& meta = "{}") {
  // The extra text lands just before "layers", so it has to end with its own comma, as in
  // "labels": {...}, followed by the layers. The meta text is a whole JSON object.
  return R"({"format": "storyloom/1", "meta": )" + meta + ", " + more + R"("layers": )" + layers + "}";
}

// A film and the messages it must give, in order. The no-shots warning is left out here and added
// by expectProblems.
struct Case {
  const char* name;
  std::string film;
  Lines errors;
  Lines warnings;
};

const char* const kNoShots = "no shots: the camera shows the whole stage";

// The films here frame no shots, so a film read past its top level ends its
// warnings with the camera's.
void expectProblems(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto world = read(c.film);
    Lines warnings = c.warnings;
    // Only an object gets as far as the camera. For the list [1, 2] the reader stops at its first
    // error, so no camera warning is expected there.
    if (world->source.isObject() && !world->source.find("shots")) warnings.push_back(kNoShots);
    EXPECT_EQ(world->errors, c.errors);
    EXPECT_EQ(world->warnings, warnings);
  }
}

// A wrong format or a missing "meta" doesn't end the reading: the second case still reports the
// unknown key "zzz". A case that expects two empty lists shows that the input is accepted in
// silence, as with captions "on".
TEST(FilmReader, TopLevelAndMetaMessages) {
  expectProblems({
      {"not an object", "[1, 2]", {"the file must be one JSON object"}, {}},
      {"wrong format goes on", R"({"format": "storyloom/2", "layers": [], "zzz": 1})",
       {R"("format" must be "storyloom/1")",
        R"(needs "meta": {"size": [1920, 1080], "fps": 24, "voice": ..., "words": ...})"},
       {R"(world: unknown key "zzz" (ignored))"}},
      {"no layers", R"({"format": "storyloom/1", "meta": {}})", {R"(needs "layers": [ ... ])"}, {}},
      {"size out of range", withLayers("[]", "", R"({"size": [8, 8]})"),
       {"meta.size must be [width, height] in pixels (1920 x 1080 wide, 1080 x 1920 tall, 1080 x 1080 square)"},
       {}},
      {"odd side", R"({"format": "storyloom/1", "meta": {"size": [1921, 1080]}, "layers": []})", {},
       {"meta.size: 1921 x 1080 has an odd side (videos need even sides: 1920 x 1080 wide, 1080 x 1920 tall)"}},
      {"stage of three", R"({"format": "storyloom/1", "meta": {"stage": [0, 0, 10]}, "layers": []})",
       {"meta.stage must be [x, y, w, h] (units; the frame at zoom 1 is 1920 x 1080, or 1080 x 1920 in a tall "
        "film)"},
       {}},
      {"unknown kind, keys, finish key, captions word",
       R"({"format": "storyloom/1", "meta": {"kind": "poem", "tempo": 3, "captions": "loud",
           "finish": {"bloom": 1, "sparkle": 2}}, "layers": []})",
       {},
       {R"(meta: unknown key "tempo" (ignored))", R"(meta: kind "poem" (use diagram, story, list or story+diagram))",
        R"(meta.captions: "loud" (use burned, srt or off))", R"(meta.finish: unknown key "sparkle" (ignored))"}},
      {"captions on is burned without a word", R"({"format": "storyloom/1", "meta": {"captions": "on"}, "layers": []})",
       {}, {}},
      {"drawings not an object",
       R"({"format": "storyloom/1", "meta": {}, "drawings": [], "layers": []})",
       {R"("drawings" must be an object: {"name": {"box": [...], "parts": [...]}})"}, {}},
      {"labels not an object", withLayers("[]", R"("labels": [1], )"), {},
       {R"("labels" must be an object: { "style": ..., "items": [ ... ] })"}},
      {"labels style and key", withLayers("[]", R"("labels": {"style": "poster", "font": 1}, )"), {},
       {R"(labels: unknown key "font" (ignored))", R"(labels: style "poster" (use callout, sign or heading))"}},
      {"labels without layers read no label",
       R"({"format": "storyloom/1", "meta": {}, "labels": {"items": [{"text": "x"}]}})",
       {R"(needs "layers": [ ... ])"}, {}},
      {"words file missing",
       R"({"format": "storyloom/1", "meta": {"words": "gone.words.json"}, "layers": []})",
       {"meta.words: can't open /no/such/folder/gone.words.json"}, {}},
  });
}

TEST(FilmReader, LayerMessages) {
  // Placed in layers that test something else, so that a missing "at" doesn't add an error of its
  // own.
  const std::string at = R"("at": [1, 2])";
  // Messages count from 0 within their own list, so the first label is label 0 even when layers
  // come before it. Checks that need all the layers, such as parents and leaders, name the layer
  // by id alone. The stock figure cases sit on either side of the limit: size 150 is warned about
  // and 149 is not.
  expectProblems({
      {"duplicate id", withLayers(R"([{"id": "a", "draw": "cup", "at": [100, 100]}, {"id": "a", "text": "Hi", "at": [0, 0]}])"),
       {R"(layer 1 "a": the id "a" is used twice)"}, {}},
      {"no id, no content, no at", withLayers("[{}]"),
       {R"(layer 0: needs an "id")",
        R"(layer 0: give exactly one of "draw" (a drawing), "component", "text", "image" or "video")",
        R"(layer 0: needs "at": [x, y] (units; the first frame is 0..1920 x 0..1080, or 0..1080 x 0..1920 in a tall film))"},
       {}},
      {"two contents", withLayers(R"([{"id": "a", "draw": "cup", "text": "x", )" + at + "}]"),
       {R"(layer 0 "a": give exactly one of "draw" (a drawing), "component", "text", "image" or "video")"}, {}},
      {"text true is the one content", withLayers(R"([{"id": "a", "text": true, )" + at + "}]"), {}, {}},
      {"no such drawing", withLayers(R"([{"id": "a", "draw": "unicorn", )" + at + "}]"),
       {R"(layer 0 "a": there's no drawing "unicorn" (define it under "drawings" or use a library name))"}, {}},
      {"label needs text; layer key on a label", withLayers("[]", R"("labels": {"items": [{"id": "t", "leader": "x", "turn": 4}]}, )"),
       {R"(label 0 "t": a label needs "text")",
        R"(label 0 "t": give exactly one of "draw" (a drawing), "component", "text", "image" or "video")",
        R"(layer "t": leader to "x": no layer or link by that name)"},
       {R"(label 0 "t": unknown key "turn" (ignored))"}},
      {"label with a leader needs no at",
       withLayers(R"([{"id": "y", "draw": "cup", )" + at + "}]", R"("labels": {"items": [{"id": "t", "text": "x", "leader": "y"}]}, )"),
       {}, {}},
      {"a label and a layer share an id",
       withLayers(R"([{"id": "a", "text": "x", )" + at + "}]", R"("labels": {"items": [{"id": "a", "text": "y", "at": [0, 0]}]}, )"),
       {R"(label 0 "a": the id "a" is used twice)"}, {}},
      {"unknown keys and side", withLayers(R"([{"id": "a", "text": "x", "colour": 1, "side": "up", )" + at + "}]"),
       {}, {R"(layer 0 "a": unknown key "colour" (ignored))", R"(layer 0 "a": side "up" (use right, left, above, below or auto))"}},
      {"drawOn fill and key", withLayers(R"([{"id": "a", "text": "x", "drawOn": {"fill": "dots", "when": 1}, )" + at + "}]"),
       {}, {R"(layer 0 "a": drawOn.fill "dots" (use none, surface, solid, hatch or scribble))",
            R"(layer 0 "a" drawOn: unknown key "when" (ignored))"}},
      {"no component", withLayers(R"([{"id": "a", "component": "gizmo", )" + at + "}]"),
       {R"(layer 0 "a": no component "gizmo" (components: chart, crowd, counter, diagram, loop, myth-truth, gauge, burst, stream, water, motion-arrow, clock, heap, fill-dots, pop-word))"}, {}},
      {"pivot, magnify, material", withLayers(R"([{"id": "a", "text": "x", "pivot": "middle", "magnify": {"zoom": 2}, "material": "wood", )" + at + "}]"),
       {R"(layer 0 "a": pivot "middle" (use bottom, center or top))",
        R"(layer 0 "a": "magnify" needs "at": [x, y] or "on": "layer" (what it shows bigger))",
        R"(layer 0 "a": material "wood" (use flat, deduv, sticker, block, glow or glass))"},
       {}},
      {"character without a drawing", withLayers(R"([{"id": "a", "text": "x", "character": {"face": "glum", "hat": 1}, )" + at + "}]"),
       {R"(layer 0 "a": "character" goes on a drawing ("draw"))"},
       {R"(layer 0 "a" character: unknown key "hat" (ignored))",
        R"(layer 0 "a": face "glum" (moods: calm, smile, happy, laugh, open, talk, hungry, surprise, sad, cry, worried, asleep, tired, strain, yawn, determined, proud, grin, smile-open, o))"}},
      // A face is a figure's mood with or without a character.
      {"a layer's own face", withLayers(R"([{"id": "p", "draw": "townsman", "size": 100, "face": "glum", )" + at +
                                        R"(}, {"id": "q", "draw": "townsman", "size": 100, "face": "sleepy", )" + at + "}]"),
       {}, {R"(layer 0 "p": face "glum" (moods: calm, smile, happy, laugh, open, talk, hungry, surprise, sad, cry, worried, asleep, tired, strain, yawn, determined, proud, grin, smile-open, o))"}},
      {"character on a stock person", withLayers(R"([{"id": "p", "draw": "townsman", "size": 100, "character": true, )" + at + "}]"),
       {}, {R"(layer 0 "p": "character" on a rigged figure is ignored (people and animals have their own faces; a "figure" drawing, or a view with "face": [x, y, width], takes the characters' face))"}},
      {"stock person drawn big", withLayers(R"([{"id": "p", "draw": "townsman", "size": 150, )" + at + R"(}, {"id": "q", "draw": "townsman", "size": 149, )" + at + "}]"),
       {}, {R"(layer 0 "p": "townsman" is a stock figure drawn big: a person who matters is a drawn character by default (DRAWN.md; start from example/drawn-cast.json "technician"). Stock figures are for crowds, background people and tiny sizes.)"}},
      {"idle words and slots place", withLayers(R"([{"id": "a", "text": "x", "idle": "bob  sway", )" + at + R"(}, {"id": "b", "text": "x", "idle": "bob fly", "slotsAt": "left", )" + at + "}]"),
       {}, {R"(layer 1 "b": idle "fly" (use bob, breathe, rock, sway; several with spaces))",
            R"(layer 1 "b": slotsAt "left" (use below, above, around, inside or behind))"}},
      {"parents: missing and a loop",
       withLayers(R"([{"id": "a", "text": "x", "parent": "b"}, {"id": "b", "text": "x", "parent": "a"}, {"id": "c", "text": "x", "parent": "zz"}])"),
       {R"(layer "c": no parent layer "zz")", R"(layer "a": its parents loop back to it)"}, {}},
      {"its own parent", withLayers(R"([{"id": "a", "text": "x", "parent": "a"}])"),
       {R"(layer "a": its parents loop back to it)"}, {}},
  });
}

// A chain of layers, each the child of the one before: the last has n ancestors.
std::string chain(int n) {
  // Only the first layer needs "at"; the others take their place from their parent.
  std::string layers = R"([{"id": "l0", "text": "x", "at": [0, 0]})";
  // The loop includes n, so chain(63) makes 64 layers, l0 to l63, and l63 has 63 ancestors.
  for (int i = 1; i <= n; ++i)
    layers += R"(, {"id": "l)" + std::to_string(i) + R"(", "text": "x", "parent": "l)" + std::to_string(i - 1) + "\"}";
  return withLayers(layers + "]");
}

// Pins the depth limit from both sides: 63 ancestors are accepted and 64 are not. A chain that is
// too deep gets the same message as a real loop.
TEST(FilmReader, ParentChains) {
  EXPECT_EQ(read(chain(63))->errors, Lines{});
  const auto deep = read(chain(64));
  EXPECT_EQ(deep->errors, Lines{R"(layer "l64": its parents loop back to it)"});
  // The layer that is too deep loses its parent and the rest of the chain stays whole: l63 still
  // hangs under l62.
  EXPECT_EQ(deep->layers.back().parentIndex, -1);
  EXPECT_EQ(deep->layers[63].parentIndex, 62);

  // Only the first layer of a loop loses its parent; b still hangs under a.
  const auto loop = read(withLayers(R"([{"id": "a", "text": "x", "parent": "b"}, {"id": "b", "text": "x", "parent": "a"}])"));
  EXPECT_EQ(loop->layers[0].parentIndex, -1);
  EXPECT_EQ(loop->layers[1].parentIndex, 0);
}

// Role warnings name the layer by id without its place. "ink" is not among the warnings, so three
// lines are expected: "lava", "moss" and the camera's.
TEST(FilmReader, RoleChecksFollowTheEntries) {
  const auto film = read(withLayers(
      R"([{"id": "a", "text": "x", "at": [0, 0], "role": "lava", "roles": {"trim": "moss", "body": "ink", "x": 5}}])"));
  ASSERT_EQ(film->warnings.size(), 3u);
  EXPECT_EQ(film->warnings[2], kNoShots);
  // Finding the text at position 0 means the warning starts with it. The kit's long list of roles
  // that follows is left unchecked here.
  EXPECT_EQ(film->warnings[0].rfind(R"(layer "a": the kit "flat-infographic" has no role "lava")", 0), 0u) << film->warnings[0];
  EXPECT_EQ(film->warnings[1].rfind(R"(layer "a" roles.trim: the kit "flat-infographic" has no role "moss")", 0), 0u)
      << film->warnings[1];
  EXPECT_EQ(film->layers[0].roles.size(), 2u);  // the number is dropped
}

TEST(FilmReader, MetaValues) {
  // Most values here are out of range, given in another form or of the wrong type, to show what
  // each one falls back to.
  const auto film = read(R"({"format": "storyloom/1", "layers": [], "meta": {"size": [1080, 1920], "fps": 30,
      "focus": 2, "motionBlur": 40, "kind": ["story", "diagram"], "captions": "srt", "lens": "perspective",
      "book": {"deep": 900}, "paths": "always", "labels": "stage", "horizon": "x",
      "words": {"script": "Hello there.", "words": [{"word": "Hello", "start": 1, "end": 1.5},
                {"text": "there.", "start": 2}, {"start": 3, "end": 4.2}]}}})");
  // None of the odd values counts as an error; each is limited or replaced.
  EXPECT_EQ(film->errors, Lines{});
  EXPECT_EQ(film->width, 1080);
  EXPECT_EQ(film->height, 1920);
  EXPECT_EQ(film->stageRight, 1080);  // a tall film's stage without "stage"
  EXPECT_EQ(film->stageBottom, 1920);
  EXPECT_EQ(film->ground, 1920);
  // Focus stops at 1 and motion blur at 16, so 2 and 40 are cut down to those.
  EXPECT_EQ(film->focus, 1);
  EXPECT_EQ(film->motionBlur, 16);
  // From a list of kinds the first one counts.
  EXPECT_EQ(film->filmKind, "story");
  // The film gives no label style. This story gets signs, where the process film below gets
  // callouts.
  EXPECT_EQ(film->labelsStyle, "sign");
  EXPECT_EQ(film->captionsMode, 2);
  EXPECT_EQ(film->lens, 1);
  EXPECT_TRUE(film->usesPerspective());
  EXPECT_TRUE(film->book);
  // An object for "book" turns the book on as well as giving its depth.
  EXPECT_EQ(film->bookDepth, 900);
  EXPECT_FALSE(film->pathsAuto);
  EXPECT_TRUE(film->labelsOnStage);
  // A horizon that isn't a number leaves -1e9 in the field.
  EXPECT_EQ(film->horizon, -1e9);
  EXPECT_EQ(film->scriptText, "Hello there.");
  // The third word has times but no text and still counts.
  ASSERT_EQ(film->words.size(), 3u);
  // The key drops the full stop from "there.", and this word came under "text" instead of "word".
  EXPECT_EQ(film->words[1].key, "there");
  EXPECT_EQ(film->words[1].end, 2);  // end defaults to start
  // No duration is given, so it follows from the last word: 4.2 + 1.5 = 5.7. The sum may be off in
  // its last digits, hence the comparison for doubles.
  EXPECT_DOUBLE_EQ(film->duration, 5.7);

  const auto plain = read(R"({"format": "storyloom/1", "layers": [], "meta": {"focus": "soft", "motionBlur": -3,
      "stage": [0, 0, 0, 500], "kind": "process"}})");
  // "soft" is a named amount of focus.
  EXPECT_EQ(plain->focus, 0.35);
  EXPECT_EQ(plain->motionBlur, 0);
  EXPECT_EQ(plain->stageRight, 1920);  // narrower than one unit
  // A stage with no width is refused as a whole: its usable height of 500 goes as well, and the
  // wide frame's 1920 x 1080 takes its place.
  EXPECT_EQ(plain->stageBottom, 1080);
  // With no words and no duration a film lasts 10 seconds.
  EXPECT_EQ(plain->duration, 10);
  EXPECT_EQ(plain->labelsStyle, "callout");
  // Focus false gives -1, apart from the 0 to 1 that a number can give.
  EXPECT_EQ(read(R"({"format": "storyloom/1", "layers": [], "meta": {"focus": false}})")->focus, -1);
}

// Numbers a film stores as integers saturate instead of wrapping (a plain
// cast of 1e300 is undefined and gives INT_MIN here).
TEST(FilmReader, HugeNumbersSaturate) {
  const auto film = read(withLayers(R"([{"id": "a", "text": "x", "at": [0, 0], "slots": 1e300, "page": -1e300},
      {"id": "b", "text": "x", "at": [0, 0], "slots": -1e300}])", "", R"({"motionBlur": 1e300})"));
  // The limit of 16 still holds after the huge number has been brought into range.
  EXPECT_EQ(film->motionBlur, 16);
  EXPECT_EQ(film->layers[0].slots, INT_MAX);
  EXPECT_EQ(film->layers[0].page, INT_MIN);
  // Slots never go below 1, so the huge negative number ends at 1 and not at INT_MIN. "page" has
  // no such floor, as the line above shows.
  EXPECT_EQ(film->layers[1].slots, 1);
}

TEST(FilmReader, LayerValues) {
  // Layers a, b and c give the same keys in different forms (number, word, true or false, wrong
  // type), so read the expectations below across the three. The label "t" comes after them in the
  // same list.
  const auto film = read(withLayers(R"([
      {"id": "a", "text": 3.50, "at": [10, 20], "facing": "three-quarter", "shadow": false, "squash": 0,
       "slots": 7.9, "glow": true, "magnify": {"zoom": 0.5, "on": "b"}, "drawOn": {"speed": 0.01},
       "roles": {"body": "accent"}, "idle": {"amount": 2}, "style": "tag"},
      {"id": "b", "component": "burst", "flash": false, "feet": [5, 6], "facing": -30, "shadow": true,
       "squash": 0.2, "slots": 0, "glow": false, "drawOn": {"pace": 2, "speed": 3}, "pivot": "top"},
      {"id": "c", "draw": "cup", "parent": "a", "facing": true, "squash": "yes", "hinge": [0.1, 0.9],
       "line": {"boil": 0.5}, "fix": {"a": 1, "b": "x"}, "z": null}])",
      R"("labels": {"items": [{"id": "t", "text": "Tea", "names": "c"}]}, )"));
  // Wrong types such as "squash": "yes" and "facing": true are no errors; they fall back to a
  // default.
  EXPECT_EQ(film->errors, Lines{});
  ASSERT_EQ(film->layers.size(), 4u);
  const sl::Layer& a = film->layers[0];
  const sl::Layer& b = film->layers[1];
  const sl::Layer& c = film->layers[2];
  const sl::Layer& t = film->layers[3];
  // The text was the number 3.50, so it is written out again from its value and loses the last
  // zero.
  EXPECT_EQ(a.text, "3.5");
  EXPECT_EQ(a.size, 34);  // the kit's label size, times its tag scale of 1
  // A facing may be a word or a number of degrees: "three-quarter" is 45, and b's -30 is kept as
  // it is.
  EXPECT_EQ(a.facing, 45);
  EXPECT_EQ(a.shadow, 0);
  EXPECT_EQ(a.squash, 0);
  EXPECT_EQ(a.slots, 7);
  // Glow true stands for "light", and false gives an empty string.
  EXPECT_EQ(a.glow, "light");
  // A zoom below 1 would show the thing smaller, so 0.5 is raised to 1.
  EXPECT_EQ(a.magnifyZoom, 1);
  EXPECT_EQ(a.magnifyOn, "b");
  // "speed" sets the pace too, and 0.01 is raised to the lowest pace, 0.05. When both are given,
  // as in b, "pace" wins: 2, not 3.
  EXPECT_EQ(a.drawOn->pace, 0.05);
  // The idle object gives only an amount, so the motion is the default "bob".
  EXPECT_EQ(a.idle, "bob");
  EXPECT_EQ(a.idleAmount, 2);
  EXPECT_EQ(b.x, 5);
  // "feet" counts as a place, so b needs no "at" and both flags are set.
  EXPECT_TRUE(b.feetGiven && b.atGiven);
  EXPECT_TRUE(b.flash);  // a burst flashes whatever "flash" says
  EXPECT_EQ(b.facing, -30);
  EXPECT_EQ(b.shadow, 1);
  // Squash is on or off and not a strength: 0.2 gives 1 and 0 gives 0. Anything unreadable, such
  // as c's "yes", gives -1.
  EXPECT_EQ(b.squash, 1);
  // Slots are at least 1, so 0 becomes 1.
  EXPECT_EQ(b.slots, 1);
  EXPECT_EQ(b.glow, "");
  EXPECT_EQ(b.drawOn->pace, 2);
  EXPECT_EQ(b.pivot, 2);
  // No size is given, so this is the size a burst gets by default.
  EXPECT_EQ(b.size, 400);
  EXPECT_EQ(b.dials.size(), 6u);  // every dial's default
  EXPECT_EQ(c.x, 0);              // relative to its parent
  EXPECT_EQ(c.parentIndex, 0);
  // True is neither an angle nor a word for one, so the layer faces straight on at 0.
  EXPECT_EQ(c.facing, 0);
  EXPECT_EQ(c.squash, -1);
  EXPECT_TRUE(c.hingeGiven);
  EXPECT_EQ(c.lineBoil, 0.5);
  // "line" sets only the boil here; -1 marks a part of it that was not given.
  EXPECT_EQ(c.lineRestate, -1);
  // Only the number is kept; "b": "x" is dropped.
  EXPECT_EQ(c.fix.size(), 1u);
  // The key counts as given even though its value is null.
  EXPECT_TRUE(c.zGiven);
  EXPECT_EQ(film->drawings.count("cup"), 1u);  // copied from the library
  // Label items count from 1, so 0 is left for layers that are no labels.
  EXPECT_EQ(t.labelItem, 1);
  EXPECT_EQ(t.number, 0);
  // The label has no "leader" of its own; the layer it "names" becomes one.
  EXPECT_EQ(t.leader, "c");
  EXPECT_TRUE(t.sidePlaced);  // laid out beside "c" at load
  // Which side is chosen depends on the layout, so the test only asks that one of the four was
  // picked.
  EXPECT_GE(t.side, 1);
  EXPECT_LE(t.side, 4);
  EXPECT_EQ(film->layerIndex.at("t"), 3);
}

// A film saved under "versions" must find its files in the folder above, but only when that folder
// holds a world.json.
TEST(FilmReader, SavedVersionsResolveInTheMainFolder) {
  // The process id keeps test runs that overlap out of each other's folder.
  const std::string root = ::testing::TempDir() + "film-versions-" + std::to_string(::getpid());
  const std::string film = R"({"format": "storyloom/1", "meta": {}, "layers": []})";
  std::filesystem::create_directories(root + "/versions");
  // There is no world.json in the main folder yet, so the film's own folder is used.
  EXPECT_EQ(read(film, root + "/versions/take3.json")->folder, root + "/versions");
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // next read looks for it.
  std::ofstream(root + "/world.json") << film;
  EXPECT_EQ(read(film, root + "/versions/take3.json")->folder, root);
  // Outside "versions" a film's own folder is used as it is.
  EXPECT_EQ(read(film, root + "/take3.json")->folder, root);
  std::filesystem::remove_all(root);
}

}  // namespace

namespace {

// Pictures and videos are layers' one content: a readable picture says
// nothing, one that can't be read says why (and so has no content), and a
// picture beside another content is refused.
TEST(FilmReader, PictureLayers) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("film-pictures-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  filmtest::writePng((dir / "sun.png").string(), 8, 6, filmtest::opaqueGrey);
  filmtest::writePng((dir / "moon.png").string(), 6, 6, filmtest::opaqueGrey);
  // The path passed at the end points into the scratch folder, which is how "sun.png" and
  // "moon.png" are found.
  const auto film = read(withLayers(R"([
      {"id": "sun", "image": "sun.png", "at": [0, 0], "fps": 12, "loop": false},
      {"id": "gone", "image": "gone.png", "at": [0, 0]},
      {"id": "both", "image": "moon.png", "draw": "cup", "at": [0, 0]},
      {"id": "two", "image": "moon.png", "video": "clips", "at": [0, 0]},
      {"id": "flat", "image": "sun.png", "diecut": false, "at": [0, 0]}])"),
                         (dir / "world.json").string());
  // "gone" gives two errors: its picture can't be read, and that leaves it with no content. "both"
  // and "two" each have one content too many.
  EXPECT_EQ(film->errors,
            (Lines{R"(layer 1 "gone": can't read the picture "gone.png" (a PNG or JPG in the film's folder))",
                   R"(layer 1 "gone": give exactly one of "draw" (a drawing), "component", "text", "image" or "video")",
                   R"(layer 2 "both": give exactly one of "draw" (a drawing), "component", "text", "image" or "video")",
                   R"(layer 3 "two": give exactly one of "draw" (a drawing), "component", "text", "image" or "video")"}));
  const sl::Layer& sun = film->layers[0];
  // A picture becomes a drawing of the film, stored under "picture:" and the file's name.
  EXPECT_EQ(sun.draw, "picture:sun.png");
  ASSERT_EQ(film->drawings.at(sun.draw).parts.size(), 1u);
  // The layer's "fps" and "loop" end up on the drawing's one part.
  EXPECT_EQ(film->drawings.at(sun.draw).parts[0].fps, 12);
  EXPECT_FALSE(film->drawings.at(sun.draw).parts[0].loop);
  EXPECT_EQ(sun.edge, -1);
  // The same file without the die cut is stored under a name of its own, so "sun" and "flat" keep
  // separate drawings.
  EXPECT_EQ(film->layers[4].draw, "picture:sun.png#rect");
  EXPECT_EQ(film->layers[4].edge, 0);  // a picture that is not die-cut gets a plain edge
  std::filesystem::remove_all(dir);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
