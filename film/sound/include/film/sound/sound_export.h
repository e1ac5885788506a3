#pragma once
// A film's sound as files: voice.wav, music.wav, sfx-1.wav and sfx-2.wav
// (stereo, 48000 Hz, 24 bits, the 44-byte header, then the samples) for the
// host's audio tracks A1 to A4, and sound-cues.txt, what sounds when and how
// loud; beside them sound-export.sha256, the record of what the export
// wrote. Every file is written to a temporary name in its folder and takes
// its place when all are whole, so a failed export leaves the earlier files
// as they were.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "film/sound/sound_mix.h"

namespace sl {

// The most frames a 16- or 24-bit stereo WAV can hold: its sizes are 32-bit.
std::uint64_t wavMaxFrames(int bits);

// The track (frames = left channel; right at least as long) as a WAV of 24 or
// 16 bits. False with error set when the track is beyond the format or any
// write, flush, close or rename fails.
bool writeWav(const std::string& path, const SoundTrack& track, int bits, std::string* error = nullptr);
// The WAV bytes writeWav writes; empty when the track is beyond the format.
std::string wavBytes(const SoundTrack& track, int bits);

// A stereo WAV of 24 or 16 bits whose length is known at the start, written
// a block at a time under a temporary name in its folder: the same bytes
// writeWav writes for the whole track, with the same messages. finish()
// flushes it and renames it over path; dropped before that (a failure, or
// destroyed), the temporary is removed and path left as it was. A device or
// named pipe at path is written into in place (platform::outputPlace).
class WavWriter {
 public:
  WavWriter();
  ~WavWriter();
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;
  // Refuses, before anything is made, frames beyond the format, a path
  // ending in "/" or naming a folder (a block device, a socket), and a
  // folder that isn't there.
  bool create(const std::string& path, std::uint64_t frames, int bits, std::string* error = nullptr);
  bool write(const float* left, const float* right, std::size_t frames, std::string* error = nullptr);
  // False unless exactly the promised frames were written.
  bool finish(std::string* error = nullptr);

 private:
  struct File;
  std::unique_ptr<File> file_;
};

// The text of sound-cues.txt: UTF-8, line feeds, no byte-order mark.
std::string soundCuesText(const FilmSound& film, const SoundMix& mix);

// Told as the export goes: the stage ("music" while a bed is composed and
// the voice and music measured, "levels" for the pass that finds the
// ceiling, "tracks" for the one that writes them) and how many of the
// film's seconds it has done.
using SoundExportProgress = std::function<void(const char* stage, double seconds, double total)>;

// Every file the film reads: film.files, then its voice, music and cue files
// as the mix resolves them.
std::vector<FilmFile> filmReadFiles(const FilmSound& film);

// What keeps the export from writing its five files into folder (the film's
// folder when empty), each in a line of its own; none when nothing does: one
// that would replace a file the film reads, or become one not there yet
// ("voice.wav would replace its voice (PATH)"); a file at one of the names
// that is not an earlier export's, told by its bytes against the export's
// record beside it ("voice.wav is not an export's file: no record of an
// export here (PATH)", "...: not in the export's record (PATH)", "...:
// changed since the export wrote it (PATH)"); a record that is not an
// export's ("sound-export.sha256 is not an export's record (PATH)"); a link,
// a pipe ... ("voice.wav is a link (PATH)"). A cue sheet re-saved with CRLF
// line ends or a byte-order mark is still the export's. A folder is no
// obstacle here: nothing replaces it, and the export fails at it with its
// own message.
std::vector<std::string> soundExportObstacles(const FilmSound& film, const std::string& folder);

// The obstacles joined by "; ", then ": nothing was written; rename or move
// that file" ("those files" for more than one), then wayOn when given
// (", or export into another folder").
std::string soundExportRefusal(const std::vector<std::string>& obstacles, const std::string& wayOn = {});

// Mixes the film and writes the five files and the record into folder (the
// film's folder when empty). True when all were written. Nothing is written
// at all where soundExportObstacles finds something in the way before the
// mix, or where what stands at a name is found not to be the export's as it
// is swapped out (a file moved in meanwhile): error is then their
// soundExportRefusal with ", or export into another folder". When a track
// fails to write, no cue sheet is written either (one beside the old tracks
// would describe a mix they don't hold).
// text (when given) receives the cue sheet; error (when given) the first
// failure; unreadable (when given) the voice or music file the mix went on
// without (see SoundMix), which is no failure of the export itself; silent
// (when given) whether the film asks for no sound at all: no voice, music,
// sounds or cues.
// The mix is made a block at a time, twice (see mix_stream.h), so memory
// stays the same whatever the film's length; the four tracks and the cue
// sheet go to temporary names and replace the earlier ones only once all
// five are whole, so a failure (a full disk) leaves the earlier files as
// they were. Each then takes its place in one swap with what stood there,
// the cue sheet last, so a reader sees each file whole, old or new; a move
// that fails puts every earlier file back, and one killed half way leaves a
// record that takes the earlier file or the new one at each name.
bool exportFilmSound(const FilmSound& film, const std::string& folder, std::string* text = nullptr,
                     std::string* error = nullptr, std::vector<std::string>* unreadable = nullptr,
                     bool* silent = nullptr, const SoundExportProgress& progress = nullptr);

}  // namespace sl
