#include "vellora_host/image_io.h"

#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

#include "platform/picture_codec.h"

namespace vh {

bool readImageFile(const std::string& path, Image& out, std::string& error) {
  codec::PictureInfo info;
  if (!codec::probeFile(path, &info, &error)) return false;
  codec::DecodeOptions options;
  options.channels = 4;
  options.sixteenBit = info.bitsPerChannel == 16;
  codec::Decoded data;
  if (!codec::decodeFile(path, options, &data, &error)) return false;
  const bool wide = data.bytesPerSample == 2;
  const int w = data.width, h = data.height;
  Image img;
  try {
    img = Image::make(w, h);
  } catch (const std::bad_alloc&) {
    error = "out of memory for a " + std::to_string(w) + "x" + std::to_string(h) + " picture";
    return false;
  }
  const float scale = wide ? 1.0f / 65535.0f : 1.0f / 255.0f;
  const auto* wideSamples = reinterpret_cast<const uint16_t*>(data.pixels.data());
  for (int y = 0; y < h; ++y) {
    const int fileRow = h - 1 - y;  // files store the top row first
    for (int x = 0; x < w; ++x) {
      const size_t s = (static_cast<size_t>(fileRow) * w + x) * 4;
      float px[4];
      for (int c = 0; c < 4; ++c) px[c] = (wide ? wideSamples[s + c] : data.pixels[s + c]) * scale;
      float* d = img.at(x, y);
      d[0] = px[0] * px[3];
      d[1] = px[1] * px[3];
      d[2] = px[2] * px[3];
      d[3] = px[3];
    }
  }
  out = std::move(img);
  return true;
}

namespace {
unsigned char toByte(float v) {
  if (!(v > 0.0f)) return 0;  // also NaN
  if (v >= 1.0f) return 255;
  return static_cast<unsigned char>(std::lround(v * 255.0f));
}
}  // namespace

bool writePng(const std::string& path, const Image& image, std::string& error) {
  if (image.empty()) {
    error = "the image is empty";
    return false;
  }
  int w = image.width(), h = image.height();
  std::vector<unsigned char> bytes(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const float* s = image.at(image.bounds.x1 + x, image.bounds.y1 + y);
      unsigned char* d = &bytes[(static_cast<size_t>(h - 1 - y) * w + x) * 4];
      float a = image.alpha == Alpha::Opaque ? 1.0f : s[3];
      float k = (image.alpha == Alpha::Premultiplied && a > 0.0f) ? 1.0f / a : 1.0f;
      if (image.alpha == Alpha::Premultiplied && !(a > 0.0f)) k = 0.0f;
      for (int c = 0; c < 3; ++c) d[c] = toByte(s[c] * k);
      d[3] = toByte(a);
    }
  }
  return codec::writePngFile(path, bytes.data(), w, h, 4, 8, &error);
}

}  // namespace vh
