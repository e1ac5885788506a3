#include "deduv/worker_pool.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <utility>
#include <vector>

#include "deduv/diag_hook.h"

namespace deduv {

struct WorkerPool::State {
  std::vector<std::thread> workers;
  std::mutex stateLock;  // guards everything below except nextChunk
  std::mutex runLock;    // held for one whole multi-threaded job
  std::condition_variable workPosted;
  std::condition_variable allDone;
  JobRef job{nullptr, nullptr};
  std::int32_t begin = 0;
  std::int32_t end = 0;
  std::int32_t chunks = 0;
  std::atomic<std::int32_t> nextChunk{0};
  std::int32_t finished = 0;
  std::uint64_t generation = 0;
  bool stop = false;
  int threads = 1;
  std::exception_ptr failure;  // first exception of the current job
};

WorkerPool::WorkerPool(int threads) : WorkerPool(threads, ThreadStarter{}) {}

WorkerPool::WorkerPool(int threads, const ThreadStarter& start)
    : state_(std::make_unique<State>()), start_(start) {
  threads_ = std::max(threads, 1);
  startWorkers();
  // What this pool got at its start; a restart after stop() may get fewer,
  // which only s.threads knows.
  threads_ = state_->threads;
}

void WorkerPool::startWorkers() {
  State& s = *state_;
  const int wanted = threads_;
  std::uint64_t seen = 0;
  {
    std::lock_guard<std::mutex> lock(s.stateLock);
    seen = s.generation;  // new workers must not take an old job for a new one
  }
  s.workers.reserve(std::size_t(wanted - 1));
  for (int i = 1; i < wanted; ++i) {
    std::thread t;
    auto body = [&s, seen] { workerLoop(s, seen); };
    const bool ok = start_ ? start_(t, body) : startThread(t, body);
    if (!ok || !t.joinable()) {
      // Render with the threads we have rather than take the host down.
      diagf("deduv pool: could not start worker thread %d of %d; running with %d threads", i,
            wanted - 1, i);
      break;
    }
    s.workers.push_back(std::move(t));
  }
  std::lock_guard<std::mutex> lock(s.stateLock);
  s.threads = int(s.workers.size()) + 1;
}

void WorkerPool::stop() {
  if (!state_) return;
  State& s = *state_;
  std::lock_guard<std::mutex> runLock(s.runLock);
  {
    std::lock_guard<std::mutex> lock(s.stateLock);
    s.stop = true;
  }
  s.workPosted.notify_all();
  for (std::thread& t : s.workers) t.join();
  s.workers.clear();
  std::lock_guard<std::mutex> lock(s.stateLock);
  s.stop = false;
  s.threads = 1;
}

WorkerPool::~WorkerPool() {
  if (!state_) return;
  State& s = *state_;
  {
    std::lock_guard<std::mutex> lock(s.stateLock);
    s.stop = true;
  }
  s.workPosted.notify_all();
  for (std::thread& t : s.workers) t.join();
}

void WorkerPool::run(std::int32_t begin, std::int32_t end, JobRef job) {
  State& s = *state_;
  std::lock_guard<std::mutex> runLock(s.runLock);
  if (s.workers.empty() && threads_ > 1) startWorkers();  // stopped at an unload
  {
    std::lock_guard<std::mutex> lock(s.stateLock);
    s.job = job;
    s.begin = begin;
    s.end = end;
    s.chunks = std::int32_t(std::min<std::int64_t>(kChunksPerThread * s.threads, std::int64_t(end) - begin));
    s.nextChunk.store(0);
    s.finished = 0;
    s.failure = nullptr;
    ++s.generation;
    s.workPosted.notify_all();
  }
  runChunks(s);
  std::exception_ptr failure;
  {
    std::unique_lock<std::mutex> lock(s.stateLock);
    const auto workers = std::int32_t(s.workers.size());
    s.allDone.wait(lock, [&] { return s.finished == workers; });
    s.job = JobRef{nullptr, nullptr};
    failure = std::exchange(s.failure, nullptr);
  }
  if (failure) std::rethrow_exception(failure);
}

void WorkerPool::runChunks(State& s) {
  const std::int64_t span = std::int64_t(s.end) - s.begin;
  for (;;) {
    const std::int32_t i = s.nextChunk.fetch_add(1);
    if (i >= s.chunks) return;
    const auto lo = std::int32_t(s.begin + span * i / s.chunks);
    const auto hi = std::int32_t(s.begin + span * (i + 1) / s.chunks);
    if (lo >= hi) continue;
    try {
      s.job.fn(s.job.obj, lo, hi);
    } catch (...) {
      // A worker cannot report it and the caller must not leave early: keep
      // the first one for the caller and hand out no more chunks.
      std::lock_guard<std::mutex> lock(s.stateLock);
      if (!s.failure) s.failure = std::current_exception();
      s.nextChunk.store(s.chunks);
    }
  }
}

void WorkerPool::workerLoop(State& s, std::uint64_t seen) {
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(s.stateLock);
      s.workPosted.wait(lock, [&] { return s.stop || s.generation != seen; });
      if (s.stop) return;
      seen = s.generation;
    }
    runChunks(s);
    {
      std::lock_guard<std::mutex> lock(s.stateLock);
      ++s.finished;
      if (s.finished + 1 == s.threads) s.allDone.notify_one();
    }
  }
}

int workerPoolThreadCount(unsigned hardwareThreads) {
  if (hardwareThreads == 0) return 4;
  return int(std::min<unsigned>(hardwareThreads, INT_MAX));
}

namespace {

// Set while the process-wide pool exists, so that stopping it never creates
// it and never touches it after its static destructor ran.
std::atomic<WorkerPool*> g_sharedPool{nullptr};

struct SharedPool {
  WorkerPool pool{workerPoolThreadCount(std::thread::hardware_concurrency())};
  SharedPool() { g_sharedPool.store(&pool); }
  ~SharedPool() { g_sharedPool.store(nullptr); }
};

}  // namespace

WorkerPool& workerPool() {
  static SharedPool shared;
  return shared.pool;
}

void stopWorkerPool() {
  if (WorkerPool* pool = g_sharedPool.load()) pool->stop();
}

}  // namespace deduv
