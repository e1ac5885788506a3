#pragma once
// Which layer a frame's refusal names: the one whose own drawing made the
// first shape that the frame's budgets leave out.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "film/frames/draw_list.h"

namespace sl {

struct World;

// The layer the k-th op was drawn for: its tag, or, for a lens's copy of
// another layer's op, that layer (the copy shares the op's path, or has it
// as the source of its own boil). -1 when no layer drew it.
int opOriginLayer(const World& film, const std::vector<DrawOp>& ops, std::size_t k);

// The name of the layer (as messages name it, "layer 0 \"kettle\"") whose op
// comes first among those the frame's budgets leave out of list at width x
// height. A list whose own tally leaves none out (its bake drew some ops
// from the atlas) names the layer of tag, as the prep gave it.
std::string leftOutLayerName(const World& film, const DrawList& list, int width, int height, std::int32_t tag);

}  // namespace sl
