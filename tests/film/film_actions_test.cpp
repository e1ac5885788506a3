// The actions of a film: the exact errors and warnings, in order, for each
// check of an entry (verb, target, what the verb needs, figures and
// characters, travel along links and flows), the values each entry reads,
// and the appear and leave actions of timed label items.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "field_table.h"
#include "film/document/film_actions.h"
#include "film/document/film_reader.h"
#include "film/document/kit_lookup.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using filmtest::expectFields;
using Lines = std::vector<std::string>;

// Plain pieces (box, crate), a stock person (ann), characters without and
// with arms (kid, mum) and a rigged figure that keeps its face (hero).
std::string film(const std::string& actions, const std::string& meta = "{}", const std::string& more = "") {
  // `meta` is a whole JSON object, while `more` is raw text spliced between it and "drawings". A
  // caller that passes `more` must therefore end it with a comma, as the label items test does,
  // and the empty default leaves valid JSON.
  return R"({"format": "storyloom/1", "meta": )" + meta + ", " + more + R"(
    "drawings": {"hero": {"box": [0, 0, 100, 200], "rig": "person", "views": {"front": {"parts": [], "face": [50, 20, 30]}}}},
    "layers": [
      {"id": "box", "draw": "crate", "at": [100, 100]},
      {"id": "crate", "draw": "crate", "at": [300, 100]},
      {"id": "ann", "draw": "townsman", "at": [500, 900], "size": 100},
      {"id": "kid", "draw": "crate", "at": [700, 500], "character": {}},
      {"id": "mum", "draw": "crate", "at": [900, 500], "character": {"arms": true}},
      {"id": "hero", "draw": "hero", "at": [1100, 500], "character": {"arms": true}}
    ],
    "actions": )" + actions + "}";
}

// Uses EXPECT and not ASSERT because gtest's ASSERT macros return without a value and so compile
// only in void functions. On a parse failure the test is marked failed with the text printed, and
// it still goes on with whatever `json` holds.
sl::Json parse(const std::string& text) {
  sl::Json json;
  std::string error;
  EXPECT_TRUE(sl::parseJson(text, json, error)) << error << "\n" << text;
  return json;
}

// Two links, pipe1 and pipe2; the flow "water" runs along both, "air" along
// pipe2.
void addModel(sl::World& w) {
  // These links and flows are put straight into the World, since the text from film() declares
  // none. Names such as pipe1 or water in the cases below resolve only because of this function.
  for (const char* id : {"pipe1", "pipe2"}) {
    sl::Link link;
    link.id = id;
    // The size before push_back is the position the new link is about to take, so the index entry
    // has to be written first. Swapping the two lines would make each id point one past its link.
    // The flows below follow the same order.
    w.linkIndex[id] = int(w.links.size());
    w.links.push_back(link);
  }
  const struct {
    const char* id;
    std::vector<std::string> along;
  } flows[] = {{"water", {"pipe1", "pipe2"}}, {"air", {"pipe2"}}};
  for (const auto& f : flows) {
    sl::Flow flow;
    flow.id = f.id;
    flow.along = f.along;
    w.flowIndex[f.id] = int(w.flows.size());
    w.flows.push_back(flow);
  }
}

// The film read without its actions (clean unless told), the model added,
// then the actions step alone.
std::shared_ptr<sl::World> read(const std::string& text, bool clean = true) {
  // Two copies are needed: `rest` builds the World without the entries under test, and the full
  // `doc` is handed to the actions step afterwards.
  const sl::Json doc = parse(text);
  sl::Json rest = doc;
  rest.erase("actions");
  auto world = sl::buildWorld(rest, "/no/such/folder/film.json", "");
  // Checked before the lists are cleared, so a slip in the shared film text shows up here and not
  // as a puzzling mismatch in a case. A caller whose film has faults outside "actions" must pass
  // false.
  if (clean) {
    EXPECT_EQ(world->errors, Lines{});
    // A film without shots is only told that the camera shows the whole stage.
    EXPECT_EQ(world->warnings, Lines{"no shots: the camera shows the whole stage"});
  }
  // The step runs again, label items included.
  world->actions.clear();
  // Whatever buildWorld reported is dropped, so the expected lists hold just what readFilmActions
  // adds. A faulty label item is reported again by that step and so still shows up.
  world->errors.clear();
  world->warnings.clear();
  // Must come before readFilmActions, which looks up targets, "along" and "flow" in the World; run
  // later, pipe1 and water would be reported as unknown.
  addModel(*world);
  // This step alone does not sort by time. The actions come back with the file's entries in their
  // written order and the label items' after them, and tests that use read() index them that way.
  sl::readFilmActions(*world, doc);
  return world;
}

// One film and everything it should report. Both lists are compared whole and in order, so an
// empty list is a claim too: nothing of that kind may be said. Errors and warnings are separate
// lists, and their order relative to one another isn't tested.
struct Case {
  const char* name;
  std::string film;
  Lines errors;
  Lines warnings;
};

// A fresh World is built for each case, so no message carries over. EXPECT lets the remaining
// cases run after a mismatch, and the trace adds the case's name to the failure, which would
// otherwise point at the same two lines for all of them.
void expectProblems(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto world = read(c.film);
    EXPECT_EQ(world->errors, c.errors);
    EXPECT_EQ(world->warnings, c.warnings);
  }
}

// The text that follows the "actions[i] (verb target): " prefix. It is compared letter for letter,
// so a change to the reader's verb list has to be made here too. The pieces are joined as they
// stand: the space at the end of a piece is part of the message.
const std::string kVerbError =
    R"("do" must be one of appear, leave, dim, undim, recolor, move, travel, text, flow, set, pulse, turn, scale, )"
    R"(light, page, open; to deform a piece: stretch, bend, squash, fold, wobble, squeeze, flex, swing, hop; to carry: )"
    R"(carry (by), drop; the camera: shake, punch; a machine's turning: speed; a wall or casing opening to show the )"
    R"(inside: cutaway (target "layer/part", to 1 open .. 0 closed); round a loop: orbit (along a loop layer, laps); )"
    R"(a drawing look: erase (an eraser, cloth or hand sweeps it off, leaving a ghost; how eraser / cloth / hand); for )"
    R"(a character (a drawing with a face): face, look, blink, wink, strain, yawn, wave, raise, point, reach, pat, hug, )"
    R"(talk; for a person or animal: walk, run, chase, lead, hold, carry, give (hand over), point (at), use (on), sit )"
    R"((on), kneel (on), stand (on), look (at), raise (hand), wave, face (an expression), talk, facing, view, pose)";

// The list inside "(moods: ...)"; the cases add the closing bracket themselves. Order and spelling
// count, since the whole message is compared.
const std::string kMoods = "calm, smile, happy, laugh, open, talk, hungry, surprise, sad, cry, worried, asleep, tired, strain, yawn, determined, proud, grin, smile-open, o";

// Shows that one fault doesn't end the reading of an entry: the unknown verb "dance" with target
// "ghost" gives both a verb error and a target error. The prefix quotes "do" as written while the
// message names the verb it was read as, so "walk to" is reported as (walk to ann) with "walk"
// needing "to". An absent verb or target leaves its place empty, as in "( )" or "(light )".
TEST(FilmActions, EntryMessages) {
  // The order within an entry matters: a bad "until" is reported before a bad "on", and without
  // the bracketed part of the prefix. An unknown key or "where" is just a warning. A dotted name
  // works for a layer, as in box.lid, but not for a link, so pipe1.x is refused. A path with no
  // usable point gives two errors, its own and the missing "to", while a path with points stands
  // in for "to".
  expectProblems({
      {"clean entries say nothing",
       film(R"([{"on": 1, "do": "appear", "target": "box", "how": "drop"},
                {"on": {"s": 2}, "do": "move", "target": "box.lid", "to": [10, 20], "until": {"s": 3}},
                {"on": 2, "do": "pulse", "target": "pipe1"}, {"on": 3, "do": "shake"},
                {"on": 3, "do": "light", "to": "dusk"}, {"on": 4, "do": "flow", "target": "water", "how": "on"},
                {"on": 5, "do": "set", "target": "box", "dial": "level", "to": 0.5, "about": "free text"}])"),
       {}, {}},
      {"only do and target", film(R"([{"do": "appear", "target": "box"}])"),
       {R"(actions[0] (appear box): needs "on" (a word index, {"say": "word"} or {"s": seconds}))"}, {}},
      {"on and until that are no moments",
       film(R"([{"on": "soon", "do": "appear", "target": "box", "until": "later"}])"),
       {R"(actions[0]: "until" must be a word or {"s": seconds})",
        R"(actions[0] (appear box): "on" must be a word index, {"say": "word", "nth": 1} or {"s": seconds})"},
       {}},
      {"unknown key and where",
       film(R"([{"on": 1, "do": "appear", "target": "box", "colour": 1, "where": "under"}])"), {},
       {R"(actions[0] (appear box): unknown key "colour" (ignored))",
        R"(actions[0] (appear box): where "under" (use below, above, around, inside or behind))"}},
      {"unknown verb, reading goes on", film(R"([{"on": 1, "do": "dance", "target": "ghost"}])"),
       {"actions[0] (dance ghost): " + kVerbError, R"(actions[0] (dance ghost): no layer or link "ghost")"}, {}},
      {"nothing but on", film(R"([{"on": 1}])"),
       {"actions[0] ( ): " + kVerbError, R"(actions[0] ( ): no layer or link "")"}, {}},
      {"the prefix keeps the verb as written", film(R"([{"on": 1, "do": "walk to", "target": "ann"}])"),
       {R"(actions[0] (walk to ann): "walk" needs "to")"}, {}},
      {"light, page and open",
       film(R"([{"on": 1, "do": "light", "to": "noon"}, {"on": 1, "do": "page"},
                {"on": 1, "do": "open", "target": "ghost"}])"),
       {R"(actions[0] (light ): light "to" must be night, dawn, morning, day, afternoon, dusk, evening or lamp)",
        R"(actions[1] (page ): "page" needs a pop-up book ("meta": {"book": {...}}))",
        R"(actions[2] (open ghost): "open" needs a pop-up book ("meta": {"book": {...}}))"},
       {}},
      {"a book lets pages turn", film(R"([{"on": 1, "do": "page"}])", R"({"book": {}})"), {}, {}},
      {"flows and targets",
       film(R"([{"on": 1, "do": "flow", "target": "gas"}, {"on": 1, "do": "dim", "target": "ghost.arm"},
                {"on": 1, "do": "dim", "target": "pipe1.x"}])"),
       {R"(actions[0] (flow gas): no flow "gas")", R"(actions[1] (dim ghost.arm): no layer or link "ghost.arm")",
        R"(actions[2] (dim pipe1.x): no layer or link "pipe1.x")"},
       {}},
      {"feet, path, set and move",
       film(R"([{"on": 1, "do": "move", "target": "box", "feet": "here"},
                {"on": 1, "do": "move", "target": "box", "path": ["a", 1]},
                {"on": 1, "do": "move", "target": "box", "path": [[0, 0], [50, 0]]},
                {"on": 1, "do": "set", "target": "box", "to": 3}])"),
       {R"(actions[0] (move box): "feet" must be [x, y])", R"(actions[0] (move box): "move" needs "to": [x, y])",
        R"(actions[1] (move box): "path" needs points [[x, y], ...])",
        R"(actions[1] (move box): "move" needs "to": [x, y])",
        R"(actions[3] (set box): "set" needs "dial": "name" and "to")"},
       {}},
  });
}

// "carry" is read in two ways. With "by", the target is the piece and "by" its carrier, which must
// be a whole layer: crate.lid is refused. Without "by", the target is the person and "with" the
// prop, so a plain box fails on three counts: no "by", not a figure, no "with".
TEST(FilmActions, CarryingAndGiving) {
  // Giving a plain piece counts as a drop only while the entry has no "with" key. The key's
  // presence decides, not its value: "with": "" keeps the verb as "give", which then brings three
  // errors, one of them for the empty "with" itself.
  expectProblems({
      {"a piece can't carry itself", film(R"([{"on": 1, "do": "carry", "target": "box", "by": "box"}])"),
       {R"(actions[0] (carry box): a piece can't carry itself)"}, {}},
      {"by names a whole layer", film(R"([{"on": 1, "do": "carry", "target": "box", "by": "crate.lid"}])"),
       {R"(actions[0] (carry box): "by": no layer "crate.lid")"}, {}},
      {"carried by another piece", film(R"([{"on": 1, "do": "carry", "target": "box", "by": "crate"}])"), {}, {}},
      {"carry without by",
       film(R"([{"on": 1, "do": "carry", "target": "box"}])"),
       {R"(actions[0] (carry box): "carry" needs "by": the piece that carries it (or, for a person: "target" the )"
        R"(person and "with" the prop))",
        R"(actions[0] (carry box): "carry" needs a person or an animal (a drawing with "rig"), or a character (a )"
        R"(layer with "character": {...}))",
        R"(actions[0] (carry box): "carry" needs "with" (the prop, animal or person))"},
       {}},
      {"a person carries a prop", film(R"([{"on": 1, "do": "carry", "target": "ann", "with": "box"}])"), {}, {}},
      {"giving a plain piece is dropping it", film(R"([{"on": 1, "do": "hand over", "target": "box"}])"), {}, {}},
      {"giving with a with stays giving",
       film(R"([{"on": 1, "do": "give", "target": "box", "with": ""}])"),
       {R"(actions[0] (give box): "give" needs a person or an animal (a drawing with "rig"), or a character (a )"
        R"(layer with "character": {...}))",
        R"(actions[0] (give box): "give" needs "to")",
        R"(actions[0] (give box): "give" needs "with" (the prop, animal or person))"},
       {}},
  });
}

// In a list, each name that is no link gets its own error, and an item that isn't text, such as 4,
// is passed over without one. Here "water" among other names counts as an unknown link, although
// ValuesRead shows that a list holding just "water" stands for that flow's links. An unknown
// "flow" beside a valid "along" gives one error, not a second about having nothing to travel
// along.
TEST(FilmActions, TravelAlongLinksAndFlows) {
  expectProblems({
      {"a link, a list, a flow, a flow ridden",
       film(R"([{"on": 1, "do": "travel", "target": "box", "along": "pipe1"},
                {"on": 1, "do": "travel", "target": "box", "along": ["pipe1", "pipe2"]},
                {"on": 1, "do": "travel", "target": "box", "flow": "water"},
                {"on": 1, "do": "travel", "target": "box", "along": "air", "ride": true}])"),
       {}, {}},
      {"unknown flow keeps the link",
       film(R"([{"on": 1, "do": "travel", "target": "box", "along": "pipe1", "flow": "gas"}])"),
       {R"(actions[0] (travel box): flow: no flow "gas")"}, {}},
      {"nothing to travel along",
       film(R"([{"on": 1, "do": "travel", "target": "box"}, {"on": 1, "do": "travel", "target": "box", "along": 3}])"),
       {R"(actions[0] (travel box): "travel" needs "along": a link id, a list of them, or a flow id)",
        R"(actions[1] (travel box): "travel" needs "along": a link id, a list of them, or a flow id)"},
       {}},
      {"each unknown link",
       film(R"([{"on": 1, "do": "travel", "target": "box", "along": ["pipe9", "pipe1", "water", 4]}])"),
       {R"(actions[0] (travel box): travel along "pipe9": no link by that name)",
        R"(actions[0] (travel box): travel along "water": no link by that name)"},
       {}},
      {"a flow is no travel target",
       film(R"([{"on": 1, "do": "travel", "target": "water", "along": "pipe1"}])"),
       {R"(actions[0] (travel water): no layer or link "water")"}, {}},
  });
}

// The expected warning comes from checkKitRole itself, so this test doesn't have to repeat the
// list of roles. What it pins down is that the actions step passes the warning on under its own
// prefix, and as a warning, not an error.
TEST(FilmActions, RecolourSpans) {
  const std::string roles = [] {
    std::vector<std::string> problems;
    const auto base = sl::buildWorld(parse(film("[]")), "/no/such/folder/film.json", "");
    sl::checkKitRole(*base, problems, "zzz", "X");
    return problems.empty() ? std::string() : problems.front().substr(1);
  }();
  // Stops here if checkKitRole had no objection to "zzz". With an empty tail the first case would
  // expect a bare prefix and fail without showing why.
  ASSERT_FALSE(roles.empty());
  expectProblems({
      {"an unknown role is a warning",
       film(R"([{"on": 1, "do": "recolor", "target": "box.lid", "to": "zzz", "along": [0.2, 0.8]}])"), {},
       {"actions[0] (recolor box.lid)" + roles}},
      {"a kit role, ink and no role pass",
       film(R"([{"on": 1, "do": "recolor", "target": "box", "to": "ink"},
                {"on": 1, "do": "recolor", "target": "box", "along": ["a", "b"]}])"),
       {}, {}},
  });
}

// Missing arms are a warning and a missing or unknown "to" is an error, so kid's "point at"
// without "to" appears in both lists. The rigged hero may blink, make a face and walk, but "reach"
// is refused with the message about needing a character, even though its layer has a "character"
// entry.
TEST(FilmActions, FiguresAndCharacters) {
  // What "to" may be depends on the verb. For ann, "run to" with the unknown layer "ghost" is an
  // error, while "turn to" with "the sea" and "use on" with the number 2 pass. mum may "pat"
  // without "to", but kid's "point at" needs one. An unknown target is reported alone: walking
  // "ghost" adds no complaint about figures.
  expectProblems({
      {"face-only verbs need a character",
       film(R"([{"on": 1, "do": "blink", "target": "box"}, {"on": 1, "do": "hug", "target": "ann"}])"),
       {R"(actions[0] (blink box): "blink" needs a character (a layer with "character": {...}))",
        R"(actions[1] (hug ann): "hug" needs a character (a layer with "character": {...}))"},
       {}},
      {"a character without arms",
       film(R"([{"on": 1, "do": "wave", "target": "kid"}, {"on": 1, "do": "point at", "target": "kid"},
                {"on": 1, "do": "look", "target": "kid", "to": "left"},
                {"on": 1, "do": "look at", "target": "kid", "to": "ghost"},
                {"on": 1, "do": "point", "target": "kid", "to": "box.lid"},
                {"on": 1, "do": "expression", "target": "kid", "to": "glum"},
                {"on": 1, "do": "talk", "target": "kid"}])"),
       {R"(actions[1] (point at kid): "point" needs "to")",
        R"(actions[3] (look at kid): "to": no layer "ghost" (or give [x, y]; look: left, right, up, down))",
        "actions[5] (expression kid): face \"glum\" (moods: " + kMoods + ")"},
       {R"(actions[0] (wave kid): "wave" needs arms ("character": {"arms": true}))",
        R"(actions[1] (point at kid): "point" needs arms ("character": {"arms": true}))",
        R"(actions[4] (point kid): "point" needs arms ("character": {"arms": true}))"}},
      {"a character with arms reaches a point",
       film(R"([{"on": 1, "do": "reach", "target": "mum", "to": [10, 10]}, {"on": 1, "do": "pat", "target": "mum"}])"),
       {}, {}},
      {"a rigged figure with a face",
       film(R"([{"on": 1, "do": "blink", "target": "hero"}, {"on": 1, "do": "face", "target": "hero", "to": "glum"},
                {"on": 1, "do": "face", "target": "hero", "to": "happy"}, {"on": 1, "do": "reach", "target": "hero"},
                {"on": 1, "do": "walk", "target": "hero", "to": [5, 5]}])"),
       {"actions[1] (face hero): face \"glum\" (moods: " + kMoods + ")",
        R"(actions[3] (reach hero): "reach" needs a character (a layer with "character": {...}))"},
       {}},
      {"person verbs on a plain piece",
       film(R"([{"on": 1, "do": "walk", "target": "box", "to": "crate"}, {"on": 1, "do": "sit on", "target": "crate"}])"),
       {R"(actions[0] (walk box): "walk" needs a person or an animal (a drawing with "rig"), or a character (a layer )"
        R"(with "character": {...}))",
        R"(actions[1] (sit on crate): "sit" needs a person or an animal (a drawing with "rig"), or a character (a )"
        R"(layer with "character": {...}))",
        R"(actions[1] (sit on crate): "sit" needs "to")"},
       {}},
      {"a person's with and to",
       film(R"([{"on": 1, "do": "hold", "target": "ann", "with": "ghost.cup"},
                {"on": 1, "do": "run to", "target": "ann", "to": "ghost"},
                {"on": 1, "do": "lead", "target": "ann"},
                {"on": 1, "do": "turn to", "target": "ann", "to": "the sea"},
                {"on": 1, "do": "use on", "target": "ann", "to": 2},
                {"on": 1, "do": "pose", "target": "ann", "pose": {"arm": 20}},
                {"on": 1, "do": "walk", "target": "ghost", "feet": [1, 2]}])"),
       {R"(actions[0] (hold ann): "with": no layer "ghost.cup")",
        R"(actions[1] (run to ann): "to": no layer "ghost" (or give [x, y]))",
        R"(actions[2] (lead ann): "lead" needs "with" (the prop, animal or person))",
        R"(actions[6] (walk ghost): no layer or link "ghost")"},
       {}},
  });
}

TEST(FilmActions, LabelItemsAppearAndLeave) {
  // Passes false because the third item's "on" is wrong on purpose, so the film isn't clean even
  // without its "actions". The labels text ends in a comma, as film() needs.
  const auto world = read(film(
      R"([{"on": 9, "do": "pulse", "target": "box"}])", "{}",
      R"("labels": {"items": [{"id": "t1", "text": "Hi", "at": [5, 5], "on": 3, "off": {"s": 7}, "how": "type"},
                              {"text": "no id", "at": [5, 5], "on": 1},
                              {"id": "t3", "text": "Late", "at": [5, 5], "on": "soon", "off": 8}]}, )"),
      false);
  // Only t3 is reported. The item without an id gets no message, and the count below shows that it
  // gets no actions either.
  EXPECT_EQ(world->errors, Lines{R"(label "t3": "on" must be a word index, {"say": ...} or {"s": seconds})"});
  // Four actions: the pulse, two for t1 and one for t3. The bad "on" costs t3 its appear but not
  // its leave, since "off" is read separately. ASSERT is needed because the lines below index the
  // list.
  ASSERT_EQ(world->actions.size(), 4u);
  // First although it starts at word 9 and t1 at word 3, because this step keeps reading order.
  const sl::Action& pulse = world->actions[0];
  const sl::Action& on = world->actions[1];
  const sl::Action& off = world->actions[2];
  const sl::Action& late = world->actions[3];
  // A label item's index is minus its position counted from 1, so t1 has -1 for both its actions
  // and t3, the third item, has -3. The item without an id still uses up its place. Negative
  // numbers keep these apart from the file's entries, which count from 0. The item's "how" goes to
  // the appear alone: t1 types in but fades out.
  expectFields({{"file action first", pulse.verb, "pulse"},
                {"appear", on.verb, "appear"},
                {"appear target", on.target, "t1"},
                {"appear how", on.how, "type"},
                {"appear index", on.index, -1},
                {"appear word", on.on.wordIndex, 3},
                {"leave", off.verb, "leave"},
                {"leave fades", off.how, "fade"},
                {"leave seconds", off.on.seconds, 7.0},
                {"leave index", off.index, -1},
                {"third item's leave", late.verb, "leave"},
                {"third item's index", late.index, -3}});
}

// Returns a reference into the World's own list, so the World must outlive its use.
const sl::Action& only(const std::shared_ptr<sl::World>& w) {
  EXPECT_EQ(w->actions.size(), 1u);
  // Static because it is returned by reference. With no actions at all the caller then compares
  // default values and fails normally, where front() on an empty vector would be undefined
  // behaviour.
  static const sl::Action none;
  return w->actions.empty() ? none : w->actions.front();
}

TEST(FilmActions, ValuesRead) {
  {
    SCOPED_TRACE("numbers, points and defaults");
    // One entry carries nearly all the keys so that their effects on each other show. "for",
    // "slot" and the rest are read whether or not the verb uses them. Messages aren't checked in
    // this block, just the values that end up in the action.
    const auto w = read(film(R"([{"on": {"s": 1, "offset": 0.5}, "offset": 0.25, "do": "pour into", "target": "ann",
      "to": [10, 20], "feet": [1, 2], "slot": 1, "count": 0, "trail": true, "amount": 0.4, "arc": 30,
      "bones": {"arm": 30, "leg": "x"}, "pose": {"head": [5, "y", 9], "arm": 35, "hip": [1]},
      "with": "box", "side": "left", "by": "crate", "text": "hi", "for": 2, "where": "inside"}])"));
    const sl::Action& a = only(w);
    // The two offsets add up: 0.5 + 0.25 = 0.75. "feet" wins over "to" for the point, giving 1 and
    // 2, while toValue still holds the two numbers of "to". Slots are written from 1 and stored
    // from 0. Of "bones" and "pose" three entries remain: arm (35 from "pose" over 30), head.0 = 5
    // and head.1 = 0 for the "y". The text for leg, the one-number hip and head's third value
    // leave none. The -1.0 marks a missing entry without at() throwing, and can't be mistaken for
    // head.1's 0.
    expectFields({{"verb", a.verb, "use"},
                  {"pour", a.pour, true},
                  {"on seconds", a.on.seconds, 1.0},
                  {"on offset", a.on.offset, 0.75},
                  {"to point replaced by feet x", a.pointX, 1.0},
                  {"y", a.pointY, 2.0},
                  {"has point", a.hasPoint, true},
                  {"feet", a.feet, true},
                  {"to value kept", a.toValue.size(), 2},
                  {"slot from 0", a.slot, 0},
                  {"count at least 1", a.count, 1},
                  {"trail", a.trail, true},
                  {"amount", a.amount, 0.4},
                  {"arc", a.arc, 30.0},
                  {"pose entries", a.bones.size(), 3},
                  {"arm from pose wins", a.bones.count("arm") ? a.bones.at("arm") : -1.0, 35.0},
                  {"head.0", a.bones.count("head.0") ? a.bones.at("head.0") : -1.0, 5.0},
                  {"head.1 not a number", a.bones.count("head.1") ? a.bones.at("head.1") : -1.0, 0.0},
                  {"with", a.with, "box"},
                  {"side", a.side, "left"},
                  {"by", a.by, "crate"},
                  {"text", a.text, "hi"},
                  {"for", a.forSeconds, 2.0},
                  {"where", a.where, "inside"},
                  {"index", a.index, 0}});
  }
  {
    SCOPED_TRACE("slots far out of range stay ints; a count that would hang every frame is refused");
    // Converting a double that doesn't fit an int is undefined behaviour in C++, so these values
    // have to be limited before they are stored.
    const auto w = read(film(R"([{"on": 1, "do": "hop", "target": "box", "slot": -1e300, "count": 1e300},
                                 {"on": 1, "do": "hop", "target": "box", "slot": 1e300, "to": 0.5}])"));
    ASSERT_EQ(w->actions.size(), 2u);
    // The slots are limited without a message, while the count is reported and falls back to 1. A
    // slot is stored one lower than written, which is why the upper limit shows as INT_MAX - 1.
    // The lower one stays at INT_MIN, since taking one more away would overflow.
    EXPECT_EQ(w->errors,
              (std::vector<std::string>{"actions[0] (hop box) count: 1e+300 is out of range (1 to 100000)"}));
    expectFields({{"low slot", w->actions[0].slot, INT_MIN},
                  {"high slot", w->actions[1].slot, INT_MAX - 1},
                  {"high count", w->actions[0].count, 1},
                  {"no slot", sl::Action().slot, -1},
                  {"to number", w->actions[1].toNumber, 0.5},
                  {"has to number", w->actions[1].toIsNumber, true},
                  {"second index", w->actions[1].index, 1}});
  }
  {
    SCOPED_TRACE("a path without to ends at its last point");
    // The "x" between the points is skipped, leaving two. The last of them, [50, 0], becomes the
    // target point, just as if "to" had been given.
    const auto w = read(film(R"([{"on": 1, "do": "move", "target": "box", "path": [[0, 0], "x", [50, 0]]}])"));
    const sl::Action& a = only(w);
    expectFields({{"path", a.path.size(), 2}, {"x", a.pointX, 50.0}, {"y", a.pointY, 0.0},
                  {"has point", a.hasPoint, true}, {"feet", a.feet, false}});
  }
  {
    SCOPED_TRACE("give to a plain piece is a drop");
    // The World here is a temporary. It lives until the comparison inside the macro is done, which
    // is long enough for the reference from only(); binding that reference to a name first would
    // leave it dangling.
    EXPECT_EQ(only(read(film(R"([{"on": 1, "do": "give", "target": "box"}])"))).verb, "drop");
    // "hand over" is stored as "give", and having a "with" keeps it from turning into a drop.
    EXPECT_EQ(only(read(film(R"([{"on": 1, "do": "hand over", "target": "ann", "with": "box", "to": "kid"}])"))).verb,
              "give");
  }
  {
    SCOPED_TRACE("set, flow and recolour");
    // "along" on a recolor has two meanings. Two numbers are a span, 0.2 to 0.8, and leave the
    // route empty; text, alone or in a list, goes into the route, with the 3 in the list skipped.
    const auto w = read(film(R"([{"on": 1, "do": "set", "target": "box", "dial": "level", "to": "high"},
      {"on": 1, "do": "flow", "target": "water", "how": "reverse"},
      {"on": 1, "do": "recolor", "target": "box", "to": "ink", "along": [0.2, 0.8]},
      {"on": 1, "do": "recolor", "target": "box", "along": ["lid", 3, "base"]},
      {"on": 1, "do": "recolor", "target": "box", "along": "lid"}])"));
    ASSERT_EQ(w->actions.size(), 5u);
    const sl::Action& set = w->actions[0];
    const sl::Action& flow = w->actions[1];
    const sl::Action& span = w->actions[2];
    const sl::Action& list = w->actions[3];
    // toText has a different source for each verb: the "dial" name for set, whose value stays in
    // toValue, and "how" for flow.
    expectFields({{"dial", set.toText, "level"},
                  {"set value", set.toValue.text, "high"},
                  {"flow how as to", flow.toText, "reverse"},
                  {"span", span.hasSpan, true},
                  {"span start", span.spanStart, 0.2},
                  {"span end", span.spanEnd, 0.8},
                  {"span leaves along empty", span.route.size(), 0},
                  {"texts", list.route.size(), 2},
                  {"no span", list.hasSpan, false},
                  {"one text", w->actions[4].route.size(), 1}});
  }
  {
    SCOPED_TRACE("travel");
    // Separates the route, which is the links followed, from the flow, which is the one ridden.
    // Naming a flow in "along" gives its links, and sets the flow only with "ride": true. The
    // "flow" key sets it without "ride", and supplies the links when there is no "along".
    const auto w = read(film(R"([{"on": 1, "do": "travel", "target": "box", "along": "water", "ride": true},
      {"on": 1, "do": "travel", "target": "box", "along": ["water"]},
      {"on": 1, "do": "travel", "target": "box", "flow": "air"},
      {"on": 1, "do": "travel", "target": "box", "along": "pipe1", "flow": "gas"},
      {"on": 1, "do": "travel", "target": "box", "along": "air", "flow": "water", "ride": true}])"));
    ASSERT_EQ(w->actions.size(), 5u);
    // The links that addModel gives water and air, in flow order; a route is compared in order as
    // well.
    const Lines both{"pipe1", "pipe2"}, second{"pipe2"}, first{"pipe1"};
    EXPECT_EQ(w->actions[0].flow, "water");
    EXPECT_EQ(w->actions[0].route, both);
    EXPECT_EQ(w->actions[1].flow, "") << "a flow's links without ride";
    EXPECT_EQ(w->actions[1].route, both);
    EXPECT_EQ(w->actions[2].flow, "air");
    EXPECT_EQ(w->actions[2].route, second);
    // The unknown name is kept in the action although it was reported as an error, and the route
    // still comes from "along".
    EXPECT_EQ(w->actions[3].flow, "gas");
    EXPECT_EQ(w->actions[3].route, first);
    // "along" names air and "ride" is set, yet the explicit "flow" wins. The route is still air's
    // single link, so flow and route may come from different flows.
    EXPECT_EQ(w->actions[4].flow, "water") << "its own flow stays";
    EXPECT_EQ(w->actions[4].route, second);
  }
}

// The reader runs the step: an entry of "actions" in a whole film.
TEST(FilmActions, ReadWithTheFilm) {
  // Uses buildWorld alone, without addModel or cleared lists, so here the step runs in its usual
  // place, and the words give the moments real times. Entry 7 isn't an object: it is read as an
  // entry with nothing in it and draws three errors.
  const auto world = sl::buildWorld(
      parse(film(R"([{"on": 1, "do": "appear", "target": "box"}, {"on": 2, "do": "dance", "target": "box"}, 7])",
                 R"({"words": [{"word": "a", "start": 0}, {"word": "b", "start": 1}, {"word": "c", "start": 2}]})")),
      "/no/such/folder/film.json", "");
  EXPECT_EQ(world->errors, (Lines{"actions[1] (dance box): " + kVerbError,
                                  R"(actions[2] ( ): needs "on" (a word index, {"say": "word"} or {"s": seconds}))",
                                  "actions[2] ( ): " + kVerbError, R"(actions[2] ( ): no layer or link "")"}));
  // Entries with errors are kept as actions, so all three are here, including the 7 and the
  // unknown "dance".
  ASSERT_EQ(world->actions.size(), 3u);
  // Sorted by start: the entry without "on" starts at 0.
  EXPECT_EQ(world->actions[0].index, 2);
  EXPECT_EQ(world->actions[1].verb, "appear");
  // Word indexes count from 0: 1 is the second word, "b", which starts at second 1. The dance
  // entry at word 2 starts at 2 and so comes last.
  EXPECT_EQ(world->actions[1].on.wordIndex, 1);
  EXPECT_EQ(world->actions[1].start, 1);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
