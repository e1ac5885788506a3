// The built-in sounds: every row rendered through the cache (length, edges,
// peak, two equal channels), names looked up case-sensitively, the grains of
// the three scattered sounds where they belong, and many threads asking at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>

#include "film/sound/builtin_sounds.h"
#include "film/sound/sound_names.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

double rms(const std::vector<float>& v, std::size_t from, std::size_t to) {
  double sum = 0;
  for (std::size_t i = from; i < to; ++i) sum += double(v[i]) * v[i];
  return std::sqrt(sum / double(to - from));
}

}  // namespace

TEST(BuiltinSounds, EveryRowRendersOnceToItsLengthWithSilentEdgesAndPeakHalf) {
  const auto rows = sl::builtinSoundRows();
  ASSERT_EQ(rows.size(), 41u);
  ASSERT_EQ(sl::builtinSounds().size(), 41u);
  EXPECT_STREQ(rows.front().name, "pop");
  EXPECT_STREQ(rows.back().name, "wind");
  const std::uint64_t before = sl::builtinSoundRenders();
  std::vector<sl::SoundTrack> first(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const sl::BuiltinSoundRow& row = rows[i];
    SCOPED_TRACE(row.name);
    EXPECT_EQ(sl::builtinSounds()[i].name, row.name);
    EXPECT_EQ(sl::builtinSounds()[i].seconds, row.duration);
    EXPECT_EQ(sl::findBuiltinSound(row.name), &row);
    sl::SoundTrack& t = first[i];
    ASSERT_TRUE(sl::builtinSoundSamples(row.name, t));
    EXPECT_EQ(t.rate, 48000);
    EXPECT_EQ(t.left.size(), std::size_t(std::floor(row.duration * 48000)));
    EXPECT_EQ(t.right, t.left);
    ASSERT_FALSE(t.left.empty());
    EXPECT_EQ(t.left.front(), 0.0f);
    EXPECT_EQ(t.left.back(), 0.0f);
    float peak = 0;
    double sum = 0;
    for (float s : t.left) {
      peak = std::max(peak, std::fabs(s));
      sum += s;
    }
    EXPECT_NEAR(peak, 0.5f, 1e-6);
    // No offset to speak of: the mean is a small part of the level.
    EXPECT_LT(std::fabs(sum / double(t.left.size())), 0.2 * rms(t.left, 0, t.left.size()));
  }
  EXPECT_LE(sl::builtinSoundRenders() - before, 41u);
  EXPECT_EQ(sl::findBuiltinSound("click")->duration * 48000, 1440);
  EXPECT_EQ(first[40].left.size(), 76800u) << "wind";

  // A second request renders nothing and gives the same samples.
  const std::uint64_t cached = sl::builtinSoundRenders();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    sl::SoundTrack again;
    ASSERT_TRUE(sl::builtinSoundSamples(rows[i].name, again));
    EXPECT_EQ(again.left, first[i].left) << rows[i].name;
    EXPECT_EQ(sl::renderBuiltinSound(rows[i]), first[i].left) << rows[i].name << ": the same on every run";
  }
  EXPECT_EQ(sl::builtinSoundRenders(), cached);
}

TEST(BuiltinSounds, NamesAreExact) {
  sl::SoundTrack t;
  t.rate = 7;
  t.left = {1, 2};
  for (const char* name : {"Pop", "", "pop ", "POP", "page turn"}) {
    EXPECT_EQ(sl::findBuiltinSound(name), nullptr) << name;
    EXPECT_FALSE(sl::builtinSoundSamples(name, t)) << name;
  }
  EXPECT_EQ(t.rate, 7) << "left as it was";
  EXPECT_EQ(t.left, (std::vector<float>{1, 2}));
  EXPECT_TRUE(t.right.empty());
  EXPECT_EQ(&sl::builtinSounds(), &sl::builtinSounds());
}

// Grains fall at fixed places: the first starts the sound (silence before it),
// and each later one lifts the level over the 10 ms before it.
TEST(BuiltinSounds, ScatteredGrainsFallWhereTheyAlwaysDo) {
  const struct {
    const char* name;
    std::vector<std::size_t> starts;  // sample indices of the grains
  } cases[] = {
      {"bubbles", {9, 4375, 9089, 14168, 17639, 22354}},
      {"sparkle", {23, 3772, 7819, 11319, 15033, 18618, 22239}},
      {"deduv-rustle", {641, 3575, 5530, 8511, 11517, 13377, 16680, 18801, 21383}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sl::SoundTrack t;
    ASSERT_TRUE(sl::builtinSoundSamples(c.name, t));
    const auto firstSound = std::find_if(t.left.begin(), t.left.end(), [](float s) { return s != 0; });
    EXPECT_EQ(std::size_t(firstSound - t.left.begin()), c.starts[0]);
    for (std::size_t k = 1; k < c.starts.size(); ++k) {
      const std::size_t at = c.starts[k];
      EXPECT_GT(rms(t.left, at + 96, at + 576), 2 * rms(t.left, at - 480, at)) << "grain " << k;
    }
  }
}

// Threads asking for sounds at once all get the one rendering of each.
TEST(BuiltinSounds, ThreadsAskingAtOnceGetTheSameSamples) {
  const auto rows = sl::builtinSoundRows();
  std::vector<std::vector<float>> want;
  for (const auto& row : rows) want.push_back(sl::renderBuiltinSound(row));
  std::vector<int> wrong(8, 0);
  std::vector<std::thread> threads;
  for (int n = 0; n < 8; ++n)
    threads.emplace_back([&, n] {
      for (std::size_t j = 0; j < rows.size(); ++j) {
        const std::size_t i = (j * 7 + std::size_t(n) * 5) % rows.size();
        sl::SoundTrack t;
        if (!sl::builtinSoundSamples(rows[i].name, t) || t.left != want[i] || t.right != want[i]) ++wrong[n];
        if (sl::builtinSounds().size() != 41) ++wrong[n];
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong, std::vector<int>(8, 0));
}

}}  // namespace VELLORA_TEST_FILE
