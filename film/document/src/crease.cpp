/*
 * Looks up paper creases by name in a fixed table and gives their drawing values. The lookups
 * first turn older names into current ones, so old and new names get the same row; "none" and
 * unknown names get fallback values.
 */
#include "film/document/crease.h"

namespace sl {

namespace {

// The rows share the same four numbers, so the creases differ only in name and picture.
constexpr CreaseInfo kCreases[] = {
    {"crease-1", "crinkle1_photo6.png", 1.242, 1, 0.3153, 1},
    {"crease-2", "crinkle2_photo5.png", 1.242, 1, 0.3153, 1},
    {"crease-3", "crinkle3_photo4.png", 1.242, 1, 0.3153, 1},
    {"crease-4", "crinkle4_photo3.png", 1.242, 1, 0.3153, 1},
    {"crease-5", "crinkle5_photo2.png", 1.242, 1, 0.3153, 1},
    {"crease-6", "crinkle6_photo1.png", 1.242, 1, 0.3153, 1},
    {"crease-7", "crinkle7_old1.png", 1.242, 1, 0.3153, 1},
    {"crease-8", "crinkle8_old2.png", 1.242, 1, 0.3153, 1},
    {"crease-9", "crinkle9_old3.png", 1.242, 1, 0.3153, 1},
};

}  // namespace

// The old numbers don't carry over: "crinkled-1" is crease-3. Unknown names come back unchanged,
// so a result is no proof that the crease exists.
std::string canonicalCrease(std::string_view name) {
  // Films and kits written before the nine creases had their own names.
  if (name == "crinkled-1") return "crease-3";
  if (name == "crinkled-2") return "crease-8";
  if (name == "crinkled-3") return "crease-9";
  if (name == "v3") return "crease-1";
  return std::string(name);
}

const CreaseInfo* findCrease(std::string_view name) {
  const std::string canonical = canonicalCrease(name);
  for (const CreaseInfo& c : kCreases)
    if (canonical == c.name) return &c;
  return nullptr;
}

// "none" needs its own test because it has no row in the table.
bool isCreaseChoice(std::string_view name) { return name == "none" || findCrease(name) != nullptr; }

// The fallback differs from the table's scale, so a missing crease isn't drawn at the usual one.
double creaseScale(std::string_view name) {
  const CreaseInfo* c = findCrease(name);
  return c ? c->scale : 1.8963;
}

int creaseMode(std::string_view name) {
  const CreaseInfo* c = findCrease(name);
  return c ? c->mode : 0;
}

double creaseStrength(std::string_view name) {
  const CreaseInfo* c = findCrease(name);
  return c ? c->strength : 0.5;
}

std::vector<std::string> creaseChoices() {
  std::vector<std::string> out = {"none"};
  for (const CreaseInfo& c : kCreases) out.emplace_back(c.name);
  return out;
}

}  // namespace sl
