#pragma once
// What lanterns, crowns and thick tilted discs paint around their face (the
// drawing itself is drawTurningPart, part_paint_hooks.h): one op of a turning
// part, coloured by the part's role.
#include <memory>
#include <string>

#include "film/vector/geometry.h"
#include "film/vector/path.h"

namespace sl {

struct DPart;
struct PaintContext;

// Where a turning part paints: its transform without spin, its alpha at the
// time of the call, its role and layer.
struct TurningPaint {
  const PaintContext& context;
  const DPart& part;
  Affine xf;
  double alpha = 1;
  const std::string& role;
  int layer = -1;
};

// Appends one op over path: colour key of the role (opaque for strokes),
// width in film units, alpha = part opacity x alpha x factor.
void emitPartPath(const TurningPaint& on, const std::shared_ptr<const Path>& path, const std::string& key, bool stroke,
                  double width, double factor);

}  // namespace sl
