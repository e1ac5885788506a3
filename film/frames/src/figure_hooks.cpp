// Rigged figures until the pose solver arrives: no hands, and a view only
// when the drawing has one of that exact name.
#include "film/frames/figure_hooks.h"

#include "film/document/drawing.h"

namespace sl {

bool drawnHandPoint(const World&, int, double, const std::string&, Affine&, V2&) { return false; }

const DrawingView* rigViewFor(const Drawing& drawing, const std::string& view) {
  auto it = drawing.views.find(view);
  return it == drawing.views.end() ? nullptr : &it->second;
}

}  // namespace sl
