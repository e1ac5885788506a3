#pragma once
// Painting rigged figures: the drawn figure's parts in depth order on their
// bones, hand-shape variants, face variants, eyes and pupils, and the drawn
// face of a rigged drawing.
#include <memory>
#include <string>
#include <vector>

#include "film/frames/figure_face.h"
#include "film/frames/figure_rig.h"
#include "film/vector/geometry.h"
#include "film/vector/path.h"

namespace sl {

struct DPart;
struct DrawnFace;
struct PaintContext;

// One part to paint, with its bone, sort key and place in the view's list.
struct FigurePaintEntry {
  const DPart* part = nullptr;
  std::string bone;
  double key = 0;
  std::size_t index = 0;
};

// Copies part over the first part (depth first) named like it, or whose
// name after its last "/" is its name, keeping that part's name, and its
// bone when part has none; false when none matched.
bool replacePartByName(std::vector<DPart>& parts, const DPart& part);
// Some entry is a variant "<part's name>~<shape>" of part.
bool hasHandVariants(const std::vector<FigurePaintEntry>& entries, const DPart& part);
// Moves pupils by the pose's gaze and closes eyes by its blink.
void poseEyesAndPupils(std::vector<DPart>& parts, const FigurePose& pose);
// The entries of parts in paint order: bone rank (4.5 for a raised left
// arm) plus 0.01 z, stable.
std::vector<FigurePaintEntry> figurePaintOrder(const std::string& kind, const FigurePose& pose,
                                               const std::vector<DPart>& parts);

// The drawing's own face on the head transform head, turned by turn (-1..1).
void drawDrawnFace(const PaintContext& context, const Affine& head, const DrawnFace& face, double turn,
                   const FaceState& state, double opacity, int layer);

}  // namespace sl

namespace sl {

struct LayerState;
struct World;
struct FaceParams;

// Appends one op: a fill (width 0) or a stroke of path under transform.
void pushFigureOp(const PaintContext& context, std::shared_ptr<const Path> path, const Affine& transform,
                  RGBA color, double opacity, int tag, bool stroke, double width);

// The cartoon face of a character in face units (1 = the face size, y
// down) under transform; eye style "dots", "big" or normal.
void drawFigureFace(const PaintContext& context, const Affine& transform, const FaceParams& face, double gazeX,
                    double gazeY, double closedLeft, double closedRight, bool blush, int tag, double opacity,
                    double t, int seed, const std::string& eyeStyle);

// A role's colour for a tone, following a colour change of the whole layer.
RGBA layerRoleColorAt(const World& film, const std::string& role, const LayerState& state, const std::string& tone,
                      double t);

}  // namespace sl
