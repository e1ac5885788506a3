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

namespace {

enum class Part { Pad, Bass, MalletEven, MalletOdd, Shaker };

int barsFor(const MusicBedRow& bed, double seconds) {
  const double bar = 240 / bed.tempo;
  return std::max(2, int(std::ceil((seconds - 0.4) / bar)));
}

// One part of the bed, bar after bar. The parts never touch each other's
// buffers, so making them one at a time gives the same samples as all at
// once while holding one part in memory.
std::vector<float> composePart(const MusicBedRow& bed, int bars, Part part) {
  const Style& style = kStyles[bed.style];
  const int* rhythm = kRhythm[bed.style];
  const double beat = 60 / bed.tempo;
  const double bar = 4 * beat;
  std::vector<float> out = silentSamples(bars * bar + 2.5);
  auto freq = [](int note) { return noteFrequency(double(note)); };
  for (int m = 0; m < bars; ++m) {
    const double o = m * bar;
    const bool last = m == bars - 1;
    const int c = last ? 0 : m % 4;  // the piece closes on the first chord
    const int* chord = bed.chords[c];
    switch (part) {
      case Part::Pad:
        if (bed.pad > 0)
          for (int i = 0; i < 3; ++i)
            for (int j = -1; j <= 1; j += 2) {
              const double voice = bar + 0.6;
              addTone(
                  out, o, voice, constant(freq(chord[i] + bed.root) * (1 + 0.0025 * j)),
                  [voice](double t) { return std::min(1.0, (voice - t) / 0.6) * std::min(1.0, 2 * t); },
                  bed.pad * 0.05, 1);
            }
        break;
      case Part::Bass: {
        const int notes = last ? 1 : style.bassNotes;
        for (int i = 0; i < notes; ++i) {
          const double tau = style.bassDecay;
          const double gain = bed.style == 3 && i % 2 == 1 ? 0.16 : 0.24;
          addTone(
              out, o + i * bar / notes, 1.6 * beat, constant(freq(bed.bass[c] + bed.root - 24)),
              [tau](double t) { return std::exp(-t / tau) * std::min(1.0, t / 0.008); }, gain, 1);
        }
        break;
      }
      case Part::MalletEven:
      case Part::MalletOdd:
        for (int k = 0; k < (last ? 1 : 8); ++k) {
          const int v = rhythm[k];
          if (v < 0 || (k % 2 == 1) != (part == Part::MalletOdd)) continue;
          const int tone = v == 3 ? chord[0] + 12 : chord[v];
          const double start = o + k * beat * 0.5 + (k % 2 == 1 ? style.malletSwing * beat : 0.0);
          const double len = last ? 1.8 : style.malletLength;
          const double gain = last || k == 0 ? 0.2 : 0.16;
          addMallet(out, start, freq(bed.root + 12 + tone), len, gain, 0.7);
        }
        break;
      case Part::Shaker:
        if (bed.shaker > 0 && !last)
          for (int l = 0; l < 8; ++l)
            addNoise(
                out, o + l * beat * 0.5, 0.05, constant(6500), 1.2,
                [](double t) { return std::exp(-t / 0.012) * std::min(1.0, t / 0.004); },
                bed.shaker * 0.05 * (l % 2 == 1 ? 1.0 : 0.6), std::uint32_t(61 + l), 2);
        break;
    }
  }
  return out;
}

bool usable(const MusicBedRow* bed, double seconds) {
  return bed && seconds > 0 && seconds <= kMaxBedSeconds;
}

}  // namespace

bool composeMusicBed(const std::string& name, double seconds, MusicBedParts& parts) {
  const MusicBedRow* bed = findBed(name);
  if (!usable(bed, seconds)) return false;
  parts.bars = barsFor(*bed, seconds);
  parts.pad = composePart(*bed, parts.bars, Part::Pad);
  parts.bass = composePart(*bed, parts.bars, Part::Bass);
  parts.malletEven = composePart(*bed, parts.bars, Part::MalletEven);
  parts.malletOdd = composePart(*bed, parts.bars, Part::MalletOdd);
  parts.shaker = composePart(*bed, parts.bars, Part::Shaker);
  return true;
}

bool renderMusicBed(const std::string& name, double seconds, SoundTrack& track) {
  const MusicBedRow* bed = findBed(name);
  if (!usable(bed, seconds)) return false;
  const int bars = barsFor(*bed, seconds);
  track.rate = kSoundRate;
  track.left.clear();
  track.right.clear();
  // Even eighths lean left, odd ones right. One part is held at a time.
  const struct {
    Part part;
    double left, right;
  } mix[] = {{Part::Pad, 1, 1}, {Part::Bass, 1, 1}, {Part::MalletEven, 1, 0.6}, {Part::MalletOdd, 0.6, 1},
             {Part::Shaker, 0.8, 1}};
  for (const auto& m : mix) addMono(track, composePart(*bed, bars, m.part), m.left, m.right);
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
