#pragma once
// Small helpers the text macro's files share: one copy each, since a unity
// batch puts several of these files in one translation unit.
#include <chrono>
#include <cmath>

namespace macro {

inline constexpr double kPi = 3.14159265358979323846;

// Rounds halves away from zero, as the macro's Lua round does.
inline double roundHalfAway(double v) { return v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5); }

// Milliseconds from t to now, for the timing lines of the trace.
inline double msSince(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

}  // namespace macro
