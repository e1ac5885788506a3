#pragma once
// The one picture codec of the project: every reader of a PNG or JPEG file,
// user's or bundled, goes through here. Sizes are read from the header and
// checked against the caller's limit before any pixel is decoded. Failures
// leave the output empty and say what failed in `error`.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace codec {

enum class Accept { PngOrJpeg, PngOnly };

struct PictureInfo {
  int width = 0;
  int height = 0;
  int channels = 0;       // as stored in the file: 1 grey, 2 grey+alpha, 3 RGB, 4 RGBA
  int bitsPerChannel = 8; // 8, or 16 for 16-bit PNGs
};

struct DecodeOptions {
  int channels = 4;                        // channels wanted in the result: 1..4
  bool sixteenBit = false;                 // 16-bit samples (native endian uint16) instead of 8-bit
  int64_t maxPixels = 64LL * 1024 * 1024;  // width × height above this is refused
  Accept accept = Accept::PngOrJpeg;
};

struct Decoded {
  int width = 0;
  int height = 0;
  int channels = 0;        // as asked
  int bytesPerSample = 1;  // 1, or 2 when sixteenBit
  std::vector<uint8_t> pixels;  // top row first, rows packed
};

// Header-only size probe: reads no pixel data. Files are told by their
// first bytes; nothing past the header is read, and nothing past the size
// the file had when opened (a /proc file reads as empty: no picture).
bool probeFile(const std::string& path, PictureInfo* info, std::string* error);
bool probeMemory(const uint8_t* data, size_t size, PictureInfo* info, std::string* error);

// Errors: "not a PNG or JPEG file" ("not a PNG file" under PngOnly),
// "damaged PNG: <reason>", "damaged JPEG: <reason>", "picture too large: WxH",
// or "can't open <path>: <reason>". A JPEG cut short, or with corrupt data the
// decoder can step over, still decodes whole (the lost rows grey), as viewers
// show it; a PNG must be intact to the end. decodeFile reads no more of a
// file than its picture needs: a non-picture is refused on its first bytes,
// a picture too large on its header, and a file larger than its pixels
// could take is streamed, never held whole.
bool decodeFile(const std::string& path, const DecodeOptions& options, Decoded* out, std::string* error);
bool decodeMemory(const uint8_t* data, size_t size, const DecodeOptions& options, Decoded* out,
                  std::string* error);

// "picture too large: WxH"
std::string tooLargeText(int width, int height);

// PNG writing. Level 1 (zlib's fastest) suits big generated pictures; the
// same pixels always give the same bytes.
constexpr int kFastPngLevel = 1;
// pixels: top row first, rows packed; 16-bit samples native endian.
// channels: 1 grey, 2 grey + alpha, 3 RGB, 4 RGBA; bitsPerChannel 8 or 16.
bool encodePng(const void* pixels, int width, int height, int channels, int bitsPerChannel, int level,
               std::vector<uint8_t>* out, std::string* error);
// Encodes and writes through a temporary name, so no reader sees half a file.
bool writePngFile(const std::string& path, const void* pixels, int width, int height, int channels,
                  int bitsPerChannel, std::string* error, int level = kFastPngLevel);
// writePngFile for a name the command chose itself (pose-0001.png): the file
// carries the record that command wrote it (platform/written_by.h).
bool writeOwnPngFile(std::string_view command, const std::string& path, const void* pixels, int width, int height,
                     int channels, int bitsPerChannel, std::string* error, int level = kFastPngLevel);

}  // namespace codec
