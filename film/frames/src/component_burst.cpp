// The "burst" component: a one-shot effect that plays from the layer's appear
// ("_t"): sparkles, speed lines, sweat, sleeping letters, a splash, a puff or
// rising hearts. Every kind but "zzz" ends by itself.
#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "film/document/components.h"
#include "film/document/world.h"
#include "film/frames/component_canvas.h"
#include "film/frames/component_painters.h"

namespace sl {

namespace {

// What the painters share for one call. It keeps a reference to the canvas, so it must not outlive
// drawBurst. R is half the box's shorter side, and n is at least 1, which the divisions by n and
// by the capped counts depend on.
struct Burst {
  const ComponentCanvas& canvas;
  double cx, cy, R;
  int n;
  RGBA body, light;
};

// Takes the path over by move; the caller's path is spent afterwards.
void fill(const ComponentCanvas& c, Path&& path, RGBA color, double opacity) {
  addFillOp(c, std::make_shared<const Path>(std::move(path)), color, opacity, false);
}

// Here, as in the other painters that take "o", o is the share of the effect's life gone by, from
// 0 up to but not including 1.
void sparkles(const Burst& b, double o) {
  // The size swells from nothing, peaks near o = 0.43 and is back to nothing at about o = 0.87, so
  // the sparkles are gone before the effect ends.
  const double env = std::sin(std::min(1.15 * o, 1.0) * std::numbers::pi);
  for (int i = 0; i < b.n && !canvasFull(b.canvas); ++i) {
    // An even share of the circle plus some scatter. The seeds come from the index and not from
    // the time, to keep a sparkle on one course from frame to frame.
    const double a = (0.3 * hash01(i + 1.7) + i) * 2 * std::numbers::pi / b.n;
    const double j = std::max(0.0, (0.4 * hash01(2.3 * i) + 0.8) * o);
    // Fast at first, then slowing, from 0.35 R out to R. At j = 0.5 the eased part is 0.875, which
    // already puts the sparkle at about 0.92 R.
    const double d = (0.65 * (1 - std::pow(1 - std::min(j, 1.0), 3)) + 0.35) * b.R;
    const double s = (0.8 * hash01(3.1 * i) + 0.6) * 0.13 * b.R * env;
    if (s <= 0.01) continue;
    const double x = b.cx + d * std::cos(a), y = b.cy + d * std::sin(a);
    Path star;
    for (int k = 0; k < 8; ++k) {
      // Eight corners that alternate between s and 0.3 s make a four-pointed star, turning by 2
      // radians over the whole life.
      const double ang = k * std::numbers::pi / 4 + 2 * o + i, r = k % 2 == 0 ? s : 0.3 * s;
      if (k == 0) star.moveTo(x + r * std::cos(ang), y + r * std::sin(ang));
      else star.lineTo(x + r * std::cos(ang), y + r * std::sin(ang));
    }
    star.close();
    fill(b.canvas, std::move(star), i % 2 == 0 ? b.body : b.light, 1);
  }
}

void speedLines(const Burst& b, double o, double angleDegrees) {
  const double theta = angleDegrees * std::numbers::pi / 180;
  const V2 u{std::cos(theta), std::sin(theta)};
  const double env = std::sin(o * std::numbers::pi), back = 0.9 * b.R * o;
  // A double, so that i / m below is not a whole-number division, and at least 1 for the case of a
  // single line. Eight lines spread from -0.75 R to 0.75 R across the direction of travel.
  const double m = std::max(b.n - 1, 1);
  for (int i = 0; i < b.n && !canvasFull(b.canvas); ++i) {
    const double off = (i / m - 0.5) * 1.5 * b.R;
    const V2 base{b.cx + off * std::sin(theta), b.cy - off * std::cos(theta)};
    const double d0 = (0.3 * hash01(i + 0.4) + 0.55) * b.R;
    const double len = (0.7 * hash01(1.9 * i) + 0.5) * b.R * env;
    auto path = std::make_shared<Path>();
    // The lines lie behind the centre, against u, and slip further back as o grows, while "env"
    // brings length and opacity up from zero and down again.
    path->moveTo(base.x - (back + d0) * u.x, base.y - (back + d0) * u.y);
    path->lineTo(base.x - (back + d0 + len) * u.x, base.y - (back + d0 + len) * u.y);
    addStrokeOp(b.canvas, path, b.light, 0.035 * b.R, 0.85 * env, 0, 0);
  }
}

void sweat(const Burst& b, double o, RGBA color) {
  const int count = std::min(b.n, 5);
  const double R = b.R;
  // A small hop, then a fall, with y pointing down: the drops rise about 0.09 R until o = 0.27 and
  // end 0.6 R below where they began.
  const double yMid = b.cy - 0.55 * R - 0.7 * R * o + 1.3 * R * o * o;
  const double h = 0.09 * R, m = 1.2 * h, yBottom = yMid + m, yTip = yMid - 1.5 * h;
  for (int i = 0; i < count; ++i) {
    const double side = i % 2 == 0 ? -1 : 1;
    const double x = b.cx + (0.35 * hash01(i + 2.2) + 0.5) * side * R * o;
    Path drop;
    drop.moveTo(x, yTip);
    drop.cubicTo(x + m, yMid, x + h, yBottom, x, yBottom);
    drop.cubicTo(x - h, yBottom, x - m, yMid, x, yTip);
    drop.close();
    fill(b.canvas, std::move(drop), color, 1 - o * o);
  }
}

// Takes p itself and not a share of a life, because the letters repeat without end, one round per
// 1.8 of p.
void zzz(const Burst& b, double p, RGBA color) {
  const double o = p / 1.8;
  for (int k = 0; k < 3; ++k) {
    // Three letters a third of a round apart: at p = 0.9 they stand at 0.5, 0.83 and 0.17. The
    // opacity is zero at both ends of a round, which hides the jump from 1 back to 0.
    const double g = std::fmod(k / 3.0 + o, 1.0);
    const double h = (0.2 * g + 0.12) * b.R;
    const double x = b.cx + (0.55 * g + 0.1) * b.R + 0.05 * b.R * std::sin(6 * g);
    const double y = b.cy - (0.8 * g + 0.1) * b.R;
    auto letter = std::make_shared<Path>();
    letter->moveTo(x - h, y - h);
    letter->lineTo(x + h, y - h);
    letter->lineTo(x - h, y + h);
    letter->lineTo(x + h, y + h);
    addStrokeOp(b.canvas, letter, color, 0.32 * h, std::sin(g * std::numbers::pi), 0, 0);
  }
}

void splash(const Burst& b, double o) {
  for (int i = 0; i < b.n && !canvasFull(b.canvas); ++i) {
    // Negative angles point up, since y grows downwards. Eight drops fan from about 30 to 150
    // degrees, and the o * o term below pulls them down again.
    const double a = -((i + 0.5) * 0.76 / b.n + 0.12) * std::numbers::pi;
    const double v = (0.7 * hash01(1.3 * i) + 1.3) * b.R;
    const double x = b.cx + v * o * std::cos(a), y = b.cy + v * o * std::sin(a) + 1.5 * b.R * o * o;
    const double rx = (0.7 * hash01(i + 5.1) + 0.7) * 0.07 * b.R * (1 - 0.5 * o);
    Path drop;
    drop.addEllipse(x, y, rx, 1.25 * rx);
    fill(b.canvas, std::move(drop), i % 2 == 0 ? b.body : b.light, 1 - o * o * o);
  }
  // What is left of an ease-out: 1 - e runs quickly from 0 to 1, so the ring widens from 0.2 R to
  // 0.9 R and slows as it fades.
  const double e = std::pow(1 - std::clamp(o, 0.0, 1.0), 3);
  auto ring = std::make_shared<Path>();
  ring->addEllipse(b.cx, b.cy, (0.7 * (1 - e) + 0.2) * b.R, (0.22 * (1 - e) + 0.07) * b.R);
  addStrokeOp(b.canvas, ring, b.light, 0.04 * b.R, 0.9 * (1 - o), 0, 0);
}

void puff(const Burst& b, double o, RGBA color) {
  const int count = std::min(b.n, 9);
  const double e = std::pow(1 - std::clamp(o, 0.0, 1.0), 3);
  const double spread = (0.6 * (1 - e) + 0.2) * b.R, growth = 1 + 0.5 * o;
  for (int i = 0; i < count; ++i) {
    // Even steps round the centre; the heights below use 0.7 of the spread, which flattens the
    // cloud.
    const double a = 2 * std::numbers::pi * i / count + 0.4;
    const double r = (0.14 * hash01(i + 0.9) + 0.16) * b.R * growth;
    Path circle;
    circle.addEllipse(b.cx + spread * std::cos(a), b.cy + 0.7 * spread * std::sin(a), r, r);
    fill(b.canvas, std::move(circle), color, 0.85 * (1 - o));
  }
}

void hearts(const Burst& b, double o, RGBA color) {
  const double q = 1.25 * o;
  const int count = std::min(b.n, 7);
  for (int i = 0; i < count; ++i) {
    // Hearts set off one after another, 0.08 apart in q. The seventh waits until q = 0.48, about o
    // = 0.38; the first is done at o = 0.8 and is held at 1 from there.
    const double I = std::clamp(q - 0.08 * i, 0.0, 1.0);
    if (I <= 0) continue;
    const double k = 5 * I;
    const double x = b.cx + (1.2 * hash01(i + 0.5) - 0.6) * b.R + 0.08 * b.R * std::sin(i + k);
    const double y = b.cy - 0.2 * b.R - 0.9 * b.R * I;
    // A heart reaches full size in the first fifth of its rise.
    const double N = (0.6 * hash01(2.9 * i) + 0.7) * 0.13 * b.R * std::min(k, 1.0);
    Path heart;
    heart.moveTo(x, y + N);
    heart.cubicTo(x - 1.6 * N, y - 0.2 * N, x - 0.8 * N, y - 1.4 * N, x, y - 0.5 * N);
    heart.cubicTo(x + 0.8 * N, y - 1.4 * N, x + 1.6 * N, y - 0.2 * N, x, y + N);
    heart.close();
    fill(b.canvas, std::move(heart), color, 1 - I * I);
  }
}

}  // namespace

void drawBurst(const Json& params, double, const ComponentCanvas& canvas) {
  const Kit& kit = canvas.world.kit;
  const std::string kind = textParam(params, "kind", "sparkles");
  const std::string role = textParam(params, "role", "");
  const double p = numberParam(params, "_t", 0) * numberParam(params, "speed", 1);
  // Nothing before the appear; the negated test stops NaN too.
  if (!(p >= 0)) return;

  double W = 0, H = 0;
  componentBox("burst", params, W, H);
  const double count = numberParam(params, "count", 8);
  // The range is tested before the cast so that the cast is defined. 3.7 gives 3, NaN or anything
  // below 1 gives 1, and huge counts stop at a million.
  const int n = count >= 1 && count < 1e6 ? int(count) : count >= 1e6 ? 1000000 : 1;
  const bool tint = kit.fillMode == 1;
  const RGBA body = tint ? kit.lineColor : canvas.roleColor(role, "body");
  const RGBA light = tint ? kit.lineColor : canvas.roleColor(role, "light");
  const Burst b{canvas, W / 2, H / 2, std::min(W, H) / 2, n, body, light};

  // Handled ahead of the table because it has no length to divide by.
  if (kind == "zzz") {
    RGBA color = body;
    if (role.empty()) {
      const RGBA bg = kit.backgroundTop;
      // Without a role the letters take their colour from the weighted brightness of the
      // background's top, even when fillMode is 1: kit.deduv below 0.4, otherwise the ink.
      color = 0.3 * bg.r + 0.6 * bg.g + 0.1 * bg.b < 0.4 ? kit.deduv : kit.ink;
    }
    zzz(b, p, color);
    return;
  }
  struct Kind {
    const char* name;
    double seconds;
  };
  static constexpr Kind kKinds[] = {{"sparkles", 0.85}, {"speed-lines", 0.55}, {"sweat", 0.75},
                                    {"splash", 0.8},    {"puff", 0.7},         {"hearts", 1.3}};
  const Kind* found = nullptr;
  for (const Kind& k : kKinds)
    if (kind == k.name) found = &k;
  if (!found) return;
  const double o = p / found->seconds;
  if (o >= 1) return;

  // Unknown kinds have returned by now, so the last branch can take hearts for granted. A kind
  // added to kKinds needs its own branch here, or it would draw as hearts.
  if (kind == "sparkles") sparkles(b, o);
  else if (kind == "speed-lines") speedLines(b, o, numberParam(params, "angle", 0));
  else if (kind == "sweat") sweat(b, o, role.empty() ? RGBA{0.72f, 0.88f, 1.0f, 1.0f} : body);
  else if (kind == "splash") splash(b, o);
  else if (kind == "puff") puff(b, o, role.empty() ? kit.deduv : light);
  else hearts(b, o, role.empty() ? RGBA{1.0f, 0.42f, 0.5f, 1.0f} : body);
}

}  // namespace sl
