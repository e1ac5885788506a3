// Role colours: a role name and a colour key become a colour through the
// film's kit.
#include "film/frames/role_color.h"

#include <algorithm>
#include <limits>

#include "film/document/world.h"
#include "film/vector/path_data.h"

namespace sl {

namespace {

RGBA lerp(const RGBA& a, const RGBA& b, double t) {
  const auto mix = [t](float x, float y) { return float(x + (y - x) * t); };
  return {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), mix(a.a, b.a)};
}

// The role's three colours; an empty or unknown role is the kit's neutral,
// and a kit without a neutral role draws in opaque black.
KitRole roleColors(const Kit& kit, const std::string& role) {
  if (!role.empty()) {
    const auto it = kit.roles.find(role);
    if (it != kit.roles.end()) return it->second;
  }
  const auto neutral = kit.roles.find("neutral");
  if (neutral != kit.roles.end()) return neutral->second;
  return KitRole{};
}

RGBA lineColor(const Kit& kit, const KitRole& colors) {
  if (kit.lineFromShade) {
    RGBA c = colors.darker;
    c.r *= 0.75f;
    c.g *= 0.75f;
    c.b *= 0.75f;
    c.a = c.a + (1 - c.a) * 0.25f;
    return c;
  }
  if (kit.drawing.on && kit.lineTone >= 0.999) return colors.darker;
  if (kit.lineTone > 0) {
    const double k = std::min(kit.lineTone, 1.0);
    const RGBA toward = lerp(colors.darker, kit.lineColor, 0.35);
    return lerp(kit.lineColor, toward, k);
  }
  return kit.lineColor;
}

bool nearWhite(const RGBA& c) { return c.r > 0.93f && c.g > 0.93f && c.b > 0.93f; }

RGBA tintWash(const Kit& kit, const KitRole& colors, const std::string& variant, bool solid) {
  const bool white = nearWhite(colors.base);
  if (solid) return white ? kit.lineColor : colors.base;
  RGBA c = white ? kit.fillColor : colors.base;
  const double f = white ? 1.0 : 1.8;
  const double v = variant == "shade" ? 1.7 : variant == "light" ? 0.55 : 1.0;
  c.a = float(f * kit.fillTint * v);
  return c;
}

// Pulls an explicit colour toward the closest colour of the kit's palette.
RGBA unifyToPalette(const Kit& kit, const RGBA& c) {
  if (!(kit.paletteUnify > 0) || kit.roles.empty()) return c;
  double best = 1e9;
  const RGBA* target = nullptr;
  for (const auto& [name, role] : kit.roles) {
    for (const RGBA* p : {&role.base, &role.darker, &role.lighter}) {
      const double dr = p->r - c.r, dg = p->g - c.g, db = p->b - c.b;
      const double d = dr * dr + dg * dg + db * db;
      if (d < best) {
        best = d;
        target = p;
      }
    }
  }
  if (!target) return c;
  return lerp(c, *target, std::min(kit.paletteUnify, 1.0));
}

// Words that pick one of the role's own colours. Some kits also have a role
// of such a name ("body" in soft-glow and the board kits, "light" in the
// sketchbook); as a bare key the word keeps its meaning for the caller's role,
// else every part filled "body" (the parts' default) takes that one role's
// colour. The role itself is still "body.body" or a part's "role".
bool roleVariantWord(const std::string& key) {
  return key == "body" || key == "base" || key == "shade" || key == "light" || key == "line";
}

}  // namespace

RGBA resolveRoleColor(const World& film, const std::string& role, const std::string& key, bool solid) {
  const Kit& kit = film.kit;
  std::string roleName = role;
  std::string variant = key;
  const std::size_t dot = key.find('.');
  if (dot != std::string::npos) {
    roleName = key.substr(0, dot);
    variant = key.substr(dot + 1);
  } else if (!roleVariantWord(key) && kit.roles.count(key)) {
    roleName = key;
    variant = "body";
  }

  if (variant == "ink") return kit.ink;
  if (variant == "accent") return kit.accent;
  if (variant == "deduv") return kit.deduv;

  const KitRole colors = roleColors(kit, roleName);
  if (variant == "line") return lineColor(kit, colors);
  if (kit.fillMode == 1) return tintWash(kit, colors, variant, solid);
  if (variant == "shade") return colors.darker;
  if (variant == "light") return colors.lighter;
  if (variant == "body" || variant == "base") return colors.base;

  bool ok = false;
  const RGBA parsed = parseColor(key, &ok);
  if (!ok) return colors.base;
  return unifyToPalette(kit, parsed);
}

RGBA roleColor(const World& film, const std::string& role, const std::string& key, bool solid) {
  return resolveRoleColor(film, role, key, solid);
}

}  // namespace sl
