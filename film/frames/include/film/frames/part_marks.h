#pragma once
// The pieces of a drawing part's marks and shading: the mark colour, a
// direction carried into the part's own space and the ops that paint marks.
// The marks themselves are drawn by drawPartMarks (part_paint_hooks.h).
#include <memory>
#include <vector>

#include "film/vector/draw_op.h"
#include "film/vector/geometry.h"
#include "film/vector/path.h"

namespace sl {

struct Kit;

// The kit's line colour when its marks colour is "line"; otherwise base
// darkened towards (0.55, 0.5, 0.48) of itself, made more opaque, and moved x
// of the way to the line colour.
RGBA markColor(const RGBA& base, const Kit& kit, double x);

// The unit direction at angle (radians) mapped by inverse (no translation);
// (1, 0) when it maps to nothing.
V2 localDirection(const Affine& inverse, double angle);

// Appends one detail op over marks to ops, unless marks is empty: the
// template's transform and layer, alpha factor x the template's opacity,
// strokes width / s wide.
void emitMarkOps(std::vector<DrawOp>& ops, const std::shared_ptr<const Path>& marks, bool stroke, const RGBA& color,
                 double alphaFactor, double width, const DrawOp& templ, double s);

}  // namespace sl
