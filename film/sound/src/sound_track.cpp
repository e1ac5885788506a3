#include "film/sound/sound_track.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace sl {
namespace {

constexpr double kPi = 3.14159265358979323846;

// floor(max(0, seconds * 48000)) limited to size, safe for any double.
std::size_t indexAt(double seconds, std::size_t size) {
  const double x = std::floor(std::max(0.0, seconds * kSoundRate));
  if (!(x < double(size))) return size;  // also NaN
  return std::size_t(x);
}

struct Partial {
  double ratio, amplitude, decay;
};

constexpr Partial kBell[] = {{1, 1, 1}, {2.76, 0.55, 0.6}, {5.4, 0.3, 0.35}, {8.93, 0.14, 0.2}, {0.5, 0.2, 1.2}};
constexpr Partial kMallet[] = {{1, 1, 1}, {3.93, 0.32, 0.35}, {9.6, 0.1, 0.16}, {2, 0.18, 0.6}};

}  // namespace

std::vector<float> silentSamples(double seconds) {
  double n = std::floor(std::max(1.0, seconds * kSoundRate));
  if (!(n <= kMaxSilentSeconds * kSoundRate)) n = kMaxSilentSeconds * kSoundRate;
  return std::vector<float>(std::size_t(n), 0.0f);
}

void addTone(std::vector<float>& samples, double start, double length, const SoundCurve& frequency,
             const SoundCurve& gainCurve, double gain, int waveform) {
  const std::size_t i0 = indexAt(start, samples.size());
  const std::size_t i1 = indexAt(start + length, samples.size());
  double p = 0;
  for (std::size_t i = i0; i < i1; ++i) {
    const double t = double(i) / kSoundRate - start;
    p += 2 * kPi * frequency(t) / kSoundRate;
    double w;
    switch (waveform) {
      case 1: w = 0.6 * std::sin(p) + 0.25 * std::sin(2 * p) + 0.15 * std::sin(3 * p); break;
      case 2: w = std::sin(p) > 0 ? 1.0 : -1.0; break;
      case 3: {
        const double x = p / (2 * kPi);
        w = 2 * (x - std::floor(x + 0.5));
        break;
      }
      default: w = std::sin(p); break;
    }
    samples[i] += float(gainCurve(t) * gain * w);
  }
}

void addNoise(std::vector<float>& samples, double start, double length, const SoundCurve& cutoff, double damping,
              const SoundCurve& gainCurve, double gain, std::uint32_t seed, int filter) {
  const std::size_t i0 = indexAt(start, samples.size());
  const std::size_t i1 = indexAt(start + length, samples.size());
  double low = 0, band = 0;
  for (std::size_t i = i0; i < i1; ++i) {
    const double t = double(i) / kSoundRate - start;
    const double f = 2 * std::sin(kPi * std::min(cutoff(t) / kSoundRate, 0.24));
    const std::uint32_t k = std::uint32_t(i - i0);
    std::uint32_t h = seed * 668265263u + k * 374761393u + 2654435769u;
    h ^= h >> 13;
    h *= 1274126177u;
    h ^= h >> 16;
    const double white = double(h & 0xFFFFFFu) * (1.0 / 8388608.0) - 1.0;
    const double high = white - low - damping * band;
    band += f * high;
    low += f * band;
    const double out = filter == 1 ? low : filter == 2 ? high : band;
    samples[i] += float(gainCurve(t) * gain * out);
  }
}

void addBell(std::vector<float>& samples, double start, double frequency, double length, double gain) {
  for (const Partial& q : kBell) {
    const double tau = 0.3 * length * q.decay;
    addTone(
        samples, start, length, [&](double) { return q.ratio * frequency; },
        [tau](double t) { return std::exp(-t / tau) * std::min(1.0, t / 0.002); }, gain * q.amplitude, 0);
  }
}

void addMallet(std::vector<float>& samples, double start, double frequency, double length, double gain,
               double brightness) {
  for (const Partial& q : kMallet) {
    const double tau = 0.28 * length * q.decay;
    const double b = q.ratio > 2.5 ? brightness : 1.0;
    addTone(
        samples, start, length, [&](double) { return q.ratio * frequency; },
        [tau](double t) { return std::exp(-t / tau) * std::min(1.0, t / 0.003); }, gain * q.amplitude * b, 0);
  }
}

void addMono(SoundTrack& track, const std::vector<float>& samples, double leftGain, double rightGain) {
  if (track.left.size() < samples.size()) track.left.resize(samples.size(), 0.0f);
  if (track.right.size() < track.left.size()) track.right.resize(track.left.size(), 0.0f);
  const float l = float(leftGain), r = float(rightGain);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    track.left[i] += l * samples[i];
    track.right[i] += r * samples[i];
  }
}

void fadeEdges(std::vector<float>& samples, double fadeIn, double fadeOut) {
  const std::size_t n = samples.size();
  // Counts beyond the buffer only matter through their ratio, so keep them in 64 bits.
  auto count = [](double seconds) {
    const double x = std::floor(seconds * kSoundRate);
    if (!(x > 0)) return std::uint64_t(0);
    return x >= 9.0e18 ? std::uint64_t(9e18) : std::uint64_t(x);
  };
  const std::uint64_t nIn = count(fadeIn), nOut = count(fadeOut);
  for (std::uint64_t i = 0; i < nIn && i < n; ++i) samples[i] *= float(i) / float(nIn);
  for (std::uint64_t j = 0; j < nOut && j < n; ++j) samples[n - 1 - j] *= float(j) / float(nOut);
}

double noteFrequency(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

}  // namespace sl
