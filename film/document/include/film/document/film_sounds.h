#pragma once
// A film's "sounds" and "music": the reader's step that fills the World's
// sound list and music fields and checks every name against the sound
// subsystem's lists, and what the sound mix reads of a loaded film.
#include <memory>
#include <string>
#include <vector>

#include "film/document/json.h"
#include "film/document/world.h"
#include "film/sound/sound_mix.h"

namespace sl {

// The seven ambience loops a sound entry may name, in the order messages list them.
const std::vector<std::string>& soundLoopNames();

// "sounds" (a list of objects; anything else gives no cues) into
// film.sounds, then "music" (a bed name, or an object) into the music
// fields. Problems go to film.errors and film.warnings in reading order;
// nothing stops the read. Layer ids ("follow") are checked against
// film.layerIndex, so this runs after the layers are read.
void readFilmSounds(World& film, const Json& root);

// The film's sound as the mix reads it (times as resolved by the reader),
// with the kit's drawing style and the page-turn shots, and what cue
// placement reads: "autoSounds", the kit's appear style, the actions in the
// film's order (each with whether its target is a sign), the shots and the
// voice's words. Layer clocks and
// drawing events belong to the frame compositor, which adds them.
FilmSound filmSound(const World& film);

// Loads the film at path as the World effect does and takes its sound. False,
// with the film's errors, when it has any. world (when given) receives the
// loaded film.
bool loadFilmSound(const std::string& path, FilmSound& out, std::vector<std::string>& errors,
                   std::shared_ptr<const World>* world = nullptr);

}  // namespace sl
