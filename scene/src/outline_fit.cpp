#include "scene/outline_fit.h"

#include <algorithm>
#include <cmath>

namespace deduv {
namespace {

constexpr int kTopSamples = 33;
constexpr double kSpan = 634;  // pixels across the longer side; 3 of margin each side
constexpr double kMargin = 3;

// The highest crossing of the vertical line at x, or false when no edge
// meets it. A two-point polyline has no closing edge here.
bool topAt(const std::vector<ShapePolygon>& outline, double x, double& top) {
  bool found = false;
  for (const ShapePolygon& line : outline) {
    const std::size_t n = line.size();
    const std::size_t edges = n >= 3 ? n : n - (n > 0);
    for (std::size_t j = 0; j < edges; ++j) {
      const ShapePoint& a = line[j];
      const ShapePoint& b = line[(j + 1) % n];
      // Half-open on the left: a vertex shared by two edges is met once.
      if ((x >= a.x) == (x >= b.x)) continue;
      const double y = a.y + (x - a.x) / (b.x - a.x) * (b.y - a.y);
      if (!found || y > top) top = y;
      found = true;
    }
  }
  return found;
}

}  // namespace

OutlineFit measureOutline(const std::vector<ShapePolygon>& outline) {
  OutlineFit fit;
  double minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
  for (const ShapePolygon& line : outline)
    for (const ShapePoint& p : line) {
      minX = std::min(minX, p.x);
      maxX = std::max(maxX, p.x);
      minY = std::min(minY, p.y);
      maxY = std::max(maxY, p.y);
    }
  const double W = maxX - minX, H = maxY - minY;
  // Also refuses no points (infinite bounds) and non-finite points.
  if (!(W > 0) || !(H > 0) || !std::isfinite(W) || !std::isfinite(H)) return fit;
  fit.minX = minX;
  fit.maxX = maxX;
  fit.minY = minY;
  fit.maxY = maxY;

  fit.scale = kSpan / std::max(W, H);
  const double sx = std::max(std::ceil(W * fit.scale) + 2 * kMargin, 8.0);
  const double sy = std::max(std::ceil(H * fit.scale) + 2 * kMargin, 8.0);
  fit.side = std::max(sx, sy);
  fit.centreX = (sx * 0.5 - kMargin) / fit.scale + minX;
  fit.centreY = (sy * 0.5 - kMargin) / fit.scale + minY;

  fit.topEdge.reserve(kTopSamples);
  for (int k = 0; k < kTopSamples; ++k) {
    const double x = (k * 0.996 * 0.03125 + 0.002) * W + minX;
    double top = 0;
    if (topAt(outline, x, top)) fit.topEdge.push_back({x, top});
  }

  // The foot: every polyline closed, whatever its count.
  const double y = minY + 0.015 * H;
  double lo = INFINITY, hi = -INFINITY;
  for (const ShapePolygon& line : outline) {
    const std::size_t n = line.size();
    for (std::size_t j = 0; j < n; ++j) {
      const ShapePoint& a = line[j];
      const ShapePoint& b = line[(j + 1) % n];
      if ((y >= a.y) == (y >= b.y)) continue;
      const double x = a.x + (y - a.y) / (b.y - a.y) * (b.x - a.x);
      lo = std::min(lo, x);
      hi = std::max(hi, x);
    }
  }
  fit.footMinX = lo <= hi ? lo : minX;
  fit.footMaxX = lo <= hi ? hi : maxX;
  return fit;
}

}  // namespace deduv
