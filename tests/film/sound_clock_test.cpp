// The film's sound follows layer clocks through the loaded film: a loop that
// follows a stopped machine falls silent, one that follows nothing plays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "film/document/film_sounds.h"
#include "film/frames/layer_clock.h"
#include "film/frames/sound_clock.h"
#include "film/sound/sound_mix.h"
#include "frames_fixture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

// Takes the largest absolute sample of the left channel alone, so an empty track gives 0 and sound
// only on the right would count as silence.
float peak(const sl::SoundTrack& t) {
  float p = 0;
  for (float s : t.left) p = std::max(p, std::fabs(s));
  return p;
}

}  // namespace

TEST(SoundClock, LoopsFollowTheLayersClock) {
  auto w = std::make_shared<sl::World>();
  w->duration = 2;
  // The order of adding matters: mill becomes layer 0 and fan layer 1, the indices checked below.
  filmtest::addLayer(*w, "mill").speed = 0;
  filmtest::addLayer(*w, "fan").speed = 2;
  sl::Sound water;
  water.loop = "water";
  water.follow = "mill";
  w->sounds.push_back(water);
  sl::FilmSound sound = sl::filmSound(*w);
  ASSERT_EQ(sound.sounds.size(), 1u);
  EXPECT_EQ(sound.sounds[0].followLayer, 0);

  // Mixed before the clocks are attached to prove the water is audible at all; otherwise the later
  // peak of 0 could come from a missing loop.
  sl::SoundMix mix;
  ASSERT_TRUE(sl::mixFilmSound(sound, mix));
  EXPECT_GT(peak(mix.effects2), 0) << "without the film's clocks every layer runs normally";
  sl::attachLayerClocks(sound, w);
  ASSERT_TRUE(sound.layerTimeRate);
  EXPECT_DOUBLE_EQ(sound.layerTimeRate(1, 1.0), sl::layerTimeRate(*w, 1, 1.0));
  ASSERT_TRUE(sl::mixFilmSound(sound, mix));
  EXPECT_EQ(peak(mix.effects2), 0) << "the mill stands still";

  // A follow naming no layer is no follow.
  w->sounds[0].follow = "nothing";
  // filmSound turns the followed name into an index, so the changed name needs a newly built
  // sound.
  sound = sl::filmSound(*w);
  EXPECT_EQ(sound.sounds[0].followLayer, -1);
}

TEST(SoundClock, TheDrawingStyleAndPageTurnsComeFromTheFilm) {
  sl::World w;
  w.kit.drawing.on = true;
  w.kit.drawing.tool = "chalk";
  w.kit.drawing.sound = 0.5;
  sl::Shot turn, cut;
  turn.enter = "page-turn";
  turn.start = 3;
  cut.start = 4;
  w.shots = {turn, cut};
  const sl::FilmSound sound = sl::filmSound(w);
  EXPECT_TRUE(sound.drawingOn);
  EXPECT_EQ(sound.drawingTool, "chalk");
  EXPECT_EQ(sound.drawingSound, 0.5);
  // Only the shot entering by page-turn gives its start, 3; the other shot's 4 is left out.
  EXPECT_EQ(sound.pageTurns, std::vector<double>{3});
  EXPECT_TRUE(sound.drawEvents.empty());
}

}}  // namespace VELLORA_TEST_FILE
