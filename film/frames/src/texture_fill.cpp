// Procedural texture marks; see texture_marks.h. Every generator draws its
// random numbers in a fixed order, so a change of order changes every film's
// marks.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "film/frames/texture_marks.h"

namespace sl {

namespace {

// Hatch positions (lines x positions along them) per fill before the hatch
// coarsens: lit positions spend no marks, so the mark budget alone does not
// bound a hatch over a shape many mark sizes wide.
constexpr double kHatchPositions = 150000;

double dist(V2 a, V2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

// State for one fill: the shape is held by reference and must outlive it. The generators append to
// lines and dots and share one random run, so an extra draw in one mark shifts the marks after it.
struct Fill {
  const FlatShape& shape;
  double s;  // mark size
  double d;  // density, at least 0.05
  V2 light;
  TextureRun run;
  Path lines, dots;
  double cx, cy, W, H;

  // NaN, infinite and too small densities become 0.05, which keeps the divisions by sqrt(d)
  // finite.
  Fill(const FlatShape& f, double size, double density, V2 l, std::uint32_t seed)
      : shape(f), s(size), d(density > 0.05 && std::isfinite(density) ? density : 0.05), light(l) {
    // The multiplier spreads neighbouring seeds far apart in the state; seed 0 starts at 12345.
    run.state = 12345u + seed * 2654435761u;
    cx = 0.5 * (f.x0 + f.x1);
    cy = 0.5 * (f.y0 + f.y1);
    W = f.x1 - f.x0;
    H = f.y1 - f.y0;
  }

  double r() { return run.next(); }
  bool step() { return run.step(); }

  // About +1 on the side away from the light, -1 on the lit side.
  double shade(V2 p) const {
    // The divisor is the reach of the box's half extents along the light, so the corner furthest
    // from the light gives +1. The 1e-9 makes a zero light vector yield 0 instead of NaN.
    return -((p.x - cx) * light.x + (p.y - cy) * light.y) /
           (0.5 * (std::fabs(H * light.y) + std::fabs(W * light.x)) + 1e-9);
  }
  bool in(V2 p, double margin) const { return shape.inside(p, margin); }
  void clip(const std::vector<V2>& pts, double margin, double maxRun = 0) {
    clipPolyline(shape, pts, margin, lines, maxRun);
  }
  void scatter(double spacing, const std::function<void(V2, double)>& mark) {
    scatterJittered(shape, spacing, run, mark);
  }

  void leaves() {
    // Dividing by the root of the density makes the number of marks follow it: density 4 halves
    // the spacing and so gives about four times the positions.
    scatter(1.05 * s / std::sqrt(d), [&](V2 p, double u) {
      // Rejected positions return before the draws below, so moving these tests changes the random
      // numbers of later leaves.
      if (!in(p, 0.5 * s)) return;
      if (shade(p) < -0.35 && u < 0.55) return;
      const double th = (r() - 0.5) * 1.1;
      const double L = (0.32 + 0.22 * r()) * s;
      std::vector<V2> pts;
      // Seven points with v from -1 to 1 trace a parabola: w is -0.2 L at both ends and 0.35 L in
      // the middle. The result is turned by th.
      for (int i = 0; i <= 6; ++i) {
        const double v = i / 3.0 - 1, w = 0.55 * (1 - v * v) * L - 0.2 * L;
        pts.push_back({p.x + v * L * std::cos(th) - w * std::sin(th), p.y + v * L * std::sin(th) + w * std::cos(th)});
      }
      clip(pts, 0.12 * s);
      run.budget -= 1;
    });
  }

  void stipple() {
    scatter(0.3 * s / std::sqrt(d), [&](V2 p, double u) {
      // The chance of a dot is 15 % on the lit half and rises to 75 % where shade is 1.
      if (u > 0.15 + 0.6 * std::max(shade(p), 0.0)) return;
      if (!in(p, 0.1 * s)) return;
      const double a = (0.045 + 0.035 * r()) * s;
      dots.addEllipse(p.x, p.y, a, 0.9 * a);
      run.budget -= 1;
    });
  }

  void moss() {
    scatter(1.7 * s / std::sqrt(d), [&](V2 p, double u) {
      if (u > 0.7 || !in(p, 0.35 * s)) return;
      // Since r() is below 1, this gives 4 to 7 blobs.
      const int n = 4 + int(4 * r());
      for (int i = 0; i < n; ++i) {
        const double th = 6.2832 * r();
        const double rho = 0.45 * s * r();
        const V2 c{p.x + rho * std::cos(th), p.y + 0.7 * rho * std::sin(th)};
        // A blob off the shape has used its angle and distance draws but not its size draw.
        if (!in(c, 0.12 * s)) continue;
        const double a = (0.1 + 0.1 * r()) * s;
        dots.addEllipse(c.x, c.y, a, 0.8 * a);
      }
      run.budget -= 1;
    });
  }

  void grass() {
    scatter(1.4 * s / std::sqrt(d), [&](V2 p, double u) {
      if (u > 0.75 || !in(p, 0.2 * s)) return;
      const double h = (0.45 + 0.3 * r()) * s;
      for (int i = -1; i <= 1; ++i) {
        // Degrees, with -90 pointing towards smaller y: the blades lean about -114, -90 and -66,
        // each up to 7 either way.
        const double th = ((r() - 0.5) * 14 + 24 * i - 90) * std::numbers::pi / 180;
        const double len = i == 0 ? h : 0.75 * h;
        clip({{p.x + 0.06 * s * i, p.y},
              {p.x + 0.5 * len * std::cos(th) + 0.04 * s * i, p.y + 0.5 * len * std::sin(th)},
              {p.x + len * std::cos(th), p.y + len * std::sin(th)}},
             0.04 * s);
      }
      run.budget -= 1;
    });
  }

  void stone() {
    scatter(0.75 * s / std::sqrt(d), [&](V2 p, double u) {
      if (!in(p, 0.2 * s)) return;
      // u splits the positions: 55 % pebbles, 17 % short scratches and the rest bare. Bare ones
      // still spend budget.
      if (u < 0.55) {
        // Named draws fix which number goes where; two r() calls among a function's arguments
        // could run in either order.
        const double r1 = r(), r2 = r();
        const double a = (0.04 + 0.06 * r1) * s;
        dots.addEllipse(p.x, p.y, a, (0.6 + 0.4 * r2) * a);
      } else if (u < 0.72) {
        const double r1 = r(), r2 = r();
        const double th = 3.1416 * r1, len = (0.18 + 0.2 * r2) * s;
        const double dx = len * std::cos(th), dy = len * std::sin(th);
        clip({{p.x - dx, p.y - dy}, {p.x + dx, p.y + dy}}, 0.1 * s);
      }
      run.budget -= 1;
    });
    // One crack of six points, only where the shorter side is over five mark sizes. It wanders
    // sideways by -0.36 to 0.54 s a step and moves 0.4 to 0.8 s towards larger y.
    if (std::min(W, H) > 5 * s) {
      const double r1 = r(), r2 = r();
      std::vector<V2> pts{{shape.x0 + (0.3 + 0.4 * r1) * W, shape.y0 + (0.25 + 0.2 * r2) * H}};
      for (int i = 0; i < 5; ++i) {
        const double q1 = r(), q2 = r();
        pts.push_back({pts.back().x + (q1 - 0.4) * 0.9 * s, pts.back().y + (0.4 + 0.4 * q2) * s});
      }
      clip(pts, 0.3 * s);
    }
  }

  // Lines along the longer side of the box, waving across it.
  void fibres(bool grain) {
    // A square box counts as tall. From here on "along" and "across" stand for y and x when tall,
    // and for x and y otherwise.
    const bool tall = W <= H;
    const double E = (grain ? 0.95 : 0.7) * s / std::sqrt(d);
    const double crossEnd = tall ? shape.x1 : shape.y1;
    const double alongStart = tall ? shape.y0 : shape.x0, alongEnd = tall ? shape.y1 : shape.x1;
    const double f = grain ? 0.6 : 1.4, A = (grain ? 0.09 : 0.14) * s;
    double c = (tall ? shape.x0 : shape.y0) + (0.4 + 0.3 * r()) * E;
    while (c < crossEnd && step()) {
      double a = alongStart + r() * s * (grain ? 1 : 2);
      while (a < alongEnd) {
        const double k = r();
        const double L = grain ? (3.5 + 5 * k) * s : (1 + 1.8 * k) * s;
        if (run.budget < 1) break;
        const double phi = 6.28 * r();
        std::vector<V2> pts;
        for (int j = 0; j * 0.18 * s <= L && step(); ++j) {
          const double along = a + j * 0.18 * s;
          const double across = c + A * std::sin(along / s * f + phi + 0.05 * c);
          pts.push_back(tall ? V2{across, along} : V2{along, across});
        }
        clip(pts, 0.18 * s);
        run.budget -= 1;
        if (run.spent()) break;
        a += L + (grain ? 0.8 + 2.5 * r() : 0.5 + 1.2 * r()) * s;
      }
      // Advances 0.75 to 1.25 E, so the lines are E apart on average without looking ruled.
      c += (0.75 + 0.5 * r()) * E;
    }
    // Only grain gets knots: closed ovals stretched along the fibres. They spend no budget, and
    // their spacing ignores the density.
    if (!grain || run.spent()) return;
    const double ax = tall ? 0.12 : 0.3, ay = tall ? 0.3 : 0.12;
    scatter(4.5 * s, [&](V2 p, double u) {
      if (u > 0.35 || !in(p, 0.6 * s)) return;
      std::vector<V2> loop;
      for (int i = 0; i <= 14; ++i)
        loop.push_back({p.x + std::cos(i * 6.2832 / 14) * s * ax, p.y + std::sin(i * 6.2832 / 14) * s * ay});
      clip(loop, 0.1 * s);
    });
  }

  void hatch(double angleDegrees) {
    const double A = angleDegrees * std::numbers::pi / 180, ca = std::cos(A), sa = std::sin(A);
    // Half the box's diagonal, so sweeping from -R to R covers the box at whatever angle the hatch
    // has.
    const double R = 0.5 * std::hypot(W, H);
    // When the walk would visit too many positions the hatch is drawn as if
    // its marks were larger: coarser, but the same look.
    double m = s;
    // Positions are counted as lines times strides. Both counts shrink as m grows, hence the
    // square root: 600000 positions double m, which halves each count and leaves about 150000.
    const double n = (std::trunc(2 * R / (0.34 * m / std::sqrt(d))) + 1) * (std::trunc(2 * R / (0.14 * m)) + 1);
    if (n > kHatchPositions) m *= std::sqrt(n / kHatchPositions);
    const double spacing = 0.34 * m / std::sqrt(d), stride = 0.14 * m;
    std::vector<V2> runPts;
    // Ends a shaded stretch. The length limit of 1.2 to 2.2 m is drawn even if clipping then
    // leaves nothing, and it breaks long stretches into separate dashes.
    const auto flush = [&] {
      const double maxRun = (1.2 + r()) * m;
      clipPolyline(shape, runPts, 0.1 * m, lines, maxRun);
      runPts.clear();
      run.budget -= 1;
    };
    for (long i = 0; run.budget > 0 && !run.spent(); ++i) {
      const double o = -R + double(i) * spacing;
      if (o > R) break;
      // Each line gets its own shade threshold, from -0.095 to 0.255, so the hatch has a ragged
      // edge towards the light.
      const double k = 0.08 + 0.35 * (r() - 0.5);
      const V2 b{cx - o * sa, cy + o * ca};
      for (long j = 0;; ++j) {
        const double t = -R + double(j) * stride;
        if (t > R || !step()) break;
        const V2 p{b.x + t * ca, b.y + t * sa};
        if (shade(p) > k) {
          runPts.push_back(p);
        } else if (!runPts.empty()) {
          flush();
        }
      }
      // A stretch still dark at the end of the line has met no lit point to flush it.
      if (!runPts.empty()) flush();
    }
  }

  void rivets() {
    const double g = 2.2 * s / std::sqrt(d), off = 0.62 * s;
    for (const auto& ring : shape.rings) {
      // t is the distance to the next rivet from the start of the current edge. Subtracting the
      // edge's length carries the spacing round corners: with g = 4 and an edge of 10, rivets fall
      // at 2 and 6, and the next edge starts with t = 0.
      double t = g / 2;
      for (std::size_t i = 0; i < ring.size() && run.budget > 0 && !run.spent(); ++i) {
        const V2 a = ring[i], b = ring[(i + 1) % ring.size()];
        const double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
        if (!(len > 0)) continue;
        for (; t < len && run.budget > 0 && step(); t += g) {
          const V2 base{a.x + dx * t / len, a.y + dy * t / len};
          const V2 nrm{-dy / len * off, dx / len * off};
          V2 c{base.x + nrm.x, base.y + nrm.y};
          // Which side of an edge is inside depends on the ring's direction, so the other side is
          // tried when the first lies outside.
          if (!shape.contains(c)) c = {base.x - nrm.x, base.y - nrm.y};
          // Drops rivets whose offset lands too near another edge, as in sharp corners and narrow
          // parts.
          if (in(c, 0.7 * off)) {
            dots.addEllipse(c.x, c.y, 0.16 * s, 0.16 * s);
            run.budget -= 1;
          }
        }
        t -= len;
      }
    }
  }

  void tiles() {
    const double w = 1.15 * s, e = 0.42 * 0.8 * s;
    double base = shape.y0 + 0.64 * s;
    for (int i = 0; base < shape.y1 && run.budget > 0 && !run.spent(); ++i) {
      std::vector<V2> pts;
      for (long j = 0;; ++j) {
        const double x = shape.x0 + double(j) * 0.12 * s;
        if (x > shape.x1 || !step()) break;
        // Position counted in tile widths; odd rows are shifted by half a tile.
        const double phi = (x - shape.x0 + (i % 2) * 0.5 * w) / w;
        // The fractional part runs 0 to 1 over each tile, so the sine makes one arch: y is base -
        // e at the joints and base at the middle.
        pts.push_back({x, base - e + e * std::sin(std::numbers::pi * (phi - std::floor(phi)))});
      }
      clip(pts, 0.1 * s);
      run.budget -= 1;
      base += 0.8 * s;
    }
  }

  void brick() {
    if (!(shape.y1 > shape.y0 + 0.62 * s)) return;
    const double h = 0.62 * s, b = 1.35 * s;
    double y = shape.y0 + h;
    for (int i = 0; y < shape.y1 && run.budget > 0 && !run.spent(); ++i) {
      std::vector<V2> pts;
      for (long j = 0;; ++j) {
        const double x = shape.x0 + double(j) * 0.15 * s;
        if (x > shape.x1 || !step()) break;
        pts.push_back({x, y + 0.03 * s * (r() - 0.5)});
      }
      clip(pts, 0.12 * s);
      run.budget -= 1;
      // The first joint falls 0.3 to 0.4 of a brick in, and odd courses add half a brick so that
      // joints do not line up. Joints fill the course before the bed line at y, stopping short of
      // both bed lines.
      double x = shape.x0 + (0.3 + 0.1 * r()) * b + (i % 2) * 0.5 * b;
      while (x < shape.x1 && step()) {
        const double q = r();
        clip({{x, y - 0.92 * h}, {x + 0.05 * s * (q - 0.5), y - 0.08 * h}}, 0.1 * s);
        x += (0.9 + 0.2 * r()) * b;
      }
      y += h;
    }
  }
};

}  // namespace

// A linear congruential step that relies on unsigned wraparound. The low eight bits, which repeat
// soonest, are dropped; with a 32-bit state the result is at least 0 and below 1.
double TextureRun::next() {
  state = state * 1664525u + 1013904223u;
  return double(state >> 8) / 16777216.0;
}

// Rings of fewer than three points enclose nothing and are left out of the bounds too. With no
// ring left the box keeps its default values, so callers must check rings first.
FlatShape FlatShape::of(const Path& path, double tolerance) {
  FlatShape f;
  std::vector<std::vector<V2>> rings;
  path.flatten(Affine{}, tolerance, rings);
  double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
  for (auto& ring : rings) {
    if (ring.size() < 3) continue;
    for (const V2& p : ring) {
      x0 = std::min(x0, p.x);
      y0 = std::min(y0, p.y);
      x1 = std::max(x1, p.x);
      y1 = std::max(y1, p.y);
    }
    f.rings.push_back(std::move(ring));
  }
  if (!f.rings.empty()) {
    f.x0 = x0;
    f.y0 = y0;
    f.x1 = x1;
    f.y1 = y1;
  }
  return f;
}

// Even-odd rule over all rings together: a ring inside another cuts a hole whichever way it runs.
// The strict comparison on both ends counts a vertex level with p once, not twice.
bool FlatShape::contains(V2 p) const {
  bool in = false;
  for (const auto& ring : rings) {
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
      const V2 a = ring[i], b = ring[j];
      if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y + 1e-300) + a.x) in = !in;
    }
  }
  return in;
}

// Measures to the closing edge of each ring as well. A zero-length edge counts as a point, and
// without rings the result is infinity.
double FlatShape::edgeDistance(V2 p) const {
  double best = std::numeric_limits<double>::infinity();
  for (const auto& ring : rings) {
    for (std::size_t i = 0; i < ring.size(); ++i) {
      const V2 a = ring[i], b = ring[(i + 1) % ring.size()];
      const double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
      double t = 0;
      if (l2 > 0) t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / l2, 0.0, 1.0);
      best = std::min(best, dist(p, {a.x + t * dx, a.y + t * dy}));
    }
  }
  return best;
}

bool FlatShape::inside(V2 p, double margin) const {
  return contains(p) && (margin <= 0 || edgeDistance(p) >= margin);
}

// Only the points are tested, not the segments between them, so callers must space points closely
// enough for the shape's detail. Runs of a single point are dropped, and a maxRun of 0 sets no
// limit.
void clipPolyline(const FlatShape& shape, const std::vector<V2>& points, double margin, Path& path, double maxRun) {
  std::vector<V2> run;
  double length = 0;
  const auto end = [&] {
    if (run.size() >= 2) {
      path.moveTo(run[0].x, run[0].y);
      for (std::size_t i = 1; i < run.size(); ++i) path.lineTo(run[i].x, run[i].y);
    }
    run.clear();
    length = 0;
  };
  for (const V2& p : points) {
    if (!shape.inside(p, margin)) {
      end();
      continue;
    }
    if (!run.empty()) {
      length += dist(run.back(), p);
      // The point that exceeds the limit is dropped, which leaves a gap. With points 0.4 apart and
      // a limit of 1, those at 0, 0.4 and 0.8 form a run and the next starts at 1.6.
      if (maxRun > 0 && length > maxRun) {
        end();
        continue;
      }
    }
    run.push_back(p);
  }
  end();
}

void scatterJittered(const FlatShape& shape, double s, TextureRun& run, const std::function<void(V2, double)>& mark) {
  const double W = shape.x1 - shape.x0, H = shape.y1 - shape.y0;
  const double n = (std::trunc(H / s) + 1) * (std::trunc(W / s) + 1);
  // Caps the grid at about 20000 cells: 80000 would double the spacing.
  if (n > 20000) s *= std::sqrt(n / 20000);
  for (long i = 0;; ++i) {
    const double y = shape.y0 + (double(i) + 0.5) * s;
    if (!(y < shape.y1)) return;
    for (long j = 0;; ++j) {
      const double x = shape.x0 + (double(j) + 0.5) * s;
      if (!(x < shape.x1)) break;
      if (run.budget < 1 || !run.step()) return;
      // All three numbers are drawn before mark runs, so a rejected position still uses three. The
      // jitter of up to 0.45 s keeps the point within its own cell.
      const double r1 = run.next(), r2 = run.next(), r3 = run.next();
      mark({x + (r1 - 0.5) * 0.9 * s, y + (r2 - 0.5) * 0.9 * s}, r3);
    }
  }
}

TextureMarks textureFill(const Path& shape, const std::string& kind, double size, double density,
                         std::uint32_t seed, V2 light, double angle, std::uint64_t* steps) {
  TextureMarks out;
  auto lines = std::make_shared<Path>();
  auto dots = std::make_shared<Path>();
  out.lines = lines;
  out.dots = dots;
  // Set before the early returns, so the caller reads 0 when nothing is generated.
  if (steps) *steps = 0;
  if (!(size > 0) || !std::isfinite(size)) return out;
  const FlatShape flat = FlatShape::of(shape, std::max(0.08 * size, 0.001));
  // Shapes narrower than 1.1 mark sizes stay bare: marks of size 10 need both sides to be at least
  // 11.
  if (flat.rings.empty() || 1.1 * size > std::min(flat.x1 - flat.x0, flat.y1 - flat.y0)) return out;

  Fill f(flat, size, density, light, seed);
  // An unknown kind matches no branch and yields two empty paths, not null ones.
  if (kind == "leaves") {
    f.leaves();
  } else if (kind == "stipple") {
    f.stipple();
  } else if (kind == "moss") {
    f.moss();
  } else if (kind == "grass") {
    f.grass();
  } else if (kind == "stone") {
    f.stone();
  } else if (kind == "bark" || kind == "grain") {
    f.fibres(kind == "grain");
  } else if (kind == "hatch") {
    f.hatch(angle);
  } else if (kind == "rivets") {
    f.rivets();
  } else if (kind == "tiles") {
    f.tiles();
  } else if (kind == "brick") {
    f.brick();
  }
  *lines = std::move(f.lines);
  *dots = std::move(f.dots);
  if (steps) *steps = f.run.steps;
  return out;
}

}  // namespace sl
