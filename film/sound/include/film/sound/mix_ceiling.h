#pragma once
// The mix's -1 dB ceiling: music and effects come down together, 0.88 a
// step, while the sum of the four tracks passes -1 dB, twelve steps (13.3 dB)
// at most whatever the peak; the voice is never lowered. Only a film with a
// gain `check` warns of (see hasFarGain) may go on past that, and only as
// far as keeps each written music and effects track within full scale.
// Fed block by block or with whole tracks; the same factor either way.
#include <cstddef>

#include "film/sound/mix_stream.h"
#include "film/sound/sound_mix.h"

namespace sl {

class MixCeiling {
 public:
  static constexpr int kSteps = 12;
  // [0]: the voice alone; [1 + k]: music and effects at 0.88^k, k = 0 .. kSteps.
  static constexpr int kPeaks = kSteps + 2;

  // far: the film has a gain past the usual (hasFarGain).
  explicit MixCeiling(bool far = false) : far_(far) {}

  void add(const MixBlock& block);
  // One channel of n frames of the four tracks.
  void add(const float* voice, const float* effects1, const float* music, const float* effects2, std::size_t n);
  // The factor for music and effects; adds the ceiling's note to mix.
  double finish(SoundMix& mix);
  // Once the levels of the scaled tracks are in mix: when the mix still
  // passes -1 dB, a note that says why (the voice alone is over it, or
  // twelve steps did not reach); and one for each track still past full
  // scale, which writing it clips.
  void tell(SoundMix& mix) const;

 private:
  bool far_;
  double peaks_[kPeaks] = {};
  float music_ = 0, effects1_ = 0, effects2_ = 0;  // each track's own peak
  int steps_ = 0;
  double u_ = 1;
  bool beyond_ = false;  // stepped past the twelve
};

}  // namespace sl
