#pragma once
// The GPU backend's services that the effects core calls: the one last-error
// text, stream waits, the shutdown flag and the memory figures.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

namespace deduv::cu {

// Figures the memory diagnostics line prints; totals since the module loaded.
struct GpuStats {
  int64_t holdBytes[3] = {0, 0, 0};  // hold classes: 0 other, 1 element, 2 background
  int64_t holdCount[3] = {0, 0, 0};
  int64_t uploadBytes = 0;  // tracked uploads
  int64_t uploadCount = 0;
  int64_t sharedBytes = 0;
  int64_t textRigBytes = 0;
  int64_t rigPoolBytes = 0;
  int64_t bakeBytes = 0;
  int64_t trimCount = 0;
  int64_t textDropCount = 0;
  int64_t freedUploadCount = 0;  // tracked evictions
  int64_t deviceFreeBytes = -1;
  int64_t deviceTotalBytes = -1;
  int64_t evictionCount = 0;  // hold evictions
  int64_t memoryCapBytes = 0;
  int64_t storeCount = 0;
  int64_t missCount = 0;
  int64_t allocCount = 0;
  int64_t overCapCount = 0;
  int64_t holdIdleMs = 0;
};

// True for status 0; else the last error becomes "<step>: <description>".
bool check(int status, const char* step);
// The last GPU error (a copy); empty until the first failure, never cleared.
std::string lastError();
void setLastError(const std::string& step, const std::string& detail);
// Waits for the stream; false (with "sync: ..." as the last error) when it fails.
bool syncStream(void* stream);
// Synchronous host-to-device copy, tested as "upload".
bool upload(void* devicePointer, const void* hostPointer, size_t bytes);
// From the module's unload on, no device memory is freed. Returns the old flag.
bool beginShutdown();
bool shuttingDown();
// A monotonic clock in whole milliseconds.
int64_t steadyMs();
std::mutex& rigMutex();
void trimRig(int64_t idleMs);
GpuStats snapshotStats(bool withDeviceTotals);
void countParkedText();

// Tests replace the stream wait to see how callers treat a failing device.
void setSyncStreamForTesting(bool (*fn)(void* stream));

}  // namespace deduv::cu
