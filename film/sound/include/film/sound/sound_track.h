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
// One addTone or addNoise layer made a stretch at a time, for a buffer of
// size samples that is never held whole: add(from, to, out) adds the layer's
// samples in [from, to) into out (out[0] is sample from). The stretches come
// in order and without gaps, from any start; the samples are those addTone
// and addNoise give, bit for bit.
class ToneLayer {
 public:
  ToneLayer(std::size_t size, double start, double length, SoundCurve frequency, SoundCurve gainCurve, double gain,
            int waveform);
  void add(std::size_t from, std::size_t to, float* out);
  std::size_t first() const { return i0_; }
  std::size_t end() const { return i1_; }

 private:
  double start_;
  SoundCurve frequency_, gainCurve_;
  double gain_;
  int waveform_;
  std::size_t i0_, i1_, at_;
  double p_ = 0;
};
class NoiseLayer {
 public:
  NoiseLayer(std::size_t size, double start, double length, SoundCurve cutoff, double damping, SoundCurve gainCurve,
             double gain, std::uint32_t seed, int filter);
  void add(std::size_t from, std::size_t to, float* out);
  std::size_t first() const { return i0_; }
  std::size_t end() const { return i1_; }

 private:
  double start_;
  SoundCurve cutoff_;
  double damping_;
  SoundCurve gainCurve_;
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
