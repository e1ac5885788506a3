#pragma once
// A stage at one time as the plan the stage renderer draws: the camera, the
// light and finish as plain numbers, the surfaces, card layers, blocks, pen
// dots and contact shadows as items, binned into screen and shadow tiles.
#include <cstdint>

#include "scene/stage_plan.h"

namespace deduv {

struct World;

// frame in frames at fps (stage time frame / fps seconds), the frame's
// pixel size. A World without a stage gives the default, all-zero plan.
// Beyond kMaxStageItems items the first are kept and the rest counted in
// itemsLeftOut; that is logged once per loaded scene.
StagePlan buildStagePlan(const World& world, double frame, double fps, int width, int height);

// Every item's texture size and mip level count from its slot's rectangle
// (0 x 0 and one level without a slot).
void setItemTextureSizes(StagePlan& plan);

struct Piece;
// The half extents on the sheet by which a surface's look piece is spread
// over the surface: its stored extent, else its footprint. False when
// either is not above zero (the surface is then drawn plain).
bool lookHalfExtents(const Piece& piece, double& halfWidth, double& halfHeight);

}  // namespace deduv
