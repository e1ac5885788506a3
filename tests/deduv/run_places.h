// Where the reached pixels of a list of n lie in a scene run: the layouts
// the lane tests walk, so every gather and block path is taken.
#pragma once

#include <algorithm>
#include <cstdint>

#include "scene_rows.h"

namespace run_places {

enum class Places { kBlock, kLateBlock, kGap, kSpread, kBackwards };

inline const char* placesName(Places p) {
  switch (p) {
    case Places::kBlock: return "block";
    case Places::kLateBlock: return "late block";
    case Places::kGap: return "gap";
    case Places::kSpread: return "spread";
    default: return "backwards";
  }
}

// The number of places of a list of n that fit the run, and place q.
inline int32_t placesFitting(Places p, int32_t n) {
  using deduv::rows::kRun;
  switch (p) {
    case Places::kLateBlock: return std::min(n, kRun - 5);
    case Places::kGap: return std::min(n, kRun - 1);
    case Places::kSpread: return std::min(n, kRun / 3);
    default: return n;
  }
}
inline int32_t placeOf(Places p, int32_t q, int32_t n) {
  switch (p) {
    case Places::kBlock: return q;
    case Places::kLateBlock: return q + 5;
    case Places::kGap: return q < n / 2 ? q : q + 1;
    case Places::kSpread: return 3 * q;
    default: return n - 1 - q;
  }
}

}  // namespace run_places
