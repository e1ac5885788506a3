#include "deduv/worker_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <functional>
#include <latch>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "deduv/diag_hook.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using Range = std::pair<std::int32_t, std::int32_t>;

// Collects every call of a job: its sub-range and the thread it ran on.
struct CallLog {
  std::mutex m;
  std::vector<Range> ranges;
  std::set<std::thread::id> threads;
  void add(std::int32_t lo, std::int32_t hi) {
    std::lock_guard<std::mutex> lock(m);
    ranges.emplace_back(lo, hi);
    threads.insert(std::this_thread::get_id());
  }
};

// The sub-ranges tile [begin, end) exactly: no gap, no overlap.
::testing::AssertionResult coversExactly(std::vector<Range> ranges, std::int32_t begin, std::int32_t end) {
  if (ranges.empty()) return ::testing::AssertionFailure() << "no calls";
  std::sort(ranges.begin(), ranges.end());
  std::int64_t at = begin;
  for (const Range& r : ranges) {
    if (r.first != at || r.second <= r.first)
      return ::testing::AssertionFailure() << "bad range [" << r.first << ", " << r.second << ") at " << at;
    at = r.second;
  }
  if (at != end) return ::testing::AssertionFailure() << "ends at " << at << " not " << end;
  return ::testing::AssertionSuccess();
}

// Each sub-range is no longer than the one before it in the range.
::testing::AssertionResult shrinkAlong(std::vector<Range> ranges) {
  std::sort(ranges.begin(), ranges.end());
  for (std::size_t i = 1; i < ranges.size(); ++i) {
    const std::int64_t before = std::int64_t(ranges[i - 1].second) - ranges[i - 1].first;
    const std::int64_t size = std::int64_t(ranges[i].second) - ranges[i].first;
    if (size > before)
      return ::testing::AssertionFailure() << "[" << ranges[i].first << ", " << ranges[i].second << ") is longer than "
                                           << before;
  }
  return ::testing::AssertionSuccess();
}

// The length of the sub-range that starts the range.
std::int64_t firstLength(std::vector<Range> ranges) {
  const Range first = *std::min_element(ranges.begin(), ranges.end());
  return std::int64_t(first.second) - first.first;
}

std::mutex gDiagLock;
std::vector<std::string> gDiag;
void collectDiag(const char* line) {
  std::lock_guard<std::mutex> lock(gDiagLock);
  gDiag.emplace_back(line);
}
std::vector<std::string> takeDiag() {
  std::lock_guard<std::mutex> lock(gDiagLock);
  return std::exchange(gDiag, {});
}

TEST(WorkerPool, ManyHostThreadsCoverEveryIndexOnceOneJobAtATime) {
  deduv::WorkerPool pool(8);
  ASSERT_EQ(pool.threadCount(), 8);
  constexpr int kHosts = 8;
  constexpr int kCalls = 12;
  constexpr std::int32_t kItems = 20000;

  // Which job currently has chunks running; a chunk of another job is a fault.
  std::mutex ownerLock;
  int owner = -1;
  int depth = 0;
  std::atomic<int> overlaps{0};

  std::vector<std::vector<std::atomic<int>>> hits(kHosts);
  for (auto& h : hits) h = std::vector<std::atomic<int>>(kItems);

  std::latch go(kHosts);
  std::vector<std::thread> hosts;
  for (int host = 0; host < kHosts; ++host) {
    hosts.emplace_back([&, host] {
      go.arrive_and_wait();
      for (int call = 0; call < kCalls; ++call) {
        const int id = host * kCalls + call;
        const std::int32_t base = host * 1000 - 3000;  // negative starts too
        pool.parallelFor(base, base + kItems, [&](std::int32_t lo, std::int32_t hi) {
          {
            std::lock_guard<std::mutex> lock(ownerLock);
            if (owner != -1 && owner != id) overlaps.fetch_add(1);
            owner = id;
            ++depth;
          }
          for (std::int32_t i = lo; i < hi; ++i) hits[std::size_t(host)][std::size_t(i - base)].fetch_add(1);
          {
            std::lock_guard<std::mutex> lock(ownerLock);
            if (--depth == 0) owner = -1;
          }
        });
      }
    });
  }
  for (auto& t : hosts) t.join();

  EXPECT_EQ(overlaps.load(), 0);
  for (int host = 0; host < kHosts; ++host) {
    int wrong = 0;
    for (auto& h : hits[std::size_t(host)]) wrong += h.load() != kCalls;
    EXPECT_EQ(wrong, 0) << "host " << host;
  }
}

struct ChunkCase {
  const char* name;
  int threads;
  std::int32_t begin, end;
  int minCalls, maxCalls;   // job calls
  std::int64_t minSize;     // of every call but the last in the range
  std::int64_t maxSize;     // of every call
  bool inlineCall;          // one call of (begin, end) on the calling thread
};

TEST(WorkerPool, ChunksOfEdgeCaseRanges) {
  // Chunks take an eighth of a thread's share of what is left, and no less
  // than a 64th of a thread's share of the whole range (and one item).
  const ChunkCase cases[] = {
      {"empty range", 3, 5, 5, 0, 0, 0, 0, false},
      {"reversed range", 3, 10, 5, 0, 0, 0, 0, false},
      {"15 items run inline", 8, 1000, 1015, 1, 1, 15, 15, true},
      {"pool of one runs inline", 1, 0, 100000, 1, 1, 100000, 100000, true},
      {"20 items on 4 threads", 4, 0, 20, 20, 20, 1, 1, false},
      {"100 items on 8 threads", 8, 0, 100, 100, 100, 1, 1, false},
      {"16 items is not inline", 2, -8, 8, 16, 16, 1, 1, false},
      {"range across zero", 4, -50, 50, 60, 100, 1, 3, false},
      {"a 1080p frame's rows on 8 threads", 8, 0, 1080, 100, 300, 2, 16, false},
      {"a 1080p frame's rows on 2 threads", 2, 0, 1080, 30, 80, 8, 67, false},
      {"whole int range", 2, INT32_MIN, INT32_MAX, 30, 80, 33554431, 268435455, false},
  };
  for (const ChunkCase& c : cases) {
    SCOPED_TRACE(c.name);
    deduv::WorkerPool pool(c.threads);
    CallLog log;
    pool.parallelFor(c.begin, c.end, [&](std::int32_t lo, std::int32_t hi) { log.add(lo, hi); });
    ASSERT_GE(int(log.ranges.size()), c.minCalls);
    ASSERT_LE(int(log.ranges.size()), c.maxCalls);
    if (c.maxCalls == 0) continue;
    EXPECT_TRUE(coversExactly(log.ranges, c.begin, c.end));
    EXPECT_TRUE(shrinkAlong(log.ranges));
    for (const Range& r : log.ranges) {
      if (r.second != c.end) {
        EXPECT_GE(std::int64_t(r.second) - r.first, c.minSize);
      }
      EXPECT_LE(std::int64_t(r.second) - r.first, c.maxSize);
    }
    if (c.inlineCall) {
      EXPECT_EQ(log.ranges.front(), Range(c.begin, c.end));
      EXPECT_EQ(*log.threads.begin(), std::this_thread::get_id());
    }
  }
}

// Which thread claims which chunk varies from run to run; the chunks follow
// from the range and the pool's size alone.
TEST(WorkerPool, TheSameRangeIsCutTheSameWayWhoeverRunsIt) {
  deduv::WorkerPool pool(8);
  std::vector<Range> first;
  for (int run = 0; run < 6; ++run) {
    CallLog log;
    pool.parallelFor(-7, 1913, [&](std::int32_t lo, std::int32_t hi) {
      // Uneven work, different each run, reorders the claims.
      if ((lo + run) % 5 == 0) std::this_thread::sleep_for(std::chrono::microseconds(50 * (run + 1)));
      log.add(lo, hi);
    });
    std::sort(log.ranges.begin(), log.ranges.end());
    ASSERT_TRUE(coversExactly(log.ranges, -7, 1913));
    if (run == 0)
      first = log.ranges;
    else
      ASSERT_EQ(log.ranges, first) << "run " << run;
  }
}

// Refuses every thread start after the first `allowed`; counts threads that left.
struct LimitedStarter {
  int allowed;
  std::shared_ptr<std::atomic<int>> started = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<std::atomic<int>> exited = std::make_shared<std::atomic<int>>(0);
  bool operator()(std::thread& out, std::function<void()> body) const {
    if (started->load() >= allowed) return false;
    started->fetch_add(1);
    auto exits = exited;
    out = std::thread([body = std::move(body), exits] {
      body();
      exits->fetch_add(1);
    });
    return true;
  }
};

TEST(WorkerPool, RefusedThreadsLeaveAWorkingSmallerPool) {
  struct Case {
    int requested, allowed, threads;
    bool logged;
  };
  const Case cases[] = {{8, 0, 1, true}, {8, 3, 4, true}, {8, 7, 8, false}, {1, 0, 1, false}};
  deduv::setDiagSink(collectDiag);
  for (const Case& c : cases) {
    SCOPED_TRACE("requested " + std::to_string(c.requested) + ", allowed " + std::to_string(c.allowed));
    takeDiag();
    LimitedStarter starter{c.allowed};
    {
      deduv::WorkerPool pool(c.requested, starter);
      EXPECT_EQ(pool.threadCount(), c.threads);
      const auto lines = takeDiag();
      EXPECT_EQ(lines.size(), c.logged ? 1u : 0u);
      if (c.logged && !lines.empty()) {
        EXPECT_NE(lines[0].find("worker thread"), std::string::npos);
      }

      for (int round = 0; round < 3; ++round) {
        CallLog log;
        pool.parallelFor(0, 5000, [&](std::int32_t lo, std::int32_t hi) { log.add(lo, hi); });
        EXPECT_TRUE(coversExactly(log.ranges, 0, 5000));
        // Chunks are cut for the threads there are, not those asked for.
        if (c.threads == 1)
          EXPECT_EQ(log.ranges.size(), 1u);
        else
          EXPECT_EQ(firstLength(log.ranges), 5000 / (deduv::WorkerPool::kChunkShare * c.threads));
        EXPECT_LE(int(log.threads.size()), c.threads);
      }
    }
    // Destroying the idle pool lets every started worker leave and joins it.
    EXPECT_EQ(starter.exited->load(), starter.started->load());
    EXPECT_EQ(starter.started->load(), c.threads - 1);
  }
  deduv::setDiagSink(nullptr);
}

TEST(WorkerPool, ThrowingJobIsRethrownAndPoolStaysUsable) {
  deduv::WorkerPool pool(4);
  std::atomic<int> calls{0};
  EXPECT_THROW(pool.parallelFor(0, 1000,
                                [&](std::int32_t lo, std::int32_t hi) {
                                  calls.fetch_add(1);
                                  if (lo <= 500 && 500 < hi) throw std::runtime_error("bad row");
                                }),
               std::runtime_error);
  EXPECT_GE(calls.load(), 1);
  CallLog whole;
  pool.parallelFor(0, 1000, [&](std::int32_t lo, std::int32_t hi) { whole.add(lo, hi); });
  EXPECT_LE(calls.load(), int(whole.ranges.size()));

  CallLog log;
  pool.parallelFor(0, 1000, [&](std::int32_t lo, std::int32_t hi) { log.add(lo, hi); });
  EXPECT_TRUE(coversExactly(log.ranges, 0, 1000));
}

// The plug-in's unload stops the pool: every worker leaves and is joined,
// and the next job starts them again and still covers every index once.
TEST(WorkerPool, StopJoinsEveryWorkerAndTheNextJobRestartsThem) {
  struct Counting {
    std::shared_ptr<std::atomic<int>> started = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<int>> exited = std::make_shared<std::atomic<int>>(0);
    bool operator()(std::thread& out, std::function<void()> body) const {
      started->fetch_add(1);
      auto exits = exited;
      out = std::thread([body = std::move(body), exits] {
        body();
        exits->fetch_add(1);
      });
      return true;
    }
  } starter;
  deduv::WorkerPool pool(4, starter);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    CallLog log;
    pool.parallelFor(0, 3000, [&](std::int32_t lo, std::int32_t hi) { log.add(lo, hi); });
    EXPECT_TRUE(coversExactly(log.ranges, 0, 3000));
    EXPECT_EQ(firstLength(log.ranges), 3000 / (deduv::WorkerPool::kChunkShare * 4));
    EXPECT_EQ(starter.started->load(), 3 * (round + 1));
    pool.stop();
    EXPECT_EQ(starter.exited->load(), starter.started->load());
    pool.stop();  // stopping a stopped pool is harmless
    EXPECT_EQ(pool.threadCount(), 4);
  }
  // Jobs too small for the workers run inline and start nothing.
  pool.parallelFor(0, 8, [](std::int32_t, std::int32_t) {});
  EXPECT_EQ(starter.started->load(), 9);
}

// A worker the system does not schedule for a long time must not hold up a
// job: the others take its chunks, and when it does wake it claims nothing of
// jobs already done (whose job objects are gone).
TEST(WorkerPool, StalledWorkerHoldsUpNoJob) {
  auto gate = std::make_shared<std::latch>(1);
  int started = 0;
  auto starter = [&](std::thread& out, std::function<void()> body) {
    if (started++ == 0) {
      out = std::thread([body = std::move(body), gate] {
        gate->wait();
        body();
      });
    } else {
      out = std::thread(std::move(body));
    }
    return true;
  };
  deduv::WorkerPool pool(4, starter);
  ASSERT_EQ(pool.threadCount(), 4);
  auto rounds = [&](int n) {
    for (int round = 0; round < n; ++round) {
      SCOPED_TRACE(round);
      auto log = std::make_unique<CallLog>();  // freed at once: a late call would be a use after free
      pool.parallelFor(0, 2000, [&](std::int32_t lo, std::int32_t hi) { log->add(lo, hi); });
      EXPECT_TRUE(coversExactly(log->ranges, 0, 2000));
      EXPECT_LE(log->threads.size(), 3u);
    }
  };
  rounds(5);  // would never return if a job waited for every worker
  gate->count_down();
  for (int round = 0; round < 5; ++round) {
    CallLog log;
    pool.parallelFor(0, 2000, [&](std::int32_t lo, std::int32_t hi) { log.add(lo, hi); });
    EXPECT_TRUE(coversExactly(log.ranges, 0, 2000));
  }
}

TEST(WorkerPool, AJobThatAsksTheSamePoolAgainRunsItsPartInline) {
  // Parts of a job that call parallelFor again (a picture drawn inside a
  // render job) cover their inner range on their own thread; the outer job
  // and a job after it still spread over the pool.
  deduv::WorkerPool pool(4);
  std::vector<std::unique_ptr<CallLog>> inner;
  for (int i = 0; i < 64; ++i) inner.push_back(std::make_unique<CallLog>());
  CallLog outer;
  std::atomic<int> insideFlags{0};
  pool.parallelFor(0, 64, [&](std::int32_t lo, std::int32_t hi) {
    outer.add(lo, hi);
    if (pool.insideJob()) insideFlags.fetch_add(1);
    for (std::int32_t i = lo; i < hi; ++i)
      pool.parallelFor(0, 1000, [&](std::int32_t a, std::int32_t b) { inner[std::size_t(i)]->add(a, b); });
  });
  EXPECT_TRUE(coversExactly(outer.ranges, 0, 64));
  EXPECT_EQ(insideFlags.load(), int(outer.ranges.size()));
  for (const auto& log : inner) {
    EXPECT_TRUE(coversExactly(log->ranges, 0, 1000));
    EXPECT_EQ(log->threads.size(), 1u);
  }
  EXPECT_FALSE(pool.insideJob());
  // Another pool's job is not this pool's: it may spread as usual.
  deduv::WorkerPool other(2);
  pool.parallelFor(0, 16, [&](std::int32_t, std::int32_t) { EXPECT_FALSE(other.insideJob()); });
  CallLog after;
  pool.parallelFor(0, 4096, [&](std::int32_t lo, std::int32_t hi) { after.add(lo, hi); });
  EXPECT_TRUE(coversExactly(after.ranges, 0, 4096));
}

TEST(WorkerPool, ForEachSpreadsAFewItemsAndRunsEachOnce) {
  deduv::WorkerPool pool(4);
  const int threads = pool.threadCount();
  // As many items as threads, each waiting until all have started: they only
  // all finish if every item got a thread of its own.
  {
    std::atomic<int> started{0};
    std::vector<int> runs(std::size_t(threads), 0);
    bool allMet = true;
    std::mutex m;
    pool.forEach(threads, [&](std::int32_t i) {
      started.fetch_add(1);
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (started.load() < threads && std::chrono::steady_clock::now() < until) std::this_thread::yield();
      std::lock_guard<std::mutex> lock(m);
      allMet = allMet && started.load() == threads;
      ++runs[std::size_t(i)];
    });
    EXPECT_TRUE(allMet);
    EXPECT_EQ(runs, std::vector<int>(std::size_t(threads), 1));
  }
  // Counts around the chunk count: every item once.
  for (const int count : {0, 1, 2, 17, threads * int(deduv::WorkerPool::kChunkShare) + 3, 1000}) {
    std::vector<std::atomic<int>> runs(std::size_t(std::max(count, 1)));
    pool.forEach(count, [&](std::int32_t i) { runs[std::size_t(i)].fetch_add(1); });
    for (int i = 0; i < count; ++i) ASSERT_EQ(runs[std::size_t(i)].load(), 1) << count << " items, item " << i;
  }
  // From inside a job: in order on the calling thread.
  pool.forEach(2, [&](std::int32_t) {
    std::vector<std::int32_t> order;
    std::set<std::thread::id> on;
    pool.forEach(5, [&](std::int32_t i) {
      order.push_back(i);
      on.insert(std::this_thread::get_id());
    });
    EXPECT_EQ(order, (std::vector<std::int32_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(on, std::set<std::thread::id>{std::this_thread::get_id()});
  });
  // A throwing item reaches the caller; the pool stays usable.
  EXPECT_THROW(pool.forEach(3, [](std::int32_t i) {
    if (i == 1) throw std::runtime_error("item");
  }),
               std::runtime_error);
  std::atomic<int> after{0};
  pool.forEach(3, [&](std::int32_t) { after.fetch_add(1); });
  EXPECT_EQ(after.load(), 3);
}

TEST(WorkerPool, ProcessPoolThreadCountChoice) {
  const std::pair<unsigned, int> cases[] = {{0u, 4}, {1u, 1}, {6u, 6}, {64u, 64}, {UINT_MAX, INT_MAX}};
  for (const auto& [hardware, threads] : cases)
    EXPECT_EQ(deduv::workerPoolThreadCount(hardware), threads) << "hardware " << hardware;
}

TEST(DiagHook, FormatsBoundedLinesOnlyWhenASinkIsSet) {
  takeDiag();
  deduv::diagf("dropped %d", 1);
  deduv::setDiagSink(collectDiag);
  deduv::diagf("tile %d of %s", 9, "grain");
  deduv::diagf("%s", std::string(5000, 'x').c_str());
  deduv::setDiagSink(nullptr);
  deduv::diagf("dropped %d", 2);
  const auto lines = takeDiag();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "tile 9 of grain");
  EXPECT_GT(lines[1].size(), 500u);
  EXPECT_LT(lines[1].size(), 5000u);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
