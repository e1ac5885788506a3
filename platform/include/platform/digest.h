#pragma once
// SHA-256 of bytes, for telling a file a command wrote from anyone else's by
// its content: a copy, a checkout or a touch keeps it, any edit changes it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

class Sha256 {
 public:
  Sha256();
  void add(const void* data, std::size_t size);
  void add(std::string_view bytes) { add(bytes.data(), bytes.size()); }
  // The digest of everything added; the object is spent afterwards.
  std::array<std::uint8_t, 32> finish();
  // finish() as 64 lower-case hex digits.
  std::string hex();

 private:
  void blocks(const std::uint8_t* p, std::size_t count);
  std::uint32_t h_[8];
  std::uint8_t buffer_[64];
  std::size_t held_ = 0;
  std::uint64_t length_ = 0;
};

// The digest of bytes as 64 lower-case hex digits.
std::string sha256Hex(std::string_view bytes);

}  // namespace platform
