#pragma once
// Monotonic clock that tests can replace.

#include <cstdint>
#include <functional>

namespace platform {

// Nanoseconds of a steady clock (or of the clock installed for testing).
// Cheap and safe to call from any thread.
int64_t steadyNowNs();

// Installs a replacement clock; nullptr restores the real one. Meant for
// tests: every installed function is kept alive until the process exits,
// so a render thread still inside the previous one is never left dangling.
void setSteadyClockForTesting(std::function<int64_t()> clock);

}  // namespace platform
