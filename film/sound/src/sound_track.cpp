/*
 * Synthesises tones and filtered noise into float buffers. A layer covers the samples from i0_ up
 * to i1_ and keeps in at_ how far it has got, so a buffer can be filled in stretches as long as
 * they move forward. A steady tone can also take its waveform from ToneWaves, which shares one
 * growing table among layers of equal pitch and waveform: waves() fills the table, then addWaves()
 * shapes it with the envelope. Bells and mallets are groups of steady tones, and the one-shot add
 * functions run fresh layers over the whole buffer.
 */
#include "film/sound/sound_track.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "synth_constants.h"

namespace sl {
namespace {

// floor(max(0, seconds * 48000)) limited to size, safe for any double.
std::size_t indexAt(double seconds, std::size_t size) {
  const double x = std::floor(std::max(0.0, seconds * kSoundRate));
  if (!(x < double(size))) return size;  // also NaN
  return std::size_t(x);
}

// Ratio multiplies the note's frequency, amplitude its gain, and decay the time constant of its
// fall.
struct Partial {
  double ratio, amplitude, decay;
};

// For a 440 Hz bell these sound at 440, 1214.4, 2376, 3929.2 and 220 Hz; the last, an octave below
// the note, rings longest.
constexpr Partial kBell[] = {{1, 1, 1}, {2.76, 0.55, 0.6}, {5.4, 0.3, 0.35}, {8.93, 0.14, 0.2}, {0.5, 0.2, 1.2}};
constexpr Partial kMallet[] = {{1, 1, 1}, {3.93, 0.32, 0.35}, {9.6, 0.1, 0.16}, {2, 0.18, 0.6}};

}  // namespace

std::size_t silentFrames(double seconds) {
  // At least one frame comes back, for NaN as well, because std::max keeps its first argument when
  // the comparison fails. The next line caps huge and infinite lengths before the cast.
  double n = std::floor(std::max(1.0, seconds * kSoundRate));
  if (!(n <= kMaxSilentSeconds * kSoundRate)) n = kMaxSilentSeconds * kSoundRate;
  return std::size_t(n);
}

std::vector<float> silentSamples(double seconds) { return std::vector<float>(silentFrames(seconds), 0.0f); }

namespace {

// The state-variable filter's coefficient for a cutoff in Hz (held below a
// quarter of the rate, where the filter stays stable).
double filterCoefficient(double hz) { return 2 * std::sin(kPi * std::min(hz / kSoundRate, 0.24)); }

}  // namespace

// For a struck note, a is the decay time constant and b the attack time in seconds. For a held
// one, the gain rises at c per second and falls over the last b seconds to reach 0 at t = a; c =
// 100 means full gain after 0.01 s.
double NoteEnvelope::operator()(double t) const {
  if (kind == Kind::Struck) return std::exp(-t / a) * std::min(1.0, t / b);
  return std::min(1.0, (a - t) / b) * std::min(1.0, c * t);
}

// at_ is initialised from i0_, so the class must declare i0_ before it. A negative start begins at
// sample 0 but time still counts from start_, so the curves are entered part way through.
ToneLayer::ToneLayer(std::size_t size, double start, double length, SoundCurve frequency, SoundCurve gainCurve,
                     double gain, int waveform)
    : start_(start), frequency_(std::move(frequency)), gainCurve_(std::move(gainCurve)), gain_(gain),
      waveform_(waveform), i0_(indexAt(start, size)), i1_(indexAt(start + length, size)), at_(i0_) {}

// Only this form sets hz_ and envelope_, which increment() and addWaves() read, so those two are
// for layers built here.
ToneLayer::ToneLayer(std::size_t size, double start, double length, double frequency, NoteEnvelope envelope,
                     double gain, int waveform)
    : start_(start), steady_(true), hz_(frequency), envelope_(envelope), gain_(gain), waveform_(waveform),
      i0_(indexAt(start, size)), i1_(indexAt(start + length, size)), at_(i0_) {}

// Radians per sample: 440 Hz at 48000 Hz gives about 0.0576.
double ToneLayer::increment() const { return 2 * kPi * hz_ / kSoundRate; }

// Takes the phase in radians and stays within -1 to 1; the weights of case 1 add up to 1 for that
// reason. Case 3 is a rising sawtooth: a quarter turn gives 0.5, and at half a turn it drops to
// -1.
double ToneLayer::wave(int waveform, double p) {
  switch (waveform) {
    case 1: return 0.6 * std::sin(p) + 0.25 * std::sin(2 * p) + 0.15 * std::sin(3 * p);
    case 2: return std::sin(p) > 0 ? 1.0 : -1.0;
    case 3: {
      const double x = p / (2 * kPi);
      return 2 * (x - std::floor(x + 0.5));
    }
    default: return std::sin(p);
  }
}

void ToneLayer::add(std::size_t from, std::size_t to, float* out) {
  if (steady_)
    run(from, to, out, [step = increment()](double) { return step; }, envelope_);
  else
    run(
        from, to, out, [this](double t) { return 2 * kPi * frequency_(t) / kSoundRate; }, gainCurve_);
}

// Samples before from (a stretch skipped) are made but not added: the phase
// must pass through them.
template <class Step, class Gain>
void ToneLayer::run(std::size_t from, std::size_t to, float* out, const Step& step, const Gain& gainCurve) {
  const std::size_t stop = std::min(to, i1_);
  for (std::size_t i = at_; i < stop; ++i) {
    const double t = double(i) / kSoundRate - start_;
    // The phase steps before the sample is made, so a note's first sample is one step in, not at
    // phase 0. ToneWaves::waves steps in the same order, which keeps its table equal to this loop.
    p_ += step(t);
    if (i < from) continue;
    out[i - from] += float(gainCurve(t) * gain_ * wave(waveform_, p_));
  }
  at_ = std::max(at_, stop);
}

namespace {

// The first i in [lo, hi) where done(i) holds, hi when none does; done is
// false and then true along the range.
template <class Done>
std::size_t firstWhere(std::size_t lo, std::size_t hi, const Done& done) {
  // Halves the range each time. With lo 0, hi 8 and done true from 5 on, mid goes 4, 6, 5 and the
  // result is 5.
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (done(mid))
      hi = mid;
    else
      lo = mid + 1;
  }
  return lo;
}

}  // namespace

// The envelope is split where its min() terms are 1: t only grows with i
// (and with b, c > 0 each term moves one way), so those samples are one
// stretch, where the gain is exactly exp(-t / a) (struck) or 1 (held).
void ToneLayer::addWaves(std::size_t from, std::size_t to, float* out, const double* waves) {
  // The waves table must reach stop - i0_ samples, as ToneWaves::waves gives for the same layer
  // and to. Skipped samples cost nothing here since the table already holds their phase. p_ is not
  // advanced, so a layer begun with addWaves() can't be continued with add().
  const std::size_t begin = std::max(at_, from), stop = std::max(begin, std::min(to, i1_));
  const double start = start_, gain = gain_;
  // Both pointers are shifted so that w[i] and o[i] take the same absolute sample index as at(i).
  const double* w = waves - i0_;
  float* o = out - from;
  const NoteEnvelope e = envelope_;
  auto at = [start](std::size_t i) { return double(i) / kSoundRate - start; };
  auto general = [&](std::size_t lo, std::size_t hi) {
    for (std::size_t i = lo; i < hi; ++i) o[i] += float(e(at(i)) * gain * w[i]);
  };
  // Without positive b and c the min() terms need not move one way, so the searches below would
  // not hold; each sample then gets the full envelope.
  if (!(e.b > 0 && e.c > 0)) {
    general(begin, stop);
  } else if (e.kind == NoteEnvelope::Kind::Struck) {
    // With b = 0.002 and a start of 0, the attack covers the first 96 samples and the plain decay
    // takes over from there.
    const std::size_t struck = firstWhere(begin, stop, [&](std::size_t i) { return !(at(i) / e.b < 1.0); });
    general(begin, struck);
    constexpr std::size_t kBatch = 256;
    double x[kBatch];
    for (std::size_t i = struck; i < stop; i += kBatch) {
      const std::size_t n = std::min(kBatch, stop - i);
      const double base = double(i);
      // The time is formed as in at(), and whole numbers of this size add exactly in a double, so
      // the batch gives the times the general loop would. No pass carries anything from one j to
      // the next, which lets the compiler vectorise them.
      for (std::size_t j = 0; j < n; ++j) x[j] = -((base + double(int(j))) / kSoundRate - start) / e.a;
      for (std::size_t j = 0; j < n; ++j) x[j] = std::exp(x[j]);
      for (std::size_t j = 0; j < n; ++j) o[i + j] += float(x[j] * gain * w[i + j]);
    }
  } else {
    // With a = 1, b = 0.1 and c = 100 the note rises for about 480 samples and stays flat until
    // about sample 43200. If it starts to fall before it has fully risen, falling equals risen,
    // the flat stretch is empty and general() handles the rest.
    const std::size_t risen = firstWhere(begin, stop, [&](std::size_t i) { return !(e.c * at(i) < 1.0); });
    const std::size_t falling = firstWhere(risen, stop, [&](std::size_t i) { return (e.a - at(i)) / e.b < 1.0; });
    general(begin, risen);
    for (std::size_t i = risen; i < falling; ++i) o[i] += float(gain * w[i]);
    general(falling, stop);
  }
  at_ = std::max(at_, stop);
}

// A steady tone's phase depends only on the samples since its start, so notes starting at
// different times can share a table whose index 0 is each note's first sample. The pointer holds
// until a later call lengthens the same table.
const double* ToneWaves::waves(const ToneLayer& layer, std::size_t to) {
  const double step = layer.increment();
  const int waveform = layer.waveform();
  Wave* found = nullptr;
  for (Wave& w : waves_)
    if (w.increment == step && w.waveform == waveform) found = &w;
  if (!found) found = &waves_.emplace_back(Wave{step, waveform, 0, {}});
  const std::size_t stop = std::min(to, layer.end());
  const std::size_t need = stop > layer.first() ? stop - layer.first() : 0;
  std::vector<double>& v = found->samples;
  if (v.size() < need) {
    // Room for the whole note at once: grown a stretch at a time, the
    // buffer would double past what any note of the pitch needs.
    v.reserve(std::max(v.capacity(), layer.end() - layer.first()));
    std::size_t k = v.size();
    v.resize(need);
    // Resuming from the saved phase repeats the same additions as one long run, so the table
    // doesn't depend on how many calls it took to fill.
    double p = found->phase;
    for (; k < need; ++k) {
      p += step;
      v[k] = ToneLayer::wave(waveform, p);
    }
    found->phase = p;
  }
  return v.data();
}

// Counts bytes, not samples, and by capacity, so room reserved ahead for a whole note is included.
std::size_t ToneWaves::size() const {
  std::size_t bytes = 0;
  for (const Wave& w : waves_) bytes += w.samples.capacity() * sizeof(double);
  return bytes;
}

NoiseLayer::NoiseLayer(std::size_t size, double start, double length, SoundCurve cutoff, double damping,
                       SoundCurve gainCurve, double gain, std::uint32_t seed, int filter)
    : start_(start), cutoff_(std::move(cutoff)), damping_(damping), gainCurve_(std::move(gainCurve)), gain_(gain),
      seed_(seed), filter_(filter), i0_(indexAt(start, size)), i1_(indexAt(start + length, size)), at_(i0_) {}

// The cutoff is constant here, so its filter coefficient is worked out once instead of at each
// sample.
NoiseLayer::NoiseLayer(std::size_t size, double start, double length, double cutoff, double damping,
                       NoteEnvelope envelope, double gain, std::uint32_t seed, int filter)
    : start_(start), damping_(damping), steady_(true), f_(filterCoefficient(cutoff)),
      envelope_(envelope), gain_(gain), seed_(seed), filter_(filter), i0_(indexAt(start, size)),
      i1_(indexAt(start + length, size)), at_(i0_) {}

void NoiseLayer::add(std::size_t from, std::size_t to, float* out) {
  if (steady_)
    run(from, to, out, [f = f_](double) { return f; }, envelope_);
  else
    run(from, to, out, [this](double t) { return filterCoefficient(cutoff_(t)); }, gainCurve_);
}

template <class Cutoff, class Gain>
void NoiseLayer::run(std::size_t from, std::size_t to, float* out, const Cutoff& cutoff, const Gain& gainCurve) {
  for (std::size_t i = at_; i < std::min(to, i1_); ++i) {
    const double t = double(i) / kSoundRate - start_;
    const double f = cutoff(t);
    const std::uint32_t k = std::uint32_t(i - i0_);
    // The noise is a hash of the seed and the sample's index within the note, so it is the same
    // wherever the note starts and however the buffer is split into stretches. Unsigned arithmetic
    // makes the overflow wrap.
    std::uint32_t h = seed_ * 668265263u + k * 374761393u + 2654435769u;
    h ^= h >> 13;
    h *= 1274126177u;
    h ^= h >> 16;
    // The low 24 bits map to -1 up to just under 1: 0 gives -1 and 0x800000 gives 0.
    const double white = double(h & 0xFFFFFFu) * (1.0 / 8388608.0) - 1.0;
    // The order matters: high uses the previous low_ and band_, band_ then takes in high, and low_
    // takes in the new band_.
    const double high = white - low_ - damping_ * band_;
    band_ += f * high;
    low_ += f * band_;
    // Skipped samples still pass through the filter, as low_ and band_ carry its history into the
    // samples that follow.
    if (i < from) continue;
    const double o = filter_ == 1 ? low_ : filter_ == 2 ? high : band_;
    out[i - from] += float(gainCurve(t) * gain_ * o);
  }
  at_ = std::max(at_, std::min(to, i1_));
}

void addTone(std::vector<float>& samples, double start, double length, const SoundCurve& frequency,
             const SoundCurve& gainCurve, double gain, int waveform) {
  ToneLayer(samples.size(), start, length, frequency, gainCurve, gain, waveform).add(0, samples.size(), samples.data());
}

void addNoise(std::vector<float>& samples, double start, double length, const SoundCurve& cutoff, double damping,
              const SoundCurve& gainCurve, double gain, std::uint32_t seed, int filter) {
  NoiseLayer(samples.size(), start, length, cutoff, damping, gainCurve, gain, seed, filter)
      .add(0, samples.size(), samples.data());
}

void bellLayers(std::vector<ToneLayer>& out, std::size_t size, double start, double frequency, double length,
                double gain) {
  for (const Partial& q : kBell) {
    // A 2 s bell gives its fundamental a time constant of 0.6 s and the 8.93 partial 0.12 s. The
    // fundamental is down to about 0.036 when the note is cut at its length.
    const double tau = 0.3 * length * q.decay;
    const double hz = q.ratio * frequency;
    out.emplace_back(size, start, length, hz, NoteEnvelope::struck(tau, 0.002), gain * q.amplitude, 0);
  }
}

void malletLayers(std::vector<ToneLayer>& out, std::size_t size, double start, double frequency, double length,
                  double gain, double brightness) {
  for (const Partial& q : kMallet) {
    const double tau = 0.28 * length * q.decay;
    // Brightness scales only the partials at 3.93 and 9.6; the fundamental and the one at twice
    // its frequency keep their level.
    const double b = q.ratio > 2.5 ? brightness : 1.0;
    const double hz = q.ratio * frequency;
    out.emplace_back(size, start, length, hz, NoteEnvelope::struck(tau, 0.003), gain * q.amplitude * b, 0);
  }
}

void addBell(std::vector<float>& samples, double start, double frequency, double length, double gain) {
  std::vector<ToneLayer> layers;
  bellLayers(layers, samples.size(), start, frequency, length, gain);
  for (ToneLayer& l : layers) l.add(0, samples.size(), samples.data());
}

void addMallet(std::vector<float>& samples, double start, double frequency, double length, double gain,
               double brightness) {
  std::vector<ToneLayer> layers;
  malletLayers(layers, samples.size(), start, frequency, length, gain, brightness);
  for (ToneLayer& l : layers) l.add(0, samples.size(), samples.data());
}

void addMono(SoundTrack& track, const std::vector<float>& samples, double leftGain, double rightGain) {
  // The track grows with silence to fit and is never cut; the right side is then brought up to the
  // left's length, and the samples are added to what is there.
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
    // Zero, negative and NaN lengths become 0, so the loops below don't run and never divide by
    // zero. The cap on the next line keeps the cast within range.
    if (!(x > 0)) return std::uint64_t(0);
    return x >= 9.0e18 ? std::uint64_t(9e18) : std::uint64_t(x);
  };
  const std::uint64_t nIn = count(fadeIn), nOut = count(fadeOut);
  // A fade of 4 samples multiplies by 0, 0.25, 0.5 and 0.75. One longer than the buffer is cut
  // short: 200 over 100 samples ends at 0.495. Where both fades overlap, their factors multiply.
  for (std::uint64_t i = 0; i < nIn && i < n; ++i) samples[i] *= float(i) / float(nIn);
  for (std::uint64_t j = 0; j < nOut && j < n; ++j) samples[n - 1 - j] *= float(j) / float(nOut);
}

// Note 69 is 440 Hz and 12 steps double it, so 81 gives 880 and 60 about 261.63; fractions fall
// between semitones.
double noteFrequency(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

}  // namespace sl
