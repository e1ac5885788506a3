// The "water" component: a river or a filling container with a wobbling top
// edge, water running along a polyline, splashes on a beat or at the paddles
// of a turning layer, and drips. Runs on the layer's own clock "_t".
#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "film/document/components.h"
#include "film/document/world.h"
#include "film/frames/component_canvas.h"
#include "film/frames/component_painters.h"
#include "film/frames/component_water.h"
#include "film/frames/sine_hash.h"
#include "paint_shapes.h"
#include "film_lookups.h"

namespace sl {

namespace {

// Paints water as surfaces, flows or bursts, choosing by kind in drawWater, which also prepares
// the colours they share. Nothing is stored between frames: positions are worked out from the
// clock T, or from a beat for bursts, and from sineHash01 of an item's index, so an item keeps its
// character from frame to frame. Moving streaks and foam circle through a cycle by way of wrap,
// which adds c to a negative remainder because fmod keeps the sign, so negative speeds work too.
// Item loops stop once the canvas is full.
double wrap(double v, double c) {
  const double r = std::fmod(v, c);
  return r < 0 ? r + c : r;
}

using frame_helpers::entryNumber;
using frame_helpers::mixColorFloat;

struct WaterLook {
  RGBA body, light, foam;
};

void drawSurface(const Json& params, const ComponentCanvas& canvas, const WaterLook& look, bool fill, double W,
                 double H, double T) {
  const double amount = std::clamp(numberParam(params, "amount", 1), 0.0, 1.0);
  const double speed = numberParam(params, "speed", 160);
  // Amount scales the filling itself: level 0.5 at amount 0.5 puts the surface a quarter of the
  // way up, at 0.75 H. A river ignores level and keeps its fixed top.
  const double level = fill ? std::clamp(numberParam(params, "level", 0.5), 0.0, 1.0) * amount : 1.0;
  if (fill && level <= 0.002) return;
  const double y0 = fill ? (1 - level) * H : 0.12 * H;
  const double A = std::min(0.05 * H, 9.0);
  auto surf = [&](double x) { return surfaceHeight(x, y0, A, T); };

  auto body = std::make_shared<Path>();
  auto edge = std::make_shared<Path>();
  // 49 samples feed both paths, so the bright edge lies exactly on the top of the body.
  for (int j = 0; j <= 48; ++j) {
    const double x = j * W / 48;
    if (j == 0) {
      body->moveTo(x, surf(x));
      edge->moveTo(x, surf(x));
    } else {
      body->lineTo(x, surf(x));
      edge->lineTo(x, surf(x));
    }
  }
  body->lineTo(W, H);
  body->lineTo(0, H);
  body->close();
  addFillOp(canvas, body, look.body, 0.95, false);
  addStrokeOp(canvas, edge, look.light, std::max(0.012 * H, 2.0), 0.9, 0, 0);

  const int streaks = int(numberParam(params, "streaks", 30));
  const double pace = fill ? 0.15 : 1.0;
  const RGBA deep = mixColorFloat(look.light, look.body, 0.4f);
  for (int k = 0; k < streaks && !canvasFull(canvas); ++k) {
    const double a = sineHash01(1.31 * k + 0.7), b = sineHash01(2.17 * k + 3.1), c = sineHash01(0.91 * k + 5.3);
    const double len = (0.08 * b + 0.04) * W;
    // The cycle is wider than the box by a streak's length on both sides, so the jump from the end
    // back to the start happens out of view.
    const double cycle = 2 * len + W;
    // Deeper streaks run slower; a streak crossing an edge is left out.
    const double x = wrap(((1 - a) * 0.6 + 0.55) * speed * pace * T + cycle * c, cycle) - len;
    if (x < 0 || x + len > W) continue;
    // The same hash sets depth and pace: a = 0 lies 0.12 of the way down at 1.15 times the speed,
    // a = 1 lies 0.94 down at 0.55.
    const double y = y0 + (0.82 * a + 0.12) * (H - y0);
    auto streak = std::make_shared<Path>();
    streak->moveTo(x, y);
    streak->quadTo(x + 0.5 * len, y - 2 - 3 * b, x + len, y);
    addStrokeOp(canvas, streak, b > 0.5 ? look.light : deep, std::max(0.008 * H, 1.5) * (0.6 * c + 0.8), 0.75, 0,
                0);
  }

  const int foam = int(numberParam(params, "foam", 10));
  for (int k = 0; k < foam && !canvasFull(canvas); ++k) {
    const double h1 = sineHash01(4.1 * k + 1.9), h2 = sineHash01(1.7 * k + 8.2);
    const double cycle = W + 60;
    const double x = wrap(0.8 * speed * T + h1 * cycle, cycle) - 30;
    if (x < 12 || x > W - 12) continue;
    auto bit = std::make_shared<Path>();
    // Taking the height from surf makes the foam ride up and down with the edge.
    bit->addEllipse(x, surf(x) + 2, 8 * h2 + 6, 2 * h2 + 2.5);
    addFillOp(canvas, bit, look.foam, 0.8, false);
  }
}

// A point along a polyline at length s, with the direction of its segment.
struct Along {
  V2 at, dir;
};

Along pointAlong(const std::vector<V2>& pts, const std::vector<double>& cum, double s) {
  // The search stops at the last segment, so i + 1 stays valid, but it needs at least two points.
  // With lengths 0, 100, 150 and s = 120 it settles on i = 1 and k = 0.4.
  std::size_t i = 0;
  while (i + 2 < pts.size() && cum[i + 1] < s) ++i;
  const V2 a = pts[i], b = pts[i + 1];
  // Repeated points make a segment of no length; the floor keeps the division finite.
  const double seg = std::max(cum[i + 1] - cum[i], 1e-9);
  const double k = (s - cum[i]) / seg;
  return {{a.x + (b.x - a.x) * k, a.y + (b.y - a.y) * k}, {b.x - a.x, b.y - a.y}};
}

// A quarter turn of d, scaled to half, whose sign picks the side. A zero direction gives a zero
// offset and not a NaN.
V2 normalOf(V2 d, double half) {
  const double len = std::max(std::hypot(d.x, d.y), 1e-9);
  return {-d.y / len * half, d.x / len * half};
}

// Builds a ribbon along the path from offsets to either side of sampled points, then lays streaks
// that follow the same bends. The path is used in the units it is given in, without scaling by the
// box.
void drawWaterFlow(const Json& params, const ComponentCanvas& canvas, const WaterLook& look, double T) {
  const double amount = std::clamp(numberParam(params, "amount", 1), 0.0, 1.0);
  std::vector<V2> pts;
  if (const Json* path = params.find("path"); path && path->isArray())
    for (const Json& e : path->items)
      if (e.isArray() && e.items.size() >= 2) pts.push_back({entryNumber(e.items[0]), entryNumber(e.items[1])});
  if (pts.size() < 2 || amount <= 0.001) return;
  std::vector<double> cum(pts.size(), 0);
  // cum[i] is the length from the start to point i; pointAlong relies on it never decreasing.
  for (std::size_t i = 1; i < pts.size(); ++i)
    cum[i] = cum[i - 1] + std::hypot(pts[i].x - pts[i - 1].x, pts[i].y - pts[i - 1].y);
  const double L = cum.back();
  // Must come before the sample count, as a length that isn't finite can't be turned into an int.
  if (!std::isfinite(L)) return;
  // Even a faint flow keeps some body: the width shrinks to 0.7 at amount 0.5, so 40 becomes 28,
  // and stays above 0.4 of the dial.
  const double ww = numberParam(params, "width", 40) * (0.6 * amount + 0.4);
  // The path's length is bounded by the box and its points, but a huge box
  // must not make the ribbon unbounded: past the op cap nothing shows anyway.
  const int n = int(std::clamp(std::floor(L / 12), 8.0, 20000.0));

  std::vector<V2> ripple, straight;
  ripple.reserve(std::size_t(n) + 1);
  straight.reserve(std::size_t(n) + 1);
  for (int k = 0; k <= n; ++k) {
    const double s = std::clamp(k * L / n, 0.0, L);
    const Along p = pointAlong(pts, cum, s);
    const V2 nrm = normalOf(p.dir, ww / 2);
    // The ripple swings one bank by 12 per cent and travels down the path at 6 / 0.05 = 120 units
    // a second, whatever the speed dial says.
    const double wob = 1 + 0.12 * std::sin(0.05 * s - 6 * T);
    ripple.push_back({p.at.x + wob * nrm.x, p.at.y + wob * nrm.y});
    straight.push_back({p.at.x - nrm.x, p.at.y - nrm.y});
  }
  auto ribbon = std::make_shared<Path>();
  ribbon->moveTo(ripple[0].x, ripple[0].y);
  for (std::size_t k = 1; k < ripple.size(); ++k) ribbon->lineTo(ripple[k].x, ripple[k].y);
  // The index is unsigned, so it is tested before it is lowered; counting down with k >= 0 would
  // never end.
  for (std::size_t k = straight.size(); k-- > 0;) ribbon->lineTo(straight[k].x, straight[k].y);
  ribbon->close();
  addFillOp(canvas, ribbon, look.body, 0.95, false);

  const int streaks = std::max(4, int(numberParam(params, "streaks", 30)) / 3);
  const double speed = numberParam(params, "speed", 160);
  for (int e = 0; e < streaks && !canvasFull(canvas); ++e) {
    const double A = sineHash01(1.9 * e + 0.3), B = sineHash01(3.3 * e + 1.1);
    const double len = (0.06 * B + 0.06) * L;
    const double cycle = len + L;
    const double start = wrap(speed * T + A * cycle, cycle) - len;
    auto streak = std::make_shared<Path>();
    bool any = false;
    for (int j = 0; j <= 6; ++j) {
      const double s = start + j * len / 6;
      // Samples off either end are skipped, so a streak slides in at the source and out at the end
      // instead of popping.
      if (s < 0 || s > L) continue;
      const Along p = pointAlong(pts, cum, s);
      // The offset stays within 0.3 of the width from the middle, inside the ribbon even where the
      // ripple narrows it.
      const V2 nrm = normalOf(p.dir, (B - 0.5) * ww * 0.6);
      const V2 q{p.at.x + nrm.x, p.at.y + nrm.y};
      if (!any) streak->moveTo(q.x, q.y);
      else streak->lineTo(q.x, q.y);
      any = true;
    }
    if (any) addStrokeOp(canvas, streak, look.light, std::max(0.08 * ww, 1.5), 0.85, 0, 0);
  }
}

void drawBursts(const Json& params, const ComponentCanvas& canvas, const WaterLook& look, bool drips, double W,
                double H, double T) {
  const double every = std::max(numberParam(params, "every", 0.45), 0.05);
  // U counts bursts: a new one starts whenever it passes a whole number. A beat replaces the clock
  // with an angle in degrees, so 90 degrees with 8 paddles gives U = 2.
  double U = T / every;
  if (const Json* beat = params.find("_beat"))
    U = entryNumber(*beat) / 360 * std::max(numberParam(params, "paddles", 8), 1.0);
  const double amount = std::clamp(numberParam(params, "amount", 1), 0.0, 1.0);
  if (amount <= 0.001 || !std::isfinite(U)) return;
  const double life = drips ? 0.9 : 0.75;
  const double S = splashLaunchSpeed(numberParam(params, "height", 140), amount);
  const int drops = int(numberParam(params, "drops", 14));
  const int foam = int(numberParam(params, "foam", 10));

  const double top = std::floor(U);
  // Looks at the four newest bursts. With every 0.45 and U = 5.4, bursts 5 and 4 are 0.18 and 0.63
  // seconds old and drawn as splashes, while burst 3 at 1.08 is past its life. Near the start m
  // goes below zero, so earlier bursts can already be in the air.
  for (double m = top - 3; m <= top; m += 1) {
    const double X = (U - m) * every;
    if (X < 0 || X > life) continue;
    if (drips) {
      for (int k = 0; k < std::max(1, drops / 5) && !canvasFull(canvas); ++k) {
        const double x = (0.8 * sineHash01(1.3 * k + 3.7 * m) + 0.1) * W;
        // Drips start at rest at the top and fall under the gravity that splashes use, 900 units
        // per second squared.
        const double y = 450 * X * X;
        if (y > H) continue;
        const double r = 3 * sineHash01(2.1 * k + m) + 4;
        auto drop = std::make_shared<Path>();
        drop->moveTo(x, y - 1.5 * r);
        drop->cubicTo(x + r, y - 0.2 * r, x + r, y + r, x, y + r);
        drop->cubicTo(x - r, y + r, x - r, y - 0.2 * r, x, y - 1.5 * r);
        drop->close();
        addFillOp(canvas, drop, look.light, 1 - X / life, false);
      }
      continue;
    }
    const V2 centre{W / 2, 0.85 * H};
    for (int k = 0; k < drops && !canvasFull(canvas); ++k) {
      // Angles lie within 60 degrees of straight up, which is -90 because y points down.
      const double a = ((sineHash01(0.71 * k + 1.37 * m) - 0.5) * 120 - 90) * std::numbers::pi / 180;
      const double sp = (0.5 * sineHash01(1.3 * k + 2.9 * m) + 0.5) * S;
      const double q = sineHash01(4.1 * k + 0.37 * m);
      const double r = 4 * q + 3;
      auto drop = std::make_shared<Path>();
      drop->addEllipse(centre.x + sp * X * std::cos(a), centre.y + sp * X * std::sin(a) + 450 * X * X, r, 1.1 * r);
      addFillOp(canvas, drop, q > 0.5 ? look.light : look.foam, 1 - (X / life) * (X / life), false);
    }
    for (int j = 0; j < std::max(1, foam / 3) && !canvasFull(canvas); ++j) {
      // Each ring widens from 20 to 80 units over the burst's life, and every further one is 0.3
      // larger.
      const double R = (0.3 * j + 1) * (60 * X / life + 20);
      auto ring = std::make_shared<Path>();
      ring->addEllipse(W / 2, 0.85 * H + 4 * j, R, 0.28 * R);
      addStrokeOp(canvas, ring, look.foam, 3, (1 - X / life) * 0.7, 0, 0);
    }
  }
}

}  // namespace

// The two weights add up to 1, so the surface stays within A of y0. The waves run in opposite
// directions, which keeps the edge from looking like one pattern sliding by.
double surfaceHeight(double px, double y0, double A, double T) {
  return y0 + A * (0.4 * std::sin(0.027 * px - 2.7 * T + 1.3) + 0.6 * std::sin(0.011 * px + 1.9 * T));
}

// The speed whose rise peaks at height times amount under a gravity of 900: 140 at full amount
// gives about 502, and 502 squared over 1800 is 140 again. Changing the 450 in drawBursts means
// changing this 1800 with it.
double splashLaunchSpeed(double height, double amount) { return std::sqrt(1800 * height * amount); }

void drawWater(const Json& params, const ComponentCanvas& canvas) {
  double W = 0, H = 0;
  componentBox("water", params, W, H);
  const std::string kind = textParam(params, "kind", "river");
  const std::string role = textParam(params, "role", "water");
  const double T = numberParam(params, "_t", 0);

  WaterLook look;
  look.body = canvas.roleColor(role, "body");
  look.light = canvas.roleColor(role, "light");
  look.foam = canvas.world.kit.fillMode == 1 ? canvas.world.kit.lineColor : mixColorFloat(look.light, RGBA{1, 1, 1, 1}, 0.6f);

  if (kind == "river" || kind == "fill") drawSurface(params, canvas, look, kind == "fill", W, H, T);
  else if (kind == "flow") drawWaterFlow(params, canvas, look, T);
  else drawBursts(params, canvas, look, kind == "drips", W, H, T);
}

}  // namespace sl
