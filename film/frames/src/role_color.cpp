// Role colours (opaque black until the kit's roles are looked up).
#include "film/frames/role_color.h"

namespace sl {

RGBA resolveRoleColor(const World&, const std::string&, const std::string&, bool) { return RGBA{}; }

RGBA roleColor(const World& film, const std::string& role, const std::string& key, bool solid) {
  return resolveRoleColor(film, role, key, solid);
}

}  // namespace sl
