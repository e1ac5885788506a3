// A film's "sounds" and "music" as the reader takes them: the stored values
// and every message, in reading order.
#include <gtest/gtest.h>

#include "film/document/film_reader.h"
#include "film/document/film_sounds.h"
#include "film/document/json.h"
#include "film/sound/sound_names.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

// What one reading leaves behind. The message lists are copies of the film's own, so a case can
// compare them whole without reaching into the World.
struct Read {
  sl::World film;
  std::vector<std::string> errors, warnings;
};

// Parses the text and hands its root straight to readFilmSounds, not to buildWorld, so a case
// needs no format, kit or layers and gets just the messages of its sounds and music. Text that
// does not parse fails the test here, yet the reading goes on with whatever root holds.
Read read(const std::string& text) {
  Read r;
  sl::Json root;
  std::string error;
  EXPECT_TRUE(sl::parseJson(text, root, error)) << error;
  // Has to be set before the reading: a loop's "follow" is looked up among the layer names, so
  // "door" resolves here while "x" is an error.
  r.film.layerIndex["door"] = 0;
  sl::readFilmSounds(r.film, root);
  r.errors = r.film.errors;
  r.warnings = r.film.warnings;
  return r;
}

// In the order of builtinSounds(), joined by a comma and a space. The error for an unknown sound
// quotes the same list, so a new or moved sound changes this string as well as the count of 41.
const std::string kAllSounds =
    "pop, pop-soft, plop, bloop, blip, blip-up, blip-down, bubble, bubbles, boing, squeak, squish, splash, drip, "
    "whoosh, swoosh, swish, whip, chime, bell, ding, sparkle, twinkle, tick, tock, click, thump, lub, dub, "
    "heartbeat, rumble, page-turn, deduv-rustle, zip, slide-up, slide-down, success, ta-da, yawn, gulp, wind";

}  // namespace

TEST(FilmSounds, TheNameListsHold41SoundsAnd4Beds) {
  EXPECT_EQ(sl::builtinSounds().size(), 41u);
  EXPECT_EQ(sl::joinedSoundNames(sl::builtinSounds()), kAllSounds);
  EXPECT_EQ(sl::joinedSoundNames(sl::musicBeds()), "playful, curious, calm, upbeat");
  EXPECT_DOUBLE_EQ(sl::musicBeds()[1].seconds, 10);
  // Four bars of four beats: at 112 beats a minute a bar lasts 240 / 112 = 2.143 s, so the bed
  // repeats after 960 / 112 = 8.571 s. The 10 s of "curious" are likewise 960 / 96.
  EXPECT_DOUBLE_EQ(sl::musicBeds()[0].seconds, 960.0 / 112);
  EXPECT_EQ(&sl::builtinSounds(), &sl::builtinSounds()) << "one list, handed out again";
  EXPECT_EQ(sl::findBuiltinSound("Pop"), nullptr) << "case-sensitive";
}

// Each row gives a film and its complete messages. A "file" lets an unknown "play" pass, and an
// unknown bed does not stop the duck beside it from being checked. A one-shot's gain warns outside
// 0..4, but a loop's gain of 9 passes silently and 1e308 warns, as it is past the mix's limit of
// 1000000, which is 20 * log10(1e6) = 120 dB.
TEST(FilmSounds, MessagesOfSoundsAndMusic) {
  const struct {
    const char* film;
    std::vector<std::string> errors, warnings;
  } cases[] = {
      {R"({"sounds": [{"on": {"s": 3}, "play": "pop"}]})", {}, {}},
      {R"({"sounds": [{"play": "bang"}]})", {"sounds[0]: no built-in sound \"bang\" (sounds: " + kAllSounds + ")"}, {}},
      {R"({"sounds": [{"play": "bang", "file": "bang.wav"}]})", {}, {}},
      {R"({"sounds": [{}]})",
       {"sounds[0]: needs \"play\": a built-in sound, or \"file\": a sound file in the film's folder"}, {}},
      {R"({"sounds": [3]})",
       {"sounds[0]: needs \"play\": a built-in sound, or \"file\": a sound file in the film's folder"}, {}},
      {R"({"sounds": [{"play": "pop"}, {"loop": "rain"}]})",
       {"sounds[1]: no loop \"rain\" (loops: water, stream, wind, forest, creak, grind, clack)"}, {}},
      {R"({"sounds": [{"loop": "wind", "follow": "x"}, {"loop": "creak", "follow": "door", "gain": 9}]})",
       {"sounds[0]: \"follow\": no layer \"x\""}, {}},
      {R"({"sounds": [{"play": "pop", "gain": 5}, {"play": "pop", "gain": -0.5, "what": 1}]})", {},
       {"sounds[0]: gain 5 (0..4; 1 = as made)", "sounds[1]: unknown key \"what\" (ignored)",
        "sounds[1]: gain -0.5 (0..4; 1 = as made)"}},
      {R"({"sounds": [{"on": "soon", "play": "pop"}]})",
       {"sounds[0]: \"on\" must be a word index, {\"say\": \"word\", \"nth\": 1} or {\"s\": seconds}"}, {}},
      {R"({"sounds": {"play": "pop"}, "music": 3})", {}, {}},
      {R"({"music": "calm"})", {}, {}},
      {R"({"music": "jazz"})",
       {"music: no built-in bed \"jazz\" (beds: playful, curious, calm, upbeat; or \"file\": your own)"}, {}},
      {R"({"music": {}})", {"music: no built-in bed \"\" (beds: playful, curious, calm, upbeat; or \"file\": your own)"},
       {}},
      {R"({"music": {"file": "tune.wav", "duck": 50, "tempo": 3}})", {},
       {"music: unknown key \"tempo\" (ignored)",
        "music: duck 50 (how many dB the voice sits above the music: 6..20 is usual)"}},
      {R"({"music": {"bed": "calm", "gain": 5}})", {}, {"music: gain 5 (0..4; 1 = as made)"}},
      // Far gains and ducks are kept, and the mix holds them.
      {R"({"sounds": [{"loop": "water", "gain": 1e308}, {"play": "pop", "gain": 2e6}],
           "music": {"bed": "calm", "gain": -1e30, "duck": -1e308}})",
       {},
       {"sounds[0]: gain 1e+308: mixed as 1000000 (+120 dB), the most the mix takes",
        "sounds[1]: gain 2000000 (0..4; 1 = as made): mixed as 1000000 (+120 dB), the most the mix takes",
        "music: gain -1e+30 (0..4; 1 = as made): mixed as -1000000 (-120 dB), the most the mix takes",
        "music: duck -1e+308 (how many dB the voice sits above the music: 6..20 is usual): mixed as -120, the music "
        "120 dB above the voice at most"}},
      {R"({"music": {"bed": "jazz", "duck": -1}})",
       {"music: no built-in bed \"jazz\" (beds: playful, curious, calm, upbeat; or \"file\": your own)"},
       {"music: duck -1 (how many dB the voice sits above the music: 6..20 is usual)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.film);
    const Read r = read(c.film);
    // Whole lists are compared, so an extra message, a missing one or a change of order fails the
    // row; an unknown key, for instance, is reported before the same entry's gain.
    EXPECT_EQ(r.errors, c.errors);
    EXPECT_EQ(r.warnings, c.warnings);
  }
}

TEST(FilmSounds, ValuesAsStored) {
  Read r = read(R"({"sounds": [
      {"on": {"s": 3}, "offset": 0.25, "play": "pop"},
      {"file": "a.wav", "gain": 0.5, "track": 1.9, "teeth": 4, "until": {"s": 7}},
      {"play": "ding", "track": -1.5, "until": "later", "follow": "nobody"},
      {"loop": "water", "track": 1e300}
    ], "music": "calm"})");
  // Fatal on a wrong count, since the references below index up to the fourth entry.
  ASSERT_EQ(r.film.sounds.size(), 4u);
  const sl::Sound& a = r.film.sounds[0];
  EXPECT_EQ(a.play, "pop");
  EXPECT_EQ(a.gain, 1);
  EXPECT_EQ(a.track, 0);
  EXPECT_EQ(a.on.kind, sl::TimeRef::Seconds);
  EXPECT_EQ(a.on.seconds, 3);
  // "offset" stands beside "on" in the film but is stored within the moment, apart from its
  // seconds: 3 and 0.25, not 3.25.
  EXPECT_EQ(a.on.offset, 0.25);
  EXPECT_EQ(a.until.kind, sl::TimeRef::None);
  const sl::Sound& b = r.film.sounds[1];
  EXPECT_EQ(b.file, "a.wav");
  EXPECT_EQ(b.gain, 0.5);
  // A fractional track is cut toward zero: 1.9 becomes 1, and -1.5 further down becomes -1, where
  // rounding down would give -2.
  EXPECT_EQ(b.track, 1);
  EXPECT_EQ(b.teeth, 4);
  EXPECT_EQ(b.until.kind, sl::TimeRef::Seconds);
  EXPECT_EQ(b.index, 1);
  EXPECT_EQ(r.film.sounds[2].track, -1);
  EXPECT_EQ(r.film.sounds[2].until.kind, sl::TimeRef::None) << "not a moment: no kind, no message";
  EXPECT_EQ(r.film.sounds[2].follow, "nobody") << "a one-shot's follow is not checked";
  // 1e300 is held at the largest int. Converting a double that far out of range directly would be
  // undefined behaviour in C++.
  EXPECT_EQ(r.film.sounds[3].track, 2147483647);
  EXPECT_TRUE(r.errors.empty());
  EXPECT_TRUE(r.film.musicGiven);
  EXPECT_EQ(r.film.musicBed, "calm");
  // Music given as a bare name takes the defaults: gain 1 and a duck of 12 dB.
  EXPECT_EQ(r.film.musicGain, 1);
  EXPECT_EQ(r.film.musicDuck, 12);

  r = read(R"({"music": {"bed": "upbeat", "file": "x.wav", "gain": 0.3, "duck": 18}})");
  EXPECT_EQ(r.film.musicFile, "x.wav");
  EXPECT_EQ(r.film.musicGain, 0.3);
  EXPECT_EQ(r.film.musicDuck, 18);
  // A number is neither a name nor an object, so it counts as no music at all, and the table above
  // shows that it brings no message.
  r = read(R"({"music": 3})");
  EXPECT_FALSE(r.film.musicGiven);
}

// What cue placement reads of a loaded film: the actions back in the film's
// order (the reader sorts them by start), label items' appears after them,
// whether a target names a sign, the shots in the film's order, the words,
// the switch and the kit's appear style.
TEST(FilmSounds, TheMixGetsActionsShotsAndWordsInTheFilmsOrder) {
  sl::Json root;
  std::string error;
  ASSERT_TRUE(sl::parseJson(R"({"format": "storyloom/1",
    "meta": {"duration": 6, "autoSounds": true,
             "words": [{"word": "Hi", "start": 0.5}, {"word": "there", "start": 1.0}]},
    "kit": "blueprint",
    "labels": {"items": [{"id": "tag", "text": "Tag", "at": [960, 120], "on": {"s": 0.5}}]},
    "layers": [{"id": "ball", "draw": "crate", "at": [600, 700]}, {"id": "post", "draw": "crate", "at": [900, 700]}],
    "actions": [
      {"on": {"s": 3}, "do": "appear", "target": "ball", "how": "fade"},
      {"on": {"s": 1}, "do": "appear", "target": "post.top"},
      {"on": {"s": 2}, "do": "carry", "target": "ball", "by": "post", "for": 1.5},
      {"on": {"s": 2.5}, "do": "fold", "target": "ball", "to": 0}
    ],
    "shots": [{"on": {"s": 4}, "subject": "ball", "motive": "reveal", "enter": "whip"},
              {"on": {"s": 0}, "subject": "all", "motive": "establish"}]})",
                            root, error))
      << error;
  const std::shared_ptr<sl::World> world = sl::buildWorld(root, "/films/x/world.json", "");
  // The streamed errors[0] is evaluated only when the assertion fails, so an empty list is never
  // indexed.
  ASSERT_TRUE(world->errors.empty()) << world->errors[0];
  // Set by hand before filmSound reads the world. The target "post.top" then counts as a sign
  // through its layer "post", while the carry that merely names "post" in "by" does not.
  world->layers[std::size_t(world->layerIndex.at("post"))].signStyle = "sign";
  const sl::FilmSound s = sl::filmSound(*world);

  EXPECT_TRUE(s.autoSounds);
  // Follows from the film's kit, "blueprint"; the film itself names no appear style.
  EXPECT_EQ(s.appearStyle, "draw");
  std::vector<std::string> actions;
  for (const sl::FilmSoundAction& a : s.actions) {
    char buf[160];
    // One line per action, so that a mismatch prints readably. The "~" marks a "to" that was not
    // given as a number: the fold's real 0 prints as "to=0", an absent one as "to=~0", though
    // toNumber is 0 in both. A "for" that was not given shows as -1.
    std::snprintf(buf, sizeof buf, "%d %s@%g how=%s by=%s for=%g to=%s%g%s", a.index, a.verb.c_str(), a.start,
                  a.how.c_str(), a.by.c_str(), a.forSeconds, a.toIsNumber ? "" : "~", a.toNumber,
                  a.signTarget ? " sign" : "");
    actions.push_back(buf);
  }
  // Sorted by start the film's own actions would run 1, 2, 2.5, 3; here they run 3, 1, 2, 2.5 as
  // written. The label's appear comes last with index -1, although its 0.5 s is the earliest
  // start.
  EXPECT_EQ(actions, (std::vector<std::string>{"0 appear@3 how=fade by= for=-1 to=~0",
                                               "1 appear@1 how= by= for=-1 to=~0 sign",
                                               "2 carry@2 how= by=post for=1.5 to=~0",
                                               "3 fold@2.5 how= by= for=-1 to=0",
                                               "-1 appear@0.5 how= by= for=-1 to=~0"}));
  ASSERT_EQ(s.shots.size(), 2u);
  EXPECT_EQ(s.shots[0].enter, "whip");
  // The shot at 4 s stays ahead of the one at 0 s because it is written first, and a shot without
  // "enter" gives an empty string.
  EXPECT_EQ(s.shots[0].start, 4);
  EXPECT_EQ(s.shots[1].enter, "");
  ASSERT_EQ(s.words.size(), 2u);
  EXPECT_EQ(s.words[1].text, "there");
  EXPECT_EQ(s.words[1].start, 1.0);
}

}}  // namespace VELLORA_TEST_FILE
