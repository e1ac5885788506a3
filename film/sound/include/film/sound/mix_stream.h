#pragma once
// The film's mix a block of frames at a time, so that an export of an hour
// holds a few blocks rather than four whole tracks. What the whole mix needs
// before its first sample (the voice's speech level and ducking envelope,
// the music's loudness, where the cues play and whether their sounds read)
// is found when the stream opens, from the voice and music read once; every
// pass after that makes the same blocks again, bit for bit the samples
// mixFilmSound gives before its -1 dB ceiling (mix_ceiling.h). MixLevels
// gathers, block by block, the cue sheet's levels.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "film/sound/sound_mix.h"

namespace sl {

struct MixBlock {
  std::size_t from = 0;    // the block's first frame
  std::size_t frames = 0;  // every vector below holds this many
  std::vector<float> voiceLeft, voiceRight, musicLeft, musicRight;
  std::vector<float> effects1Left, effects1Right, effects2Left, effects2Right;
  std::vector<float> envelope;  // the ducking envelope; all 0 without a voice
};

class MixStream {
 public:
  static constexpr std::size_t kBlockFrames = 32768;

  MixStream();
  ~MixStream();
  MixStream(const MixStream&) = delete;
  MixStream& operator=(const MixStream&) = delete;

  // Fills what mixFilmSound gives but the tracks and levels: cues, notes
  // (all but the ceiling's), unreadable and speechLevel. False
  // as mixFilmSound, for a duration it refuses. scratch (when not empty) is
  // a folder where a music bed is kept between passes in an unnamed file,
  // rather than composed again each pass; without room there it is
  // composed again. film and mix must outlive the stream.
  // progress (when given) hears how many frames of the music are measured.
  bool open(const FilmSound& film, SoundMix& mix, const std::string& scratch = "",
            const std::function<void(std::size_t frames)>& progress = nullptr);
  std::size_t frames() const;
  bool hasVoice() const;
  // Back to frame 0 for another pass.
  void rewind();
  // The next block (as mixFilmSound's tracks before the ceiling); false at
  // the end, or with error set when the voice or music file that opened
  // fails to read. A cue's file that fails (cut since) is left out from
  // there on, in this pass and the next, with the reader's error among the
  // mix's notes.
  bool next(MixBlock& block, std::string* error = nullptr);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Music and effects times the ceiling's factor, in place, as mixFilmSound
// scales them (not at all when it is 1).
void scaleBlock(MixBlock& block, double gain);

// The cue sheet's levels of the blocks as they are written.
class MixLevels {
 public:
  explicit MixLevels(bool voiceAndMusic) : voiceAndMusic_(voiceAndMusic) {}
  void add(const MixBlock& block);
  void finish(SoundMix& mix) const;

 private:
  bool voiceAndMusic_;
  float voice_ = 0, music_ = 0, effects_ = 0;
  double sum_ = 0, underSum_ = 0;
  std::size_t underCount_ = 0;
};

}  // namespace sl
