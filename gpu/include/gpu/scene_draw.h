#pragma once
// The GPU scene draw and the per-instance GPU frame hold.
#include <cstdint>
#include <mutex>

#include "deduv/frame_hold.h"
#include "deduv/image_window.h"

namespace deduv {
struct SceneFrame;
}

namespace deduv::cu {

// The device copy of one instance's last finished frame.
class HoldSlot {
 public:
  explicit HoldSlot(int kind = 0) : kind_(kind) {}
  ~HoldSlot();
  HoldSlot(const HoldSlot&) = delete;
  HoldSlot& operator=(const HoldSlot&) = delete;

  // Copies the held frame into the destination when key and size match.
  bool fetch(void* stream, const FrameHoldKey& key, void* devicePixels, int64_t bytes, bool wait);
  void store(void* stream, const FrameHoldKey& key, const void* devicePixels, int64_t bytes, bool wait);
  int kind() const { return kind_; }

 private:
  int kind_;
  std::mutex mutex_;
};

// Draws the baked frame over rect into device pixels; false with lastError set.
bool drawSceneFrame(void* stream, const SceneFrame& frame, float* devicePixels, const ImageWindow& view,
                    const RenderRect& rect, bool wait);

}  // namespace deduv::cu
