#pragma once
// Sound files a film names: plain PCM WAV (also extensible and 32-bit float)
// and AIFF / AIFC ("sowt" little-endian), 8 to 32 bits, 1 to 8 channels (the
// first two are kept; one channel is copied to both), any rate from 4000 Hz,
// turned into a SoundTrack at 48000 Hz by linear interpolation. Float
// samples beyond full scale are clipped to +-1.
//
// Bounds: files of 1 byte to 1 GiB; at most kMaxSoundFrames frames after the
// rate change, checked from the header before anything is decoded. Only the
// header and the sample data are read, a block at a time: a reader asks for
// the frames it will use (`most`), and a caller that only measures streams
// them, so memory follows what is kept, never the file's whole length at
// 48000 Hz (a 4000 Hz 8-bit file grows 96 times). Every function may run on
// any thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "film/sound/sound_track.h"

namespace sl {

constexpr std::uint64_t kMaxSoundFileBytes = std::uint64_t(1) << 30;
// One hour at 48000 Hz, the longest sound a film takes (about 1.4 GB of samples).
constexpr std::uint64_t kMaxSoundFrames = std::uint64_t(3600) * kSoundRate;

// The messages, before " (<path>)".
extern const char* const kSoundUnreadable;   // can't open, empty, too big, short read, under 12 bytes
extern const char* const kSoundNotWav;       // neither RIFF/WAVE nor FORM/AIFF/AIFC
extern const char* const kSoundNotPlainPcm;  // a chunk overruns, no data, a format it doesn't take
extern const char* const kSoundTooLong;      // over kMaxSoundFrames at 48000 Hz
extern const char* const kSoundNotFinite;    // a float sample of the kept channels is NaN or infinite
// Not a refusal: what a caller says of a file whose float samples were clipped.
extern const char* const kSoundClipped;

// What stands at a sound file's path, looked at as the reader opens it
// (through links; a named pipe is never waited on) without reading what it
// holds: missing, a file the reader may take, or one it can't read. why
// (when given) says, for the last two kinds, what is wrong: "is a named
// pipe, not a regular file", "is a folder, not a regular file", "is empty",
// "is a link loop", "is over the 1 GiB limit", "is under 12 bytes", "is
// shorter than its size says", "can't be opened (<reason>)". A /proc or
// /sys file stats as a regular file of size 0 (empty) or of a size it
// doesn't hold.
enum class SoundFileState { readable, missing, unreadable };
SoundFileState soundFileState(const std::string& path, std::string* why = nullptr);

// True with track filled at 48000 Hz. On failure error (when given) is the
// message, " (", path, ")" (its control bytes written out); track is left as
// it was when the file could not be read, else holds rate 48000 and empty
// channels. Only regular files, read no further than the size they had when
// opened.
// At most `most` frames from the start are decoded; the rest is not read.
bool readSoundFile(const std::string& path, SoundTrack& track, std::string* error = nullptr,
                   std::uint64_t most = kMaxSoundFrames);
// The frames readSoundFile would give, handed to block a few thousand at a
// time (left, right, count) without keeping them. Same checks and messages;
// clipped (when given) tells whether samples beyond full scale were clipped.
using SoundBlock = std::function<void(const float* left, const float* right, std::size_t frames)>;
bool streamSoundFile(const std::string& path, const SoundBlock& block, std::string* error = nullptr,
                     bool* clipped = nullptr);
// A sound file kept open to read its frames at 48000 Hz a stretch at a
// time, in any order: the same frames readSoundFile gives, bit for bit.
class SoundFileReader {
 public:
  SoundFileReader();
  ~SoundFileReader();
  // The checks and messages of readSoundFile (the whole file is scanned for
  // float samples that aren't numbers); false leaves the reader closed.
  bool open(const std::string& path, std::string* error = nullptr);
  bool isOpen() const { return state_ != nullptr; }
  void close();
  std::uint64_t frames() const;
  // Whether the open file has float samples beyond full scale (read clipped).
  bool clipped() const;
  // Frames [from, from + count), which must lie within frames(), into left
  // and right; false with kSoundUnreadable when the file fails to read.
  bool read(std::uint64_t from, std::size_t count, float* left, float* right, std::string* error = nullptr);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The same over bytes in memory; error is the message alone.
bool decodeSoundBytes(std::string_view bytes, SoundTrack& track, std::string* error = nullptr);
// Frames at 48000 Hz that readSoundFile would give, from the header alone.
bool soundFileFrames(const std::string& path, std::uint64_t& frames, std::string* error = nullptr);
// Why a cue of the file would have no length, from its header alone: the
// reader's message without the path (kSoundNotWav, kSoundNotPlainPcm,
// kSoundTooLong, kSoundUnreadable), or "it holds no sound"; empty when it
// holds frames.
std::string soundFileRefusal(const std::string& path);

// The path to open for a sound file a film names: empty for an empty name;
// unchanged when it begins with "/" or its second character is ":"; else
// folder, "/", name (the folder exactly as the film reader stored it).
std::string resolveSoundPath(const std::string& folder, const std::string& name);

// One cue's sound: a non-empty file wins (read from the film's folder), else
// the built-in sound of that name; a name that is none fails with
// "no built-in sound \"<name>\"" (no path) and leaves track untouched.
bool cueSound(const std::string& folder, const std::string& sound, const std::string& file, SoundTrack& track,
              std::string* error);
// Seconds of a cue's sound, 0 when there is none: a built-in sound's length,
// or a file's from its header alone. File lengths are kept per path, size
// and modification time, so a changed file is measured again; failures are
// not kept.
double cueSoundLength(const std::string& folder, const std::string& sound, const std::string& file);

}  // namespace sl
