#include "film/sound/sound_export.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "export_files.h"
#include "export_guard.h"
#include "export_swap.h"
#include "film/sound/mix_ceiling.h"
#include "film/sound/mix_stream.h"
#include "platform/digest.h"
#include "platform/files.h"
#include "platform/kept_files.h"
#include "platform/output_file.h"
#include "platform/printable.h"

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

}  // namespace

std::uint64_t wavMaxFrames(int bits) { return (std::uint64_t(0xFFFFFFFFu) - 36) / (2 * std::uint64_t(bits / 8)); }

std::string export_files::wavHeader(std::uint64_t frames, unsigned b) {
  const std::uint64_t d = frames * 2 * b;
  std::string s;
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
  return s;
}

namespace {

using export_files::wavHeader;

// x times scale, clamped to [-scale, scale - 1], rounded half away from zero;
// NaN gives 0. v is a float times a power of two, so v +- 0.5 is exact
// (or, for |v| under 2^-29, stays under 1) and truncating it rounds as
// std::round would.
inline std::int32_t pcmValue(float x, double scale) {
  double v = double(x) * scale;
  if (std::isnan(v)) v = 0;
  v = std::max(std::min(v, scale - 1), -scale);
  return std::int32_t(v < 0 ? v - 0.5 : v + 0.5);
}

// True when every value is +0 or -0.
bool silentStretch(const float* v, std::size_t n) {
  std::uint32_t any = 0;
  for (std::size_t i = 0; i < n; ++i) {
    std::uint32_t bits;
    std::memcpy(&bits, v + i, 4);
    any |= bits << 1;
  }
  return any == 0;
}

template <unsigned B>
void packFrames(const float* left, const float* right, std::size_t frames, char* p) {
  constexpr double scale = B == 3 ? 8388608.0 : 32768.0;
  constexpr std::uint64_t mask = B == 3 ? 0xFFFFFFu : 0xFFFFu;
  for (std::size_t f = 0; f < frames; ++f) {
    const std::uint64_t l = std::uint32_t(pcmValue(left[f], scale)) & mask;
    const std::uint64_t r = std::uint32_t(pcmValue(right[f], scale)) & mask;
    const std::uint64_t frame = l | r << (8 * B);
    char* out = p + f * 2 * B;
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(out, &frame, 2 * B);
    } else {
      for (unsigned k = 0; k < 2 * B; ++k) out[k] = char(frame >> (8 * k) & 0xFF);
    }
  }
}

// frames of left and right as interleaved little-endian samples of b bytes.
void wavSamples(const float* left, const float* right, std::size_t frames, unsigned b, char* p) {
  if (b == 3)
    packFrames<3>(left, right, frames, p);
  else
    packFrames<2>(left, right, frames, p);
}

}  // namespace

std::string wavBytes(const SoundTrack& track, int bits) {
  const unsigned b = bits == 16 ? 2 : 3;
  const std::uint64_t frames = track.left.size();
  if (frames > wavMaxFrames(int(b * 8)) || track.right.size() < frames) return {};
  std::string s = wavHeader(frames, b);
  s.resize(std::size_t(44 + frames * 2 * b));
  wavSamples(track.left.data(), track.right.data(), std::size_t(frames), b, s.data() + 44);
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

// Names come from the film and may hold any byte: each is written with its
// control bytes spelled out, so a name never breaks a line of the sheet.
// Notes are made with their names so written already.
std::string soundCuesText(const FilmSound& film, const SoundMix& mix) {
  using platform::printable;
  std::string out = export_files::kCueSheetHead;
  if (!film.voice.empty()) line(out, "%8.3f \xC2\xB7 voice \xC2\xB7 %s", 0.0, printable(film.voice).c_str());
  if (film.hasMusic) {
    const std::string what = !film.musicFile.empty() ? film.musicFile
                                                     : "bed: " + (film.musicBed.empty() ? std::string("playful")
                                                                                         : film.musicBed);
    line(out, "%8.3f \xC2\xB7 music \xC2\xB7 %s (the voice sits %.0f dB above it)", 0.0, printable(what).c_str(),
         film.musicDuck);
  }
  for (const SoundCue& c : mix.cues)
    line(out, "%8.3f \xC2\xB7 sfx-%d \xC2\xB7 %s%s \xC2\xB7 %s%s%s", c.time, c.track, printable(c.sound).c_str(),
         c.automatic ? " (auto)" : "", printable(c.word).c_str(), c.note.empty() ? "" : " \xC2\xB7 ", c.note.c_str());
  for (const FilmSoundEntry& s : film.sounds) {
    if (s.loop.empty()) continue;
    const std::string follows = s.follow.empty() ? "" : printable(s.follow) + ")";
    line(out, "%8.3f \xC2\xB7 sfx-2 \xC2\xB7 loop: %s%s%s \xC2\xB7 until %.3f", s.start, printable(s.loop).c_str(),
         s.follow.empty() ? "" : " (follows ", follows.c_str(), s.end > s.start ? s.end : film.duration);
  }
  for (const std::string& note : mix.notes) out += "# note: " + note + "\n";
  line(out,
       "# levels: voice peak %.1f dB (speech %.1f dB RMS), music peak %.1f dB (under the voice %.1f dB RMS), "
       "effects peak %.1f dB, mix peak %.1f dB",
       mix.voicePeak, mix.speechLevel, mix.musicPeak, mix.musicUnderVoice, mix.effectsPeak, mix.mixPeak);
  return out;
}

namespace {

using export_files::kNames;

std::atomic<unsigned long> g_tempCounter{0};

}  // namespace

// The export's track files.
namespace wav_tracks {

// One file written a block at a time under a temporary name in its folder,
// and its digest taken as it goes; renamed over its own name, or handed to
// the export's swap, only once every file is whole; dropped (and its
// temporary removed) otherwise.
class TrackFile {
 public:
  ~TrackFile() { drop(); }

  bool create(const std::string& path, std::string* error) {
    path_ = path;
    // The replacement keeps the old file's permission bits.
    struct stat old {};
    const bool keepMode = ::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    temp_ = path + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(g_tempCounter.fetch_add(1));
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd_ < 0) {
      const int err = errno;
      temp_.clear();
      if (error) *error = platform::createFailure(path, err);
      return false;
    }
    if (keepMode) (void)::fchmod(fd_, old.st_mode & 07777);
    return true;
  }

  bool write(const char* p, std::size_t n, std::string* error) {
    digest_.add(p, n);
    while (n > 0) {
      const ssize_t done = ::pwrite(fd_, p, n, off_t(at_));
      if (done < 0 && errno == EINTR) continue;
      if (done <= 0) return fail(error, "cannot write", done < 0 ? errno : ENOSPC);
      p += done;
      n -= std::size_t(done);
      at_ += std::uint64_t(done);
    }
    end_ = at_;
    return true;
  }

  // n zero bytes, left as a hole in the new file: a silent stretch costs
  // neither the disk nor the flush.
  void skip(std::size_t n) {
    static const char zeros[4096] = {};
    for (std::size_t left = n; left > 0;) {
      const std::size_t step = std::min(left, sizeof zeros);
      digest_.add(zeros, step);
      left -= step;
    }
    at_ += n;
  }

  // Flushed to disk and closed, ready to take its place.
  bool finish(std::string* error) {
    if (at_ > end_ && ::ftruncate(fd_, off_t(at_)) != 0) return fail(error, "cannot write", errno);
    end_ = at_;
    if (::fsync(fd_) != 0) return fail(error, "cannot flush", errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return fail(error, "cannot close", errno);
    hex_ = digest_.hex();
    return true;
  }

  bool rename(std::string* error) {
    if (::rename(temp_.c_str(), path_.c_str()) != 0) return fail(error, "cannot rename onto", errno);
    temp_.clear();
    return true;
  }

  // The finished file's temporary name, now the caller's to place or remove.
  std::string release() {
    std::string temp = std::move(temp_);
    temp_.clear();
    return temp;
  }

  // The SHA-256 of the bytes written, once finished.
  const std::string& digest() const { return hex_; }

  void drop() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
  }

 private:
  bool fail(std::string* error, const char* what, int err) {
    if (error) *error = std::string(what) + " " + path_ + ": " + std::strerror(err);
    return false;
  }
  std::string path_, temp_, hex_;
  int fd_ = -1;
  std::uint64_t at_ = 0, end_ = 0;  // where the next bytes go; the end of those written
  platform::Sha256 digest_;
};

}  // namespace wav_tracks

namespace {

using export_files::Standing;
using export_files::Swap;
using wav_tracks::TrackFile;

bool skipBytes(TrackFile& file, std::size_t n, std::string*) {
  file.skip(n);
  return true;
}
bool skipBytes(platform::OutputFile& file, std::size_t n, std::string* error) { return file.skip(n, error); }

// Frames as WAV samples of b bytes at the file's end, through bytes; a
// silent stretch as a hole.
template <class File>
bool writeFrames(File& file, const float* left, const float* right, std::size_t frames, unsigned b,
                 std::string& bytes, std::string* error) {
  if (silentStretch(left, frames) && silentStretch(right, frames)) return skipBytes(file, frames * 2 * b, error);
  bytes.resize(frames * 2 * b);
  wavSamples(left, right, frames, b, bytes.data());
  return file.write(bytes.data(), bytes.size(), error);
}

void syncFolder(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// The finished files take their places, the cue sheet last, and the record
// with them: first a record that takes the earlier file or the new one at
// each name, so an export stopped half way leaves a folder the next export
// takes; then each file, swapped with what stood at its name, that judged
// by the record; then the record of the new files alone. A file that is not
// the export's stops it, and every earlier file goes back: the folder holds
// the earlier export or the new one, never a mix.
bool putInPlace(const std::string& dir, const platform::KeptFiles& kept, const export_files::Survey& survey,
                TrackFile* const files[], int from, std::string* error) {
  using namespace export_files;
  Record both, fresh;
  for (int i = 0; i < kFiles; ++i) {
    both.add(i, survey.matched[i]);
    if (i >= from) both.add(i, files[i]->digest());
    fresh.add(i, i >= from ? files[i]->digest() : survey.matched[i]);
  }
  const std::string recordPath = dir + "/" + kRecordName;
  TrackFile bothFile, freshFile;
  for (auto [file, record] : {std::pair{&bothFile, &both}, std::pair{&freshFile, &fresh}}) {
    const std::string text = recordText(*record);
    if (!file->create(recordPath, error) || !file->write(text.data(), text.size(), error) || !file->finish(error))
      return false;
  }
  const auto shown = [&](const std::string& name) { return platform::printable(dir + "/" + name); };
  // What came out of a name, now at path: a file the film reads, or no
  // regular file, is never the export's.
  const auto standing = [&](const std::string& path, const std::string& name, std::string& why) {
    why = kept.refusal(path, name);
    auto s = std::make_unique<Standing>(path, name, shown(name));
    if (why.empty() && s->kind() != Standing::file && s->kind() != Standing::nothing) why = s->obstacle();
    return s;
  };
  const Swap::Judge judgeRecordAt = [&](const std::string& path) {
    std::string why;
    const auto s = standing(path, kRecordName, why);
    return why.empty() && s->kind() == Standing::file ? judgeRecord(s->fd(), shown(kRecordName)) : why;
  };
  const auto judgeFileAt = [&](int i) -> Swap::Judge {
    return [&, i](const std::string& path) {
      std::string why;
      const auto s = standing(path, kNames[i], why);
      if (!why.empty() || s->kind() != Standing::file) return why;
      return judgeFile(s->fd(), i, survey.recorded ? &survey.record : nullptr, both.digests[i], shown(kNames[i]));
    };
  };
  Swap swap(dir);
  bool stopped = swap.put(kRecordName, bothFile.release(), judgeRecordAt) != Swap::placed;
  // On disk before any file moves.
  if (!stopped) syncFolder(dir);
  for (int i = from; i < kFiles && !stopped; ++i)
    stopped = swap.put(kNames[i], files[i]->release(), judgeFileAt(i)) == Swap::failed;
  if (!stopped && swap.obstacles().empty())
    stopped = swap.put(kRecordName, freshFile.release(), judgeRecordAt) != Swap::placed;
  if (stopped || !swap.obstacles().empty()) {
    swap.rollBack();
    syncFolder(dir);
    *error = (swap.obstacles().empty() ? swap.error()
                                       : soundExportRefusal(swap.obstacles(), ", or export into another folder")) +
             swap.keptNote();
    return false;
  }
  swap.commit();
  syncFolder(dir);
  return true;
}

}  // namespace

// A file of the user's naming: a device or pipe there is written into in
// place (see platform::outputPlace).
struct WavWriter::File {
  platform::OutputFile file;
  std::string path;
  unsigned bytesPerSample = 3;
  std::uint64_t frames = 0, written = 0;
  std::string bytes;
  bool open = false;
};

WavWriter::WavWriter() = default;
WavWriter::~WavWriter() = default;

bool WavWriter::create(const std::string& path, std::uint64_t frames, int bits, std::string* error) {
  file_ = std::make_unique<File>();
  File& f = *file_;
  f.path = path;
  f.bytesPerSample = bits == 16 ? 2 : 3;
  f.frames = frames;
  auto refuse = [&](const std::string& why) {
    if (error) *error = why;
    file_.reset();
    return false;
  };
  if (frames > wavMaxFrames(int(f.bytesPerSample * 8)))
    return refuse("can't write " + path + ": " + std::to_string(frames) + " frames are more than a WAV file holds");
  // A folder where the file goes is refused here, before all the work of
  // making the sound.
  std::string why;
  if (!f.file.open(path, &why)) return refuse(why);
  const std::string header = wavHeader(frames, f.bytesPerSample);
  if (!f.file.write(header.data(), header.size(), &why)) return refuse(why);
  f.open = true;
  return true;
}

bool WavWriter::write(const float* left, const float* right, std::size_t frames, std::string* error) {
  if (!file_ || !file_->open) {
    if (error) *error = "can't write: the WAV file isn't open";
    return false;
  }
  File& f = *file_;
  if (frames > f.frames - f.written) {
    if (error) *error = "can't write " + f.path + ": more frames than its header says";
    file_.reset();
    return false;
  }
  std::string why;
  if (!writeFrames(f.file, left, right, frames, f.bytesPerSample, f.bytes, &why)) {
    if (error) *error = why;
    file_.reset();
    return false;
  }
  f.written += frames;
  return true;
}

bool WavWriter::finish(std::string* error) {
  if (!file_ || !file_->open) {
    if (error) *error = "can't write: the WAV file isn't open";
    return false;
  }
  File& f = *file_;
  std::string why;
  bool ok = true;
  if (f.written != f.frames) {
    why = "can't write " + f.path + ": " + std::to_string(f.written) + " of its " + std::to_string(f.frames) +
          " frames were made";
    ok = false;
  }
  ok = ok && f.file.finish(&why);
  if (!ok && error) *error = why;
  file_.reset();
  return ok;
}

// The mix is made twice, a block at a time: the first pass finds how far
// the -1 dB ceiling brings music and effects down, the second writes the
// tracks so scaled and measures their levels for the cue sheet. Memory
// follows the block, not the film's length.
bool exportFilmSound(const FilmSound& film, const std::string& folder, std::string* text, std::string* error,
                     std::vector<std::string>* unreadable, bool* silent, const SoundExportProgress& progress) {
  if (error) error->clear();
  if (unreadable) unreadable->clear();
  auto failed = [&](const std::string& why) {
    if (error && error->empty()) *error = why;
    return false;
  };
  const std::string dir = !folder.empty() ? folder : !film.folder.empty() ? film.folder : std::string(".");
  // A track over the film's own voice would lose it (and the next mix would
  // duck the ducked music again); one over its words or pictures would break
  // the film; one over a file no export wrote (another film's narration)
  // would lose the user's work. Then nothing is written, the cue sheet
  // included. The files are judged again as they are swapped out.
  const platform::KeptFiles kept(filmReadFiles(film));
  const export_files::Survey survey = export_files::surveyFolder(kept, dir);
  if (!survey.obstacles.empty()) return failed(soundExportRefusal(survey.obstacles, ", or export into another folder"));
  SoundMix mix;
  MixStream stream;
  const double seconds = double(std::floor(std::max(film.duration, 0.1) * kSoundRate)) / kSoundRate;
  auto report = [&](const char* stage, std::size_t frames) {
    if (progress) progress(stage, double(frames) / kSoundRate, seconds);
  };
  try {
    if (!stream.open(film, mix, dir, [&](std::size_t frames) { report("music", frames); }))
      return failed(mix.notes.empty() ? "the mix failed" : mix.notes.front());
  } catch (const std::bad_alloc&) {
    return failed("not enough memory to mix the film's sound");
  }
  if (silent) *silent = film.voice.empty() && !film.hasMusic && film.sounds.empty() && mix.cues.empty();
  if (unreadable) *unreadable = mix.unreadable;
  bool ok = true;
  const std::size_t frames = stream.frames();
  if (frames > wavMaxFrames(24)) {
    ok = failed("can't write " + dir + "/voice.wav: " + std::to_string(frames) +
                " frames are more than a WAV file holds");
  }

  bool trackFailed = false;
  std::string why;
  MixBlock block;
  MixCeiling ceiling(hasFarGain(film));
  while (stream.next(block, &why)) {
    ceiling.add(block);
    report("levels", block.from + block.frames);
  }
  if (!why.empty()) {
    if (text) *text = soundCuesText(film, mix);
    return failed(why);
  }
  const double gain = ceiling.finish(mix);

  TrackFile files[4];
  bool writing = ok && !trackFailed;
  for (int i = 0; i < 4 && writing; ++i)
    if (!files[i].create(dir + "/" + kNames[i], &why)) {
      ok = failed(why);
      writing = false;
      trackFailed = true;
    }
  for (int i = 0; i < 4 && writing; ++i) {
    const std::string header = wavHeader(frames, 3);
    if (!files[i].write(header.data(), header.size(), &why)) {
      ok = failed(why);
      writing = false;
      trackFailed = true;
    }
  }
  // The levels come from the blocks as written, so the pass runs to its end
  // even when a write has failed: the cue sheet handed back stays whole.
  stream.rewind();
  MixLevels levels(stream.hasVoice() && film.hasMusic);
  std::string bytes;
  std::string readError;
  while (stream.next(block, &readError)) {
    scaleBlock(block, gain);
    levels.add(block);
    if (writing) {
      const std::vector<float>* channels[4][2] = {{&block.voiceLeft, &block.voiceRight},
                                                  {&block.musicLeft, &block.musicRight},
                                                  {&block.effects1Left, &block.effects1Right},
                                                  {&block.effects2Left, &block.effects2Right}};
      for (int i = 0; i < 4 && writing; ++i) {
        if (!writeFrames(files[i], channels[i][0]->data(), channels[i][1]->data(), block.frames, 3, bytes, &why)) {
          ok = failed(why);
          writing = false;
          trackFailed = true;
        }
      }
    }
    report("tracks", block.from + block.frames);
  }
  if (!readError.empty()) {
    ok = failed(readError);
    trackFailed = true;
  }
  levels.finish(mix);
  ceiling.tell(mix);
  for (int i = 0; i < 4 && writing && !trackFailed; ++i)
    if (!files[i].finish(&why)) {
      ok = failed(why);
      trackFailed = true;
    }
  const std::string sheet = soundCuesText(film, mix);
  if (text) *text = sheet;
  // A track that failed leaves the earlier export's files (or none) in their
  // place: a fresh cue sheet would describe tracks that aren't there.
  if (trackFailed) return false;
  // The cue sheet is made whole too before anything takes its place. (When
  // no track was written, a film too long for a WAV, it goes alone, so the
  // user reads why.)
  TrackFile sheetFile;
  if (!sheetFile.create(dir + "/" + kNames[4], &why) || !sheetFile.write(sheet.data(), sheet.size(), &why) ||
      !sheetFile.finish(&why))
    return failed(why);
  TrackFile* replacing[5] = {&files[0], &files[1], &files[2], &files[3], &sheetFile};
  const int from = writing ? 0 : 4;
  // A folder standing where a file goes would stop the swap half way.
  for (int i = from; i <= 5; ++i) {
    const std::string path = dir + "/" + (i < 5 ? kNames[i] : export_files::kRecordName);
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
      return failed("cannot rename onto " + path + ": " + std::strerror(EISDIR));
  }
  if (!putInPlace(dir, kept, survey, replacing, from, &why)) return failed(why);
  return ok;
}

}  // namespace sl
