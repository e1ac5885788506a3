// The edge wipe launcher: device copies of the plan's pictures, then
// edgeWipeKernel over the window.
#include <map>
#include <memory>
#include <mutex>

#include "edge_wipe_kernel.h"
#include "gpu/cuda_services.h"
#include "gpu/edge_wipe_launch.h"

namespace deduv::cu {

namespace {

// Device copies of transition pictures, pinned while their picture lives;
// a copy whose picture is gone is freed at the next launch.
struct DeviceCopy {
  std::weak_ptr<const Picture> picture;
  void* pixels = nullptr;
};

std::mutex g_copiesMutex;
// Lives as long as the process: device memory is never freed while the
// module unloads, and the table keeps the copies reachable until then.
std::map<const Picture*, DeviceCopy>& copies() {
  static auto* table = new std::map<const Picture*, DeviceCopy>;
  return *table;
}

size_t pictureBytes(const Picture& p) {
  if (p.width <= 0 || p.height <= 0 || p.isFloat != 0 || p.stride < p.width * 4) return 0;
  const size_t bytes = size_t(p.stride) * size_t(p.height);
  return p.pixels.size() >= bytes ? bytes : 0;
}

void sweepLocked() {
  auto& table = copies();
  for (auto it = table.begin(); it != table.end();) {
    if (!it->second.picture.expired()) {
      ++it;
      continue;
    }
    if (!shuttingDown()) device().free(it->second.pixels);
    it = table.erase(it);
  }
}

// Null with the last error set when the copy cannot be made.
void* devicePixelsLocked(const PicturePtr& picture) {
  auto& table = copies();
  auto it = table.find(picture.get());
  if (it != table.end() && it->second.picture.lock() == picture) return it->second.pixels;
  const size_t bytes = pictureBytes(*picture);
  if (bytes == 0) return nullptr;
  void* pixels = nullptr;
  if (!check(device().malloc(&pixels, bytes), "cudaMalloc")) return nullptr;
  if (!upload(pixels, picture->pixels.data(), bytes)) {
    device().free(pixels);
    return nullptr;
  }
  table[picture.get()] = DeviceCopy{picture, pixels};
  return pixels;
}

}  // namespace

bool launchEdgeWipe(void* stream, const pk::EdgeWipeU& block, const std::array<PicturePtr, pk::kWipeSlots>& pictures,
                    const float* from, const pk::ImgDesc& fromDesc, const float* to, const pk::ImgDesc& toDesc,
                    float* out, const pk::ImgDesc& outDesc, int x0, int y0, int x1, int y1, bool sync) {
  if (x0 >= x1 || y0 >= y1) return true;
  pk::EdgeWipePics pics{};
  {
    std::lock_guard<std::mutex> lock(g_copiesMutex);
    sweepLocked();
    for (int i = 0; i < pk::kWipeSlots; ++i) {
      void* pixels = pictures[size_t(i)] ? devicePixelsLocked(pictures[size_t(i)]) : nullptr;
      if (!pixels) {
        if (lastError().empty()) setLastError("edge wipe", "a bake isn't on the GPU");
        return false;
      }
      pics.p[i] = pixels;
    }
  }
  if (!launchWindow(edgeWipeKernelRef(), stream, "launch edge wipe", x0, y0, x1, y1, block, pics, from, fromDesc, to,
                    toDesc, out, outDesc))
    return false;
  return !sync || syncStream(stream);
}

}  // namespace deduv::cu
