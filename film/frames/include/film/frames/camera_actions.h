#pragma once
// The camera's own effects over a finished frame: the film's "shake" and
// "punch" actions and the transitions shots enter with (push and whip
// streaks, fade, iris, zoom-through). applyCameraActions itself is one of the
// composer's passes (pass_hooks.h); a transition's length is the camera's
// (camera_hooks.h).
#include <memory>

#include "film/frames/camera_hooks.h"
#include "film/frames/draw_list.h"
#include "film/vector/path.h"

namespace sl {

struct World;

// Appends a fill of path, given in output pixels, that stays put on screen
// (screen-fixed, no layer). evenOdd makes an inner contour a hole.
void addScreenFill(DrawList& list, std::shared_ptr<const Path> path, const RGBA& color, double alpha, bool evenOdd);

// The colour a fade or iris covers the cut with: halfway between the kit's
// background and deduv colours on a light background (luminance above 0.6),
// else a deep ink.
RGBA transitionColor(const World& film);

}  // namespace sl
