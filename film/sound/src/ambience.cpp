/*
 * Synthesizes a film's looping background sounds, drawing scratches and page-turn swishes from
 * noise, simple filters and sines, and adds them onto stereo float samples. Entries of the film
 * become makers, functions that build a layer from a given noise state; a chain runs its makers in
 * order and hands each layer's final state to the next. addAmbienceLoops and addDrawingSounds run
 * a chain over a whole track at once. AmbienceStream works out each layer's starting state up
 * front and then mixes stretch by stretch; its stretches must move forward, and rewind() goes back
 * to the beginning.
 */
#include "film/sound/ambience.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "synth_constants.h"

namespace sl {
namespace {

// Loops and drawing sounds run from separate seeds, so adding a loop leaves the scratches as they
// were. A seed must not be zero, because xorshift cannot leave zero.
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

}  // namespace

// In a named namespace, as AmbienceStream's state holds them.
namespace ambience_layers {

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

// A sound of effects track 2 made a stretch at a time over [first, last):
// its noise generator and filters carry from one stretch to the next. With
// no output the samples are made and dropped, which moves the generator on
// as far as the whole sound does.
class EffectLayer {
 public:
  virtual ~EffectLayer() = default;
  virtual void add(std::size_t from, std::size_t to, float* left, float* right) = 0;
  // Each derived constructor sets the range [first, last) and must set gen as well: the zero state
  // given here would yield -1 for ever.
  std::size_t first = 0, last = 0;
  Noise gen{0};
};

}  // namespace ambience_layers

namespace {

using ambience_layers::EffectLayer;
using ambience_layers::Noise;

class LoopLayer final : public EffectLayer {
 public:
  LoopLayer(const FilmSound& film, const FilmSoundEntry& e, double base, Noise start, std::size_t n)
      : film_(film), e_(e), kind_(kindOf(e.loop)) {
    gen = start;
    start_ = std::max(e.start, 0.0);
    // An end at or before the start means the loop runs to the film's end: start 2 and end 0 in a
    // 10 s film give 2 to 10.
    end_ = e.end > e.start ? e.end : film.duration;
    end_ = std::min(end_, film.duration);
    first = sampleAt(start_, n);
    last = sampleAt(end_, n);
    at_ = first;
    follows_ = e.followLayer >= 0;
    level_ = ambienceLevel(e.loop) * base * heldSoundGain(e.gain) * 0.5;
    teeth_ = e.teeth > 0 ? e.teeth : 8;
  }

  void add(std::size_t from, std::size_t to, float* left, float* right) override {
    const Kind kind = kind_;
    const double start = start_, end = end_, level = level_, teeth = teeth_;
    const bool follows = follows_;
    // Work resumes at at_, not at from, since the filters and noise depend on the samples before;
    // those ahead of from are made and dropped below.
    for (std::size_t i = at_; i < std::min(to, last); ++i) {
      const double t = double(i) / kSoundRate;
      // A layer's clock is costly to evaluate: once every 10 ms.
      if (follows && (i - first) % 480 == 0)
        raw_ = film_.layerTimeRate ? std::fabs(film_.layerTimeRate(e_.followLayer, t)) : 1.0;
      // Fades take 0.6 s at each end, so a loop shorter than 1.2 s doesn't reach full level: one
      // of 0.6 s peaks at 0.5. The first sample is rounded down and can lie just before start,
      // making this slightly negative; it is held to 0 where it is used.
      const double fade = std::min({1.0, (end - t) / 0.6, (t - start) / 0.6});
      const double q = follows ? std::min(raw_, 1.5) : 1.0;
      const double w = gen.next();
      double u = 0;
      switch (kind) {
        case Kind::Water:
        case Kind::Stream: {
          s1_ += (w - s1_) * 0.18;
          s2_ += (s1_ - s2_) * 0.05;
          u = (0.4 * std::sin(3 * std::sin(2.1 * t) + 7.3 * t) * std::sin(3.7 * t + 1.1) + 0.6) * 1.6 * (s1_ - s2_);
          // next_ starts at 0, so the first drop falls on the layer's first sample. Gaps are then
          // 0.04 to 0.29 s for water and 0.04 to 0.165 s for a stream.
          if (t >= next_) {
            // Named draws have a fixed order, which the dropped run in chainStarts and the real
            // run must share.
            const double u1 = gen.unit(), u2 = gen.unit();
            next_ = t + 0.04 + u1 * 0.25 / (kind == Kind::Stream ? 2 : 1);
            frequency_ = 700 + 900 * u2;
            eventStart_ = t;
          }
          const double d = t - eventStart_;
          // The pitch rises as the drop rings: the phase f * d * (1 + 2.5 * d) moves at f * (1 + 5
          // * d), so 1000 Hz ends near 1250 Hz.
          if (d >= 0 && d < 0.05)
            u += 0.25 * std::sin(kTwoPi * frequency_ * d * (1 + 2.5 * d)) * std::exp(-70 * d);
          break;
        }
        case Kind::Wind:
        case Kind::Forest: {
          s1_ += (w - s1_) * 0.02;
          s2_ += (s1_ - s2_) * 0.02;
          u = (0.5 * std::sin(0.45 * t + 2 * std::sin(0.13 * t)) + 0.5) * 6 * s2_;
          if (kind == Kind::Forest) {
            if (t >= next_) {
              const double u1 = gen.unit(), u2 = gen.unit();
              next_ = t + 1.2 + 2.5 * u1;
              frequency_ = 2600 + 1400 * u2;
              eventStart_ = t;
            }
            const double d = t - eventStart_;
            if (d >= 0 && d < 0.35) {
              const double mm = std::fmod(d, 0.11);
              const double envelope = mm < 0.07 ? std::sin(mm / 0.07 * kPi) : 0.0;
              u += 0.12 * envelope * std::sin(kTwoPi * frequency_ * d * (1 + 0.6 * std::sin(40 * mm)));
            }
          }
          break;
        }
        case Kind::Creak: {
          // At q = 1 creaks come about 2 s apart, 1.6 to 2.4 s with the random factor. The 0.05
          // floor keeps the gap finite when q is 0.
          const double interval = 1 / std::max(0.5 * q, 0.05);
          // Near a standstill no new creak begins, but one already sounding runs out. Once next_
          // has passed, the next comes as soon as q is above 0.05 again.
          if (t >= next_ && q > 0.05) {
            const double u1 = gen.unit(), u2 = gen.unit();
            next_ = t + (0.8 + 0.4 * u1) * interval;
            eventStart_ = t;
            frequency_ = 140 + 90 * u2;
          }
          const double d = t - eventStart_;
          if (d >= 0 && d < 0.5) {
            phase_ += (1 + 0.4 * std::sin(9 * d)) * kTwoPi * frequency_ / kSoundRate;
            const double saw = 2 * std::fmod(phase_ / kTwoPi, 1.0) - 1;
            s1_ += (saw * (1 + 0.3 * w) - s1_) * 0.25;
            u = std::sin(std::min(2 * d, 1.0) * kPi) * 0.7 * s1_;
          }
          break;
        }
        case Kind::Grind: {
          s1_ += (w - s1_) * 0.012;
          s2_ += (s1_ - s2_) * 0.03;
          s3_ += (w - s3_) * 0.5;
          // A second draw for each sample; about 4 in 100 exceed 0.92 and let a loud grain
          // through.
          const double g = gen.next() > 0.92 ? 1.0 : 0.2;
          u = (0.2 * std::sin(kTwoPi * 0.7 * q * t) + 0.8) * q * (0.25 * g * (s3_ - s1_) + 9 * s2_);
          break;
        }
        case Kind::Clack: {
          // With 8 teeth and q = 1 this is 2 clacks a second; the floor of 0.5 limits the gap to 2
          // s.
          const double rate = std::max(0.25 * teeth * q, 0.5);
          if (t >= next_ && q > 0.05) {
            next_ = t + 1 / rate;
            eventStart_ = t;
          }
          const double d = t - eventStart_;
          if (d >= 0 && d < 0.03)
            u = 0.6 * std::exp(-160 * d) * std::sin(kTwoPi * 1800 * d) + 0.3 * std::exp(-300 * d) * w;
          break;
        }
        case Kind::None: break;
      }
      double v = 1;
      if (follows) {
        // Smooths the speed over about 2000 samples, 42 ms, so the level doesn't step at each 10
        // ms reading.
        m_ += (q - m_) * 0.0005;
        // Creaks, grinds and clacks follow the speed themselves.
        if (kind != Kind::Creak && kind != Kind::Grind && kind != Kind::Clack) v = m_;
      } else {
        m_ += (1 - m_) * 0.0005;
      }
      // Skipping comes only after the noise, filters and event times have moved on; doing it
      // earlier would put later samples, and later layers of the chain, out of step.
      if (!left || i < from) continue;
      const double a = std::max(fade, 0.0) * level * v * u;
      const double p = 0.15 * std::sin(0.7 * t);
      left[i - from] += float(a * (1 + p));
      right[i - from] += float(a * (1 - p));
    }
    at_ = std::max(at_, std::min(to, last));
  }

 private:
  // Held by reference: the film must outlive the layer, and its list of sounds must not change
  // meanwhile.
  const FilmSound& film_;
  const FilmSoundEntry& e_;
  Kind kind_;
  double start_ = 0, end_ = 0, level_ = 0, teeth_ = 8;
  bool follows_ = false;
  std::size_t at_ = 0;
  // eventStart_ of -1 puts the last event at least 1 s back, longer than the longest event here
  // (0.5 s), so nothing rings before the first one begins.
  double s1_ = 0, s2_ = 0, s3_ = 0, phase_ = 0, next_ = 0, eventStart_ = -1, frequency_ = 0, m_ = 0, raw_ = 1;
};

// One drawing event's scratch, by the style's tool (an erase by its own).
class ScratchLayer final : public EffectLayer {
 public:
  // Null for an event with no length, which takes nothing of the noise.
  static std::unique_ptr<EffectLayer> make(const FilmSound& film, const DrawSoundEvent& e, double level, Noise start,
                                           std::size_t n) {
    const double from = std::max(e.start, 0.0);
    const double end = std::min(e.end, film.duration);
    if (!(from < end)) return nullptr;
    return std::unique_ptr<EffectLayer>(new ScratchLayer(film, e, level, start, n, from, end));
  }

  void add(std::size_t from, std::size_t to, float* left, float* right) override {
    const std::string& tool = film_.drawingTool;
    const double start = start_, span = span_, a = a_, f = f_;
    for (std::size_t i = at_; i < std::min(to, last); ++i) {
      const double tau = double(i) / kSoundRate - start;
      const double fadeIn = std::min(tau / 0.012, 1.0);
      // Full level lasts to the event's end and the fade takes the 30 ms after it, which is why
      // last is set 0.03 s later.
      const double fadeOut = std::min(std::max((span + 0.03 - tau) / 0.03, 0.0), 1.0);
      const double w = gen.next();
      double s;
      if (kind_ == 7) {
        s1_ += (w - s1_) * 0.06;
        s2_ += (s1_ - s2_) * 0.02;
        s = (0.4 * std::sin(kTwoPi * 9 * tau) + 0.6) * 2.2 * (s1_ - s2_);
      } else if (tool == "marker") {
        s1_ += (w - s1_) * 0.45;
        s2_ += (s1_ - s2_) * 0.12;
        phase_ += (1 + 0.02 * std::sin(37 * tau)) * kTwoPi * f / kSoundRate;
        s = (0.5 * std::sin(13 * tau + 1) + 0.5) * 0.18 * std::sin(phase_) + 0.8 * (s1_ - s2_);
        if (tau < 0.02) s += 0.8 * std::exp(-250 * tau) * std::sin(kTwoPi * 900 * tau);  // the tip touching down
      } else if (tool == "chalk") {
        s1_ += (w - s1_) * 0.3;
        s2_ += (s1_ - s2_) * 0.06;
        // Chalk takes a second draw for each sample; about 9 in 100 exceed 0.82 and give a coarse
        // grain. The tool thus changes how far the generator moves, and with it the later layers
        // of the chain.
        s = (gen.next() > 0.82 ? 2.2 : 0.7) * (s1_ - s2_);
        if (tau < 0.03) s += 1.6 * (0.6 * std::sin(kTwoPi * 1300 * tau) + 0.5 * w) * std::exp(-180 * tau);
      } else if (tool == "brush") {
        s1_ += (w - s1_) * 0.08;
        s2_ += (s1_ - s2_) * 0.02;
        s = 1.2 * (s1_ - s2_);
      } else {  // pencil, and a tool with no sound of its own
        s1_ += (w - s1_) * 0.55;
        s2_ += (s1_ - s2_) * 0.2;
        s3_ += ((s1_ - s2_) - s3_) * 0.6;
        s = s3_ * (0.25 * std::sin(3 * std::sin(7 * tau) + kTwoPi * 43 * tau) + 0.75);
      }
      if (!left || i < from) continue;
      const float v = float(a * s * fadeIn * fadeOut);
      left[i - from] += v * left_;
      right[i - from] += v * right_;
    }
    at_ = std::max(at_, std::min(to, last));
  }

 private:
  ScratchLayer(const FilmSound& film, const DrawSoundEvent& e, double level, Noise startGen, std::size_t n,
               double start, double end)
      : film_(film), kind_(e.kind), start_(start) {
    gen = startGen;
    span_ = end - start;
    const double speed = e.length / std::max(span_, 0.02);
    const double kindFactor = e.kind == 0 ? 0.45 : e.kind == 4 ? 0.6 : 1.0;
    // Kind 0 with weight 1 and a speed of 750 gives 0.45 * 1 * 0.775, about 0.35 of level.
    a_ = level * kindFactor * (0.45 + 0.55 * std::min(e.weight, 1.0)) * (0.55 + 0.45 * std::min(speed / 1500, 1.0));
    // Building the layer itself takes two draws, pan and then pitch, so a start state has to be
    // recorded before the layer is made.
    const double c = 0.15 * gen.next();
    f_ = 2600 + 700 * gen.unit();
    left_ = float(1 - c);
    right_ = float(1 + c);
    first = sampleAt(start, n);
    last = sampleAt(end + 0.03, n);
    at_ = first;
  }

  const FilmSound& film_;
  int kind_;
  double start_, span_ = 0, a_ = 0, f_ = 0;
  float left_ = 1, right_ = 1;
  std::size_t at_ = 0;
  double s1_ = 0, s2_ = 0, s3_ = 0, phase_ = 0;
};

// A page turn's swish, half a second.
class PageTurnLayer final : public EffectLayer {
 public:
  PageTurnLayer(double at, double level, Noise start, std::size_t n) : level_(level) {
    gen = start;
    first = sampleAt(std::max(at, 0.0), n);
    last = std::min(n, first + 24000);
    at_ = first;
  }

  void add(std::size_t from, std::size_t to, float* left, float* right) override {
    for (std::size_t i = at_; i < std::min(to, last); ++i) {
      const double tau = double(i - first) / kSoundRate;
      const double w = gen.next();
      s1_ += (w - s1_) * (0.05 + 0.6 * tau);
      s2_ += (s1_ - s2_) * 0.03;
      if (!left || i < from) continue;
      // By tau = 0.5 the sine has passed through one half-wave, so the swish starts and ends in
      // silence.
      const float v = float(std::sin(kTwoPi * tau) * 3.2 * level_ * (s1_ - s2_));
      left[i - from] += v;
      right[i - from] += v;
    }
    at_ = std::max(at_, std::min(to, last));
  }

 private:
  double level_;
  std::size_t at_ = 0;
  double s1_ = 0, s2_ = 0;
};

using MakeLayer = std::function<std::unique_ptr<EffectLayer>(Noise)>;

// One chain of layers that hand the noise generator on: each starts where
// the one before left it. A layer is made once here with its samples
// dropped to find where the next starts (the last one needn't be).
void chainStarts(const std::vector<MakeLayer>& makers, Noise gen, std::vector<std::pair<MakeLayer, Noise>>& out) {
  for (std::size_t k = 0; k < makers.size(); ++k) {
    out.emplace_back(makers[k], gen);
    if (k + 1 == makers.size()) break;
    // A null layer leaves gen as it was, as in addChain. Both must hand the state on alike, or a
    // stream would differ from the whole track.
    if (std::unique_ptr<EffectLayer> probe = makers[k](gen)) {
      probe->add(probe->first, probe->last, nullptr, nullptr);
      gen = probe->gen;
    }
  }
}

// The chain onto a whole track, one layer after another.
void addChain(const std::vector<MakeLayer>& makers, Noise gen, SoundTrack& track) {
  for (const MakeLayer& make : makers) {
    std::unique_ptr<EffectLayer> layer = make(gen);
    if (!layer) continue;
    layer->add(layer->first, layer->last, track.left.data() + layer->first, track.right.data() + layer->first);
    gen = layer->gen;
  }
}

std::vector<MakeLayer> loopMakers(const FilmSound& film, double base, std::size_t n) {
  std::vector<MakeLayer> out;
  // An entry without a loop name gets no maker and takes no noise. An unknown name gets a silent
  // layer that still draws, so it shifts the loops after it.
  for (const FilmSoundEntry& e : film.sounds)
    if (!e.loop.empty())
      out.push_back([&film, &e, base, n](Noise gen) { return std::make_unique<LoopLayer>(film, e, base, gen, n); });
  return out;
}

std::vector<MakeLayer> drawingMakers(const FilmSound& film, double base, std::size_t n) {
  const double level = base * 0.16 * heldSoundGain(film.drawingSound);
  std::vector<MakeLayer> out;
  // Scratches come before page turns whatever their times, and this order decides which noise each
  // one gets.
  for (const DrawSoundEvent& e : film.drawEvents)
    out.push_back([&film, &e, level, n](Noise gen) { return ScratchLayer::make(film, e, level, gen, n); });
  for (double at : film.pageTurns)
    out.push_back([at, level, n](Noise gen) -> std::unique_ptr<EffectLayer> {
      return std::make_unique<PageTurnLayer>(at, level, gen, n);
    });
  return out;
}

std::size_t lengthOf(const SoundTrack& track) { return std::min(track.left.size(), track.right.size()); }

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
  addChain(loopMakers(film, base, lengthOf(track)), Noise{kLoopSeed}, track);
}

void addDrawingSounds(const FilmSound& film, double base, SoundTrack& track) {
  addChain(drawingMakers(film, base, lengthOf(track)), Noise{kDrawingSeed}, track);
}

struct AmbienceStream::State {
  // Kept for the stream's whole life so that layers can be rebuilt; layers holds only those not
  // yet finished.
  std::vector<std::pair<MakeLayer, Noise>> starts;
  std::vector<std::unique_ptr<EffectLayer>> layers;
};

AmbienceStream::AmbienceStream(const FilmSound& film, double base, std::size_t frames, bool drawing)
    : state_(std::make_unique<State>()) {
  // This synthesizes all but the last layer of each chain, so construction costs nearly as much as
  // making the sound once. The makers refer to film, which must outlive the stream.
  chainStarts(loopMakers(film, base, frames), Noise{kLoopSeed}, state_->starts);
  if (drawing) chainStarts(drawingMakers(film, base, frames), Noise{kDrawingSeed}, state_->starts);
  rewind();
}

AmbienceStream::~AmbienceStream() = default;

void AmbienceStream::rewind() {
  state_->layers.clear();
  for (const auto& [make, gen] : state_->starts)
    if (std::unique_ptr<EffectLayer> layer = make(gen)) state_->layers.push_back(std::move(layer));
}

void AmbienceStream::add(std::size_t from, std::size_t to, float* left, float* right) {
  auto& layers = state_->layers;
  // Layers outside the stretch are left untouched; one reached late catches up from its own at_,
  // so a jump forward still gives the right samples.
  for (auto& layer : layers)
    if (layer->first < to && layer->last > from) layer->add(from, to, left, right);
  // Finished layers are freed, so going back to an earlier stretch needs rewind() first.
  std::erase_if(layers, [to](const std::unique_ptr<EffectLayer>& l) { return l->last <= to; });
}

}  // namespace sl
