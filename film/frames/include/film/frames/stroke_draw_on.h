#pragma once
// Strokes drawn on by hand: the draw-on ease, the dash that shows only the
// first part of a stroke, the painter of one plan stroke, and the measured
// length of a path, kept per path object for the process.
#include <cstddef>
#include <memory>

#include "film/vector/draw_op.h"
#include "film/vector/geometry.h"
#include "film/vector/path.h"

namespace sl {

struct DPart;
struct PaintContext;
struct PartPlan;
struct PlanStroke;

// 0.6 of the smoothstep plus 0.4 of the straight line: a stroke starts at
// 0.4 of its full speed. x is taken within 0..1.
double drawOnEase(double x);

// Shows the first fraction k (0 < k < 1) of a stroke of length L: one dash of
// the eased k L (at least 0.001) and a gap longer than the stroke.
void dashToFraction(DrawOp& op, double k, double length);

// What every stroke of one painted part shares.
struct StrokeContext {
  const PaintContext& paint;
  bool drawingOn = false;
  double progress = 1;           // the layer's draw-on progress
  int layer = -1;                // op tag
  RGBA color;
  double alpha = 1;              // the caller's
  const DPart& part;             // for its opacity
  const PartPlan* entry = nullptr;  // for the line medium's seed
};

// Appends the stroke cut to the progress (nothing before its window opens,
// whole from its end on) with the line medium of the value media; width in
// path units.
void drawPlanStroke(const StrokeContext& context, const PlanStroke& stroke, const Affine& xf, double width,
                    double alphaFactor, double media);

// The path's length in its own units, flattened at 0.5, closing segments
// included; 0 for a null path. Measured once per live path object: an entry
// is used only while it leads to that very path, so a new path at a reused
// address is measured anew, and entries of paths gone are dropped. Safe from
// any thread.
double cachedPathLength(const std::shared_ptr<const Path>& path);

// Tests only: entries the length cache holds now, and paths it measured.
std::size_t pathLengthEntries();
long pathLengthsMeasured();

}  // namespace sl
