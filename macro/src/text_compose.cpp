// The text card composite on the CPU, the placement of a Transform tool and
// the label layers.
#include "macro/text_compose.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <optional>

#include "assets/font_list.h"
#include "assets/fonts.h"
#include "deduv/pixel/text_pixel.h"
#include "deduv/worker_pool.h"

namespace macro {

namespace {

// Bounds far outside any frame stay far outside without overflowing int32.
int32_t boundInt(double v) { return int32_t(std::clamp(v, -1.0e9, 1.0e9)); }

bool holdsPixels(const std::vector<float>& rows, int32_t width, int32_t height) {
  return width > 0 && height > 0 && rows.size() >= size_t(width) * size_t(height) * 4;
}

}  // namespace

void TextFrame::composeParams(pk::VtComposeU& u) const {
  u = pk::VtComposeU{};
  const double det = m11 * m00 - m01 * m10;
  const bool failed = rigImage && rigImage->failed;
  if (!empty && std::fabs(det) > 1e-12 && width >= 1 && !failed) {
    u.hasImage = 1;
    u.inv00 = float(m11 / det);
    u.inv01 = float(-m01 / det);
    u.inv10 = float(-m10 / det);
    u.inv11 = float(m00 / det);
    u.tx = float(tx);
    u.ty = float(ty);
    u.srcX0 = x0;
    u.srcY0 = y0;
    u.srcW = width;
    u.srcH = height;
    double minX = 1e30, minY = 1e30, maxX = -1e30, maxY = -1e30;
    const double cx[4] = {double(x0), double(x0) + width, double(x0), double(x0) + width};
    const double cy[4] = {double(y0), double(y0), double(y0) + height, double(y0) + height};
    for (int i = 0; i < 4; ++i) {
      const double X = m00 * cx[i] + m01 * cy[i] + tx, Y = m10 * cx[i] + m11 * cy[i] + ty;
      minX = std::min(minX, X);
      minY = std::min(minY, Y);
      maxX = std::max(maxX, X);
      maxY = std::max(maxY, Y);
    }
    u.boundX0 = boundInt(std::floor(minX) - 1);
    u.boundY0 = boundInt(std::floor(minY) - 1);
    u.boundX1 = boundInt(std::ceil(maxX) + 1);
    u.boundY1 = boundInt(std::ceil(maxY) + 1);
  }
  u.layerCount = layerCount;
  for (int i = 0; i < std::min<int32_t>(layerCount, 2); ++i) {
    u.layerX0[i] = layers[i].x0;
    u.layerY0[i] = layers[i].y0;
    u.layerW[i] = layers[i].width;
    u.layerH[i] = layers[i].height;
  }
}

void TextFrame::compositeOnto(float* out, int32_t wx0, int32_t wy0, int32_t wx1, int32_t wy1, ptrdiff_t rowStride,
                              deduv::WorkerPool& pool) const {
  if (wx0 >= wx1 || wy0 >= wy1) return;
  pk::VtComposeU u;
  composeParams(u);
  // The picture: the rig's host pixels, else the own rows. A rig image on
  // the GPU has no host pixels here; the GPU composite draws it.
  const float* picture = nullptr;
  if (rigImage && rigImage->failed) {
    picture = nullptr;
  } else if (rigImage && !rigImageOnGpu && rigImage->pixels && rigImage->x0 == x0 && rigImage->y0 == y0 &&
             rigImage->width == width && rigImage->height == height) {
    picture = rigImage->pixels;
  } else if (holdsPixels(rgba, width, height)) {
    picture = rgba.data();
  }
  if (!picture) u.hasImage = 0;
  const float* layer0 = layerCount >= 1 && holdsPixels(layers[0].rgba, layers[0].width, layers[0].height)
                            ? layers[0].rgba.data()
                            : nullptr;
  const float* layer1 = layerCount >= 2 && holdsPixels(layers[1].rgba, layers[1].width, layers[1].height)
                            ? layers[1].rgba.data()
                            : nullptr;
  const float* layerRows[2] = {layer0, layer1};
  // An unturned, unscaled placement moved by whole pixels (the usual card)
  // lands every pixel on a picture pixel: the weights are 1, 0, 0, 0
  // everywhere, so inner columns take them once a row. Coordinates stay far
  // below 2^22, where the pixel's own arithmetic is exact.
  auto small = [](double v) { return std::fabs(v) < 1048576.0; };
  const bool whole = u.hasImage && picture && u.inv00 == 1.0f && u.inv01 == 0.0f && u.inv10 == 0.0f &&
                     u.inv11 == 1.0f && u.tx == std::floor(u.tx) && u.ty == std::floor(u.ty) && small(u.tx) &&
                     small(u.ty) && small(wx0) && small(wx1) && small(wy0) && small(wy1) && small(u.srcX0) &&
                     small(u.srcY0) && small(u.srcW) && small(u.srcH);
  const int32_t shiftX = whole ? int32_t(u.tx) + u.srcX0 : 0, shiftY = whole ? int32_t(u.ty) + u.srcY0 : 0;
  pool.parallelFor(wy0, wy1, [&](int32_t lo, int32_t hi) {
    for (int32_t y = lo; y < hi; ++y) {
      float* row = out + ptrdiff_t(y - wy0) * rowStride;
      // Columns that anything can cover on this row; the rest is transparent.
      int32_t xa = INT32_MAX, xb = INT32_MIN;
      if (u.hasImage && y >= u.boundY0 && y < u.boundY1) {
        xa = u.boundX0;
        xb = u.boundX1;
      }
      bool layered = false;
      for (int i = 0; i < 2 && i < u.layerCount; ++i)
        if (layerRows[i] && y >= u.layerY0[i] && y - u.layerY0[i] < u.layerH[i] && u.layerW[i] > 0) {
          xa = std::min(xa, u.layerX0[i]);
          xb = std::max(xb, u.layerX0[i] + u.layerW[i]);
          layered = true;
        }
      xa = std::clamp(xa, wx0, wx1);
      xb = std::clamp(xb, xa, wx1);
      // Columns whose cell lies wholly inside the picture, on a row without layers.
      int32_t fa = xb, fb = xb;
      const int32_t r = y - shiftY;
      if (whole && !layered && r >= 0 && r + 1 < u.srcH) {
        fa = std::clamp(shiftX, xa, xb);
        fb = std::clamp(shiftX + u.srcW - 1, fa, xb);
      }
      std::fill(row, row + ptrdiff_t(xa - wx0) * 4, 0.0f);
      auto put = [&](int32_t x, const deduv::Rgba& c) {
        float* o = row + ptrdiff_t(x - wx0) * 4;
        o[0] = c.r;
        o[1] = c.g;
        o[2] = c.b;
        o[3] = c.a;
      };
      for (int32_t x = xa; x < fa; ++x) put(x, deduv::vtComposePixel(u, picture, layer0, layer1, x, y));
      if (fa < fb) {
        const float* p0 = picture + (ptrdiff_t(r) * u.srcW + (fa - shiftX)) * 4;
        const float* p1 = p0 + ptrdiff_t(u.srcW) * 4;
        for (int32_t x = fa; x < fb; ++x, p0 += 4, p1 += 4) put(x, deduv::vtCell(p0, p1, 1.0f, 0.0f, 0.0f, 0.0f));
      }
      for (int32_t x = fb; x < xb; ++x) put(x, deduv::vtComposePixel(u, picture, layer0, layer1, x, y));
      std::fill(row + ptrdiff_t(xb - wx0) * 4, row + ptrdiff_t(wx1 - wx0) * 4, 0.0f);
    }
  });
}

Placement placementMatrix(int32_t W, int32_t H, double centerX, double centerY, double pivotX, double pivotY,
                          double sizeX, double sizeY, double angleDegrees) {
  const double a = angleDegrees * M_PI / 180.0;
  const double m00 = std::cos(a) * sizeX, m01 = -std::sin(a) * sizeY;
  const double m10 = std::sin(a) * sizeX, m11 = std::cos(a) * sizeY;
  const double px = pivotX * W, py = pivotY * H;
  const double tx = px - (m00 * px + m01 * py) + (centerX - 0.5) * W;
  const double ty = py - (m10 * px + m11 * py) + (centerY - 0.5) * H;
  return {m00, m01, m10, m11, tx, ty};
}

Placement composePlacement(const Placement& a, const Placement& b) {
  return {a[0] * b[0] + a[1] * b[2],         a[0] * b[1] + a[1] * b[3],
          a[2] * b[0] + a[3] * b[2],         a[2] * b[1] + a[3] * b[3],
          a[0] * b[4] + a[1] * b[5] + a[4], a[2] * b[4] + a[3] * b[5] + a[5]};
}

void drawLabelLayer(int32_t W, int32_t H, const std::string& text, const LabelStyle& style, TextLayer& layer) {
  layer = TextLayer{};
  std::optional<assets::FontEntry> entry = assets::findFont("Arial", "Bold");
  if (!entry) entry = assets::findFont("Vellora Neat", "Regular");
  if (!entry) return;
  const assets::FontPtr font = assets::loadFont(*entry);
  if (!font || W < 1 || H < 1) return;
  const double size = style.textHeight / 0.716;
  const std::vector<uint32_t> codePoints = assets::decodeUtf8(text);
  double total = 0;
  for (uint32_t c : codePoints) total += font->advance(c) * size;
  double penX = W * style.xFraction - (style.leftAligned ? 0.0 : total / 2);
  const double baseline = H * style.yFraction - style.textHeight / 2 - H * 2.0 / 1080.0;
  if (!std::isfinite(size) || size < 0 || !std::isfinite(total) || !std::isfinite(penX) || !std::isfinite(baseline))
    return;
  const int32_t lx0 = boundInt(std::max(std::floor(penX - size), 0.0));
  const int32_t ly0 = boundInt(std::max(std::floor(baseline - size), 0.0));
  const int32_t lw = std::max(boundInt(std::min(std::ceil(penX + total + size), double(W))) - lx0, 0);
  const int32_t lh = std::max(boundInt(std::min(std::ceil(baseline + 2 * size), double(H))) - ly0, 0);
  layer.x0 = lx0;
  layer.y0 = ly0;
  layer.width = lw;
  layer.height = lh;
  layer.rgba.assign(size_t(lw) * size_t(lh) * 4, 0.0f);
  if (lw == 0 || lh == 0) return;
  const double fromTop = H - baseline;
  assets::GlyphBitmap glyph;
  for (uint32_t c : codePoints) {
    font->glyphBitmap(c, size, penX - std::floor(penX), fromTop - std::floor(fromTop), glyph);
    if (glyph.width < 0 || glyph.height < 0 || glyph.pixels.size() < size_t(glyph.width) * size_t(glyph.height))
      glyph.width = glyph.height = 0;
    const int64_t gx = int64_t(std::floor(penX)) + glyph.left;
    const int64_t gy = int64_t(H) - 1 - int64_t(std::floor(fromTop)) - glyph.top;
    for (int32_t i = 0; i < glyph.height; ++i) {
      const int64_t Y = gy - i;
      if (Y < ly0 || Y >= int64_t(ly0) + lh) continue;
      for (int32_t j = 0; j < glyph.width; ++j) {
        const int64_t X = gx + j;
        if (X < lx0 || X >= int64_t(lx0) + lw) continue;
        const float k = glyph.pixels[size_t(i) * size_t(glyph.width) + size_t(j)] / 255.0f;
        if (k <= 0) continue;
        float* p = &layer.rgba[(size_t(Y - ly0) * size_t(lw) + size_t(X - lx0)) * 4];
        p[0] = (1 - k) * p[0] + k * style.red;
        p[1] = (1 - k) * p[1] + k * style.green;
        p[2] = (1 - k) * p[2] + k * style.blue;
        p[3] = (1 - k) * p[3] + k;
      }
    }
    penX += font->advance(c) * size;
  }
}

uint64_t nextTextSerial() {
  static std::atomic<uint64_t> serial{1};
  return serial.fetch_add(1);
}

}  // namespace macro
