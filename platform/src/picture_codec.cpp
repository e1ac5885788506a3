// Picture codec over stb_image: the size is probed from the header first.
#include "platform/picture_codec.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include <stb_image.h>

namespace codec {

namespace {

std::string failure() {
  const char* why = stbi_failure_reason();
  return std::string("can't read picture: ") + (why && *why ? why : "?");
}

bool readAll(const std::string& path, std::vector<uint8_t>* bytes, std::string* error) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!f) {
    *error = "can't open " + path;
    return false;
  }
  std::fseek(f.get(), 0, SEEK_END);
  long n = std::ftell(f.get());
  std::fseek(f.get(), 0, SEEK_SET);
  // A picture file above 1 GiB is refused before it is read.
  if (n < 0 || n > (1L << 30)) {
    *error = "can't read picture: file too large";
    return false;
  }
  bytes->resize(size_t(n));
  if (n > 0 && std::fread(bytes->data(), 1, size_t(n), f.get()) != size_t(n)) {
    *error = "can't read picture: short read";
    return false;
  }
  return true;
}

bool isPng(const uint8_t* d, size_t n) {
  static const uint8_t sig[8] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
  return n >= 8 && std::memcmp(d, sig, 8) == 0;
}
bool isJpeg(const uint8_t* d, size_t n) { return n >= 3 && d[0] == 0xff && d[1] == 0xd8 && d[2] == 0xff; }

}  // namespace

std::string tooLargeText(int width, int height) {
  return "picture too large: " + std::to_string(width) + "x" + std::to_string(height);
}

bool probeMemory(const uint8_t* data, size_t size, PictureInfo* info, std::string* error) {
  *info = {};
  if (!isPng(data, size) && !isJpeg(data, size)) {
    *error = "not a PNG or JPEG file";
    return false;
  }
  int w = 0, h = 0, c = 0;
  if (size > size_t(INT32_MAX) || !stbi_info_from_memory(data, int(size), &w, &h, &c)) {
    *error = failure();
    return false;
  }
  info->width = w;
  info->height = h;
  info->channels = c;
  info->bitsPerChannel = stbi_is_16_bit_from_memory(data, int(size)) ? 16 : 8;
  return true;
}

bool probeFile(const std::string& path, PictureInfo* info, std::string* error) {
  std::vector<uint8_t> bytes;
  if (!readAll(path, &bytes, error)) return false;
  return probeMemory(bytes.data(), bytes.size(), info, error);
}

bool decodeMemory(const uint8_t* data, size_t size, const DecodeOptions& options, Decoded* out,
                  std::string* error) {
  *out = {};
  PictureInfo info;
  if (!probeMemory(data, size, &info, error)) return false;
  if (options.accept == Accept::PngOnly && !isPng(data, size)) {
    *error = "not a PNG file";
    return false;
  }
  if (options.channels < 1 || options.channels > 4) {
    *error = "can't read picture: bad channel count";
    return false;
  }
  if (info.width <= 0 || info.height <= 0 || int64_t(info.width) * info.height > options.maxPixels) {
    *error = tooLargeText(info.width, info.height);
    return false;
  }
  int w = 0, h = 0, c = 0;
  size_t sample = options.sixteenBit ? 2 : 1;
  void* px = options.sixteenBit ? static_cast<void*>(stbi_load_16_from_memory(data, int(size), &w, &h, &c, options.channels))
                                : static_cast<void*>(stbi_load_from_memory(data, int(size), &w, &h, &c, options.channels));
  if (!px) {
    *error = failure();
    return false;
  }
  std::unique_ptr<void, void (*)(void*)> hold(px, &stbi_image_free);
  if (w != info.width || h != info.height) {
    *error = "can't read picture: size changed while reading";
    return false;
  }
  out->width = w;
  out->height = h;
  out->channels = options.channels;
  out->bytesPerSample = int(sample);
  size_t bytes = size_t(w) * size_t(h) * size_t(options.channels) * sample;
  const uint8_t* p = static_cast<const uint8_t*>(px);
  out->pixels.assign(p, p + bytes);
  return true;
}

bool decodeFile(const std::string& path, const DecodeOptions& options, Decoded* out, std::string* error) {
  *out = {};
  std::vector<uint8_t> bytes;
  if (!readAll(path, &bytes, error)) return false;
  return decodeMemory(bytes.data(), bytes.size(), options, out, error);
}

}  // namespace codec
