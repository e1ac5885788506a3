// Film pictures through the shared stamped cache; see picture_cache.h.
#include "film/document/picture_cache.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/picture_codec.h"
#include "platform/stamped_cache.h"

namespace sl {

namespace {

using Picture = std::shared_ptr<const ImageRGBA>;

// Never destroyed: a render thread may still load while the process exits.
platform::StampedCache<Picture>& pictureCache() {
  static auto* c = new platform::StampedCache<Picture>(kPictureCacheBytes);
  return *c;
}

}  // namespace

ImageRGBA shrinkPicture(const std::uint8_t* rgba, int w, int h, int limit) {
  const double s = std::min(double(std::max(limit, 1)) / std::max(w, h), 1.0);
  const int W = std::max(1, int(std::lround(w * s)));
  const int H = std::max(1, int(std::lround(h * s)));
  ImageRGBA out;
  out.width = W;
  out.height = H;
  out.pixels.resize(std::size_t(W) * H * 4);
  for (int y = 0; y < H; ++y) {
    const std::int64_t y0 = std::int64_t(y) * h / H;
    const std::int64_t y1 = std::max(std::int64_t(y + 1) * h / H, y0 + 1);
    for (int x = 0; x < W; ++x) {
      const std::int64_t x0 = std::int64_t(x) * w / W;
      const std::int64_t x1 = std::max(std::int64_t(x + 1) * w / W, x0 + 1);
      double weight = 0, r = 0, g = 0, b = 0;
      for (std::int64_t sy = y0; sy < y1; ++sy) {
        const std::uint8_t* row = rgba + (std::size_t(sy) * w + std::size_t(x0)) * 4;
        for (std::int64_t sx = x0; sx < x1; ++sx, row += 4) {
          const double a = row[3] / 255.0;
          weight += a;
          r += row[0] * a;
          g += row[1] * a;
          b += row[2] * a;
        }
      }
      const double count = double((y1 - y0) * (x1 - x0));
      std::uint8_t* px = &out.pixels[(std::size_t(y) * W + x) * 4];
      px[3] = std::uint8_t(std::lround(weight * 255 / count));
      // A pixel that comes out clear has no colour, whatever its box held.
      if (weight > 1e-6 && px[3] > 0) {
        px[0] = std::uint8_t(std::min(r / weight, 255.0));
        px[1] = std::uint8_t(std::min(g / weight, 255.0));
        px[2] = std::uint8_t(std::min(b / weight, 255.0));
      }
    }
  }
  return out;
}

bool probePicture(const std::string& path, int& width, int& height) {
  codec::PictureInfo info;
  std::string error;
  if (!codec::probeFile(path, &info, &error) || info.width <= 0 || info.height <= 0 ||
      std::int64_t(info.width) * info.height > kMaxPictureFilePixels)
    return false;
  width = info.width;
  height = info.height;
  return true;
}

// Probed first, so a huge or broken file is refused before any pixel is read;
// only a regular file is opened (a pipe would block the reader).
std::shared_ptr<const ImageRGBA> decodePicture(const std::string& path, int limit) {
  int width = 0, height = 0;
  if (!platform::fileStamp(path).regular || !probePicture(path, width, height)) return nullptr;
  codec::DecodeOptions options;
  options.channels = 4;
  options.maxPixels = kMaxPictureFilePixels;
  codec::Decoded decoded;
  std::string error;
  if (!codec::decodeFile(path, options, &decoded, &error) || decoded.width <= 0 || decoded.height <= 0)
    return nullptr;
  return std::make_shared<const ImageRGBA>(shrinkPicture(decoded.pixels.data(), decoded.width, decoded.height, limit));
}

std::shared_ptr<const ImageRGBA> loadImageCached(const std::string& path, int limit) {
  const std::string key = path + "#" + std::to_string(limit);
  const platform::FileStamp stamp = platform::fileStamp(path);
  if (!stamp.regular) {
    pictureCache().erase(key);  // the file went
    return nullptr;
  }
  Picture picture;
  if (pictureCache().find(key, stamp, picture)) return picture;
  // Decoding runs unlocked: two threads missing on the same key both decode
  // and the later insertion stays.
  picture = decodePicture(path, limit);
  if (!picture) return nullptr;
  pictureCache().insert(key, stamp, picture, picture->pixels.size());
  return picture;
}

std::size_t setPictureCacheBudget(std::size_t bytes) { return pictureCache().setLimit(bytes); }
std::size_t pictureCacheBytes() { return pictureCache().bytes(); }

}  // namespace sl
