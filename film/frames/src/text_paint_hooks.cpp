// The lettering steps that later work fills in; see text_paint_hooks.h.
#include "film/frames/text_paint_hooks.h"

namespace sl {

void drawSign(const PaintContext&, const std::string&, const Affine&, double, double, double, double, double, int,
              const Layer&) {}

}  // namespace sl
