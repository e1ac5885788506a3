// The film's "shots" over small films: the exact errors and warnings, in
// order, for each rule of an entry; and what each entry reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "film/document/film_reader.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using Lines = std::vector<std::string>;

// A parse failure is reported with EXPECT, which doesn't end the test, so buildWorld still runs on
// whatever the parser left. The error and the film text are printed with the failure, since these
// films are pasted together from strings.
std::shared_ptr<sl::World> read(const std::string& text) {
  sl::Json json;
  std::string error;
  EXPECT_TRUE(sl::parseJson(text, json, error)) << error << "\n" << text;
  return sl::buildWorld(json, "/no/such/folder/film.json", "");
}

// Two layers, a link "pipe" between them and a flow "water" along it; then
// the shots (and any other top-level members) given.
std::string withShots(const std::string& shots, const std::string& more = "", const std::string& meta = "{}") {
  // The parts are pasted in as raw JSON text, so `more` has to bring its own trailing comma, as in
  // `"drawing": "pencil",`, while `meta` is a whole object. `shots` needn't be a list, which lets
  // a case pass an object in its place.
  return R"({"format": "storyloom/1", "meta": )" + meta + ", " + more + R"(
    "layers": [{"id": "pump", "draw": "crate", "at": [200, 500]}, {"id": "tank", "text": "Tank", "at": [900, 500]}],
    "model": {"links": [{"id": "pipe", "from": "pump", "to": "tank"}],
              "flows": [{"id": "water", "along": "pipe"}]},
    "shots": )" + shots + "}";
}

// A shot that says nothing, with the members given.
std::string shot(const std::string& members) {
  // The entry is left without its closing brace so that more members can follow. The comma goes in
  // only when there are some: shot("") must still be valid JSON. Cases about the subject or the
  // motive write their entries by hand, because both are fixed here.
  std::string entry = R"({"on": 0, "subject": "pump", "motive": "establish")";
  if (!members.empty()) entry.append(", ").append(members);
  return entry.append("}");
}

// The entries as a JSON list.
std::string list(std::initializer_list<std::string> entries) {
  // While `out` holds only the bracket its size is 1, so the first entry gets no comma before it.
  // An empty list gives "[]".
  std::string out = "[";
  for (const std::string& e : entries) out.append(out.size() > 1 ? ", " : "").append(e);
  return out.append("]");
}

// Expected both when the film has neither a book nor a drawing look and when a drawing look is
// shown through the perspective lens. The text names shots[0], so the page turn has to be the
// first shot of its film.
const char* const kPageTurn =
    R"(shots[0]: "page-turn" needs a kit with pages (a pop-up book or a drawing look): a push is used instead)";

// `film` is the whole JSON text. Both message lists are compared in full and in order, so an extra
// message fails a case just as a missing one does.
struct Case {
  const char* name;
  std::string film;
  Lines errors;
  Lines warnings;
};

// One entry can give several messages: an area of three numbers is an error itself and, as it then
// doesn't count as an area, the missing subject is a second one. A missing or empty motive is a
// warning, but an unknown one is an error.
TEST(FilmShots, Messages) {
  // Quiet entries matter as much as the loud ones. Of the four anchors only "middle" is refused,
  // the number 4 in a subject list is passed over without a message, and the shot without a motive
  // that rides "water" is warned about its motive but not its ride. An entry that is just a number
  // reads like an empty one: no subject and no motive, with nothing said about "on".
  const std::vector<Case> cases = {
      {"a quiet shot", withShots(list({shot("")})), {}, {}},
      {"no shots", withShots("[]"), {}, {"no shots: the camera shows the whole stage"}},
      {"shots that are not a list", withShots(R"({"on": 0})"), {}, {"no shots: the camera shows the whole stage"}},
      {"unknown key; about and ai are free", withShots(list({shot(R"("about": "x", "ai": 1, "zoom": 2)")})), {},
       {R"(shots[0]: unknown key "zoom" (ignored))"}},
      {"enter outside the list stays", withShots(list({shot(R"("enter": "slide")")})),
       {R"(shots[0]: enter "slide" (use cut, move, push, whip, iris, fade, zoom-through or page-turn))"}, {}},
      {"page turn without a book or a drawing look", withShots(list({shot(R"("enter": "page-turn")")})), {},
       {kPageTurn}},
      {"page turn with a drawing look", withShots(list({shot(R"("enter": "page-turn")")}), R"("drawing": "pencil",)"),
       {}, {}},
      {"page turn with a drawing look in perspective",
       withShots(list({shot(R"("enter": "page-turn")")}), R"("drawing": "pencil",)", R"({"lens": "perspective"})"),
       {}, {kPageTurn}},
      {"page turn in a pop-up book", withShots(list({shot(R"("enter": "page-turn")")}), "", R"({"book": true})"),
       {}, {}},
      {"through a layer that isn't", withShots(list({shot(R"("through": "door.frame")")})),
       {R"(shots[0]: through "door.frame" isn't a layer)"}, {}},
      {"a moment that isn't", withShots(R"([{"on": "soon", "subject": "pump", "motive": "reveal"}])"),
       {R"(shots[0]: "on" must be a word index, {"say": "word", "nth": 1} or {"s": seconds})"}, {}},
      {"an area of three numbers and no subject", withShots(R"([{"on": 0, "area": [0, 0, 100], "motive": "reveal"}])"),
       {R"(shots[0]: "area" must be [x, y, w, h] (stage units))",
        R"(shots[0]: needs a "subject" (a layer id, or a list of them) or an "area": [x, y, w, h])"},
       {}},
      {"an area is enough", withShots(R"([{"on": 0, "area": [0, 0, 100, 50], "motive": "reveal"}])"), {}, {}},
      {"subjects: a layer's part, a link, the whole stage; a flow and a stranger are neither",
       withShots(R"([{"on": 0, "subject": ["pump.spout", "pipe", "all", "book", "set", "water", 4, "ghost"],
                      "motive": "connect"}])"),
       {R"(shots[0]: subject "water" isn't a layer or link)", R"(shots[0]: subject "ghost" isn't a layer or link)"}, {}},
      {"fill outside its range is kept", withShots(list({shot(R"("fill": 2)"), shot(R"("fill": 0.01)")})),
       {}, {"shots[0]: fill 2 (a share of the frame: 0.05..1.2)", "shots[1]: fill 0.01 (a share of the frame: 0.05..1.2)"}},
      {"anchors", withShots(list({shot(R"("at": "middle")"), shot(R"("at": [0.2, 0.8])"), shot(R"("at": "xy")"),
                                  shot(R"("at": "lower-right")")})),
       {R"(shots[0]: "at" "middle" (use center, left-third, right-third, upper-third, lower-third, left, right, top, bottom, upper-left... or [x, y] as shares of the frame))"},
       {}},
      {"motives", withShots(R"([{"on": 0, "subject": "pump"}, {"on": 0, "subject": "pump", "motive": ""},
                               {"on": 0, "subject": "pump", "motive": "wander"}])"),
       {R"(shots[2]: motive "wander" (use establish, reveal, follow, connect, focus or payoff))"},
       {R"(shots[0]: no "motive" (establish, reveal, follow, connect, focus or payoff): every move needs a reason)",
        R"(shots[1]: no "motive" (establish, reveal, follow, connect, focus or payoff): every move needs a reason)"}},
      {"rides: an/a by the motive, unknown ride, follow and connect ride quietly",
       withShots(R"([{"on": 0, "subject": "pump", "motive": "establish", "ride": "water"},
                     {"on": 0, "subject": "pump", "motive": "reveal", "ride": "pipe"},
                     {"on": 0, "subject": "pump", "motive": "follow", "ride": "nowhere"},
                     {"on": 0, "subject": "pump", "motive": "connect", "ride": "water"},
                     {"on": 0, "subject": "pump", "ride": "water"}])"),
       {R"(shots[2]: ride "nowhere" isn't a flow or link)"},
       {R"(shots[0]: rides along "water" on an establish shot: ride only on follow shots (or connect shots that travel the flow); take "ride" off, or make the shot a follow)",
        R"(shots[1]: rides along "pipe" on a reveal shot: ride only on follow shots (or connect shots that travel the flow); take "ride" off, or make the shot a follow)",
        R"(shots[4]: no "motive" (establish, reveal, follow, connect, focus or payoff): every move needs a reason)"}},
      {"an entry that is a number", withShots("[3]"),
       {R"(shots[0]: needs a "subject" (a layer id, or a list of them) or an "area": [x, y, w, h])"},
       {R"(shots[0]: no "motive" (establish, reveal, follow, connect, focus or payoff): every move needs a reason)"}},
  };
  for (const Case& c : cases) {
    // The messages alone wouldn't tell which case failed, so its name is added to each failure.
    SCOPED_TRACE(c.name);
    const auto film = read(c.film);
    EXPECT_EQ(film->errors, c.errors);
    EXPECT_EQ(film->warnings, c.warnings);
  }
}

// The six shots share the same "on", so they also show that shots with equal starts stay in the
// order they were written.
TEST(FilmShots, EnterAndPageTurn) {
  const auto film = read(withShots(list({shot(R"("enter": "move")"), shot(R"("enter": "cut")"),
                                        shot(R"("enter": "zoom-through")"), shot(R"("enter": "page-turn")"),
                                        shot(R"("enter": "whip", "cut": false)"),
                                        shot(R"("enter": "fade", "cut": false)")})));
  // The loop below indexes six shots, so a wrong count has to end the test here.
  ASSERT_EQ(film->shots.size(), 6u);
  // "move" and "cut" both leave `enter` empty and differ only in the `cut` flag. The page turn has
  // no book or drawing look here, so it falls back to a push without a cut. A `"cut": false`
  // leaves the whip without one, but the fade keeps its cut all the same.
  const struct {
    const char* enter;
    bool cut;
  } want[] = {{"", false}, {"", true}, {"zoom-through", true}, {"push", false}, {"whip", false}, {"fade", true}};
  for (std::size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(film->shots[i].enter, want[i].enter);
    EXPECT_EQ(film->shots[i].cut, want[i].cut);
    EXPECT_EQ(film->shots[i].index, int(i));
  }
  // Where a page turn is allowed its name is kept, but the flag depends on the kit: a drawing look
  // cuts, a pop-up book doesn't.
  const auto drawn = read(withShots(list({shot(R"("enter": "page-turn")")}), R"("drawing": "pencil",)"));
  EXPECT_EQ(drawn->shots[0].enter, "page-turn");
  EXPECT_TRUE(drawn->shots[0].cut);
  const auto book = read(withShots(list({shot(R"("enter": "page-turn")")}), "", R"({"book": true})"));
  EXPECT_EQ(book->shots[0].enter, "page-turn");
  EXPECT_FALSE(book->shots[0].cut);
}

// The first entry starts at 2 + 0.5 = 2.5 s and the second at 1 s, so they come back in the
// reverse of the written order. Values of the wrong type are mixed in to show what the reader
// falls back to.
TEST(FilmShots, Values) {
  const auto film = read(withShots(R"([
    {"on": {"s": 2}, "offset": 0.5, "subject": ["pump", "tank"], "fill": 0.3, "at": [0.2, 0.8],
     "motive": "follow", "ride": "water", "hold": true, "for": 3, "yaw": 20, "lens": "wide", "through": "tank",
     "enterFor": 1.5, "follow": true, "setup": "night", "changed": "lamp", "travel": [[0, 0], "x", [10, 20, 5]]},
    {"on": {"s": 1}, "area": [10, 20, 300, 200], "at": "xy", "motive": "focus", "pitch": -10, "lens": "tele",
     "travel": "around", "offset": "x"}])"));
  ASSERT_EQ(film->shots.size(), 2u);
  // Sorted by start: 1 s comes before 2.5 s.
  const sl::Shot& a = film->shots[1];
  EXPECT_EQ(a.on.kind, sl::TimeRef::Seconds);
  EXPECT_EQ(a.on.offset, 0.5);
  EXPECT_EQ(a.subject, (Lines{"pump", "tank"}));
  EXPECT_EQ(a.fill, 0.3);
  // A pair of numbers is stored as the anchor "xy", with the shares themselves in atX and atY.
  EXPECT_EQ(a.at, "xy");
  EXPECT_EQ(a.atX, 0.2);
  EXPECT_EQ(a.atY, 0.8);
  EXPECT_EQ(a.ride, "water");
  EXPECT_TRUE(a.hold);
  EXPECT_EQ(a.forSeconds, 3);
  // yawGiven and pitchGiven tell an angle the film wrote from one it left out, which the number
  // alone couldn't show.
  EXPECT_TRUE(a.yawGiven);
  EXPECT_EQ(a.yaw, 20);
  EXPECT_FALSE(a.pitchGiven);
  EXPECT_TRUE(a.wide);
  EXPECT_EQ(a.through, "tank");
  EXPECT_EQ(a.enterFor, 1.5);
  EXPECT_TRUE(a.follow);
  EXPECT_EQ(a.setup, "night");
  EXPECT_EQ(a.changed, "lamp");
  // Of the three travel items "x" is dropped, as it isn't a point, and [10, 20, 5] is kept by its
  // first two numbers. That leaves two points, the second at (10, 20).
  ASSERT_EQ(a.travelPoints.size(), 2u);
  EXPECT_EQ(a.travelPoints[1].y, 20);
  EXPECT_FALSE(a.areaGiven);
  const sl::Shot& b = film->shots[0];
  // An offset that isn't a number counts as 0, so this shot stays at 1 s.
  EXPECT_EQ(b.on.offset, 0);
  EXPECT_TRUE(b.areaGiven);
  // The film gives x, y, width and height, but the shot stores edges: 10 + 300 = 310 on the right
  // and 20 + 200 = 220 at the bottom.
  EXPECT_EQ(b.areaLeft, 10);
  EXPECT_EQ(b.areaTop, 20);
  EXPECT_EQ(b.areaRight, 310);
  EXPECT_EQ(b.areaBottom, 220);
  // The word "xy" is taken as an anchor too, but with no numbers beside it the shares stay at the
  // middle of the frame, 0.5 and 0.5.
  EXPECT_EQ(b.at, "xy");
  EXPECT_EQ(b.atX, 0.5);
  EXPECT_EQ(b.atY, 0.5);
  EXPECT_TRUE(b.pitchGiven);
  EXPECT_EQ(b.pitch, -10);
  EXPECT_FALSE(b.wide);
  // Travel given as a word is kept as text, apart from the list of points.
  EXPECT_EQ(b.travelText, "around");
  // -1 marks a length the film didn't give.
  EXPECT_EQ(b.forSeconds, -1);
  EXPECT_EQ(film->errors, Lines{});
}

// A bare number is held to 0..1, so 3 becomes 1 and -1 becomes 0. Focus without a usable strength
// gets 0.35. Two negative amounts are marks rather than strengths: -1 is focus switched off, and
// -2 is what null or a list leaves. In an object "off" wins over the strength, though focusOn
// still keeps the word.
TEST(FilmShots, Focus) {
  const struct {
    const char* focus;
    double amount;
    const char* on;
  } cases[] = {{"3", 1, ""},
               {"-1", 0, ""},
               {"true", 0.35, ""},
               {"false", -1, ""},
               {R"("off")", -1, ""},
               {R"("tank")", 0.35, "tank"},
               {R"({"on": "tank", "strength": 0.8})", 0.8, "tank"},
               {R"({"on": "tank", "strength": 4})", 1, "tank"},
               {R"({"on": "tank", "strength": "soft"})", 0.35, "tank"},
               {R"({"on": "tank"})", 0.35, "tank"},
               {R"({"on": "off", "strength": 0.8})", -1, "off"},
               {"null", -2, ""},
               {"[1]", -2, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.focus);
    // The value is pasted in as raw JSON, so the strings in the table carry their own quotes.
    const auto film = read(withShots(list({shot(std::string(R"("focus": )").append(c.focus))})));
    ASSERT_EQ(film->shots.size(), 1u);
    EXPECT_EQ(film->shots[0].focus, c.amount);
    EXPECT_EQ(film->shots[0].focusOn, c.on);
  }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
