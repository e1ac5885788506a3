#include "deduv/picture.h"

#include <algorithm>
#include <cmath>

namespace deduv {

namespace {

std::atomic<int64_t> gNextPictureId{1};

// Installed by the GPU backend once its device side is up; cleared again when
// the module detaches so nothing is freed on a device that is going away.
std::atomic<DeviceSlotHook> gSlotHook{nullptr};
std::atomic<DeviceReleaseHook> gFreeHook{nullptr};

void releaseDeviceCopy(std::atomic<void*>& slot) {
  if (!slot.load(std::memory_order_acquire)) return;
  if (DeviceSlotHook release = gSlotHook.load(std::memory_order_acquire)) {
    release(&slot);
  } else if (DeviceReleaseHook release = gFreeHook.load(std::memory_order_acquire)) {
    release(slot.load(std::memory_order_acquire));
  }
}

constexpr int kMaxPictureSide = 3072;
constexpr uint8_t kContentAlpha = 8;
constexpr double kLoadedOutlineCells = 320;

uint8_t roundByte(double v) { return uint8_t(std::lround(std::min(v, 255.0))); }

// roundByte(s / 255.0) for s = colour * alpha (at most 255 * 255) in
// integers: s / 255 is never a half (255 is odd), so rounding it is
// (2s + 255) / 510.
uint8_t premultipliedByte(uint32_t s) { return uint8_t((2 * s + 255) / 510); }

// One picture row from one source row when every block is one texel:
// the premultiply alone. Widens the content box's columns; true when the
// row has content.
bool premultiplyRow(const uint8_t* src, uint8_t* out, int W, int& minX, int& maxX) {
  bool any = false;
  for (int x = 0; x < W; ++x, src += 4, out += 4) {
    const uint32_t a = src[3];
    out[0] = premultipliedByte(src[0] * a);
    out[1] = premultipliedByte(src[1] * a);
    out[2] = premultipliedByte(src[2] * a);
    out[3] = uint8_t(a);
    if (out[3] > kContentAlpha) {
      minX = std::min(minX, x);
      maxX = std::max(maxX, x);
      any = true;
    }
  }
  return any;
}

}  // namespace

int64_t nextPictureId() { return gNextPictureId.fetch_add(1, std::memory_order_relaxed); }

void setDeviceReleaseHooks(DeviceSlotHook slotForm, DeviceReleaseHook pointerForm) {
  gSlotHook.store(slotForm, std::memory_order_release);
  gFreeHook.store(pointerForm, std::memory_order_release);
}

Outline::~Outline() { releaseDeviceCopy(deviceField); }

Picture::~Picture() { releaseDeviceCopy(deviceCopy); }

const uint8_t* Picture::redBytes() const {
  if (isFloat != 0 || width <= 0 || height <= 0 || stride < 4 * width || !data()) return nullptr;
  if (!hostPixels && pixels.size() < size_t(stride) * size_t(height - 1) + size_t(width) * 4) return nullptr;
  std::call_once(redOnce_, [this] {
    const uint8_t* src = static_cast<const uint8_t*>(data());
    red_.resize(size_t(width) * size_t(height));
    for (int32_t y = 0; y < height; ++y) {
      const uint8_t* row = src + size_t(y) * size_t(stride);
      uint8_t* to = red_.data() + size_t(y) * size_t(width);
      for (int32_t x = 0; x < width; ++x) to[x] = row[4 * x];
    }
  });
  return red_.data();
}

std::shared_ptr<Picture> pictureFromRgba8(const uint8_t* rgba, int w, int h, const std::string& source,
                                          bool outline) {
  if (!rgba || w <= 0 || h <= 0) return nullptr;
  const int longer = std::max(w, h);
  // Smallest f with longer / f <= side in integer division.
  const int f = longer <= kMaxPictureSide ? 1 : longer / (kMaxPictureSide + 1) + 1;
  const int W = std::max(1, w / f);
  const int H = std::max(1, h / f);

  auto pic = std::make_shared<Picture>();
  pic->width = W;
  pic->height = H;
  pic->stride = 4 * W;
  pic->isFloat = 0;
  pic->pixels.assign(size_t(W) * size_t(H) * 4, 0);

  const size_t srcRow = size_t(w) * 4;
  int minX = W, maxX = -1, minRow = H, maxRow = -1;
  for (int by = 0; by < H; ++by) {
    // Source blocks run top down; storage runs bottom up.
    const int row = H - 1 - by;
    uint8_t* out = pic->pixels.data() + size_t(row) * size_t(pic->stride);
    if (f == 1) {
      if (premultiplyRow(rgba + size_t(by) * srcRow, out, W, minX, maxX)) {
        minRow = std::min(minRow, row);
        maxRow = std::max(maxRow, row);
      }
      continue;
    }
    const int sy0 = by * f, sy1 = std::min(h, sy0 + f);
    for (int bx = 0; bx < W; ++bx) {
      const int sx0 = bx * f, sx1 = std::min(w, sx0 + f);
      // Integer sums keep the halves exact for the rounding below.
      uint64_t sumA = 0, sumR = 0, sumG = 0, sumB = 0;
      for (int sy = sy0; sy < sy1; ++sy) {
        const uint8_t* p = rgba + size_t(sy) * srcRow + size_t(sx0) * 4;
        for (int sx = sx0; sx < sx1; ++sx, p += 4) {
          const uint32_t a = p[3];
          sumR += p[0] * a;
          sumG += p[1] * a;
          sumB += p[2] * a;
          sumA += a;
        }
      }
      const double n = double(sy1 - sy0) * double(sx1 - sx0);
      uint8_t* o = out + size_t(bx) * 4;
      o[0] = roundByte(double(sumR) / (255.0 * n));
      o[1] = roundByte(double(sumG) / (255.0 * n));
      o[2] = roundByte(double(sumB) / (255.0 * n));
      o[3] = roundByte(double(sumA) / n);
      if (o[3] > kContentAlpha) {
        minX = std::min(minX, bx);
        maxX = std::max(maxX, bx);
        minRow = std::min(minRow, row);
        maxRow = std::max(maxRow, row);
      }
    }
  }

  if (maxX >= 0) {
    pic->contentU0 = float(double(minX) / W);
    pic->contentU1 = float(double(maxX + 1) / W);
    pic->contentV0 = float(double(minRow) / H);
    pic->contentV1 = float(double(maxRow + 1) / H);
  }
  pic->id = nextPictureId();
  pic->source = source;
  if (outline) pic->outline = makeOutline(*pic, pic->pixels.data(), 0, 0, kLoadedOutlineCells);
  return pic;
}

}  // namespace deduv
