#pragma once
// Film sound is made and kept at one rate, 48000 samples a second: a stereo
// track that the whole subsystem passes around, and the layer generators that
// add a tone, filtered noise, a bell or a mallet into a mono buffer. Every
// generator adds (never overwrites) and is deterministic: noise comes from a
// hash of a seed and the sample index. Nothing here clips or limits.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace sl {

constexpr int kSoundRate = 48000;

struct SoundTrack {
  int rate = kSoundRate;
  std::vector<float> left;
  std::vector<float> right;  // as long as left whenever a producer filled the track
};

// Seconds since the layer's start to Hz, or to a gain factor. Never empty
// when handed to a generator (an empty one throws once the span is not empty).
using SoundCurve = std::function<double(double)>;

// floor(max(1, seconds * 48000)) zero samples: never fewer than one. Not
// finite or beyond kMaxSilentSeconds counts as that many seconds.
std::vector<float> silentSamples(double seconds);
constexpr double kMaxSilentSeconds = 3600;
// How many samples silentSamples(seconds) holds.
std::size_t silentFrames(double seconds);

// A layer covers the indices floor(max(0, start * 48000)) up to, not
// including, min(floor(max(0, (start + length) * 48000)), size); its curves
// count time from start, so a negative start is cut at index 0.
// waveform: 0 sine, 1 harmonic, 2 square, 3 saw; any other value sine.
void addTone(std::vector<float>& samples, double start, double length, const SoundCurve& frequency,
             const SoundCurve& gainCurve, double gain, int waveform);
// filter: 1 low-pass, 2 high-pass, any other value band-pass. Cutoffs above
// 11520 Hz act as 11520 Hz.
void addNoise(std::vector<float>& samples, double start, double length, const SoundCurve& cutoff, double damping,
              const SoundCurve& gainCurve, double gain, std::uint32_t seed, int filter);
// A note's gain curve in closed form, for layers made by the thousand (a
// bed's notes): evaluated inline, where a SoundCurve is a call a sample.
// struck: exp(-t / decay) * min(1, t / attack); held: min(1, (length - t) /
// release) * min(1, rise * t).
struct NoteEnvelope {
  enum class Kind { Struck, Held };
  Kind kind = Kind::Struck;
  double a = 1, b = 1, c = 1;
  static NoteEnvelope struck(double decay, double attack) { return {Kind::Struck, decay, attack, 1}; }
  static NoteEnvelope held(double length, double release, double rise) { return {Kind::Held, length, release, rise}; }
  double operator()(double t) const;
};

// One addTone or addNoise layer made a stretch at a time, for a buffer of
// size samples that is never held whole: add(from, to, out) adds the layer's
// samples in [from, to) into out (out[0] is sample from). The stretches come
// in order and without gaps, from any start; the samples are those addTone
// and addNoise give, bit for bit. A steady layer (a fixed pitch or cutoff,
// a NoteEnvelope) gives the samples of the same layer made with curves.
class ToneLayer {
 public:
  ToneLayer(std::size_t size, double start, double length, SoundCurve frequency, SoundCurve gainCurve, double gain,
            int waveform);
  ToneLayer(std::size_t size, double start, double length, double frequency, NoteEnvelope envelope, double gain,
            int waveform);
  void add(std::size_t from, std::size_t to, float* out);
  // As add, with waves[k] the waveform at the layer's sample first() + k
  // (see ToneWaves), for every stretch of a steady layer from its first.
  void addWaves(std::size_t from, std::size_t to, float* out, const double* waves);
  std::size_t first() const { return i0_; }
  std::size_t end() const { return i1_; }
  bool steady() const { return steady_; }
  int waveform() const { return waveform_; }
  // The phase a sample of a steady layer adds.
  double increment() const;
  // The waveform at phase p.
  static double wave(int waveform, double p);

 private:
  template <class Step, class Gain>
  void run(std::size_t from, std::size_t to, float* out, const Step& step, const Gain& gainCurve);
  double start_;
  SoundCurve frequency_, gainCurve_;
  bool steady_ = false;
  double hz_ = 0;
  NoteEnvelope envelope_;
  double gain_;
  int waveform_;
  std::size_t i0_, i1_, at_;
  double p_ = 0;
};

// The waveforms of steady tones, made once a pitch and waveform rather than
// once a note: a tone's phase counts up from 0 at its first sample by the
// same step whatever its start, so every note of one pitch has the same
// waves, k samples in, bit for bit. Not thread-safe: make the waves of a
// stretch first, then the layers may read them side by side.
class ToneWaves {
 public:
  // The waves of a steady layer, made at least as far as sample `to` of
  // its buffer; valid until a call makes more of the same pitch.
  const double* waves(const ToneLayer& layer, std::size_t to);
  // Bytes held.
  std::size_t size() const;

 private:
  struct Wave {
    double increment;
    int waveform;
    double phase = 0;
    std::vector<double> samples;
  };
  std::vector<Wave> waves_;
};

class NoiseLayer {
 public:
  NoiseLayer(std::size_t size, double start, double length, SoundCurve cutoff, double damping, SoundCurve gainCurve,
             double gain, std::uint32_t seed, int filter);
  NoiseLayer(std::size_t size, double start, double length, double cutoff, double damping, NoteEnvelope envelope,
             double gain, std::uint32_t seed, int filter);
  void add(std::size_t from, std::size_t to, float* out);
  std::size_t first() const { return i0_; }
  std::size_t end() const { return i1_; }

 private:
  template <class Cutoff, class Gain>
  void run(std::size_t from, std::size_t to, float* out, const Cutoff& cutoff, const Gain& gainCurve);
  double start_;
  SoundCurve cutoff_;
  double damping_;
  SoundCurve gainCurve_;
  bool steady_ = false;
  double f_ = 0;  // a steady layer's filter coefficient
  NoteEnvelope envelope_;
  double gain_;
  std::uint32_t seed_;
  int filter_;
  std::size_t i0_, i1_, at_;
  double low_ = 0, band_ = 0;
};
// The tones of addBell and addMallet, in the order they add them.
void bellLayers(std::vector<ToneLayer>& out, std::size_t size, double start, double frequency, double length,
                double gain);
void malletLayers(std::vector<ToneLayer>& out, std::size_t size, double start, double frequency, double length,
                  double gain, double brightness);

// A struck bar of five partials (the frequency comes before the length).
void addBell(std::vector<float>& samples, double start, double frequency, double length, double gain);
// A tuned mallet of four partials; brightness scales the two highest.
void addMallet(std::vector<float>& samples, double start, double frequency, double length, double gain,
               double brightness);
// Adds samples into both channels from the track's first sample, growing the
// track (both channels) to the buffer's length when shorter.
void addMono(SoundTrack& track, const std::vector<float>& samples, double leftGain, double rightGain);
// Linear fades in place over the first fadeIn and the last fadeOut seconds.
void fadeEdges(std::vector<float>& samples, double fadeIn, double fadeOut);
// 69 is the A of 440 Hz, one step a semitone.
double noteFrequency(double note);

}  // namespace sl
