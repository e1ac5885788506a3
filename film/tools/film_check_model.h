#pragma once
// The parts of the check report that show a film's working model and its
// shots: each link, flow and shot with the values it read (defaults left out).
#include "film/document/json.h"
#include "film/document/world.h"

namespace sl {

// {"shape", "parts", "links", "flows", "data"}, each only when the film has it.
Json modelReport(const World& film);

// A box read from [x, y, w, h] and kept as its edges, in the film's own
// form: the numbers written when they give those edges (a sum may round),
// else the edges' own.
Json boxAsWritten(const Json* written, double left, double top, double right, double bottom);

// One object per shot, in the film's order.
Json shotsReport(const World& film);

}  // namespace sl
