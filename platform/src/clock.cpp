#include "platform/clock.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {
namespace {

struct ClockHolder {
    std::function<int64_t()> fn;
};

// nullptr = the real clock; the fast path is one acquire load.
std::atomic<const ClockHolder*> g_clock{nullptr};

std::mutex& holdersMutex() {
    static std::mutex m;
    return m;
}

// Holders are never freed: a reader may still be calling a replaced clock.
// Reachable through this never-destroyed list, so leak checkers stay quiet.
std::vector<std::unique_ptr<ClockHolder>>& holders() {
    static auto* list = new std::vector<std::unique_ptr<ClockHolder>>();
    return *list;
}

int64_t realSteadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

int64_t steadyNowNs() {
    const ClockHolder* h = g_clock.load(std::memory_order_acquire);
    return h ? h->fn() : realSteadyNs();
}

void setSteadyClockForTesting(std::function<int64_t()> clock) {
    if (!clock) {
        g_clock.store(nullptr, std::memory_order_release);
        return;
    }
    std::lock_guard<std::mutex> lock(holdersMutex());
    auto holder = std::make_unique<ClockHolder>();
    holder->fn = std::move(clock);
    g_clock.store(holder.get(), std::memory_order_release);
    holders().push_back(std::move(holder));
}

}  // namespace platform
