// The scene draw on a build without a CUDA runtime: every GPU step fails
// with a clear error and nothing is held on a device.
#include "gpu/cuda_services.h"
#include "gpu/scene_draw.h"

namespace deduv::cu {

HoldSlot::~HoldSlot() = default;

bool HoldSlot::fetch(void*, const FrameHoldKey&, void*, int64_t, bool) {
  std::lock_guard<std::mutex> lock(mutex_);
  return false;
}

void HoldSlot::store(void*, const FrameHoldKey&, const void*, int64_t, bool) {}

bool drawSceneFrame(void*, const SceneFrame&, float*, const ImageWindow&, const RenderRect&, bool) {
  setLastError("scene draw", "no CUDA runtime in this build");
  return false;
}

}  // namespace deduv::cu
