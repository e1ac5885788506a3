#pragma once
#include <cstdint>
#include <memory>
#include <type_traits>

#include "deduv/thread_start.h"

namespace deduv {

// One job at a time over a fixed set of threads; the calling thread works too.
class WorkerPool {
public:
  // Asks for `threads` working threads counting the caller (<= 0 means 1).
  // Threads the system refuses are left out and logged, so threadCount() can be
  // smaller than asked.
  explicit WorkerPool(int threads);
  WorkerPool(int threads, const ThreadStarter& start);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  int threadCount() const { return threads_; }

  // Joins every worker, after the job in flight if any. The pool stays
  // usable: the next multi-threaded job starts the workers again.
  void stop();

  // Calls job(lo, hi) on disjoint sub-ranges covering [begin, end) and returns
  // when all are done; the sub-ranges shrink from the start of the range to
  // its end. Ranges under 16 items run inline, and so does a call
  // from inside one of this pool's jobs (the pool runs one job at a time).
  // job is referenced, not copied. If job throws, the remaining chunks are
  // skipped and the first exception is rethrown here.
  template <class F>
  void parallelFor(std::int32_t begin, std::int32_t end, F&& job) {
    if (begin >= end) return;
    if (threads_ == 1 || std::int64_t(end) - begin < kInlineBelow || insideJob()) {
      job(begin, end);
      return;
    }
    using Fn = std::remove_reference_t<F>;
    run(begin, end,
        JobRef{&callJob<Fn>, const_cast<void*>(static_cast<const void*>(std::addressof(job)))});
  }

  // Calls job(i) for every i in [0, count), the items claimed one by one
  // even when they are few: for a handful of large, uneven tasks (loading
  // pictures) that parallelFor would run inline. Inline, in order, on a
  // one-thread pool or from inside one of this pool's jobs. Exceptions as
  // parallelFor.
  template <class F>
  void forEach(std::int32_t count, F&& job) {
    if (count <= 0) return;
    auto items = [&job](std::int32_t lo, std::int32_t hi) {
      for (std::int32_t i = lo; i < hi; ++i) job(i);
    };
    if (threads_ == 1 || count == 1 || insideJob()) {
      items(0, count);
      return;
    }
    run(0, count, JobRef{&callJob<decltype(items)>, static_cast<void*>(&items)});
  }

  // True on a thread while it runs a part of one of this pool's jobs.
  bool insideJob() const;

  static constexpr std::int64_t kInlineBelow = 16;
  // A chunk takes 1 / (kChunkShare * threads) of the items not yet claimed,
  // and at least 1 / (kSmallestChunkShare * threads) of the job's (and one).
  static constexpr std::int64_t kChunkShare = 8;
  static constexpr std::int64_t kSmallestChunkShare = 64;

  struct State;
  struct Ticket;

private:
  struct JobRef {
    void (*fn)(void* obj, std::int32_t lo, std::int32_t hi);
    void* obj;
  };
  template <class Fn>
  static void callJob(void* obj, std::int32_t lo, std::int32_t hi) {
    (*static_cast<Fn*>(obj))(lo, hi);
  }
  void run(std::int32_t begin, std::int32_t end, JobRef job);
  // Starts up to threads_ - 1 workers; the caller holds the run lock or is the constructor.
  void startWorkers();
  // The size of the chunk claimed when `left` items remain.
  static std::int64_t chunkSize(std::int64_t left, std::int64_t smallest, std::int64_t share);
  static void runChunks(State& s, const Ticket& t);
  static void workerLoop(State& s, std::uint64_t seen);

  std::unique_ptr<State> state_;
  ThreadStarter start_;
  int threads_ = 1;
};

// Threads for the process-wide pool given what the system reports (0 = unknown).
int workerPoolThreadCount(unsigned hardwareThreads);

// The process-wide pool, created on first use.
WorkerPool& workerPool();

// Joins the process-wide pool's workers if it was ever created (the plug-in's
// unload); the next job starts them again.
void stopWorkerPool();

}  // namespace deduv
