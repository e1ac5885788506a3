// The "stream" component: small pieces leaving a point (grain, flour, water,
// sparks, leaves, or powder puffing out round an oval). Stateless: every
// frame recomputes each live piece from its emission index and the layer's
// own clock "_t", so "amount" can thin or stop it at any moment.
#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>

#include "film/document/components.h"
#include "film/document/world.h"
#include "film/frames/component_canvas.h"
#include "film/frames/component_painters.h"
#include "film/frames/sine_hash.h"
#include "film_lookups.h"

namespace sl {

namespace {

using frame_helpers::entryNumber;

// Where a piece of the water body is s seconds after leaving.
V2 fallPoint(V2 start, V2 vel, double g, double s) {
  return {start.x + s * vel.x, start.y + s * vel.y + 0.5 * g * s * s};
}

}  // namespace

// Reads the dials, draws a continuous body first if the kind is water, then scans the emission
// indices that could still be alive and draws one shape for each live piece. Water gets both the
// body and loose pieces.
void drawStream(const Json& params, const ComponentCanvas& canvas) {
  double W = 0, H = 0;
  componentBox("stream", params, W, H);
  const std::string kind = textParam(params, "kind", "grain");
  const std::string role = textParam(params, "role", "");
  const double T = numberParam(params, "_t", 0);
  const double amount = std::clamp(numberParam(params, "amount", 1), 0.0, 1.0);
  const bool water = kind == "water";
  const double rate = std::max(numberParam(params, "rate", 16), 0.0) * (water ? 2.5 : 1.0);
  // Held to at least 1 because the lifetime is found by dividing by it.
  const double speed = std::max(numberParam(params, "speed", 200), 1.0);
  const double angle = numberParam(params, "angle", 90);
  const double spread = numberParam(params, "spread", 8) * std::numbers::pi / 180;
  const double g = numberParam(params, "gravity", 0.6) * 900;
  const double length = numberParam(params, "length", 0);
  const double size = numberParam(params, "size", 9);
  const double drift = numberParam(params, "drift", 0);
  const double seed = numberParam(params, "seed", 1);
  const Json* mirrorDial = params.find("mirror");
  const bool mirror = mirrorDial && mirrorDial->kind == JsonKind::Bool && mirrorDial->boolean;
  const std::string becomes = textParam(params, "becomes", "");
  const double becomesAt = numberParam(params, "becomesAt", 0.5);
  V2 from{0.5, 0};
  if (const Json* f = params.find("from"); f && f->isArray() && f->items.size() >= 2)
    from = {entryNumber(f->items[0]), entryNumber(f->items[1])};

  // Written as negated comparisons so that a NaN dial also ends here, before it can reach the loop
  // bounds.
  if (!(T > 0) || !(amount > 0.001) || !(rate > 0)) return;

  const bool puff = kind == "powder" || kind == "ring";
  const double Lt = length > 0 ? length : H;
  // A piece lives as long as it needs to cover the length: 400 units at speed 200 take 2 seconds.
  // Puffs and leaves move more slowly and get 1.6 times that, 3.2 seconds.
  const double life = Lt / speed * (puff || kind == "leaves" ? 1.6 : 1.0);

  const bool tint = canvas.world.kit.fillMode == 1;
  const RGBA body = tint ? canvas.world.kit.lineColor : canvas.roleColor(role, "body");
  const RGBA light = tint ? canvas.world.kit.lineColor : canvas.roleColor(role, "light");
  const RGBA shade = tint ? canvas.world.kit.lineColor : canvas.roleColor(role, "shade");

  const int streams = mirror ? 2 : 1;
  // The second stream is the first reflected in the box's vertical middle: a start at 0.2 W
  // becomes 0.8 W, and an angle of 60 degrees becomes 120.
  const V2 starts[2] = {{from.x * W, from.y * H}, {W - from.x * W, from.y * H}};
  const double dirs[2] = {angle * std::numbers::pi / 180, (180 - angle) * std::numbers::pi / 180};

  if (water) {
    for (int m = 0; m < streams; ++m) {
      const V2 vel{speed * std::cos(dirs[m]), speed * std::sin(dirs[m])};
      // Until the clock reaches life the body is only as long as the water has had time to fall,
      // so it grows out of its start.
      const double P = std::min(T, life);
      V2 c[19], nrm[19];
      double w[19];
      for (int k = 0; k <= 18; ++k) {
        c[k] = fallPoint(starts[m], vel, g, k * P / 18);
        // This is a half width, growing from 1.2 to 1.8 sizes along the fall: with size 9 and
        // amount 1 it runs from 10.8 to 16.2.
        w[k] = (1.2 + 0.6 * k / 18) * size * amount;
      }
      for (int k = 0; k <= 18; ++k) {
        // The direction at a point is taken between its two neighbours, which smooths the bend.
        // The held indices make the end points use themselves in place of a missing neighbour.
        const V2 a = c[std::min(k + 1, 18)], b = c[std::max(k - 1, 0)];
        const V2 d{a.x - b.x, a.y - b.y};
        const double len = std::max(std::hypot(d.x, d.y), 1e-6);
        nrm[k] = {-d.y / len, d.x / len};
      }
      auto ribbon = std::make_shared<Path>();
      ribbon->moveTo(c[0].x + w[0] * nrm[0].x, c[0].y + w[0] * nrm[0].y);
      for (int k = 1; k <= 18; ++k) ribbon->lineTo(c[k].x + w[k] * nrm[k].x, c[k].y + w[k] * nrm[k].y);
      // Coming back along the other side in reverse order makes one closed outline that doesn't
      // cross over itself at the end.
      for (int k = 18; k >= 0; --k) ribbon->lineTo(c[k].x - w[k] * nrm[k].x, c[k].y - w[k] * nrm[k].y);
      ribbon->close();
      addFillOp(canvas, ribbon, body, 0.9, false);
      const double phase = speed * T / std::max(Lt, 1.0) * 1.6;
      for (int j = 0; j < 4; ++j) {
        // Four highlights a quarter of the fall apart slide down and wrap to the top: at phase 0.5
        // they sit at 0.5, 0.75, 0 and 0.25 of P.
        const double a = std::fmod(0.25 * j + phase, 1.0) * P;
        const double b = std::min(a + 0.12 * P, P);
        const double shift = (j % 2 == 0 ? -0.4 : 0.4) * size;
        const V2 pa = fallPoint(starts[m], vel, g, a), pb = fallPoint(starts[m], vel, g, b);
        auto streak = std::make_shared<Path>();
        streak->moveTo(pa.x + shift, pa.y);
        streak->lineTo(pb.x + shift, pb.y);
        addStrokeOp(canvas, streak, light, 0.35 * size, 0.8, 0, 0);
      }
    }
  }

  // The kind's movement: distance law, vertical and gravity factors, wander.
  const bool eased = puff;
  const double vertical = kind == "ring" ? 0.5 : 1.0;
  // Gravity is cut for light material, so powder hangs and leaves sink slowly while everything
  // else falls at the full g.
  const double gravityFactor = puff ? 0.08 : kind == "leaves" ? 0.15 : 1.0;
  const bool wander = drift > 0 || puff || kind == "leaves";
  const double amp = std::max(kind == "powder" ? 0.5 : 0.8, drift);

  // Dials are held in range, so the scan is bounded by rate x 1.3 x life.
  const double first = std::max(0.0, std::floor((T - 1.3 * life) * rate));
  // Piece i leaves at i / rate, so this is the newest one out. With T = 10, rate 16 and life 2 the
  // scan runs from 118 to 160; the longest lifetime is 1.2 life, so the 1.3 margin misses no live
  // piece.
  const double last = std::floor(rate * T);
  for (double i = first; i <= last; i += 1) {
    if (canvasFull(canvas)) return;
    for (int m = 0; m < streams; ++m) {
      // Hashing the index gives a piece the same random values in every frame, which is what lets
      // it move smoothly without stored state. Q leaves out m, so both mirrored pieces share their
      // size and lifetime.
      const double Q = sineHash01(0.73 * i + 2.3 * seed);
      const double A = sineHash01(0.5 * m + 1.37 * i + seed);
      const double K = sineHash01(m + 2.11 * i + 1.7 * seed);
      const double B = sineHash01(2 * m + 3.3 * i + 0.9 * seed);
      const double f = T - i / rate;
      const double lifeI = (0.4 * Q + 0.8) * life;
      // K is fixed for a piece, so lowering amount removes the same pieces at once, even in mid
      // flight; 0.25 keeps roughly a quarter of them.
      if (K > amount || f < 0 || f > lifeI) continue;

      double dir = (A - 0.5) * spread + dirs[m];
      const double sp = (0.4 * B + 0.8) * speed;
      V2 start = starts[m];
      if (kind == "ring") {
        const double a2 = 2 * std::numbers::pi * A;
        // A ring ignores from: A picks a place on the oval that fits the box, and the piece heads
        // outwards from there with only a slight spread.
        start = {W / 2 + std::cos(a2) * W / 2, H / 2 + std::sin(a2) * H / 2};
        dir = a2 + (B - 0.5) * spread * 0.3;
      }
      // Puffs lose speed as if through air, and their distance levels off at sp / 1.2: a piece
      // with sp = 200 covers about 116 units in the first second and never passes 167.
      const double dist = eased ? (1 - std::exp(-1.2 * f)) * sp / 1.2 : sp * f;
      double x = start.x + std::cos(dir) * dist;
      double y = start.y + std::sin(dir) * dist * vertical + 0.5 * g * f * f * gravityFactor;
      if (wander) {
        x += std::sin(9 * A + 2.3 * f) * size * 2 * amp;
        if (kind == "powder") y -= f * size * 1.4 * amp;
      }
      const double u = f / lifeI;
      // Halfway through its life a puff is down to 0.25, while other pieces still stand at about
      // 0.94 and vanish late.
      const double fade = eased ? (1 - u) * (1 - u) : 1 - u * u * u * u;
      const double op = std::min(f / 0.08, 1.0) * fade;
      // Only the drawn shape changes here; path, fade and lifetime still follow kind.
      const std::string& shape = !becomes.empty() && becomesAt < u ? becomes : kind;

      auto path = std::make_shared<Path>();
      RGBA color = body;
      double opacity = op;
      if (shape == "grain") {
        const double s = (0.4 * Q + 0.8) * size;
        const double r = (B - 0.5) * f * 8 + 6 * A;
        const double cr = std::cos(r), sr = std::sin(r);
        // The flattened oval is traced as ten points so that each can be turned by r before it is
        // placed.
        for (int j = 0; j < 10; ++j) {
          const double px = std::cos(2 * std::numbers::pi * j / 10) * 0.55 * s, py = std::sin(2 * std::numbers::pi * j / 10) * 0.32 * s;
          const double qx = x + px * cr - py * sr, qy = y + px * sr + py * cr;
          if (j == 0) path->moveTo(qx, qy);
          else path->lineTo(qx, qy);
        }
        path->close();
        color = B > 0.6 ? shade : body;
      } else if (shape == "powder" || shape == "ring") {
        // A puff spreads as it fades, reaching 2.6 times its first radius.
        const double rr = (0.5 * Q + 0.5) * size * (1 + 1.6 * u);
        path->addEllipse(x, y, rr, 0.85 * rr);
        color = B > 0.5 ? light : body;
        opacity = 0.75 * op;
      } else if (shape == "drops" || shape == "water") {
        const double d = (0.6 * Q + 0.7) * (shape == "water" ? 0.45 : 0.6) * size;
        path->moveTo(x, y - 1.5 * d);
        path->cubicTo(x + d, y - 0.2 * d, x + d, y + d, x, y + d);
        path->cubicTo(x - d, y + d, x - d, y - 0.2 * d, x, y - 1.5 * d);
        path->close();
        color = B > 0.5 ? light : body;
      } else if (shape == "sparks") {
        const double r = (0.4 * Q + 0.4) * size * (1 - u);
        path->addEllipse(x, y, r, r);
        color = light;
      } else {
        // Any other name ends up as a leaf: two curves between tips L either side of the centre,
        // bulging to opposite sides.
        const double L = (0.4 * Q + 0.8) * size;
        const double r = 2.5 * f * (B - 0.5) + 6 * A;
        const V2 e{std::cos(r), std::sin(r)}, n{-std::sin(r), std::cos(r)};
        path->moveTo(x - L * e.x, y - L * e.y);
        path->quadTo(x - 0.7 * L * n.x, y - 0.7 * L * n.y, x + L * e.x, y + L * e.y);
        path->quadTo(x + 0.7 * L * n.x, y + 0.7 * L * n.y, x - L * e.x, y - L * e.y);
        path->close();
        color = B > 0.5 ? shade : body;
      }
      addFillOp(canvas, path, color, opacity, false);
    }
  }
}

}  // namespace sl
