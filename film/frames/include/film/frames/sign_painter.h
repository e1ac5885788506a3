#pragma once
// What signs are drawn with: one filled or stroked path op under a fixed
// transform, the board colour of a sign and its post. drawSign
// (text_paint_hooks.h) puts them together behind a sign's lettering.
#include <memory>
#include <string>
#include <vector>

#include "film/vector/geometry.h"
#include "film/vector/path.h"

namespace sl {

struct DrawList;
struct Layer;
struct World;

// Where emitted ops go: their transform (path units to film units), the
// opacity they are scaled by, their tag and the list.
struct PathEmitter {
  Affine transform;
  double alpha = 1;
  int tag = -1;
  DrawList& list;
};

// Appends one op: path under the emitter's transform in color, opacity
// alphaFactor x the emitter's alpha, filled or stroked. The width is the
// path's own units (it grows with the transform, never rescaled here).
void emitPathOp(const PathEmitter& emitter, std::shared_ptr<const Path> path, const RGBA& color,
                double alphaFactor, bool stroke, double width);

// The board of a sign: the layer's role body when it has a role; else for
// a board role "deduv", "ink" or "accent" that colour of the neutral role;
// else the board role's body.
RGBA signBoardColor(const Layer& layer, const World& film, const std::string& boardRole);

// A post's width for lettering of size s: 0.32 s, never below 6.
double signPostWidth(double size);

// A post of width w from top down to bottom centred on x: its body, then
// its shaded side at 0.8.
struct SignPost {
  double width = 6;
  RGBA body, shade;
};
void drawSignPost(const PathEmitter& emitter, const SignPost& post, double x, double top, double bottom);

// The posts a sign of this kind stands on when the ground lies below it:
// each post's middle x and top, in the text's units (the text spans (0, 0)
// to (w, h) at letter size s). None for a kind without posts.
struct SignPostLine {
  double x = 0, top = 0;
};
std::vector<SignPostLine> signGroundPosts(const std::string& kind, double w, double h, double size);

}  // namespace sl
