#pragma once
// Rigged figures on foot: walkStateAt (frame_hooks.h) replays their walks,
// runs, chases, leads, sits, kneels and stands; this is where on a thing a
// figure stands for one of those actions.
#include <string>

#include "film/vector/geometry.h"

namespace sl {

struct Action;
struct World;

// The film point the action's figure goes to: the action's "to" point; else
// on the layer its "to" names (a named place, the drawing's seat, surface or
// top port, else just under the top of its box); else the figure's own "at".
V2 standPointFor(const World& film, const Action& action, double t, int figure, const std::string& verb);

}  // namespace sl
