#pragma once
// The four music beds a film may ask for instead of its own music file: a
// short 4/4 piece over a four-chord loop (pad, bass, a mallet figure panned
// left and right, a shaker for two of them) composed to any length, closing
// on the first chord and faded in and out.
#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "film/sound/sound_track.h"

namespace sl {

struct MusicBedRow {
  const char* name;
  const char* description;
  double tempo;     // beats a minute
  int root;         // note number (69 is 440 Hz)
  int chords[4][3];  // semitones above the root
  int bass[4];      // semitones above the root, one a chord
  int style;        // 0..3: the mallet rhythm and the style's constants
  double pad;       // level, 0 for none
  double shaker;    // level, 0 for none
};

// playful, curious, calm, upbeat.
std::span<const MusicBedRow> musicBedRows();

// The longest bed rendered, as the longest film mixed.
constexpr double kMaxBedSeconds = 3600;

// The five buffers a bed is mixed from, before its pans and fades.
struct MusicBedParts {
  int bars = 0;  // at least two; the last closes on the first chord
  std::vector<float> pad, bass, malletEven, malletOdd, shaker;
};

// Composes the bed's parts for seconds; false as renderMusicBed.
bool composeMusicBed(const std::string& name, double seconds, MusicBedParts& parts);

// Renders the bed for seconds into track (48000 Hz, floor(seconds * 48000)
// frames). False with the track untouched for a name not in the table
// (case-sensitive) or a length not above 0 or beyond kMaxBedSeconds.
bool renderMusicBed(const std::string& name, double seconds, SoundTrack& track);

// The same samples a stretch at a time, holding only the notes that sound
// in it: for a bed too long to keep whole. The notes are made on a few
// threads (up to one a core, eight at most); the sum is the same.
class MusicBedStream {
 public:
  MusicBedStream();
  ~MusicBedStream();
  // False as renderMusicBed.
  bool open(const std::string& name, double seconds);
  std::size_t frames() const { return frames_; }
  // The next frames, at most count of them, over left and right; how many (0 at the end).
  std::size_t next(std::size_t count, float* left, float* right);

 private:
  std::size_t nextChunk(std::size_t count, float* left, float* right);
  struct State;
  std::unique_ptr<State> state_;
  std::size_t frames_ = 0, at_ = 0;
};

}  // namespace sl
