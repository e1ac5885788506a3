#pragma once
// Pictures as films show them: decoded to 8-bit RGBA, shrunk to a long-side
// limit, shared through one process-wide cache. The cache answers while a
// file's size and nanosecond time stay, drops an entry whose file changed or
// went, and holds at most a byte budget of pictures, least recently used
// out. Any thread may call these. Frame folders are in frame_folder.h.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "film/vector/image_rgba.h"

namespace sl {

// The cache's budget of decoded pixels: 32 pictures of 2048 x 2048.
// Pictures films still hold stay alive outside it.
constexpr std::size_t kPictureCacheBytes = std::size_t(512) << 20;
// Files whose header promises more pixels are refused before decoding.
constexpr std::int64_t kMaxPictureFilePixels = std::int64_t(64) << 20;
constexpr int kPictureLongSide = 2048;  // a layer's single picture
constexpr int kFrameLongSide = 1280;    // each frame of a folder
constexpr std::size_t kMaxFolderFrames = 600;

// A PNG or JPEG file shrunk so its long side is at most limit. Null when the
// file is missing, not a regular file, refused or undecodable (nothing is
// cached then). The same file and limit give the same object while the file
// stays as it was.
std::shared_ptr<const ImageRGBA> loadImageCached(const std::string& path, int limit);

// The size in a file's header, when it is one the decoder takes (at least
// 1 x 1, at most kMaxPictureFilePixels); no pixel is read. The caller makes
// sure path is a regular file.
bool probePicture(const std::string& path, int& width, int& height);
// As loadImageCached, decoded now and kept nowhere.
std::shared_ptr<const ImageRGBA> decodePicture(const std::string& path, int limit);

// The box-filtered copy of w x h straight RGBA pixels with its long side at
// most limit (the size kept when within it): colours weighted by alpha, and
// colour 0 wherever alpha comes out 0.
ImageRGBA shrinkPicture(const std::uint8_t* rgba, int w, int h, int limit);

// Changes the budget (evicting at once); returns the old one.
std::size_t setPictureCacheBudget(std::size_t bytes);
// Bytes of pixels the cache holds now.
std::size_t pictureCacheBytes();

}  // namespace sl
