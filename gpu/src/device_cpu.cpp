// The CPU execution mode: "device" memory is host memory, every copy and
// launch runs at once on the calling thread (blocks on the worker pool), so a
// stream is always idle when a call returns. Kernels run from their C++ twins
// compiled from the same .cu sources (gpu/kernel.h).
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "deduv/worker_pool.h"
#include "gpu/device.h"
#include "gpu/kernel.h"

// The kernel thread indices of gpu/kernel.h.
__thread deduv::cu::CpuThreadIndices velloraCpuThread = {};

namespace deduv::cu {

namespace {

// Written by a refused launch and cleared by lastLaunchError(), both on the calling thread; a
// later good launch does not clear it.
thread_local int t_lastLaunchError = kDeviceOk;

struct CpuEvent {
  bool recorded = false;
};

constexpr size_t kAlign = 256;  // as cudaMalloc's

// Checks arguments and handles and can fail chosen steps on request, so error paths run without a
// GPU. mutex_ guards the tables and the failure plans, while the counters are atomics that can be
// read at any time.
class CpuExecution final : public CpuDevice {
 public:
  const char* name() const override { return "cpu"; }

  // Zero bytes succeed with a null pointer. Past the first test, *p is null on every failure.
  int malloc(void** p, size_t bytes) override {
    count();
    if (!p) return kDeviceInvalidValue;
    *p = nullptr;
    if (shouldFail(FailStep::alloc)) return kDeviceOutOfMemory;
    if (bytes == 0) return kDeviceOk;
    // aligned_alloc wants a multiple of the alignment: 1000 bytes become 1024. The table and live_
    // keep the 1000 asked for.
    void* m = std::aligned_alloc(kAlign, (bytes + kAlign - 1) / kAlign * kAlign);
    if (!m) return kDeviceOutOfMemory;
    std::lock_guard<std::mutex> lock(mutex_);
    blocks_[m] = bytes;
    live_ += int64_t(bytes);
    *p = m;
    return kDeviceOk;
  }

  // Null is accepted. A pointer not in the table, such as one already freed, gives an error
  // instead of reaching the heap.
  int free(void* p) override {
    count();
    if (!p) return kDeviceOk;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto it = blocks_.find(p);
      if (it == blocks_.end()) return kDeviceInvalidPointer;
      live_ -= int64_t(it->second);
      // The entry goes before the memory does: once freed, the address may be given to another
      // thread's malloc, and a later erase would remove that new entry.
      blocks_.erase(it);
    }
    std::free(p);
    return kDeviceOk;
  }

  int mallocAsync(void** p, size_t bytes, Stream) override { return malloc(p, bytes); }
  int freeAsync(void* p, Stream) override { return free(p); }

  int copy(void* dst, const void* src, size_t bytes, CopyKind kind) override {
    count();
    // Only uploads can be made to fail, and copyAsync shares the plan as it comes through here.
    // The test precedes the size check, so an empty upload uses up a planned failure too.
    if (kind == CopyKind::hostToDevice && shouldFail(FailStep::upload)) return kDeviceInvalidValue;
    if (bytes == 0) return kDeviceOk;
    if (!dst || !src) return kDeviceInvalidValue;
    std::memmove(dst, src, bytes);
    return kDeviceOk;
  }

  int copyAsync(void* dst, const void* src, size_t bytes, CopyKind kind, Stream) override {
    return copy(dst, src, bytes, kind);
  }

  int memsetAsync(void* p, int value, size_t bytes, Stream) override {
    count();
    if (bytes == 0) return kDeviceOk;
    if (!p) return kDeviceInvalidValue;
    std::memset(p, value, bytes);
    return kDeviceOk;
  }

  int eventCreate(Event* event) override {
    count();
    if (!event) return kDeviceInvalidValue;
    auto* e = new CpuEvent;
    std::lock_guard<std::mutex> lock(mutex_);
    events_.insert(e);
    *event = e;
    return kDeviceOk;
  }
  int eventDestroy(Event event) override {
    count();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Erasing under the lock lets just one of two competing destroys reach the delete; unknown
      // and null handles are refused.
      if (!events_.erase(event)) return kDeviceInvalidHandle;
    }
    delete static_cast<CpuEvent*>(event);
    return kDeviceOk;
  }
  int eventRecord(Event event, Stream) override {
    count();
    if (!event) return kDeviceInvalidHandle;
    static_cast<CpuEvent*>(event)->recorded = true;
    return kDeviceOk;
  }
  int eventSynchronize(Event event) override {
    count();
    // Work is complete when its call returns, so there is nothing to wait for; only a null handle
    // fails.
    return event ? kDeviceOk : kDeviceInvalidHandle;
  }
  int streamWaitEvent(Stream, Event event) override {
    count();
    return event ? kDeviceOk : kDeviceInvalidHandle;
  }
  int streamSynchronize(Stream) override {
    count();
    return shouldFail(FailStep::sync) ? kDeviceLaunchFailure : kDeviceOk;
  }

  int memGetInfo(size_t* freeBytes, size_t* totalBytes) override {
    count();
    if (!freeBytes || !totalBytes) return kDeviceInvalidValue;
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    // Falls back to 4 GiB when sysconf gives no answer. Free memory is this total less the live
    // blocks, not what the host really has left.
    const int64_t total = pages > 0 && pageSize > 0 ? int64_t(pages) * pageSize : int64_t(1) << 32;
    *totalBytes = size_t(total);
    *freeBytes = size_t(std::max<int64_t>(0, total - liveBytes()));
    return kDeviceOk;
  }

  // Runs the kernel's CPU twin over the whole grid before returning. A refused launch runs
  // nothing, and its status is both returned and kept for lastLaunchError(), which callers that
  // ignore the return value rely on.
  int launch(const KernelRef& kernel, Dim3 grid, Dim3 block, Stream, void** args) override {
    count();
    const int status = checkLaunch(kernel, grid, block);
    if (status != kDeviceOk) {
      t_lastLaunchError = status;
      return status;
    }
    launches_.fetch_add(1, std::memory_order_relaxed);
    const int64_t blocks = int64_t(grid.x) * grid.y * grid.z;
    // A grid of 120 x 68 with 16 x 16 blocks adds 8160 * 256 = 2088960 threads.
    threads_.fetch_add(blocks * block.x * block.y * block.z, std::memory_order_relaxed);
    auto run = kernel.cpu->runBlocks;
    // A single block runs on the calling thread and spares the pool.
    if (blocks < 2) {
      run(args, grid, block, 0, blocks);
    } else {
      // The narrowing to int32_t fits because checkLaunch refuses grids above 2^31 - 1 blocks.
      deduv::workerPool().parallelFor(0, int32_t(blocks), [&](int32_t lo, int32_t hi) {
        run(args, grid, block, lo, hi);
      });
    }
    return kDeviceOk;
  }

  // Reading clears the error, as cudaGetLastError does, so a second call reports success.
  int lastLaunchError() override {
    count();
    const int e = t_lastLaunchError;
    t_lastLaunchError = kDeviceOk;
    return e;
  }

  std::string describe(int status) override {
    switch (status) {
      case kDeviceOk: return "no error";
      case kDeviceInvalidValue: return "invalid argument";
      case kDeviceOutOfMemory: return "out of memory";
      case kDeviceInvalidConfiguration: return "invalid configuration argument";
      case kDeviceInvalidPointer: return "invalid device pointer";
      case kDeviceInvalidHandle: return "invalid resource handle";
      case kDeviceLaunchFailure: return "unspecified launch failure";
      default: return "unknown error";
    }
  }

  // Replaces the plan for this step. With after = 2 and times = 1, two calls pass, the third fails
  // and later ones pass again. Negative values count as 0.
  void injectFailure(FailStep step, int after, int times) override {
    std::lock_guard<std::mutex> lock(mutex_);
    failures_[size_t(step)] = Failure{std::max(0, after), std::max(0, times)};
    anyFailure_.store(true);
  }

  void clearFailures() override {
    std::lock_guard<std::mutex> lock(mutex_);
    failures_ = {};
    anyFailure_.store(false);
  }

  // Counts device calls, failed ones included.
  int64_t callCount() const override { return calls_.load(); }
  int64_t liveBytes() const override {
    std::lock_guard<std::mutex> lock(mutex_);
    return live_;
  }
  int64_t threadsRun() const override { return threads_.load(); }
  int64_t launchCount() const override { return launches_.load(); }

 private:
  struct Failure {
    int after = 0;
    int times = 0;
  };

  void count() { calls_.fetch_add(1, std::memory_order_relaxed); }

  // Uses up one step of the plan per call. It locks mutex_, so callers must not hold it. The flag
  // lets runs without planned failures skip the lock; it stays set after a plan runs out, until
  // clearFailures().
  bool shouldFail(FailStep step) {
    if (!anyFailure_.load(std::memory_order_relaxed)) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    Failure& f = failures_[size_t(step)];
    if (f.times <= 0) return false;
    if (f.after > 0) {
      --f.after;
      return false;
    }
    --f.times;
    return true;
  }

  // Applies CUDA's launch limits, so that a shape a GPU would refuse fails here too. A planned
  // failure is tested first, before the kernel is looked at.
  int checkLaunch(const KernelRef& kernel, Dim3 grid, Dim3 block) {
    if (shouldFail(FailStep::launch)) return kDeviceLaunchFailure;
    if (!kernel.cpu || !kernel.cpu->runBlocks) return kDeviceInvalidValue;
    const int64_t threads = int64_t(block.x) * block.y * block.z;
    // Only y and z of the grid have limits of their own: 70000 x 1 x 1 passes, 1 x 70000 x 1 does
    // not.
    if (threads <= 0 || threads > 1024 || block.z > 64 || grid.x == 0 || grid.y == 0 || grid.z == 0 ||
        grid.y > 65535 || grid.z > 65535 || int64_t(grid.x) * grid.y * grid.z > (int64_t(1) << 31) - 1)
      return kDeviceInvalidConfiguration;
    return kDeviceOk;
  }

  // Mutable so that the const liveBytes() can lock it.
  mutable std::mutex mutex_;
  std::unordered_map<void*, size_t> blocks_;
  std::unordered_set<void*> events_;
  int64_t live_ = 0;
  // Indexed by the value of FailStep, so a new step needs a larger array.
  std::array<Failure, 4> failures_{};
  std::atomic<bool> anyFailure_{false};
  std::atomic<int64_t> calls_{0};
  std::atomic<int64_t> threads_{0};
  std::atomic<int64_t> launches_{0};
};

}  // namespace

CpuDevice& cpuDevice() {
  // Never destroyed: what is still allocated at exit (nothing is freed after
  // the module's unload began) stays reachable, as on a device.
  static CpuExecution* d = new CpuExecution;
  return *d;
}

}  // namespace deduv::cu
