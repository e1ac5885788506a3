// One shot's 3D camera: the stage points of its subject and the fit that
// frames them (angles, fill, closest distance, eight fitting passes, stage
// limits and ground clearance).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "film/document/world.h"
#include "film/frames/stage_reach.h"
#include "film/frames/film_camera.h"
#include "film/frames/layer_transform.h"
#include "film/frames/position_expr.h"
#include "film/frames/render_state.h"
#include "film/frames/stage_shot_camera.h"
#include "film/frames/stage_space.h"
#include "film_lookups.h"

namespace sl {

namespace {

using deduv::V3;

constexpr double kRadiansPerDegree = M_PI / 180.0;

using frame_helpers::bookFilm;
using frame_helpers::layerNamed;

V3 lift(const World& film, int layer, double t, double angle, double x, double y) {
  return layerToStage(layerPlacementAt(film, layer, t, angle), x, y);
}

// The four corners of a layer's box at t on its plane. On a set with a floor
// what reaches below it is cut away when drawn (a wide hill set low): the
// corners stop at the floor, so that a shot frames what shows, not a band of
// bare floor where the hidden part would be.
void addLayerCorners(const World& film, int layer, double t, double angle, std::vector<V3>& out) {
  const FilmBox box = layerWorldBoxAt(film, layer, t);
  if (!box.valid) return;
  const LayerPlacement p = layerPlacementAt(film, layer, t, angle);
  const bool floorCut = useChange48() && !p.fixedYSet &&
                        (film.book || film.bookLook || !film.kit.floor.empty() || !film.kit.setKind.empty());
  const double floorY = heldGround(film) + 1;
  for (const double y : {box.minY, box.maxY})
    for (const double x : {box.minX, box.maxX}) {
      V3 q = layerToStage(p, x, y);
      if (floorCut && q.y > floorY) q.y = floorY;
      out.push_back(q);
    }
}

// A route end: on the plane of the layer it names, else at z = 0.
void addRouteEnd(const World& film, const std::string& end, double t, double angle, std::vector<V3>& out) {
  V2 p;
  if (!evalPositionExpr(film, end, t, p)) return;
  const int layer = layerNamed(film, baseLayerId(end));
  out.push_back(layer >= 0 ? lift(film, layer, t, angle, p.x, p.y) : V3{p.x, p.y, 0});
}

using frame_helpers::rootOf;

// A sheet far back or lying on the floor that spans most of the stage is the
// set's backdrop or ground (a sky, a hill, a meadow), not something to frame.
bool isBackdrop(const World& film, int layer, double t) {
  const Layer& l = film.layers[std::size_t(layer)];
  if (!(l.depth < 0) && !l.lie) return false;
  const FilmBox box = layerWorldBoxAt(film, layer, t);
  const StageBox stage = heldStageBox(film);
  return !box.valid || box.maxX - box.minX > 0.8 * (stage.x1 - stage.x0);
}

void addAllLayers(const World& film, double t, double angle, int page, std::vector<V3>& out) {
  const StageBox box = heldStageBox(film);
  const double x0 = box.x0, x1 = box.x1;
  // The front of the pages of a book the film builds; a book that only
  // comes with the kit has nothing there, and its film's layers are framed
  // instead, the ones lying on the pages among them.
  if (film.book) {
    out.push_back({x0, heldGround(film), -0.9 * heldBookDepth(film)});
    out.push_back({x1, heldGround(film), -0.9 * heldBookDepth(film)});
  }
  for (std::size_t i = 0; i < film.layers.size(); ++i) {
    const Layer& l = film.layers[i];
    if (l.hidden || !l.text.empty() || frame_helpers::movesWithScreen(film, int(i)) || (l.lie && film.book)) continue;
    // On the set a negative depth only stands further back: of the layers
    // back there only the backdrop is left out.
    if (isBackdrop(film, int(i), t)) continue;
    // A layer held far back would leave the rest a speck in the frame.
    if (layerDepthHeld(film, l)) continue;
    if (film.book) {
      const int rootPage = film.layers[std::size_t(rootOf(film, int(i)))].page;
      if (rootPage != 0 && rootPage != page) continue;
    }
    addLayerCorners(film, int(i), t, angle, out);
  }
}

void addSubjectText(const World& film, const std::string& text, double t, double angle, int page,
                    std::vector<V3>& out) {
  const StageBox box = heldStageBox(film);
  const double x0 = box.x0, y0 = box.y0, x1 = box.x1, y1 = box.y1;
  const double ground = heldGround(film);
  if (text == "book" || text == "set") {
    const double o = bookFilm(film) ? heldBookDepth(film) : 0.6 * (y1 - y0);
    out.insert(out.end(), {V3{x0, ground, -o}, V3{x1, ground, -o}, V3{x0, ground, 0}, V3{x1, ground, 0}});
    if (bookFilm(film)) out.insert(out.end(), {V3{x0, y0, 0}, V3{x1, y0, 0}});
    return;
  }
  if (text == "all") {
    addAllLayers(film, t, angle, page, out);
    return;
  }
  if (const auto link = film.linkIndex.find(text); link != film.linkIndex.end()) {
    const Link& l = film.links[std::size_t(link->second)];
    addRouteEnd(film, l.from, t, angle, out);
    addRouteEnd(film, l.to, t, angle, out);
    return;
  }
  if (const auto flow = film.flowIndex.find(text); flow != film.flowIndex.end()) {
    // A flow runs along its links: it starts where the first one starts and
    // ends where the last one ends.
    const Flow& f = film.flows[std::size_t(flow->second)];
    const auto first = f.along.empty() ? film.linkIndex.end() : film.linkIndex.find(f.along.front());
    const auto last = f.along.empty() ? film.linkIndex.end() : film.linkIndex.find(f.along.back());
    if (first != film.linkIndex.end()) addRouteEnd(film, film.links[std::size_t(first->second)].from, t, angle, out);
    if (last != film.linkIndex.end()) addRouteEnd(film, film.links[std::size_t(last->second)].to, t, angle, out);
    return;
  }
  const int layer = layerNamed(film, baseLayerId(text));
  if (layer < 0) return;
  // A layer held far back is no subject: framing it would leave the set
  // behind the camera. With nothing else named, the shot frames everything.
  if (layerDepthHeld(film, film.layers[std::size_t(layer)])) return;
  V2 p;
  if (text.find('/') != std::string::npos && evalPositionExpr(film, text, t, p)) {
    const FilmBox box = layerWorldBoxAt(film, layer, t);
    const double s = 0.18 * std::max(box.maxX - box.minX, box.maxY - box.minY);
    const LayerPlacement pl = layerPlacementAt(film, layer, t, angle);
    out.push_back(layerToStage(pl, p.x - s, p.y - s));
    out.push_back(layerToStage(pl, p.x + s, p.y - s));
    out.push_back(layerToStage(pl, p.x - s, p.y + s));
    out.push_back(layerToStage(pl, p.x + s, p.y + s));
    return;
  }
  addLayerCorners(film, layer, t, angle, out);
}

bool holdsFigure(const World& film, const Shot& shot) {
  for (const std::string& s : shot.subject) {
    const int layer = layerNamed(film, baseLayerId(s));
    if (layer >= 0 && layerHasRig(film, film.layers[std::size_t(layer)])) return true;
  }
  return false;
}

ShotCamera withDistanceFor(ShotCamera c, double ex, double ey, double ez, double aspect, double fill) {
  const double k = std::tan(c.fov * kRadiansPerDegree / 2);
  c.distance = std::max(ey, ex / aspect) / (2 * k) / fill + ez / 2 + 50;
  return c;
}

// The frame and the pixel where the shot wants its subject's middle.
struct Framing {
  int w, h;
  double x, y;
};

struct ScreenBox {
  double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
};

// How near the fit lets a subject point come to the eye.
constexpr double kFitNear = 40;

// The subject's box on screen; false when a point comes nearer than kFitNear.
bool projectSubject(const std::vector<V3>& points, const CameraView& v, const Framing& f, ScreenBox& box) {
  for (const V3& p : points) {
    const V3 q = p - v.eye;
    const double depth = deduv::dot(q, v.forward);
    if (depth < kFitNear) return false;
    const double sx = v.focal * deduv::dot(q, v.right) / depth + f.w / 2.0;
    const double sy = v.focal * deduv::dot(q, v.up) / depth + f.h / 2.0;
    box.minX = std::min(box.minX, sx);
    box.maxX = std::max(box.maxX, sx);
    box.minY = std::min(box.minY, sy);
    box.maxY = std::max(box.maxY, sy);
  }
  return true;
}

// Moves the target so that the box's middle lands on the framing point.
void moveTarget(ShotCamera& cam, const CameraView& v, const ScreenBox& box, const Framing& f) {
  const double dx = (box.minX + box.maxX) / 2 - f.x, dy = (box.minY + box.maxY) / 2 - f.y;
  const double s = cam.distance / v.focal;
  cam.targetX += (v.right.x * dx + v.up.x * dy) * s;
  cam.targetY += (v.right.y * dx + v.up.y * dy) * s;
  cam.targetZ += (v.right.z * dx + v.up.z * dy) * s;
}

// Keeps the view on the stage (and as far past it as the set reaches), with
// the eye at least 30 units above the ground line.
void keepOnStage(const World& film, ShotCamera& cam, double aspect, int h) {
  const double k = std::tan(cam.fov * kRadiansPerDegree / 2);
  const double b = film.kit.beyond;
  const StageBox box = heldStageBox(film);
  const double x0 = box.x0, y0 = box.y0, x1 = box.x1, y1 = box.y1;
  const double sw = x1 - x0, sh = y1 - y0;
  double seen = (cam.distance - cam.targetZ) * 2 * k;
  const double seenMax = std::min(sw * (1 + 2 * b) / aspect, sh * (1 + 2 * b));
  // A target standing far out in front of the stage (the pages of a book
  // as deep as a wide stage is wide) is nearer the audience than any eye
  // that sees no more than the stage: held to it, the eye would stand at or
  // past the target and frame nothing. Such a shot keeps its fit.
  const double nearest = cam.targetZ + seenMax / (2 * k);
  if (seen > seenMax && nearest > kFitNear) {
    cam.distance = nearest;
    seen = seenMax;
  }
  if (seen <= seenMax) {
    cam.targetX = std::min(x1 + b * sw - seen * aspect / 2, std::max(x0 - b * sw + seen * aspect / 2, cam.targetX));
    if (!bookFilm(film))
      cam.targetY = std::min(y1 + b * sh - seen / 2, std::max(y0 - b * sh + seen / 2, cam.targetY));
  }
  const CameraView ground = cameraView(cam, h);
  if (ground.eye.y > heldGround(film) - 30) cam.targetY -= ground.eye.y - (heldGround(film) - 30);
}

}  // namespace

void shotSubjectPoints(const World& film, const Shot& shot, double t, double bookAngle, int page,
                       std::vector<V3>& out) {
  DepthRaise raise(renderState().evalDepth);
  if (shot.areaGiven) {
    // An area far off the stage is framed within the stage's reach.
    const StageBox box = heldStageBox(film);
    const double R = stageReach(film);
    const auto inX = [&](double x) { return std::clamp(x, box.x0 - R, box.x1 + R); };
    const auto inY = [&](double y) { return std::clamp(y, box.y0 - R, box.y1 + R); };
    const double ax0 = inX(shot.areaLeft), ay0 = inY(shot.areaTop), ax1 = inX(shot.areaRight),
                 ay1 = inY(shot.areaBottom);
    out.insert(out.end(), {V3{ax0, ay0, 0}, V3{ax1, ay0, 0}, V3{ax0, ay1, 0}, V3{ax1, ay1, 0}});
  }
  for (const std::string& text : shot.subject) addSubjectText(film, text, t, bookAngle, page, out);
}

ShotCamera shotCamera(const World& film, const Shot& shot, double t, int w, int h) {
  const Kit& kit = film.kit;
  w = std::max(w, 1);
  h = std::max(h, 1);
  ShotCamera cam;
  cam.fov = kit.fieldOfView;
  double pitch0 = kit.cameraPitch, yaw0 = kit.cameraYaw;
  if (const auto m = kit.motives.find(shot.motive); m != kit.motives.end()) {
    pitch0 = m->second.pitch;
    yaw0 = m->second.yaw;
  }
  cam.yaw = std::min(std::max(shot.yawGiven ? shot.yaw : yaw0, kit.cameraYaw - kit.maxYaw), kit.cameraYaw + kit.maxYaw);
  cam.pitch = std::min(std::max(shot.pitchGiven ? shot.pitch : pitch0, kit.minPitch), kit.maxPitch);
  const bool figure = holdsFigure(film, shot);
  if (figure && shot.motive != "establish") cam.pitch = std::min(cam.pitch, kit.peoplePitch);

  int page = 1;
  bookOpenAngleAt(film, t, page);
  std::vector<V3> points;
  shotSubjectPoints(film, shot, t, 90, page, points);
  if (points.empty()) {
    Shot all = shot;
    all.subject = {"all"};
    all.areaGiven = false;
    shotSubjectPoints(film, all, t, 90, page, points);
  }
  if (points.empty()) {
    const StageBox box = heldStageBox(film);
    points.push_back({(box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2, 0});
  }

  V3 lo = points[0], hi = points[0];
  for (const V3& p : points) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
  }
  cam.targetX = (lo.x + hi.x) / 2;
  cam.targetY = (lo.y + hi.y) / 2;
  cam.targetZ = (lo.z + hi.z) / 2;
  const double ex = hi.x - lo.x, ey = hi.y - lo.y, ez = hi.z - lo.z;

  double cap = kit.maxFill;
  if (shot.motive == "payoff" && !figure) cap = std::max(0.9, cap);
  const double fill = std::max(0.05, std::min(shot.fill, cap));

  const double aspect = double(w) / h;
  cam = withDistanceFor(cam, ex, ey, ez, aspect, fill);
  if (kit.minDistance > 0 && !shot.wide) {
    const double s = std::max({ex, ey, ez, 1.0}) * kit.minDistance;
    if (cam.distance < s) {
      const double k = std::tan(cam.fov * kRadiansPerDegree / 2);
      cam.fov = std::max(2 * std::atan(cam.distance * k / s) / kRadiansPerDegree, kit.minFieldOfView);
      cam = withDistanceFor(cam, ex, ey, ez, aspect, fill);
    }
  }

  double fx = 0.5, fy = 0.5;
  sceneRegionPoint(shot, fx, fy);
  const double u = 1 - captionBandHeight(film);
  const Framing framing{w, h, fx * w, fy * u * h};
  for (int pass = 0; pass < 8; ++pass) {
    const CameraView v = cameraView(cam, h);
    ScreenBox box;
    if (!projectSubject(points, v, framing, box)) {
      cam.distance *= 1.6;
      continue;
    }
    const double ratio = std::max((box.maxY - box.minY) / (u * h), (box.maxX - box.minX) / w) / fill;
    cam.distance *= std::min(std::max(ratio, 0.33), 3.0);
    moveTarget(cam, v, box, framing);
  }
  const ShotCamera fitted = cam;
  keepOnStage(film, cam, aspect, h);
  // Limits that moved the camera or brought it nearer than the fit put it
  // leave the subject off its place: it is centred again on the shot's
  // framing point, within the limits.
  const bool limited = cam.distance != fitted.distance || cam.targetX != fitted.targetX ||
                       cam.targetY != fitted.targetY;
  for (int pass = 0; limited && pass < 2; ++pass) {
    const CameraView v = cameraView(cam, h);
    ScreenBox box;
    if (!projectSubject(points, v, framing, box)) break;
    moveTarget(cam, v, box, framing);
    keepOnStage(film, cam, aspect, h);
  }

  // Whatever the film wrote, the eye is a finite point: a fit that ran off
  // to infinity looks at the middle of the stage from where its height fills
  // the frame.
  if (!std::isfinite(cam.targetX + cam.targetY + cam.targetZ + cam.distance + cam.yaw + cam.pitch + cam.fov)) {
    const StageBox box = heldStageBox(film);
    cam = ShotCamera{};
    cam.fov = std::isfinite(kit.fieldOfView) && kit.fieldOfView > 1 && kit.fieldOfView < 179 ? kit.fieldOfView : 30;
    cam.targetX = (box.x0 + box.x1) / 2;
    cam.targetY = (box.y0 + box.y1) / 2;
    cam.distance = (box.y1 - box.y0) / 2 / std::tan(cam.fov * kRadiansPerDegree / 2);
  }

  cam.subjectDepth = -1;
  if (kit.minDistance > 0 || kit.peoplePitch < 1e8) {
    const CameraView v = cameraView(cam, h);
    double sum = 0;
    int count = 0;
    for (const V3& p : points) {
      const double depth = deduv::dot(p - v.eye, v.forward);
      if (depth > 20) {
        sum += depth;
        ++count;
      }
    }
    if (count > 0) cam.subjectDepth = sum / count;
  }
  return cam;
}

}  // namespace sl
