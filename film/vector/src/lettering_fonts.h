#pragma once
// The outline fonts that vellora-lettering-font-gen writes at build time.
#include "film/vector/glyph_font.h"

namespace sl::lettering {

extern const GlyphFont kDefaultFont;  // kind 0, 1490 units per em
extern const GlyphFont kRoundFont;    // kind 2, 700
extern const GlyphFont kDisplayFont;  // kind 3, 660

}  // namespace sl::lettering
