// Cue placement: listed cues and the ones actions and shot entrances make,
// the crowding rule, the word a cue follows, and two effects tracks with a
// third sound cutting one short.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "film/sound/sound_cues.h"
#include "sound_test_files.h"

namespace { namespace VELLORA_TEST_FILE {

using namespace soundtest;

namespace {

// An entry as the film's list of sounds holds it, naming a built-in sound by `play`. `file`,
// `loop` and `gain` keep their defaults, and tests set them afterwards by index. Track 0 states no
// wish for effects track 2, so placement tries track 1 first.
sl::FilmSoundEntry listed(const std::string& play, double start, int track = 0) {
  sl::FilmSoundEntry e;
  e.play = play;
  e.start = start;
  e.track = track;
  return e;
}

// `by`, `how`, `forSeconds` and the `to` fields stay unset, so each test sets just the ones its
// rule depends on.
sl::FilmSoundAction action(const std::string& verb, double start) {
  sl::FilmSoundAction a;
  a.verb = verb;
  a.start = start;
  return a;
}

// A carry makes a sound only when `by` is set. With no `forSeconds` its cue falls 0.55 s after the
// start, so `carried(0.5)` sounds at 1.050.
sl::FilmSoundAction carried(double start) {
  sl::FilmSoundAction a = action("carry", start);
  a.by = "hand";
  return a;
}

// "1.000 pop*": time, sound, a star for an automatic cue.
std::vector<std::string> described(const std::vector<sl::SoundCue>& cues) {
  // Three decimals hide rounding noise in computed times, so lists can be compared as text. Track,
  // length, gain and notes are left out: a test that cares about those has to check the cue's
  // fields itself.
  std::vector<std::string> out;
  for (const sl::SoundCue& c : cues) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "%.3f %s%s", c.time, c.sound.c_str(), c.automatic ? "*" : "");
    out.push_back(buf);
  }
  return out;
}

sl::FilmSound autoFilm() {
  sl::FilmSound film;
  film.autoSounds = true;
  return film;
}

}  // namespace

TEST(SoundCues, NothingListedAndNoAutoSoundsGivesNothing) {
  sl::FilmSound film;
  film.actions = {action("appear", 1)};  // "autoSounds" is off
  // The empty `play` would name no sound, yet no note is expected: an entry with a loop is passed
  // over before it could be reported as missing.
  film.sounds = {listed("", 0)};
  film.sounds[0].loop = "water";  // a loop is ambience, not a cue
  std::vector<std::string> notes;
  EXPECT_TRUE(sl::placeSoundCues(film, &notes).empty());
  EXPECT_TRUE(notes.empty());
}

TEST(SoundCues, ListedCuesKeepTheirEntryAndMissingOnesAreLeftOut) {
  Folder dir;
  dir.write("knock.wav", sineWav(0.5, 0.5, 440));
  sl::FilmSound film;
  film.folder = dir.path.string();
  // Out of time order on purpose: the result is sorted by time, and the start of -1 is held at 0,
  // which puts that pop first.
  film.sounds = {listed("ding", 2.5, 2), listed("pop", -1), listed("", 3), listed("bang", 4), listed("pop", 1)};
  film.sounds[1].gain = 0.4;
  film.sounds[2].file = "knock.wav";
  film.sounds[3].file = "";
  film.sounds[4].file = "gone.wav";  // a file wins over "play", even when it can't be read
  std::vector<std::string> notes;
  const std::vector<sl::SoundCue> cues = sl::placeSoundCues(film, &notes);
  EXPECT_EQ(described(cues), (std::vector<std::string>{"0.000 pop", "2.500 ding", "3.000 knock.wav"}));
  // Notes number entries from 0 by their place in `film.sounds`, so "bang", the fourth entry, is
  // sound 3. The quoted name is the file when one is set, otherwise the `play` name.
  EXPECT_EQ(notes, (std::vector<std::string>{"sound 3 (\"bang\"): not found, left out",
                                             "sound 4 (\"gone.wav\"): not found, left out"}));
  ASSERT_EQ(cues.size(), 3u);
  // `source` is the index into `film.sounds`, not the place among the sorted cues: the pop is
  // entry 1 though it comes out first. It carries that entry's gain of 0.4.
  EXPECT_EQ(cues[0].source, 1);
  EXPECT_DOUBLE_EQ(cues[0].gain, 0.4);
  EXPECT_DOUBLE_EQ(cues[0].length, 0.16);
  EXPECT_FALSE(cues[0].automatic);
  EXPECT_EQ(cues[1].track, 2);
  EXPECT_DOUBLE_EQ(cues[2].length, 0.5);
  EXPECT_EQ(described(sl::placeSoundCues(film)), described(cues)) << "without notes: the same cues";
}

TEST(SoundCues, WhatActionsAndShotsSoundLike) {
  const struct {
    const char* name;
    // Edits a fresh film that has automatic sounds on, so a row states only what differs from
    // `autoFilm()` and nothing leaks into the next row.
    std::function<void(sl::FilmSound&)> setup;
    std::vector<std::string> cues;
  } cases[] = {
      {"appear pops in the kit's style", [](sl::FilmSound& f) { f.actions = {action("appear", 1)}; }, {"1.000 pop*"}},
      {"appear on a sign",
       [](sl::FilmSound& f) {
         f.actions = {action("appear", 1)};
         f.actions[0].signTarget = true;
       },
       {}},
      {"appear drawn in a popping kit",
       [](sl::FilmSound& f) {
         f.actions = {action("appear", 1)};
         // The action's own `how` wins over the kit's style in both directions: "draw" silences a
         // popping kit here, and in the next row "pop" sounds in a fading one.
         f.actions[0].how = "draw";
       },
       {}},
      {"appear in a fading kit", [](sl::FilmSound& f) {
         f.appearStyle = "fade";
         f.actions = {action("appear", 1), action("appear", 2)};
         f.actions[1].how = "pop";
       },
       {"2.000 pop*"}},
      {"carry by with for",
       [](sl::FilmSound& f) {
         f.actions = {action("carry", 3)};
         f.actions[0].by = "hand";
         // With a duration given, the cue comes 0.05 s before the action ends: 3 + 2 - 0.05 =
         // 4.95. The drop row follows the same rule: 3 + 0.5 - 0.05 = 3.45.
         f.actions[0].forSeconds = 2;
       },
       {"4.950 blip-up*"}},
      {"carry by without for",
       [](sl::FilmSound& f) {
         f.actions = {action("carry", 3)};
         f.actions[0].by = "hand";
       },
       {"3.550 blip-up*"}},
      {"carry without by",
       [](sl::FilmSound& f) {
         f.actions = {action("carry", 3)};
         f.actions[0].forSeconds = 2;
       },
       {}},
      {"drop with and without for",
       [](sl::FilmSound& f) {
         f.actions = {action("drop", 1), action("drop", 3)};
         // Only the second drop has a duration. The first falls back to a fixed 0.65 s after its
         // start, giving 1.65.
         f.actions[1].forSeconds = 0.5;
       },
       {"1.650 blip-down*", "3.450 blip-down*"}},
      {"hop, squeeze, punch",
       [](sl::FilmSound& f) { f.actions = {action("hop", 1), action("squeeze", 2), action("punch", 3)}; },
       {"1.000 boing*", "2.000 thump*", "3.000 thump*"}},
      {"fold to 0 and below is silent; to a text, a number above 0 or nothing squeaks",
       [](sl::FilmSound& f) {
         f.actions = {action("fold", 1), action("fold", 2), action("fold", 3), action("fold", 4), action("fold", 5)};
         // `toNumber` counts only when `toIsNumber` is set. This fold, a number left at 0, is
         // silent, while the third has the same 0 without the flag and squeaks.
         f.actions[0].toIsNumber = true;
         f.actions[1].toIsNumber = true;
         f.actions[1].toNumber = -1;
         f.actions[2].toNumber = 0;  // "to": "flat", a text
         f.actions[3].toIsNumber = true;
         f.actions[3].toNumber = 0.5;
       },
       {"3.000 squeak*", "4.000 squeak*", "5.000 squeak*"}},
      {"verbs are whole and case-sensitive",
       [](sl::FilmSound& f) { f.actions = {action("Appear", 1), action("hopping", 2), action("move", 3)}; }, {}},
      {"shot entrances",
       [](sl::FilmSound& f) {
         // Each entrance has its own lead: whip sounds 0.05 s early, push and zoom-through 0.1 s,
         // page-turn at the shot's start. Push at 0.05 would land at -0.05 and is held at 0. An
         // empty or unlisted entrance makes no cue.
         f.shots = {{"push", 0.05}, {"whip", 1}, {"page-turn", 2}, {"zoom-through", 3}, {"", 4}, {"iris", 5}};
       },
       {"0.000 whoosh*", "0.950 whip*", "2.000 page-turn*", "2.900 whoosh*"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sl::FilmSound film = autoFilm();
    c.setup(film);
    EXPECT_EQ(described(sl::placeSoundCues(film)), c.cues);
  }
  // The automatic cue's level and length come from the table.
  sl::FilmSound film = autoFilm();
  film.shots = {{"push", 0.05}};
  const std::vector<sl::SoundCue> cues = sl::placeSoundCues(film);
  ASSERT_EQ(cues.size(), 1u);
  EXPECT_EQ(cues[0].time, 0.0) << "never negative";
  EXPECT_DOUBLE_EQ(cues[0].gain, 0.7);
  EXPECT_DOUBLE_EQ(cues[0].length, 0.6);
  // An automatic cue has no entry in `film.sounds` to point at, so its source is -1.
  EXPECT_EQ(cues[0].source, -1);
  EXPECT_TRUE(cues[0].word.empty());
  EXPECT_TRUE(cues[0].note.empty());
}

TEST(SoundCues, AutomaticCuesGiveWayToAnyNearbySound) {
  // The gap is measured from the last cue kept, not from one dropped: with hops at 1, 1.2 and
  // 1.35, the third is 0.15 s after the dropped second but 0.35 s after the first, so it stays.
  // Against listed cues the gap counts both ways in time. In the last row the carry sounds at
  // 1.05, and the hop at 1.2 gives way to it.
  const struct {
    const char* name;
    std::vector<sl::FilmSoundAction> actions;
    std::vector<sl::FilmSoundEntry> sounds;
    std::vector<sl::FilmSoundShot> shots;
    std::vector<std::string> cues;
  } cases[] = {
      {"0.2 s after a kept one: dropped; 0.35 s after: kept",
       {action("hop", 1), action("hop", 1.2), action("hop", 1.35)}, {}, {}, {"1.000 boing*", "1.350 boing*"}},
      {"a dropped cue does not move the mark",
       {action("hop", 1), action("hop", 1.3), action("hop", 1.5)}, {}, {}, {"1.000 boing*", "1.500 boing*"}},
      {"a listed cue 0.25 s after an automatic one wins", {action("appear", 1)}, {listed("ding", 1.25)}, {},
       {"1.250 ding"}},
      {"a listed cue 0.25 s before one wins too", {action("appear", 1)}, {listed("ding", 0.75)}, {}, {"0.750 ding"}},
      {"at the same time as a listed cue: dropped", {action("hop", 2)}, {listed("ding", 2)}, {}, {"2.000 ding"}},
      {"0.33 s away is far enough", {action("hop", 2.33), action("hop", 3)}, {listed("ding", 2)}, {},
       {"2.000 ding", "2.330 boing*", "3.000 boing*"}},
      {"equal times keep their collection order: actions before shots", {action("hop", 1.9)}, {}, {{"push", 2.0}},
       {"1.900 boing*"}},
      {"sorted by time before the rule: a later action's earlier cue is kept",
       {action("hop", 1.2), carried(0.5)}, {}, {}, {"1.050 blip-up*"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sl::FilmSound film = autoFilm();
    film.actions = c.actions;
    film.sounds = c.sounds;
    film.shots = c.shots;
    EXPECT_EQ(described(sl::placeSoundCues(film)), c.cues);
  }
  // Listed cues are never dropped, however close.
  sl::FilmSound film;
  // Two identical ticks at the same moment both stay; duplicates are not merged.
  film.sounds = {listed("tick", 1), listed("tock", 1.05), listed("tick", 1)};
  EXPECT_EQ(described(sl::placeSoundCues(film)), (std::vector<std::string>{"1.000 tick", "1.000 tick", "1.050 tock"}));
}

TEST(SoundCues, EachCueFollowsTheLastWordStartedBy50msAfterIt) {
  sl::FilmSound film = autoFilm();
  // The limit is inclusive: "the" starts exactly 0.05 s after the pop at 2.0 and counts, while
  // "boat" starts one representable double past the bell's limit and does not. The sums are
  // spelled out so that they round as a cue time plus 0.05 does.
  film.words = {{"Here", 0.5}, {"comes", 1.0}, {"the", 2.0 + 0.05}, {"boat", std::nextafter(3.0 + 0.05, 9.0)}};
  film.sounds = {listed("pop", 0.1), listed("ding", 0.46), listed("pop", 2.0), listed("bell", 3.0)};
  // The hop is more than 0.7 s from any listed cue, so the crowding rule keeps it and automatic
  // cues are shown to get a word too.
  film.actions = {action("hop", 1.2)};
  std::vector<std::string> words;
  for (const sl::SoundCue& c : sl::placeSoundCues(film)) words.push_back(c.word);
  // The pop at 0.1 comes before any word can count, so its word is empty. The ding at 0.46 reaches
  // to 0.51 and takes "Here", though that word starts after it.
  EXPECT_EQ(words, (std::vector<std::string>{"", "Here", "comes", "the", "the"}));
}

TEST(SoundCues, ThreeSoundsAtOnceCutTheOneThatEndsFirst) {
  Folder dir;
  dir.write("one.wav", sineWav(1.0, 0.5, 440));
  dir.write("short.wav", sineWav(0.8, 0.5, 440));
  const auto file = [&](const char* name, double start, int track = 0) {
    sl::FilmSoundEntry e = listed("", start, track);
    e.file = name;
    return e;
  };
  // T is the new cue's time as "%f" cut to five characters.
  const struct {
    // The third row tells cutting from rounding: 12.145678 + 0.2 is 12.345678, which is cut to
    // 12.34 where rounding would give 12.35.
    double at;  // the first cue's time; the others follow 0.1 s apart
    const char* t;
  } times[] = {{0, "0.200"}, {1.3, "1.500"}, {12.145678, "12.34"}, {123.2, "123.4"}};
  for (const auto& c : times) {
    SCOPED_TRACE(c.at);
    sl::FilmSound film;
    film.folder = dir.path.string();
    film.sounds = {file("one.wav", c.at), file("one.wav", c.at + 0.1), file("one.wav", c.at + 0.2)};
    std::vector<std::string> notes;
    const std::vector<sl::SoundCue> cues = sl::placeSoundCues(film, &notes);
    ASSERT_EQ(cues.size(), 3u);
    EXPECT_EQ(cues[0].track, 1);
    EXPECT_EQ(cues[1].track, 2);
    EXPECT_EQ(cues[2].track, 1);
    // The first cue would end at `at` + 1.0 and the second at `at` + 1.1, so the first is cut when
    // the third starts, 0.2 s in. The tolerance is needed because subtracting times such as 123.4
    // and 123.2 loses low digits.
    EXPECT_NEAR(cues[0].length, 0.2, 1e-9);
    EXPECT_EQ(cues[0].note, std::string("cut short at ") + c.t + " s by \"one.wav\" (three sounds overlapped)");
    EXPECT_DOUBLE_EQ(cues[1].length, 1.0);
    EXPECT_TRUE(cues[1].note.empty());
    EXPECT_EQ(notes, (std::vector<std::string>{std::string("three sounds overlap at ") + c.t +
                                               " s: \"one.wav\" on effects 1 is faded out under \"one.wav\""}));
  }

  // Track 2 is cut only when its last cue ends strictly first; at least 20 ms stay.
  sl::FilmSound film;
  film.folder = dir.path.string();
  // Already in time order, with ties kept in list order, so `cues[i]` is entry i. The pop is over
  // by 0.66, so both tracks are free again at 2 s and those two cues get the tracks they prefer
  // without a cut.
  film.sounds = {file("one.wav", 0), file("short.wav", 0.2), file("one.wav", 0.2), listed("pop", 0.5, 2),
                 file("short.wav", 2, 2), file("one.wav", 2), file("one.wav", 2.9), file("one.wav", 4, 5)};
  std::vector<std::string> notes;
  const std::vector<sl::SoundCue> cues = sl::placeSoundCues(film, &notes);
  std::vector<int> tracks;
  for (const sl::SoundCue& c : cues) tracks.push_back(c.track);
  // 0.2 s: one.wav ends at 1.0 on track 1, short.wav at 1.0 on track 2: track 1 is cut (not strictly later).
  // 0.5 s: pop wants track 2; short.wav there ends at 1.0, one.wav on 1 at 1.2: track 2 is cut.
  // 2.9 s: one.wav on track 1 ends at 3.0, short.wav on 2 at 2.8: track 2. 4 s: a track other than 2 prefers 1.
  EXPECT_EQ(tracks, (std::vector<int>{1, 2, 1, 2, 2, 1, 2, 1}));
  EXPECT_DOUBLE_EQ(cues[0].length, 0.2);
  EXPECT_DOUBLE_EQ(cues[1].length, 0.5 - 0.2);
  EXPECT_EQ(cues[1].note, "cut short at 0.500 s by \"pop\" (three sounds overlapped)");
  // Only the starts at 0.2 s and 0.5 s find both tracks busy; moving to the free track at 2.9 s
  // leaves no note.
  EXPECT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[1], "three sounds overlap at 0.500 s: \"short.wav\" on effects 2 is faded out under \"pop\"");

  // Three at the same moment: the cut one keeps 20 ms.
  film.sounds = {file("one.wav", 1), file("one.wav", 1), file("short.wav", 1)};
  const std::vector<sl::SoundCue> same = sl::placeSoundCues(film);
  // Cutting at the new cue's start would leave 1 - 1 = 0 s, so the 20 ms floor applies. Both
  // earlier cues end at 2.0, and the tie again goes against track 1, which the third cue takes.
  EXPECT_DOUBLE_EQ(same[0].length, 0.02);
  EXPECT_EQ(same[2].track, 1);
}

}}  // namespace VELLORA_TEST_FILE
