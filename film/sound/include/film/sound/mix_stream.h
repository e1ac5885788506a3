#pragma once
// The film's mix a block of frames at a time, so that an export of an hour
// holds a few blocks rather than four whole tracks. What the whole mix needs
// before its first sample (the voice's speech level and ducking envelope,
// the music's loudness, where the cues play and whether their sounds read)
// is found when the stream opens, from the voice and music read once; every
// pass after that makes the same blocks again, bit for bit the samples
// mixFilmSound gives before its -1 dB ceiling. MixCeiling and MixLevels
// gather, block by block, what the ceiling and the cue sheet's levels need.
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
  // (all but the ceiling's), filesRead, unreadable and speechLevel. False
  // as mixFilmSound, for a duration it refuses. scratch (when not empty) is
  // a folder where a music bed is kept between passes in an unnamed file,
  // rather than composed again each pass; without room there it is
  // composed again. film must outlive the stream.
  // progress (when given) hears how many frames of the music are measured.
  bool open(const FilmSound& film, SoundMix& mix, const std::string& scratch = "",
            const std::function<void(std::size_t frames)>& progress = nullptr);
  std::size_t frames() const;
  bool hasVoice() const;
  // Back to frame 0 for another pass.
  void rewind();
  // The next block (as mixFilmSound's tracks before the ceiling); false at
  // the end, or with error set when a sound file that opened fails to read.
  bool next(MixBlock& block, std::string* error = nullptr);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The loudest sum of the tracks at each gain the ceiling may try, block by
// block; then the gain (1, or lower with a note in mix) as applyCeiling.
// Twelve steps of 0.88 bring the mix down 13.3 dB; a mix still over its
// limit at the last of them (a far gain) takes a pass of fit over the same
// blocks, which finds how far it must come down, and goes on down 0.88 a
// step that far.
class MixCeiling {
 public:
  static constexpr int kSteps = 12;
  // [0]: the voice alone; [1 + k]: music and effects at 0.88^k, k = 0 .. kSteps.
  static constexpr int kPeaks = kSteps + 2;

  void add(const MixBlock& block);
  // Whether the blocks need a pass of fit before finish.
  bool beyondSteps() const;
  void fit(const MixBlock& block);
  // The factor for music and effects; adds the ceiling's note to mix.
  double finish(SoundMix& mix) const;
  // The ceiling's factor over whole tracks (mixFilmSound's): fit(limit) is
  // called only beyond the steps, for the largest factor that keeps every
  // frame within limit.
  static double finish(const double peaks[kPeaks], const std::function<double(double limit)>& fit, SoundMix& mix);
  // The peak the mix must keep under: -1 dB, or with a voice alone over it,
  // 0.1 dB over the voice's own.
  static double limit(double voiceAlone);

 private:
  double peaks_[kPeaks] = {};
  double fit_ = 1;
};

// The largest factor u (at most least) with |(a + m + c) * u + v| <= limit at
// each of n frames; a frame whose voice alone passes limit gives 0.
double ceilingFit(double limit, const float* v, const float* a, const float* m, const float* c, std::size_t n,
                  double least);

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
