#pragma once
// The device copy of one effect instance's last finished frame, under the key
// that describes it. Copies count against the memory cap and are the first
// things eviction frees (gpu/memory.h).
#include <atomic>
#include <cstdint>
#include <mutex>

#include "deduv/frame_hold.h"

namespace deduv::cu {

struct HoldList;

class HoldSlot {
 public:
  // kind: the hold class, 0 other, 1 element, 2 background.
  explicit HoldSlot(int kind = 0) : kind_(kind < 0 || kind > 2 ? 0 : kind) {}
  // Leaves the hold list and frees the copy (nothing is freed once shutting down).
  ~HoldSlot();
  HoldSlot(const HoldSlot&) = delete;
  HoldSlot& operator=(const HoldSlot&) = delete;

  // Copies the held frame into the destination when key and size match;
  // false on a miss or a failure (a failure sets the last GPU error).
  bool fetch(void* stream, const FrameHoldKey& key, void* devicePixels, int64_t bytes, bool wait);
  // Keeps a copy of the finished frame under key; a failure leaves the slot
  // invalid (the next fetch misses) with the last GPU error set.
  void store(void* stream, const FrameHoldKey& key, const void* devicePixels, int64_t bytes, bool wait);
  int kind() const { return kind_; }

 private:
  friend void enforceCap(HoldSlot* caller);
  // Eviction: the hold list mutex is held; skips a busy slot.
  void evictLocked(HoldList& list);
  void dropCopy();

  const int kind_;
  std::mutex mutex_;
  void* copy_ = nullptr;
  uint64_t size_ = 0;
  FrameHoldKey key_{};
  bool valid_ = false;
  void* event_ = nullptr;
  std::atomic<uint64_t> lastUse_{0};
  std::atomic<int64_t> lastUseMs_{0};
  bool listed_ = false;  // guarded by the hold list mutex
};

}  // namespace deduv::cu
