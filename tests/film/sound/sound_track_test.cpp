// Tracks and the synthesis primitives: spans, accumulation, the noise hash,
// the filters and the fades, and steady layers against their curves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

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

// A steady layer (a fixed pitch or cutoff, a NoteEnvelope) gives the bits of
// the same layer made with curves, whether made whole, a stretch at a time,
// or from waves shared with an earlier note of its pitch; the envelope's
// stretches where its terms are 1 meet the rest at the right sample.
TEST(SoundTrack, SteadyLayersMatchTheirCurves) {
  const struct {
    const char* what;
    sl::NoteEnvelope envelope;
    int waveform;
    double start, length;
  } cases[] = {
      {"struck sine", sl::NoteEnvelope::struck(0.05, 0.003), 0, 0.01013, 0.4},
      {"struck harmonic", sl::NoteEnvelope::struck(0.32, 0.008), 1, 0.2, 0.5},
      {"held harmonic", sl::NoteEnvelope::held(0.9, 0.6, 2), 1, 0.0371, 0.9},
      {"held square, cut at the end", sl::NoteEnvelope::held(0.9, 0.3, 4), 2, 0.3, 0.9},
      {"struck saw from before 0", sl::NoteEnvelope::struck(0.1, 0.004), 3, -0.05, 0.3},
  };
  constexpr std::size_t kSize = 48000;
  const std::size_t stretches[] = {kSize, 997, 4096};
  auto bits = [](const std::vector<float>& v) {
    std::vector<std::uint32_t> out(v.size());
    std::memcpy(out.data(), v.data(), v.size() * 4);
    return out;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const double hz = 523.25;
    const sl::NoteEnvelope e = c.envelope;
    std::vector<float> curves(kSize, 0.0f);
    sl::ToneLayer(kSize, c.start, c.length, constant(hz), [e](double t) { return e(t); }, 0.3, c.waveform)
        .add(0, kSize, curves.data());
    for (std::size_t stretch : stretches) {
      SCOPED_TRACE(stretch);
      sl::ToneWaves waves;
      // An earlier note of the pitch makes the waves the layer then reads.
      sl::ToneLayer earlier(kSize, 0, 1, hz, e, 0.3, c.waveform);
      waves.waves(earlier, kSize);
      std::vector<float> plain(kSize, 0.0f), shared(kSize, 0.0f);
      sl::ToneLayer a(kSize, c.start, c.length, hz, e, 0.3, c.waveform);
      sl::ToneLayer b(kSize, c.start, c.length, hz, e, 0.3, c.waveform);
      for (std::size_t from = 0; from < kSize; from += stretch) {
        const std::size_t to = std::min(kSize, from + stretch);
        a.add(from, to, plain.data() + from);
        b.addWaves(from, to, shared.data() + from, waves.waves(b, to));
      }
      EXPECT_EQ(bits(plain), bits(curves));
      EXPECT_EQ(bits(shared), bits(curves));
    }
  }
  std::vector<float> curves(kSize, 0.0f), steady(kSize, 0.0f);
  const sl::NoteEnvelope shaker = sl::NoteEnvelope::struck(0.012, 0.004);
  sl::NoiseLayer(kSize, 0.1, 0.05, constant(6500), 1.2, [shaker](double t) { return shaker(t); }, 0.03, 61, 2)
      .add(0, kSize, curves.data());
  sl::NoiseLayer noise(kSize, 0.1, 0.05, 6500.0, 1.2, shaker, 0.03, 61, 2);
  for (std::size_t from = 0; from < kSize; from += 997) noise.add(from, std::min(kSize, from + 997), steady.data() + from);
  EXPECT_EQ(bits(steady), bits(curves));
}

}}  // namespace VELLORA_TEST_FILE
