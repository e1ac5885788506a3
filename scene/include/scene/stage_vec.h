#pragma once
// A point or direction on the 3D stage: x right, y up, z towards the
// audience, in stage units.
#include <array>

namespace deduv {

struct V3 {
  double x = 0, y = 0, z = 0;
};

// A stage colour: red, green, blue, each 0..1, stored sRGB-encoded.
using StageColour = std::array<double, 3>;

}  // namespace deduv
