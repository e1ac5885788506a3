#pragma once
// The GPU backend's services that the effects core calls. Without a CUDA
// device the backend reports every GPU step as failed and keeps zero figures.
#include <cstdint>
#include <mutex>
#include <string>

namespace deduv::cu {

// Figures the memory diagnostics line prints.
struct GpuStats {
  int64_t holdBytes[3] = {0, 0, 0};  // hold classes: 0 other, 1 element, 2 background
  int64_t holdCount[3] = {0, 0, 0};
  int64_t uploadBytes = 0;
  int64_t uploadCount = 0;
  int64_t sharedBytes = 0;
  int64_t textRigBytes = 0;
  int64_t rigPoolBytes = 0;
  int64_t bakeBytes = 0;
  int64_t trimCount = 0;
  int64_t textDropCount = 0;
  int64_t freedUploadCount = 0;
  int64_t deviceFreeBytes = -1;
  int64_t deviceTotalBytes = -1;
  int64_t evictionCount = 0;
  int64_t memoryCapBytes = 0;
  int64_t storeCount = 0;
  int64_t missCount = 0;
  int64_t allocCount = 0;
  int64_t overCapCount = 0;
  int64_t holdIdleMs = 0;
};

std::string lastError();
void setLastError(const std::string& step, const std::string& detail);
// Waits for the stream; false (with "sync: ..." as the last error) when it fails.
bool syncStream(void* stream);
void beginShutdown();
bool shuttingDown();
std::mutex& rigMutex();
void trimRig(int64_t idleMs);
GpuStats snapshotStats(bool withDeviceTotals);
void countParkedText();

// Tests replace the stream wait to see how callers treat a failing device.
void setSyncStreamForTesting(bool (*fn)(void* stream));

}  // namespace deduv::cu
