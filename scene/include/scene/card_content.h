#pragma once
// A stage card's content as a small world of its own: copies of the chosen
// pieces shown for the whole time, filmed by one camera stop ("card"), and
// that world drawn as a plain card frame (clean artwork on a transparent
// ground, every paper effect of the scene off) for the card pictures to
// dress with their own backing, ink lines and halos.
#include <cstdint>
#include <memory>
#include <vector>

#include "deduv/flat_frame.h"
#include "deduv/scene_frame.h"
#include "scene/world.h"

namespace deduv {

// pieceIndices: positions in world.pieces (an index may repeat: a second
// copy). centre in sheet units, zoom as a camera stop's. Never cached or
// shared with the loaded scene.
std::shared_ptr<World> cardContentWorld(const World& world, const std::vector<int32_t>& pieceIndices, double centreX,
                                         double centreY, double zoom);

// The plain card frame's flat frame, before the bake: the content world's
// look flattened (no roughness, piece texture, grain, wiggle or wander;
// clean cuts; lifts 0 when clearLifts), its frame at frameTime (frames at
// the source's rate) for width x height with the print pass off, then the
// sheet's look stripped. Changes `content`.
FlatFrame plainCardFlatFrame(const World& source, World& content, double frameTime, int width, int height,
                             bool clearLifts);
// The bake of a card frame at frameTime at the source's rate.
std::shared_ptr<SceneFrame> bakeCardFrame(const World& source, const FlatFrame& flat, double frameTime, int width,
                                          int height);

}  // namespace deduv
