#pragma once
// The print pass's parameter block from a print look: colours in linear
// light, inks as optical densities, and the least-squares unmixing of every
// ink subset, so the pixel code only multiplies.
#include "deduv/flat_frame.h"
#include "deduv/scene_blocks.h"

namespace deduv {

// All zero when the look is off or has no inks. width is not used; height
// sets the pixel scale (misregistration and dot size are given for 1080 lines).
pk::PrintU makePrintParams(const PrintLook& look, int width, int height);

}  // namespace deduv
