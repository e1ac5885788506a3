#pragma once
// Putting a rigged drawing's part on its bones before it is painted: rigid
// parts follow one bone; skinned parts move point by point and are rebuilt
// as a smooth or a fluffy outline.
#include <cstdint>
#include <vector>

#include "film/frames/figure_rig.h"
#include "film/vector/geometry.h"
#include "film/vector/path.h"

namespace sl {

struct DPart;
struct Drawing;

// A densified outline that can be walked by arc length.
struct OutlineWalk {
  std::vector<V2> samples;
  std::vector<double> cumulative;  // per sample
  double length = 0;               // including the closing gap of a closed outline
  double sign = 1;                 // the normal's orientation
  bool closed = true;
  // Position at arc length s (wrapped into the outline) and its unit normal
  // times the orientation sign.
  void pointAlongOutline(double s, V2& point, V2& normal) const;
};

// Builds the walk of the points (16 samples a segment); false when too short.
bool densifyOutline(const std::vector<V2>& points, const std::vector<std::uint8_t>& corners, bool closed,
                    OutlineWalk& walk);

// Appends the outline through points with floor((E - S) * density / 100)
// soft bumps of height about length over the range from..to (fractions of
// the outline); a plain smooth outline for density <= 0 or fewer than three
// points.
void fluffyOutline(const std::vector<V2>& points, const std::vector<std::uint8_t>& corners, bool closed,
                   double density, double length, double from, double to, Path& out);

// The paintable copy of part on its bones and the transform that places it.
void buildFigurePart(const Drawing& drawing, const BoneTransforms& bones, const Affine& placement, const DPart& part,
                     DPart& out, Affine& transform);

}  // namespace sl
