#pragma once
// The bytes of a PNG's frame: its signature, big-endian lengths and a chunk
// with its checksum. Shared by the band codec and the written-by record.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::png {

inline constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};

inline std::uint32_t readU32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

inline void putU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  const std::uint8_t b[4] = {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)};
  out.insert(out.end(), b, b + 4);
}

// Length, type, data and the checksum of type and data, after out's end.
inline void putChunk(std::vector<std::uint8_t>& out, const char type[4], const std::uint8_t* data, std::size_t n) {
  putU32(out, std::uint32_t(n));
  const std::size_t at = out.size();
  out.insert(out.end(), type, type + 4);
  if (n) out.insert(out.end(), data, data + n);
  putU32(out, std::uint32_t(crc32_z(0, out.data() + at, n + 4)));
}

}  // namespace platform::png
