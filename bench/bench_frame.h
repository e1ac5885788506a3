#pragma once
// The 1080p float RGBA frame the benchmarks write, and a small integer hash
// for their synthetic inputs.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace bench {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr std::int64_t kFrameBytes = std::int64_t(kWidth) * kHeight * 4 * sizeof(float);

inline std::vector<float>& frame() {
  static std::vector<float> buffer(std::size_t(kWidth) * kHeight * 4, 0.0f);
  return buffer;
}

inline std::uint32_t mix(std::uint32_t h) {
  h ^= h >> 16;
  h *= 0x7FEB352Du;
  h ^= h >> 15;
  h *= 0x846CA68Bu;
  return h ^ (h >> 16);
}

}  // namespace bench
