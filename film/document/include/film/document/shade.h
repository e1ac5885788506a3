#pragma once
// Colour shading in HSL: the film look's wash (lighter and softer, or darker
// and stronger) and its tint.
#include "film/vector/geometry.h"

namespace sl {

// amount > 0 lightens and softens, < 0 darkens and strengthens; unchanged
// when |amount| < 1e-6; alpha kept.
RGBA shadeColor(const RGBA& colour, double amount);

// shadeColor by wash, then each channel moved toward channel x tint's by
// tintAmount (when above 0); alpha kept.
void applyLookTint(RGBA& colour, double wash, double tintAmount, const RGBA& tint);

}  // namespace sl
