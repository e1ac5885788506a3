#pragma once
// A point or direction on the 3D stage (deduv::V3): x right, y up, z towards
// the audience, in stage units.
#include <array>

#include "deduv/v3.h"

namespace deduv {

// A stage colour: red, green, blue, each 0..1, stored sRGB-encoded.
using StageColour = std::array<double, 3>;

}  // namespace deduv
