#pragma once
// What the compositor asks of rigged figures: the hand of a posed figure and
// the view of a rig to use for a wanted view name.
#include <string>

#include "film/vector/geometry.h"

namespace sl {

struct World;
struct Drawing;
struct DrawingView;

// True with the hand bone's transform and the grip point (film units) of the
// rigged figure the layer shows, side "L" or "R"; false without a rig.
bool drawnHandPoint(const World& film, int layer, double t, const std::string& side, Affine& hand, V2& point);

// The view of a rigged drawing for a wanted view name, falling back through
// the others; null when the drawing has no views.
const DrawingView* rigViewFor(const Drawing& drawing, const std::string& view);

}  // namespace sl
