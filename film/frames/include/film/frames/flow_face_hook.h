#pragma once
// The face a flow's drawing riders wear, painted by the figures' face
// painter.
#include <string>

#include "film/vector/geometry.h"

namespace sl {

struct PaintContext;

// Paints the face of mood under face (face units to film units) with both
// eyes closed by blink (0..1); tag, opacity and the seed as the rider's. A
// mood the face table does not know draws nothing.
void drawRiderFace(const PaintContext& context, const Affine& face, const std::string& mood, double blink, int tag,
                   double opacity, double t, int seed);

}  // namespace sl
