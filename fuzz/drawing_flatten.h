#pragma once
// Flattens every outline of a drawing the budget let through, as a 64 x 36
// frame would show the drawing's box, and checks what came out against the
// count the budgets are made of. A drawing that asks for much (huge arcs,
// many parts, long repeats) reaches the flattening here, not only the reader.
// Past kMakePoints the outlines are only counted, as the frame budget counts
// them, so that the heaviest inputs (millions of points under the sanitizers)
// don't take the run's speed.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <vector>

#include "film/document/drawing.h"
#include "film/document/drawing_budget.h"
#include "film/vector/tile_frame.h"

namespace vellora_fuzz {

inline constexpr std::uint64_t kMakePoints = 200000;

inline void flattenCheck(bool ok) {
  if (!ok) std::abort();
}

// The drawing's box fitted to 64 x 36 pixels; a box of no size or of no
// finite size maps at scale 1.
inline sl::Affine boxToFrame(const sl::Drawing& d) {
  const double sx = 64 / d.boxWidth, sy = 36 / d.boxHeight;
  const double s = std::min(sx, sy);
  if (!(std::isfinite(s) && s > 0) || !std::isfinite(d.boxX) || !std::isfinite(d.boxY)) return sl::Affine{};
  return sl::Affine::scaling(s, s) * sl::Affine::translation(-d.boxX, -d.boxY);
}

using SeenPaths = std::set<const sl::Path*>;

// Counts the points of the parts and their children, each shared outline once
// (as the budget counts them), and flattens them when make is set: exactly
// the points counted. Returns the count.
inline std::uint64_t flattenParts(const std::vector<sl::DPart>& parts, const sl::Affine& outer, SeenPaths& seen,
                                  bool make) {
  std::uint64_t made = 0;
  std::vector<std::vector<sl::V2>> lines;
  for (const sl::DPart& p : parts) {
    const sl::Affine xf = outer * p.xform;
    if (p.path && seen.insert(p.path.get()).second) {
      const std::uint64_t counted = p.path->flattenedPoints(xf, sl::kFlattenTolerance);
      flattenCheck(counted <= p.path->flattenedPointsCeiling());
      if (make) {
        lines.clear();
        p.path->flatten(xf, sl::kFlattenTolerance, lines);
        std::uint64_t got = 0;
        for (const auto& line : lines) got += line.size();
        flattenCheck(got == counted);
      }
      made += counted;
    }
    made += flattenParts(p.children, xf, seen, make);
  }
  return made;
}

// Every outline of the drawing, views and faces too: never more points than
// the budget counted for it; flattened when that ceiling is within kMakePoints.
inline std::uint64_t flattenDrawing(const sl::Drawing& d) {
  const sl::Affine frame = boxToFrame(d);
  const std::uint64_t ceiling = sl::drawingPoints(d);
  const bool make = ceiling <= kMakePoints;
  SeenPaths seen;
  std::uint64_t made = flattenParts(d.parts, frame, seen, make);
  for (const auto& [name, view] : d.views) {
    made += flattenParts(view.parts, frame, seen, make);
    for (const auto& [face, parts] : view.faces) made += flattenParts(parts, frame, seen, make);
  }
  flattenCheck(made <= ceiling);
  return made;
}

}  // namespace vellora_fuzz
