#include "film/frames/frame_grid.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace sl {

namespace {

// Lines at n x step for the whole numbers n with x0 <= n x step <= x1; the
// step grows five times over until they number at most the cap. False when
// no step fits (a view that is not finite).
bool lineRange(double x0, double x1, double& step, double& first, double& last) {
  for (int widen = 0; widen < 64; ++widen, step *= 5) {
    first = std::floor(x0 / step);
    last = std::floor(x1 / step);
    if (!std::isfinite(first) || !std::isfinite(last)) continue;
    if (last - first + 1 <= kMaxGridLinesPerAxis) return true;
  }
  return false;
}

bool major(double n) { return std::fmod(n, 5.0) == 0; }

}  // namespace

void appendGrid(DrawList& list, int width, int height, double step, const RGBA& color) {
  if (!(step > 0)) return;
  const Affine inv = list.view.inverse();
  // All four corners, so a rolled camera's frame is covered too.
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  for (const V2 c : {V2{0, 0}, V2{double(width), 0}, V2{0, double(height)}, V2{double(width), double(height)}}) {
    const V2 p = inv.apply(c);
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  double gx = step, gy = step, fx = 0, lx = 0, fy = 0, ly = 0;
  if (!lineRange(x0, x1, gx, fx, lx) || !lineRange(y0, y1, gy, fy, ly)) return;
  auto minor = std::make_shared<Path>();
  auto heavy = std::make_shared<Path>();
  // Counted lines, not a running sum, so a step far below the coordinates'
  // precision cannot stall the walk.
  const long columns = long(lx - fx) + 1, rows = long(ly - fy) + 1;
  for (long i = 0; i < columns; ++i) {
    const double n = fx + double(i);
    const double x = n * gx;
    Path& p = major(n) ? *heavy : *minor;
    p.moveTo(x, y0 - gx);
    p.lineTo(x, y1 + gx);
  }
  for (long i = 0; i < rows; ++i) {
    const double n = fy + double(i);
    const double y = n * gy;
    Path& p = major(n) ? *heavy : *minor;
    p.moveTo(x0 - gy, y);
    p.lineTo(x1 + gy, y);
  }
  DrawOp op;
  op.stroke = true;
  op.width = 1.2;
  op.color = color;
  op.opacity = 1.0;
  op.path = minor;
  list.ops.push_back(op);
  op.path = heavy;
  op.width = 2.0;
  op.color.a = std::min(color.a * 1.8f, 1.0f);
  list.ops.push_back(std::move(op));
}

}  // namespace sl
