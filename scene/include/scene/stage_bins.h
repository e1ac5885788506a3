#pragma once
// Sorting a plan's items into square tiles of the frame or of the shadow
// map, so that a ray tests only the items whose projected box (grown by 2
// pixels) touches its tile. Tile t = row x tiles across + column; its items
// are index[start[t] .. start[t + 1]), in item order; with no item in any
// tile the index list is the single 0.
#include <vector>

#include "deduv/pixel/stage_blocks.h"
#include "scene/stage_vec.h"

namespace deduv {

struct StageParams;

inline constexpr double kBinNear = 0.01;

// Where a view or a light looks from. Perspective views use the tangents of
// their half angles; the sun projects straight along forward over a square
// of half size halfExtent.
struct BinProjection {
  V3 eye, right, up, forward;  // unit axes
  double tanX = 1, tanY = 1;
  double halfExtent = 1;  // sun only
  double width = 0, height = 0;  // pixels (texels) of the target
};

// Pixel box of a quad seen in perspective, clipped at the near distance and
// grown by 2 pixels; false when nothing of it lies in front of the eye or the
// box misses the target.
bool projectQuad(const V3& eye, const V3& right, const V3& up, const V3& forward, double tanX, double tanY,
                 double width, double height, double nearDistance, const V3& corner, const V3& edgeU,
                 const V3& edgeV, double& minX, double& minY, double& maxX, double& maxY);

void binItemsView(const std::vector<StageQuad>& items, int tilesAcross, int tilesDown, double tileWidth,
                  double tileHeight, const BinProjection& view, std::vector<int>& starts, std::vector<int>& index);
// Shadow-map bins; items that cast no shadow (flag 2) are left out.
void binItemsLamp(const std::vector<StageQuad>& items, int tilesAcross, int tilesDown, double tileWidth,
                  double tileHeight, const BinProjection& light, std::vector<int>& starts, std::vector<int>& index);
void binItemsSun(const std::vector<StageQuad>& items, int tilesAcross, int tilesDown, double tileWidth,
                 double tileHeight, const BinProjection& light, std::vector<int>& starts, std::vector<int>& index);

// The projections a plan's settings describe.
BinProjection viewProjection(const StageParams& plan);
BinProjection lightProjection(const StageParams& plan);

}  // namespace deduv

namespace deduv {

struct StagePlan;

// Fills the plan's tile grid (32-pixel tiles over its width and height), its
// item count, its screen bins and, when it has shadows, its shadow-map bins
// (lamp or sun by its `perspective`).
void binStagePlan(StagePlan& plan);

}  // namespace deduv
