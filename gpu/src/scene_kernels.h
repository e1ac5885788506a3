#pragma once
// The scene frame's kernels (scene_draw.cu) as their launcher sees them.
#include <stdint.h>

#include "deduv/background_block.h"
#include "deduv/img_desc.h"
#include "deduv/scene_blocks.h"
#include "deduv/scene_pixel.h"
#include "deduv/tile_desc.h"
#include "gpu/launch.h"

namespace deduv::cu {

// The per-frame table sceneKernel reads: the frame's two tables, then slot
// i's device pixels at slots[i] and its distance field at slots[256 + i].
struct SceneTables {
  Tables tables;
  const void* slots[kSlotPointers];
};
static_assert(sizeof(SceneTables) == 16384, "SceneTables layout is shared with the GPU");

VELLORA_DECLARE_KERNEL(sceneKernel, pk::SceneU, pk::BackgroundU, const pk::PieceU*, const SceneTables*,
                       const uint8_t*, const pk::TileDesc*, float*, pk::ImgDesc, int32_t, int32_t, int32_t, int32_t)
VELLORA_DECLARE_KERNEL(printKernel, pk::PrintU, const float*, pk::ImgDesc, float*, pk::ImgDesc, int32_t, int32_t,
                       int32_t, int32_t)
VELLORA_DECLARE_KERNEL(blurKernel, pk::BlurU, const float*, pk::ImgDesc, float*, pk::ImgDesc, int32_t, int32_t,
                       int32_t, int32_t)

}  // namespace deduv::cu
