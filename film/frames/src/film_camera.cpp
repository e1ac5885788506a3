// The flat film camera: framing of shots, moves between them, drift, follow
// and travel inside them, and the clamp to the stage.
#include "film/frames/film_camera.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "deduv/maths.h"
#include "film/document/film_small.h"
#include "film/document/world.h"
#include "film/frames/camera_hooks.h"
#include "film/frames/stage_reach.h"

namespace sl {

namespace {

// The frame's shape; a degenerate size counts as 16:9 rather than dividing by 0.
double aspectOf(const World& film) {
  if (film.width <= 0 || film.height <= 0) return 16.0 / 9.0;
  return double(film.width) / double(film.height);
}

Camera stageCamera(const World& film) {
  const StageBox s = cameraStageBox(film);
  Camera c;
  c.center = {(s.x0 + s.x1) / 2, (s.y0 + s.y1) / 2};
  c.height = s.y1 - s.y0;
  c.roll = 0;
  return clampCamera(film, c);
}

double easeMove(const World& film, double m) {
  switch (film.kit.cameraEase) {
    case 0:
      return m;
    case 2:
      return 1 - (1 - m) * (1 - m) * (1 - m);
    default:
      return deduv::easeInOutCubic(m);
  }
}

// The point s along the polyline; past its end, the last point.
V2 alongPolyline(const std::vector<V2>& points, double s) {
  double walked = 0;
  for (std::size_t i = 1; i < points.size(); ++i) {
    const V2 p = points[i - 1], q = points[i];
    const double len = std::hypot(q.x - p.x, q.y - p.y);
    if (walked + len >= s) {
      if (len < 1e-9) return q;
      const double u = (s - walked) / len;
      return {p.x + (q.x - p.x) * u, p.y + (q.y - p.y) * u};
    }
    walked += len;
  }
  return points.back();
}

// The travel route of the shot at x: its own points, or the climb over a
// named layer's box (foot to top; ":down" top to foot).
std::vector<V2> travelPoints(const World& film, const Shot& shot, const Camera& cam, double start, double x) {
  if (!shot.travelPoints.empty()) return shot.travelPoints;
  if (shot.travelText.empty()) return {};
  std::string id = shot.travelText;
  bool down = false;
  constexpr std::string_view kDown = ":down";
  if (id.size() >= kDown.size() && id.compare(id.size() - kDown.size(), kDown.size(), kDown) == 0) {
    id.resize(id.size() - kDown.size());
    down = true;
  }
  Shot climb;
  climb.subject = {id};
  double x0, y0, x1, y1;
  if (!subjectBounds(film, climb, std::max(start, x), x0, y0, x1, y1)) return {};
  const double u = std::min(0.45 * (y1 - y0), 0.35 * cam.height);
  const double cx = (x0 + x1) / 2;
  std::vector<V2> points{{cx, y1 - u}, {cx, y0 + u}};
  if (down) std::swap(points[0], points[1]);
  return points;
}

// Drift past this share would shrink the window to nothing (or turn it over).
constexpr double kMostDrift = 0.9;

// The camera inside one shot at x: framed (or followed), ridden, drifted,
// travelled, and while the move runs, on its way from prev.
Camera cameraWithinShot(const World& film, const Shot& shot, double x, double start, double move,
                        const Camera& target, double end, const Camera& prev) {
  const double b = start + move;
  Camera cam = shot.follow ? cameraForShot(film, shot, std::max(start, x)) : target;
  cam = rideCamera(film, shot, cam, x, b);

  const double drift = std::min(film.kit.cameraDrift, kMostDrift);
  if (!shot.hold && drift > 0 && x > b && shot.ride.empty()) {
    const double f = std::clamp((x - b) / std::max(end - b, 0.5), 0.0, 1.0);
    cam.height *= 1 - f * drift;
    cam = clampCamera(film, cam);
  }

  const std::vector<V2> route = travelPoints(film, shot, cam, start, x);
  if (route.size() >= 2) {
    const double g = std::clamp((x - b) / std::max(end - b, 0.3), 0.0, 1.0);
    double total = 0;
    for (std::size_t i = 1; i < route.size(); ++i)
      total += std::hypot(route[i].x - route[i - 1].x, route[i].y - route[i - 1].y);
    const double s = x < b ? 0 : total * deduv::easeInOutCubic(g);
    cam.center = alongPolyline(route, s);
    cam = clampCamera(film, cam);
  }

  if (move > 0 && x < start + move) {
    const double m = easeMove(film, std::clamp((x - start) / move, 0.0, 1.0));
    Camera moved;
    moved.center = {prev.center.x + (cam.center.x - prev.center.x) * m,
                    prev.center.y + (cam.center.y - prev.center.y) * m};
    moved.roll = prev.roll + (cam.roll - prev.roll) * m;
    const double from = std::log(std::max(prev.height, 1e-6));
    const double to = std::log(std::max(cam.height, 1e-6));
    moved.height = std::exp(from + (to - from) * m);
    return moved;
  }
  return cam;
}

}  // namespace

Camera clampCameraToStage(const World& film, const Camera& camera) {
  const StageBox s = cameraStageBox(film);
  double x0 = s.x0, y0 = s.y0, x1 = s.x1, y1 = s.y1;
  const DrawingLook& look = film.kit.drawing;
  if (look.on && (look.surface == "whiteboard" || look.surface == "chalkboard")) {
    x0 -= 60;
    y0 -= 60;
    x1 += 60;
    y1 += 60;
  }
  const double aspect = aspectOf(film);
  Camera c = camera;
  c.height = std::min({camera.height, y1 - y0, (x1 - x0) / aspect});
  const double hw = c.height * aspect / 2, hh = c.height / 2;
  c.center.x = std::min(x1 - hw, std::max(c.center.x, x0 + hw));
  c.center.y = std::min(y1 - hh, std::max(c.center.y, y0 + hh));
  return c;
}

Camera clampCamera(const World& film, const Camera& camera) { return clampCameraToStage(film, camera); }

double captionBandHeight(const World& film) {
  if (film.captionsMode == 0) return 0;
  double s = film.kit.captionsSize, m = film.kit.captionsMargin;
  if (film.height > film.width && film.height > 0) {
    s = s * 1.3 * film.width / film.height;
    m = std::max(m, 0.2);
  }
  const double band = s * 2 * 1.55 + m + s * 1.2;
  // The kit's caption size and margin are free numbers; a band of half the
  // frame or more would leave the subject no room (or a negative height).
  if (!(band > 0)) return 0;
  return std::min(band, 0.5);
}

void sceneRegionPoint(const Shot& shot, double& ax, double& ay) {
  ax = 0.5;
  ay = 0.5;
  if (shot.at == "xy") {
    ax = shot.atX;
    ay = shot.atY;
    return;
  }
  const std::string& a = shot.at;
  if (a == "left-third" || a == "upper-left" || a == "lower-left")
    ax = 1.0 / 3;
  else if (a == "left")
    ax = 0.3;
  else if (a == "right-third" || a == "upper-right" || a == "lower-right")
    ax = 2.0 / 3;
  else if (a == "right")
    ax = 0.7;
  if (a == "upper-third" || a == "upper-left" || a == "upper-right")
    ay = 1.0 / 3;
  else if (a == "top")
    ay = 0.3;
  else if (a == "lower-third" || a == "lower-left" || a == "lower-right")
    ay = 2.0 / 3;
  else if (a == "bottom")
    ay = 0.7;
}

Camera cameraForShot(const World& film, const Shot& shot, double t) {
  const double aspect = aspectOf(film);
  double x0, y0, x1, y1;
  if (!subjectBounds(film, shot, t, x0, y0, x1, y1)) return stageCamera(film);
  const double bh = std::max(y1 - y0, 1.0), bw = std::max(x1 - x0, 1.0);
  const double fill = std::max(shot.fill, 0.05);
  const double band = captionBandHeight(film);

  // Deep layers sit behind the parallax: frame them wider (or, in front,
  // closer) by their mean depth.
  double u = 1;
  const double p = film.kit.parallax;
  if (p > 0 && !shot.areaGiven && !shot.subject.empty()) {
    double sum = 0;
    int count = 0;
    for (const std::string& s : shot.subject) {
      const auto it = film.layerIndex.find(refHead(s));
      if (it == film.layerIndex.end()) continue;
      sum += film.layers[std::size_t(it->second)].depth;
      ++count;
    }
    if (count > 0 && std::fabs(sum / count) >= 2) u = std::max(sum * p / count + 1, 0.2);
  }

  const double h = std::max(bh / (1 - band), bw / aspect) / fill * u;
  double ax, ay;
  sceneRegionPoint(shot, ax, ay);
  Camera c;
  c.center.x = (x0 + x1) / 2 - (ax - 0.5) * h * aspect / u;
  c.center.y = (y0 + y1) / 2 - ((1 - band) * ay - 0.5) * h / u;
  c.height = h;
  c.roll = 0;
  return clampCamera(film, c);
}

double cameraMoveLength(const World& film, const Shot& shot, double span) {
  if (shot.enter == "push" || shot.enter == "whip")
    return std::max(std::min(span * 0.9, transitionLength(shot)), 0.15);
  double a;
  if (shot.forSeconds > 0) {
    a = shot.forSeconds;
  } else {
    const std::string& m = shot.motive;
    const double base = m == "follow" ? 1.35 : m == "focus" ? 0.8 : m == "reveal" ? 1.2 : 1.0;
    a = base * film.kit.cameraMove;
    // Land the move on a spoken word close to its plain end.
    const double c = shot.start + a;
    double best = 0.34;
    bool found = false;
    double word = 0;
    for (const Word& w : film.words) {
      if (!(w.start > shot.start + 0.4)) continue;
      const double d = std::fabs(w.start - c);
      if (d < best) {
        best = d;
        word = w.start;
        found = true;
      }
    }
    if (found) a = word - shot.start;
  }
  return std::max(std::min(a, span * 0.9), 0.2);
}

double cameraMoveAmount(const World& film, const Shot& shot, double span) {
  return cameraMoveLength(film, shot, span);
}

Camera cameraAt(const World& film, double t) {
  const Camera stage = stageCamera(film);
  if (film.shots.empty()) return stage;
  const std::vector<Shot>& shots = film.shots;
  Camera prev = cameraForShot(film, shots[0], shots[0].start + 0.6);
  for (std::size_t i = 0; i < shots.size(); ++i) {
    const Shot& shot = shots[i];
    const double start = shot.start;
    const double end = i + 1 < shots.size() ? shots[i + 1].start : film.duration + 10;
    if (i == 0 && t < start) return prev;
    // Framed where the subject is 0.6 s in, so a layer that appears with the
    // shot is already in place.
    const Camera target = cameraForShot(film, shot, std::min(end, start + 0.6));
    const double move = i == 0 || shot.cut ? 0 : cameraMoveLength(film, shot, end - start);
    if (t < end) return cameraWithinShot(film, shot, t, start, move, target, end, prev);
    prev = cameraWithinShot(film, shot, end, start, move, target, end, prev);
  }
  return prev;
}

Affine viewAffine(const Camera& camera, int width, int height) {
  const double zoom = double(height) / std::max(camera.height, 1e-6);
  return Affine::translation(width / 2.0, height / 2.0) * Affine::rotation(camera.roll) *
         Affine::scaling(zoom, zoom) * Affine::translation(-camera.center.x, -camera.center.y);
}

}  // namespace sl
