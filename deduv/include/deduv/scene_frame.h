#pragma once
// A flat frame baked for one time and output size into the fixed blocks the
// pixel code reads; drawn on the CPU here or by the GPU scene kernel.
#include <stdint.h>

#include <array>
#include <vector>

#include "deduv/background_block.h"
#include "deduv/image_window.h"
#include "deduv/picture.h"
#include "deduv/scene_blocks.h"

namespace deduv {

struct FlatFrame;
class WorkerPool;

struct SceneLink {
  int32_t linkId = 0;
  int32_t parentId = 0;
};

struct SceneFrame {
  pk::SceneU scene{};
  pk::BackgroundU background{};
  std::vector<pk::PieceU> pieces;  // at most kMaxScenePieces, drawing order
  // Pieces and the transition frame fields name a slot from 0 (-1 none);
  // every other slot field of the scene and background blocks from 1 (0 none).
  std::array<PicturePtr, kSceneSlots> pictures;
  Tables tables{};
  int32_t pictureCount = 0;
  uint64_t contentHash = 0;
  uint64_t keyWords[3] = {0, 0, 0};  // always 0; part of the hold key
  double keyTime = 0;                // always 0; part of the hold key
  int32_t width = 0, height = 0;
  std::vector<SceneLink> links;  // parallel to pieces
  pk::PrintU print{};
  pk::BlurU blur{};

  SceneFrame() = default;
  SceneFrame(const SceneFrame&) = default;
  SceneFrame& operator=(const SceneFrame&) = default;
  SceneFrame(SceneFrame&&) noexcept = default;
  SceneFrame& operator=(SceneFrame&&) noexcept = default;

  // Rebuilds the whole frame for host frame t at fps, for width x height.
  void bake(const FlatFrame& flat, double t, double fps, int width, int height);

  // Scene pass, print pass, then the background blur, writing only the
  // pixels of rect (which must lie inside out). With mirror (rect's rows
  // packed, from y0 up), the finished rows are written there too, each band
  // as the last pass finishes it (cheaper than copying the frame after).
  void drawCpu(const ImageWindow& out, const RenderRect& rect, WorkerPool& pool, float* mirror = nullptr) const;
};

// What each picture slot of the frame reads: its picture and its outline's
// field when their stores back the descriptors the bake wrote, else nothing
// (the draw reads four zero bytes and the distance 1e9). tables gets the
// frame's tables with the unusable slots' descriptors neutralised. The CPU
// and GPU draws both read the slots through this; borrowed device pixels
// back a slot only for the GPU draw (forDevice).
struct SceneSlotSources {
  const Picture* picture[kSceneSlots];
  const Outline* field[kSceneSlots];
};
void sceneSlotSources(const SceneFrame& frame, Tables& tables, SceneSlotSources& sources, bool forDevice);

// Tests only: off makes the CPU scene draw look at every piece at every
// pixel instead of only the pieces whose bounds reach a run of a row (the
// pixels must come out the same either way). On by default.
void setScenePieceBounds(bool on);

// The print pass in place over rect clipped to the window; with mirror (the
// clipped rect's rows packed), the printed rows are copied there too.
void applyPrint(const pk::PrintU& print, const ImageWindow& image, const RenderRect& rect, WorkerPool& pool,
                float* mirror = nullptr);

}  // namespace deduv
