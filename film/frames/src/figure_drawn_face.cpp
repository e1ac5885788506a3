// The drawing's own face on a rigged figure's head bone, turned with the view.
#include <algorithm>
#include <cmath>
#include <memory>

#include "film/document/drawing.h"
#include "film/document/drawn_smooth.h"
#include "film/document/world.h"
#include "film/frames/draw_list.h"
#include "film/frames/figure_paint.h"
#include "film/frames/layer_painter.h"
#include "film/frames/role_color.h"

namespace sl {

namespace {

RGBA halfway(RGBA a, RGBA b) {
  return {(a.r + b.r) / 2, (a.g + b.g) / 2, (a.b + b.b) / 2, (a.a + b.a) / 2};
}

}  // namespace

// Paints blush, then eyes and brows, then mouth, all in the head's space through H. v is the turn
// of the view: its sign tells which side is turned away and its size how far. Later shapes cover
// earlier ones, so the order of the pushes is part of the look.
void drawDrawnFace(const PaintContext& context, const Affine& H, const DrawnFace& df, double v, const FaceState& s,
                   double opacity, int layer) {
  const World& film = context.world;
  const Kit& kit = film.kit;
  const FaceParams& F = s.face;
  const double a = df.size;
  const double lw = 0.4 * a * kit.characterLine;
  RGBA line = kit.lineColor;
  if (!df.lineRole.empty())
    line = resolveRoleColor(film, df.lineRole, "shade", false);
  else if (kit.lineTone > 0)
    line = halfway(line, RGBA{0.24f, 0.16f, 0.12f, 1});
  const RGBA eyeColor = df.eyeRole.empty() ? RGBA{0.24f, 0.165f, 0.125f, 1} : resolveRoleColor(film, df.eyeRole, "shade", false);
  const double fx = v * df.slide;
  // The eyes have their own slide; if it is negative they move by half their spacing times the
  // turn, so v = 0.5 and apart = 10 give 2.5.
  const double q = df.eyeSlide >= 0 ? v * df.eyeSlide : v * df.apart * 0.5;
  auto push = [&](std::shared_ptr<const Path> p, RGBA c, double o, bool stroke, double w) {
    pushFigureOp(context, std::move(p), H, c, o * opacity, layer, stroke, w);
  };
  auto quad = [](V2 from, V2 c, V2 to) {
    auto p = std::make_shared<Path>();
    p->moveTo(from.x, from.y);
    p->quadTo(c.x, c.y, to.x, to.y);
    return p;
  };
  auto ellipse = [](double cx, double cy, double rx, double ry) {
    auto p = std::make_shared<Path>();
    p->addEllipse(cx, cy, rx, ry);
    return p;
  };
  if (df.blush) {
    const RGBA blush = kit.roles.count("blush") ? resolveRoleColor(film, "blush", "body", false)
                                                : RGBA{0.93f, 0.55f, 0.5f, 1};
    // A blush is drawn at most a third of a figure (some 300 units tall)
    // across and soft: a far size or spread made a soft edge that every
    // pixel of the frame measured against every point of a huge outline, and
    // the time of a frame grows with the spread.
    constexpr double kMaxBlush = 100;
    const double size = std::clamp(df.blushSize, -kMaxBlush, kMaxBlush);
    const double spread = std::clamp(df.blushSpread, -kMaxBlush, kMaxBlush);
    const double shown = std::max(context.list.camera.height, 1e-6);
    // Turns half the spread into pixels of a frame 1080 high. Spread 20 at scale 1 gives 10 when
    // the camera shows 1080 units, and 20 when it shows 540.
    const double feather = H.scaleFactor() * 0.5 * spread * 1080 / shown;
    for (int side = -1; side <= 1; side += 2) {
      const double k = side * v < 0 ? 1 - 0.3 * std::fabs(v) : 1;
      push(ellipse(0.33 * fx + side * std::fabs(df.blushX), df.blushY, k * size, spread), blush, 0.55, false, 0);
      // Must come straight after the push, as it sets the softness on the op just added.
      context.list.ops.back().feather = feather;
    }
  }
  for (int side = -1; side <= 1; side += 2) {
    const double c = side < 0 ? s.eyeClosedLeft : s.eyeClosedRight;
    // The eye on the side turned away is narrowed and drawn nearer the middle: at v = 1 it has
    // 0.72 of its width and 0.8 of its distance.
    const bool far = side * v < 0;
    const double h = far ? 1 - 0.2 * std::fabs(v) : 1;
    const double w = far ? 1 - 0.28 * std::fabs(v) : 1;
    const double X = side * df.apart * h + df.eyesX + q + 0.4 * a * s.gazeX;
    const double Y = df.eyesY + 0.4 * a * s.gazeY;
    // The eye shapes exclude each other in this order: squint first, then happy arcs unless the
    // eye is more than half closed, then the ordinary eye.
    if (F.squint > 0.5) {
      auto p = std::make_shared<Path>();
      p->moveTo(X - side * a, Y - a);
      p->lineTo(X + 0.7 * side * a, Y);
      p->lineTo(X - side * a, Y + a);
      push(std::move(p), line, 1, true, lw);
    } else if (F.happyEyes > 0.5 && c < 0.5) {
      push(quad({X - 1.1 * w * a, Y + 0.4 * a}, {X, Y - 1.2 * a}, {X + 1.1 * w * a, Y + 0.4 * a}), line, 1, true, lw);
    } else {
      // Closing, openness and lids multiply into one height. A fully closed eye has at most 0.05
      // of its openness left, and below 0.25 a single downward arc replaces the ellipse, which
      // would be too thin to read.
      const double K = (1 - 0.95 * c) * F.eyeOpen * (1 - 0.55 * F.lids);
      if (K < 0.25) {
        push(quad({X - w * a, Y}, {X, Y + 0.75 * a}, {X + w * a, Y}), line, 1, true, lw);
      } else {
        // The cap keeps wide-open eyes from growing without limit.
        const double k = std::min(K, 1.3);
        push(ellipse(X, Y, w * a, 1.3 * a * k), eyeColor, 1, false, 0);
        if (df.shine)
          push(ellipse(X - 0.25 * a + 0.15 * a * s.gazeX, Y - 0.45 * a * k, 0.28 * a, 0.3 * a),
               RGBA{1.0f, 0.97f, 0.93f, 1}, 1, false, 0);
        if (F.lids > 0.15) {
          // The lid line comes down as lids grows: from near the top of the eye towards its middle
          // at lids = 1.
          const double y = Y - (1 - F.lids) * 1.3 * a * K;
          auto p = std::make_shared<Path>();
          p->moveTo(X - 1.2 * a, y);
          p->lineTo(X + 1.2 * a, y);
          push(std::move(p), line, 1, true, lw);
        }
      }
    }
    if (df.brows || F.browStrength > 0.3) {
      const double r = F.eyeOpen > 1.1 ? 0.4 * a : 0;
      // Wide eyes push the brows up by 0.4 of the eye size, so they stay clear. Only a positive
      // raise counts.
      const double V = Y - 2.6 * a - 0.8 * a * std::max(F.browRaise, 0.0) - r;
      const double W = F.browTilt > 0 ? 0.55 * F.browTilt : 0.4 * F.browTilt;
      // The factor side mirrors the slope, so a positive tilt lifts the inner ends of both brows
      // and a negative one lowers them.
      const double d = 1.5 * W * a * side;
      push(quad({X - 1.1 * w * a, V - d + 0.25 * a}, {X, V - 0.15 * a}, {X + 1.1 * w * a, V + d + 0.25 * a}), line,
           df.brows ? 0.9 : F.browStrength, true, lw);
    }
  }
  const double o = df.mouthX + fx, t = df.mouthY;
  const double u = F.mouthWidth * df.width;
  // Above 0.08 the mouth is a closed, filled shape; at or below that it is a single line.
  if (F.mouthOpen > 0.08) {
    const double w = std::min(F.mouthOpen, 1.0);
    std::vector<V2> pts;
    std::vector<std::uint8_t> corners;
    const bool round = df.mouths && F.roundMouth > 0.5;
    // Each outline needs as many corner flags as points. The flags of 1 mark the two ends of the
    // mouth; the round mouth has none.
    if (!df.mouths) {
      pts = {{o - 0.68 * u, t - 1},
             {o, t + 3 - 2 * F.smile},
             {o + 0.68 * u, t - 1},
             {o + 0.42 * u, t + 3 + 0.5 * u * w},
             {o, t + 4 + 0.75 * u * w},
             {o - 0.42 * u, t + 3 + 0.5 * u * w}};
      corners = {1, 0, 1, 0, 0, 0};
    } else {
      const double J = 0.78 * u * w + 3, L = 0.22 * u * std::max(F.smile, 0.0);
      if (round) {
        pts = {{o - 0.5 * u, t + 0.35 * J}, {o, t - 2}, {o + 0.5 * u, t + 0.35 * J}, {o, t + J}};
        corners = {0, 0, 0, 0};
      } else {
        pts = {{o - 0.72 * u, t - 1 - L}, {o, t + 2 - 1.5 * F.smile}, {o + 0.72 * u, t - 1 - L},
               {o + 0.42 * u, t + 0.66 * J}, {o, t + J}, {o - 0.42 * u, t + 0.66 * J}};
        corners = {1, 0, 1, 0, 0, 0};
      }
    }
    auto mouth = std::make_shared<Path>();
    smoothPathThrough(pts, corners, true, *mouth);
    push(mouth, RGBA{0.54f, 0.25f, 0.18f, 1}, 1, false, 0);
    if (df.mouths && F.teeth > 0.2 && F.roundMouth < 0.5) {
      const double y0 = t - 0.5 - 0.12 * u * std::max(F.smile, 0.0);
      // The lower edge follows the opening but stops at 0.22 of the width, so the teeth stay a
      // strip at the top: u = 20 and w = 1 give 4.4 instead of 7.5.
      const double y1 = t + std::min(0.3 * u * w + 1.5, 0.22 * u);
      auto p = std::make_shared<Path>();
      p->moveTo(o - 0.58 * u, y0);
      p->quadTo(o, t + 2.5 - 1.2 * F.smile, o + 0.58 * u, y0);
      p->lineTo(o + 0.4988 * u, y1);
      p->quadTo(o, y1 + 2, o - 0.4988 * u, y1);
      p->close();
      push(std::move(p), RGBA{0.98f, 0.97f, 0.93f, 1}, F.teeth, false, 0);
    }
    // Here the line goes on before the inner ellipse. With df.mouths it waits until after teeth
    // and ellipse, so that it covers their edges.
    if (!df.mouths) push(mouth, line, 1, true, 0.9 * lw);
    if (w > 0.4) {
      const double e = df.mouths ? 0.1 * u * w : 0;
      const double r = df.mouths && round ? 0.22 * u : 0.3 * u;
      push(ellipse(o, t + 2 + 0.52 * u * w + e, r, 0.2 * u * w), RGBA{0.89f, 0.55f, 0.46f, 1}, 1, false, 0);
    }
    if (df.mouths) push(mouth, line, 1, true, 0.9 * lw);
  } else {
    // A smile pulls the middle down and the ends up, 0 gives a straight line, and a negative value
    // turns the curve over.
    const double D = 0.35 * u * F.smile;
    auto p = std::make_shared<Path>();
    p->moveTo(o - 0.7 * u, t - 0.3 * D);
    p->cubicTo(o - 0.35 * u, t + D, o + 0.35 * u, t + D, o + 0.7 * u, t - 0.3 * D);
    push(std::move(p), line, 1, true, lw);
  }
}

}  // namespace sl
