// Each director text's rule name and shot, and the "okay" lists that
// silence them.
#include "director_fixture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using namespace director_test;

// The rows quote texts in the form the checks write them, and each must get its rule name from its
// words alone, without a World. All the rows that expect "subject-out" hold the words "in frame",
// some of them just in the closing advice, as the front edge and readable card texts do. So
// rewording the advice in a check can move its text to another rule, and an "okay" entry that used
// to silence it would then no longer match.
TEST(DirectorNotes, EachTextFallsUnderTheFirstPhraseItHolds) {
  const std::pair<const char*, const char*> cases[] = {
      {"shot \"s\": its subject \"c\" isn't in frame at 1.00 s (move the camera", "subject-out"},
      {"shot \"s\": only part of \"c\" is in frame at 1.00 s (try a larger \"distance\")", "subject-out"},
      {"the first frame is weak: at 0 s things cover only 3% of the frame", "other"},
      {"the first frame looks straight down on the set: an unexplained view from above", "look-down"},
      {"shots \"a\" to \"d\" are 4 camera moves in a row with no cut", "other"},
      {"the set's first two shots (from \"a\") never show the front edge of \"desk\": show where things stand once, "
       "early (the table's edge in frame, a lower camera)",
       "subject-out"},
      {"shot \"s\": its move takes only 0.50 s (1.00 to 1.50 s)", "short-move"},
      {"shot \"s\" has no hold before the cut: it lands at 3.00 s", "hold-before-cut"},
      {"shot \"n\" starts moving 0.20 s after \"s\" lands (at 3.00 s)", "hold-after-move"},
      {"shot \"s\" lands 0.75 s after its word (at 7.25 s instead of 6.50 s)", "lands-late"},
      {"shot \"s\" has no \"why\": every shot needs its reason", "why"},
      {"the working model on card \"m\" is never seen whole", "other"},
      {"shot \"s\" has no \"motive\": say why the camera moves", "motive"},
      {"shot \"s\" is a orbit with motive \"focus\"", "other"},
      {"shots \"a\" to \"c\": 3 cuts in a row, each a push-in a few seconds apart", "push-in-run"},
      {"the cut to \"b\" at 3.00 s makes the eye jump", "eye-trace"},
      {"card \"c\" (\"word\") is cut by the frame's edge at 0.25 s (its middle is in frame, an edge isn't)",
       "subject-out"},
      {"card \"c\" (\"word\") is readable on screen for only 1.4 s (it needs about 1.5 s for 1 word): keep it in "
       "frame longer, bigger, or more face-on",
       "subject-out"},
      {"the view turns 90 degrees a second at 1.00 s (shot \"s\")", "other"},
      {"shot \"s\": \"map\" is flat but blurs 3.0 px at its far or near end", "other"},
      {"shot \"s\" (the whole set) shows every thing small at 2.50 s", "other"},
      {"shot \"s\": its subject \"c\" fills only 5% of the frame at 2.00 s: too small to read", "subject-small"},
      {"shot \"s\": its subject \"c\" is out of focus (3.0 px blur at 1080p)", "other"},
      {"shot \"s\": its subject \"c\" is mostly hidden behind \"d\" at 2.00 s", "other"},
      {"shot \"s\" (note): its layers sit at different depths", "other"},
      {"shot \"s\": looking down on \"desk\" at 2.00 s, 3 standing cards mix", "look-down"},
      {"shot \"s\": 30% of the frame at 2.00 s is beyond \"map\"", "other"},
      {"shot \"s\": 50% of the frame is empty background at 2.00 s", "other"},
      {"the camera looks down on standing card \"c\" from more than 40 degrees above", "look-down"},
      {"card \"c\" is seen nearly edge-on (more than 75 degrees from face-on)", "other"},
      {"the camera passes through card \"c\" at about 2.00 s", "other"},
      {"shot \"s\": its subject \"c\" leaves the frame during the move at 1.00 s", "subject-leaves"},
      {"shot \"s\": its subject \"c\" fills only 5% of the frame's height at 2.00 s: too small to read", "subject-small"},
      {"the camera is tilted 50 degrees down from 1.00 to 2.00 s", "tilt"},
      {"label \"valve\" in \"plan\" is cut by the frame's edge at 1.00 s (while \"pan\"): every word whole in frame or "
       "out of it",
       "subject-out"},
      {"the frame is nearly empty from 0.00 s (shot \"s\")", "other"},
  };
  // EXPECT_STREQ compares the characters, so the test doesn't depend on which pointer
  // directorRuleOf returns.
  for (const auto& [text, rule] : cases) EXPECT_STREQ(directorRuleOf(text), rule) << text;
}

// Two keys shots without a "why" each; the second cuts in at 3 s.
std::shared_ptr<World> twoShots(const std::string& first, const std::string& second) {
  // With one key each, both shots have moveStart equal to moveEnd: the camera stands at height 1
  // and looks level.
  auto w = emptyWorld(6);
  w->stage->shots = {keysShot(first, {key(0, {0, 1, 3}, {0, 1, 0})}, 3),
                     keysShot(second, {key(3, {0, 1, 3}, {0, 1, 0})}, 6)};
  w->stage->shots[1].cut = true;
  // timedShot fills in "because" as the reason. Clearing it earns each shot one "why" note, which
  // the tests below can count and silence per shot.
  for (StageShot& s : w->stage->shots) s.why.clear();
  return w;
}

// Classifies afresh on each call, so a test can change a shot's "okay" list and ask again. The
// notes keep the order in which classifyDirectorNotes gives them.
std::vector<DirectorNote> notesOf(const World& w, const std::string& rule) {
  std::vector<DirectorNote> out;
  for (const DirectorNote& n : classifyDirectorNotes(w))
    if (n.rule == rule) out.push_back(n);
  return out;
}

// The shot of a note is its index in the stage's list, counted from 0. With "all" on shot 0, its
// "why" note must go while shot 1 keeps its own.
TEST(DirectorNotes, AllOnAShotSilencesItsTextsAndNoOther) {
  auto w = twoShots("a", "b");
  const std::size_t before = classifyDirectorNotes(*w).size();
  ASSERT_EQ(notesOf(*w, "why").size(), 2u);
  w->stage->shots[0].okay = {"all"};
  const auto notes = classifyDirectorNotes(*w);
  for (const DirectorNote& n : notes) EXPECT_NE(n.shot, 0) << n.message;
  const auto why = notesOf(*w, "why");
  ASSERT_EQ(why.size(), 1u);
  EXPECT_EQ(why[0].shot, 1);
  // Guards against a pass by accident: silencing must have taken away at least one note.
  EXPECT_LT(notes.size(), before);
  // The messages the stage reader adds are the notes' own, in order.
  std::vector<std::string> messages;
  for (const DirectorNote& n : notes) messages.push_back(n.message);
  EXPECT_EQ(runDirectorChecks(*w), messages);
}

TEST(DirectorNotes, SubjectOutOnTheFirstShotSilencesTheFrontEdge) {
  auto w = twoShots("a", "b");
  StageSurface table;
  table.kind = "table";
  table.name = "desk";
  // The rise from height 1 to 3 over a depth of 6 turns both cameras upward, away from the table.
  w->stage->surfaces = {table};
  // Looking up and over the table: its front edge never shows.
  for (StageShot& s : w->stage->shots) s.keys[0].look = {0, 3, -3};
  // Counts by the message and not by the rule, since other texts may fall under "subject-out" too.
  // Each comparison adds 0 or 1 to the count.
  const auto edge = [&] {
    std::size_t n = 0;
    for (const DirectorNote& note : classifyDirectorNotes(*w)) n += note.message.find("front edge") != std::string::npos;
    return n;
  };
  ASSERT_EQ(edge(), 1u);
  // The text quotes "a" before "desk", so it belongs to shot 0. Using at(0) throws on an empty
  // list instead of reading past its end.
  EXPECT_EQ(notesOf(*w, "subject-out").at(0).shot, 0);
  w->stage->shots[0].okay = {"subject-out"};
  EXPECT_EQ(edge(), 0u);
}

TEST(DirectorNotes, ATextBelongsToTheShotQuotedFirst) {
  // "shot "b" starts moving ... after "a" lands": b's, though a comes first
  // in the list.
  auto w = emptyWorld(8);
  // The first shot lands at 2 s and the second starts at 2.2 s without a cut, a gap of 0.20 s. Its
  // text therefore falls under "hold-after-move" and not under "hold-before-cut".
  w->stage->shots = {timedShot("a", ShotPushIn, 0, 0, 2, 2.2), timedShot("b", ShotPushIn, 2.2, 2.2, 4.2, 8)};
  const auto notes = notesOf(*w, "hold-after-move");
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].shot, 1);
  // The okay on the first shot must leave the note in place although its name stands in the text
  // too; the note goes once the second shot has it.
  w->stage->shots[0].okay = {"hold-after-move"};
  EXPECT_EQ(notesOf(*w, "hold-after-move").size(), 1u);
  w->stage->shots[1].okay = {"hold-after-move"};
  EXPECT_TRUE(notesOf(*w, "hold-after-move").empty());
}

// The name "wide" is also the start of "wide 2". A search for the bare name would charge the
// second shot's note to the first, and the okay below would then silence both. The closing quote
// is what tells the two names apart.
TEST(DirectorNotes, AShotNameThatStartsAnotherMatchesOnlyInQuotes) {
  auto w = twoShots("wide", "wide 2");
  auto why = notesOf(*w, "why");
  ASSERT_EQ(why.size(), 2u);
  EXPECT_EQ(why[0].shot, 0);
  EXPECT_EQ(why[1].shot, 1);
  w->stage->shots[0].okay = {"why"};
  why = notesOf(*w, "why");
  ASSERT_EQ(why.size(), 1u);
  EXPECT_EQ(why[0].shot, 1);
}

// The tilt text quotes no shot, so the shot has to come from the time at which the tilt begins.
// Here that is 1 s, the moment the second shot cuts in, which gives index 1.
TEST(DirectorNotes, TiltIsSilencedOnTheShotOnScreenAsItBeginsAndOnlyByItsExactName) {
  auto w = emptyWorld(4);
  // The steep camera looks from height 3 at a point 1 ahead on the ground, about 72 degrees down;
  // the first one is level.
  w->stage->shots = {keysShot("level", {key(0, {0, 1, 3}, {0, 1, 0})}, 1),
                     keysShot("steep", {key(1, {0, 3, 0}, {0, 0, -1})}, 4)};
  w->stage->shots[1].cut = true;
  ASSERT_EQ(notesOf(*w, "tilt").size(), 1u);
  EXPECT_EQ(notesOf(*w, "tilt")[0].shot, 1);
  // The okay names are compared with their case, so "Tilt" silences nothing, and neither does the
  // right name on the other shot.
  w->stage->shots[1].okay = {"Tilt"};
  EXPECT_EQ(notesOf(*w, "tilt").size(), 1u);
  w->stage->shots[0].okay = {"tilt"};
  EXPECT_EQ(notesOf(*w, "tilt").size(), 1u);
  w->stage->shots[1].okay = {"tilt"};
  EXPECT_TRUE(notesOf(*w, "tilt").empty());
}

// Both entry points have to return an empty list when the World has no stage, without reading
// through the pointer.
TEST(DirectorNotes, AWorldWithoutAStageHasNoNotes) {
  World w;
  EXPECT_TRUE(directorChecks(w).empty());
  EXPECT_TRUE(classifyDirectorNotes(w).empty());
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
