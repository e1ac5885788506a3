// A text layer's box through the built-in lettering; see frame_hooks.h.
#include <string_view>

#include "film/frames/frame_hooks.h"
#include "film/vector/text_layout.h"
#include "film/vector/text_path.h"

namespace sl {

V2 measureTextBox(const World&, const std::string& text, int font, double size, bool upper) {
  // Measured without building outlines: boxes are asked for many times a
  // frame. The block's height is the lettering's: line advance (gap + 1) x
  // size, the hand's a tenth of a size more.
  constexpr double kLineGap = 0.55;
  const double advance = (kLineGap + 1 + (font == 1 ? 0.1 : 0)) * size;
  const double lines = double(splitTextLines(text).size());
  return {measureTextWidth(text, font, size, upper), (lines - 1) * advance + size};
}

}  // namespace sl
