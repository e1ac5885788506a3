#pragma once
// forRows: splits rows into fixed chunks, so the result never depends on the
// number of threads or on timing.

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace resgen {

// Threads forRows may use on the calling thread (0 set = all cores).
unsigned workerThreads();
void setWorkerThreads(unsigned n);

template <class Fn>
void forRows(int rows, Fn&& fn) {
    const unsigned n = std::min<unsigned>(workerThreads(), static_cast<unsigned>(std::max(1, rows / 16)));
    if (n <= 1) {
        for (int y = 0; y < rows; ++y) fn(y);
        return;
    }
    std::atomic<int> next{0};
    auto work = [&] {
        for (;;) {
            const int start = next.fetch_add(16);
            if (start >= rows) return;
            const int end = std::min(rows, start + 16);
            for (int y = start; y < end; ++y) fn(y);
        }
    };
    std::vector<std::thread> pool;
    for (unsigned i = 1; i < n; ++i) pool.emplace_back(work);
    work();
    for (auto& t : pool) t.join();
}

}  // namespace resgen
