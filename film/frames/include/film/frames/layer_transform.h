#pragma once
// Where a layer's own box lands on the film at a time: one affine transform,
// layer units to film units, and the measures derived from it (film-space
// box, centre, drawn height, bounds of named drawing parts).
#include <string_view>
#include <vector>

#include "film/vector/geometry.h"

namespace sl {

struct DPart;
struct Layer;
struct LayerState;
struct World;

// A layer's own box, in layer units.
struct LocalBox {
  double x0 = 0, y0 = 0, w = 100, h = 100;
};

// A box on the film; an empty one starts inverted so that any point widens it.
struct FilmBox {
  double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
  bool valid = false;
};

// Letters are laid out at most this tall, in film units (some 970 frames),
// and drawn at most this tall in output pixels: past it the rasteriser's
// float outlines keep an edge's place to no better than an eighth of a
// pixel, and a few hundred times further (a lens or a punch on it) its
// cells no longer hold at all.
inline constexpr double kMostLetterSize = 1048576;

// The size a text layer is lettered at: its "size" as written, held to
// kMostLetterSize.
double letteredTextSize(const World& film, const Layer& layer);

// The drawing's "box" ((0, 0, 100, 100) for a drawing the film lacks), a
// component's box with the state's dials (the layer's without a state), or a
// text's measured box from (0, 0).
LocalBox layerBounds(const World& film, const Layer& layer, const LayerState* state);

// "size" over the box width for a drawing or component; 1 for text and for
// layers with neither.
double layerSizeScale(const World& film, const Layer& layer, const LayerState* state);

// live: a held prop takes its grip, else the state is evaluated at t; else
// the state comes from states (indexed by layer) when given. Then box fit,
// flip, turn, scale and offset, the hinge, the horizon's perspective for
// figures, lying on the ground, and the parent's place, turn and scale. The
// identity for an index out of range.
Affine layerTransformAt(const World& film, int layer, double t, bool live, const std::vector<LayerState>* states);

// The film-space box of the layer at t: its drawing's part bounds, else its
// mapped local box. Invalid and all zero for an index out of range.
FilmBox layerWorldBoxAt(const World& film, int layer, double t);

// The film point of the centre of the layer's own box at t; evaluated on
// behalf of another layer, so without idle motions.
V2 layerCenterAt(const World& film, int layer, double t);

// Size fit x the latest "scale" target at or before t (not eased) x box height.
double layerHeightAt(const World& film, int layer, double t);

// Widens box by the film bounds of the parts named name (and everything
// below them; an empty name matches all) under m; found becomes true when a
// matching part has a path.
void resolveAnchor(const std::vector<DPart>& parts, const Affine& m, std::string_view name, FilmBox& box,
                   bool& found);

}  // namespace sl
