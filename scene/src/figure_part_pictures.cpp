// Figure part pictures, the ink line, and the piece picture pairs of cards.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "card_picture_steps.h"
#include "scene/card_content.h"
#include "scene/world.h"
#include "shared_helpers.h"

namespace deduv {
namespace {

// Starting distance for pixels off the shape. It must exceed any distance across a buffer, so that
// a grid without a single seed still ends up with no coverage.
constexpr float kFar = 1e9f;

float clampUnit(double v) { return float(std::clamp(v, 0.0, 1.0)); }

// The cream silhouette of the content grown by `border` pixels, with a
// one-pixel soft rim; the content's own colours are dropped.
void backingFromContent(std::vector<float>& px, int w, int h, double border) {
  std::vector<float> grid(std::size_t(w) * std::size_t(h), kFar);
  for (std::size_t i = 0; i < grid.size(); ++i)
    if (px[i * 4 + 3] > 0.5f) grid[i] = 0;
  chamferDistance(grid, w, h);
  for (std::size_t i = 0; i < grid.size(); ++i) {
    // The chamfer grid counts three per pixel, hence the division. With a border of 4, a grid
    // value of 9 (3 pixels) gives full cover, 12 gives 0.5 and 15 gives 0. The colours below are
    // multiplied by this cover because the buffer holds premultiplied alpha.
    const float c = clampUnit(border + 0.5 - grid[i] / 3.0);
    px[i * 4 + 0] = 0.96f * c;
    px[i * 4 + 1] = 0.92f * c;
    px[i * 4 + 2] = 0.82f * c;
    px[i * 4 + 3] = c;
  }
}

// The smallest box holding alpha above 0.004, widened by a pixel within the
// buffer; false when there is none.
bool contentCrop(const std::vector<float>& px, int w, int h, PixelBox& box) {
  // The limits start inside out, so `maxX` stays -1 when no pixel passes the threshold.
  int minX = w, maxX = -1, minY = h, maxY = -1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (px[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4 + 3] > 0.004f) {
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
      }
  if (maxX < 0) return false;
  box.x0 = std::max(minX - 1, 0);
  box.y0 = std::max(minY - 1, 0);
  // The far ends are exclusive: the last column is widened and clamped first, then one is added.
  // In a buffer 10 wide, a last column of 5 gives 7, and a last column of 9 gives 10.
  box.x1 = std::min(maxX + 1, w - 1) + 1;
  box.y1 = std::min(maxY + 1, h - 1) + 1;
  return true;
}

}  // namespace

CardCache<std::string, FigurePartEntry>& figurePartCache() {
  static CardCache<std::string, FigurePartEntry> cache;
  return cache;
}

CardCache<std::string, PiecePicturePair>& piecePairCache() {
  static CardCache<std::string, PiecePicturePair> cache;
  return cache;
}

// The caller's key has to cover the frame's content, the mode and the border, since a cached
// picture is returned without comparing them. `outRect` is written only when a picture is
// returned.
PicturePtr makeFigurePartPicture(const SceneFrame& frame, PixelBox rect, int mode, double border, int growth,
                                 const std::string& key, PixelBox& outRect) {
  auto& cache = figurePartCache();
  {
    // The lock covers only the lookup, so slow drawing doesn't hold up other threads. Two threads
    // may therefore draw the same key, and the later one replaces the entry.
    std::lock_guard<std::mutex> lock(cache.mutex);
    if (const auto it = cache.entries.find(key); it != cache.entries.end()) {
      outRect = it->second.rect;
      return it->second.picture;
    }
    // The cache is emptied whole rather than by age. The test is made before adding, so it can
    // hold one entry more than the limit.
    if (cache.entries.size() > kFigurePartPictureLimit) cache.entries.clear();
  }
  // Growth and size are bounded so the buffer's size stays an int.
  growth = std::clamp(growth, -65536, 65536);
  // Widening comes before drawing, so the backing's rim has pixels to spread into.
  rect.x0 -= growth, rect.y0 -= growth, rect.x1 += growth, rect.y1 += growth;
  // The sides are subtracted in 64 bits, so corners far apart can't wrap round to a size that
  // passes the check.
  const int64_t w64 = int64_t(rect.x1) - rect.x0, h64 = int64_t(rect.y1) - rect.y0;
  if (w64 < 2 || h64 < 2 || w64 > 16384 || h64 > 16384) return nullptr;
  const int w = int(w64), h = int(h64);
  std::vector<float> px = drawFrameRegion(frame, rect);
  // A plain part matches neither branch and keeps the pixels as drawn.
  if (mode == kPartInkLine)
    inkOutline(px.data(), w, h, false);
  else if (mode == kPartBacking)
    backingFromContent(px, w, h, border);
  PixelBox crop;
  if (!contentCrop(px, w, h, crop)) return nullptr;
  PicturePtr picture = pictureFromBuffer(px, w, crop.x0, crop.y0, crop.x1, crop.y1, "stage figure part");
  // The crop is measured from the buffer's corner, so the grown rectangle's corner is added to get
  // back to frame pixels.
  const PixelBox placed{rect.x0 + crop.x0, rect.y0 + crop.y0, rect.x0 + crop.x1, rect.y0 + crop.y1};
  outRect = placed;
  std::lock_guard<std::mutex> lock(cache.mutex);
  cache.entries[key] = FigurePartEntry{picture, placed};
  return picture;
}

// Works in place on premultiplied pixels. Both distance grids are finished before the first pixel
// is painted, because the edge tests read the colours that the painting changes.
void inkOutline(float* pixels, int width, int height, bool withBorder) {
  if (!pixels || width <= 0 || height <= 0) return;
  const std::size_t n = std::size_t(width) * std::size_t(height);
  const double m = std::max(width, height);
  // Widths in pixels follow the longer side: at 1000 pixels the line is 5.5 and the band 22. At
  // 200 the line would be 1.1, so the minimum of 1.5 applies.
  const double line = std::max(1.5, 0.0055 * m), band = std::max(3.0, 0.022 * m);
  const auto opaque = [&](std::size_t i) { return pixels[i * 4 + 3] > 0.5f; };
  // Dividing the alpha out lets two pixels of one colour compare equal even when their cover
  // differs. Nearly clear pixels count as black to avoid dividing by almost nothing.
  const auto straight = [&](std::size_t i, int c) {
    const float a = pixels[i * 4 + 3];
    return a > 0.0001f ? pixels[i * 4 + std::size_t(c)] / a : 0.0f;
  };
  // An opaque pixel beside a clear one is an edge, and two clear ones never are. Two opaque ones
  // are an edge when their channel differences sum to more than 0.18, so 0.1 in each of two
  // channels is enough.
  const auto differs = [&](std::size_t i, std::size_t j) {
    if (opaque(i) != opaque(j)) return true;
    if (!opaque(i)) return false;
    double d = 0;
    for (int c = 0; c < 3; ++c) d += std::fabs(double(straight(i, c)) - straight(j, c));
    return d > 0.18;
  };
  std::vector<float> fill(n, kFar), ink(n, kFar);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::size_t i = std::size_t(y) * std::size_t(width) + std::size_t(x);
      if (opaque(i)) fill[i] = 0;
      // The neighbours to the right and below; rows run bottom-up, so below is the row before.
      if ((x + 1 < width && differs(i, i + 1)) || (y > 0 && differs(i, i - std::size_t(width)))) ink[i] = 0;
    }
  chamferDistance(fill, width, height);
  chamferDistance(ink, width, height);
  for (std::size_t i = 0; i < n; ++i) {
    float* p = pixels + i * 4;
    const float a = p[3];
    // Nearly clear pixels get no ink, which keeps the line within the content. The ink colour is
    // scaled by the pixel's own alpha below, so the alpha itself needn't change.
    const float inked = a > 0.02f ? clampUnit(line + 0.5 - ink[i] / 3.0) : 0.0f;
    if (inked > 0) {
      p[0] = 0.13f * inked * a + (1 - inked) * p[0];
      p[1] = 0.10f * inked * a + (1 - inked) * p[1];
      p[2] = 0.09f * inked * a + (1 - inked) * p[2];
    }
    // The band goes underneath the content: it fills only the share the pixel leaves open. With
    // alpha 0.25 and full band, 0.75 of the band is added and the alpha becomes 1.
    const float o = withBorder ? clampUnit(band + 0.5 - fill[i] / 3.0) : 0.0f;
    p[0] += 0.97f * o * (1 - a);
    p[1] += 0.96f * o * (1 - a);
    p[2] += 0.93f * o * (1 - a);
    p[3] = a + o * (1 - a);
  }
}

CardTextureSize piecePairFrame(double halfWidth, double halfHeight, double density, double border) {
  CardTextureSize out;
  const double margin = 0.08 * std::max(halfWidth, halfHeight) + 0.002 + 1.2 * border;
  // The piece with its margins may take 92% of the frame's width, or 0.5175 (92% of 9/16) in units
  // of that width for its height. A small piece is never enlarged past 1.
  out.scale = std::min({0.5175 / (2 * halfHeight + 2 * margin), 0.92 / (2 * halfWidth + 2 * margin), 1.0});
  // Sides are bounded like the stage's textures (16384 pixels).
  const double wanted = std::clamp(std::round(density / out.scale), 0.0, 16384.0);
  out.width = std::max(16, int(wanted));
  out.height = std::max(9, int(std::lround(out.width * 9.0 / 16.0)));
  return out;
}

// `out` may already hold the first picture when this returns false, so callers should use it only
// on success.
bool makePiecePicturePair(const World& world, const StageCard& card, int position, double density,
                          double frameTime, double border, PiecePicturePair& out) {
  if (position < 0 || std::size_t(position) >= card.pieces.size()) return false;
  const int32_t index = card.pieces[std::size_t(position)];
  if (index < 0 || std::size_t(index) >= world.pieces.size()) return false;
  double cx = 0, cy = 0, hx = 0, hy = 0;
  world.pieces[std::size_t(index)].footprint(cx, cy, hx, hy);
  // Written as a negated test so that NaN is turned away along with zero and negative values.
  if (!(density > 0) || !std::isfinite(density)) return false;
  const CardTextureSize frame = piecePairFrame(hx, hy, density, border);
  const double zoom = frame.scale;
  if (!(zoom > 0) || !std::isfinite(zoom)) return false;
  const int W = frame.width, H = frame.height;

  auto content = cardContentWorld(world, {index}, cx, cy, zoom);
  const FlatFrame flat = plainCardFlatFrame(world, *content, frameTime, W, H, true);
  const auto baked = bakeCardFrame(world, flat, frameTime, W, H);
  PixelBox box;
  if (baked->pieces.empty() || !allPiecesPixelBox(*baked, box)) return false;
  // Keying on the baked content lets pieces that come out the same share pictures, wherever they
  // lie on the card.
  const std::string hash = hexKey(layerContentHash(*baked, W, H, box, true));

  const double b = std::max(1.5, W * zoom * border);
  // The border enters the key in quarter pixels: 2.6 becomes 10, and borders within the same
  // quarter share a picture. The cap keeps the cast within an int.
  const int e = int(std::min(4 * b, 2e9));
  const double p = W * zoom;  // pixels per sheet unit
  const bool printed = card.deduv == "printed";
  for (int k = 0; k < 2; ++k) {
    const int mode = k == 0 ? kPartBacking : printed ? kPartInkLine : kPartPlain;
    // The backing needs room for its border and soft rim: a border of 2.6 pixels grows the box by
    // 5. The other modes need a single pixel.
    const int growth = mode == kPartBacking ? int(std::ceil(b)) + 2 : 1;
    const std::string key = hash + "|" + std::to_string(mode) + "|" + std::to_string(e);
    PixelBox rect;
    out.pictures[std::size_t(k)] = makeFigurePartPicture(*baked, box, mode, b, growth, key, rect);
    if (!out.pictures[std::size_t(k)]) return false;
    // The frame's centre stands for the piece's centre. With W 2000 and 1000 pixels per unit, a
    // box from 900 to 1300 is centred 0.1 right of `cx` and is 0.4 wide.
    out.x[std::size_t(k)] = ((rect.x0 + rect.x1) * 0.5 - W / 2.0) / p + cx;
    out.y[std::size_t(k)] = ((rect.y0 + rect.y1) * 0.5 - H / 2.0) / p + cy;
    out.w[std::size_t(k)] = (rect.x1 - rect.x0) / p;
    out.h[std::size_t(k)] = (rect.y1 - rect.y0) / p;
  }
  return true;
}

bool piecePicturePairCached(const World& world, const StageCard& card, int position, double density,
                            double frameTime, double border, PiecePicturePair& out) {
  // Whatever can change the result has to be in this key; a new input to the pair needs a new
  // field here. The world's generation keeps pairs made for an earlier state from being found.
  const std::string key = world.path + "|" + std::to_string(world.generation) + "|" + card.name + "|" + card.deduv +
                          "|" + std::to_string(position) + "|" + fixed(density) + "|" + fixed(frameTime) + "|" +
                          fixed(border);
  auto& cache = piecePairCache();
  {
    std::lock_guard<std::mutex> lock(cache.mutex);
    if (const auto it = cache.entries.find(key); it != cache.entries.end()) {
      out = it->second;
      return true;
    }
    if (cache.entries.size() > kPiecePicturePairLimit) cache.entries.clear();
  }
  // A failed pair isn't stored, so the next call tries again.
  if (!makePiecePicturePair(world, card, position, density, frameTime, border, out)) return false;
  std::lock_guard<std::mutex> lock(cache.mutex);
  cache.entries[key] = out;
  return true;
}

}  // namespace deduv
