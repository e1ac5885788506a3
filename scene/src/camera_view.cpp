/*
 * Answers where the camera is and what it focuses on at a given time. cameraPlaceAt picks the stop
 * being held, or the move between two neighbouring stops, and cameraViewAt turns that place into a
 * position, angle and zoom through checkedStopView. The focus functions and World::stageAt start
 * from the same place, so they agree on which stop is current. The search walks the stops in list
 * order and relies on that being time order. Nothing is kept between calls.
 */
#include "scene/camera_view.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "deduv/diag_hook.h"
#include "deduv/maths.h"
#include "scene/fields.h"
#include "shared_helpers.h"

namespace deduv {
namespace {

// Progress is not clamped here: a stop held from 2 to 6 gives 0.25 at t = 3, a negative value
// before 2 and more than 1 after 6. checkedStopView does the clamping. The floor of 1e-6 keeps a
// hold of no length from dividing by zero.
CameraPlace holdAt(const World& w, int32_t k, double t) {
  const CameraStop& s = w.stops[static_cast<std::size_t>(k)];
  return {k, false, (t - s.arrive) / std::max(leaveOf(s) - s.arrive, 1e-6)};
}

constexpr double k16x9 = 1.7777777777777777;

// The aspect the camera works with: a refused one is reported on the
// diagnostics sink and 16:9 is used instead, so no view turns inside out
// (a negative aspect) or loses its height (0).
double usableAspect(double aspect) {
  const std::string problem = aspectProblem(aspect);
  if (problem.empty()) return aspect;
  diagf("%s; the camera uses 16:9", problem.c_str());
  return k16x9;
}

// Expects an aspect that has already been through usableAspect, so a caller needing several views
// reports a refused aspect once and not per view.
CameraView checkedStopView(const CameraStop& s, double aspect, double progress);

// A plain zoom for logarithms: zooms are positive once read, but a World
// built by hand must not turn a move into NaN.
double safeZoom(double z) { return z > 1e-6 ? z : 1e-6; }

}  // namespace

// A moving place names the stop being travelled to, so its stop is at least 1 and callers may read
// stop - 1. With no stops the default place is returned, which callers must catch before indexing.
// A NaN time fails every comparison and ends in the last stop's hold.
CameraPlace cameraPlaceAt(const World& w, double t) {
  const auto n = static_cast<int32_t>(w.stops.size());
  if (n == 0) return {};
  if (n == 1 || t <= leaveOf(w.stops[0])) return holdAt(w, 0, t);
  for (int32_t i = 1; i < n; ++i) {
    const CameraStop& from = w.stops[static_cast<std::size_t>(i - 1)];
    const CameraStop& to = w.stops[static_cast<std::size_t>(i)];
    // Later holds end just before their leave; the first one includes it.
    if (t < leaveOf(from)) return holdAt(w, i - 1, t);
    if (t < to.arrive) {
      // Leaving at 4 and arriving at 6, t = 4.5 gives e = 0.25. The easing belongs to the stop
      // being reached, not the one being left.
      const double e = (t - leaveOf(from)) / std::max(to.arrive - leaveOf(from), 1e-6);
      return {i, true, to.smooth ? easeInOutCubic(e) : e};
    }
  }
  return holdAt(w, n - 1, t);
}

// An empty result means the aspect is usable. The finite test also refuses NaN and infinity.
std::string aspectProblem(double aspect) {
  if (std::isfinite(aspect) && aspect > 0) return {};
  return "aspect: should be a number above 0 (the frame's width divided by its height), not " + numberText(aspect);
}

CameraView stopView(const CameraStop& s, double aspect, double progress) {
  return checkedStopView(s, usableAspect(aspect), progress);
}

namespace {

CameraView checkedStopView(const CameraStop& s, double aspect, double progress) {
  CameraView v;
  v.x = s.x;
  v.y = s.y;
  if (s.overview) {
    // The zoom that fits the whole box in the frame.
    v.angle = 0;
    // At zoom z the frame is 1/z wide and 1/(z * aspect) high, so the smaller of the two zooms
    // fits both sides. A box 2 wide and 1 high at 16:9 allows 0.5 by width and 0.5625 by height,
    // and 0.5 wins.
    v.zoom = std::min(1.0 / (aspect * std::max(s.boxHeight, 0.001)), 1.0 / std::max(s.boxWidth, 0.001));
    return v;
  }
  v.angle = s.rotation;
  v.zoom = s.zoom;
  if (s.push == 0 && s.driftX == 0 && s.driftY == 0) return v;
  // NaN is tested first because clamp would let it through.
  const double q = std::isnan(progress) ? 0.0 : std::clamp(progress, 0.0, 1.0);
  // Starts and ends at zero speed: q = 0.25 gives f = 0.15625. With a push of 0.2, q = 0.5
  // multiplies the zoom by 1.1 and q = 1 by 1.2.
  const double f = q * q * (3.0 - 2.0 * q);
  v.zoom = s.zoom * (1.0 + f * s.push);
  v.x = s.x + f * s.driftX;
  v.y = s.y + f * s.driftY;
  return v;
}

}  // namespace

CameraView cameraViewAt(const World& w, double t, double aspect) {
  const CameraPlace place = cameraPlaceAt(w, t);
  if (place.stop < 0) return {};
  aspect = usableAspect(aspect);
  const CameraStop& s = w.stops[static_cast<std::size_t>(place.stop)];
  if (!place.moving) return checkedStopView(s, aspect, place.progress);
  const CameraStop& prev = w.stops[static_cast<std::size_t>(place.stop - 1)];
  // A chapter transition carries the change of place; the camera waits.
  if (s.transition != 0) return checkedStopView(prev, aspect, 1);
  // The move runs from the previous stop's fully pushed and drifted view to the next one's
  // untouched view, matching the holds on either side.
  const CameraView a = checkedStopView(prev, aspect, 1);
  const CameraView b = checkedStopView(s, aspect, 0);
  const double e = place.progress;
  CameraView v;
  v.x = a.x + (b.x - a.x) * e;
  v.y = a.y + (b.y - a.y) * e;
  // Angles blend as plain numbers, so 0 to 360 is a full turn.
  v.angle = a.angle + (b.angle - a.angle) * e;
  // Even speed on a logarithmic scale: 1 -> 4 passes 2 half way.
  const double la = std::log(safeZoom(a.zoom)), lb = std::log(safeZoom(b.zoom));
  v.zoom = std::exp(la + (lb - la) * e);
  return v;
}

CameraView cameraViewAt16x9(const World& w, double t) { return cameraViewAt(w, t, k16x9); }

// Turns the box's corners into the frame's own axes and compares their bounds with the half width
// h and half height v; zoom 2 at 16:9 gives 0.25 and about 0.14. With notCut, a box wholly outside
// the frame passes too, and only one crossing an edge fails. The zoom comes from the argument, not
// from s.
bool boxInView(double xMin, double xMax, double yMin, double yMax, const CameraStop& s, double zoom, double aspect,
               bool notCut) {
  const double h = 0.5 / std::max(zoom, 0.001);
  const double v = h / usableAspect(aspect);
  const double a = -s.rotation * kPi14 / 180.0;
  const double ca = std::cos(a), sa = std::sin(a);
  double u0 = 0, u1 = 0, w0 = 0, w1 = 0;
  const double xs[2] = {xMin, xMax}, ys[2] = {yMin, yMax};
  for (int i = 0; i < 4; ++i) {
    const double dx = xs[i & 1] - s.x, dy = ys[i >> 1] - s.y;
    const double u = dx * ca - dy * sa, wv = dx * sa + dy * ca;
    // The first corner seeds the bounds; starting from 0 would always stretch them to the frame's
    // centre.
    if (i == 0) {
      u0 = u1 = u;
      w0 = w1 = wv;
    } else {
      u0 = std::min(u0, u);
      u1 = std::max(u1, u);
      w0 = std::min(w0, wv);
      w1 = std::max(w1, wv);
    }
  }
  if (-h <= u0 && u1 <= h && -v <= w0 && w1 <= v) return true;
  if (!notCut) return false;
  return u0 >= h || u1 <= -h || w0 >= v || w1 <= -v;
}

// Several pieces can carry the same index, so their footprints are joined into one box. Pieces
// without text are skipped, and if none remain the answer is true. The zoom is the one at the
// start of the hold, before any push.
bool World::stopShowsItsPieces(int32_t pieceIndex, const CameraStop& stop, double aspect) const {
  bool any = false;
  double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  for (const Piece& p : pieces) {
    if (p.index != pieceIndex || p.text.empty()) continue;
    double cx = 0, cy = 0, hw = 0, hh = 0;
    p.footprint(cx, cy, hw, hh);
    if (!any) {
      x0 = cx - hw, x1 = cx + hw, y0 = cy - hh, y1 = cy + hh;
      any = true;
    } else {
      x0 = std::min(x0, cx - hw);
      x1 = std::max(x1, cx + hw);
      y0 = std::min(y0, cy - hh);
      y1 = std::max(y1, cy + hh);
    }
  }
  if (!any) return true;
  aspect = usableAspect(aspect);
  return boxInView(x0, x1, y0, y1, stop, checkedStopView(stop, aspect, 0).zoom, aspect, false);
}

const World* World::stageAt(double t) const {
  if (stage) return this;
  // The test for no stops must come before the lookup below, which indexes with place.stop
  // unchecked.
  if (subWorlds.empty() || stops.empty()) return nullptr;
  const CameraPlace place = cameraPlaceAt(*this, t);
  if (place.moving) return nullptr;
  const int32_t k = stops[static_cast<std::size_t>(place.stop)].stageIndex;
  if (k < 0 || static_cast<std::size_t>(k) >= subWorlds.size()) return nullptr;
  return subWorlds[static_cast<std::size_t>(k)].get();
}

// NaN marks a focus or rackTo that is not set. Without its own focus, a stop takes the nearest
// earlier value, or 0 if there is none.
double stopFocusAt(const World& w, int32_t k, double t) {
  if (k < 0 || static_cast<std::size_t>(k) >= w.stops.size()) return 0;
  const CameraStop& s = w.stops[static_cast<std::size_t>(k)];
  double base = 0;
  if (!std::isnan(s.focus)) {
    base = s.focus;
  } else {
    // An earlier pull's target carries on until a stop says otherwise.
    for (int32_t j = k - 1; j >= 0; --j) {
      const CameraStop& e = w.stops[static_cast<std::size_t>(j)];
      // rackTo is tested before focus because a pull replaces the focus its stop began with.
      if (!std::isnan(e.rackTo)) {
        base = e.rackTo;
        break;
      }
      if (!std::isnan(e.focus)) {
        base = e.focus;
        break;
      }
    }
  }
  // A pull starting at 3 and lasting 2 seconds is half way at t = 4; the cap at 1 then holds its
  // target.
  if (!std::isnan(s.rackTo) && t > s.rackAt) {
    const double x = std::min((t - s.rackAt) / std::max(s.rackSeconds, 1e-6), 1.0);
    return base + (s.rackTo - base) * easeInOutCubic(x);
  }
  return base;
}

double focusAt(const World& w, double t) {
  const CameraPlace place = cameraPlaceAt(w, t);
  if (place.stop < 0) return 0;
  if (!place.moving) return stopFocusAt(w, place.stop, t);
  const CameraStop& from = w.stops[static_cast<std::size_t>(place.stop - 1)];
  const CameraStop& to = w.stops[static_cast<std::size_t>(place.stop)];
  const double e = place.progress;
  // Each end is evaluated at its own edge of the move, so a pull within the earlier stop counts as
  // far as it had got by leave.
  return stopFocusAt(w, place.stop - 1, from.leave) * (1 - e) + stopFocusAt(w, place.stop, to.arrive) * e;
}

}  // namespace deduv
