#pragma once
// The finishing ops of a flat frame that lie in output pixels over the
// whole frame: the vignette and the kit's warm tint.
#include "film/frames/draw_list.h"

namespace sl {

// A radial darkening out to 0.62 of the frame's diagonal; amount is limited
// to 1 (the inner stop's alpha is -0.55 x amount, not clamped).
void appendVignette(DrawList& list, int width, int height, double amount);

// The frame multiplied by color at alpha amount.
void appendWarmTint(DrawList& list, int width, int height, const RGBA& color, double amount);

}  // namespace sl
