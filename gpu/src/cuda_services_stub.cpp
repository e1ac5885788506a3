// Services of the GPU backend on a build without a CUDA runtime.
#include "gpu/cuda_services.h"

#include <atomic>

namespace deduv::cu {
namespace {
std::mutex g_errorMutex;
std::string g_lastError;
std::atomic<bool> g_shuttingDown{false};
std::atomic<int64_t> g_parkedText{0};
std::atomic<bool (*)(void*)> g_syncHook{nullptr};
}  // namespace

std::string lastError() {
  std::lock_guard<std::mutex> lock(g_errorMutex);
  return g_lastError;
}

void setLastError(const std::string& step, const std::string& detail) {
  std::lock_guard<std::mutex> lock(g_errorMutex);
  g_lastError = step + ": " + detail;
}

bool syncStream(void* stream) {
  if (auto hook = g_syncHook.load()) {
    if (!hook(stream)) {
      setLastError("sync", "stream wait failed");
      return false;
    }
    return true;
  }
  if (!stream) return true;
  // A stream we did not make cannot be waited for without a CUDA runtime.
  setLastError("sync", "no CUDA runtime in this build");
  return false;
}

void beginShutdown() { g_shuttingDown.store(true); }
bool shuttingDown() { return g_shuttingDown.load(); }

std::mutex& rigMutex() {
  static std::mutex m;
  return m;
}

void trimRig(int64_t) {}

GpuStats snapshotStats(bool) { return GpuStats{}; }

void countParkedText() { g_parkedText.fetch_add(1); }

void setSyncStreamForTesting(bool (*fn)(void*)) { g_syncHook.store(fn); }

}  // namespace deduv::cu
