#include "film/sound/mix_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <map>

#include "film/sound/ambience.h"
#include "film/sound/music_beds.h"
#include "film/sound/sound_cues.h"
#include "film/sound/sound_file.h"
#include "platform/printable.h"
#include "track_peak.h"

namespace sl {
namespace {

constexpr std::size_t kWindow = 480;              // 10 ms
constexpr std::size_t kCutFade = 720;             // 15 ms

// The note for a file read with its samples beyond full scale clipped.
std::string clippedNote(const std::string& path) {
  return std::string(kSoundClipped) + " (" + platform::printable(path) + ")";
}

std::string oneDecimal(double x) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.1f", x);
  return buf;
}

using CueKey = std::pair<std::string, std::string>;

CueKey cueKey(const FilmSound& film, const SoundCue& c) {
  if (c.source >= 0 && std::size_t(c.source) < film.sounds.size())
    return {film.sounds[std::size_t(c.source)].play, film.sounds[std::size_t(c.source)].file};
  return {c.sound, ""};
}

// The frame a cue starts at, or n when it starts after the film's end.
std::size_t cueStart(const SoundCue& c, std::size_t n) {
  const double at = std::floor(c.time * kSoundRate);
  if (!(at < double(n))) return n;
  return at > 0 ? std::size_t(at) : 0;
}

// The frames a cue may play before its length ends it, 0 for none.
std::size_t cueAllowed(const SoundCue& c) {
  const double allowed = std::floor(c.length * kSoundRate + 0.5);
  return !(allowed > 0) ? 0 : allowed >= 1e18 ? std::size_t(1e18) : std::size_t(allowed);
}

}  // namespace

// In a named namespace, as MixStream's state holds them.
namespace mix_stream_parts {

// A cue's sound: a built-in one held whole (a few seconds at most), a file
// read as far as its cues play it, a block at a time. frames is the sound's
// whole length, which decides whether a cue cuts it; kept how much of it
// plays at all.
struct CueSource {
  bool ok = false;
  std::string error;
  std::string path;  // a file's
  SoundTrack samples;  // a built-in sound's
  std::size_t frames = 0, kept = 0;
  std::size_t need = 0;  // frames any of its cues plays
  std::size_t last = 0;  // its last cue
  SoundFileReader reader;  // open while a cue of it plays
};

// One cue as it plays: frames [start, end) of its track from its sound's
// frame 0, the last `fade` of its m frames fading when it is cut.
struct CuePlay {
  std::size_t cue = 0;
  CueSource* source = nullptr;
  int track = 1;
  std::size_t start = 0, end = 0, m = 0, fade = 0;
  double level = 1;
};

// An unnamed file for the music bed between passes; gone when closed.
class ScratchFile {
 public:
  ~ScratchFile() { close(); }
  bool open(const std::string& folder) {
    fd_ = ::open(folder.c_str(), O_RDWR | O_TMPFILE | O_CLOEXEC, 0600);
    if (fd_ < 0) {
      // No O_TMPFILE on this file system: a named file, unlinked at once.
      std::string name = folder + "/.sound-export-XXXXXX";
      fd_ = ::mkostemp(name.data(), O_CLOEXEC);
      if (fd_ >= 0) ::unlink(name.c_str());
    }
    return fd_ >= 0;
  }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  bool isOpen() const { return fd_ >= 0; }
  bool write(std::uint64_t at, const void* data, std::size_t size) { return io(at, const_cast<void*>(data), size, true); }
  bool read(std::uint64_t at, void* data, std::size_t size) { return io(at, data, size, false); }

 private:
  bool io(std::uint64_t at, void* data, std::size_t size, bool out) {
    char* p = static_cast<char*>(data);
    while (size > 0) {
      const ssize_t n = out ? ::pwrite(fd_, p, size, off_t(at)) : ::pread(fd_, p, size, off_t(at));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      p += n;
      at += std::uint64_t(n);
      size -= std::size_t(n);
    }
    return true;
  }
  int fd_ = -1;
};

}  // namespace mix_stream_parts

namespace {

using mix_stream_parts::CueSource;
using mix_stream_parts::CuePlay;
using mix_stream_parts::ScratchFile;

}  // namespace

struct MixStream::State {
  const FilmSound* film = nullptr;
  SoundMix* mix = nullptr;  // for the note of a cue whose file fails later
  std::size_t n = 0;
  std::size_t at = 0;
  // The voice and its ducking.
  bool hasVoice = false;
  SoundFileReader voice;
  std::size_t voiceFrames = 0;
  std::vector<double> rms;  // a 10 ms window's
  double rmsPeak = 0;
  double envelope = 0;
  // The music: a file (looped when shorter than the film) or a bed.
  bool musicOk = false;
  SoundFileReader musicFile;
  std::size_t musicFrames = 0;
  MusicBedStream bed;
  std::string bedName;
  ScratchFile bedKept;  // the bed as composed, two floats a frame
  double under = 0, open = 0;
  std::size_t fade = 0;
  // The effects.
  double base = 1;
  std::unique_ptr<AmbienceStream> ambience;
  std::map<CueKey, CueSource> sources;
  std::vector<CuePlay> cues;  // in cue order
  std::vector<float> scratchLeft, scratchRight, interleaved;

  bool musicBlock(std::size_t from, std::size_t count, float* left, float* right, std::string* error);
};

MixStream::MixStream() = default;
MixStream::~MixStream() = default;

std::size_t MixStream::frames() const { return state_ ? state_->n : 0; }
bool MixStream::hasVoice() const { return state_ && state_->hasVoice; }

bool MixStream::open(const FilmSound& film, SoundMix& mix, const std::string& scratch,
                     const std::function<void(std::size_t)>& progress) {
  mix = SoundMix();
  state_.reset();
  if (!std::isfinite(film.duration) || film.duration > kMaxMixSeconds) {
    mix.notes.push_back("the film is " + oneDecimal(film.duration) +
                        " s long: its sound is made for films of up to an hour");
    return false;
  }
  auto st = std::make_unique<State>();
  State& s = *st;
  s.film = &film;
  s.mix = &mix;
  const double duration = film.duration;
  const std::size_t n = std::size_t(std::floor(std::max(duration, 0.1) * kSoundRate));
  s.n = n;
  std::vector<float> left(kBlockFrames), right(kBlockFrames);

  // The voice, from time 0, cut at the film's end: its RMS over 10 ms
  // windows (the left channel), read once here.
  if (!film.voice.empty()) {
    const std::string path = resolveSoundPath(film.folder, film.voice);
    std::string error;
    bool ok = s.voice.open(path, &error);
    if (ok) {
      s.voiceFrames = std::size_t(std::min<std::uint64_t>(s.voice.frames(), n));
      s.rms.assign(n / kWindow + 1, 0.0);
      for (std::size_t from = 0; ok && from < s.voiceFrames; from += kBlockFrames) {
        const std::size_t count = std::min(kBlockFrames, s.voiceFrames - from);
        ok = s.voice.read(from, count, left.data(), right.data(), &error);
        for (std::size_t i = 0; ok && i < count; ++i)
          s.rms[(from + i) / kWindow] += double(left[i]) * left[i];
      }
    }
    if (ok) {
      s.hasVoice = true;
      if (s.voice.clipped()) mix.notes.push_back("the voice: " + clippedNote(path));
    } else {
      s.voice.close();
      mix.notes.push_back("the voice: " + error);
      mix.unreadable.push_back(mix.notes.back());
    }
  }

  // Speech: its RMS over the windows that speak; the envelope opens in 70 ms
  // and closes in 550 ms on the windows above 6 % of the loudest.
  double speech = 0.1;
  if (s.hasVoice) {
    for (double& r : s.rms) {
      r = std::sqrt(r / kWindow);
      s.rmsPeak = std::max(s.rmsPeak, r);
    }
    double sq = 0;
    std::size_t count = 0;
    for (double r : s.rms)
      if (r > 0.12 * s.rmsPeak) {
        sq += r * r;
        ++count;
      }
    if (count) speech = std::sqrt(sq / double(count));
  }

  // Music: its loudness over the film's length, from one pass over it.
  if (film.hasMusic) {
    std::string error;
    bool ok = false;
    if (!film.musicFile.empty()) {
      const std::string path = resolveSoundPath(film.folder, film.musicFile);
      ok = s.musicFile.open(path, &error);
      if (ok) s.musicFrames = std::size_t(std::min<std::uint64_t>(s.musicFile.frames(), n));
      if (ok && s.musicFile.clipped()) mix.notes.push_back("the music: " + clippedNote(path));
    } else {
      s.bedName = film.musicBed.empty() ? std::string("playful") : film.musicBed;
      ok = s.bed.open(s.bedName, duration);
      if (!ok) error = "no bed \"" + platform::printable(s.bedName) + "\"";
      if (ok && !scratch.empty()) s.bedKept.open(scratch);
    }
    double power = 0;
    for (std::size_t from = 0; ok && from < n; from += kBlockFrames) {
      const std::size_t count = std::min(kBlockFrames, n - from);
      if (film.musicFile.empty()) {
        const std::size_t made = s.bed.next(count, left.data(), right.data());
        std::fill(left.begin() + std::ptrdiff_t(made), left.begin() + std::ptrdiff_t(count), 0.0f);
        std::fill(right.begin() + std::ptrdiff_t(made), right.begin() + std::ptrdiff_t(count), 0.0f);
        if (s.bedKept.isOpen() && made > 0) {
          s.interleaved.resize(2 * made);
          for (std::size_t i = 0; i < made; ++i) {
            s.interleaved[2 * i] = left[i];
            s.interleaved[2 * i + 1] = right[i];
          }
          if (!s.bedKept.write(std::uint64_t(from) * 8, s.interleaved.data(), made * 8)) s.bedKept.close();
        }
      } else {
        ok = s.musicBlock(from, count, left.data(), right.data(), &error);
      }
      for (std::size_t i = 0; ok && i < count; ++i)
        power += (double(left[i]) * left[i] + double(right[i]) * right[i]) * 0.5;
      if (progress) progress(from + count);
    }
    if (!ok) {
      mix.notes.push_back("the music: " + error);
      if (!film.musicFile.empty()) mix.unreadable.push_back(mix.notes.back());
      s.musicFile.close();
    } else {
      s.musicOk = true;
      const double rms = std::max(std::sqrt(power / double(std::max<std::size_t>(n, 1))), 1e-9);
      // Gain and duck held (sound_mix.h) keep the product finite: speech is
      // at most 1 and rms at least 1e-9, so under stays within 1e21.
      const double duck = heldMusicDuck(film.musicDuck);
      s.under = std::pow(10.0, -duck / 20) * speech / rms * heldSoundGain(film.musicGain);
      s.open = s.under * std::pow(10.0, std::min(0.45 * duck, 6.0) / 20);
      const double fadeSeconds = std::min(0.2 * duration, 1.5);
      s.fade = fadeSeconds > 0 ? std::size_t(std::floor(fadeSeconds * kSoundRate)) : 0;
    }
  }

  // Quieter speech turns every effect down, louder speech up.
  s.base = s.hasVoice ? std::clamp(speech / 0.11, 0.35, 1.6) : 1.0;
  s.ambience = std::make_unique<AmbienceStream>(film, s.base, n, film.drawingOn && film.drawingSound > 0);
  mix.cues = placeSoundCues(film, &mix.notes);

  // Each cue's sound, fetched once however many cues play it, and only as
  // far as they play it: a long file under a short cue is not read whole.
  for (std::size_t k = 0; k < mix.cues.size(); ++k) {
    const SoundCue& c = mix.cues[k];
    CueSource& src = s.sources[cueKey(film, c)];
    src.need = std::max(src.need, std::min(cueAllowed(c), n - cueStart(c, n)));
    src.last = k;
  }
  std::map<CueKey, bool> fetched;
  for (std::size_t k = 0; k < mix.cues.size(); ++k) {
    const SoundCue& c = mix.cues[k];
    const CueKey key = cueKey(film, c);
    CueSource& src = s.sources[key];
    const auto& [play, file] = key;
    if (!fetched[key]) {
      fetched[key] = true;
      if (file.empty()) {
        src.ok = cueSound(film.folder, play, file, src.samples, &src.error);
        src.frames = src.kept = std::min(src.samples.left.size(), src.samples.right.size());
      } else {
        src.path = resolveSoundPath(film.folder, file);
        src.ok = src.reader.open(src.path, &src.error);
        if (src.ok && src.reader.clipped()) mix.notes.push_back(clippedNote(src.path));
        src.frames = std::size_t(src.reader.frames());
        src.kept = std::min(src.need, src.frames);
        src.reader.close();  // opened again while a cue plays it
      }
    }
    if (!src.ok) {
      mix.notes.push_back(src.error);
      continue;
    }
    CuePlay p;
    p.cue = k;
    p.source = &src;
    p.track = c.track == 2 ? 2 : 1;
    p.start = cueStart(c, n);
    const std::size_t allowed = cueAllowed(c);
    p.m = allowed >= src.frames ? src.frames : allowed;
    p.fade = std::min(p.m, kCutFade);
    p.level = s.base * heldSoundGain(c.gain);
    p.end = p.start + std::min({p.m, n - p.start, src.kept});
    if (p.end > p.start) s.cues.push_back(p);
  }
  mix.speechLevel = soundDb(speech);
  state_ = std::move(st);
  rewind();
  return true;
}

// Frames [from, from + count) of the music before its gain: the file looped,
// or the bed (from its kept copy when there is one), silence past either.
bool MixStream::State::musicBlock(std::size_t from, std::size_t count, float* left, float* right,
                                  std::string* error) {
  std::fill_n(left, count, 0.0f);
  std::fill_n(right, count, 0.0f);
  if (!film->musicFile.empty()) {
    const std::size_t len = musicFrames;
    for (std::size_t i = from; i < from + count && len > 0;) {
      if (i >= len && len >= n) break;
      const std::size_t j = i % len;
      const std::size_t take = std::min(from + count - i, len - j);
      if (!musicFile.read(j, take, left + (i - from), right + (i - from), error)) return false;
      i += take;
    }
    return true;
  }
  const std::size_t bedFrames = bed.frames();
  const std::size_t made = from >= bedFrames ? 0 : std::min(count, bedFrames - from);
  if (made == 0) return true;
  if (bedKept.isOpen()) {
    interleaved.resize(2 * made);
    if (bedKept.read(std::uint64_t(from) * 8, interleaved.data(), made * 8)) {
      for (std::size_t i = 0; i < made; ++i) {
        left[i] = interleaved[2 * i];
        right[i] = interleaved[2 * i + 1];
      }
      return true;
    }
    // The kept copy can't be read back: compose the bed again from here.
    bedKept.close();
    bed.open(bedName, film->duration);
    for (std::size_t skipped = 0; skipped < from;) {
      scratchLeft.resize(kBlockFrames);
      scratchRight.resize(kBlockFrames);
      skipped += bed.next(std::min(kBlockFrames, from - skipped), scratchLeft.data(), scratchRight.data());
    }
  }
  bed.next(made, left, right);
  return true;
}

void MixStream::rewind() {
  if (!state_) return;
  State& s = *state_;
  s.at = 0;
  s.envelope = 0;
  if (s.musicOk && s.film->musicFile.empty() && !s.bedKept.isOpen()) s.bed.open(s.bedName, s.film->duration);
  s.ambience->rewind();
  for (auto& [key, src] : s.sources) src.reader.close();
}

bool MixStream::next(MixBlock& b, std::string* error) {
  if (!state_ || state_->at >= state_->n) return false;
  State& s = *state_;
  const std::size_t from = s.at, count = std::min(kBlockFrames, s.n - from), to = from + count;
  b.from = from;
  b.frames = count;
  // Each vector is sized and cleared but where it is filled whole below.
  for (std::vector<float>* v : {&b.voiceLeft, &b.voiceRight, &b.musicLeft, &b.musicRight, &b.envelope})
    v->resize(count);
  for (std::vector<float>* v : {&b.effects1Left, &b.effects1Right, &b.effects2Left, &b.effects2Right})
    v->assign(count, 0.0f);

  std::size_t spoken = 0;
  if (s.hasVoice && from < s.voiceFrames) {
    spoken = std::min(count, s.voiceFrames - from);
    if (!s.voice.read(from, spoken, b.voiceLeft.data(), b.voiceRight.data(), error)) return false;
  }
  std::fill(b.voiceLeft.begin() + std::ptrdiff_t(spoken), b.voiceLeft.end(), 0.0f);
  std::fill(b.voiceRight.begin() + std::ptrdiff_t(spoken), b.voiceRight.end(), 0.0f);
  if (s.hasVoice) {
    // A 10 ms window at a time, its target fixed: once a step leaves the
    // envelope where it was (settled at the target, or as near as a step
    // reaches), the rest of the window's steps do too.
    const double attack = 1 - std::exp(-1.0 / 3360), release = 1 - std::exp(-1.0 / 26400);
    double e = s.envelope;
    for (std::size_t i = 0; i < count;) {
      const std::size_t end = std::min(count, (from + i) / kWindow * kWindow + kWindow - from);
      const double target = s.rms[(from + i) / kWindow] > 0.06 * s.rmsPeak ? 1.0 : 0.0;
      for (; i < end; ++i) {
        const double next = e + (target > e ? attack : release) * (target - e);
        b.envelope[i] = float(next);
        if (next == e) {
          std::fill(b.envelope.begin() + std::ptrdiff_t(i), b.envelope.begin() + std::ptrdiff_t(end), float(e));
          i = end;
          break;
        }
        e = next;
      }
    }
    s.envelope = e;
  } else {
    std::fill(b.envelope.begin(), b.envelope.end(), 0.0f);
  }

  // Music, ducked under the speech and faded out at the end.
  if (!s.musicOk) {
    std::fill(b.musicLeft.begin(), b.musicLeft.end(), 0.0f);
    std::fill(b.musicRight.begin(), b.musicRight.end(), 0.0f);
  } else {
    if (!s.musicBlock(from, count, b.musicLeft.data(), b.musicRight.data(), error)) return false;
    for (std::size_t i = 0; i < count; ++i) {
      double g = s.hasVoice ? s.open + (s.under - s.open) * b.envelope[i] : 2 * s.under;
      const std::size_t k = s.n - (from + i) - 1;
      if (k < s.fade) g = g * double(k) / double(s.fade);
      b.musicLeft[i] = float(double(b.musicLeft[i]) * g);
      b.musicRight[i] = float(double(b.musicRight[i]) * g);
    }
  }

  s.ambience->add(from, to, b.effects2Left.data(), b.effects2Right.data());

  // The cues onto effects tracks 1 and 2 at base x their gain. A cue cut
  // short fades out over its last 15 ms.
  for (CuePlay& p : s.cues) {
    if (p.start >= to || p.end <= from) continue;
    const std::size_t a = std::max(p.start, from), e = std::min(p.end, to);
    CueSource& src = *p.source;
    if (!src.ok) continue;
    const float* sl = nullptr;
    const float* sr = nullptr;
    if (!src.path.empty()) {
      s.scratchLeft.resize(e - a);
      s.scratchRight.resize(e - a);
      if ((!src.reader.isOpen() && !src.reader.open(src.path, &src.error)) ||
          !src.reader.read(a - p.start, e - a, s.scratchLeft.data(), s.scratchRight.data(), &src.error)) {
        // Cut or changed since the stream opened: its cues are left out from
        // here on, and in every later pass, as a file that failed to open.
        src.ok = false;
        src.reader.close();
        s.mix->notes.push_back(src.error);
        continue;
      }
      sl = s.scratchLeft.data() - (a - p.start);
      sr = s.scratchRight.data() - (a - p.start);
    } else {
      sl = src.samples.left.data();
      sr = src.samples.right.data();
    }
    float* tl = (p.track == 2 ? b.effects2Left : b.effects1Left).data() - from;
    float* tr = (p.track == 2 ? b.effects2Right : b.effects1Right).data() - from;
    for (std::size_t f = a; f < e; ++f) {
      const std::size_t i = f - p.start;
      const double g = p.m == src.frames || p.m - i > p.fade ? 1.0 : double(p.m - i) / double(p.fade);
      tl[f] += float(double(sl[i]) * p.level * g);
      tr[f] += float(double(sr[i]) * p.level * g);
    }
    if (e == p.end && p.cue == src.last) src.reader.close();
  }
  s.at = to;
  return true;
}

void scaleBlock(MixBlock& b, double gain) {
  if (!(gain < 1)) return;
  const float u = float(gain);
  for (std::vector<float>* v :
       {&b.musicLeft, &b.musicRight, &b.effects1Left, &b.effects1Right, &b.effects2Left, &b.effects2Right})
    for (float& s : *v) s *= u;
}

namespace {

float peakOfVector(float p, const std::vector<float>& v) { return peakOfSamples(p, v.data(), v.size()); }

// The same for |m + a + c + v| in doubles, the sum of the tracks.
double peakOfSum(double p, const float* v, const float* a, const float* m, const float* c, std::size_t n) {
  double lane[4];
  std::fill_n(lane, 4, p);
  auto at = [&](std::size_t i) { return std::fabs((double(m[i]) + double(a[i]) + double(c[i])) * 1.0 + double(v[i])); };
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4)
    for (std::size_t j = 0; j < 4; ++j) lane[j] = std::max(lane[j], at(i + j));
  for (; i < n; ++i) lane[0] = std::max(lane[0], at(i));
  for (double l : lane) p = std::max(p, l);
  return p;
}

}  // namespace

void MixLevels::add(const MixBlock& b) {
  voice_ = peakOfVector(peakOfVector(voice_, b.voiceLeft), b.voiceRight);
  music_ = peakOfVector(peakOfVector(music_, b.musicLeft), b.musicRight);
  effects_ = peakOfVector(peakOfVector(effects_, b.effects1Left), b.effects1Right);
  effects_ = peakOfVector(peakOfVector(effects_, b.effects2Left), b.effects2Right);
  sum_ = peakOfSum(sum_, b.voiceLeft.data(), b.effects1Left.data(), b.musicLeft.data(), b.effects2Left.data(),
                   b.frames);
  sum_ = peakOfSum(sum_, b.voiceRight.data(), b.effects1Right.data(), b.musicRight.data(), b.effects2Right.data(),
                   b.frames);
  if (voiceAndMusic_)
    for (std::size_t i = 0; i < b.frames; ++i)
      if (b.envelope[i] > 0.9f) {
        underSum_ += (double(b.musicLeft[i]) * b.musicLeft[i] + double(b.musicRight[i]) * b.musicRight[i]) * 0.5;
        ++underCount_;
      }
}

void MixLevels::finish(SoundMix& mix) const {
  mix.voicePeak = soundDb(voice_);
  mix.musicPeak = soundDb(music_);
  mix.effectsPeak = soundDb(effects_);
  mix.mixPeak = soundDb(sum_);
  if (voiceAndMusic_ && underCount_) mix.musicUnderVoice = soundDb(std::sqrt(underSum_ / double(underCount_)));
}

}  // namespace sl
