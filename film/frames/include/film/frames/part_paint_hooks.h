#pragma once
// The steps of painting a drawing part, each in a file of its own: surface
// marks, turning 3D parts and line media.
#include <string>

#include "film/vector/draw_op.h"
#include "film/vector/geometry.h"

namespace sl {

struct DPart;
struct PaintContext;

// Surface marks over a part's fill; fill is the fill op as appended.
void drawPartMarks(const PaintContext& context, const DPart& part, const Affine& placement, const DrawOp& fill,
                   const std::string& role);

// Lanterns, crowns and thick tilted discs: draws the turning geometry and
// may lower alpha; true when the caller paints nothing more of the part's own.
bool drawTurningPart(const PaintContext& context, const DPart& part, const Affine& placement, double angle,
                     double cutaway, double& alpha, const std::string& role, int layer);

// The line medium of the film's drawing look on a stroke op.
void applyLineMedia(const PaintContext& context, DrawOp& op, double media);

}  // namespace sl
