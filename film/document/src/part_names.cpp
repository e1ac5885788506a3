/*
 * Lists a drawing's distinct part names, parents before children, with the main parts ahead of
 * those in the views; the set drops repeats while the vector keeps the order.
 */
#include "film/document/part_names.h"

#include <set>

namespace sl {

namespace {

void collect(const std::vector<DPart>& parts, std::vector<std::string>& names, std::set<std::string>& seen,
             int depth) {
  if (depth > 256) return;  // part trees are far shallower
  for (const DPart& p : parts) {
    if (!p.name.empty() && seen.insert(p.name).second) names.push_back(p.name);
    collect(p.children, names, seen, depth + 1);
  }
}

}  // namespace

std::vector<std::string> partNames(const Drawing& drawing) {
  std::vector<std::string> names;
  std::set<std::string> seen;
  collect(drawing.parts, names, seen, 0);
  for (const auto& [view, v] : drawing.views) collect(v.parts, names, seen, 0);
  return names;
}

// A leading path counts too: "arm" is found in "arm/hand" but not in "armour".
bool hasPartNamed(const Drawing& drawing, std::string_view name) {
  if (name.empty()) return false;
  for (const std::string& n : partNames(drawing))
    if (n == name || (n.size() > name.size() && n.compare(0, name.size(), name) == 0 && n[name.size()] == '/'))
      return true;
  return false;
}

}  // namespace sl
