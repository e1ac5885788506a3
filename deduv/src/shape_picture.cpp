// Flat shape silhouettes: polygons filled even-odd at 4 x 4 samples a pixel.
// The build runs outside the cache lock; two threads missing one key both
// build the same picture and the later insertion wins.
#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "deduv/diag_hook.h"
#include "deduv/maths.h"
#include "deduv/scene_pictures.h"
#include "picture_bytes.h"

namespace deduv {

namespace {

// Raw bytes go into the hash, so padding inside a point could give equal points different keys.
static_assert(sizeof(ShapePoint) == 16, "points are hashed as two packed doubles");

constexpr uint64_t kShapeKeyStart = 99261973ull;

struct ShapeCache {
  std::mutex lock;
  std::map<uint64_t, PicturePtr> pictures;
};

ShapeCache& shapeCache() {
  static ShapeCache cache;
  return cache;
}

// Starts inside out, so a box that met no points keeps x1 below x0 and fails the area test in
// makeShapePicture.
struct Box {
  double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  bool finite = true;
};

Box boxOf(const std::vector<ShapePolygon>& polygons) {
  Box b;
  for (const ShapePolygon& poly : polygons)
    for (const ShapePoint& p : poly) {
      // std::min and std::max keep the old bound when the coordinate is NaN, so without this flag
      // a NaN would leave no trace in the box.
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) b.finite = false;
      b.x0 = std::min(b.x0, p.x);
      b.y0 = std::min(b.y0, p.y);
      b.x1 = std::max(b.x1, p.x);
      b.y1 = std::max(b.y1, p.y);
    }
  return b;
}

// Chains one hash per non-empty polygon, each seeded with the key so far, so polygon order
// matters. With byShape the points are hashed relative to the box in millionths of its longer
// side, so moved or evenly scaled copies share a picture; otherwise the exact coordinates count.
uint64_t shapeKey(const std::vector<ShapePolygon>& polygons, int32_t size, bool byShape, const Box& box) {
  uint64_t key = kShapeKeyStart;
  if (size != 640) key += uint64_t(int64_t(size)) * 0x9E3779B97F4A7C15ull;
  if (byShape) {
    // One divisor for both axes keeps the proportions in the key: a 2 x 1 box spans 0..1000000
    // across and 0..500000 down.
    const double extent = std::max({box.x1 - box.x0, box.y1 - box.y0, 1e-12});
    key ^= 0x51A7EDull;
    std::vector<int32_t> ints;
    for (const ShapePolygon& poly : polygons) {
      if (poly.empty()) continue;
      ints.clear();
      for (const ShapePoint& p : poly) {
        ints.push_back(int32_t(std::lround(1e6 * (p.x - box.x0) / extent)));
        ints.push_back(int32_t(std::lround(1e6 * (p.y - box.y0) / extent)));
      }
      key = uint64_t(poly.size()) + fnv1a64(ints.data(), ints.size() * sizeof(int32_t), key);
    }
  } else {
    for (const ShapePolygon& poly : polygons) {
      if (poly.empty()) continue;
      key = uint64_t(poly.size()) + fnv1a64(poly.data(), poly.size() * sizeof(ShapePoint), key);
    }
  }
  return key;
}

PicturePtr drawShape(const std::vector<ShapePolygon>& polygons, int32_t size, const Box& box) {
  // The longer side fills size - 6 pixels, leaving a margin of 3 at each edge. A 200 x 100 box at
  // size 206 has scale 1 and gives 206 x 106.
  const double o = (size - 6) / std::max(box.x1 - box.x0, box.y1 - box.y0);
  // Rounding can put the longer side one past the size; the cap holds anyway.
  const int W = std::min(kShapeMaxSize, std::max(8, int(std::ceil((box.x1 - box.x0) * o)) + 6));
  const int H = std::min(kShapeMaxSize, std::max(8, int(std::ceil((box.y1 - box.y0) * o)) + 6));

  std::vector<ShapePolygon> mapped;
  mapped.reserve(polygons.size());
  for (const ShapePolygon& poly : polygons) {
    ShapePolygon m;
    m.reserve(poly.size());
    for (const ShapePoint& p : poly) m.push_back({3.0 + o * (p.x - box.x0), 3.0 + o * (p.y - box.y0)});
    mapped.push_back(std::move(m));
  }

  std::vector<float> coverage(size_t(W) * size_t(H), 0.f);
  std::vector<double> crossings;
  for (int j = 0; j < 4 * H; ++j) {
    const double ys = (j + 0.5) / 4.0;
    crossings.clear();
    for (const ShapePolygon& poly : mapped) {
      const size_t n = poly.size();
      for (size_t k = 0; k < n; ++k) {
        const ShapePoint& a = poly[k];
        const ShapePoint& b = poly[(k + 1) % n];
        // Counting an end point on one side only makes a vertex shared by two edges count
        // consistently, and skips level edges, whose b.y - a.y would be a zero divisor.
        if ((ys >= b.y) != (ys >= a.y)) crossings.push_back(a.x + (ys - a.y) / (b.y - a.y) * (b.x - a.x));
      }
    }
    if (crossings.size() < 2) continue;
    std::sort(crossings.begin(), crossings.end());
    float* row = coverage.data() + size_t(j / 4) * size_t(W);
    // Crossings of all polygons are paired together, so an area covered by two polygons becomes a
    // hole.
    for (size_t i = 0; i + 1 < crossings.size(); i += 2) {
      const double c0 = crossings[i], c1 = crossings[i + 1];
      // Bounds the samples to try and keeps k / 4 inside the row; the test below decides exactly.
      // A span 3.1 to 3.6 tries k = 12..14, and the centres 3.125 and 3.375 pass, adding 2/16 to
      // pixel 3.
      const int k0 = int(std::max(0.0, std::floor(4.0 * c0)));
      const int k1 = int(std::min(std::ceil(4.0 * c1), 4.0 * W));
      for (int k = k0; k < k1; ++k) {
        const double xs = (k + 0.5) / 4.0;
        if (c0 <= xs && xs < c1) row[k / 4] += 1.f / 16.f;
      }
    }
  }

  auto pic = std::make_shared<Picture>();
  pic->width = W;
  pic->height = H;
  pic->stride = 4 * W;
  pic->isFloat = 0;
  pic->pixels.resize(size_t(pic->stride) * size_t(H));
  for (size_t i = 0; i < coverage.size(); ++i) {
    const uint8_t v = toByte(std::min(coverage[i], 1.f) * 255.0);
    for (int ch = 0; ch < 4; ++ch) pic->pixels[4 * i + size_t(ch)] = v;
  }
  pic->id = nextPictureId();
  pic->source = "shape";
  pic->outline = makeOutline(*pic, pic->pixels.data(), 0, 0, kOutlineCells);
  return pic;
}

}  // namespace

PicturePtr makeShapePicture(const std::vector<ShapePolygon>& polygons, int32_t size, bool byShape) {
  // The size comes from scene files: a huge one would allocate its square.
  if (size > kShapeMaxSize) {
    diagf("shape picture size %d capped to %d", int(size), kShapeMaxSize);
    size = kShapeMaxSize;
  }
  // Clamped before the key is made, so all sizes beyond a limit share one entry.
  size = std::max(size, int32_t(kShapeMinSize));
  const Box box = boxOf(polygons);
  // No area span (also no points, or a coordinate that is not a number).
  if (!box.finite || !(box.x1 > box.x0) || !(box.y1 > box.y0)) return nullptr;
  // Finite coordinates can still lie an infinite span apart, such as -1e308 and 1e308, which would
  // make the scale 0.
  if (!std::isfinite(box.x1 - box.x0) || !std::isfinite(box.y1 - box.y0)) return nullptr;

  const uint64_t key = shapeKey(polygons, size, byShape, box);
  ShapeCache& cache = shapeCache();
  {
    std::lock_guard<std::mutex> lock(cache.lock);
    const auto it = cache.pictures.find(key);
    if (it != cache.pictures.end()) return it->second;
  }
  PicturePtr pic = drawShape(polygons, size, box);
  std::lock_guard<std::mutex> lock(cache.lock);
  // Drops every entry at once; pictures already handed out live on through their shared pointers.
  if (cache.pictures.size() > kShapeCacheLimit) cache.pictures.clear();
  cache.pictures[key] = pic;
  return pic;
}

}  // namespace deduv
