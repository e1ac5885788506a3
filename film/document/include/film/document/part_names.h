#pragma once
// The names by which a leader ("layer/part"), a listing or a message names
// the parts of a drawing: a part's own name, "parent/child" for a child.
#include <string>
#include <string_view>
#include <vector>

#include "film/document/drawing.h"

namespace sl {

// Every named part once, depth first: the drawing's own parts, then those of
// a rigged figure's views in view-name order (a name several views share is
// listed where it first appears).
std::vector<std::string> partNames(const Drawing& drawing);

// True when name is a part's name or the name of a part's parent, as the
// leader's point is found.
bool hasPartNamed(const Drawing& drawing, std::string_view name);

}  // namespace sl
