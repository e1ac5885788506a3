#pragma once
// The 41 built-in sounds a film names by word ("pop", "whoosh" ...): each a
// short recipe of tone, noise, bell and mallet layers, faded at its edges and
// normalised to a peak of 0.5. Each sound is rendered once per process and
// kept; callers get their own stereo copy.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "film/sound/sound_track.h"

namespace sl {

struct BuiltinSoundRow {
  const char* name;
  const char* description;
  double duration;  // seconds
  // Adds the sound's layers into a buffer already sized to the duration.
  void (*generator)(std::vector<float>& samples);
};

// The table, pop first and wind last.
std::span<const BuiltinSoundRow> builtinSoundRows();
// Exact, case-sensitive; null when there is none.
const BuiltinSoundRow* findBuiltinSound(std::string_view name);

// Renders one row afresh: silence of the duration, the layers, 2 ms and
// 12 ms edge fades, then the peak scaled to 0.5 (a silent buffer is left).
std::vector<float> renderBuiltinSound(const BuiltinSoundRow& row);

// Fills track (48000 Hz, both channels the sound) and returns true; false
// with the track untouched when there is no such sound. Any thread; the
// lock covers only the cache's map, so two threads may both render a sound
// not cached yet (the results are identical).
bool builtinSoundSamples(std::string_view name, SoundTrack& track);
// How many times builtinSoundSamples has rendered a sound in this process.
std::uint64_t builtinSoundRenders();

}  // namespace sl
