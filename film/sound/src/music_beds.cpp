#include "film/sound/music_beds.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace sl {
namespace {

constexpr MusicBedRow kBeds[] = {
    {"playful", "bouncy and light: plucked notes, a little shaker", 112, 60,
     {{0, 4, 7}, {-3, 0, 4}, {-7, -3, 0}, {-5, -1, 2}}, {0, -3, -7, -5}, 0, 0.25, 0.5},
    {"curious", "a gentle question: sparse notes over a soft pad", 96, 62,
     {{0, 3, 7}, {5, 9, 12}, {-4, 0, 3}, {-5, -1, 4}}, {0, 5, -4, -5}, 1, 0.6, 0},
    {"calm", "slow and warm: a pad and a few soft notes", 72, 65,
     {{0, 4, 7}, {-3, 0, 4}, {-7, -3, 0}, {-5, -1, 2}}, {0, -3, -7, -5}, 2, 0.9, 0},
    {"upbeat", "bright and moving: steady notes, bass and shaker", 124, 67,
     {{0, 4, 7}, {-3, 0, 4}, {-7, -3, 0}, {-5, -1, 2}}, {0, -3, -7, -5}, 3, 0.2, 0.9},
};

// Eight eighth-note slots a bar: -1 rests, 0..2 a tone of the chord, 3 its
// first tone an octave up.
constexpr int kRhythm[4][8] = {
    {0, 2, 1, 2, 0, 2, 1, 3},
    {0, -1, 2, -1, 1, -1, -1, 2},
    {0, -1, -1, 1, -1, -1, 2, -1},
    {0, 1, 2, 1, 0, 1, 2, 3},
};

struct Style {
  int bassNotes;       // a bar
  double bassDecay;    // seconds
  double malletSwing;  // beats late, odd slots
  double malletLength; // seconds
};
constexpr Style kStyles[4] = {{4, 0.32, 0.06, 0.55}, {2, 0.32, 0, 0.55}, {1, 1.1, 0, 1.4}, {4, 0.32, 0, 0.55}};

const MusicBedRow* findBed(const std::string& name) {
  for (const MusicBedRow& b : kBeds)
    if (name == b.name) return &b;
  return nullptr;
}

SoundCurve constant(double v) {
  return [=](double) { return v; };
}

}  // namespace

std::span<const MusicBedRow> musicBedRows() { return kBeds; }

bool composeMusicBed(const std::string& name, double seconds, MusicBedParts& parts) {
  const MusicBedRow* bed = findBed(name);
  if (!bed || !(seconds > 0) || !(seconds <= kMaxBedSeconds)) return false;
  const Style& style = kStyles[bed->style];
  const int* rhythm = kRhythm[bed->style];
  const double beat = 60 / bed->tempo;
  const double bar = 4 * beat;
  const int bars = std::max(2, int(std::ceil((seconds - 0.4) / bar)));
  const double length = bars * bar + 2.5;
  parts.bars = bars;
  std::vector<float>& pad = parts.pad;
  std::vector<float>& bass = parts.bass;
  std::vector<float>& even = parts.malletEven;
  std::vector<float>& odd = parts.malletOdd;
  std::vector<float>& shaker = parts.shaker;
  for (std::vector<float>* b : {&pad, &bass, &even, &odd, &shaker}) *b = silentSamples(length);
  auto freq = [&](int note) { return noteFrequency(double(note)); };

  for (int m = 0; m < bars; ++m) {
    const double o = m * bar;
    const bool last = m == bars - 1;
    const int c = last ? 0 : m % 4;  // the piece closes on the first chord
    const int* chord = bed->chords[c];
    if (bed->pad > 0)
      for (int i = 0; i < 3; ++i)
        for (int j = -1; j <= 1; j += 2) {
          const double voice = bar + 0.6;
          addTone(
              pad, o, voice, constant(freq(chord[i] + bed->root) * (1 + 0.0025 * j)),
              [voice](double t) { return std::min(1.0, (voice - t) / 0.6) * std::min(1.0, 2 * t); },
              bed->pad * 0.05, 1);
        }
    const int notes = last ? 1 : style.bassNotes;
    for (int i = 0; i < notes; ++i) {
      const double tau = style.bassDecay;
      const double gain = bed->style == 3 && i % 2 == 1 ? 0.16 : 0.24;
      addTone(
          bass, o + i * bar / notes, 1.6 * beat, constant(freq(bed->bass[c] + bed->root - 24)),
          [tau](double t) { return std::exp(-t / tau) * std::min(1.0, t / 0.008); }, gain, 1);
    }
    for (int k = 0; k < (last ? 1 : 8); ++k) {
      const int v = rhythm[k];
      if (v < 0) continue;
      const int tone = v == 3 ? chord[0] + 12 : chord[v];
      const double start = o + k * beat * 0.5 + (k % 2 == 1 ? style.malletSwing * beat : 0.0);
      const double len = last ? 1.8 : style.malletLength;
      const double gain = last || k == 0 ? 0.2 : 0.16;
      addMallet(k % 2 == 1 ? odd : even, start, freq(bed->root + 12 + tone), len, gain, 0.7);
    }
    if (bed->shaker > 0 && !last)
      for (int l = 0; l < 8; ++l)
        addNoise(
            shaker, o + l * beat * 0.5, 0.05, constant(6500), 1.2,
            [](double t) { return std::exp(-t / 0.012) * std::min(1.0, t / 0.004); },
            bed->shaker * 0.05 * (l % 2 == 1 ? 1.0 : 0.6), std::uint32_t(61 + l), 2);
  }

  return true;
}

bool renderMusicBed(const std::string& name, double seconds, SoundTrack& track) {
  MusicBedParts parts;
  if (!composeMusicBed(name, seconds, parts)) return false;
  track.rate = kSoundRate;
  track.left.clear();
  track.right.clear();
  // Even eighths lean left, odd ones right.
  addMono(track, parts.pad, 1, 1);
  addMono(track, parts.bass, 1, 1);
  addMono(track, parts.malletEven, 1, 0.6);
  addMono(track, parts.malletOdd, 0.6, 1);
  addMono(track, parts.shaker, 0.8, 1);
  const std::size_t n = std::size_t(std::floor(seconds * kSoundRate));
  track.left.resize(n, 0.0f);
  track.right.resize(n, 0.0f);
  for (std::size_t i = 0; i < n && i < 19200; ++i) {
    const float g = float(i) / 19200.0f;
    track.left[i] *= g;
    track.right[i] *= g;
  }
  const std::size_t fade = std::size_t(std::floor(std::min(seconds * 0.25, 2.0) * kSoundRate));
  for (std::size_t j = 0; j < fade && j < n; ++j) {
    const float g = float(j) / float(fade);
    track.left[n - 1 - j] *= g;
    track.right[n - 1 - j] *= g;
  }
  return true;
}

}  // namespace sl
