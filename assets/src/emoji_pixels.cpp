/*
 * Converts four-channel rows with alpha last into a Picture with premultiplied colour and its rows
 * stored bottom first. pictureFromPixels chooses a plain copy or an area-averaged shrink, then
 * works out the outline and the visible bounds from the finished pixels, so those two steps must
 * follow the conversion.
 */
#include "assets/emoji_pixels.h"

#include <algorithm>
#include <cmath>

namespace deduv {

namespace {

// Nearest whole number, halves away from zero, capped at 255.
uint8_t byteOf(double v) { return uint8_t(std::min(255.0, std::round(std::max(0.0, v)))); }

void copyPremultiplied(const uint8_t* src, int w, int h, int64_t stride, uint8_t* dst) {
  for (int y = 0; y < h; ++y) {
    const uint8_t* s = src + int64_t(y) * stride;
    // Source row 0 goes to the last stored row: with h at 3, rows 0, 1, 2 land in 2, 1, 0.
    uint8_t* d = dst + size_t(h - 1 - y) * size_t(w) * 4;
    for (int x = 0; x < w; ++x, s += 4, d += 4) {
      const double a = s[3] / 255.0;
      // Colour 200 with alpha 128 becomes 200 * 128 / 255 = 100.4, stored as 100.
      d[0] = byteOf(s[0] * a);
      d[1] = byteOf(s[1] * a);
      d[2] = byteOf(s[2] * a);
      d[3] = s[3];
    }
  }
}

// Area average of each output pixel's footprint, premultiplying on the way.
void shrinkPremultiplied(const uint8_t* src, int w, int h, int64_t stride, int W, int H, uint8_t* dst) {
  const double sx = double(w) / W, sy = double(h) / H;
  for (int i = 0; i < H; ++i) {
    const double y0 = i * sy, y1 = (i + 1) * sy;
    // With five rows shrunk to two, sy is 2.5 and output row 0 covers source rows 0, 1 and 2 with
    // weights 1, 1 and 0.5. The min with h stops a rounding error in y1 from reaching past the
    // last row.
    const int r0 = int(y0), r1 = std::min(h, int(std::ceil(y1)));
    uint8_t* d = dst + size_t(H - 1 - i) * size_t(W) * 4;
    for (int j = 0; j < W; ++j, d += 4) {
      const double x0 = j * sx, x1 = (j + 1) * sx;
      const int c0 = int(x0), c1 = std::min(w, int(std::ceil(x1)));
      double total = 0, alpha = 0, colour[3] = {0, 0, 0};
      for (int r = r0; r < r1; ++r) {
        const double wy = std::min(r + 1.0, y1) - std::max(double(r), y0);
        const uint8_t* s = src + int64_t(r) * stride + int64_t(c0) * 4;
        for (int c = c0; c < c1; ++c, s += 4) {
          const double wt = wy * (std::min(c + 1.0, x1) - std::max(double(c), x0));
          total += wt;
          alpha += wt * s[3];
          const double a = s[3] / 255.0;
          // Colour is weighted by alpha as well as by area, so the hidden colour of transparent
          // pixels doesn't bleed into the edges.
          for (int k = 0; k < 3; ++k) colour[k] += wt * a * s[k];
        }
      }
      // Keeps the divisions below away from zero.
      if (!(total > 1e-9)) total = 1e-9;
      for (int k = 0; k < 3; ++k) d[k] = byteOf(colour[k] / total);
      d[3] = byteOf(alpha / total);
    }
  }
}

}  // namespace

// A longer side of 500 gives 200 cells; sides up to 120 give 48, and sides from 800 give 320.
double emojiOutlineCells(int width, int height) {
  return std::clamp(std::max(width, height) / 2.5, 48.0, 320.0);
}

// rowStride may be larger than the width needs, which lets emojiFrame pass one frame inside a
// wider strip.
std::shared_ptr<Picture> pictureFromPixels(const uint8_t* pixels, int width, int height, int64_t rowStride,
                                           int maxSide, const std::string& key) {
  if (!pixels || width <= 0 || height <= 0) return nullptr;
  // Only ever shrinks: 1000x500 with a maxSide of 256 becomes 256x128. The max with 1 below keeps
  // a very thin picture from losing a side.
  const double scale = maxSide <= 0 ? 1.0 : std::min(1.0, double(maxSide) / std::max(width, height));
  const int W = std::max(1, int(std::round(width * scale)));
  const int H = std::max(1, int(std::round(height * scale)));

  auto pic = std::make_shared<Picture>();
  pic->pixels.resize(size_t(W) * size_t(H) * 4);
  if (W == width && H == height)
    copyPremultiplied(pixels, width, height, rowStride, pic->pixels.data());
  else
    shrinkPremultiplied(pixels, width, height, rowStride, W, H, pic->pixels.data());
  pic->width = W;
  pic->height = H;
  pic->stride = W * 4;
  pic->isFloat = 0;
  pic->id = nextPictureId();
  pic->source = key;
  pic->outline = makeOutline(*pic, pic->pixels.data(), 0, 0, emojiOutlineCells(W, H));

  int minX = W, maxX = -1, minY = H, maxY = -1;
  for (int y = 0; y < H; ++y) {
    const uint8_t* row = pic->pixels.data() + size_t(y) * size_t(W) * 4;
    for (int x = 0; x < W; ++x) {
      // Alpha below 9 counts as empty, so faint fringes don't widen the bounds.
      if (row[size_t(x) * 4 + 3] < 9) continue;
      minX = std::min(minX, x);
      maxX = std::max(maxX, x);
      minY = std::min(minY, y);
      maxY = std::max(maxY, y);
    }
  }
  // The bounds are fractions of the stored size, with the far edge one past the last visible
  // pixel: columns 10 to 89 of 100 give 0.1 to 0.9. With nothing visible, the Picture's initial
  // bounds stay.
  if (maxX >= 0) {
    pic->contentU0 = float(double(minX) / W);
    pic->contentU1 = float(double(maxX + 1) / W);
    pic->contentV0 = float(double(minY) / H);
    pic->contentV1 = float(double(maxY + 1) / H);
  }
  return pic;
}

}  // namespace deduv
