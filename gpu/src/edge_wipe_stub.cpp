// The edge wipe launcher on a build without a CUDA runtime.
#include "gpu/cuda_services.h"
#include "gpu/edge_wipe_launch.h"

namespace deduv::cu {

bool launchEdgeWipe(void*, const pk::EdgeWipeU&, const std::array<PicturePtr, pk::kWipeSlots>&, const float*,
                    const pk::ImgDesc&, const float*, const pk::ImgDesc&, float*, const pk::ImgDesc&, int x0, int y0,
                    int x1, int y1, bool) {
  if (x0 >= x1 || y0 >= y1) return true;
  setLastError("launch edge wipe", "no CUDA runtime in this build");
  return false;
}

}  // namespace deduv::cu
