// Stage points into the camera's frame and onto the screen, near-plane
// clipping, the floor cut, a plane's normal and a small 3x3 inverse.
#include "film/frames/stage_projection.h"

#include <cmath>
#include <cstddef>

namespace sl {

namespace {

using deduv::V3;

// The point of segment a -> b where the camera depth is exactly the near plane.
V3 nearCrossing(const V3& a, const V3& b) {
  // The callers pass only edges whose ends lie on opposite sides of the plane, so the divisor
  // isn't zero. From one unit short of the plane to three past it, k is 1/4.
  const double k = (kStageNear - a.z) / (b.z - a.z);
  // Depth is set outright, not interpolated, so rounding can't leave the point short of the plane.
  return V3{a.x + (b.x - a.x) * k, a.y + (b.y - a.y) * k, kStageNear};
}

// The point of segment a -> b at y = limit.
V3 floorCrossing(const V3& a, const V3& b, double limit) {
  // As in nearCrossing, the ends must straddle the limit: from y 80 to y 120 with limit 100, k is
  // 0.5.
  const double k = (limit - a.y) / (b.y - a.y);
  return V3{a.x + (b.x - a.x) * k, limit, a.z + (b.z - a.z) * k};
}

}  // namespace

V3 toCamera(const CameraView& view, const V3& p) {
  const V3 q = p - view.eye;
  return V3{deduv::dot(q, view.right), deduv::dot(q, view.up), deduv::dot(q, view.forward)};
}

// Divides by c.z, so the callers clip or test the depth first. With focal 1000, w 1920 and c.x 50
// at depth 500, x is 100 + 960 = 1060.
V2 projectCamera(const CameraView& view, int w, int h, const V3& c) {
  return V2{view.focal * c.x / c.z + w / 2.0, view.focal * c.y / c.z + h / 2.0};
}

// Pixels per stage unit at the depth of p: focal 1000 at depth 500 gives 2. Points at or before
// the near plane give 0.
double pixelScaleAt(const CameraView& view, const V3& p) {
  const double d = deduv::dot(p - view.eye, view.forward);
  return d > kStageNear ? view.focal / d : 0;
}

// Takes camera-space points and appends to out. A closed outline adds at most one polyline, while
// an open one adds one for each stretch in front of the near plane.
void clipProject(const CameraView& view, int w, int h, const std::vector<V3>& points, bool closed,
                 std::vector<ScreenPolyline>& out) {
  const std::size_t n = points.size();
  if (closed) {
    std::vector<V3> kept;
    kept.reserve(n + 2);
    for (std::size_t i = 0; i < n; ++i) {
      const V3& a = points[i];
      const V3& b = points[(i + 1) % n];
      const bool aIn = a.z >= kStageNear, bIn = b.z >= kStageNear;
      if (aIn) kept.push_back(a);
      // The crossing goes in between a and b, which keeps the outline's order. A triangle with one
      // corner behind the plane becomes four points: two corners and two crossings.
      if (aIn != bIn) kept.push_back(nearCrossing(a, b));
    }
    // Fewer than three points enclose no area, so nothing is appended.
    if (kept.size() <= 2) return;
    ScreenPolyline line;
    line.reserve(kept.size());
    for (const V3& c : kept) line.push_back(projectCamera(view, w, h, c));
    out.push_back(std::move(line));
    return;
  }
  ScreenPolyline run;
  for (std::size_t i = 0; i < n; ++i) {
    const V3& p = points[i];
    if (p.z >= kStageNear) {
      if (run.empty() && i > 0 && points[i - 1].z < kStageNear)
        run.push_back(projectCamera(view, w, h, nearCrossing(points[i - 1], p)));
      run.push_back(projectCamera(view, w, h, p));
    } else if (!run.empty()) {
      // A run that isn't empty means the previous point was in front, so i is at least 1 here.
      run.push_back(projectCamera(view, w, h, nearCrossing(points[i - 1], p)));
      if (run.size() >= 2) out.push_back(run);
      run.clear();
    }
  }
  if (!run.empty()) out.push_back(std::move(run));
}

// Stage y grows downwards, so the part with y above limit is removed, in place. The result can be
// empty, and the caller has to check its size.
void cutBelowY(std::vector<V3>& points, bool closed, double limit) {
  bool below = false;
  for (const V3& p : points) below = below || p.y > limit;
  if (!below) return;
  const std::size_t n = points.size();
  if (closed) {
    std::vector<V3> kept;
    kept.reserve(n + 2);
    for (std::size_t i = 0; i < n; ++i) {
      const V3& a = points[i];
      const V3& b = points[(i + 1) % n];
      const bool aIn = a.y <= limit, bIn = b.y <= limit;
      if (aIn) kept.push_back(a);
      if (aIn != bIn) kept.push_back(floorCrossing(a, b, limit));
    }
    points = std::move(kept);
    return;
  }
  std::vector<V3> best, run;
  const auto finish = [&] {
    // An open line keeps just one piece, the one with the most points rather than the greatest
    // length. On a tie the earlier piece stays.
    if (run.size() > best.size()) best = run;
    run.clear();
  };
  for (std::size_t i = 0; i < n; ++i) {
    const V3& p = points[i];
    if (p.y <= limit) {
      if (run.empty() && i > 0) run.push_back(floorCrossing(points[i - 1], p, limit));
      run.push_back(p);
    } else if (!run.empty()) {
      run.push_back(floorCrossing(points[i - 1], p, limit));
      finish();
    }
  }
  finish();
  points = std::move(best);
}

// Matrices are row-major. On failure out is left untouched.
bool invert3x3(const double m[9], double out[9]) {
  const double c00 = m[4] * m[8] - m[5] * m[7];
  const double c01 = -(m[3] * m[8] - m[5] * m[6]);
  const double c02 = m[3] * m[7] - m[4] * m[6];
  const double det = m[0] * c00 + m[1] * c01 + m[2] * c02;
  // Written as a negated comparison so that a NaN determinant is refused too.
  if (!(std::fabs(det) >= 1e-18)) return false;
  const double c10 = -(m[1] * m[8] - m[2] * m[7]);
  const double c11 = m[0] * m[8] - m[2] * m[6];
  const double c12 = -(m[0] * m[7] - m[1] * m[6]);
  const double c20 = m[1] * m[5] - m[2] * m[4];
  const double c21 = -(m[0] * m[5] - m[2] * m[3]);
  const double c22 = m[0] * m[4] - m[1] * m[3];
  const double r = 1.0 / det;
  // The inverse is the transposed cofactor matrix over the determinant.
  const double inv[9] = {c00 * r, c10 * r, c20 * r, c01 * r, c11 * r, c21 * r, c02 * r, c12 * r, c22 * r};
  // The result is complete before out is written, so out may be the same array as m.
  for (int i = 0; i < 9; ++i) out[i] = inv[i];
  return true;
}

// Gives the map from screen pixels back to the plane's (u, v), in homogeneous form: the first two
// results must be divided by the third. Fails when the plane is seen edge-on.
bool planeSheetMap(const StageProjector& pr, const V3& origin, const V3& axisX, const V3& axisY, double out[9]) {
  const V3 o = toCamera(pr.view, origin);
  const V3 ex = toCamera(pr.view, origin + axisX) - o;
  const V3 ey = toCamera(pr.view, origin + axisY) - o;
  // Multiplying projectCamera's x by the depth gives f * x + cx * z, which is linear in u and v,
  // so a matrix can hold it.
  const double f = pr.view.focal, cx = pr.w / 2.0, cy = pr.h / 2.0;
  // Columns map (u, v, 1) of the plane to homogeneous screen pixels.
  const double m[9] = {f * ex.x + cx * ex.z, f * ey.x + cx * ey.z, f * o.x + cx * o.z,
                       f * ex.y + cy * ex.z, f * ey.y + cy * ey.z, f * o.y + cy * o.z,
                       ex.z,                 ey.z,                 o.z};
  return invert3x3(m, out);
}

bool layerPlaneMap(const StageProjector& pr, const LayerPlacement& a, V2 at, double out[9]) {
  const V3 o = layerToStage(a, at.x, at.y);
  double local[9];
  if (!planeSheetMap(pr, o, layerToStage(a, at.x + 1, at.y) - o, layerToStage(a, at.x, at.y + 1) - o, local))
    return false;
  // The frame's (0, 0) is the layer point at: shift back to the layer's units.
  for (int j = 0; j < 3; ++j) {
    // The shift is multiplied by the third row because the division comes later: with u 6, divisor
    // 2 and at.x 100, (6 + 200) / 2 = 103, which is 3 + 100.
    out[j] = local[j] + at.x * local[6 + j];
    out[3 + j] = local[3 + j] + at.y * local[6 + j];
    out[6 + j] = local[6 + j];
  }
  return true;
}

V3 layerNormal(const LayerPlacement& placement) {
  const double x = placement.pivotX, b = placement.baseY;
  const V3 p0 = layerToStage(placement, x, b - 10);
  const V3 p1 = layerToStage(placement, x + 10, b - 10);
  const V3 p2 = layerToStage(placement, x, b - 20);
  // The sign follows the order of the three points and may face either way along the view;
  // screenOffsetBehind turns it as needed.
  return normalize3(deduv::cross(p1 - p0, p2 - p0));
}

std::shared_ptr<const Path> polylinesToPath(const std::vector<ScreenPolyline>& polylines,
                                            const std::vector<bool>& closed) {
  auto path = std::make_shared<Path>();
  for (std::size_t i = 0; i < polylines.size(); ++i) {
    const ScreenPolyline& line = polylines[i];
    // Skipping by index keeps each later polyline paired with its own closed flag.
    if (line.empty()) continue;
    path->moveTo(line[0].x, line[0].y);
    for (std::size_t j = 1; j < line.size(); ++j) path->lineTo(line[j].x, line[j].y);
    if (i < closed.size() && closed[i]) path->close();
  }
  return path;
}

void projectStagePolyline(const StageProjector& projector, const std::vector<V3>& points, bool closed,
                          std::vector<ScreenPolyline>& out) {
  std::vector<V3> camera;
  camera.reserve(points.size());
  for (const V3& p : points) camera.push_back(toCamera(projector.view, p));
  clipProject(projector.view, projector.w, projector.h, camera, closed, out);
}

DrawOp stageFillOp(const StageProjector& projector, const std::vector<V3>& polygon, RGBA colour, double opacity,
                   int tag, double blur) {
  std::vector<ScreenPolyline> lines;
  projectStagePolyline(projector, polygon, true, lines);
  DrawOp op;
  // With nothing in front of the near plane, the op goes back with no path assigned.
  if (lines.empty()) return op;
  op.path = polylinesToPath(lines, std::vector<bool>(lines.size(), true));
  op.color = colour;
  op.opacity = opacity;
  op.tag = tag;
  op.feather = blur;
  return op;
}

V2 screenOffsetBehind(const CameraView& view, int w, int h, const V3& centre, const V3& normal, double distance) {
  const V3 c = toCamera(view, centre);
  if (c.z < kStageNear) return V2{0, 0};
  // Makes a positive distance lead away from the camera whichever way the normal faces: if the
  // normal points against the view, 12 becomes -12.
  if (deduv::dot(normal, view.forward) < 0) distance = -distance;
  const V3 q = toCamera(view, centre + normal * distance);
  // Nothing is clipped here, so both points are tested before projecting, and either one too near
  // gives no offset.
  if (q.z < kStageNear) return V2{0, 0};
  const V2 a = projectCamera(view, w, h, c), b = projectCamera(view, w, h, q);
  return V2{b.x - a.x, b.y - a.y};
}

}  // namespace sl
