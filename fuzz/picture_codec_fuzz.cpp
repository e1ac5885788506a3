// The picture codec on any bytes: the probe, then a decode in the way the
// first byte picks (channels, 16-bit, PNG only). Whatever it answers must be
// consistent with itself. The same bytes are then read as a file, which the
// codec reads no further than the picture needs (a large PNG, and every
// JPEG, streamed from the file): it must answer as it did from memory. With
// the first byte's fifth bit the file gets 2 MB of nothing after the bytes,
// in memory and on disk alike, so that a small PNG streams too.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_folder.h"
#include "platform/picture_codec.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t how = data[0];
  ++data;
  --size;
  // A hole after the picture: nothing a decoder reads past its end.
  std::vector<uint8_t> padded;
  if (how & 16) {
    padded.assign(data, data + size);
    padded.resize(size + (size_t(2) << 20));
    data = padded.data();
    size = padded.size();
  }

  codec::PictureInfo info;
  std::string error;
  const bool probed = codec::probeMemory(data, size, &info, &error);
  check(!probed || (info.width > 0 && info.height > 0 && info.channels >= 1 && info.channels <= 4));
  check(probed || !error.empty());

  codec::DecodeOptions options;
  options.channels = 1 + (how & 3);
  options.sixteenBit = (how & 4) != 0;
  options.accept = (how & 8) ? codec::Accept::PngOnly : codec::Accept::PngOrJpeg;
  options.maxPixels = 1 << 22;  // big enough for any seed, small enough to stay quick
  codec::Decoded out;
  const bool decoded = codec::decodeMemory(data, size, options, &out, &error);
  if (decoded) {
    check(probed && out.width == info.width && out.height == info.height && error.empty());
    const size_t expected = size_t(out.width) * size_t(out.height) * size_t(options.channels) *
                            size_t(out.bytesPerSample);
    check(out.pixels.size() == expected);
  } else {
    check(!error.empty() && out.pixels.empty());
  }

  // The file: written up to the hole, which truncate leaves unwritten.
  const size_t written = (how & 16) ? size - (size_t(2) << 20) : size;
  const std::string path = vellora_fuzz::writeFuzzFile(
      "picture", std::string_view(reinterpret_cast<const char*>(data), written));
  check(::truncate(path.c_str(), off_t(size)) == 0);
  codec::PictureInfo fileInfo;
  std::string fileError;
  const bool fileProbed = codec::probeFile(path, &fileInfo, &fileError);
  check(fileProbed == probed);
  check(!probed || (fileInfo.width == info.width && fileInfo.height == info.height &&
                    fileInfo.channels == info.channels && fileInfo.bitsPerChannel == info.bitsPerChannel));
  codec::Decoded fromFile;
  const bool fileDecoded = codec::decodeFile(path, options, &fromFile, &fileError);
  check(fileDecoded == decoded);
  check(!decoded || (fromFile.width == out.width && fromFile.height == out.height && fromFile.pixels == out.pixels));
  check(fileDecoded || (!fileError.empty() && fromFile.pixels.empty()));
  return 0;
}
