#include "platform/clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace { namespace VELLORA_TEST_FILE {

namespace {

int64_t realNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

TEST(SteadyClock, FollowsTheSteadyClock) {
    const int64_t before = realNs();
    const int64_t a = platform::steadyNowNs();
    const int64_t b = platform::steadyNowNs();
    const int64_t after = realNs();
    EXPECT_LE(before, a);
    EXPECT_LE(a, b);
    EXPECT_LE(b, after);
}

TEST(SteadyClock, TestClockReplacesAndNullptrRestores) {
    int64_t fake = 1000;
    platform::setSteadyClockForTesting([&] { return fake; });
    EXPECT_EQ(platform::steadyNowNs(), 1000);
    fake = 5'000'000'000;
    EXPECT_EQ(platform::steadyNowNs(), 5'000'000'000);

    platform::setSteadyClockForTesting(nullptr);
    const int64_t before = realNs();
    const int64_t now = platform::steadyNowNs();
    EXPECT_LE(before, now);
    EXPECT_LE(now, realNs());
}

TEST(SteadyClock, ReadersSeeWholeClocksWhileTheyAreSwapped) {
    // Each installed clock returns a distinct constant below 100; the real clock
    // is far above. Readers must only ever see one of those.
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&] {
            while (!stop.load(std::memory_order_relaxed)) {
                const int64_t v = platform::steadyNowNs();
                if (v < 0 || (v >= 100 && v < 1'000'000)) bad.fetch_add(1);
            }
        });
    }
    for (int i = 0; i < 200; ++i) {
        const int64_t value = i % 100;
        platform::setSteadyClockForTesting([value] { return value; });
        if (i % 7 == 0) platform::setSteadyClockForTesting(nullptr);
    }
    stop = true;
    for (auto& r : readers) r.join();
    platform::setSteadyClockForTesting(nullptr);
    EXPECT_EQ(bad.load(), 0);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
