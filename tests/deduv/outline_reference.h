/*
 * Turns a grid of covered cells into up to three planes of floats stored one after another. The
 * tracer floods the uncovered cells from the border, takes what the flood misses as holes, and
 * gets signed distances from exact squared distance transforms. A best-first search from the
 * border then finds the cells that lie behind a narrower passage. The planes must be built in that
 * order, since the search reads the finished silhouette plane. The functions share no state beyond
 * the constants.
 */
#pragma once
// The outline tracer in its first, plain form (a priority queue for the
// escape level, every line of the distance transforms through the parabola
// envelope): the reference the tracer is compared with byte for byte.
#include <algorithm>
#include <cmath>
#include <memory>
#include <queue>
#include <utility>
#include <vector>

#include "deduv/picture.h"

namespace outline_ref {

using deduv::Outline;
using deduv::OutlineGrid;
using deduv::OutlinePtr;
using deduv::Picture;

// Stands for "no set cell" in the squared distances. It is finite, so subtracting two such values
// in the envelope gives a number, where two infinities would give NaN.
inline constexpr float kFar = 1e20f;
inline constexpr float kNoHole = -1e6f;
inline constexpr float kUnreached = -1e30f;

// Signed distances in layout units from squared cell distances: negative
// for the cells of `inside`, half a cell in from the boundary either way.
inline void signedField(const std::vector<uint8_t>& inside, const std::vector<float>& dToOutside,
                 const std::vector<float>& dToInside, float s, float* out) {
  // Cell centres next to the boundary have squared distance 1 and lie half a cell from it: with s
  // = 1.25 the outer one gets 0.625 and the inner one -0.625.
  for (size_t k = 0; k < inside.size(); ++k)
    out[k] = inside[k] ? -(std::sqrt(dToOutside[k]) - 0.5f) * s : (std::sqrt(dToInside[k]) - 0.5f) * s;
}

inline std::vector<uint8_t> invert(const std::vector<uint8_t>& mask) {
  std::vector<uint8_t> out(mask.size());
  for (size_t k = 0; k < mask.size(); ++k) out[k] = mask[k] ? 0 : 1;
  return out;
}

// Sets out[q] to the smallest (q - p)^2 + f[p] over all p; {kFar, 0, kFar} becomes {1, 0, 1}. out
// must not overlap f, because f is still read while out is being written.
inline void distanceTransform1d(const float* f, int n, float* out) {
  if (n <= 0) return;
  // Lower envelope of the parabolas rooted at (p, f[p]): v holds their roots,
  // z the boundaries between neighbouring ones.
  std::vector<int> v(static_cast<size_t>(n));
  // One more entry than roots: with all n roots kept, the closing boundary goes to z[n].
  std::vector<double> z(static_cast<size_t>(n) + 1);
  int k = 0;
  v[0] = 0;
  z[0] = -double(kFar);
  z[1] = double(kFar);
  auto cross = [&](int q, int p) {
    return ((double(f[q]) + double(q) * q) - (double(f[p]) + double(p) * p)) / (2.0 * q - 2.0 * p);
  };
  for (int q = 1; q < n; ++q) {
    double s = cross(q, v[size_t(k)]);
    // A crossing at or before the start of the last root's stretch means the new parabola hides
    // that root entirely, so it is dropped and the one before it is tried.
    while (s <= z[size_t(k)] && k > 0) {
      --k;
      s = cross(q, v[size_t(k)]);
    }
    if (s <= z[size_t(k)]) {
      // Below the first parabola everywhere: it takes its place.
      v[0] = q;
      continue;
    }
    ++k;
    v[size_t(k)] = q;
    z[size_t(k)] = s;
    z[size_t(k) + 1] = double(kFar);
  }
  // q only grows, so k never has to step back and the whole line takes linear time. The kFar
  // boundary after the last root ends the search.
  k = 0;
  for (int q = 0; q < n; ++q) {
    while (z[size_t(k) + 1] < q) ++k;
    const int p = v[size_t(k)];
    out[q] = float(double(q - p) * (q - p) + double(f[p]));
  }
}

// Columns first, then rows over their results: with only cell (0, 0) set, the first pass leaves 16
// at (0, 4) and the second adds 3 squared, giving 25 at (3, 4). Bad sizes or a short grid return
// an empty vector.
inline std::vector<float> distanceTransform2d(const std::vector<uint8_t>& grid, int width, int height) {
  if (width <= 0 || height <= 0 || grid.size() < size_t(width) * size_t(height)) return {};
  std::vector<float> d(size_t(width) * size_t(height));
  for (size_t k = 0; k < d.size(); ++k) d[k] = grid[k] ? 0.0f : kFar;
  const int longer = std::max(width, height);
  std::vector<float> line(static_cast<size_t>(longer)), out(static_cast<size_t>(longer));
  for (int x = 0; x < width; ++x) {
    for (int y = 0; y < height; ++y) line[size_t(y)] = d[size_t(y) * size_t(width) + size_t(x)];
    distanceTransform1d(line.data(), height, out.data());
    for (int y = 0; y < height; ++y) d[size_t(y) * size_t(width) + size_t(x)] = out[size_t(y)];
  }
  for (int y = 0; y < height; ++y) {
    float* row = d.data() + size_t(y) * size_t(width);
    distanceTransform1d(row, width, out.data());
    std::copy(out.begin(), out.begin() + width, row);
  }
  return d;
}

// The result is never null: empty dimensions, a coverage of the wrong size or no covered cell
// return the Outline as constructed.
inline OutlinePtr traceOutline(const OutlineGrid& grid) {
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
    // Four neighbours only, so the flood cannot slip diagonally between two covered cells that
    // touch at a corner. Cells are marked when pushed, which puts each on the stack at most once.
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
    // The extra - s moves the zero line one cell into the hole: a hole cell beside covered ones
    // gets -0.5 s, the next one in 0.5 s. A hole one cell wide therefore stays negative
    // throughout.
    plane1.resize(count);
    for (size_t k = 0; k < count; ++k)
      plane1[k] = hole[k] ? (std::sqrt(toCovered[k]) - 0.5f) * s - s : -(std::sqrt(toHole[k]) - 0.5f) * s - s;
  }

  // Escape level: the best bottleneck of plane 0 over 8-connected paths from
  // the border; a bay behind a narrower neck stays below its own distance.
  std::vector<float> escape(count, kUnreached);
  std::vector<uint8_t> settled(count, 0);
  std::priority_queue<std::pair<float, int>> queue;
  for (int j = 0; j < cy; ++j)
    for (int i = 0; i < cx; ++i)
      if (isBorder(i, j)) {
        const size_t k = size_t(j) * size_t(cx) + size_t(i);
        escape[k] = plane0[k];
        queue.emplace(escape[k], int(k));
      }
  while (!queue.empty()) {
    // The queue gives the highest level first, so a cell's level is final when it is first taken
    // out. Older, lower entries for the same cell are skipped as settled.
    const int k = queue.top().second;
    queue.pop();
    if (settled[size_t(k)]) continue;
    settled[size_t(k)] = 1;
    const int i = k % cx, j = k / cx;
    for (int dj = -1; dj <= 1; ++dj)
      for (int di = -1; di <= 1; ++di) {
        const int ni = i + di, nj = j + dj;
        if ((di == 0 && dj == 0) || ni < 0 || nj < 0 || ni >= cx || nj >= cy) continue;
        const size_t nk = size_t(nj) * size_t(cx) + size_t(ni);
        if (settled[nk]) continue;
        // A path is only as good as its lowest cell: a bay cell with distance 3 reached through a
        // neck of 0.5 gets 0.5.
        const float offer = std::min(escape[size_t(k)], plane0[nk]);
        if (offer > escape[nk]) {
          escape[nk] = offer;
          queue.emplace(offer, int(nk));
        }
      }
  }
  bool hasPockets = false;
  // Only cells outside the silhouette count, and the 0.01 s margin keeps tiny differences from
  // passing as a pocket. This must run before plane0 is moved into the result.
  for (size_t k = 0; k < count && !hasPockets; ++k)
    hasPockets = plane0[k] > 0 && escape[k] < plane0[k] - 0.01f * s;

  Outline& o = *result;
  o.field = std::move(plane0);
  if (hasHoles || hasPockets) {
    // Escape is the third plane, so pockets without holes still need a second one to keep it at
    // offset 2 * count.
    if (plane1.empty()) plane1.assign(count, kNoHole);
    o.field.insert(o.field.end(), plane1.begin(), plane1.end());
  }
  if (hasPockets) o.field.insert(o.field.end(), escape.begin(), escape.end());
  // The field holds kind + 1 planes: a 40x40 grid with pockets has 4800 floats, with or without
  // holes.
  o.kind = hasPockets ? 2 : hasHoles ? 1 : 0;
  o.cellsX = cx;
  o.cellsY = cy;
  o.valid = 1;
  o.originX = o.originY = -grid.margin;
  o.cellSize = s;
  o.invCellSize = 1.0f / s;
  return result;
}


}  // namespace outline_ref
