// The banded PNG reader on any bytes: whatever it takes must be a picture
// the ordinary decode (the same file without its band table) reads to the
// same pixels.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/picture_codec.h"
#include "platform/png_bands.h"

namespace {

// The file with its "vlBD" chunk left out: an ordinary PNG to spng.
std::vector<uint8_t> withoutBandTable(const uint8_t* data, size_t size) {
  std::vector<uint8_t> out(data, data + 8);
  for (size_t at = 8; size - at >= 12;) {
    const uint32_t n = uint32_t(data[at]) << 24 | uint32_t(data[at + 1]) << 16 | uint32_t(data[at + 2]) << 8 |
                       data[at + 3];
    if (size - at - 12 < n) break;
    if (std::memcmp(data + at + 4, "vlBD", 4) != 0) out.insert(out.end(), data + at, data + at + 12 + n);
    at += 12 + size_t(n);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  codec::DecodeOptions options;
  options.channels = (data[0] & 1) ? 4 : 1 + 2 * ((data[0] >> 1) & 1);
  options.maxPixels = 1 << 20;
  ++data;
  --size;
  codec::Decoded banded;
  if (!codec::decodePngBands(data, size, options, &banded)) return 0;
  const std::vector<uint8_t> plain = withoutBandTable(data, size);
  codec::Decoded ordinary;
  std::string error;
  if (!codec::decodeMemory(plain.data(), plain.size(), options, &ordinary, &error)) std::abort();
  if (banded.width != ordinary.width || banded.height != ordinary.height || banded.pixels != ordinary.pixels)
    std::abort();
  return 0;
}
