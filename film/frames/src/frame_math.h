#pragma once
// Scalar and plane steps several frame files share.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "deduv/maths.h"
#include "film/frames/layer_state.h"
#include "film/vector/geometry.h"

namespace sl::frame_helpers {

inline constexpr double kDegrees = 180 / std::numbers::pi;  // degrees in a radian

inline double fract(double x) { return x - std::floor(x); }
inline double smooth(double u) { return (3 - 2 * u) * u * u; }
inline double eased(double x) { return deduv::easeInOutCubic(clamp01(x)); }

inline V2 sub(V2 a, V2 b) { return {a.x - b.x, a.y - b.y}; }
inline double length(V2 v) { return std::hypot(v.x, v.y); }

// How much of [a0, a1] lies in [b0, b1].
inline double overlap(double a0, double a1, double b0, double b1) {
  return std::max(0.0, std::min(a1, b1) - std::max(a0, b0));
}

}  // namespace sl::frame_helpers
