// The element's GPU units on a build without a CUDA runtime: every step
// fails with a clear error, so a CUDA render of the element fails cleanly.
#include "gpu/cuda_services.h"
#include "gpu/element_units.h"

namespace deduv::cu {

namespace {
const char kNoRuntime[] = "no CUDA runtime in this build";
}

bool launchKeyer(void*, const pkk::KeyerU&, const float*, int32_t width, int32_t height, int32_t, float*, bool) {
  if (width < 1 || height < 1) return true;
  setLastError("launch key", kNoRuntime);
  return false;
}

void* allocKeyBuffer(void*, size_t) {
  setLastError("key buffer", kNoRuntime);
  return nullptr;
}

bool freeAsync(void*, void* pointer) { return pointer == nullptr; }

bool launchElementMove(void*, const pka::MoveU&, const float*, float*, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                       int32_t, bool) {
  return x0 >= x1 || y0 >= y1;
}

bool copyOnDevice(void*, void*, const void*, size_t bytes) {
  if (bytes == 0) return true;
  setLastError("copy on device", kNoRuntime);
  return false;
}

bool launchOutlineGrid(void*, const void*, const Picture&, OutlineGrid&) {
  setLastError("outline grid", kNoRuntime);
  return false;
}

}  // namespace deduv::cu
