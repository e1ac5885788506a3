// The camera view of a shot camera, the projection of a stage point and the
// lift of a layer plane's point onto the set.
#include "film/frames/stage_view.h"

#include <cmath>

#include "film/document/world.h"

namespace sl {

namespace {

constexpr double kDegrees = M_PI / 180.0;

// A vector too short to have a direction, or one whose length is not a number, gives the fallback
// instead of a division by nearly zero.
deduv::V3 unitOr(const deduv::V3& v, const deduv::V3& fallback) {
  const double l = deduv::length(v);
  return l > 1e-12 ? v * (1.0 / l) : fallback;
}

}  // namespace

deduv::V3 normalize3(const deduv::V3& v) { return unitOr(v, deduv::V3{0, 0, -1}); }

CameraView cameraView(const ShotCamera& camera, int h) {
  const double yaw = camera.yaw * kDegrees, pitch = camera.pitch * kDegrees;
  CameraView v;
  v.forward = normalize3(deduv::V3{std::sin(yaw) * std::cos(pitch), std::sin(pitch), std::cos(yaw) * std::cos(pitch)});
  // Right has no Y part, so the picture never rolls. Looking straight up or down leaves almost no
  // horizontal part, and normalize3's fallback then supplies the direction.
  v.right = normalize3(deduv::V3{v.forward.z, 0, -v.forward.x});
  v.up = deduv::cross(v.forward, v.right);
  v.eye = deduv::V3{camera.targetX, camera.targetY, camera.targetZ} - v.forward * camera.distance;
  v.focal = (h / 2.0) / std::tan(camera.fov * kDegrees / 2);
  return v;
}

bool projectStagePoint(const ShotCamera& camera, int w, int h, const deduv::V3& point, double& x, double& y) {
  const CameraView v = cameraView(camera, h);
  const deduv::V3 q = point - v.eye;
  const double depth = deduv::dot(q, v.forward);
  // Written as a negation so that a depth that is not a number fails too. On failure x and y keep
  // the caller's values.
  if (!(depth >= 20)) return false;
  const double px = v.focal * deduv::dot(q, v.right) / depth + w / 2.0;
  const double py = v.focal * deduv::dot(q, v.up) / depth + h / 2.0;
  if (!std::isfinite(px) || !std::isfinite(py)) return false;
  x = px;
  y = py;
  return true;
}

deduv::V3 layerToStage(const LayerPlacement& p, double x, double y) {
  if (p.scale != 1) {
    x = (x - p.scalePivotX) * p.scale + p.scalePivotX;
    y = (y - p.scalePivotY) * p.scale + p.scalePivotY;
  }
  const double tilt = p.tilt * kDegrees;
  const double g = p.baseY - (y + p.yOffset);
  double Y = p.baseY - std::sin(tilt) * g;
  if (p.fixedYSet && p.fixedY < 1e299) Y = p.fixedY;
  double Z = p.z - std::cos(tilt) * g;
  const double dx = x - p.pivotX;
  double X = x;
  if (p.turn != 0) {
    const double turn = p.turn * kDegrees;
    X = std::cos(turn) * dx + p.pivotX;
    Z += std::sin(turn) * dx;
  }
  // The bow is zero at the pivot and grows with the square of the distance: at a half width of
  // 100, a bend of 1 adds 8.
  if (p.bend != 0) Z += p.bend * 0.08 * dx * dx / p.bendHalfWidth;
  return deduv::V3{X, Y, Z};
}

// Until placement on the set arrives every layer stands upright at its depth.
LayerPlacement neutralPlacement(const World& film) {
  LayerPlacement p;
  p.baseY = film.ground;
  return p;
}

LayerPlacement layerPlacementAt(const World& film, int layer, double, double) {
  LayerPlacement p = neutralPlacement(film);
  if (layer < 0 || std::size_t(layer) >= film.layers.size()) return p;
  const Layer& l = film.layers[std::size_t(layer)];
  // A greater depth number is nearer: depth 2 with a unit of 50 gives z -100. A given z is taken
  // as it stands.
  p.z = l.zGiven ? l.z : -l.depth * film.kit.depthUnit;
  return p;
}

// Time and film play no part: the book counts as fully open at its first page.
double bookOpenAngleAt(const World&, double, int& page) {
  page = 1;
  return 90;
}

std::string baseLayerId(std::string_view reference) {
  // With no separator the cut is npos and the whole reference is returned; "hero.hand" gives
  // "hero".
  const std::size_t cut = reference.find_first_of("./");
  return std::string(reference.substr(0, cut));
}

bool layerHasRig(const World& film, const Layer& layer) {
  if (layer.draw.empty()) return false;
  const auto it = film.drawings.find(layer.draw);
  return it != film.drawings.end() && !it->second.rig.empty();
}

}  // namespace sl
