// The process-wide picture file loader. Files come from users' projects, so
// their size is read before decoding and the cache is bounded by bytes.
#include "deduv/picture.h"
#include "platform/picture_codec.h"
#include "platform/stamped_cache.h"

namespace deduv {

namespace {

PicturePtr decodeFile(const std::string& path, std::string& error, bool outline) {
  codec::DecodeOptions options;
  options.channels = 4;
  options.maxPixels = kMaxPicturePixels;
  codec::Decoded rgba;
  if (!codec::decodeFile(path, options, &rgba, &error)) return nullptr;
  return pictureFromRgba8(rgba.pixels.data(), rgba.width, rgba.height, path, outline);
}

// The file at path as its stamp found it; null with error set on failure.
PicturePtr readFile(const std::string& path, const platform::FileStamp& stamp, std::string& error, bool outline) {
  if (!stamp.exists) {
    error = "file not found";
    return nullptr;
  }
  return decodeFile(path, error, outline);
}

// Keyed by path; a failure is kept with its message until the file changes.
// Never destroyed: pictures must not be released during process exit, when
// the device side may already be gone.
platform::StampedCache<PicturePtr>& fileCache() {
  static auto* cache = new platform::StampedCache<PicturePtr>(kPictureCacheBytes);
  return *cache;
}

}  // namespace

PicturePtr loadPicture(const std::string& path, std::string* error) {
  if (path.empty()) return nullptr;
  const platform::FileStamp stamp = platform::fileStamp(path);
  PicturePtr pic;
  std::string why;
  if (fileCache().find(path, stamp, pic, &why)) {
    if (error) *error = why;
    return pic;
  }
  // Decoding runs unlocked; when two threads load the same new file, the later
  // insertion wins.
  pic = readFile(path, stamp, why, true);
  if (error) *error = why;
  const std::size_t bytes = pic ? pic->pixels.size() : 0;
  fileCache().insert(path, stamp, pic, bytes, why);
  return pic;
}

PicturePtr loadTexturePicture(const std::string& path, std::string* error) {
  if (path.empty()) return nullptr;
  std::string why;
  PicturePtr pic = readFile(path, platform::fileStamp(path), why, false);
  if (error) *error = why;
  return pic;
}

size_t setPictureCacheLimit(size_t bytes) { return fileCache().setLimit(bytes); }

}  // namespace deduv
