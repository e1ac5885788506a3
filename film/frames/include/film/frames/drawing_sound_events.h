#pragma once
// The sounds of a hand-drawn film's pen: one event per draw step, with what
// is drawn and how long the stroke is, for the sound mix's scratching.
#include <vector>

#include "film/sound/sound_mix.h"

namespace sl {

struct World;

// In the order of the film's draw steps; empty without draw plans.
std::vector<DrawSoundEvent> drawingSoundEvents(const World& film);

}  // namespace sl
