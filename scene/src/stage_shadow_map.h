#pragma once
// The stage's shadow map drawn tile by tile: only the tiles the main pass can
// read (where the lit items the camera sees fall in the light's view), and of
// those only the ones whose light and casters changed since the kept map drew
// them.
#include <cstdint>
#include <vector>

#include "deduv/pixel/stage_pixel.h"
#include "scene/stage_plan.h"
#include "scene/stage_shadow_cache.h"

namespace deduv {

class WorkerPool;

// One flag per shadow tile (N x N, row by row): 1 where some pixel's shadow
// lookup can read a texel of it. P's bins must be sound (checked by the
// draw); without view bins no pixel looks anything up.
std::vector<std::uint8_t> shadowTilesSeen(const StageParams& P, const StagePlan& plan, bool viewBins);

// Draws into `map` (taken for P's light) the seen tiles whose casters
// changed, counting tiles drawn, kept and left unseen into `times`.
void drawShadowTiles(const StageParams& P, const StageSources& src, const StagePlan& plan,
                     const std::vector<std::uint8_t>& seen, StageShadowMap& map, WorkerPool& pool,
                     StagePassTimes& times);

}  // namespace deduv
