// Stage shots and their names, what a shot may look at, light changes, and
// the cards that a "lieDown" or "standUp" shot lays down or stands up.
#include <gtest/gtest.h>

#include <functional>

#include "scene/scene.h"
#include "scene/shot_kinds.h"
#include "scene/stage.h"
#include "stage_read_steps.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using namespace deduv;

// Wraps a stage object in a world with three pieces and parses it. The cat and dog are plain text
// with no parts, while the house has a roof and a wall, so cases can ask for parts that exist,
// parts that don't, and parts of a card that has none. The stage text goes in unquoted and must
// itself be a JSON value, or the whole world fails to parse.
std::shared_ptr<World> stageScene(const std::string& stage) {
  return parseWorld(
      "{\"format\": \"velloraworld/0\", \"pieces\": [{\"name\": \"cat\", \"text\": \"cat\"}, {\"name\": \"dog\", "
      "\"text\": \"dog\"}, {\"name\": \"house\", \"x\": 0, \"y\": 0.05, \"size\": 0.22, \"parts\": ["
      "{\"name\": \"roof\", \"shape\": \"M 0 42 L 50 0 L 100 42 Z\"}, {\"name\": \"wall\", \"shape\": "
      "\"M 10 40 L 90 40 L 90 100 L 10 100 Z\"}]}], \"stage\": " +
          stage + "}",
      "/nowhere/world.json");
}

// Puts the three pieces on one desk as cards and places the given text inside the "shots" list.
// Pass one or more shot objects joined by commas, without the list's brackets.
std::string withCards(const std::string& shots) {
  return "{\"surfaces\": [{\"kind\": \"table\", \"name\": \"desk\"}], \"cards\": [{\"piece\": \"cat\", \"on\": "
         "\"desk\"}, {\"piece\": \"dog\", \"on\": \"desk\"}, {\"piece\": \"house\", \"on\": \"desk\"}], \"shots\": [" +
         shots + "]}";
}

// Joins the errors one to a line, for the failure message of a check that expects none.
std::string all(const World& w) {
  std::string out;
  for (const auto& e : w.errors) out += "error: " + e + "\n";
  return out;
}

// Each case parses its own stage and hands the world and stage to its check. Comparing the whole
// error list, rather than looking for one message, also pins the order of the errors and shows
// that nothing else was reported.
TEST(StageShots, CasesOfTheShotsReader) {
  struct Case {
    const char* what;
    std::string stage;
    std::function<void(const World&, const StageDef&)> check;
  };
  const Case cases[] = {
      {"no shots: one wide shot with blend 0", "{}",
       [](const World&, const StageDef& s) {
         // An ASSERT inside a check returns from that lambda only, so the loop still goes on to
         // the remaining cases. It is needed before indexing, as a wrong size would otherwise read
         // past the end.
         ASSERT_EQ(s.shots.size(), 1u);
         EXPECT_EQ(s.shots[0].name, "wide");
         EXPECT_EQ(s.shots[0].kind, ShotWide);
         EXPECT_EQ(s.shots[0].blend, 0);
       }},
      {"the first shot lands at 0 without an error and never blends", withCards("{\"blend\": 2}"),
       [](const World& w, const StageDef& s) {
         // The missing "arrive" is no error for the first shot, unlike for a later one. The blend
         // of 2 is dropped to 0, yet blendGiven still records that the key was there.
         EXPECT_EQ(s.shots[0].arrive, 0);
         EXPECT_EQ(s.shots[0].blend, 0);
         EXPECT_TRUE(s.shots[0].blendGiven);
         EXPECT_TRUE(w.errors.empty()) << all(w);
       }},
      {"\"PUSH\" reads as push-in and is named push-in 1", withCards("{\"kind\": \"PUSH\"}"),
       [](const World&, const StageDef& s) {
         EXPECT_EQ(s.shots[0].kind, ShotPushIn);
         EXPECT_EQ(s.shots[0].name, "push-in 1");
       }},
      {"\"zoom\" reports the kind error with the help text and becomes wide", withCards("{\"kind\": \"zoom\"}"),
       [](const World& w, const StageDef& s) {
         EXPECT_EQ(s.shots[0].kind, ShotWide);
         // The list of kinds comes from shotKindList(), so adding a shot kind doesn't break this
         // expectation.
         EXPECT_EQ(w.errors, (std::vector<std::string>{std::string("stage.shots[0].kind: \"zoom\" isn't a shot; use "
                                                                   "one of: ") +
                                                       shotKindList()}));
       }},
      {"a rack with a subject and \"to\" takes \"from\" from the subject",
       withCards("{\"kind\": \"rack\", \"subject\": \"cat\", \"to\": \"dog\"}"),
       [](const World& w, const StageDef& s) {
         EXPECT_EQ(s.shots[0].from, "cat");
         EXPECT_EQ(s.shots[0].to, "dog");
         EXPECT_TRUE(w.errors.empty()) << all(w);
       }},
      {"a part that the card does not have: its parts listed at \".subject\"",
       withCards(
           "{\"subject\": \"house/door\"}, {\"subject\": \"house/roof\", \"arrive\": 1}, "
           "{\"subject\": \"cat/ear\", \"arrive\": 2}, {\"focus\": \"moon\", \"subject\": \"desk\", \"arrive\": 3}"),
       [](const World& w, const StageDef&) {
         // Shot 1 names a real part and adds no error. Shot 3 shows that "focus" is checked apart
         // from "subject": the desk is found, the moon isn't. The later shots give "arrive" so
         // that no timing errors mix in.
         EXPECT_EQ(w.errors,
                   (std::vector<std::string>{
                       "stage.shots[0].subject: card \"house\" has no part called \"door\" (its parts: roof, wall)",
                       "stage.shots[2].subject: card \"cat\" has no part called \"ear\" (its drawing has no named "
                       "parts)",
                       "stage.shots[3].focus: there's no card or surface called \"moon\""}));
       }},
      {"an empty \"keys\" list: two errors", withCards("{\"keys\": []}"),
       [](const World& w, const StageDef& s) {
         // The presence of "keys" is enough to make this a keys shot, even when the list is empty.
         // The empty list is then reported twice, once for its form and once because the shot has
         // no keys to use.
         EXPECT_EQ(s.shots[0].kind, ShotKeys);
         EXPECT_EQ(w.errors, (std::vector<std::string>{
                                 "stage.shots[0].keys: should be a list of { \"t\", \"pos\", \"look\", \"lens\", "
                                 "\"focus\", \"aperture\" }",
                                 "stage.shots[0]: a \"keys\" shot needs \"keys\""}));
       }},
      {"keys take the stage's lens unless they give one",
       "{\"lens\": 50, \"shots\": [{\"keys\": [{\"t\": 0, \"pos\": [0, 1, 2], \"look\": [0, 0, 0]}, {\"t\": 1, "
       "\"pos\": [1, 1, 2], \"look\": [0, 0, 0], \"lens\": 20, \"focus\": \"cat\"}, {\"t\": 2}]}]}",
       [](const World& w, const StageDef& s) {
         // The third key has neither "pos" nor "look" but stays in the list, so later keys would
         // keep their indices. Its two faults are reported separately.
         ASSERT_EQ(s.shots[0].keys.size(), 3u);
         EXPECT_EQ(s.shots[0].keys[0].lens, 50);
         EXPECT_EQ(s.shots[0].keys[1].lens, 20);
         // The focus is kept as a name, and no error is expected for it although this stage's text
         // lists no cards.
         EXPECT_EQ(s.shots[0].keys[1].focusName, "cat");
         EXPECT_EQ(w.errors, (std::vector<std::string>{"stage.shots[0].keys[2]: needs \"pos\"",
                                                       "stage.shots[0].keys[2]: needs \"look\""}));
       }},
      {"arriving at 3 and then 2 is reported with 3.00 s; a \"start\" silences it",
       withCards("{\"arrive\": 3}, {\"arrive\": 2}, {\"arrive\": 1, \"start\": 0.5}"),
       [](const World& w, const StageDef& s) {
         // Shot 1 arrives at 2, before the 3 of shot 0, and is reported. Shot 2 arrives at 1,
         // earlier still, but its "start" of 0.5 keeps it quiet. All three shots stay in the list.
         ASSERT_EQ(s.shots.size(), 3u);
         EXPECT_EQ(w.errors,
                   (std::vector<std::string>{"stage.shots[1].arrive: comes before the shot before it (3.00 s)"}));
       }},
      {"a later shot without \"arrive\" or \"start\" is reported", withCards("{\"arrive\": 0}, {\"kind\": \"hold\"}"),
       [](const World& w, const StageDef& s) {
         // The shot without a time ends up at 0, level with the one before it. Equal arrivals
         // don't count as coming before, so the missing time is the only error.
         EXPECT_EQ(s.shots[1].arrive, 0);
         EXPECT_EQ(w.errors, (std::vector<std::string>{"stage.shots[1]: needs \"arrive\" (when it lands: seconds or "
                                                       "a word) or \"start\" (when its move begins)"}));
       }},
      {"light changes are stored by time, and an entry without \"to\" goes to morning",
       "{\"lightChanges\": [{\"at\": 5, \"to\": \"Night\"}, {\"at\": 2}]}",
       [](const World& w, const StageDef& s) {
         // The text gives 5 before 2, so these indices hold only after sorting. "Night" is also
         // stored in lower case.
         ASSERT_EQ(s.lightChanges.size(), 2u);
         EXPECT_EQ(s.lightChanges[0].at, 2);
         EXPECT_EQ(s.lightChanges[0].to, "morning");
         EXPECT_EQ(s.lightChanges[1].at, 5);
         EXPECT_EQ(s.lightChanges[1].to, "night");
         ASSERT_EQ(s.lightStates.size(), 2u);
         // The states must follow the sorted order too: index 1 is night, whose lamp is weaker
         // than the morning's at index 0.
         EXPECT_LT(s.lightStates[1].lampIntensity, s.lightStates[0].lampIntensity);
         EXPECT_TRUE(w.errors.empty()) << all(w);
       }},
      {"a light change without \"at\" or with an unknown time of day stays, reported",
       "{\"lightChanges\": [{\"to\": \"teatime\"}, 3]}",
       [](const World& w, const StageDef& s) {
         // The object with faults is kept and the bare 3 is dropped, so one change remains from
         // two entries.
         ASSERT_EQ(s.lightChanges.size(), 1u);
         EXPECT_EQ(w.errors,
                   (std::vector<std::string>{
                       "stage.lightChanges[0]: needs \"at\" (seconds or a word)",
                       "stage.lightChanges[0].to: \"teatime\" isn't a time of day; use dawn, morning, day, evening "
                       "or night",
                       "stage.lightChanges[1]: should be { \"at\": time, \"to\": \"evening\", \"seconds\": 2 }"}));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto w = stageScene(c.stage);
    ASSERT_TRUE(w->stage);
    c.check(*w, *w->stage);
  }
}

// The shots' move times are planned elsewhere; here they are given.
TEST(StageShots, ALieDownShotFoldsTheStandingCardsLeftToRight) {
  // The stage is built by hand, without the reader, so the shot's move times are exactly the ones
  // set here.
  StageDef s;
  StageSurface desk;
  desk.name = "desk";
  desk.kind = "table";
  StageSurface wall;
  wall.name = "wall";
  wall.kind = "wall";
  s.surfaces = {desk, wall};
  // The first number of "at" is the place across the surface, which decides the left-to-right
  // order.
  const auto card = [](const char* name, int32_t surface, double across) {
    StageCard c;
    c.name = name;
    c.surface = surface;
    c.at = {across, 0};
    return c;
  };
  // The first three are listed out of order, so folding them as a, b, c proves a sort by place and
  // not by index. The other four each have one reason to be left alone: another surface, a late
  // appearance, already lying, or a march path.
  s.cards = {card("c", 0, 0.5),  card("a", 0, -0.5),  card("b", 0, 0),       card("pinned", 1, 0),
             card("late", 0, 1), card("lying", 0, 2), card("marching", 0, 3)};
  // This is after the move starts at 4 but well before it ends at 6, and the card must still be
  // left out.
  s.cards[4].appear = 4.1;
  s.cards[5].pose = "lie";
  s.cards[6].marchPath = {{0, 0}, {1, 0}};
  StageShot shot;
  shot.subject = "desk";
  // 1 lays cards down and -1 stands them up.
  shot.lieOrStand = 1;
  shot.moveStart = 4;
  shot.moveEnd = 6;
  s.shots = {shot};
  addShotLieEvents(s);
  // The move lasts D = 6 - 4 = 2 s. The first card starts a tenth of D in, at 4 + 0.2 = 4.2, and
  // the next two follow 0.35 s apart.
  const std::pair<const char*, double> want[] = {{"a", 4.2}, {"b", 4.55}, {"c", 4.9}};
  for (const auto& [name, at] : want) {
    SCOPED_TRACE(name);
    const StageCard* c = nullptr;
    for (const StageCard& k : s.cards)
      if (k.name == name) c = &k;
    ASSERT_EQ(c->lieEvents.size(), 1u);
    EXPECT_NEAR(c->lieEvents[0].time, at, 1e-12);
    EXPECT_EQ(c->lieEvents[0].seconds, 0.6);
    EXPECT_TRUE(c->lieEvents[0].lies);
  }
  // Indices 3 and up are the four cards the shot must not touch.
  for (std::size_t k = 3; k < s.cards.size(); ++k) EXPECT_TRUE(s.cards[k].lieEvents.empty()) << s.cards[k].name;

  // A stand-up shot later stands only the cards that lie by then.
  StageShot up = shot;
  up.lieOrStand = -1;
  up.moveStart = 8;
  up.moveEnd = 8.2;              // shorter than 0.6: D is 0.6
  s.cards[2].lieEvents.clear();  // b never lay down
  s.shots = {up};
  // The second call works on the events left by the first and appends to them, so cards a and c
  // get a second event while b, with its history cleared, counts as standing and gets none.
  addShotLieEvents(s);
  EXPECT_EQ(s.cards[2].lieEvents.size(), 0u);
  ASSERT_EQ(s.cards[1].lieEvents.size(), 2u);
  // With D held at 0.6 the first card starts at 8 + 0.1 * 0.6 = 8.06; the bare 0.2 s move would
  // have given 8.02.
  EXPECT_NEAR(s.cards[1].lieEvents[1].time, 8.06, 1e-12);
  EXPECT_FALSE(s.cards[1].lieEvents[1].lies);
  // Card c follows a by 0.21 s, at 8.27, so standing up also runs left to right.
  EXPECT_NEAR(s.cards[0].lieEvents[1].time, 8.06 + 0.35 * 0.6, 1e-12);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
