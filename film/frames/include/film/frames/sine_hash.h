#pragma once
// The sine hash the film's scattered marks, bursts and pieces share: a
// stable number in 0..1 from a seed, the same on every platform's libm that
// rounds sin correctly.
#include <cmath>

namespace sl {

inline double sineHash01(double u) {
  const double v = std::sin(12.9898 * u) * 43758.5453;
  return v - std::floor(v);
}

}  // namespace sl
