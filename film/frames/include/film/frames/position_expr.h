#pragma once
// Places named in film text: "@x,y", a layer, "layer.port", "layer/part" or
// a link, turned into a film point at a time, following the moving layers.
#include <string_view>

#include "film/vector/geometry.h"

namespace sl {

struct World;

// False when the text names nothing that can be placed: a malformed or
// non-finite literal, a name that is neither a layer nor a link, a link
// without a route. A missing port or part falls back to the layer's centre.
bool evalPositionExpr(const World& film, std::string_view text, double t, V2& out);

}  // namespace sl
