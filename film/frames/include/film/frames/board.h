#pragma once
// The surface a hand-drawn film lies on: a plain sheet, a sketchbook page on
// a table, or a whiteboard or chalkboard with its frame and pen tray. The
// board itself is painted by drawBoard (declared with the frame's passes);
// the rounded sticks of its tray are shared with the drawing hand.
#include <memory>

#include "film/vector/draw_op.h"
#include "film/vector/path.h"

namespace sl {

struct DrawingLook;

// The surface lies on a wall or table of its own (the list's clear colour):
// the sketchbook, whiteboard and chalkboard. A frame-wide background
// gradient under them would hide it; the surface paints the kit's
// background itself.
bool boardHasSurround(const DrawingLook& look);

// The chalkboard's haze over a shape (the board face, or a shape filled with
// the board's colour): the face colour gone a third of the way to white, at
// 0.08, in streaks fixed to the stage. Without it a shape filled with the
// board's colour shows as a flat dark hole in the hazy board.
DrawOp chalkHaze(std::shared_ptr<const Path> path, const Affine& xf, RGBA face);

// The outline of a stick of half-width r from (x1, y1) to (x2, y2) with
// round ends of eight segments each: along the left side, round the second
// end, back along the right side, round the first end, closed. Equal points
// give a 16-sided circle starting at (x1, y1 + r).
std::shared_ptr<Path> makeCapsule(double x1, double y1, double x2, double y2, double r);

}  // namespace sl
