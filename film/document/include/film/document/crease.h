#pragma once
// The deduv creases (photographed crinkles laid over a film's deduv): the one
// table with their mixing numbers, the old names and the choice list.
#include <string>
#include <string_view>
#include <vector>

namespace sl {

struct CreaseInfo {
  const char* name;     // "crease-1" .. "crease-9"
  const char* texture;  // photo file name
  double scale;         // one texture repeat, in stage heights
  int mode;             // mixing mode
  double strength;      // times the look's crease amount
  int inCreaseFolders;  // 1: the photo lies in the crease folders
};

// Old names: "crinkled-1" is crease-3, "crinkled-2" crease-8, "crinkled-3"
// crease-9 and "v3" crease-1; every other name is returned as it is.
std::string canonicalCrease(std::string_view name);
// The row of the name (old names included), or null.
const CreaseInfo* findCrease(std::string_view name);
// "none" or a crease, by any of its names.
bool isCreaseChoice(std::string_view name);
// The row's numbers, or 1.8963, 0 and 0.5 for no crease.
double creaseScale(std::string_view name);
int creaseMode(std::string_view name);
double creaseStrength(std::string_view name);
// "none" then the nine crease names in table order: the stored choices of
// the World effect's crease menu.
std::vector<std::string> creaseChoices();

}  // namespace sl
