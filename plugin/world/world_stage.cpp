/*
 * Draws a stage plan with the shared worker pool in both modes; only the place where the pixels
 * land differs. A failed upload returns before the render is counted.
 */
#include "world/world_stage.h"

#include <vector>

#include "diagnostics.h"
#include "gpu/cuda_services.h"

namespace world {

bool drawStage(StageDrawing& plan, const StageTarget& target, bool gpu) {
  if (!gpu) {
    plan.draw(target, deduv::workerPool());
    countRender(10);
    return true;
  }
  // 1080 rows of 7680 floats give 8294400.
  const size_t floats = size_t(target.boundsY1 - target.boundsY0) * size_t(target.strideFloats);
  std::vector<float> host(floats, 0.0f);  // outside the window stays transparent black
  StageTarget onHost = target;
  onHost.pixels = host.data();
  plan.draw(onHost, deduv::workerPool());
  if (!deduv::cu::upload(target.pixels, host.data(), floats * sizeof(float))) return false;
  countRender(10);
  return true;
}

}  // namespace world
