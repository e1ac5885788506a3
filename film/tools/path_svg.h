#pragma once
// A path drawn as an SVG picture: its curves as the path holds them, and on
// top the polylines the rasteriser would get from them.
#include <string>

#include "film/vector/path.h"

namespace sl {

std::string pathSvg(const Path& path);

}  // namespace sl
