/*
 * Stores float RGBA pictures on an integer rectangle that need not start at zero, and resamples
 * them. Creating an image fixes its bounds and zero-fills four floats per pixel; reads and writes
 * then go through a bounds-checked lookup, which the bilinear scaler also uses for source and
 * result.
 */
#include "vellora_host/image.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vh {

Image Image::make(int width, int height) { return make(OfxRectI{0, 0, width, height}); }

Image Image::make(const OfxRectI& b) {
  Image img;
  img.bounds = b;
  // An empty rectangle keeps its bounds but gets no pixel storage.
  if (!img.empty()) img.pixels.assign(static_cast<size_t>(img.width()) * img.height() * 4, 0.0f);
  return img;
}

float* Image::at(int x, int y) {
  // Bounds are half-open, so x2 and y2 are already outside and give null. With x1 = -2, y1 = 0 and
  // width 4, pixel (0, 1) starts at float (1 * 4 + 2) * 4 = 24.
  if (x < bounds.x1 || x >= bounds.x2 || y < bounds.y1 || y >= bounds.y2) return nullptr;
  return pixels.data() + (static_cast<size_t>(y - bounds.y1) * width() + (x - bounds.x1)) * 4;
}

const float* Image::at(int x, int y) const { return const_cast<Image*>(this)->at(x, y); }

bool Image::sameAs(const Image& o) const {
  // Compares raw bytes, so 0.0 and -0.0 differ. The alpha kind is not compared.
  return std::memcmp(&bounds, &o.bounds, sizeof bounds) == 0 && pixels.size() == o.pixels.size() &&
         (pixels.empty() || std::memcmp(pixels.data(), o.pixels.data(), pixels.size() * sizeof(float)) == 0);
}

Image scaleImage(const Image& src, double sx, double sy) {
  if (sx == 1.0 && sy == 1.0) return src;
  // Rounds outwards so partly covered pixels are kept: 0..5 at scale 0.5 becomes 0..3.
  OfxRectI b{static_cast<int>(std::floor(src.bounds.x1 * sx)), static_cast<int>(std::floor(src.bounds.y1 * sy)),
             static_cast<int>(std::ceil(src.bounds.x2 * sx)), static_cast<int>(std::ceil(src.bounds.y2 * sy))};
  Image out = Image::make(b);
  out.alpha = src.alpha;
  if (src.empty() || out.empty()) return out;
  for (int y = b.y1; y < b.y2; ++y) {
    // Maps pixel centres, not corners: at scale 0.5, output 0 lands on 0.5 and averages source
    // rows 0 and 1.
    double fy = (y + 0.5) / sy - 0.5;
    int y0 = static_cast<int>(std::floor(fy));
    double wy = fy - y0;
    for (int x = b.x1; x < b.x2; ++x) {
      double fx = (x + 0.5) / sx - 0.5;
      int x0 = static_cast<int>(std::floor(fx));
      double wx = fx - x0;
      float* d = out.at(x, y);
      for (int c = 0; c < 4; ++c) {
        auto s = [&](int xx, int yy) {
          // Neighbours beyond the border repeat the edge pixel, which also keeps at() from
          // returning null here.
          xx = std::clamp(xx, src.bounds.x1, src.bounds.x2 - 1);
          yy = std::clamp(yy, src.bounds.y1, src.bounds.y2 - 1);
          return static_cast<double>(src.at(xx, yy)[c]);
        };
        double v = (s(x0, y0) * (1 - wx) + s(x0 + 1, y0) * wx) * (1 - wy) +
                   (s(x0, y0 + 1) * (1 - wx) + s(x0 + 1, y0 + 1) * wx) * wy;
        d[c] = static_cast<float>(v);
      }
    }
  }
  return out;
}

}  // namespace vh
