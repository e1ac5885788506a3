#include <algorithm>
#include <cmath>
#include <deque>
#include <utility>

#include "deduv/coverage_cell.h"
#include "deduv/picture.h"

namespace deduv {

namespace {

constexpr float kEnvelopeFar = 1e20f;
constexpr float kNoHole = -1e6f;
constexpr float kUnreached = -1e30f;

bool hasPixels(const Picture& p) {
  return !p.pixels.empty() || p.hostPixels != nullptr || p.devicePixels != nullptr;
}

// Signed distances in layout units from squared cell distances: negative
// for the cells of `inside`, half a cell in from the boundary either way.
void signedField(const std::vector<uint8_t>& inside, const std::vector<float>& dToOutside,
                 const std::vector<float>& dToInside, float s, float* out) {
  for (size_t k = 0; k < inside.size(); ++k)
    out[k] = inside[k] ? -(std::sqrt(dToOutside[k]) - 0.5f) * s : (std::sqrt(dToInside[k]) - 0.5f) * s;
}

std::vector<uint8_t> invert(const std::vector<uint8_t>& mask) {
  std::vector<uint8_t> out(mask.size());
  for (size_t k = 0; k < mask.size(); ++k) out[k] = mask[k] ? 0 : 1;
  return out;
}

// Lines up to this long have every squared distance exact in a float and far
// below half a float step of kEnvelopeFar, which the shortcuts below rely on.
constexpr int kExactLine = 1 << 20;

// Lower envelope of the parabolas rooted at (p, f[p]): v holds their roots,
// z the boundaries between neighbouring ones (scratch of n and n + 1).
void envelope1d(const float* f, int n, float* out, int* v, double* z) {
  int k = 0;
  v[0] = 0;
  z[0] = -double(kEnvelopeFar);
  z[1] = double(kEnvelopeFar);
  auto cross = [&](int q, int p) {
    return ((double(f[q]) + double(q) * q) - (double(f[p]) + double(p) * p)) / (2.0 * q - 2.0 * p);
  };
  for (int q = 1; q < n; ++q) {
    double s = cross(q, v[k]);
    while (s <= z[k] && k > 0) {
      --k;
      s = cross(q, v[k]);
    }
    if (s <= z[k]) {
      // Below the first parabola everywhere: it takes its place.
      v[0] = q;
      continue;
    }
    ++k;
    v[k] = q;
    z[k] = s;
    z[k + 1] = double(kEnvelopeFar);
  }
  k = 0;
  for (int q = 0; q < n; ++q) {
    while (z[k + 1] < q) ++k;
    const int p = v[k];
    out[q] = float(double(q - p) * (q - p) + double(f[p]));
  }
}

// The column pass of a 0/kEnvelopeFar grid, as the envelope gives it: the squared
// distance to the nearest set cell of the column, or kEnvelopeFar when it has none
// (parabolas rooted at kEnvelopeFar never reach into the line). Two sweeps down the
// rows instead of one gathered column at a time.
void columnDistances(const uint8_t* grid, int width, int height, float* d) {
  constexpr int kNone = -1;
  std::vector<int> nearest(static_cast<size_t>(width), kNone);
  // Down: the distance to the last set cell above, kNone for none.
  std::vector<int> above(size_t(width) * size_t(height));
  for (int y = 0; y < height; ++y) {
    const uint8_t* g = grid + size_t(y) * size_t(width);
    int* a = above.data() + size_t(y) * size_t(width);
    for (int x = 0; x < width; ++x) {
      if (g[x]) nearest[size_t(x)] = y;
      a[x] = nearest[size_t(x)] == kNone ? kNone : y - nearest[size_t(x)];
    }
  }
  std::fill(nearest.begin(), nearest.end(), kNone);
  for (int y = height - 1; y >= 0; --y) {
    const uint8_t* g = grid + size_t(y) * size_t(width);
    const int* a = above.data() + size_t(y) * size_t(width);
    float* out = d + size_t(y) * size_t(width);
    for (int x = 0; x < width; ++x) {
      if (g[x]) nearest[size_t(x)] = y;
      int dist = a[x];
      if (nearest[size_t(x)] != kNone && (dist == kNone || nearest[size_t(x)] - y < dist)) dist = nearest[size_t(x)] - y;
      out[x] = dist == kNone ? kEnvelopeFar : float(double(dist) * dist + 0.0);
    }
  }
}

// True when the envelope would give the row back unchanged: every value 0
// (each cell its own nearest) or every value kEnvelopeFar.
bool givenBack(const float* row, int n) {
  const float first = row[0];
  if (first != 0.0f && first != kEnvelopeFar) return false;
  for (int x = 1; x < n; ++x)
    if (row[x] != first) return false;
  return true;
}

// Escape level: the best bottleneck of `level` over 8-connected paths from
// the border, i.e. the reconstruction by dilation of the border values under
// `level`. A forward and a backward raster sweep settle most cells; a FIFO
// of the cells that can still raise a neighbour finishes the rest. Only
// min and max of the given values: the same result as any exact search.
std::vector<float> escapeLevels(const std::vector<float>& level, int cx, int cy) {
  const size_t count = size_t(cx) * size_t(cy);
  std::vector<float> e(count, kUnreached);
  for (int i = 0; i < cx; ++i) {
    e[size_t(i)] = level[size_t(i)];
    e[count - size_t(cx) + size_t(i)] = level[count - size_t(cx) + size_t(i)];
  }
  for (int j = 0; j < cy; ++j) {
    const size_t a = size_t(j) * size_t(cx), b = a + size_t(cx) - 1;
    e[a] = level[a];
    e[b] = level[b];
  }
  // Forward: from the left and the row below.
  for (int j = 0; j < cy; ++j)
    for (int i = 0; i < cx; ++i) {
      const size_t k = size_t(j) * size_t(cx) + size_t(i);
      float m = e[k];
      if (i > 0) m = std::max(m, e[k - 1]);
      if (j > 0) {
        const size_t u = k - size_t(cx);
        m = std::max(m, e[u]);
        if (i > 0) m = std::max(m, e[u - 1]);
        if (i + 1 < cx) m = std::max(m, e[u + 1]);
      }
      e[k] = std::min(m, level[k]);
    }
  // Backward: from the right and the row above; a cell that could still
  // raise one of those is queued.
  std::deque<int32_t> queue;
  for (int j = cy - 1; j >= 0; --j)
    for (int i = cx - 1; i >= 0; --i) {
      const size_t k = size_t(j) * size_t(cx) + size_t(i);
      size_t after[4];
      int n = 0;
      if (i + 1 < cx) after[n++] = k + 1;
      if (j + 1 < cy) {
        const size_t u = k + size_t(cx);
        after[n++] = u;
        if (i > 0) after[n++] = u - 1;
        if (i + 1 < cx) after[n++] = u + 1;
      }
      float m = e[k];
      for (int t = 0; t < n; ++t) m = std::max(m, e[after[t]]);
      e[k] = std::min(m, level[k]);
      for (int t = 0; t < n; ++t)
        if (e[after[t]] < e[k] && e[after[t]] < level[after[t]]) {
          queue.push_back(int32_t(k));
          break;
        }
    }
  while (!queue.empty()) {
    const size_t k = size_t(queue.front());
    queue.pop_front();
    const int i = int(k % size_t(cx)), j = int(k / size_t(cx));
    for (int dj = -1; dj <= 1; ++dj)
      for (int di = -1; di <= 1; ++di) {
        const int ni = i + di, nj = j + dj;
        if ((di == 0 && dj == 0) || ni < 0 || nj < 0 || ni >= cx || nj >= cy) continue;
        const size_t nk = size_t(nj) * size_t(cx) + size_t(ni);
        if (e[nk] < e[k] && e[nk] < level[nk]) {
          e[nk] = std::min(e[k], level[nk]);
          queue.push_back(int32_t(nk));
        }
      }
  }
  return e;
}

}  // namespace

OutlineGrid::OutlineGrid(const Picture& picture, int layoutWidth, int layoutHeight, double maxCells) {
  const int w = layoutWidth == 0 ? picture.width : layoutWidth;
  const int h = layoutHeight == 0 ? picture.height : layoutHeight;
  if (picture.width <= 0 || picture.height <= 0 || w <= 0 || h <= 0 || !hasPixels(picture)) return;
  const double longer = std::max(w, h);
  const double cell = std::max(1.0, longer / std::max(maxCells, 16.0));
  const double m = longer * 0.25;
  layoutW = w;
  layoutH = h;
  scaleX = float(double(picture.width) / w);
  scaleY = float(double(picture.height) / h);
  cellSize = float(cell);
  margin = float(m);
  cellsX = int32_t(std::ceil((w + 2 * m) / cell));
  cellsY = int32_t(std::ceil((h + 2 * m) / cell));
}

void Picture::coverageGrid(const void* pixelData, OutlineGrid& grid) const {
  if (grid.cellsX <= 0 || grid.cellsY <= 0) {
    grid.coverage.clear();
    return;
  }
  grid.coverage.assign(size_t(grid.cellsX) * size_t(grid.cellsY), 0);
  if (!pixelData || width <= 0 || height <= 0) return;

  const pk::PicDesc d = desc();
  const pk::OutlineGridU g{grid.cellsX, grid.cellsY, grid.layoutW, grid.layoutH,
                           grid.cellSize, grid.margin, grid.scaleX, grid.scaleY};
  for (int j = 0; j < grid.cellsY; ++j)
    for (int i = 0; i < grid.cellsX; ++i)
      grid.coverage[size_t(j) * size_t(grid.cellsX) + size_t(i)] = coverageCell(pixelData, d, g, i, j);
}

void distanceTransform1d(const float* f, int n, float* out) {
  if (n <= 0) return;
  std::vector<int> v(static_cast<size_t>(n));
  std::vector<double> z(static_cast<size_t>(n) + 1);
  envelope1d(f, n, out, v.data(), z.data());
}

std::vector<float> distanceTransform2d(const std::vector<uint8_t>& grid, int width, int height) {
  if (width <= 0 || height <= 0 || grid.size() < size_t(width) * size_t(height)) return {};
  std::vector<float> d(size_t(width) * size_t(height));
  const int longer = std::max(width, height);
  std::vector<int> v(static_cast<size_t>(longer));
  std::vector<double> z(static_cast<size_t>(longer) + 1);
  std::vector<float> line(static_cast<size_t>(longer)), out(static_cast<size_t>(longer));
  if (longer <= kExactLine) {
    columnDistances(grid.data(), width, height, d.data());
  } else {
    for (size_t k = 0; k < d.size(); ++k) d[k] = grid[k] ? 0.0f : kEnvelopeFar;
    for (int x = 0; x < width; ++x) {
      for (int y = 0; y < height; ++y) line[size_t(y)] = d[size_t(y) * size_t(width) + size_t(x)];
      envelope1d(line.data(), height, out.data(), v.data(), z.data());
      for (int y = 0; y < height; ++y) d[size_t(y) * size_t(width) + size_t(x)] = out[size_t(y)];
    }
  }
  for (int y = 0; y < height; ++y) {
    float* row = d.data() + size_t(y) * size_t(width);
    if (longer <= kExactLine && givenBack(row, width)) continue;
    envelope1d(row, width, out.data(), v.data(), z.data());
    std::copy(out.begin(), out.begin() + width, row);
  }
  return d;
}

OutlinePtr traceOutline(const OutlineGrid& grid) {
  auto result = std::make_shared<Outline>();
  const int cx = grid.cellsX, cy = grid.cellsY;
  if (cx <= 0 || cy <= 0) return result;
  const size_t count = size_t(cx) * size_t(cy);
  if (grid.coverage.size() != count) return result;
  const std::vector<uint8_t>& covered = grid.coverage;
  if (std::none_of(covered.begin(), covered.end(), [](uint8_t c) { return c != 0; })) return result;
  const float s = grid.cellSize;

  auto isBorder = [&](int i, int j) { return i == 0 || j == 0 || i == cx - 1 || j == cy - 1; };

  // Outside: uncovered cells 4-connected to an uncovered border cell.
  std::vector<uint8_t> outside(count, 0);
  std::vector<int> stack;
  for (int j = 0; j < cy; ++j)
    for (int i = 0; i < cx; ++i) {
      const size_t k = size_t(j) * size_t(cx) + size_t(i);
      if (isBorder(i, j) && !covered[k] && !outside[k]) {
        outside[k] = 1;
        stack.push_back(int(k));
      }
    }
  while (!stack.empty()) {
    const int k = stack.back();
    stack.pop_back();
    const int i = k % cx, j = k / cx;
    const int next[4][2] = {{i - 1, j}, {i + 1, j}, {i, j - 1}, {i, j + 1}};
    for (const auto& n : next) {
      if (n[0] < 0 || n[1] < 0 || n[0] >= cx || n[1] >= cy) continue;
      const size_t nk = size_t(n[1]) * size_t(cx) + size_t(n[0]);
      if (covered[nk] || outside[nk]) continue;
      outside[nk] = 1;
      stack.push_back(int(nk));
    }
  }
  std::vector<uint8_t> hole(count, 0);
  bool hasHoles = false;
  for (size_t k = 0; k < count; ++k) {
    hole[k] = !covered[k] && !outside[k];
    hasHoles = hasHoles || hole[k];
  }

  std::vector<float> plane0(count), plane1;
  if (!hasHoles) {
    signedField(covered, distanceTransform2d(invert(covered), cx, cy), distanceTransform2d(covered, cx, cy), s,
                plane0.data());
  } else {
    // Holes count as inside for the silhouette; plane 1 keeps them apart.
    const std::vector<uint8_t> insideOrHole = invert(outside);
    signedField(insideOrHole, distanceTransform2d(outside, cx, cy), distanceTransform2d(insideOrHole, cx, cy),
                s, plane0.data());
    const std::vector<float> toCovered = distanceTransform2d(covered, cx, cy);
    const std::vector<float> toHole = distanceTransform2d(hole, cx, cy);
    plane1.resize(count);
    for (size_t k = 0; k < count; ++k)
      plane1[k] = hole[k] ? (std::sqrt(toCovered[k]) - 0.5f) * s - s : -(std::sqrt(toHole[k]) - 0.5f) * s - s;
  }

  // Escape level: a bay behind a narrower neck stays below its own distance.
  const std::vector<float> escape = escapeLevels(plane0, cx, cy);
  bool hasPockets = false;
  for (size_t k = 0; k < count && !hasPockets; ++k)
    hasPockets = plane0[k] > 0 && escape[k] < plane0[k] - 0.01f * s;

  Outline& o = *result;
  o.field = std::move(plane0);
  if (hasHoles || hasPockets) {
    if (plane1.empty()) plane1.assign(count, kNoHole);
    o.field.insert(o.field.end(), plane1.begin(), plane1.end());
  }
  if (hasPockets) o.field.insert(o.field.end(), escape.begin(), escape.end());
  o.kind = hasPockets ? 2 : hasHoles ? 1 : 0;
  o.cellsX = cx;
  o.cellsY = cy;
  o.valid = 1;
  o.originX = o.originY = -grid.margin;
  o.cellSize = s;
  o.invCellSize = 1.0f / s;
  return result;
}

OutlinePtr makeOutline(const Picture& picture, const void* pixelData, int layoutWidth, int layoutHeight,
                       double maxCells) {
  OutlineGrid grid(picture, layoutWidth, layoutHeight, maxCells);
  if (!pixelData || grid.cellsX <= 0 || grid.cellsY <= 0) return std::make_shared<Outline>();
  picture.coverageGrid(pixelData, grid);
  return traceOutline(grid);
}

}  // namespace deduv
