// Rigid and skinned parts of rigged drawings, and fluffy outlines.
#include "film/frames/figure_parts.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "film/document/drawing.h"
#include "film/document/drawn_smooth.h"
#include "film_lookups.h"

namespace sl {

namespace {

using frame_helpers::boneOr;

// Turns a drawn part into what a frame paints, either moved whole by one bone or bent point by
// point, with an optional fringe of bumps. buildFigurePart picks the way and, for a bent part,
// moves the points first, so that fluffyOutline works on the posed shape. The fringe needs
// distances along the curve: densifyOutline samples it into an OutlineWalk, and pointAlongOutline
// then reads positions and normals from that walk.
V2 cubicAt(V2 p0, V2 c1, V2 c2, V2 p1, double u) {
  const double v = 1 - u;
  const double a = v * v * v, b = 3 * v * v * u, c = 3 * v * u * u, d = u * u * u;
  return {a * p0.x + b * c1.x + c * c2.x + d * p1.x, a * p0.y + b * c1.y + c * c2.y + d * p1.y};
}

}  // namespace

void OutlineWalk::pointAlongOutline(double s, V2& point, V2& normal) const {
  point = samples.empty() ? V2{} : samples.front();
  normal = {0, 0};
  if (samples.size() < 2 || length <= 0) return;
  // Negative distances count as 0 and distances past the end wrap round, so a closed outline asked
  // for its full length gives its first sample again.
  const double at = std::fmod(std::max(s, 0.0), length);
  const auto upper = std::upper_bound(cumulative.begin(), cumulative.end(), at);
  // Finds the last sample at or before the distance; the step from there to the next sample is
  // then interpolated.
  std::size_t i = std::size_t(std::max<std::ptrdiff_t>(upper - cumulative.begin() - 1, 0));
  const V2 a = samples[i];
  const V2 b = i + 1 < samples.size() ? samples[i + 1] : samples.front();
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double seg = std::max(std::hypot(dx, dy), 1e-9);
  const double k = std::min((at - cumulative[i]) / seg, 1.0);
  point = {a.x + dx * k, a.y + dy * k};
  // The tangent turned a quarter, times the walk's sign. On a closed square running (0,0), (1,0),
  // (1,1), (0,1) the sign is 1 and the first edge gets (0,-1), which points out of the shape.
  normal = {sign * dy / seg, -sign * dx / seg};
}

bool densifyOutline(const std::vector<V2>& p, const std::vector<std::uint8_t>& corners, bool closed,
                    OutlineWalk& walk) {
  walk = OutlineWalk{};
  walk.closed = closed;
  const std::size_t n = p.size();
  if (n < 2) return false;
  auto corner = [&](std::size_t i) { return i < corners.size() && corners[i] != 0; };
  auto at = [&](std::ptrdiff_t i) -> V2 {
    if (closed) return p[std::size_t(((i % std::ptrdiff_t(n)) + std::ptrdiff_t(n)) % std::ptrdiff_t(n))];
    return p[std::size_t(std::clamp<std::ptrdiff_t>(i, 0, std::ptrdiff_t(n) - 1))];
  };
  const std::size_t segments = closed ? n : n - 1;
  for (std::size_t s = 0; s < segments; ++s) {
    const std::ptrdiff_t i1 = std::ptrdiff_t(s);
    const V2 p0 = at(i1 - 1), p1 = at(i1), p2 = at(i1 + 1), p3 = at(i1 + 2);
    // A sixth of the span between a point's neighbours gives a smooth curve through the points. A
    // corner gets a handle of length zero, so the curve may break direction there.
    const double a1 = corner(std::size_t(i1)) ? 0 : 1.0 / 6;
    const double a2 = corner(std::size_t(i1 + 1) % n) ? 0 : 1.0 / 6;
    const V2 c1{p1.x + (p2.x - p0.x) * a1, p1.y + (p2.y - p0.y) * a1};
    const V2 c2{p2.x - (p3.x - p1.x) * a2, p2.y - (p3.y - p1.y) * a2};
    // The segment's end is left out because the next segment starts on it. Four points give 64
    // samples when closed and, with the final point added below, 49 when open.
    for (int k = 0; k < 16; ++k) walk.samples.push_back(cubicAt(p1, c1, c2, p2, k / 16.0));
  }
  if (!closed) walk.samples.push_back(p.back());
  double sum = 0;
  walk.cumulative.push_back(0);
  for (std::size_t i = 1; i < walk.samples.size(); ++i) {
    sum += std::hypot(walk.samples[i].x - walk.samples[i - 1].x, walk.samples[i].y - walk.samples[i - 1].y);
    walk.cumulative.push_back(sum);
  }
  // The closing step counts toward the length but has no entry in cumulative, which stays the same
  // size as samples.
  if (closed)
    sum += std::hypot(walk.samples.front().x - walk.samples.back().x, walk.samples.front().y - walk.samples.back().y);
  walk.length = sum;
  if (closed) {
    double area = 0;
    for (std::size_t i = 0; i < walk.samples.size(); ++i) {
      const V2 a = walk.samples[i], b = walk.samples[(i + 1) % walk.samples.size()];
      area += a.x * b.y - b.x * a.y;
    }
    // The sign of the shoelace area tells which way the outline runs, so normals point outward for
    // either drawing direction.
    walk.sign = area > 0 ? 1 : -1;
  }
  return sum >= 1e-6;
}

void fluffyOutline(const std::vector<V2>& points, const std::vector<std::uint8_t>& corners, bool closed,
                   double density, double length, double from, double to, Path& out) {
  OutlineWalk walk;
  if (points.size() < 3 || density <= 0 || !densifyOutline(points, corners, closed, walk)) {
    smoothPathThrough(points, corners, closed, out);
    return;
  }
  const double L = walk.length;
  const double e = closed ? std::min(to, 1.0) : to;
  const double S = from * L, E = e * L;
  // Density and outline are taken as drawn, however large; the bumps a
  // part can ask for are not, so one fluffy part never outgrows a frame.
  constexpr double kMaxBumps = 10000;
  const double wanted = std::floor((E - S) * density / 100);
  // Density counts bumps per 100 units: a stretch of 100 at density 12 gives 12 bumps. The cap is
  // applied before the conversion to int, which a huge value would overflow, and at least one bump
  // is made.
  const int bumps = wanted >= 1 ? int(std::min(wanted, kMaxBumps)) : 1;
  const double step = (E - S) / bumps;
  std::vector<V2> pts;
  std::vector<std::uint8_t> flags;
  auto push = [&](V2 q, bool corner) {
    pts.push_back(q);
    flags.push_back(corner ? 1 : 0);
  };
  // The stretch before the fringe is kept at every fourth sample, which includes each drawn point,
  // since segments begin at multiples of 16.
  for (std::size_t i = 0; i < walk.samples.size(); i += 4)
    if (walk.cumulative[i] < S) push(walk.samples[i], false);
  static const double kAt[6] = {0.07, 0.22, 0.42, 0.62, 0.8, 0.94};
  static const double kOut[6] = {0.42, 0.82, 1.0, 0.96, 0.72, 0.3};
  for (int j = 0; j < bumps; ++j) {
    const double s = S + j * step;
    // Bump height varies between 0.75 and 1.25 of length and depends only on the bump's number, so
    // the fringe does not flicker between frames. The first bump reaches about 1.07.
    const double amplitude = (0.5 * std::fabs(std::sin(2.399 * j + 0.7)) + 0.75) * length;
    V2 q, nrm;
    walk.pointAlongOutline(s, q, nrm);
    // The corner at each bump's foot makes neighbouring bumps meet in a notch instead of flowing
    // into one wave.
    push(q, true);
    for (int k = 0; k < 6; ++k) {
      walk.pointAlongOutline(s + step * kAt[k], q, nrm);
      push({q.x + nrm.x * amplitude * kOut[k], q.y + nrm.y * amplitude * kOut[k]}, false);
    }
  }
  {
    V2 q, nrm;
    walk.pointAlongOutline(E, q, nrm);
    push(q, true);
  }
  for (std::size_t i = 0; i < walk.samples.size(); i += 4)
    if (walk.cumulative[i] > E) push(walk.samples[i], false);
  if (!closed) push(points.back(), true);
  smoothPathThrough(pts, flags, closed, out);
}

void buildFigurePart(const Drawing& drawing, const BoneTransforms& bones, const Affine& placement, const DPart& part,
                     DPart& out, Affine& transform) {
  out = part;
  std::string bone;
  // Ears follow a bone of their own only if the drawing has a face and such a bone was supplied;
  // otherwise the usual binding decides.
  if (drawing.face && (part.name == "ear.L" || part.name == "ear.R") && bones.count(part.name))
    bone = part.name;
  else
    bone = boneForPart(drawing.rig, part);
  // A part without points stays as drawn and its bone goes into the transform. A part with points
  // has its bones worked into the path, so the transform is the placement alone.
  if (part.pts.empty()) {
    transform = placement * boneOr(bones, bone);
    return;
  }
  std::vector<V2> moved;
  moved.reserve(part.pts.size());
  for (std::size_t i = 0; i < part.pts.size(); ++i) {
    // pointBones may be shorter than the points or hold empty names; such points follow the part's
    // own bone.
    const std::string& own = i < part.pointBones.size() ? part.pointBones[i] : std::string();
    moved.push_back(boneOr(bones, own.empty() ? bone : own).apply(part.pts[i]));
  }
  auto path = std::make_shared<Path>();
  if (part.fluff > 0)
    fluffyOutline(moved, part.corners, part.closed, part.fluff, part.fluffLength, part.fluffFrom, part.fluffTo, *path);
  else
    smoothPathThrough(moved, part.corners, part.closed, *path);
  out.path = std::move(path);
  // The path is already posed, so the copied xform and bone are cleared to keep them from moving
  // it a second time.
  out.xform = Affine{};
  out.bone.clear();
  transform = placement;
}

}  // namespace sl
