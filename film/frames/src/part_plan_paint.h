#pragma once
// The drawing parts painter's strokes of a draw-on plan: a part's
// construction lines, its outline strokes and its hatch or scribble lines,
// each cut to the layer's draw-on progress.
#include <string>

#include "film/vector/geometry.h"

namespace sl {

struct DLayerPlan;
struct DPart;
struct LayerState;
struct PaintContext;
struct PartPlan;

// The part's entry of the layer's plan in a hand-drawn film; null when the
// layer has no plan or the plan did not collect the part.
const PartPlan* planEntryOf(const PaintContext& context, int layer, const DPart& part);

// Appends the part's plan strokes: construction and main strokes when the
// outline width is above 0, then the fill lines.
void drawPartPlanStrokes(const PaintContext& context, const DPart& part, const PartPlan& entry, const Affine& m,
                         const std::string& role, const LayerState& state, double alpha, double progress, int layer,
                         double t, double width);

}  // namespace sl
