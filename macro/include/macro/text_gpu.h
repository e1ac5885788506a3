#pragma once
// The text card composited on the GPU: velloraTextKernel over a window, with
// the device copies of the frame's picture and label layers that one text
// effect instance keeps between renders.
#include <cstdint>
#include <memory>
#include <mutex>

#include "deduv/img_desc.h"
#include "macro/text_rig.h"

namespace deduv::cu {

// Device buffers of one text instance. The picture and layers are uploaded
// again only when the frame's imageStamp or layersStamp changes.
struct TextDeviceCache {
  float* picture = nullptr;  // tracked upload of the frame's picture rows
  uint64_t pictureCapacity = 0;  // floats
  uint64_t pictureStamp = ~uint64_t(0);
  float* layers[2] = {nullptr, nullptr};
  uint64_t layerCapacity[2] = {0, 0};
  uint64_t layersStamp = ~uint64_t(0);
  std::shared_ptr<void> owned;  // one object of the instance, dropped with the cache
  std::mutex mutex;

  TextDeviceCache() = default;
  TextDeviceCache(const TextDeviceCache&) = delete;
  TextDeviceCache& operator=(const TextDeviceCache&) = delete;
  // Frees the buffers so that the next launch uploads again (nothing while
  // the module shuts down); the owned object stays.
  void release();
  ~TextDeviceCache();
};

// Composites the frame into the device output over x0 <= x < x1, y0 <= y < y1
// and waits for the stream. False with the last GPU error set (the render
// reports "text cuda failed: %s"); an empty window launches nothing.
bool launchVelloraText(void* stream, const macro::TextFrame& frame, TextDeviceCache& cache, float* out,
                       const pk::ImgDesc& outDesc, int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool sync);

}  // namespace deduv::cu
