#pragma once
// The kit's colour words and roles as colours for every painter.
#include <string>

#include "film/vector/geometry.h"

namespace sl {

struct World;

// A role's colour for a colour key: a variant ("body", "shade", "light",
// "line", "ink", "accent", "deduv"), "role.variant", a role name or a
// "#rrggbb" colour. solid asks for an opaque colour in the tint fill mode.
RGBA resolveRoleColor(const World& film, const std::string& role, const std::string& key, bool solid);
// The same; the stage pass's name for it.
RGBA roleColor(const World& film, const std::string& role, const std::string& key, bool solid);

}  // namespace sl
