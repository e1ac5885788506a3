// Frame hold slots: one device copy of an instance's last finished frame.
#include "gpu/hold_slot.h"

#include <algorithm>

#include "gpu/cuda_services.h"
#include "gpu/device.h"
#include "gpu/memory.h"
#include "hold_list.h"

namespace deduv::cu {

HoldList& holdList() {
  static HoldList* list = new HoldList;  // outlives every static destructor
  return *list;
}

namespace {

bool sameKey(const FrameHoldKey& a, const FrameHoldKey& b) {
  // == on doubles: a NaN time never matches.
  return a.words[0] == b.words[0] && a.words[1] == b.words[1] && a.words[2] == b.words[2] &&
         a.words[3] == b.words[3] && a.time == b.time && a.width == b.width && a.height == b.height;
}

void unlist(HoldList& list, HoldSlot* slot) {
  list.slots.erase(std::remove(list.slots.begin(), list.slots.end(), slot), list.slots.end());
}

}  // namespace

HoldSlot::~HoldSlot() {
  {
    HoldList& list = holdList();
    std::lock_guard<std::mutex> lock(list.mutex);
    unlist(list, this);
  }
  if (shuttingDown()) return;
  std::lock_guard<std::mutex> lock(mutex_);
  dropCopy();
  if (event_) device().eventDestroy(event_);
  event_ = nullptr;
}

void HoldSlot::dropCopy() {
  if (!copy_) return;
  device().free(copy_);
  accounts().holdBytes[kind_].fetch_sub(int64_t(size_));
  accounts().holdCount[kind_].fetch_sub(1);
  copy_ = nullptr;
  size_ = 0;
  valid_ = false;
}

bool HoldSlot::fetch(void* stream, const FrameHoldKey& key, void* devicePixels, int64_t bytes, bool wait) {
  std::lock_guard<std::mutex> lock(mutex_);
  const bool match = valid_ && copy_ && bytes >= 0 && uint64_t(bytes) == size_ && sameKey(key, key_);
  if (!match) {
    accounts().holdMisses.fetch_add(1);
    return false;
  }
  lastUse_.store(nextUse());
  lastUseMs_.store(steadyMs());
  Device& dev = device();
  if (event_ && !check(dev.streamWaitEvent(stream, event_), "hold wait")) return false;
  if (!check(dev.copyAsync(devicePixels, copy_, size_, CopyKind::deviceToDevice, stream), "hold fetch")) return false;
  return !wait || syncStream(stream);
}

void HoldSlot::store(void* stream, const FrameHoldKey& key, const void* devicePixels, int64_t bytes, bool wait) {
  std::lock_guard<std::mutex> lock(mutex_);
  valid_ = false;
  accounts().holdStores.fetch_add(1);
  if (bytes <= 0) return;
  Device& dev = device();
  if (copy_ && size_ != uint64_t(bytes)) dropCopy();
  if (!copy_) {
    void* d = nullptr;
    if (!check(dev.malloc(&d, size_t(bytes)), "hold alloc")) return;
    copy_ = d;
    size_ = uint64_t(bytes);
    accounts().holdAllocs.fetch_add(1);
    accounts().holdBytes[kind_].fetch_add(bytes);
    accounts().holdCount[kind_].fetch_add(1);
    HoldList& list = holdList();
    std::lock_guard<std::mutex> listLock(list.mutex);
    if (!listed_) {
      list.slots.push_back(this);
      listed_ = true;
    }
  }
  lastUse_.store(nextUse());
  lastUseMs_.store(steadyMs());
  enforceCap(this);  // never evicts this slot, so the new copy survives its own store
  if (!event_ && !check(dev.eventCreate(&event_), "hold event")) {
    event_ = nullptr;
    return;
  }
  if (!check(dev.copyAsync(copy_, devicePixels, size_, CopyKind::deviceToDevice, stream), "hold store")) return;
  if (!check(dev.eventRecord(event_, stream), "hold record")) return;
  if (wait && !syncStream(stream)) return;
  key_ = key;
  valid_ = true;
}

void HoldSlot::evictLocked(HoldList& list) {
  std::unique_lock<std::mutex> lock(mutex_, std::try_to_lock);
  if (!lock.owns_lock() || !copy_) return;
  if (event_) device().eventSynchronize(event_);
  dropCopy();
  unlist(list, this);
  listed_ = false;
  accounts().holdEvictions.fetch_add(1);
}

}  // namespace deduv::cu
