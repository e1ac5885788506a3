// Ambience loops, drawing scratches and page turns on effects track 2: the
// same film gives the same samples, every loop uses the shared noise, spans
// and fades, following a layer's clock, and the drawing style's switch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "film/sound/ambience.h"
#include "film/sound/sound_mix.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

sl::FilmSoundEntry loop(const std::string& name, double start, double end, double gain = 1) {
  sl::FilmSoundEntry e;
  e.loop = name;
  e.start = start;
  e.end = end;
  e.gain = gain;
  return e;
}

sl::SoundTrack silence(double seconds) {
  sl::SoundTrack t;
  t.left.assign(std::size_t(seconds * 48000), 0.0f);
  t.right = t.left;
  return t;
}

sl::SoundTrack loops(const sl::FilmSound& film) {
  sl::SoundTrack t = silence(film.duration);
  sl::addAmbienceLoops(film, 1.0, t);
  return t;
}

sl::SoundTrack drawing(const sl::FilmSound& film) {
  sl::SoundTrack t = silence(film.duration);
  sl::addDrawingSounds(film, 1.0, t);
  return t;
}

double peak(const std::vector<float>& v, double from = 0, double to = 1e9) {
  float p = 0;
  for (std::size_t i = std::size_t(from * 48000); i < std::min(v.size(), std::size_t(to * 48000)); ++i)
    p = std::max(p, std::fabs(v[i]));
  return p;
}

bool silent(const sl::SoundTrack& t) { return peak(t.left) == 0 && peak(t.right) == 0; }

sl::DrawSoundEvent event(double start, double end) {
  sl::DrawSoundEvent e;
  e.start = start;
  e.end = end;
  e.length = 600;
  return e;
}

}  // namespace

TEST(Ambience, TwoMixesOfOneFilmGiveTheSameEffects) {
  sl::FilmSound film;
  film.duration = 4;
  film.sounds = {loop("water", 0, 2), loop("forest", 1, -1), loop("creak", 0.5, 3.5), loop("grind", 2, 4),
                 loop("clack", 0, 4)};
  film.sounds[2].followLayer = 0;
  film.layerTimeRate = [](int, double t) { return t < 2 ? 1.0 : 0.5; };
  film.drawingOn = true;
  film.drawingTool = "chalk";
  film.drawEvents = {event(0.5, 1.5)};
  film.pageTurns = {3};
  sl::SoundMix a, b;
  ASSERT_TRUE(sl::mixFilmSound(film, a));
  ASSERT_TRUE(sl::mixFilmSound(film, b));
  EXPECT_FALSE(silent(a.effects2));
  EXPECT_EQ(a.effects2.left, b.effects2.left);
  EXPECT_EQ(a.effects2.right, b.effects2.right);
  EXPECT_TRUE(silent(a.effects1)) << "all of it goes to the second effects track";
  EXPECT_NE(a.effects2.left, a.effects2.right) << "panned";
}

// A name no loop has is silent but draws its noise, exactly as a loop at gain
// 0 does, so the loops after it sound as they would after any loop.
TEST(Ambience, AnUnknownLoopIsSilentButUsesItsNoise) {
  sl::FilmSound unknown, muted, alone, only;
  unknown.duration = muted.duration = alone.duration = only.duration = 2;
  unknown.sounds = {loop("rain", 0, 1), loop("water", 0, 2)};
  muted.sounds = {loop("wind", 0, 1, 0), loop("water", 0, 2)};
  alone.sounds = {loop("water", 0, 2)};
  only.sounds = {loop("rain", 0, 2)};
  EXPECT_TRUE(silent(loops(only)));
  EXPECT_EQ(loops(unknown).left, loops(muted).left);
  EXPECT_NE(loops(unknown).left, loops(alone).left);
  EXPECT_EQ(sl::ambienceLevel("rain"), 1.0);
  EXPECT_EQ(sl::ambienceLevel("grind"), 0.16);
}

TEST(Ambience, SpansAndFades) {
  sl::FilmSound film;
  film.duration = 2;
  film.sounds = {loop("wind", 0.5, 1)};
  sl::SoundTrack t = loops(film);
  EXPECT_EQ(peak(t.left, 0, 0.5), 0);
  EXPECT_EQ(t.left[24000], 0.0f) << "fade 0 at the first sample";
  EXPECT_GT(peak(t.left, 0.6, 0.9), 0);
  EXPECT_EQ(peak(t.left, 1.0), 0);
  // An until not after the start runs to the film's end; one past it is cut there.
  for (double end : {0.2, -1.0, 5.0}) {
    film.sounds = {loop("water", 0.5, end)};
    t = loops(film);
    EXPECT_GT(peak(t.left, 1.8, 1.95), 0) << end;
    EXPECT_EQ(t.left.size(), 96000u);
  }
  // A loop from 0 rises from 0 and reaches its level after 0.6 s.
  film.sounds = {loop("water", 0, -1)};
  t = loops(film);
  EXPECT_EQ(t.left[0], 0.0f);
  EXPECT_LT(peak(t.left, 0, 0.05), peak(t.left, 0.6, 1.2));
}

TEST(Ambience, AFollowedLayerSetsTheSpeed) {
  int calls = 0;
  double rate = 0;
  sl::FilmSound film;
  film.duration = 1;
  film.layerTimeRate = [&](int layer, double) {
    ++calls;
    EXPECT_EQ(layer, 3);
    return rate;
  };
  // A standing layer silences water and stops the clacks.
  for (const char* kind : {"water", "clack", "creak"}) {
    film.sounds = {loop(kind, 0, -1)};
    film.sounds[0].followLayer = 3;
    calls = 0;
    rate = 0;
    EXPECT_TRUE(silent(loops(film))) << kind;
    EXPECT_EQ(calls, 100) << "once every 480 samples";
    rate = -1;  // a clock running backwards runs as fast
    EXPECT_FALSE(silent(loops(film))) << kind;
  }
  // "follow" naming no layer: normal speed, the clock never asked.
  film.sounds = {loop("water", 0, -1)};
  calls = 0;
  EXPECT_FALSE(silent(loops(film)));
  EXPECT_EQ(calls, 0);
}

// Without teeth a clack clicks twice a second; with 16 teeth four times.
TEST(Ambience, ClacksCountTheirTeeth) {
  for (double teeth : {0.0, 16.0}) {
    sl::FilmSound film;
    film.duration = 4;
    film.sounds = {loop("clack", 0, -1)};
    film.sounds[0].teeth = teeth;
    const sl::SoundTrack t = loops(film);
    int clicks = 0;
    std::size_t quiet = 48000;
    for (float s : t.left) {
      if (s != 0 && quiet > 2400) ++clicks;
      quiet = s == 0 ? quiet + 1 : 0;
    }
    EXPECT_EQ(clicks, teeth > 0 ? 16 : 8) << teeth;
  }
}

TEST(Ambience, DrawingAndPageTurnsNeedTheDrawingStyle) {
  sl::FilmSound film;
  film.duration = 10;
  film.drawEvents = {event(1, 2)};
  film.pageTurns = {5, 9.8};
  sl::SoundMix mix;
  // Off, or on without sound: neither scratches nor page turns.
  for (auto [on, level] : {std::pair{false, 1.0}, std::pair{true, 0.0}}) {
    film.drawingOn = on;
    film.drawingSound = level;
    ASSERT_TRUE(sl::mixFilmSound(film, mix));
    EXPECT_TRUE(silent(mix.effects2)) << on << " " << level;
  }
  film.drawingOn = true;
  film.drawingSound = 1;
  ASSERT_TRUE(sl::mixFilmSound(film, mix));
  EXPECT_GT(peak(mix.effects2.left, 1, 2), 0);
  EXPECT_GT(peak(mix.effects2.left, 2.0, 2.02), 0) << "30 ms past the event's end";
  EXPECT_EQ(peak(mix.effects2.left, 2.031, 4.99), 0);
  EXPECT_GT(peak(mix.effects2.left, 5, 5.5), 0);
  EXPECT_EQ(peak(mix.effects2.left, 5.5, 9.8), 0);
  EXPECT_GT(peak(mix.effects2.left, 9.8, 10), 0) << "a page turn at 9.8 s is cut at the end";
}

TEST(Ambience, DrawingEventsAndTools) {
  sl::FilmSound film;
  film.duration = 3;
  film.drawingOn = true;
  film.drawEvents = {event(0.5, 1)};
  film.drawingTool = "pencil";
  const sl::SoundTrack pencil = drawing(film);
  film.drawingTool = "none";
  EXPECT_EQ(drawing(film).left, pencil.left) << "no tool scratches like a pencil";
  for (const char* tool : {"marker", "chalk", "brush"}) {
    film.drawingTool = tool;
    const sl::SoundTrack t = drawing(film);
    EXPECT_GT(peak(t.left), 0) << tool;
    EXPECT_NE(t.left, pencil.left) << tool;
  }
  // An event that ends before it starts adds nothing and draws no noise.
  film.drawingTool = "pencil";
  film.drawEvents = {event(2, 1), event(0.5, 1)};
  EXPECT_EQ(drawing(film).left, pencil.left);
  // An erase sounds its own way; a softer kind is quieter.
  film.drawEvents = {event(0.5, 1)};
  film.drawEvents[0].kind = 7;
  EXPECT_NE(drawing(film).left, pencil.left);
  film.drawEvents[0].kind = 0;
  EXPECT_NEAR(peak(drawing(film).left), 0.45 * peak(pencil.left), 1e-6);
}

}}  // namespace VELLORA_TEST_FILE
