#include "film/sound/sound_mix.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "film/sound/ambience.h"
#include "film/sound/music_beds.h"
#include "film/sound/sound_cues.h"
#include "film/sound/sound_file.h"

namespace sl {
namespace {

constexpr double kCeiling = 0.89125093813374556;  // -1 dB
constexpr std::size_t kWindow = 480;              // 10 ms

void silence(SoundTrack& t, std::size_t n) {
  t.rate = kSoundRate;
  t.left.assign(n, 0.0f);
  t.right.assign(n, 0.0f);
}

double trackPeak(const SoundTrack& t) {
  float p = 0;
  for (float s : t.left) p = std::max(p, std::fabs(s));
  for (float s : t.right) p = std::max(p, std::fabs(s));
  return p;
}

// The loudest sample of (music + effects) * u + voice, both channels.
double sumPeak(const SoundMix& m, double u) {
  double p = 0;
  auto channel = [&](const std::vector<float>& v, const std::vector<float>& a, const std::vector<float>& b,
                     const std::vector<float>& c) {
    for (std::size_t i = 0; i < v.size(); ++i)
      p = std::max(p, std::fabs((double(a[i]) + double(b[i]) + double(c[i])) * u + double(v[i])));
  };
  channel(m.voice.left, m.music.left, m.effects1.left, m.effects2.left);
  channel(m.voice.right, m.music.right, m.effects1.right, m.effects2.right);
  return p;
}

// The first four characters of "%f": 1.11, 9.99, 11.1.
std::string fourChars(double x) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%f", x);
  return std::string(buf).substr(0, 4);
}

std::string oneDecimal(double x) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.1f", x);
  return buf;
}

void scale(SoundTrack& t, float u) {
  for (float& s : t.left) s *= u;
  for (float& s : t.right) s *= u;
}

// Keeps the sum under -1 dB by lowering music and effects together, 0.88 a
// step, at most 12 steps. The voice is never lowered, so when the voice alone
// passes the ceiling nothing can bring the mix under it: then music and
// effects come down only while they lift the peak more than 0.1 dB above the
// voice's own, and the note says the voice is over.
void applyCeiling(SoundMix& mix) {
  const double voiceAlone = sumPeak(mix, 0.0);
  const bool voiceOver = voiceAlone > kCeiling;
  const double target = voiceOver ? voiceAlone * std::pow(10.0, 0.1 / 20) : kCeiling;
  double u = 1.0;
  for (int step = 0; step < 12 && sumPeak(mix, u) > target; ++step) u *= 0.88;
  if (u < 1) {
    scale(mix.music, float(u));
    scale(mix.effects1, float(u));
    scale(mix.effects2, float(u));
  }
  const std::string down = "music and effects brought down " + fourChars(-20 * std::log10(u)) + " dB";
  if (!voiceOver) {
    if (u < 1) mix.notes.push_back(down + " so the mix never passes -1 dB");
    return;
  }
  const std::string voice = "the voice alone peaks at " + oneDecimal(soundDb(voiceAlone)) + " dB, over the -1 dB ceiling";
  mix.notes.push_back(u < 1 ? voice + "; " + down + " so they don't push it higher"
                            : voice + "; music and effects left as they are");
}

// A cue's sound, fetched once per mix however many cues play it, and only as
// far as its cues play it: a long file under a short cue is not read whole.
// frames is the sound's whole length, which decides whether a cue cuts it.
struct CueSource {
  bool fetched = false;
  bool ok = false;
  SoundTrack track;
  std::size_t frames = 0;
  std::string error;
  std::size_t need = 0;  // frames any of its cues plays
  std::size_t last = 0;  // its last cue, after which the samples go
};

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

// The placed cues onto effects tracks 1 and 2 at base x their gain. A cue
// cut short fades out over its last 15 ms; one past the film's end is cut there.
void addCues(const FilmSound& film, double base, SoundMix& mix) {
  constexpr std::size_t kCutFade = 720;
  std::map<CueKey, CueSource> sources;
  for (std::size_t k = 0; k < mix.cues.size(); ++k) {
    const SoundCue& c = mix.cues[k];
    CueSource& src = sources[cueKey(film, c)];
    const std::size_t n = (c.track == 2 ? mix.effects2 : mix.effects1).left.size();
    const std::size_t start = cueStart(c, n);
    src.need = std::max(src.need, std::min(cueAllowed(c), n - start));
    src.last = k;
  }
  for (std::size_t k = 0; k < mix.cues.size(); ++k) {
    const SoundCue& c = mix.cues[k];
    const CueKey key = cueKey(film, c);
    CueSource& src = sources[key];
    const auto& [play, file] = key;
    if (!src.fetched) {
      src.fetched = true;
      if (file.empty()) {
        src.ok = cueSound(film.folder, play, file, src.track, &src.error);
        src.frames = std::min(src.track.left.size(), src.track.right.size());
      } else {
        const std::string path = resolveSoundPath(film.folder, file);
        mix.filesRead.push_back(path);
        std::uint64_t whole = 0;
        src.ok = readSoundFile(path, src.track, &src.error, src.need) && soundFileFrames(path, whole, &src.error);
        src.frames = std::size_t(whole);
      }
    }
    if (!src.ok) {
      mix.notes.push_back(src.error);
      continue;
    }
    SoundTrack& target = c.track == 2 ? mix.effects2 : mix.effects1;
    const std::size_t n = target.left.size();
    const std::size_t start = cueStart(c, n);
    if (start < n) {
      const std::size_t frames = src.frames;
      const std::size_t allowed = cueAllowed(c);
      const std::size_t m = allowed >= frames ? frames : allowed;
      const std::size_t fade = std::min(m, kCutFade);
      const double level = base * c.gain;
      const std::size_t kept = std::min(src.track.left.size(), src.track.right.size());
      for (std::size_t i = 0; i < m && start + i < n && i < kept; ++i) {
        const double g = m == frames || m - i > fade ? 1.0 : double(m - i) / double(fade);
        target.left[start + i] += float(double(src.track.left[i]) * level * g);
        target.right[start + i] += float(double(src.track.right[i]) * level * g);
      }
    }
    if (k == src.last) src.track = SoundTrack();
  }
}

}  // namespace

double soundDb(double x) { return x > 1e-10 ? 20 * std::log10(x) : -200; }

bool mixFilmSound(const FilmSound& film, SoundMix& mix) {
  mix = SoundMix();
  if (!std::isfinite(film.duration) || film.duration > kMaxMixSeconds) {
    mix.notes.push_back("the film is " + oneDecimal(film.duration) +
                        " s long: its sound is made for films of up to an hour");
    return false;
  }
  const double duration = film.duration;
  const std::size_t n = std::size_t(std::floor(std::max(duration, 0.1) * kSoundRate));
  silence(mix.voice, n);
  silence(mix.music, n);
  silence(mix.effects1, n);
  silence(mix.effects2, n);

  // The voice, from time 0, cut at the film's end.
  bool hasVoice = false;
  if (!film.voice.empty()) {
    const std::string path = resolveSoundPath(film.folder, film.voice);
    mix.filesRead.push_back(path);
    SoundTrack v;
    std::string error;
    if (readSoundFile(path, v, &error, n)) {
      const std::size_t m = std::min(v.left.size(), n);
      std::copy_n(v.left.begin(), m, mix.voice.left.begin());
      std::copy_n(v.right.begin(), m, mix.voice.right.begin());
      hasVoice = true;
    } else {
      mix.notes.push_back("the voice: " + error);
      mix.unreadable.push_back(mix.notes.back());
    }
  }

  // Speech: its RMS over 10 ms windows that speak, and an envelope that opens
  // in 70 ms and closes in 550 ms.
  double speech = 0.1;
  std::vector<float> envelope;
  if (hasVoice) {
    const std::size_t windows = n / kWindow + 1;
    std::vector<double> rms(windows, 0.0);
    double peak = 0;
    for (std::size_t w = 0; w < windows; ++w) {
      double sum = 0;
      for (std::size_t i = w * kWindow; i < std::min(n, (w + 1) * kWindow); ++i)
        sum += double(mix.voice.left[i]) * mix.voice.left[i];
      rms[w] = std::sqrt(sum / kWindow);
      peak = std::max(peak, rms[w]);
    }
    double sq = 0;
    std::size_t count = 0;
    for (double r : rms)
      if (r > 0.12 * peak) {
        sq += r * r;
        ++count;
      }
    if (count) speech = std::sqrt(sq / double(count));
    envelope.resize(n);
    const double attack = 1 - std::exp(-1.0 / 3360), release = 1 - std::exp(-1.0 / 26400);
    double e = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const double target = rms[i / kWindow] > 0.06 * peak ? 1.0 : 0.0;
      e += (target > e ? attack : release) * (target - e);
      envelope[i] = float(e);
    }
  }

  // Music, ducked under the speech and faded out at the end.
  if (film.hasMusic) {
    SoundTrack source;
    bool ok = false;
    std::string error;
    if (!film.musicFile.empty()) {
      const std::string path = resolveSoundPath(film.folder, film.musicFile);
      mix.filesRead.push_back(path);
      ok = readSoundFile(path, source, &error, n);
      const std::size_t len = source.left.size();
      if (ok && len > 0 && len < n) {
        source.left.resize(n);
        source.right.resize(n);
        for (std::size_t i = len; i < n; ++i) {
          source.left[i] = source.left[i % len];
          source.right[i] = source.right[i % len];
        }
      }
    } else {
      const std::string bed = film.musicBed.empty() ? std::string("playful") : film.musicBed;
      ok = renderMusicBed(bed, duration, source);
      if (!ok) error = "no bed \"" + bed + "\"";
    }
    if (!ok) {
      mix.notes.push_back("the music: " + error);
      if (!film.musicFile.empty()) mix.unreadable.push_back(mix.notes.back());
    } else {
      source.left.resize(n, 0.0f);
      source.right.resize(n, 0.0f);
      double power = 0;
      for (std::size_t i = 0; i < n; ++i)
        power += (double(source.left[i]) * source.left[i] + double(source.right[i]) * source.right[i]) * 0.5;
      const double rms = std::max(std::sqrt(power / double(std::max<std::size_t>(n, 1))), 1e-9);
      const double under = std::pow(10.0, -film.musicDuck / 20) * speech / rms * film.musicGain;
      const double open = under * std::pow(10.0, std::min(0.45 * film.musicDuck, 6.0) / 20);
      const double fadeSeconds = std::min(0.2 * duration, 1.5);
      const std::size_t fade = fadeSeconds > 0 ? std::size_t(std::floor(fadeSeconds * kSoundRate)) : 0;
      for (std::size_t i = 0; i < n; ++i) {
        double g = hasVoice ? open + (under - open) * envelope[i] : 2 * under;
        const std::size_t k = n - i - 1;
        if (k < fade) g = g * double(k) / double(fade);
        mix.music.left[i] = float(double(source.left[i]) * g);
        mix.music.right[i] = float(double(source.right[i]) * g);
      }
    }
  }

  // Quieter speech turns every effect down, louder speech up.
  const double base = hasVoice ? std::clamp(speech / 0.11, 0.35, 1.6) : 1.0;
  addAmbienceLoops(film, base, mix.effects2);
  if (film.drawingOn && film.drawingSound > 0) addDrawingSounds(film, base, mix.effects2);
  mix.cues = placeSoundCues(film, &mix.notes);
  addCues(film, base, mix);

  applyCeiling(mix);

  mix.voicePeak = soundDb(trackPeak(mix.voice));
  mix.musicPeak = soundDb(trackPeak(mix.music));
  mix.effectsPeak = soundDb(std::max(trackPeak(mix.effects1), trackPeak(mix.effects2)));
  mix.mixPeak = soundDb(sumPeak(mix, 1.0));
  mix.speechLevel = soundDb(speech);
  if (hasVoice && film.hasMusic) {
    double sum = 0;
    std::size_t count = 0;
    for (std::size_t i = 0; i < n; ++i)
      if (envelope[i] > 0.9f) {
        sum += (double(mix.music.left[i]) * mix.music.left[i] + double(mix.music.right[i]) * mix.music.right[i]) * 0.5;
        ++count;
      }
    if (count) mix.musicUnderVoice = soundDb(std::sqrt(sum / double(count)));
  }
  return true;
}

}  // namespace sl
