#pragma once
// A path drawn as an SVG picture: its curves as the path holds them, and on
// top the polylines the rasteriser would get from them.
#include <cstdint>
#include <string>

#include "film/vector/path.h"

namespace sl {

// The points pathSvg's polylines hold, counted without making them.
std::uint64_t pathSvgPoints(const Path& path);
std::string pathSvg(const Path& path);

}  // namespace sl
