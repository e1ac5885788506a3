#include "film/frames/draw_list.h"

namespace sl {

void DrawList::shakeView(double zoom, double cx, double cy, double dx, double dy) {
  const Affine old = view;
  view = Affine::translation(cx + dx, cy + dy) * Affine::scaling(zoom, zoom) * Affine::translation(-cx, -cy) * old;
  // Overlays already lie in pixels: carry them back through the change.
  const Affine keep = view.inverse() * old;
  for (DrawOp& op : ops)
    if (op.paintClass == kPaintScreenFixed) op.xf = keep * op.xf;
}

std::string frameOpsProblem(const DrawList& list) {
  if (list.layersLeftOut <= 0) return {};
  return "the frame's layers come to more than " + std::to_string(kMaxFrameOps) + " shapes: " +
         std::to_string(list.layersLeftOut) + " layers left out or cut short";
}

}  // namespace sl
