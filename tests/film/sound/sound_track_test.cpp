// Tracks and the synthesis primitives: spans, accumulation, the noise hash,
// the filters and the fades.
#include <gtest/gtest.h>

#include <cmath>

#include "film/sound/sound_track.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

const sl::SoundCurve kOne = [](double) { return 1.0; };
sl::SoundCurve constant(double v) {
  return [v](double) { return v; };
}

// Indices a tone layer touched in a buffer of n samples.
std::pair<long, long> span(double start, double length, std::size_t n) {
  std::vector<float> s(n, 0.0f);
  sl::addTone(s, start, length, constant(0), kOne, 1, 2);  // square at 0 Hz: -1 everywhere it runs
  long first = -1, last = -1;
  for (std::size_t i = 0; i < n; ++i)
    if (s[i] != 0) {
      if (first < 0) first = long(i);
      last = long(i);
    }
  return {first, last};
}

}  // namespace

TEST(SoundTrack, LayersCoverTheirSpanCutAtTheBuffer) {
  const struct {
    double start, length;
    long first, last;
  } cases[] = {
      {0, 1.0 / 1024, 0, 45},            // 46.875 samples: 46
      {0.03125, 0.03125, 1500, 2999},
      {0.09375, 1, 4500, 5999},          // cut at the end of a 6000-sample buffer
      {0.125, 1, -1, -1},                // starts at the end: nothing
      {0.25, 1, -1, -1},
      {-0.03125, 0.0625, 0, 1499},       // a negative start is cut at index 0
      {0.03125, 0, -1, -1},              // no length
      {0.03125, -1, -1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << " + " << c.length);
    const auto [first, last] = span(c.start, c.length, 6000);
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(last, c.last);
  }
}

TEST(SoundTrack, CurvesCountFromTheLayerStartAndLayersAdd) {
  std::vector<double> seen;
  std::vector<float> s(100, 0.25f);
  sl::addTone(s, -0.5, 1, constant(0), [&](double t) { seen.push_back(t); return 1.0; }, 0.5, 2);
  ASSERT_EQ(seen.size(), 100u);
  EXPECT_DOUBLE_EQ(seen[0], 0.5);  // t = -start at index 0
  EXPECT_EQ(s[0], 0.25f - 0.5f);   // added, not written; the square of sin 0 is -1

  // A sine's first sample already carries one phase step.
  std::vector<float> t(2, 0.0f);
  sl::addTone(t, 0, 1, constant(1000), kOne, 1, 0);
  EXPECT_EQ(t[0], float(std::sin(2 * M_PI * 1000 / 48000)));
  // Saw passes 0 at p = 0 and rises; an unknown waveform is a sine.
  std::vector<float> saw(2, 0.0f), other(2, 0.0f), sine(2, 0.0f);
  sl::addTone(saw, 0, 1, constant(12000), kOne, 1, 3);
  sl::addTone(other, 0, 1, constant(1000), kOne, 1, 7);
  sl::addTone(sine, 0, 1, constant(1000), kOne, 1, 0);
  EXPECT_FLOAT_EQ(saw[0], 0.5f);  // a quarter cycle: x = 0.25
  EXPECT_EQ(other, sine);
  // An empty curve is a programming error once the span is not empty.
  EXPECT_THROW(sl::addTone(t, 0, 1, sl::SoundCurve(), kOne, 1, 0), std::bad_function_call);
  EXPECT_NO_THROW(sl::addTone(t, 5, 1, sl::SoundCurve(), kOne, 1, 0));
}

TEST(SoundTrack, NoiseIsAHashOfSeedAndIndexThroughTheFilter) {
  // Seed 0, k = 0: h = 2654435769 before mixing.
  std::uint32_t h = 2654435769u;
  h ^= h >> 13;
  h *= 1274126177u;
  h ^= h >> 16;
  const double white = double(h & 0xFFFFFF) / 8388608.0 - 1;
  const double f = 2 * std::sin(M_PI * 1000.0 / 48000);
  const double high = white, band = f * high, low = f * band;
  const struct {
    int filter;
    double first;
  } filters[] = {{1, low}, {2, high}, {0, band}, {3, band}, {-1, band}};
  for (const auto& c : filters) {
    std::vector<float> s(4, 0.0f);
    sl::addNoise(s, 0, 1, constant(1000), 0.5, kOne, 1, 0, c.filter);
    EXPECT_EQ(s[0], float(c.first)) << c.filter;
  }
  // Same seed, same samples; the cutoff is capped at 11520 Hz; another seed differs.
  std::vector<float> a(480, 0.0f), b(480, 0.0f), capped(480, 0.0f), other(480, 0.0f);
  sl::addNoise(a, 0, 1, constant(11520), 0.7, kOne, 1, 9, 0);
  sl::addNoise(b, 0, 1, constant(11520), 0.7, kOne, 1, 9, 0);
  sl::addNoise(capped, 0, 1, constant(20000), 0.7, kOne, 1, 9, 0);
  sl::addNoise(other, 0, 1, constant(11520), 0.7, kOne, 1, 10, 0);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a, capped);
  EXPECT_NE(a, other);
  // The noise restarts at the layer's first sample wherever it starts.
  std::vector<float> late(960, 0.0f);
  sl::addNoise(late, 0.01, 1, constant(11520), 0.7, kOne, 1, 9, 0);
  EXPECT_EQ(std::vector<float>(late.begin() + 480, late.end()), a);
}

TEST(SoundTrack, BellsMalletsMonoAndFades) {
  EXPECT_EQ(sl::silentSamples(0).size(), 1u);
  EXPECT_EQ(sl::silentSamples(0.5).size(), 24000u);
  EXPECT_EQ(sl::silentSamples(-3).size(), 1u);
  EXPECT_DOUBLE_EQ(sl::noteFrequency(69), 440);
  EXPECT_DOUBLE_EQ(sl::noteFrequency(81), 880);

  // A bell starts from silence (its 2 ms rise) and rings; a mallet's brightness
  // changes only its high partials.
  std::vector<float> bell = sl::silentSamples(0.5);
  sl::addBell(bell, 0, 660, 0.5, 1);
  EXPECT_EQ(bell[0], 0.0f);
  float peak = 0;
  for (float v : bell) peak = std::max(peak, std::fabs(v));
  EXPECT_GT(peak, 0.5f);
  std::vector<float> dull = sl::silentSamples(0.1), bright = sl::silentSamples(0.1);
  sl::addMallet(dull, 0, 440, 0.1, 1, 0);
  sl::addMallet(bright, 0, 440, 0.1, 1, 1);
  EXPECT_NE(dull, bright);

  sl::SoundTrack track;
  sl::addMono(track, {1.0f, 2.0f}, 0.5, 2);
  EXPECT_EQ(track.left, (std::vector<float>{0.5f, 1.0f}));
  EXPECT_EQ(track.right, (std::vector<float>{2.0f, 4.0f}));
  sl::addMono(track, {1.0f}, 1, 1);  // a longer track changes only its first samples
  EXPECT_EQ(track.left, (std::vector<float>{1.5f, 1.0f}));
  EXPECT_EQ(track.rate, 48000);

  std::vector<float> ones(200, 1.0f);
  sl::fadeEdges(ones, 0, 0);
  EXPECT_EQ(ones[0], 1.0f);
  sl::fadeEdges(ones, 0.002, 0.001);  // 96 in, 48 out
  for (int i = 0; i < 96; ++i) EXPECT_EQ(ones[i], float(i) / 96.0f) << i;
  EXPECT_EQ(ones[96], 1.0f);
  EXPECT_EQ(ones[199], 0.0f);
  EXPECT_EQ(ones[198], 1.0f / 48.0f);
  std::vector<float> one(1, 1.0f);
  sl::fadeEdges(one, 1e300, 1e300);  // longer than the buffer
  EXPECT_EQ(one[0], 0.0f);
}

}}  // namespace VELLORA_TEST_FILE
