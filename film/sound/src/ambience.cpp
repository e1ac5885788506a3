#include "film/sound/ambience.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace sl {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;

// xorshift32; each value is a double in [-1, 1].
struct Noise {
  std::uint32_t x;
  double next() {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return double(x & 0xFFFFFFu) / 16777215.0 * 2 - 1;
  }
  double unit() { return 0.5 * next() + 0.5; }
};

constexpr std::uint32_t kLoopSeed = 2654435769u;
constexpr std::uint32_t kDrawingSeed = 625341585u;

enum class Kind { Water, Stream, Wind, Forest, Creak, Grind, Clack, None };

Kind kindOf(const std::string& name) {
  if (name == "water") return Kind::Water;
  if (name == "stream") return Kind::Stream;
  if (name == "wind") return Kind::Wind;
  if (name == "forest") return Kind::Forest;
  if (name == "creak") return Kind::Creak;
  if (name == "grind") return Kind::Grind;
  if (name == "clack") return Kind::Clack;
  return Kind::None;
}

// floor(seconds * 48000) limited to 0..n; NaN gives 0.
std::size_t sampleAt(double seconds, std::size_t n) {
  const double x = std::floor(seconds * kSoundRate);
  if (!(x > 0)) return 0;
  return x >= double(n) ? n : std::size_t(x);
}

void addLoop(const FilmSound& film, const FilmSoundEntry& e, double base, Noise& gen, SoundTrack& track) {
  const std::size_t n = std::min(track.left.size(), track.right.size());
  const Kind kind = kindOf(e.loop);
  const double start = std::max(e.start, 0.0);
  double end = e.end > e.start ? e.end : film.duration;
  end = std::min(end, film.duration);
  const std::size_t first = sampleAt(start, n);
  const std::size_t last = sampleAt(end, n);
  const bool follows = e.followLayer >= 0;
  const double level = ambienceLevel(e.loop) * base * e.gain * 0.5;
  const double teeth = e.teeth > 0 ? e.teeth : 8;

  double s1 = 0, s2 = 0, s3 = 0, phase = 0, next = 0, eventStart = -1, frequency = 0, m = 0, raw = 1;
  for (std::size_t i = first; i < last; ++i) {
    const double t = double(i) / kSoundRate;
    // A layer's clock is costly to evaluate: once every 10 ms.
    if (follows && (i - first) % 480 == 0)
      raw = film.layerTimeRate ? std::fabs(film.layerTimeRate(e.followLayer, t)) : 1.0;
    const double fade = std::min({1.0, (end - t) / 0.6, (t - start) / 0.6});
    const double q = follows ? std::min(raw, 1.5) : 1.0;
    const double w = gen.next();
    double u = 0;
    switch (kind) {
      case Kind::Water:
      case Kind::Stream: {
        s1 += (w - s1) * 0.18;
        s2 += (s1 - s2) * 0.05;
        u = (0.4 * std::sin(3 * std::sin(2.1 * t) + 7.3 * t) * std::sin(3.7 * t + 1.1) + 0.6) * 1.6 * (s1 - s2);
        if (t >= next) {
          const double u1 = gen.unit(), u2 = gen.unit();
          next = t + 0.04 + u1 * 0.25 / (kind == Kind::Stream ? 2 : 1);
          frequency = 700 + 900 * u2;
          eventStart = t;
        }
        const double d = t - eventStart;
        if (d >= 0 && d < 0.05) u += 0.25 * std::sin(kTwoPi * frequency * d * (1 + 2.5 * d)) * std::exp(-70 * d);
        break;
      }
      case Kind::Wind:
      case Kind::Forest: {
        s1 += (w - s1) * 0.02;
        s2 += (s1 - s2) * 0.02;
        u = (0.5 * std::sin(0.45 * t + 2 * std::sin(0.13 * t)) + 0.5) * 6 * s2;
        if (kind == Kind::Forest) {
          if (t >= next) {
            const double u1 = gen.unit(), u2 = gen.unit();
            next = t + 1.2 + 2.5 * u1;
            frequency = 2600 + 1400 * u2;
            eventStart = t;
          }
          const double d = t - eventStart;
          if (d >= 0 && d < 0.35) {
            const double mm = std::fmod(d, 0.11);
            const double envelope = mm < 0.07 ? std::sin(mm / 0.07 * kPi) : 0.0;
            u += 0.12 * envelope * std::sin(kTwoPi * frequency * d * (1 + 0.6 * std::sin(40 * mm)));
          }
        }
        break;
      }
      case Kind::Creak: {
        const double interval = 1 / std::max(0.5 * q, 0.05);
        if (t >= next && q > 0.05) {
          const double u1 = gen.unit(), u2 = gen.unit();
          next = t + (0.8 + 0.4 * u1) * interval;
          eventStart = t;
          frequency = 140 + 90 * u2;
        }
        const double d = t - eventStart;
        if (d >= 0 && d < 0.5) {
          phase += (1 + 0.4 * std::sin(9 * d)) * kTwoPi * frequency / kSoundRate;
          const double saw = 2 * std::fmod(phase / kTwoPi, 1.0) - 1;
          s1 += (saw * (1 + 0.3 * w) - s1) * 0.25;
          u = std::sin(std::min(2 * d, 1.0) * kPi) * 0.7 * s1;
        }
        break;
      }
      case Kind::Grind: {
        s1 += (w - s1) * 0.012;
        s2 += (s1 - s2) * 0.03;
        s3 += (w - s3) * 0.5;
        const double g = gen.next() > 0.92 ? 1.0 : 0.2;
        u = (0.2 * std::sin(kTwoPi * 0.7 * q * t) + 0.8) * q * (0.25 * g * (s3 - s1) + 9 * s2);
        break;
      }
      case Kind::Clack: {
        const double rate = std::max(0.25 * teeth * q, 0.5);
        if (t >= next && q > 0.05) {
          next = t + 1 / rate;
          eventStart = t;
        }
        const double d = t - eventStart;
        if (d >= 0 && d < 0.03)
          u = 0.6 * std::exp(-160 * d) * std::sin(kTwoPi * 1800 * d) + 0.3 * std::exp(-300 * d) * w;
        break;
      }
      case Kind::None: break;
    }
    double v = 1;
    if (follows) {
      m += (q - m) * 0.0005;
      // Creaks, grinds and clacks follow the speed themselves.
      if (kind != Kind::Creak && kind != Kind::Grind && kind != Kind::Clack) v = m;
    } else {
      m += (1 - m) * 0.0005;
    }
    const double a = std::max(fade, 0.0) * level * v * u;
    const double p = 0.15 * std::sin(0.7 * t);
    track.left[i] += float(a * (1 + p));
    track.right[i] += float(a * (1 - p));
  }
}

// One drawing event's scratch, by the style's tool (an erase by its own).
void addScratch(const FilmSound& film, const DrawSoundEvent& e, double level, Noise& gen, SoundTrack& track) {
  const std::size_t n = std::min(track.left.size(), track.right.size());
  const double start = std::max(e.start, 0.0);
  const double end = std::min(e.end, film.duration);
  if (!(start < end)) return;
  const double span = end - start;
  const double speed = e.length / std::max(span, 0.02);
  const double kindFactor = e.kind == 0 ? 0.45 : e.kind == 4 ? 0.6 : 1.0;
  const double a = level * kindFactor * (0.45 + 0.55 * std::min(e.weight, 1.0)) *
                   (0.55 + 0.45 * std::min(speed / 1500, 1.0));
  const double c = 0.15 * gen.next();
  const double f = 2600 + 700 * gen.unit();
  const std::string& tool = film.drawingTool;
  const float left = float(1 - c), right = float(1 + c);
  double s1 = 0, s2 = 0, s3 = 0, phase = 0;
  const std::size_t last = sampleAt(end + 0.03, n);
  for (std::size_t i = sampleAt(start, n); i < last; ++i) {
    const double tau = double(i) / kSoundRate - start;
    const double fadeIn = std::min(tau / 0.012, 1.0);
    const double fadeOut = std::min(std::max((span + 0.03 - tau) / 0.03, 0.0), 1.0);
    const double w = gen.next();
    double s;
    if (e.kind == 7) {
      s1 += (w - s1) * 0.06;
      s2 += (s1 - s2) * 0.02;
      s = (0.4 * std::sin(kTwoPi * 9 * tau) + 0.6) * 2.2 * (s1 - s2);
    } else if (tool == "marker") {
      s1 += (w - s1) * 0.45;
      s2 += (s1 - s2) * 0.12;
      phase += (1 + 0.02 * std::sin(37 * tau)) * kTwoPi * f / kSoundRate;
      s = (0.5 * std::sin(13 * tau + 1) + 0.5) * 0.18 * std::sin(phase) + 0.8 * (s1 - s2);
      if (tau < 0.02) s += 0.8 * std::exp(-250 * tau) * std::sin(kTwoPi * 900 * tau);  // the tip touching down
    } else if (tool == "chalk") {
      s1 += (w - s1) * 0.3;
      s2 += (s1 - s2) * 0.06;
      s = (gen.next() > 0.82 ? 2.2 : 0.7) * (s1 - s2);
      if (tau < 0.03) s += 1.6 * (0.6 * std::sin(kTwoPi * 1300 * tau) + 0.5 * w) * std::exp(-180 * tau);
    } else if (tool == "brush") {
      s1 += (w - s1) * 0.08;
      s2 += (s1 - s2) * 0.02;
      s = 1.2 * (s1 - s2);
    } else {  // pencil, and a tool with no sound of its own
      s1 += (w - s1) * 0.55;
      s2 += (s1 - s2) * 0.2;
      s3 += ((s1 - s2) - s3) * 0.6;
      s = s3 * (0.25 * std::sin(3 * std::sin(7 * tau) + kTwoPi * 43 * tau) + 0.75);
    }
    const float v = float(a * s * fadeIn * fadeOut);
    track.left[i] += v * left;
    track.right[i] += v * right;
  }
}

}  // namespace

double ambienceLevel(const std::string& loop) {
  switch (kindOf(loop)) {
    case Kind::Water:
    case Kind::Stream:
    case Kind::Clack: return 0.6;
    case Kind::Creak: return 0.45;
    case Kind::Grind: return 0.16;
    default: return 1.0;
  }
}

void addAmbienceLoops(const FilmSound& film, double base, SoundTrack& track) {
  Noise gen{kLoopSeed};  // carried from loop to loop
  for (const FilmSoundEntry& e : film.sounds)
    if (!e.loop.empty()) addLoop(film, e, base, gen, track);
}

void addDrawingSounds(const FilmSound& film, double base, SoundTrack& track) {
  const double level = base * 0.16 * film.drawingSound;
  Noise gen{kDrawingSeed};  // carried through every event, then every page turn
  for (const DrawSoundEvent& e : film.drawEvents) addScratch(film, e, level, gen, track);
  const std::size_t n = std::min(track.left.size(), track.right.size());
  for (double at : film.pageTurns) {
    const std::size_t first = sampleAt(std::max(at, 0.0), n);
    double s1 = 0, s2 = 0;
    for (std::size_t k = 0; k < 24000 && first + k < n; ++k) {
      const double tau = double(k) / kSoundRate;
      const double w = gen.next();
      s1 += (w - s1) * (0.05 + 0.6 * tau);
      s2 += (s1 - s2) * 0.03;
      const float v = float(std::sin(kTwoPi * tau) * 3.2 * level * (s1 - s2));
      track.left[first + k] += v;
      track.right[first + k] += v;
    }
  }
}

}  // namespace sl
