#pragma once
// The kit's grid under a flat frame: minor lines every step across the view,
// every fifth line major and heavier, in film units.
#include "film/frames/draw_list.h"

namespace sl {

// Lines one direction may take in a frame. A finer step (a tiny kit step, or
// a camera far out) is widened five times over until the lines fit.
constexpr int kMaxGridLinesPerAxis = 2048;

// Appends the minor op, then the major op, covering the frame that the
// list's view shows at width x height pixels. Nothing for a step that is not
// above 0.
void appendGrid(DrawList& list, int width, int height, double step, const RGBA& color);

}  // namespace sl
