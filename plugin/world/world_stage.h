#pragma once
// Drawing a stage picture into the output: on the CPU straight into the
// image, or for a GPU render into one zeroed host buffer copied up once.
#include "deduv/worker_pool.h"

namespace world {

// Where a stage plan draws: a float RGBA image and the window to fill.
struct StageTarget {
  float* pixels = nullptr;  // the row at boundsY0
  int boundsX0 = 0, boundsY0 = 0, boundsX1 = 0, boundsY1 = 0;
  int strideFloats = 0;
  int windowX0 = 0, windowY0 = 0, windowX1 = 0, windowY1 = 0;
};

// What renderStage needs of a stage plan.
class StageDrawing {
 public:
  virtual ~StageDrawing() = default;
  virtual void draw(const StageTarget& target, deduv::WorkerPool& pool) = 0;
};

// CPU: draws into target.pixels. GPU: target.pixels is device memory; the
// plan is drawn into a host copy of the whole image and uploaded. False when
// the upload failed.
bool drawStage(StageDrawing& plan, const StageTarget& target, bool gpu);

}  // namespace world
