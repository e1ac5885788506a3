#pragma once
// The 32-bit FNV-1a hash the painters seed placements and boil with; each
// byte is taken as a signed char widened to 32 bits, so names outside ASCII
// hash as the rest of the film engine hashes them.
#include <cstdint>
#include <string_view>

namespace sl {

inline std::uint32_t paintHash(std::string_view text) {
  std::uint32_t h = 2166136261u;
  for (char c : text) {
    h ^= std::uint32_t(std::int32_t(static_cast<signed char>(c)));
    h *= 16777619u;
  }
  return h;
}

}  // namespace sl
