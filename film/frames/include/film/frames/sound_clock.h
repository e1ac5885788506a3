#pragma once
// The film's sound follows layer clocks (an ambience loop that speeds up and
// slows down with a machine) through the compositor's clock of the loaded film.
#include <memory>

#include "film/sound/sound_mix.h"

namespace sl {

struct World;

// Sets sound.layerTimeRate to the film's layerTimeRate, the film kept alive
// as long as the sound holds it; and sound.drawEvents to the film's drawing
// sounds (drawingSoundEvents).
void attachLayerClocks(FilmSound& sound, std::shared_ptr<const World> film);

}  // namespace sl
