// When a route is drawn: by default while the camera travels it, from the
// moment it leaves the first stop to its arrival at the second; each mark
// gets the time it appears, the arrow head last.
#include <algorithm>
#include <cstdio>

#include "scene/fields.h"
#include "scene/paths.h"
#include "scene/times.h"

namespace deduv {
namespace {

std::string twoPlaces(double seconds) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f s", seconds);
  return text;
}

bool validStop(const World& w, int32_t k) { return k >= 0 && std::size_t(k) < w.stops.size(); }

}  // namespace

void lintPathTiming(World& w, const JsonValue& piece, const std::string& P, PathPiece& path) {
  // The ends' stops are places in World::stops by now (overview stops
  // included), so their times are those of the very stops they name.
  const bool bothStops = validStop(w, path.fromStop) && validStop(w, path.toStop);
  double leave = -1, arrive = -1;
  bool window = false;
  if (bothStops) {
    leave = w.stops[std::size_t(path.fromStop)].leave;
    arrive = w.stops[std::size_t(path.toStop)].arrive;
    window = leave >= 0 && arrive > leave + 0.05;
  }
  const double drawing = window ? arrive - leave : 1;
  double appear = 0, finish = 0;
  const bool appearRead = readTime(w, piece, "appear", appear, P);
  const bool finishRead = readTime(w, piece, "finish", finish, P);
  if (appearRead && !finishRead) {
    finish = appear + drawing;
  } else if (finishRead && !appearRead) {
    appear = std::max(finish - drawing, 0.0);
  } else if (appearRead) {
    // both given: kept as written
  } else if (window) {
    appear = leave;
    finish = arrive;
  } else {
    appear = 0;
    finish = 1;
    if (bothStops)
      addWarning(w, P,
                 "the camera doesn't travel from \"" + printableText(w.stops[std::size_t(path.fromStop)].name) +
                     "\" to \"" + printableText(w.stops[std::size_t(path.toStop)].name) +
                     "\" (the second stop isn't next after the first), so the path draws from 0 s; give it "
                     "\"appear\"");
  }
  if (!(finish > appear + 0.000001)) {
    addError(w, P, "finishes drawing (" + twoPlaces(finish) + ") before it starts (" + twoPlaces(appear) + ")");
    finish = appear + 0.5;
  }
  path.appear = appear;
  path.finish = finish;
  double disappear = -1;
  if (readTime(w, piece, "disappear", disappear, P)) {
    if (appear >= disappear)
      addError(w, P,
               "disappears (" + twoPlaces(disappear) + ") before it starts drawing (" + twoPlaces(appear) + ")");
    path.disappear = disappear;
  }
  const double span = std::max(finish - appear - 0.18, 0.0);
  for (PathMark& m : path.marks) m.t = appear + m.t * span;
}

Drawing pathToDrawing(const World& w, const PathPiece& path) {
  Drawing d;
  d.name = path.name;
  d.pieceIndex = -1;
  d.lineWidth = w.markerWidth;
  d.colour = w.markerColor;
  const bool dots = path.style == "dots";
  const double dash = dots ? 0.002 : 0.03, gap = dots ? 0.022 : 0.018;
  const bool feet = path.style == "footsteps";
  DrawingLine stroke;
  auto close = [&] {
    if (stroke.empty()) return;
    if (stroke.size() == 1) stroke.push_back(stroke.front());
    d.strokes.push_back(std::move(stroke));
    stroke.clear();
  };
  const std::size_t n = std::min(path.pointsX.size(), path.pointsY.size());
  double run = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (i) run += std::hypot(path.pointsX[i] - path.pointsX[i - 1], path.pointsY[i] - path.pointsY[i - 1]);
    if (!feet && std::fmod(run, dash + gap) >= dash) {
      close();
      continue;
    }
    stroke.push_back({path.pointsX[i], path.pointsY[i]});
  }
  close();
  if (path.arrow && n >= 3) {
    const double tx = path.pointsX[n - 1], ty = path.pointsY[n - 1];
    const std::size_t back = n < 14 ? 0 : n - 13;
    const double a = std::atan2(ty - path.pointsY[back], tx - path.pointsX[back]);
    for (const double turn : {-0.5, 0.5})
      d.strokes.push_back({{tx - 0.035 * std::cos(a + turn), ty - 0.035 * std::sin(a + turn)}, {tx, ty}});
  }
  // Every stroke follows the one before it, at the drawing's speed.
  d.strokeAt.assign(d.strokes.size(), -1);
  d.strokeSeconds.assign(d.strokes.size(), -1);
  d.fitBounds();
  d.appear = path.appear;
  d.drawSeconds = std::max(path.finish - path.appear, 0.05);
  d.disappear = path.disappear;
  return d;
}

}  // namespace deduv
