// The segment tree of a wide soft command and the searches in it.
#include "tile_field.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "tile_pixel.h"

namespace sl {
namespace {

constexpr std::int32_t kFieldLeaf = 8;
// Deeper than any tree of a frame's segments (a leaf holds at least four).
constexpr int kFieldStack = 64;
// Keeps node positions and lattice indices finite and within int range.
constexpr double kFieldCoordLimit = 1e8;

struct TreeBuilder {
  const float* segs;
  std::vector<float>& boxes;
  std::vector<std::int32_t>& links;
  std::vector<std::int32_t>& order;

  void boxOf(std::int32_t from, std::int32_t to, float b[4]) const {
    b[0] = b[1] = std::numeric_limits<float>::infinity();
    b[2] = b[3] = -std::numeric_limits<float>::infinity();
    for (std::int32_t k = from; k < to; ++k) {
      const float* s = segs + static_cast<std::size_t>(order[static_cast<std::size_t>(k)]) * 4;
      b[0] = std::min({b[0], s[0], s[2]});
      b[1] = std::min({b[1], s[1], s[3]});
      b[2] = std::max({b[2], s[0], s[2]});
      b[3] = std::max({b[3], s[1], s[3]});
    }
  }

  // Builds the node of order[from..to) and below it; returns its index.
  std::int32_t build(std::int32_t from, std::int32_t to) {
    const std::int32_t node = static_cast<std::int32_t>(links.size() / 2);
    float b[4];
    boxOf(from, to, b);
    boxes.insert(boxes.end(), b, b + 4);
    links.push_back(from);
    links.push_back(to - from);
    if (to - from <= kFieldLeaf) return node;
    // Split at the median of the segments' middles along the wider side of their box.
    float lo[2] = {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity()};
    float hi[2] = {-lo[0], -lo[1]};
    for (std::int32_t k = from; k < to; ++k) {
      const float* s = segs + static_cast<std::size_t>(order[static_cast<std::size_t>(k)]) * 4;
      for (int a = 0; a < 2; ++a) {
        const float mid = 0.5f * (s[a] + s[a + 2]);
        lo[a] = std::min(lo[a], mid);
        hi[a] = std::max(hi[a], mid);
      }
    }
    const int axis = hi[0] - lo[0] >= hi[1] - lo[1] ? 0 : 1;
    const std::int32_t half = from + (to - from) / 2;
    const auto first = order.begin() + from;
    std::nth_element(first, order.begin() + half, order.begin() + to, [&](std::int32_t p, std::int32_t q) {
      const float* a = segs + static_cast<std::size_t>(p) * 4;
      const float* c = segs + static_cast<std::size_t>(q) * 4;
      const float ma = a[axis] + a[axis + 2], mc = c[axis] + c[axis + 2];
      return ma < mc || (ma == mc && p < q);
    });
    build(from, half);
    const std::int32_t second = build(half, to);
    links[static_cast<std::size_t>(node) * 2] = second;
    links[static_cast<std::size_t>(node) * 2 + 1] = 0;
    return node;
  }
};

float boxDistance2(const float* b, float x, float y) {
  const float dx = std::max(std::max(b[0] - x, x - b[2]), 0.0f);
  const float dy = std::max(std::max(b[1] - y, y - b[3]), 0.0f);
  return dx * dx + dy * dy;
}

// fieldDistance, inlined into the searches' loops.
inline float distanceTo(const TileCmd& c, const ShadeInputs& in, std::int32_t si, float x, float y) {
  const float* s = in.segs + static_cast<std::size_t>(si) * 4;
  const float dx = s[2] - s[0], dy = s[3] - s[1];
  const float len2 = dx * dx + dy * dy;
  const float t = len2 > 1e-12f ? std::clamp(((x - s[0]) * dx + (y - s[1]) * dy) / len2, 0.0f, 1.0f) : 0.0f;
  const float ex = s[0] + dx * t - x, ey = s[1] + dy * t - y;
  float d = std::sqrt(ex * ex + ey * ey);
  if (c.stroke != 0 && c.dashOn > 0) {
    const float period = c.dashOn + c.dashOff;
    const float along = std::sqrt(len2) * t + in.segExtra[static_cast<std::size_t>(si) * 2] + c.dashPhase;
    const float m = along - std::floor(along / period) * period;
    const float gap = m > c.dashOn ? std::min(m - c.dashOn, period - m) : 0.0f;
    d = std::sqrt(gap * gap + d * d);
  }
  return d;
}

}  // namespace

float fieldDistance(const TileCmd& c, const ShadeInputs& in, std::int32_t si, float x, float y) {
  return distanceTo(c, in, si, x, y);
}

float fieldStep(double soft, bool aliased) {
  if (aliased || !(soft >= kFieldSoftFrom)) return 0.0f;
  return static_cast<float>(std::min(soft, kFieldCoordLimit));
}

void buildFieldTree(const float* segs, std::int32_t n, std::vector<float>& boxes, std::vector<std::int32_t>& links,
                    std::vector<std::int32_t>& order) {
  boxes.clear();
  links.clear();
  order.resize(static_cast<std::size_t>(std::max(n, 0)));
  for (std::int32_t k = 0; k < n; ++k) order[static_cast<std::size_t>(k)] = k;
  if (n <= 0) return;
  const std::uint64_t words = fieldTreeWords(static_cast<std::uint64_t>(n));
  boxes.reserve(static_cast<std::size_t>(words / 6 * 4));
  links.reserve(static_cast<std::size_t>(words / 6 * 2));
  TreeBuilder{segs, boxes, links, order}.build(0, n);
}

std::uint64_t fieldTreeWords(std::uint64_t n) {
  // Every leaf but a lone one holds at least kFieldLeaf / 2 segments, so a
  // tree has at most 2 (n / 4 + 1) nodes of six words, and n entries in order.
  const std::uint64_t nodes = 2 * (n / (kFieldLeaf / 2) + 1);
  return nodes * 6 + n;
}

FieldNear fieldNearest(const TileCmd& c, const ShadeInputs& in, float qx, float qy) {
  const float* boxes = in.fieldBoxes;
  const std::int32_t* links = in.fieldLinks;
  // Nodes to visit, each with its box's squared distance, nearest last.
  std::int32_t stack[kFieldStack];
  float stackD2[kFieldStack];
  int top = 0;
  stack[top] = c.fieldRoot;
  stackD2[top++] = boxDistance2(boxes + static_cast<std::size_t>(c.fieldRoot) * 4, qx, qy);
  FieldNear best{-1, std::numeric_limits<float>::infinity()};
  // A box is passed over only when it lies farther than the best so far by
  // more than rounding: a segment as near as the best is always measured,
  // so the lowest index of equals wins whatever the order. So is a segment
  // whose squared distance from the line lies beyond that bound (its dashes
  // only take it farther): its distance is not taken.
  const auto bound = [](float d) { return d * d * (1 + 1e-5f) + 1e-12f; };
  const bool dashed = c.stroke != 0 && c.dashOn > 0;
  float best2 = best.distance;
  while (top > 0) {
    --top;
    if (stackD2[top] > best2) continue;
    const std::int32_t node = stack[top];
    const std::int32_t first = links[static_cast<std::size_t>(node) * 2];
    const std::int32_t count = links[static_cast<std::size_t>(node) * 2 + 1];
    if (count > 0) {
      for (std::int32_t k = first; k < first + count; ++k) {
        const std::int32_t si = in.fieldOrder[k];
        // distanceTo's steps, its square root left for those that may win.
        const float* sg = in.segs + static_cast<std::size_t>(si) * 4;
        const float dx = sg[2] - sg[0], dy = sg[3] - sg[1];
        const float len2 = dx * dx + dy * dy;
        const float t =
            len2 > 1e-12f ? std::clamp(((qx - sg[0]) * dx + (qy - sg[1]) * dy) / len2, 0.0f, 1.0f) : 0.0f;
        const float ex = sg[0] + dx * t - qx, ey = sg[1] + dy * t - qy;
        const float e2 = ex * ex + ey * ey;
        if (e2 > best2) continue;
        const float d = dashed ? distanceTo(c, in, si, qx, qy) : std::sqrt(e2);
        if (d < best.distance || (d == best.distance && si < best.index) || best.index < 0) {
          best = {si, d};
          best2 = bound(d);
        }
      }
      continue;
    }
    // The nearer child is taken first: pushed last.
    const std::int32_t a = node + 1, b = first;
    const float da = boxDistance2(boxes + static_cast<std::size_t>(a) * 4, qx, qy);
    const float db = boxDistance2(boxes + static_cast<std::size_t>(b) * 4, qx, qy);
    if (top + 2 > kFieldStack) continue;  // cannot happen: the tree is shallower
    const bool aFirst = da <= db;
    stack[top] = aFirst ? b : a;
    stackD2[top++] = aFirst ? db : da;
    stack[top] = aFirst ? a : b;
    stackD2[top++] = aFirst ? da : db;
  }
  return best;
}

namespace {

// The segments of c's tree in leaves whose box lies within reach(box) of
// (qx, qy), those passing keep(si), into out (at most most of them, sorted);
// false when there were more. Boxes are passed over only beyond rounding,
// as fieldNearest does.
template <class Reach, class Keep>
bool collectField(const TileCmd& c, const ShadeInputs& in, float qx, float qy, Reach reach, Keep keep, int most,
                  std::int32_t* out, int& count) {
  const float* boxes = in.fieldBoxes;
  const std::int32_t* links = in.fieldLinks;
  std::int32_t stack[kFieldStack];
  int top = 0;
  stack[top++] = c.fieldRoot;
  bool all = true;
  while (top > 0 && all) {
    const std::int32_t node = stack[--top];
    const float* box = boxes + static_cast<std::size_t>(node) * 4;
    const float radius = reach(box);
    if (boxDistance2(box, qx, qy) > radius * radius * (1 + 1e-5f) + 1e-12f) continue;
    const std::int32_t first = links[static_cast<std::size_t>(node) * 2];
    const std::int32_t n = links[static_cast<std::size_t>(node) * 2 + 1];
    if (n == 0) {
      if (top + 2 > kFieldStack) continue;  // cannot happen: the tree is shallower
      stack[top++] = first;
      stack[top++] = node + 1;
      continue;
    }
    for (std::int32_t k = first; k < first + n; ++k) {
      const std::int32_t si = in.fieldOrder[k];
      if (!keep(si)) continue;
      if (count == most) {
        all = false;
        break;
      }
      out[count++] = si;
    }
  }
  std::sort(out, out + count);
  return all;
}

}  // namespace

bool fieldWithin(const TileCmd& c, const ShadeInputs& in, float qx, float qy, float radius, int most,
                 std::int32_t* out, int& count) {
  count = 0;
  if (!(radius >= 0)) return true;
  return collectField(
      c, in, qx, qy, [radius](const float*) { return radius; },
      [&](std::int32_t si) { return distanceTo(c, in, si, qx, qy) <= radius; }, most, out, count);
}

float rivalReach(const TileCmd& c, const ShadeInputs& in, const float* b, const FieldNear& near, float r) {
  const float g = near.distance;
  // A dash's measure is not a distance to the segment: only the plain bound.
  if (!(g > r) || near.index < 0 || (c.stroke != 0 && c.dashOn > 0)) return 2 * r;
  const float* w = in.segs + static_cast<std::size_t>(near.index) * 4;
  const float x0 = std::min({b[0], w[0], w[2]}), y0 = std::min({b[1], w[1], w[3]});
  const float x1 = std::max({b[2], w[0], w[2]}), y1 = std::max({b[3], w[1], w[3]});
  const float span = std::sqrt((x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0));
  const float reach = r * 2 * span / (g - r);
  return reach < 2 * r ? reach : 2 * r;  // NaN: the plain bound
}

bool fieldRivals(const TileCmd& c, const ShadeInputs& in, float qx, float qy, float r, const FieldNear& near,
                 float slack, int most, std::int32_t* out, int& count) {
  count = 0;
  const float g = near.distance;
  if (!(g >= 0) || !(r >= 0)) return true;
  return collectField(
      c, in, qx, qy, [&](const float* box) { return g + rivalReach(c, in, box, near, r) + slack; },
      [&](std::int32_t si) {
        const float* sg = in.segs + static_cast<std::size_t>(si) * 4;
        const float b[4] = {std::min(sg[0], sg[2]), std::min(sg[1], sg[3]), std::max(sg[0], sg[2]),
                            std::max(sg[1], sg[3])};
        return distanceTo(c, in, si, qx, qy) <= g + rivalReach(c, in, b, near, r) + slack;
      },
      most, out, count);
}

}  // namespace sl
