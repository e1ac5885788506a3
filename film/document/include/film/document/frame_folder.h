#pragma once
// A video layer's frames. Reading a film lists a frame folder and reads only
// each file's header; a frame's pixels are decoded when a render asks for it
// and kept in a small process-wide cache bounded in bytes, so a long clip
// costs a few frames of memory however many it has. Shared read-only: any
// thread may ask for any frame.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "film/document/picture_cache.h"
#include "film/vector/image_rgba.h"

namespace sl {

// What the frame cache may hold: eight frames at the long side of a frame
// (1280 x 1280 RGBA). Frames a render still holds live on outside it.
constexpr std::size_t kFrameCacheBytes = std::size_t(8) * 1280 * 1280 * 4;
// Decoded pixels in flight at once over all threads, before shrinking: one
// picture at the decoder's largest (64 M pixels) goes alone, frames of
// ordinary sizes decode side by side.
constexpr std::size_t kFrameDecodeBytes = std::size_t(256) << 20;

class FrameFolder {
 public:
  // Frames read from these files, in this order, when asked for.
  explicit FrameFolder(std::vector<std::string> paths);
  // Frames already in memory (a film made in code).
  explicit FrameFolder(ImageFrames pictures);

  std::size_t size() const;
  bool empty() const { return size() == 0; }
  // The file of frame i; empty for a frame held in memory.
  const std::string& path(std::size_t i) const;
  // Frame i (below size()) shrunk to kFrameLongSide: from the cache, else
  // decoded now. Null when its file can no longer be read or decoded (it was
  // removed or damaged after the listing); nothing is remembered then.
  std::shared_ptr<const ImageRGBA> frame(std::size_t i) const;

 private:
  std::vector<std::string> paths_;
  ImageFrames held_;
};

// The ".png", ".jpg" and ".jpeg" regular files of a folder in byte order of
// their paths (zero-padded numbers sort right), at most kMaxFolderFrames,
// without the ones whose header can't be read or promises more pixels than
// a picture may have. The first frame is decoded (it gives the layer its
// size and outline); frames before it that fail to decode are left out. Null
// when no frame is left or the folder can't be opened. A listing that breaks
// off part way throws std::filesystem::filesystem_error.
std::shared_ptr<const FrameFolder> scanImageFolder(const std::string& folder);

// Changes the frame cache's budget (evicting at once); returns the old one.
std::size_t setFrameCacheBudget(std::size_t bytes);
// Bytes of pixels the frame cache holds now.
std::size_t frameCacheBytes();

}  // namespace sl
