#include "film/sound/music_beds.h"

#include <sched.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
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

}  // namespace

std::span<const MusicBedRow> musicBedRows() { return kBeds; }

namespace {

enum class Part { Pad, Bass, MalletEven, MalletOdd, Shaker };

int barsFor(const MusicBedRow& bed, double seconds) {
  const double bar = 240 / bed.tempo;
  return std::max(2, int(std::ceil((seconds - 0.4) / bar)));
}

// The layers of one part for bar m, in the order they add up, for parts of
// size samples. Every layer of bar m starts at or after m bars.
void barLayers(const MusicBedRow& bed, int bars, Part part, int m, std::size_t size, std::vector<ToneLayer>& tones,
               std::vector<NoiseLayer>& noises) {
  const Style& style = kStyles[bed.style];
  const int* rhythm = kRhythm[bed.style];
  const double beat = 60 / bed.tempo;
  const double bar = 4 * beat;
  auto freq = [](int note) { return noteFrequency(double(note)); };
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
            tones.emplace_back(size, o, voice, freq(chord[i] + bed.root) * (1 + 0.0025 * j),
                               NoteEnvelope::held(voice, 0.6, 2), bed.pad * 0.05, 1);
          }
      break;
    case Part::Bass: {
      const int notes = last ? 1 : style.bassNotes;
      for (int i = 0; i < notes; ++i) {
        const double tau = style.bassDecay;
        const double gain = bed.style == 3 && i % 2 == 1 ? 0.16 : 0.24;
        tones.emplace_back(size, o + i * bar / notes, 1.6 * beat, freq(bed.bass[c] + bed.root - 24),
                           NoteEnvelope::struck(tau, 0.008), gain, 1);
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
        malletLayers(tones, size, start, freq(bed.root + 12 + tone), len, gain, 0.7);
      }
      break;
    case Part::Shaker:
      if (bed.shaker > 0 && !last)
        for (int l = 0; l < 8; ++l)
          noises.emplace_back(size, o + l * beat * 0.5, 0.05, 6500.0, 1.2, NoteEnvelope::struck(0.012, 0.004),
                              bed.shaker * 0.05 * (l % 2 == 1 ? 1.0 : 0.6), std::uint32_t(61 + l), 2);
      break;
  }
}

double partSeconds(const MusicBedRow& bed, int bars) { return bars * (4 * (60 / bed.tempo)) + 2.5; }

// One part of the bed, bar after bar. The parts never touch each other's
// buffers, so making them one at a time gives the same samples as all at
// once while holding one part in memory.
std::vector<float> composePart(const MusicBedRow& bed, int bars, Part part) {
  std::vector<float> out = silentSamples(partSeconds(bed, bars));
  ToneWaves waves;
  for (int m = 0; m < bars; ++m) {
    std::vector<ToneLayer> tones;
    std::vector<NoiseLayer> noises;
    barLayers(bed, bars, part, m, out.size(), tones, noises);
    for (ToneLayer& l : tones) l.addWaves(0, out.size(), out.data(), waves.waves(l, out.size()));
    for (NoiseLayer& l : noises) l.add(0, out.size(), out.data());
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

namespace {

// Even eighths lean left, odd ones right.
struct PartPan {
  Part part;
  float left, right;
};
constexpr PartPan kPans[] = {{Part::Pad, 1, 1}, {Part::Bass, 1, 1}, {Part::MalletEven, 1, 0.6f},
                             {Part::MalletOdd, 0.6f, 1}, {Part::Shaker, 0.8f, 1}};

}  // namespace

// In a named namespace, as MusicBedStream's state holds it.
namespace bed_threads {

// A few threads that run the tasks of one call between them, the caller
// among them; started once for a stream and kept.
class Workers {
 public:
  explicit Workers(unsigned threads) {
    // A thread that can't start (no room for its stack) leaves the work to the others.
    try {
      for (unsigned k = 1; k < threads; ++k) threads_.emplace_back([this] { loop(); });
    } catch (const std::system_error&) {
    }
  }
  ~Workers() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
  }
  // task(0) ... task(count - 1), back when all are done.
  void run(std::size_t count, const std::function<void(std::size_t)>& task) {
    if (threads_.empty() || count < 2) {
      for (std::size_t k = 0; k < count; ++k) task(k);
      return;
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      task_ = &task;
      count_ = count;
      next_ = 0;
      busy_ = threads_.size();
      ++round_;
    }
    wake_.notify_all();
    work();
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return busy_ == 0; });
    task_ = nullptr;
  }

 private:
  void work() {
    for (;;) {
      const std::size_t k = next_.fetch_add(1);
      if (k >= count_) return;
      (*task_)(k);
    }
  }
  void loop() {
    std::uint64_t seen = 0;
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [&] { return stop_ || round_ != seen; });
        if (stop_) return;
        seen = round_;
      }
      work();
      std::lock_guard<std::mutex> lock(mutex_);
      if (--busy_ == 0) done_.notify_one();
    }
  }
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  const std::function<void(std::size_t)>* task_ = nullptr;
  std::size_t count_ = 0, busy_ = 0;
  std::atomic<std::size_t> next_{0};
  std::uint64_t round_ = 0;
  bool stop_ = false;
};

}  // namespace bed_threads

namespace {

using bed_threads::Workers;

// The cores this process may run on, at most 8.
unsigned usableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  const int n = ::sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
  return unsigned(std::clamp(n, 1, 8));
}

// Frames made at once: each sounding note fills a buffer of this many.
constexpr std::size_t kChunk = 32768;

}  // namespace

struct MusicBedStream::State {
  struct PartState {
    int nextBar = 0;
    std::vector<ToneLayer> tones;  // sounding or still to come, in the order they add up
    std::vector<NoiseLayer> noises;
    std::vector<const double*> waves;  // of the tones sounding in the chunk
    std::vector<float> mono;            // the part's chunk
  };
  const MusicBedRow* bed = nullptr;
  int bars = 0;
  std::size_t size = 0;  // a part's length, at least the bed's
  std::size_t fade = 0;
  PartState parts[5];
  ToneWaves waves;
  std::unique_ptr<Workers> workers;
};

MusicBedStream::MusicBedStream() = default;
MusicBedStream::~MusicBedStream() = default;

bool MusicBedStream::open(const std::string& name, double seconds) {
  const MusicBedRow* bed = findBed(name);
  if (!usable(bed, seconds)) return false;
  std::unique_ptr<Workers> workers = state_ ? std::move(state_->workers) : nullptr;
  state_ = std::make_unique<State>();
  state_->bed = bed;
  state_->bars = barsFor(*bed, seconds);
  state_->size = silentFrames(partSeconds(*bed, state_->bars));
  state_->fade = std::size_t(std::floor(std::min(seconds * 0.25, 2.0) * kSoundRate));
  state_->workers = std::move(workers);
  frames_ = std::size_t(std::floor(seconds * kSoundRate));
  at_ = 0;
  return true;
}

std::size_t MusicBedStream::next(std::size_t count, float* left, float* right) {
  if (!state_) return 0;
  std::size_t made = 0;
  while (made < count && at_ < frames_) {
    const std::size_t n = nextChunk(std::min(count - made, kChunk), left + made, right + made);
    made += n;
  }
  return made;
}

// The parts are made side by side, each into its own buffer, its notes
// added in place in the order a whole part adds them; then the parts are
// panned into the chunk one after another, as a whole bed adds them.
std::size_t MusicBedStream::nextChunk(std::size_t count, float* left, float* right) {
  State& s = *state_;
  const std::size_t from = at_, to = from + std::min(count, frames_ - at_);
  const std::size_t n = to - from;
  const double bar = 4 * (60 / s.bed->tempo);
  for (std::size_t k = 0; k < 5; ++k) {
    State::PartState& p = s.parts[k];
    while (p.nextBar < s.bars && p.nextBar * bar * kSoundRate < double(to))
      barLayers(*s.bed, s.bars, kPans[k].part, p.nextBar++, s.size, p.tones, p.noises);
  }
  // The waves are made here, before the parts read them side by side (the
  // mallet parts share pitches); the second round makes none, so no pointer
  // it hands out moves.
  for (int round = 0; round < 2; ++round)
    for (State::PartState& p : s.parts) {
      p.waves.clear();
      for (const ToneLayer& l : p.tones)
        if (l.first() < to) p.waves.push_back(s.waves.waves(l, to));
    }
  if (!s.workers) s.workers = std::make_unique<Workers>(usableCores());
  s.workers->run(5, [&](std::size_t k) {
    State::PartState& p = s.parts[k];
    p.mono.assign(n, 0.0f);
    std::size_t w = 0;
    for (ToneLayer& l : p.tones)
      if (l.first() < to) l.addWaves(from, to, p.mono.data(), p.waves[w++]);
    for (NoiseLayer& l : p.noises)
      if (l.first() < to) l.add(from, to, p.mono.data());
  });
  std::fill_n(left, n, 0.0f);
  std::fill_n(right, n, 0.0f);
  for (std::size_t k = 0; k < 5; ++k) {
    State::PartState& p = s.parts[k];
    std::erase_if(p.tones, [to](const ToneLayer& l) { return l.end() <= to; });
    std::erase_if(p.noises, [to](const NoiseLayer& l) { return l.end() <= to; });
    const float gl = kPans[k].left, gr = kPans[k].right;
    for (std::size_t i = 0; i < n; ++i) {
      left[i] += gl * p.mono[i];
      right[i] += gr * p.mono[i];
    }
  }
  for (std::size_t i = from; i < to && i < 19200; ++i) {
    const float g = float(i) / 19200.0f;
    left[i - from] *= g;
    right[i - from] *= g;
  }
  for (std::size_t i = from; i < to; ++i) {
    const std::size_t j = frames_ - 1 - i;
    if (j >= s.fade) continue;
    const float g = float(j) / float(s.fade);
    left[i - from] *= g;
    right[i - from] *= g;
  }
  at_ = to;
  return n;
}

bool renderMusicBed(const std::string& name, double seconds, SoundTrack& track) {
  MusicBedStream bed;
  if (!bed.open(name, seconds)) return false;
  track.rate = kSoundRate;
  track.left.assign(bed.frames(), 0.0f);
  track.right.assign(bed.frames(), 0.0f);
  bed.next(bed.frames(), track.left.data(), track.right.data());
  return true;
}

}  // namespace sl
