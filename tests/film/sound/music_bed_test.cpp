// The music beds: bars for a length, the closing bar, the shakers, the pans
// of the mallet slots, and the names and lengths refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "film/sound/music_beds.h"
#include "film/sound/sound_names.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

double energy(const std::vector<float>& v, std::size_t from, std::size_t to) {
  double sum = 0;
  for (std::size_t i = from; i < std::min(to, v.size()); ++i) sum += double(v[i]) * v[i];
  return sum;
}

bool silent(const std::vector<float>& v) {
  return std::all_of(v.begin(), v.end(), [](float s) { return s == 0; });
}

}  // namespace

TEST(MusicBeds, TheListAndItsLengths) {
  const auto& beds = sl::musicBeds();
  ASSERT_EQ(beds.size(), 4u);
  EXPECT_EQ(sl::joinedSoundNames(beds), "playful, curious, calm, upbeat");
  EXPECT_DOUBLE_EQ(beds[0].seconds, 960.0 / 112);
  EXPECT_DOUBLE_EQ(beds[1].seconds, 10);
  EXPECT_DOUBLE_EQ(beds[2].seconds, 960.0 / 72);
  EXPECT_DOUBLE_EQ(beds[3].seconds, 960.0 / 124);
  EXPECT_EQ(beds[2].description, "slow and warm: a pad and a few soft notes");
}

TEST(MusicBeds, BarsForALength) {
  const struct {
    const char* bed;
    double seconds;
    int bars;
  } cases[] = {
      {"playful", 10, 5},   // ceil(9.6 / 2.142857)
      {"playful", 1, 2},    // never fewer than two
      {"curious", 10.4, 4}, // exactly four bars after the 0.4 s lead
      {"calm", 0.01, 2},
      {"upbeat", 60, 31},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.bed) + " " + std::to_string(c.seconds));
    sl::MusicBedParts parts;
    ASSERT_TRUE(sl::composeMusicBed(c.bed, c.seconds, parts));
    EXPECT_EQ(parts.bars, c.bars);
    sl::SoundTrack t;
    ASSERT_TRUE(sl::renderMusicBed(c.bed, c.seconds, t));
    const std::size_t n = std::size_t(std::floor(c.seconds * 48000));
    EXPECT_EQ(t.rate, 48000);
    ASSERT_EQ(t.left.size(), n);
    ASSERT_EQ(t.right.size(), n);
    EXPECT_EQ(t.left.front(), 0.0f);
    EXPECT_EQ(t.right.front(), 0.0f);
    EXPECT_EQ(t.left.back(), 0.0f);
    EXPECT_EQ(t.right.back(), 0.0f);
  }
  sl::SoundTrack t;
  ASSERT_TRUE(sl::renderMusicBed("playful", 10, t));
  EXPECT_EQ(t.left.size(), 480000u);
  // The closing bar from 8.571 s sounds; the 2 s fade out has begun.
  EXPECT_GT(energy(t.left, 411429, 440000), 0);
  // One second still plays its two bars, cut at 1 s with a 0.25 s fade out.
  ASSERT_TRUE(sl::renderMusicBed("calm", 1, t));
  EXPECT_EQ(t.left.size(), 48000u);
  EXPECT_GT(energy(t.left, 24000, 36000), 0);
}

TEST(MusicBeds, ShakersBassAndTheClosingBar) {
  const struct {
    const char* bed;
    bool shaker;
    int bassNotes;  // a bar
  } cases[] = {{"playful", true, 4}, {"curious", false, 2}, {"calm", false, 1}, {"upbeat", true, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bed);
    sl::MusicBedParts parts;
    ASSERT_TRUE(sl::composeMusicBed(c.bed, 30, parts));
    EXPECT_EQ(!silent(parts.shaker), c.shaker);
    EXPECT_FALSE(silent(parts.pad));
    const auto& row = *std::find_if(sl::musicBedRows().begin(), sl::musicBedRows().end(),
                                    [&](const sl::MusicBedRow& r) { return std::string(r.name) == c.bed; });
    const double bar = 240 / row.tempo;
    const auto at = [](double s) { return std::size_t(std::floor(s * 48000)); };
    const double last = (parts.bars - 1) * bar;
    // No shaker in the closing bar, and its one bass note starts it.
    EXPECT_EQ(energy(parts.shaker, at(last), parts.shaker.size()), 0);
    // Bass onsets in bar 1, probed at every eighth: a note lifts the 30 ms after it well over the 30 ms before.
    int onsets = 0;
    for (int i = 0; i < 8; ++i) {
      const double u = bar + i * bar / 8;
      if (energy(parts.bass, at(u + 0.01), at(u + 0.04)) > 4 * energy(parts.bass, at(u - 0.03), at(u)) + 1e-9)
        ++onsets;
    }
    EXPECT_EQ(onsets, c.bassNotes);
  }
}

// Even slots sit in the left channel at 1 and the right at 0.6; odd ones the
// other way round: the side difference follows the even mallets and opposes
// the odd ones.
TEST(MusicBeds, EvenSlotsLeanLeftOddSlotsRight) {
  for (const char* bed : {"playful", "calm"}) {
    SCOPED_TRACE(bed);
    sl::MusicBedParts parts;
    ASSERT_TRUE(sl::composeMusicBed(bed, 12, parts));
    sl::SoundTrack t;
    ASSERT_TRUE(sl::renderMusicBed(bed, 12, t));
    double withEven = 0, withOdd = 0;
    for (std::size_t i = 0; i < t.left.size(); ++i) {
      const double side = double(t.left[i]) - t.right[i];
      withEven += side * parts.malletEven[i];
      withOdd += side * parts.malletOdd[i];
    }
    EXPECT_GT(withEven, 0);
    EXPECT_LT(withOdd, 0);
  }
}

TEST(MusicBeds, UnknownNamesAndLengthsAreRefused) {
  sl::SoundTrack t;
  t.rate = 7;
  t.left = {1};
  for (const char* name : {"Playful", "CALM", "", "jazz"}) EXPECT_FALSE(sl::renderMusicBed(name, 10, t)) << name;
  for (double seconds : {0.0, -1.0, std::nan(""), 1e9}) EXPECT_FALSE(sl::renderMusicBed("calm", seconds, t));
  EXPECT_EQ(t.rate, 7);
  EXPECT_EQ(t.left, std::vector<float>{1});
}

}}  // namespace VELLORA_TEST_FILE
