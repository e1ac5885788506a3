#pragma once
// Constants the sound sources share (and, built in batches, would otherwise
// each define again in one translation unit).
#include <numbers>

namespace sl {

inline constexpr double kPi = std::numbers::pi;
inline constexpr double kTwoPi = 2 * std::numbers::pi;

}  // namespace sl
