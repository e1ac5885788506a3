#include "vellora_host/image_io.h"

#include <stb_image.h>
#include <stb_image_write.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace vh {

bool readImageFile(const std::string& path, Image& out, std::string& error) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    error = std::strerror(errno);
    return false;
  }
  int w = 0, h = 0, n = 0;
  bool wide = stbi_is_16_bit_from_file(f);
  std::fseek(f, 0, SEEK_SET);
  void* data = wide ? static_cast<void*>(stbi_load_from_file_16(f, &w, &h, &n, 4))
                    : static_cast<void*>(stbi_load_from_file(f, &w, &h, &n, 4));
  std::fclose(f);
  if (!data) {
    const char* why = stbi_failure_reason();
    error = std::string("not a readable PNG or JPEG (") + (why ? why : "unknown") + ")";
    return false;
  }
  Image img = Image::make(w, h);
  float scale = wide ? 1.0f / 65535.0f : 1.0f / 255.0f;
  for (int y = 0; y < h; ++y) {
    int fileRow = h - 1 - y;  // files store the top row first
    for (int x = 0; x < w; ++x) {
      size_t s = (static_cast<size_t>(fileRow) * w + x) * 4;
      float px[4];
      for (int c = 0; c < 4; ++c)
        px[c] = wide ? static_cast<const unsigned short*>(data)[s + c] * scale
                     : static_cast<const unsigned char*>(data)[s + c] * scale;
      float* d = img.at(x, y);
      d[0] = px[0] * px[3];
      d[1] = px[1] * px[3];
      d[2] = px[2] * px[3];
      d[3] = px[3];
    }
  }
  stbi_image_free(data);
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
  std::string tmp = path + ".tmp" + std::to_string(::getpid());
  if (!stbi_write_png(tmp.c_str(), w, h, 4, bytes.data(), w * 4)) {
    std::remove(tmp.c_str());
    error = "cannot write " + tmp;
    return false;
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    error = std::string("cannot rename to ") + path + ": " + std::strerror(errno);
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}

}  // namespace vh
