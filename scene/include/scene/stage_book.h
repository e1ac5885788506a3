#pragma once
// The pop-up book of a stage: "book" expanded into ordinary stage members
// (surfaces the book lies on, page cards that turn at the spreads' times,
// a front cover, pull tabs) before the stage is read.
#include <string>
#include <vector>

#include "scene/json.h"
#include "scene/json_text.h"
#include "scene/world.h"

namespace deduv {

struct BookSpread {
  std::string name;   // "spread n" when not given
  std::string left;   // piece on the left page
  std::string right;  // piece on the right page
  double at = 0;      // when the book turns to it; -1: open from the start
};

// The stage object with its book expanded; `stage` itself is not changed.
// The page and cover pieces are appended to `target`'s pieces; problems
// go to `messages` under "stage.book". spreadNames gets the spreads' names.
JsonValue readBook(World& messages, World& target, const JsonValue& stage, std::vector<std::string>& spreadNames);

}  // namespace deduv
