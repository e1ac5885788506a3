// A deformation applied to the ops a layer has just drawn: linear parts only
// change each op's transform; a bend or a fold flattens the outlines, splits
// their edges so that they curve, and moves every point; see
// layer_paint_hooks.h.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "film/frames/layer_paint_hooks.h"

namespace sl {

namespace {

constexpr double kMinHalf = 1e-6;
// Edges split to a seventh of the layer's larger half extent: a bend stays
// smooth without flattening finer than the tolerance.
constexpr double kSplitsPerHalf = 7;
// An op far larger than the layer's box (a drawing whose "box" is much
// smaller than its parts, or a zero box) would split into millions of points
// at the layer's segment length: an op's segment is never shorter than this
// share of the op's own size, and one op never gains more split points than
// this.
constexpr double kSplitsPerOp = 64;
constexpr double kMaxSplitPoints = 8192;

struct Warp {
  Affine into;  // film to the deformation's frame
  Affine back;  // the frame to film, with the linear part
  double hw = 1, hh = 1;
  double bend = 0, fold = 0;

  V2 operator()(V2 p) const {
    V2 f = into.apply(p);
    if (fold > 0.001) {
      const double g = std::clamp(f.y / hh, -1.2, 1.2);
      f.x = (0.55 - g * g) * fold * hw * 0.62 + (1 + 0.16 * fold) * f.x;
      f.y *= 1 - 0.4 * fold;
    }
    if (std::fabs(bend) > 0.001) {
      // The frame's x axis wrapped onto a circle of radius r about (0, r).
      const double r = hw / bend;
      const double theta = f.x / r;
      f = {std::sin(theta) * (r - f.y), r - std::cos(theta) * (r - f.y)};
    }
    return back.apply(f);
  }
};

double edgeLength(V2 a, V2 b) { return std::hypot(b.x - a.x, b.y - a.y); }

// The segment length for one op's polylines: the layer's, floored by the
// op's own size and raised until the op's split points stay within bounds.
double opSegment(const std::vector<std::vector<V2>>& lines, const std::vector<bool>& closed, bool fill,
                 double layerSegment) {
  double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300, total = 0;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const std::vector<V2>& line = lines[k];
    const std::size_t n = line.size();
    const bool shut = fill || closed[k];
    for (std::size_t i = 0; i < n; ++i) {
      minX = std::min(minX, line[i].x);
      minY = std::min(minY, line[i].y);
      maxX = std::max(maxX, line[i].x);
      maxY = std::max(maxY, line[i].y);
      if (i + 1 < n || shut) total += edgeLength(line[i], line[(i + 1) % n]);
    }
  }
  const double size = maxX >= minX ? std::max(maxX - minX, maxY - minY) : 0;
  double segment = std::max(layerSegment, size / kSplitsPerOp);
  if (total / segment > kMaxSplitPoints) segment = total / kMaxSplitPoints;
  return segment;
}

std::shared_ptr<const Path> warpPath(const DrawOp& op, const Warp& warp, double layerSegment, double tolerance) {
  std::vector<std::vector<V2>> lines;
  std::vector<bool> closed;
  op.path->flatten(op.xf, tolerance, lines, &closed);
  const bool fill = !op.stroke;
  const double segment = opSegment(lines, closed, fill, layerSegment);
  auto out = std::make_shared<Path>();
  for (std::size_t k = 0; k < lines.size(); ++k) {
    std::vector<V2>& line = lines[k];
    const bool shut = fill || closed[k];
    // A closed outline that returns to its start has no edge of its own there.
    if (shut && line.size() > 1 && line.back().x == line.front().x && line.back().y == line.front().y)
      line.pop_back();
    const std::size_t n = line.size();
    if (n == 0) continue;
    const V2 first = warp(line[0]);
    out->moveTo(first.x, first.y);
    const std::size_t edges = shut ? n : n - 1;
    for (std::size_t i = 0; i < edges; ++i) {
      const V2 a = line[i], b = line[(i + 1) % n];
      const double len = edgeLength(a, b);
      const double steps = std::isfinite(len) ? std::max(1.0, std::ceil(len / segment)) : 1.0;
      const std::size_t s = std::size_t(steps);
      // The last step of a closed outline's last edge returns to its start.
      const std::size_t last = shut && i + 1 == edges ? s - 1 : s;
      for (std::size_t j = 1; j <= last; ++j) {
        const double f = double(j) / double(s);
        const V2 p = warp({a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f});
        out->lineTo(p.x, p.y);
      }
    }
    if (shut) out->close();
  }
  return out;
}

}  // namespace

void warpLayerOps(std::vector<DrawOp>& ops, std::size_t firstOp, const Deformation& d, V2 c, double halfWidth,
                  double halfHeight, double tolerance) {
  const Affine q = Affine::translation(c.x, c.y) * d.linear * Affine::translation(-c.x, -c.y);
  if (std::fabs(d.bend) <= 0.001 && d.fold <= 0.001) {
    for (std::size_t k = firstOp; k < ops.size(); ++k) ops[k].xf = q * ops[k].xf;
    return;
  }
  Warp warp;
  warp.into = Affine::rotation(-d.angle) * Affine::translation(-c.x, -c.y);
  warp.back = q * Affine::translation(c.x, c.y) * Affine::rotation(d.angle);
  warp.hw = std::max(halfWidth, kMinHalf);
  warp.hh = std::max(halfHeight, kMinHalf);
  warp.bend = d.bend * 1.15;
  warp.fold = d.fold;
  const double segment = std::max(warp.hw, warp.hh) / kSplitsPerHalf;
  tolerance = std::max(tolerance, 1e-3);
  for (std::size_t k = firstOp; k < ops.size(); ++k) {
    DrawOp& op = ops[k];
    if (!op.path || op.paint == kPaintPicture) {
      op.xf = q * op.xf;
      continue;
    }
    if (op.paint == kPaintLinear || op.paint == kPaintRadial) {
      op.gradFrom = warp(op.xf.apply(op.gradFrom));
      op.gradTo = warp(op.xf.apply(op.gradTo));
    }
    const double scale = op.xf.scaleFactor();
    op.width *= scale;
    op.dashOn *= scale;
    op.dashOff *= scale;
    op.dashPhase *= scale;
    op.path = warpPath(op, warp, segment, tolerance);
    op.xf = Affine{};
  }
}

}  // namespace sl

