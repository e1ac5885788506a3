// The text card launcher: the frame's picture and layers on the device
// (uploaded when their stamps change), then velloraTextKernel.
#include <algorithm>

#include "gpu/cuda_services.h"
#include "gpu/device.h"
#include "gpu/memory.h"
#include "gpu/text_kernels.h"
#include "macro/text_gpu.h"

namespace deduv::cu {

namespace {

constexpr uint64_t kNoStamp = ~uint64_t(0);

uint64_t pixelFloats(int32_t width, int32_t height) {
  return width > 0 && height > 0 ? uint64_t(width) * uint64_t(height) * 4 : 0;
}

// Rows into a buffer: an async copy when it fits, else a new tracked upload.
bool uploadRows(float*& buffer, uint64_t& capacity, const float* host, uint64_t n, Stream stream) {
  if (n == 0) return true;
  if (buffer && capacity >= n)
    return check(device().copyAsync(buffer, host, n * sizeof(float), CopyKind::hostToDevice, stream),
                 "velloraText upload");
  if (buffer) freeTracked(buffer);
  buffer = nullptr;
  capacity = 0;
  buffer = static_cast<float*>(uploadTracked(host, n * sizeof(float), false));
  if (!buffer) return false;
  capacity = n;
  return true;
}

// The host rows of the picture box: the own copy, else the CPU rig's pixels
// (a card made on the CPU rig and composited here); null when there are none.
const float* hostPictureRows(const macro::TextFrame& f) {
  const uint64_t n = pixelFloats(f.width, f.height);
  if (n == 0) return nullptr;
  if (f.rgba.size() >= n) return f.rgba.data();
  const RImg* r = f.rigImage.get();
  if (r && !f.rigImageOnGpu && !r->failed && r->pixels && r->x0 == f.x0 && r->y0 == f.y0 && r->width == f.width &&
      r->height == f.height)
    return r->pixels;
  return nullptr;
}

}  // namespace

void TextDeviceCache::release() {
  if (shuttingDown()) return;
  std::lock_guard<std::mutex> lock(mutex);
  freeTracked(picture);
  picture = nullptr;
  pictureCapacity = 0;
  pictureStamp = kNoStamp;
  for (int i = 0; i < 2; ++i) {
    freeTracked(layers[i]);
    layers[i] = nullptr;
    layerCapacity[i] = 0;
  }
  layersStamp = kNoStamp;
}

TextDeviceCache::~TextDeviceCache() {
  if (!shuttingDown()) {
    freeTracked(picture);
    for (float* l : layers) freeTracked(l);
  }
}

bool launchVelloraText(void* stream, const macro::TextFrame& frame, TextDeviceCache& cache, float* out,
                       const pk::ImgDesc& outDesc, int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool sync) {
  (void)sync;  // the launch always waits: the cache must not change under a running kernel
  if (x0 >= x1 || y0 >= y1) return true;
  std::lock_guard<std::mutex> lock(cache.mutex);
  const uint64_t pictureN = pixelFloats(frame.width, frame.height);
  const float* picture = nullptr;
  if (frame.rigImage && frame.rigImageOnGpu) {
    const RImg& r = *frame.rigImage;
    if (!r.failed && r.pixels && r.x0 == frame.x0 && r.y0 == frame.y0 && r.width == frame.width &&
        r.height == frame.height)
      picture = r.pixels;
  } else {
    if (!frame.empty && frame.imageStamp != cache.pictureStamp) {
      const float* rows = hostPictureRows(frame);
      if (rows) {
        if (!uploadRows(cache.picture, cache.pictureCapacity, rows, pictureN, stream)) return false;
        cache.pictureStamp = frame.imageStamp;
      }
    }
    // Only rows of this very picture: a stale buffer is never drawn.
    if (cache.picture && cache.pictureStamp == frame.imageStamp && cache.pictureCapacity >= pictureN)
      picture = cache.picture;
  }
  const int32_t layerCount = std::clamp<int32_t>(frame.layerCount, 0, 2);
  if (frame.layersStamp != cache.layersStamp) {
    for (int i = 0; i < layerCount; ++i) {
      const macro::TextLayer& l = frame.layers[i];
      const uint64_t n = pixelFloats(l.width, l.height);
      if (l.rgba.size() < n) continue;
      if (!uploadRows(cache.layers[i], cache.layerCapacity[i], l.rgba.data(), n, stream)) return false;
    }
    cache.layersStamp = frame.layersStamp;
  }

  pk::VtComposeU u;
  frame.composeParams(u);
  if (frame.empty || !picture) u.hasImage = 0;
  // A layer is drawn only from a buffer that holds all its rows.
  int32_t ready = 0;
  while (ready < layerCount && cache.layers[ready] &&
         cache.layerCapacity[ready] >= pixelFloats(frame.layers[ready].width, frame.layers[ready].height) &&
         frame.layers[ready].rgba.size() >= pixelFloats(frame.layers[ready].width, frame.layers[ready].height))
    ++ready;
  u.layerCount = std::min(u.layerCount, ready);
  if (!launchWindow(velloraTextKernelRef(), stream, "launch velloraText", x0, y0, x1, y1, u, (const float*)picture,
                    (const float*)cache.layers[0], (const float*)cache.layers[1], out, outDesc))
    return false;
  return syncStream(stream);
}

}  // namespace deduv::cu
