#pragma once
// Pi, a degree in radians and the cubic ease that the bakes and the motions
// share, so each file of a unity batch does not bring its own copy.
namespace deduv {

inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kDeg = kPi / 180;

// 3x^2 - 2x^3, the smoothstep of x in [0, 1].
inline double smoothCubic(double x) { return x * x * (3.0 - 2.0 * x); }

}  // namespace deduv
