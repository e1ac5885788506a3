// The picture codec on any bytes: the probe, then a decode in the way the
// first byte picks (channels, 16-bit, PNG only). Whatever it answers must be
// consistent with itself.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/picture_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t how = data[0];
  ++data;
  --size;

  codec::PictureInfo info;
  std::string error;
  const bool probed = codec::probeMemory(data, size, &info, &error);
  if (probed && (info.width <= 0 || info.height <= 0 || info.channels < 1 || info.channels > 4)) std::abort();
  if (!probed && error.empty()) std::abort();

  codec::DecodeOptions options;
  options.channels = 1 + (how & 3);
  options.sixteenBit = (how & 4) != 0;
  options.accept = (how & 8) ? codec::Accept::PngOnly : codec::Accept::PngOrJpeg;
  options.maxPixels = 1 << 22;  // big enough for any seed, small enough to stay quick
  codec::Decoded out;
  if (codec::decodeMemory(data, size, options, &out, &error)) {
    if (!probed || out.width != info.width || out.height != info.height || !error.empty()) std::abort();
    const size_t expected = size_t(out.width) * size_t(out.height) * size_t(options.channels) *
                            size_t(out.bytesPerSample);
    if (out.pixels.size() != expected) std::abort();
  } else if (error.empty() || !out.pixels.empty()) {
    std::abort();
  }
  return 0;
}
