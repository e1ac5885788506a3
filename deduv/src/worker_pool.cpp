#include "deduv/worker_pool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <utility>
#include <vector>

#include "deduv/diag_hook.h"

namespace deduv {

// One job as a thread sees it; copied under the state lock when it wakes.
struct WorkerPool::Ticket {
  JobRef job{nullptr, nullptr};
  std::int32_t begin = 0;
  std::int32_t end = 0;
  std::int64_t smallest = 1;  // no chunk but the last is smaller
  std::int64_t share = 1;     // a chunk is what is left over this, at least smallest
  std::uint32_t tag = 0;      // low bits of the job's generation
};

namespace {

inline void pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

// How long a thread polls for what it waits on before it blocks. Only while
// the pool has no more threads than the machine has cores: polling threads
// would take time from working ones.
constexpr auto kWatch = std::chrono::microseconds(200);

template <class Ready>
void watch(std::chrono::microseconds span, Ready ready) {
  if (span.count() <= 0) return;
  const auto until = std::chrono::steady_clock::now() + span;
  for (;;) {
    for (int i = 0; i < 32; ++i) {
      if (ready()) return;
      pause();
    }
    if (std::chrono::steady_clock::now() >= until) return;
  }
}

// The pool whose job this thread is running a part of, if any.
thread_local const void* tl_jobOf = nullptr;

}  // namespace

struct WorkerPool::State {
  std::vector<std::thread> workers;
  std::mutex stateLock;  // guards everything below but the atomics
  std::mutex runLock;    // held for one whole multi-threaded job
  std::condition_variable workPosted;
  std::condition_variable allDone;
  Ticket current;
  // The job's tag in the high half, the offset of its first unclaimed item
  // in the low half: a worker that wakes after its job was done (and another
  // posted) claims nothing.
  std::atomic<std::uint64_t> nextChunk{0};
  std::atomic<std::int64_t> doneItems{0};
  std::atomic<bool> cancelled{false};
  // Changed under the lock; watching threads also read it without.
  std::atomic<std::uint64_t> generation{0};
  int sleeping = 0;                      // workers blocked on workPosted
  std::chrono::microseconds watchSpan{0};
  bool stop = false;
  int threads = 1;
  std::exception_ptr failure;  // first exception of the current job
};

WorkerPool::WorkerPool(int threads) : WorkerPool(threads, ThreadStarter{}) {}

WorkerPool::WorkerPool(int threads, const ThreadStarter& start)
    : state_(std::make_unique<State>()), start_(start) {
  threads_ = std::max(threads, 1);
  const unsigned cores = std::thread::hardware_concurrency();
  if (cores != 0 && unsigned(threads_) <= cores) state_->watchSpan = kWatch;  // set before any worker reads it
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
  Ticket t;
  bool wake = false;
  {
    std::lock_guard<std::mutex> lock(s.stateLock);
    const std::uint64_t generation = s.generation.load() + 1;
    t.job = job;
    t.begin = begin;
    t.end = end;
    const std::int64_t items = std::int64_t(end) - begin;
    t.smallest = std::max<std::int64_t>(1, items / (kSmallestChunkShare * s.threads));
    t.share = kChunkShare * s.threads;
    t.tag = std::uint32_t(generation);
    s.current = t;
    s.doneItems.store(0);
    s.cancelled.store(false);
    s.failure = nullptr;
    s.nextChunk.store(std::uint64_t(t.tag) << 32);
    s.generation.store(generation);  // last: a watching worker then sees the whole job
    wake = s.sleeping > 0;
  }
  if (wake) s.workPosted.notify_all();
  runChunks(s, t);
  // Done when every item is, not when every worker has woken: a worker the
  // system schedules late finds nothing left and goes back to sleep.
  std::exception_ptr failure;
  const std::int64_t items = std::int64_t(end) - begin;
  watch(s.watchSpan, [&] { return s.doneItems.load() == items; });
  {
    std::unique_lock<std::mutex> lock(s.stateLock);
    s.allDone.wait(lock, [&] { return s.doneItems.load() == items; });
    s.current.job = JobRef{nullptr, nullptr};
    failure = std::exchange(s.failure, nullptr);
  }
  if (failure) std::rethrow_exception(failure);
}

bool WorkerPool::insideJob() const { return state_ && tl_jobOf == state_.get(); }

std::int64_t WorkerPool::chunkSize(std::int64_t left, std::int64_t smallest, std::int64_t share) {
  return std::min(left, std::max(smallest, left / share));
}

void WorkerPool::runChunks(State& s, const Ticket& t) {
  const std::int64_t items = std::int64_t(t.end) - t.begin;
  std::uint64_t seen = s.nextChunk.load();
  for (;;) {
    // Chunks shrink as the job runs out: few calls while much is left, and
    // the last ones small, so rows that cost more than others do not leave
    // one thread working alone at the end. Each size follows from the
    // offset alone, so the job's chunks are the same whoever claims them.
    const auto at = std::int64_t(seen & 0xffffffffu);
    if (std::uint32_t(seen >> 32) != t.tag || at >= items) return;
    const std::int64_t size = chunkSize(items - at, t.smallest, t.share);
    if (!s.nextChunk.compare_exchange_weak(seen, seen + std::uint64_t(size))) continue;
    seen += std::uint64_t(size);
    const auto lo = std::int32_t(t.begin + at);
    const auto hi = std::int32_t(t.begin + at + size);
    if (!s.cancelled.load(std::memory_order_relaxed)) {
      const void* const outer = tl_jobOf;
      tl_jobOf = &s;
      try {
        t.job.fn(t.job.obj, lo, hi);
        tl_jobOf = outer;
      } catch (...) {
        tl_jobOf = outer;
        // A worker cannot report it and the caller must not leave early: keep
        // the first one for the caller and skip the chunks not yet started.
        std::lock_guard<std::mutex> lock(s.stateLock);
        if (!s.failure) s.failure = std::current_exception();
        s.cancelled.store(true);
      }
    }
    if (s.doneItems.fetch_add(size) + size == items) {
      std::lock_guard<std::mutex> lock(s.stateLock);  // the caller checks under it
      s.allDone.notify_one();
    }
  }
}

void WorkerPool::workerLoop(State& s, std::uint64_t seen) {
  for (;;) {
    // Frames and the passes within one come back to back: a thread that
    // watches for a while starts the next job at once, where waking one from
    // sleep costs tens of microseconds (far more on a virtual machine).
    watch(s.watchSpan, [&] { return s.generation.load() != seen; });
    Ticket t;
    {
      std::unique_lock<std::mutex> lock(s.stateLock);
      ++s.sleeping;
      s.workPosted.wait(lock, [&] { return s.stop || s.generation != seen; });
      --s.sleeping;
      if (s.stop) return;
      seen = s.generation;
      t = s.current;
    }
    runChunks(s, t);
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
