// Film pictures and frame folders through the shared stamped cache; see
// picture_cache.h.
#include "film/document/picture_cache.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "film/document/film_folder.h"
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

// Probed first, so a huge or broken file is refused before any pixel is read.
bool decode(const std::string& path, codec::Decoded& out) {
  codec::PictureInfo info;
  std::string error;
  if (!codec::probeFile(path, &info, &error) || info.width <= 0 || info.height <= 0 ||
      std::int64_t(info.width) * info.height > kMaxPictureFilePixels)
    return false;
  codec::DecodeOptions options;
  options.channels = 4;
  options.maxPixels = kMaxPictureFilePixels;
  return codec::decodeFile(path, options, &out, &error) && out.width > 0 && out.height > 0;
}

bool isFrameName(const std::filesystem::path& file) {
  std::string ext = file.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return ext == ".png" || ext == ".jpg" || ext == ".jpeg";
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
  codec::Decoded decoded;
  if (!decode(path, decoded)) return nullptr;
  picture = std::make_shared<const ImageRGBA>(shrinkPicture(decoded.pixels.data(), decoded.width, decoded.height, limit));
  pictureCache().insert(key, stamp, picture, picture->pixels.size());
  return picture;
}

std::shared_ptr<const ImageFrames> scanImageFolder(const std::string& folder) {
  namespace fs = std::filesystem;
  std::vector<std::string> paths;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return nullptr;
  // Only stat is asked of each entry (links followed): a pipe or a device
  // is never opened, so the listing can't block on one.
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::error_code typeEc;
    if (!it->is_regular_file(typeEc) || !isFrameName(it->path())) continue;
    // A frame that is a link out of its folder is not the film's to show.
    std::string resolved;
    if (it->is_symlink(typeEc) &&
        placeInFilmFolder(folder, it->path().filename().string(), resolved) != FolderPlace::inside)
      continue;
    paths.push_back(it->path().string());
  }
  if (ec) throw fs::filesystem_error("can't list the folder", fs::path(folder), ec);
  std::sort(paths.begin(), paths.end());
  if (paths.size() > kMaxFolderFrames) paths.resize(kMaxFolderFrames);
  auto frames = std::make_shared<ImageFrames>();
  for (const std::string& path : paths)
    if (Picture p = loadImageCached(path, kFrameLongSide)) frames->push_back(std::move(p));
  if (frames->empty()) return nullptr;
  return frames;
}

std::size_t setPictureCacheBudget(std::size_t bytes) { return pictureCache().setLimit(bytes); }
std::size_t pictureCacheBytes() { return pictureCache().bytes(); }

}  // namespace sl
