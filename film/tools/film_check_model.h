#pragma once
// The parts of the check report that show a film's working model and its
// shots: each link, flow and shot with the values it read (defaults left out).
#include "film/document/json.h"
#include "film/document/world.h"

namespace sl {

// {"shape", "parts", "links", "flows", "data"}, each only when the film has it.
Json modelReport(const World& film);

// One object per shot, in the film's order.
Json shotsReport(const World& film);

}  // namespace sl
