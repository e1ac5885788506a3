#pragma once
// Depth-first numbers of a drawing's parts, by which draw-on plans and
// painters name a part within its drawing.
#include <vector>

#include "film/document/drawing.h"

namespace sl {

// Each part in order takes counter as its index, the counter goes up by one,
// then its children are numbered the same way before the next part.
void numberParts(std::vector<DPart>& parts, int& counter);

}  // namespace sl
