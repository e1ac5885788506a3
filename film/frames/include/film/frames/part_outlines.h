#pragma once
// Where the plainly drawn parts of a drawing lie, how big they are, how far a
// pen travels to draw their outlines and which separate strokes make them
// up: what a draw-on plan orders and times its strokes by. Also the largest
// part number and the first spin of a part tree.
#include <memory>
#include <vector>

#include "film/document/drawing.h"
#include "film/vector/geometry.h"
#include "film/vector/path.h"

namespace sl {

struct PartOutline {
  const DPart* part = nullptr;  // points into the drawing, which outlives the record
  Affine xf;                    // parent placement x the part's own (no spin)
  double area = 0;              // of the part's box under xf
  double length = 0;            // of the outline in film units, pen jumps between subpaths included
  V2 center;                    // of that box
  bool noFill = false;          // fill "none"
  std::vector<std::shared_ptr<const Path>> subpaths;  // in the part's own units
};

// Appends a record for each of these parts and their descendants that is
// drawn stroke by stroke: it has a path with verbs and is not a picture, a
// lantern or crown, or a tilted thick disc. Children of parts left out are
// still visited.
void collectPartOutlines(const std::vector<DPart>& parts, const Affine& placement, std::vector<PartOutline>& out);

// One path per subpath, in order, coordinates unchanged: a move starts a
// path, segments extend it (starting one at the pen when there is none), a
// close ends it.
std::vector<std::shared_ptr<const Path>> splitSubpaths(const Path& path);

// Raises number to the largest part number in the tree.
void maxPartNumber(const std::vector<DPart>& parts, int& number);

// While spin is 0, takes the first non-zero spin in depth-first order.
void firstPartSpin(const std::vector<DPart>& parts, double& spin);

}  // namespace sl
