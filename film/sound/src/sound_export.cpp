#include "film/sound/sound_export.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <new>

#include "platform/files.h"

namespace sl {
namespace {

void put32(std::string& s, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(char(v >> (8 * i) & 0xFF));
}
void put16(std::string& s, unsigned v) {
  s.push_back(char(v & 0xFF));
  s.push_back(char(v >> 8 & 0xFF));
}

// One line of at most 511 bytes (cut back to a whole UTF-8 character), then a line feed.
void line(std::string& out, const char* format, ...) {
  char buf[512];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  if (n < 0) return;
  std::size_t len = std::min<std::size_t>(std::size_t(n), sizeof buf - 1);
  if (std::size_t(n) > len)
    while (len > 0 && (static_cast<unsigned char>(buf[len]) & 0xC0) == 0x80) --len;
  out.append(buf, len);
  out.push_back('\n');
}

bool sameFile(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace

std::uint64_t wavMaxFrames(int bits) { return (std::uint64_t(0xFFFFFFFFu) - 36) / (2 * std::uint64_t(bits / 8)); }

std::string wavBytes(const SoundTrack& track, int bits) {
  const unsigned b = bits == 16 ? 2 : 3;
  const std::uint64_t frames = track.left.size();
  if (frames > wavMaxFrames(int(b * 8)) || track.right.size() < frames) return {};
  const std::uint64_t d = frames * 2 * b;
  std::string s;
  s.reserve(std::size_t(44 + d));
  s += "RIFF";
  put32(s, std::uint32_t(d + 36));
  s += "WAVEfmt ";
  put32(s, 16);
  put16(s, 1);
  put16(s, 2);
  put32(s, kSoundRate);
  put32(s, kSoundRate * 2 * b);
  put16(s, 2 * b);
  put16(s, b * 8);
  s += "data";
  put32(s, std::uint32_t(d));
  const double scale = b == 3 ? 8388608.0 : 32768.0;
  std::size_t at = s.size();
  s.resize(std::size_t(44 + d));
  char* p = s.data();
  auto sample = [&](float x) {
    double v = double(x) * scale;
    if (std::isnan(v)) v = 0;
    v = std::max(std::min(v, scale - 1), -scale);
    const std::int32_t i = std::int32_t(std::round(v));
    for (unsigned k = 0; k < b; ++k) p[at++] = char(std::uint32_t(i) >> (8 * k) & 0xFF);
  };
  for (std::uint64_t f = 0; f < frames; ++f) {
    sample(track.left[f]);
    sample(track.right[f]);
  }
  return s;
}

bool writeWav(const std::string& path, const SoundTrack& track, int bits, std::string* error) {
  const std::uint64_t frames = track.left.size();
  if (frames > wavMaxFrames(bits == 16 ? 16 : 24)) {
    if (error) *error = "can't write " + path + ": " + std::to_string(frames) + " frames are more than a WAV file holds";
    return false;
  }
  if (track.right.size() < frames) {
    if (error) *error = "can't write " + path + ": the right channel is shorter than the left";
    return false;
  }
  return platform::writeFileAtomically(path, wavBytes(track, bits), error);
}

std::string soundCuesText(const FilmSound& film, const SoundMix& mix) {
  std::string out = "# sound cues: time (s) \xC2\xB7 track \xC2\xB7 sound \xC2\xB7 word\n";
  if (!film.voice.empty()) line(out, "%8.3f \xC2\xB7 voice \xC2\xB7 %s", 0.0, film.voice.c_str());
  if (film.hasMusic) {
    const std::string what = !film.musicFile.empty() ? film.musicFile
                                                     : "bed: " + (film.musicBed.empty() ? std::string("playful")
                                                                                         : film.musicBed);
    line(out, "%8.3f \xC2\xB7 music \xC2\xB7 %s (the voice sits %.0f dB above it)", 0.0, what.c_str(),
         film.musicDuck);
  }
  for (const SoundCue& c : mix.cues)
    line(out, "%8.3f \xC2\xB7 sfx-%d \xC2\xB7 %s%s \xC2\xB7 %s%s%s", c.time, c.track, c.sound.c_str(),
         c.automatic ? " (auto)" : "", c.word.c_str(), c.note.empty() ? "" : " \xC2\xB7 ", c.note.c_str());
  for (const FilmSoundEntry& s : film.sounds) {
    if (s.loop.empty()) continue;
    const std::string follows = s.follow.empty() ? "" : s.follow + ")";
    line(out, "%8.3f \xC2\xB7 sfx-2 \xC2\xB7 loop: %s%s%s \xC2\xB7 until %.3f", s.start, s.loop.c_str(),
         s.follow.empty() ? "" : " (follows ", follows.c_str(), s.end > s.start ? s.end : film.duration);
  }
  for (const std::string& note : mix.notes) out += "# note: " + note + "\n";
  line(out,
       "# levels: voice peak %.1f dB (speech %.1f dB RMS), music peak %.1f dB (under the voice %.1f dB RMS), "
       "effects peak %.1f dB, mix peak %.1f dB",
       mix.voicePeak, mix.speechLevel, mix.musicPeak, mix.musicUnderVoice, mix.effectsPeak, mix.mixPeak);
  return out;
}

bool exportFilmSound(const FilmSound& film, const std::string& folder, std::string* text, std::string* error,
                     std::vector<std::string>* unreadable, bool* silent) {
  if (error) error->clear();
  if (unreadable) unreadable->clear();
  auto failed = [&](const std::string& why) {
    if (error && error->empty()) *error = why;
    return false;
  };
  SoundMix mix;
  try {
    if (!mixFilmSound(film, mix)) return failed(mix.notes.empty() ? "the mix failed" : mix.notes.front());
  } catch (const std::bad_alloc&) {
    return failed("not enough memory to mix the film's sound");
  }
  if (silent) *silent = film.voice.empty() && !film.hasMusic && film.sounds.empty() && mix.cues.empty();
  if (unreadable) *unreadable = mix.unreadable;
  const std::string dir = !folder.empty() ? folder : !film.folder.empty() ? film.folder : std::string(".");
  static const char* const kNames[] = {"voice.wav", "music.wav", "sfx-1.wav", "sfx-2.wav", "sound-cues.txt"};
  bool ok = true;
  // The film's own sounds may sit where the tracks go (a voice called
  // voice.wav): writing over one would lose it and make the next mix duck the
  // ducked music again.
  for (const char* name : kNames) {
    const std::string path = dir + "/" + name;
    for (const std::string& read : mix.filesRead)
      if (sameFile(path, read)) {
        mix.notes.push_back(std::string(name) + " is a sound the film reads (" + read +
                            "): no track was written; export into another folder");
        ok = failed(mix.notes.back());
        break;
      }
  }
  const SoundTrack* tracks[] = {&mix.voice, &mix.music, &mix.effects1, &mix.effects2};
  bool trackFailed = false;
  for (int i = 0; i < 4 && ok; ++i) {
    std::string why;
    if (!writeWav(dir + "/" + kNames[i], *tracks[i], 24, &why)) {
      ok = failed(why);
      trackFailed = true;
    }
  }
  const std::string sheet = soundCuesText(film, mix);
  if (text) *text = sheet;
  // A track that failed leaves the earlier export's file (or none) in its
  // place: a fresh cue sheet would describe tracks that aren't there.
  if (trackFailed) return false;
  bool clash = false;
  for (const std::string& read : mix.filesRead) clash = clash || sameFile(dir + "/sound-cues.txt", read);
  std::string why;
  if (clash)
    ok = failed("sound-cues.txt is a sound the film reads");
  else if (!platform::writeFileAtomically(dir + "/sound-cues.txt", sheet, &why))
    ok = failed(why);
  return ok;
}

}  // namespace sl
