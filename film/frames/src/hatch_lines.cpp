/*
 * Fills closed outlines with uneven, hand-like hatching. The outlines are turned until the hatch
 * direction lies flat, cut by horizontal scan lines, and the inside spans are turned back as
 * strokes. Jitter depends only on the seed and the order of draws, so equal input repeats exactly,
 * while one draw more or less changes the strokes after it.
 */
#include "film/frames/hatch_lines.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace sl {

namespace {

// xxHash's final avalanche over a golden-ratio counter.
struct Jitter {
  std::uint32_t state;
  double next() {
    state += 2654435769u;
    std::uint32_t z = state;
    z ^= z >> 15;
    z *= 2246822519u;
    z ^= z >> 13;
    z *= 3266489917u;
    z ^= z >> 16;
    state = z;
    return double(z & 0xFFFFFFu) / 16777216.0;
  }
};

}  // namespace

std::vector<std::vector<V2>> hatchLines(const std::vector<std::vector<V2>>& polylines, double angleDegrees,
                                        double spacing, int seed, bool joined, int maxLines) {
  std::vector<std::vector<V2>> out;
  if (!(spacing > 1e-9) || !std::isfinite(angleDegrees)) return out;
  const double a = -angleDegrees * M_PI / 180.0, ca = std::cos(a), sa = std::sin(a);
  std::vector<std::vector<V2>> turned;
  double ymin = 1e300, ymax = -1e300;
  for (const auto& poly : polylines) {
    std::vector<V2>& r = turned.emplace_back();
    r.reserve(poly.size());
    for (V2 p : poly) {
      const V2 q{p.x * ca - p.y * sa, p.x * sa + p.y * ca};
      ymin = std::min(ymin, q.y);
      ymax = std::max(ymax, q.y);
      r.push_back(q);
    }
  }
  if (!(ymin < ymax)) return out;
  const int lines = std::max(maxLines, 1);
  // Widens the spacing to respect the line limit: height 1000 at spacing 2 with 100 lines becomes
  // 10.
  if ((ymax - ymin) / spacing > lines) spacing = (ymax - ymin) / lines;
  // Joined strokes overshoot the outline slightly; separate ones stop short of it.
  const double jitter = joined ? -0.15 * spacing : 0.35 * spacing;
  const double shortest = 0.4 * spacing;
  auto back = [&](double x, double y) { return V2{x * ca + y * sa, -x * sa + y * ca}; };

  Jitter rng{std::uint32_t(seed)};
  std::vector<V2> zigzag;
  std::vector<double> xs;
  int parity = 0;
  for (double y = ymin + 0.5 * spacing; y < ymax;) {
    xs.clear();
    for (const auto& poly : turned) {
      const std::size_t n = poly.size();
      for (std::size_t i = 0; i < n; ++i) {
        const V2 p = poly[i], q = poly[(i + 1) % n];
        // The strict test skips flat edges, which would divide by zero.
        if ((p.y - y) * (q.y - y) < 0) xs.push_back(p.x + (y - p.y) * (q.x - p.x) / (q.y - p.y));
      }
    }
    std::sort(xs.begin(), xs.end());
    // Sorted crossings pair up by the even-odd rule, leaving holes empty: 10, 20, 30, 40 gives 10
    // to 20 and 30 to 40.
    for (std::size_t k = 0; k + 1 < xs.size(); k += 2) {
      const double x0 = xs[k] + rng.next() * jitter;
      const double x1 = xs[k + 1] - rng.next() * jitter;
      if (x1 - x0 < shortest) continue;
      const double y0 = y + (rng.next() - 0.5) * 0.08 * spacing;
      const double y1 = y + (rng.next() - 0.5) * 0.08 * spacing;
      V2 s = back(x0, y0), e = back(x1, y1);
      // Alternate rows run backwards, so joined strokes form a zigzag.
      if (parity == 1) std::swap(s, e);
      if (joined) {
        zigzag.push_back(s);
        zigzag.push_back(e);
      } else {
        out.push_back({s, e});
      }
    }
    parity = 1 - parity;
    const double next = y + (0.82 + 0.36 * rng.next()) * spacing;
    if (!(next > y)) break;  // far from the origin a step can vanish in rounding
    y = next;
  }
  if (joined && zigzag.size() >= 2) out.push_back(std::move(zigzag));
  return out;
}

}  // namespace sl
