// Launchers of the element's kernels and the device-memory steps the element
// render uses.
#include <cstdlib>

#include "element_kernels.h"
#include "gpu/cuda_services.h"
#include "gpu/device.h"
#include "gpu/element_units.h"

namespace deduv::cu {

void* allocKeyBuffer(void* stream, size_t bytes) {
  void* p = nullptr;
  if (!check(device().mallocAsync(&p, bytes, stream), "key buffer")) return nullptr;
  return p;
}

bool freeAsync(void* stream, void* pointer) {
  if (!pointer || shuttingDown()) return true;
  return check(device().freeAsync(pointer, stream), "free key buffer");
}

bool copyOnDevice(void* stream, void* dst, const void* src, size_t bytes) {
  if (bytes == 0) return true;
  return check(device().copyAsync(dst, src, bytes, CopyKind::deviceToDevice, stream), "copy on device");
}

bool launchKeyer(void* stream, const pkk::KeyerU& u, const float* src, int32_t width, int32_t height,
                 int32_t srcStride, float* dst, bool sync) {
  if (width < 1 || height < 1) return true;
  Device& dev = device();
  const bool erode = u.enabled != 0 && u.erodePixels != 0;
  const size_t plane = size_t(width) * size_t(height) * sizeof(float);
  void* alpha = nullptr;
  void* temp = nullptr;
  if (erode) {
    if (!check(dev.mallocAsync(&alpha, plane, stream), "key alpha")) return false;
    if (!check(dev.mallocAsync(&temp, plane, stream), "key temp")) {
      freeAsync(stream, alpha);
      return false;
    }
  }
  bool ok = launchWindow(keyKernelRef(), stream, "launch key", 0, 0, width, height, u, src, width, height, srcStride,
                         dst, static_cast<float*>(alpha));
  if (ok && erode) {
    const int32_t r = std::abs(u.erodePixels);
    const int32_t grow = u.erodePixels > 0 ? 1 : 0;
    ok = launchWindow(erodeRowsRef(), stream, "launch erode", 0, 0, width, height,
                      static_cast<const float*>(alpha), static_cast<float*>(temp), width, height, r, grow) &&
         launchWindow(erodeColsRef(), stream, "launch erode", 0, 0, width, height, static_cast<const float*>(temp),
                      dst, width, height, r, grow);
  }
  if (erode) {
    freeAsync(stream, alpha);
    freeAsync(stream, temp);
  }
  if (ok && sync) ok = check(dev.streamSynchronize(stream), "key sync");
  return ok;
}

bool launchElementMove(void* stream, const pka::MoveU& u, const float* src, float* dst, int32_t x0, int32_t y0,
                       int32_t x1, int32_t y1, int32_t stride, bool sync) {
  if (x0 >= x1 || y0 >= y1) return true;
  if (!launchWindow(moveKernelRef(), stream, "launch move", x0, y0, x1, y1, u, src, dst, stride)) return false;
  return !sync || check(device().streamSynchronize(stream), "move sync");
}

}  // namespace deduv::cu
