// The last GPU error, stream waits and the shutdown flag.
#include "gpu/cuda_services.h"

#include <atomic>
#include <chrono>

#include "gpu/device.h"
#include "gpu/memory.h"

namespace deduv::cu {
namespace {
// Guards g_lastError, which all threads share: a later failure on another thread replaces the
// text.
std::mutex g_errorMutex;
std::string g_lastError;
std::atomic<bool> g_shuttingDown{false};
std::atomic<bool (*)(void*)> g_syncHook{nullptr};
}  // namespace

// Success leaves the previous error in place, so lastError() means something only after a failure.
bool check(int status, const char* step) {
  if (status == 0) return true;
  setLastError(step, device().describe(status));
  return false;
}

// Returns a copy, since the string may change once the lock is gone.
std::string lastError() {
  std::lock_guard<std::mutex> lock(g_errorMutex);
  return g_lastError;
}

void setLastError(const std::string& step, const std::string& detail) {
  std::string text = step + ": " + detail;
  std::lock_guard<std::mutex> lock(g_errorMutex);
  // The swap leaves the old text in a local declared before the lock, so it is freed after
  // unlocking.
  g_lastError.swap(text);
}

bool syncStream(void* stream) {
  // A test hook replaces the device wait entirely.
  if (auto hook = g_syncHook.load()) {
    if (!hook(stream)) {
      setLastError("sync", "stream wait failed");
      return false;
    }
    return true;
  }
  return check(device().streamSynchronize(stream), "sync");
}

bool upload(void* devicePointer, const void* hostPointer, size_t bytes) {
  return check(device().copy(devicePointer, hostPointer, bytes, CopyKind::hostToDevice), "upload");
}

// Returns the earlier value: false for the first caller, true afterwards.
bool beginShutdown() { return g_shuttingDown.exchange(true); }
bool shuttingDown() { return g_shuttingDown.load(); }

// Monotonic, so fit for ages but not for dates.
int64_t steadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::mutex& rigMutex() {
  static std::mutex m;
  return m;
}

// The text rig keeps no device buffers yet.
void trimRig(int64_t) {}

void countParkedText() { accounts().parkedText.fetch_add(1); }

void setSyncStreamForTesting(bool (*fn)(void*)) { g_syncHook.store(fn); }

}  // namespace deduv::cu
