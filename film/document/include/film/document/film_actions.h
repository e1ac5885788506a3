#pragma once
// The film reader's actions step on its own: for a film whose layers,
// drawings, links and flows are already read.
#include "film/document/json.h"

namespace sl {

struct World;

// Appends doc's "actions" to film.actions in file order, then an appear and a
// leave for each label item of doc's "labels" with "on" or "off"; problems go
// to film.errors and film.warnings in reading order. Start times stay
// unresolved.
void readFilmActions(World& film, const Json& doc);

}  // namespace sl
