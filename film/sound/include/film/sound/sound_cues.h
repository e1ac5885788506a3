#pragma once
// Where a film's effect cues play: the sounds it lists, and with
// "autoSounds" the ones its actions and shot entrances obviously make (a
// pop when a layer pops in, a whoosh when the camera pushes), thinned so the
// automatic ones never crowd another sound, each with the spoken word it
// follows, spread over the two effects tracks so at most two sound at once.
#include <string>
#include <vector>

#include "film/sound/sound_mix.h"

namespace sl {

// Automatic cues closer than this to any other cue are dropped.
constexpr double kCueCrowding = 0.33;

// The cues in start order with their tracks (1 or 2) set. A listed sound
// that has no length (no such built-in sound, an unreadable file) is left
// out, and a third sound starting while two still play cuts the one that
// ends first short; each adds a note to notes when given. Listed entries
// with a loop are ambience, not cues. Never fails.
std::vector<SoundCue> placeSoundCues(const FilmSound& film, std::vector<std::string>* notes = nullptr);

}  // namespace sl
