// Mirrored pictures, the chamfer distance transform, and the buffer and
// picture steps every card picture shares.
#include <algorithm>
#include <cstring>

#include "card_picture_steps.h"
#include "deduv/worker_pool.h"
#include "shared_helpers.h"

namespace deduv {
// One cache for the whole process, made on first use and keyed by the id of the unmirrored
// picture.
CardCache<std::uint64_t, PicturePtr>& mirroredCache() {
  static CardCache<std::uint64_t, PicturePtr> cache;
  return cache;
}

// Gives a left-to-right mirror image, made once and then shared. The lock is held while the copy
// is made, so two threads asking for the same picture get the same copy.
PicturePtr mirroredPicture(const PicturePtr& picture) {
  if (!picture) return nullptr;
  auto& cache = mirroredCache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  const uint64_t serial = uint64_t(picture->id);
  if (const auto it = cache.entries.find(serial); it != cache.entries.end()) return it->second;
  // Everything goes at once rather than the oldest entry; pictures already handed out live on
  // through their shared pointers.
  if (cache.entries.size() > kMirroredPictureLimit) cache.entries.clear();

  const Picture& src = *picture;
  auto copy = std::make_shared<Picture>();
  copy->width = src.width;
  copy->height = src.height;
  copy->stride = src.stride;
  copy->isFloat = src.isFloat;
  copy->layoutWidth = src.layoutWidth;
  copy->layoutHeight = src.layoutHeight;
  // The bounds swap as well as flip, to keep the left one first: 0.1 to 0.7 becomes 0.3 to 0.9.
  copy->contentU0 = 1 - src.contentU1;
  copy->contentU1 = 1 - src.contentU0;
  copy->contentV0 = src.contentV0;
  copy->contentV1 = src.contentV1;
  copy->source = src.source;
  // Strides count bytes for 8-bit pictures and floats for float ones.
  const std::size_t pixelBytes = src.isFloat ? 16 : 4;
  // Brings both kinds to bytes: a float stride of 400 is a row of 1600 bytes.
  const std::size_t rowBytes = src.isFloat ? std::size_t(src.stride) * 4 : std::size_t(src.stride);
  const auto* from = static_cast<const uint8_t*>(src.data());
  // Without readable pixels, or with rows too short for the width, the copy keeps its sizes but
  // has no pixels.
  if (from && src.width > 0 && src.height > 0 && rowBytes >= std::size_t(src.width) * pixelBytes) {
    // The source's stride is kept, so any padding at the end of a row stays zero.
    copy->pixels.assign(rowBytes * std::size_t(src.height), 0);
    for (int y = 0; y < src.height; ++y) {
      const uint8_t* in = from + std::size_t(y) * rowBytes;
      uint8_t* out = copy->pixels.data() + std::size_t(y) * rowBytes;
      for (int x = 0; x < src.width; ++x)
        std::memcpy(out + std::size_t(x) * pixelBytes, in + std::size_t(src.width - 1 - x) * pixelBytes, pixelBytes);
    }
  }
  copy->outline = makeOutline(*copy, copy->pixels.data(), 0, 0, kOutlineCells);
  // The copy is a picture in its own right with its own id, though the cache files it under the
  // source's.
  copy->id = nextPictureId();
  PicturePtr out = std::move(copy);
  cache.entries[serial] = out;
  return out;
}

// Lowers each cell, in place, to the least of its own value and any other cell's value plus the
// way there, at 3 a straight step and 4 a diagonal one. From a cell of 0, one two across and one
// down gets 4 + 3 = 7, or about 2.33 cells once divided by 3.
void chamferDistance(std::vector<float>& grid, int width, int height) {
  if (width <= 0 || height <= 0 || grid.size() < std::size_t(width) * std::size_t(height)) return;
  const auto at = [&](int x, int y) -> float& { return grid[std::size_t(y) * std::size_t(width) + std::size_t(x)]; };
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      float v = at(x, y);
      if (x > 0) v = std::min(v, at(x - 1, y) + 3);
      if (y > 0) {
        v = std::min(v, at(x, y - 1) + 3);
        if (x > 0) v = std::min(v, at(x - 1, y - 1) + 4);
        if (x + 1 < width) v = std::min(v, at(x + 1, y - 1) + 4);
      }
      at(x, y) = v;
    }
  // The first pass carried distances right and down; this one goes backwards to carry them left
  // and up, and needs the first pass's results.
  for (int y = height - 1; y >= 0; --y)
    for (int x = width - 1; x >= 0; --x) {
      float v = at(x, y);
      if (x + 1 < width) v = std::min(v, at(x + 1, y) + 3);
      if (y + 1 < height) {
        v = std::min(v, at(x, y + 1) + 3);
        if (x + 1 < width) v = std::min(v, at(x + 1, y + 1) + 4);
        if (x > 0) v = std::min(v, at(x - 1, y + 1) + 4);
      }
      at(x, y) = v;
    }
}

// Four floats a pixel, rows packed, with x1 and y1 just outside the region. An empty or inverted
// box gives an empty buffer.
std::vector<float> drawFrameRegion(const SceneFrame& frame, const PixelBox& rect) {
  const int w = rect.x1 - rect.x0, h = rect.y1 - rect.y0;
  std::vector<float> buffer(std::size_t(std::max(w, 0)) * std::size_t(std::max(h, 0)) * 4, 0.0f);
  if (w <= 0 || h <= 0) return buffer;
  ImageWindow window;
  window.pixels = buffer.data();
  window.x0 = rect.x0, window.y0 = rect.y0, window.x1 = rect.x1, window.y1 = rect.y1;
  window.stride = w * 4;
  frame.drawCpu(window, RenderRect{rect.x0, rect.y0, rect.x1, rect.y1}, workerPool());
  return buffer;
}

// Cuts a box out of a float buffer of the given width in pixels and stores it as bytes. The box
// must lie within the buffer, as only its being empty is checked.
PicturePtr pictureFromBuffer(const std::vector<float>& buffer, int width, int cx0, int cy0, int cx1, int cy1,
                             const std::string& name) {
  const int pw = cx1 - cx0, ph = cy1 - cy0;
  if (pw <= 0 || ph <= 0) return nullptr;
  auto pic = std::make_shared<Picture>();
  pic->width = pw;
  pic->height = ph;
  pic->stride = pw * 4;
  pic->isFloat = 0;
  pic->pixels.resize(std::size_t(pw) * std::size_t(ph) * 4);
  for (int y = 0; y < ph; ++y) {
    // With a width of 100, the pixel at 5, 2 is number 205 and starts at float 820.
    const float* in = buffer.data() + (std::size_t(cy0 + y) * std::size_t(width) + std::size_t(cx0)) * 4;
    uint8_t* out = pic->pixels.data() + std::size_t(y) * std::size_t(pw) * 4;
    for (int i = 0; i < pw * 4; ++i) out[i] = toByte(in[i]);
  }
  pic->outline = makeOutline(*pic, pic->pixels.data(), 0, 0, kOutlineCells);
  pic->id = nextPictureId();
  pic->source = name;
  return pic;
}

}  // namespace deduv
