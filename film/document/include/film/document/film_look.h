#pragma once
// A film's look: how washed out, which tint, which deduv and crease and how
// strongly, how its lines boil and restate. The kit gives defaults and
// ranges, the film's "meta.look" changes them, the film options
// (currentFilmOptions) override both.
#include <set>
#include <string>
#include <vector>

#include "film/document/json.h"

namespace sl {

struct World;

// Settles film's look fields from film.kit, look (the "meta.look" value, or
// null) and the current options; bad values fall back with one warning each
// in warnings; then recolours the film's copy of the kit (every role, accent,
// page, book, room and table colours) by the wash change and the tint.
void readLook(World& film, const Json* look, std::vector<std::string>& warnings);

// The keys "meta.look" takes; any other is warned about.
const std::set<std::string>& lookKeys();

}  // namespace sl
