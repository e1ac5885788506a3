// The part steps that later work fills in; see part_paint_hooks.h.
#include "film/frames/part_paint_hooks.h"

namespace sl {

void drawPartMarks(const PaintContext&, const DPart&, const Affine&, const DrawOp&, const std::string&) {}

bool drawTurningPart(const PaintContext&, const DPart&, const Affine&, double, double, double&, const std::string&,
                     int) {
  return false;
}

}  // namespace sl
