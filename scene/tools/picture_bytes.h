#pragma once
// The tool's one conversion of a 0..1 channel to a picture byte.
#include <algorithm>
#include <cstdint>

namespace vellora_scene_tool {

inline uint8_t toByte(double v) { return uint8_t(std::clamp(v, 0.0, 1.0) * 255.0 + 0.5); }

}  // namespace vellora_scene_tool
