// The film's 3D camera at a time: shots fitted in turn, moves eased from one
// shot's camera to the next (early for on-word arrival), cuts, follows and
// drift; the pixel box of a shot's subject.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "deduv/maths.h"
#include "film/document/world.h"
#include "film/frames/camera_route.h"
#include "film/frames/film_camera.h"
#include "film/frames/layer_state.h"
#include "film/frames/position_expr.h"
#include "film/frames/pass_hooks.h"
#include "film/frames/stage_frame.h"
#include "film/frames/stage_shot_camera.h"
#include "film/frames/stage_space.h"

namespace sl {

namespace {

// Maps progress l from 0 to 1 onto eased progress: case 0 is linear, case 2 starts fast and slows
// down (l = 0.5 gives 0.875), and other values ease at both ends.
double easeOf(const World& film, double l) {
  switch (film.kit.cameraEase) {
    case 0:
      return l;
    case 2:
      return 1 - (1 - l) * (1 - l) * (1 - l);
    default:
      return deduv::easeInOutCubic(l);
  }
}

// Target, angles and lens linearly, the distance in log space.
ShotCamera blend(const ShotCamera& a, const ShotCamera& b, double l) {
  const auto mix = [l](double x, double y) { return x + (y - x) * l; };
  ShotCamera c;
  c.targetX = mix(a.targetX, b.targetX);
  c.targetY = mix(a.targetY, b.targetY);
  c.targetZ = mix(a.targetZ, b.targetZ);
  c.yaw = mix(a.yaw, b.yaw);
  c.pitch = mix(a.pitch, b.pitch);
  c.fov = mix(a.fov, b.fov);
  // In log space equal steps of progress scale the distance by equal factors: halfway from 100 to
  // 400 is 200, not 250. A distance of 0 or less has no logarithm and is mixed linearly.
  if (a.distance > 0 && b.distance > 0)
    c.distance = std::exp(mix(std::log(a.distance), std::log(b.distance)));
  else
    c.distance = mix(a.distance, b.distance);
  // A depth of 0 or less means none is known. It must not be mixed in, so b's value is taken as it
  // is.
  c.subjectDepth = a.subjectDepth > 0 && b.subjectDepth > 0 ? mix(a.subjectDepth, b.subjectDepth) : b.subjectDepth;
  return c;
}

// How early an on-word move into shot i starts (0 for the first shot, cuts
// and shots with an entering transition).
double onWordLead(const World& film, std::size_t i) {
  const std::vector<Shot>& shots = film.shots;
  const Shot& s = shots[i];
  if (!film.kit.arriveOnWord || i == 0 || s.cut || !s.enter.empty()) return 0;
  const double next = i + 1 < shots.size() ? shots[i + 1].start : film.duration + 10;
  // The lead is also held to half the previous shot's length, so that shot keeps its share of
  // time. With a move of 1.2 and a previous shot 1 second long, the smallest of 1.1, 0.9 and 0.5
  // gives 0.5.
  const double lead =
      std::min({cameraMoveAmount(film, s, next - s.start) - 0.1, 0.9, (s.start - shots[i - 1].start) / 2});
  return std::max(lead, 0.0);
}

}  // namespace

// Walks the shots from the first one up to t, carrying in prev the camera each shot ends on.
// Nothing is kept between calls, so times may be asked for in any order, but a late time fits
// every shot before it again.
ShotCamera shotCameraAt(const World& film, double t, int width, int height) {
  const std::vector<Shot>& shots = film.shots;
  if (shots.empty()) {
    Shot establish;
    establish.subject = {"all"};
    establish.fill = 0.95;
    establish.motive = "establish";
    return shotCamera(film, establish, t, width, height);
  }
  const ShotCamera first = shotCamera(film, shots[0], shots[0].start + 0.6, width, height);
  std::vector<double> e(shots.size());
  // e[i] is when the move into shot i begins, which is before the shot's written start when it has
  // a lead.
  for (std::size_t i = 0; i < shots.size(); ++i) e[i] = shots[i].start - onWordLead(film, i);

  ShotCamera prev = first;
  for (std::size_t j = 0; j < shots.size(); ++j) {
    const double start = shots[j].start;
    // A shot ends where the move into the next begins; the last one runs 10 seconds past the
    // film's end.
    const double d = j + 1 < shots.size() ? e[j + 1] : film.duration + 10;
    if (j == 0 && t < e[0]) return first;
    Shot shot = shots[j];
    // The copy starts at its early time, while start keeps the written one for fitting and
    // following.
    shot.start = e[j];
    const ShotCamera settled = shotCamera(film, shot, std::min(start + 0.6, d), width, height);
    double move = 0;
    if (j > 0 && !shot.cut) {
      // The move ends 0.1 after the written start, but lasts at least 0.6: a lead of 0.9 gives
      // 1.0, a lead of 0.3 gives 0.6 and so ends 0.3 after it.
      if (film.kit.arriveOnWord && shot.enter.empty())
        move = std::max(start - e[j] + 0.1, 0.6);
      else
        move = cameraMoveAmount(film, shot, d - e[j]);
    }
    const double arrival = e[j] + move;
    const auto atTime = [&](double x) {
      // A following shot is fitted anew at each time, but never for a time before its written
      // start. Others keep the one settled fit.
      ShotCamera base = shot.follow ? shotCamera(film, shot, std::max(start, x), width, height) : settled;
      base = rideShotCamera(film, shot, base, x, arrival, width, height);
      const double drift = film.kit.cameraDrift;
      // Drift brings the camera slowly nearer between arrival and the shot's end: with a drift of
      // 0.1 it is 5% nearer halfway. The floor of 0.5 avoids dividing by a vanishing rest.
      if (!shot.hold && drift > 0 && x > arrival && shot.ride.empty())
        base.distance *= 1 - clamp01((x - arrival) / std::max(d - arrival, 0.5)) * drift;
      // The blend comes last, so the move heads for the followed position at x and sets out from
      // prev.
      if (move > 0 && x < arrival) base = blend(prev, base, easeOf(film, clamp01((x - e[j]) / move)));
      return base;
    };
    if (t < d) return atTime(t);
    // Taken at the very end of the shot, with follow, ride and drift included, so the next move
    // starts from the picture last shown.
    prev = atTime(d);
  }
  return prev;
}

// Shifts a fitted camera along the shot's route. It measures on screen how far p1 lies from p0,
// limits that by the subject's box and turns it back into stage units. Wherever a step cannot be
// worked out, the camera comes back unchanged.
ShotCamera rideShotCamera(const World& film, const Shot& shot, const ShotCamera& camera, double t, double moveEnd,
                          int w, int h) {
  if (shot.ride.empty() || !(t > moveEnd)) return camera;
  double x0, y0, x1, y1;
  if (!bookCameraAt(film, shot, t, x0, y0, x1, y1)) return camera;
  const V2 c{(x0 + x1) / 2, (y0 + y1) / 2};
  V2 p0, p1;
  if (!targetRouteFraming(film, shot.ride, c, t, t - moveEnd, p0, p1)) return camera;

  // The route lies between the layers at its two ends: a point of it is
  // lifted onto a blend of their planes, nearer the plane of the nearer end.
  std::string fromId, toId;
  routeEnds(film, shot.ride, fromId, toId);
  LayerPlacement fromPlace, toPlace;
  placementById(film, t, 90, baseLayerId(fromId), fromPlace);
  placementById(film, t, 90, baseLayerId(toId), toPlace);
  V2 a = p0, b;
  // Without a usable start point, p0 stands in for it.
  if (fromId.empty() || !evalPositionExpr(film, fromId, t, a)) a = p0;
  b = a;
  if (!toId.empty()) evalPositionExpr(film, toId, t, b);
  const auto lift = [&](V2 p) {
    const double da = std::hypot(p.x - a.x, p.y - a.y), db = std::hypot(p.x - b.x, p.y - b.y);
    // The weight of the far plane: 30 from a and 10 from b gives 0.75. When both distances are
    // practically 0, the start's plane is used instead of dividing 0 by 0.
    const double e = da + db <= 1e-9 ? 0 : da / (da + db);
    return layerToStage(fromPlace, p.x, p.y) * (1 - e) + layerToStage(toPlace, p.x, p.y) * e;
  };

  const CameraView v = cameraView(camera, h);
  const auto depthOf = [&](const deduv::V3& p) { return deduv::dot(p - v.eye, v.forward); };
  const auto screen = [&](const deduv::V3& p, double depth) {
    const deduv::V3 q = p - v.eye;
    return V2{v.focal * deduv::dot(q, v.right) / depth + w / 2.0, v.focal * deduv::dot(q, v.up) / depth + h / 2.0};
  };
  const deduv::V3 P0 = lift(p0), P1 = lift(p1);
  const double d0 = depthOf(P0), d1 = depthOf(P1);
  // Points nearer than 20 or behind the eye would project wildly. The negated test also catches
  // NaN.
  if (!(d0 >= 20) || !(d1 >= 20)) return camera;
  const V2 s0 = screen(P0, d0), s1 = screen(P1, d1);
  double dx = s1.x - s0.x, dy = s1.y - s0.y;

  int page = 1;
  bookOpenAngleAt(film, t, page);
  std::vector<deduv::V3> points;
  shotSubjectPoints(film, shot, t, 90, page, points);
  double left = 1e300, top = 1e300, right = -1e300, bottom = -1e300;
  for (const deduv::V3& p : points) {
    const double depth = depthOf(p);
    if (!(depth >= 20)) return camera;
    const V2 q = screen(p, depth);
    left = std::min(left, q.x), right = std::max(right, q.x);
    top = std::min(top, q.y), bottom = std::max(bottom, q.y);
  }
  // Without subject points there is no box to limit the shift, and it is used in full.
  if (!points.empty()) clampFraming(dx, dy, left, top, right, bottom, w, h, captionBandHeight(film));

  const double ref = camera.subjectDepth > 0 ? camera.subjectDepth : camera.distance;
  // Stage units per pixel at the subject's depth: with a depth of 500 and a focal length of 1000,
  // 100 pixels become 50 units. Only the target moves; angles, lens and distance stay.
  const double k = std::max(ref, 20.0) / v.focal;
  const deduv::V3 shift = (v.right * dx + v.up * dy) * k;
  ShotCamera out = camera;
  out.targetX += shift.x;
  out.targetY += shift.y;
  out.targetZ += shift.z;
  return out;
}

// Use the box only when this returns true: on false it may still be inverted or hold just some of
// the points.
bool shotSubjectBounds(const World& film, const Shot& shot, double t, int w, int h, double& minX, double& minY,
                       double& maxX, double& maxY) {
  minX = minY = 1e300;
  maxX = maxY = -1e300;
  const auto widen = [&](double x, double y) {
    minX = std::min(minX, x);
    minY = std::min(minY, y);
    maxX = std::max(maxX, x);
    maxY = std::max(maxY, y);
  };
  if (film.usesPerspective()) {
    // This is the film's camera at t, moves included, not a fresh fit of the given shot, so the
    // box shows where the subject stands in the actual picture.
    const CameraView v = cameraView(shotCameraAt(film, t, w, h), h);
    int page = 1;
    bookOpenAngleAt(film, t, page);
    std::vector<deduv::V3> points;
    shotSubjectPoints(film, shot, t, 90, page, points);
    if (points.empty()) return false;
    for (const deduv::V3& p : points) {
      const deduv::V3 q = p - v.eye;
      const double depth = deduv::dot(q, v.forward);
      if (depth < 20) return false;
      widen(v.focal * deduv::dot(q, v.right) / depth + w / 2.0, v.focal * deduv::dot(q, v.up) / depth + h / 2.0);
    }
    return true;
  }
  double x0, y0, x1, y1;
  if (!bookCameraAt(film, shot, t, x0, y0, x1, y1)) return false;
  const Affine view = viewAffine(sl::cameraAt(film, t), w, h);
  // All four corners are mapped, since an affine view may turn the box and two opposite corners
  // would then not bound it.
  for (const V2 p : {V2{x0, y0}, V2{x1, y0}, V2{x0, y1}, V2{x1, y1}}) {
    const V2 q = view.apply(p);
    widen(q.x, q.y);
  }
  return true;
}

}  // namespace sl
