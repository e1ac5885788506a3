#pragma once
// A piece's picture and the outline the deduv is cut around. Pictures are
// immutable once published and shared by frames, pieces and caches.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "deduv/pic_desc.h"

namespace deduv {

struct Outline {
  int32_t cellsX = 0, cellsY = 0;
  int32_t valid = 0;
  int32_t kind = 0;  // 0: plane 0; 1: planes 0, 1 (holes); 2: planes 0, 1, 2 (pockets)
  float originX = 0, originY = 0;
  float cellSize = 0, invCellSize = 0;
  std::vector<float> field;  // the planes, cellsX * cellsY values each
  mutable std::atomic<void*> deviceField{nullptr};

  Outline() = default;
  Outline(const Outline&) = delete;
  Outline& operator=(const Outline&) = delete;
  ~Outline();
};

struct Picture;

// The coarse grid an outline is traced on.
struct OutlineGrid {
  int32_t cellsX = 0, cellsY = 0;
  int32_t layoutW = 0, layoutH = 0;
  float cellSize = 0;
  float margin = 0;
  float scaleX = 0, scaleY = 0;
  std::vector<uint8_t> coverage;  // cellsX * cellsY, row-major from the bottom row, 1 = covered

  OutlineGrid() = default;
  // Geometry for a layout size (0: the picture's size), coverage left empty;
  // maxCells is the wanted number of cells along the longer side.
  OutlineGrid(const Picture& picture, int layoutWidth, int layoutHeight, double maxCells);
};

struct Picture {
  int32_t width = 0, height = 0;
  int32_t stride = 0;  // bytes per row for 8-bit pictures, floats for float ones
  int32_t isFloat = 0;
  std::vector<uint8_t> pixels;            // rows bottom-up
  const void* hostPixels = nullptr;       // borrowed CPU pixels, read instead of pixels
  void* devicePixels = nullptr;           // borrowed GPU pixels
  mutable std::atomic<void*> deviceCopy{nullptr};
  std::shared_ptr<const Outline> outline;
  int32_t layoutWidth = 0, layoutHeight = 0;
  float contentU0 = 0, contentU1 = 1, contentV0 = 0, contentV1 = 1;
  int64_t id = 0;
  std::string source;

  Picture() = default;
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;
  ~Picture();

  pk::PicDesc desc() const { return {width, height, stride, isFloat}; }
  const void* data() const { return hostPixels ? hostPixels : static_cast<const void*>(pixels.data()); }
  // The red channel of an 8-bit picture, one byte a texel in data()'s row
  // order (rows width bytes apart), made on first use and kept with the
  // picture: a quarter of the memory for a reader of that channel alone.
  // Null for float pictures and pictures without pixels.
  const uint8_t* redBytes() const;
  // Fills the grid's coverage from the picture's alpha.
  void coverageGrid(const void* pixelData, OutlineGrid& grid) const;

private:
  mutable std::once_flag redOnce_;
  mutable std::vector<uint8_t> red_;
};

using PicturePtr = std::shared_ptr<const Picture>;
using OutlinePtr = std::shared_ptr<const Outline>;

// Picture files are named by users' projects, so the loader refuses files
// whose decoded size alone could exhaust memory, and the file cache holds at
// most this many bytes of decoded pixels (least recently used out).
constexpr int64_t kMaxPicturePixels = int64_t(64) << 20;   // 8192 x 8192
constexpr size_t kPictureCacheBytes = size_t(512) << 20;

// Empty on failure; error (when given) says why, and is cleared on success.
// Answers from the process-wide cache while the file's size and time stay.
PicturePtr loadPicture(const std::string& path, std::string* error = nullptr);
// Changes the file cache's byte bound (evicting at once); returns the old one.
size_t setPictureCacheLimit(size_t bytes);
// As loadPicture for a file only ever read as a texture: the same pixels and
// content box, no outline (tracing one is most of a load, and a texture is
// never cut out), and nothing kept in the file cache.
PicturePtr loadTexturePicture(const std::string& path, std::string* error = nullptr);
// rgba: w * h RGBA8 pixels, top row first; null for no pixels. Without
// `outline` the picture has none.
std::shared_ptr<Picture> pictureFromRgba8(const uint8_t* rgba, int w, int h, const std::string& source,
                                          bool outline = true);
int64_t nextPictureId();
// Cells across the outline of a picture drawn here or by the scene reader
// (text, shapes, marks, stamps): what their cut-outs were traced with.
inline constexpr double kOutlineCells = 320;
// Never null; not valid when there is nothing to trace.
OutlinePtr makeOutline(const Picture& picture, const void* pixelData, int layoutWidth, int layoutHeight,
                       double maxCells);
OutlinePtr traceOutline(const OutlineGrid& grid);
// Squared distance of every cell to the nearest non-zero cell (about 1e20
// when there is none).
std::vector<float> distanceTransform2d(const std::vector<uint8_t>& grid, int width, int height);
// out[q] = min over p of (q - p)^2 + f[p]; out may not alias f.
void distanceTransform1d(const float* f, int n, float* out);

// Set by the GPU backend: gives a destroyed picture's or outline's device copy
// back. The slot form (preferred) gets the owner's pointer variable, so it can
// take the copy out under the backend's lock, racing no eviction; the pointer
// form gets the copy. Either may be null.
using DeviceSlotHook = void (*)(std::atomic<void*>* slot);
using DeviceReleaseHook = void (*)(void* devicePointer);
void setDeviceReleaseHooks(DeviceSlotHook slotForm, DeviceReleaseHook pointerForm);

}  // namespace deduv
