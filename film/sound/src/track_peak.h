#pragma once
// The loudest sample of a stretch, for the ceiling and the cue sheet's levels.
#include <algorithm>
#include <cmath>
#include <cstddef>

namespace sl {

// The running maximum of |v[i]| from p, NaN passed over as std::max passes
// it: kept in eight lanes the compiler can work side by side, which gives
// the same maximum as one running from the first value to the last.
inline float peakOfSamples(float p, const float* v, std::size_t n) {
  float lane[8];
  std::fill_n(lane, 8, p);
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8)
    for (std::size_t j = 0; j < 8; ++j) lane[j] = std::max(lane[j], std::fabs(v[i + j]));
  for (; i < n; ++i) lane[0] = std::max(lane[0], std::fabs(v[i]));
  for (float l : lane) p = std::max(p, l);
  return p;
}

}  // namespace sl
