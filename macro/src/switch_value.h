#pragma once
// How the text card's code reads a switch tool's value: the case it picks.
#include <cmath>
#include <cstdint>

namespace macro {

// A switch value truncated towards zero; out-of-range values never match a case.
inline int32_t truncSwitch(double v) {
  if (!std::isfinite(v) || v <= -2e9 || v >= 2e9) return INT32_MIN;
  return int32_t(v);
}

}  // namespace macro
