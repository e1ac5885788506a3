#pragma once
// Tracked device memory: process-wide accounts, the table of uploads that may
// be dropped and made again, the memory cap and eviction.
// Lock order: a hold slot's mutex, the hold list mutex, renderMutex, the
// tracked table mutex.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace deduv::cu {

class HoldSlot;

struct Accounts {
  std::atomic<int64_t> holdBytes[3] = {0, 0, 0};  // per hold class
  std::atomic<int32_t> holdCount[3] = {0, 0, 0};
  std::atomic<int64_t> trackedBytes{0};
  std::atomic<int32_t> trackedCount{0};
  std::atomic<int64_t> sharedBytes{0};  // process-lifetime uploads (tiles)
  std::atomic<int64_t> rigBytes{0}, rigPoolBytes{0}, rigBakeBytes{0};
  std::atomic<int32_t> holdStores{0}, holdMisses{0}, holdAllocs{0}, overCap{0};
  std::atomic<int32_t> holdEvictions{0}, trackedEvictions{0}, rigTrims{0}, parkedText{0};
};

Accounts& accounts();
// What the cap governs: holds, tracked, shared and rig bytes.
int64_t totalBytes();

// Every use of cached device data takes the next value (the first is 1).
uint64_t nextUse();
uint64_t currentUse();

// Held by launchers while they collect cached device pointers.
std::mutex& renderMutex();
struct RenderMark {
  bool inRender = false;
  uint64_t renderStart = 0;
};
RenderMark& renderMark();  // the calling thread's

// Saves the thread's mark, marks it in render, restores it on every way out.
class RenderScope {
 public:
  explicit RenderScope(bool setStart);
  ~RenderScope();
  RenderScope(const RenderScope&) = delete;
  RenderScope& operator=(const RenderScope&) = delete;

 private:
  RenderMark saved_;
};

// VELLORA_SUITE_HOLD_CAP_MB (0: no cap), else a tenth of the device's memory,
// at most 1 GiB. VELLORA_SUITE_HOLD_IDLE_MS, else 1000. Each read once.
int64_t holdCapBytes();
int64_t holdIdleMs();
// Tests: forget the values read, so the next call reads them again.
void resetMemorySettingsForTesting();

// Allocates and copies synchronously ("cudaMalloc", "upload"); null on failure.
// Untracked uploads live for the process and count as shared bytes.
void* uploadTracked(const void* host, size_t bytes, bool untracked);
// A use of the tracked entry whose pointer is in slot (none: no effect). The
// first mark makes slot its owner; a non-evictable mark is final.
void markCached(std::atomic<void*>* slot, bool evictable);
void freeTracked(void* device);
void freeTrackedSlot(std::atomic<void*>* slot);
// Frees least recently used holds and droppable uploads until within the cap.
void enforceCap(HoldSlot* caller);
bool isTracked(const void* device);

}  // namespace deduv::cu
