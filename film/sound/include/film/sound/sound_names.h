#pragma once
// The names a film may use for its sounds: the 41 built-in sounds, the 4
// music beds and the 7 ambience loops, each with a few words for people and
// its length (a loop has none: it runs as long as its cue). The lists are
// built once per process and handed out by reference; the film reader checks
// a sound's "play", "loop" and the music's "bed" against them.
#include <string>
#include <vector>

#include "film/sound/builtin_sounds.h"

namespace sl {

struct SoundInfo {
  std::string name;
  std::string description;
  double seconds = 0;
};

// In the catalogue's order, pop first and wind last.
const std::vector<SoundInfo>& builtinSounds();
// playful, curious, calm, upbeat; each four bars long (960 / tempo seconds).
const std::vector<SoundInfo>& musicBeds();
// water, stream, wind, forest, creak, grind, clack: what a cue's "loop" names.
const std::vector<SoundInfo>& ambienceLoops();
// Exact, case-sensitive; null when there is none.
const SoundInfo* findMusicBed(const std::string& name);
// The names joined by ", ", as the film reader lists them.
std::string joinedSoundNames(const std::vector<SoundInfo>& list);

}  // namespace sl
