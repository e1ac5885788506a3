/*
 * Gives a film's sound its per-layer time rates and drawing sound events; the rate callback keeps
 * the film alive.
 */
#include "film/frames/sound_clock.h"

#include "film/frames/drawing_sound_events.h"
#include "film/frames/layer_clock.h"

namespace sl {

void attachLayerClocks(FilmSound& sound, std::shared_ptr<const World> film) {
  if (!film) return;
  sound.layerTimeRate = [film](int layer, double t) { return layerTimeRate(*film, layer, t); };
  sound.drawEvents = drawingSoundEvents(*film);
}

}  // namespace sl
