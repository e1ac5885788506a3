// The cartoon face of film characters and the simple figure (arms, gloss,
// face) over a plain drawing that has a "character".
#include <algorithm>
#include <cmath>
#include <memory>

#include "film/document/drawing.h"
#include "film/document/world.h"
#include "film/frames/draw_list.h"
#include "film/frames/figure_face.h"
#include "film/frames/figure_paint.h"
#include "film/frames/flow_face_hook.h"
#include "film/frames/layer_paint_hooks.h"
#include "film/frames/layer_painter.h"
#include "film/frames/layer_state.h"
#include "film/frames/role_color.h"
#include "paint_shapes.h"

namespace sl {

namespace {

using frame_helpers::mixColor;
using frame_helpers::ellipse;

// The middle argument is the control point. The curve does not touch it but bends half as far from
// the straight line, so callers give twice the bend they want.
std::shared_ptr<Path> quad(V2 a, V2 c, V2 b) {
  auto p = std::make_shared<Path>();
  p->moveTo(a.x, a.y);
  p->quadTo(c.x, c.y, b.x, b.y);
  return p;
}

}  // namespace

// Ops are appended to the context's list, so the order of calls is the order in the list. Callers
// push what lies underneath first.
void pushFigureOp(const PaintContext& context, std::shared_ptr<const Path> path, const Affine& transform,
                  RGBA color, double opacity, int tag, bool stroke, double width) {
  DrawOp op;
  op.path = std::move(path);
  op.xf = transform;
  op.color = color;
  op.opacity = opacity;
  op.tag = tag;
  op.stroke = stroke;
  // Fills carry a width of 0 whatever the caller passed.
  op.width = stroke ? width : 0;
  context.list.ops.push_back(std::move(op));
}

// Works in face units around the origin with y pointing down: eyes near x = -0.215 and 0.215,
// mouth near y = 0.165. X brings them to the size and place wanted. The parts are pushed as blush,
// eyes with brows and tears, mouth, then sweat, so later ones lie on top.
void drawFigureFace(const PaintContext& context, const Affine& X, const FaceParams& F, double gazeX, double gazeY,
                    double closedLeft, double closedRight, bool blush, int tag, double opacity, double t, int seed,
                    const std::string& eyeStyle) {
  const World& film = context.world;
  const Kit& kit = film.kit;
  // In this mode the strokes take the kit's line colour and the highlights its background colour,
  // so highlights look like gaps in the ink.
  const bool tint = kit.fillMode == 1;
  const RGBA ink = tint ? kit.lineColor : kit.ink;
  const RGBA white = RGBA{1, 1, 1, 1};
  const RGBA shine = tint ? kit.backgroundTop : white;
  // Kits may lack these roles, so each colour has a fallback that does not need the lookup.
  const bool hasBlush = kit.roles.count("blush") != 0;
  const bool hasWater = kit.roles.count("water") != 0;
  const RGBA blushColor =
      hasBlush ? resolveRoleColor(film, "blush", "body", false) : mixColor(kit.accent, RGBA{1.0f, 0.45f, 0.5f, 1}, 0.6);
  const RGBA tearColor = hasWater ? resolveRoleColor(film, "water", "light", false) : RGBA{0.7f, 0.86f, 1.0f, 1};
  const RGBA sweatColor = hasWater ? resolveRoleColor(film, "water", "light", false) : RGBA{0.72f, 0.88f, 1.0f, 1};
  const double lw = kit.characterLine * 0.034;
  // Any other style, the empty one included, gives the normal size of 1.
  const double d = eyeStyle == "dots" ? 0.62 : eyeStyle == "big" ? 1.25 : 1.0;
  auto fill = [&](std::shared_ptr<const Path> p, RGBA c, double o) {
    pushFigureOp(context, std::move(p), X, c, o * opacity, tag, false, 0);
  };
  auto stroke = [&](std::shared_ptr<const Path> p, RGBA c, double o, double w) {
    pushFigureOp(context, std::move(p), X, c, o * opacity, tag, true, w);
  };
  // Tears redden the cheeks even on a figure without blush.
  if (blush || F.tears > 0.3) {
    auto p = std::make_shared<Path>();
    p->addEllipse(-0.37, 0.1, 0.085, 0.05);
    p->addEllipse(0.37, 0.1, 0.085, 0.05);
    fill(std::move(p), blushColor, tint ? 0.25 : 0.42);
  }
  for (int eye = 0; eye < 2; ++eye) {
    // Mirrors the offsets, so one set of numbers serves both eyes.
    const double s = eye == 0 ? -1 : 1;
    const double Q = eye == 0 ? closedLeft : closedRight;
    // A full gaze moves the whole eye by 0.04 sideways and 0.035 up or down, as there is no
    // separate pupil to move.
    const V2 B{s * 0.215 + gazeX * 0.04, gazeY * 0.035 - 0.02};
    // A wedge with its tip away from the nose. It is tested first, so a squinting eye ignores
    // blinks.
    if (F.squint > 0.5) {
      auto p = std::make_shared<Path>();
      p->moveTo(B.x - s * 0.065, B.y - 0.06);
      p->lineTo(B.x + s * 0.05, B.y);
      p->lineTo(B.x - s * 0.065, B.y + 0.06);
      stroke(std::move(p), ink, 1, lw * 1.15);
    } else if (F.happyEyes > 0.5 && Q < 0.5) {
      // The happy arch is dropped once a blink is half shut, and the branch below then draws the
      // closing eye.
      stroke(quad({B.x - 0.078, B.y + 0.03}, {B.x, B.y - 0.095}, {B.x + 0.078, B.y + 0.03}), ink, 1, lw * 1.15);
    } else {
      // The share of the eye left open after blink, mood and lids. With eyeOpen 1 and no lids, Q =
      // 0.5 gives 0.54, and Q = 0.9 gives 0.17, which falls below the limit and becomes a curved
      // line. A full blink leaves 8 %, hence the limit of 0.2 instead of zero.
      const double E = (1 - 0.92 * Q) * F.eyeOpen * (1 - 0.55 * F.lids);
      if (E < 0.2) {
        stroke(quad({B.x - 0.072, B.y - 0.005}, {B.x, B.y + 0.062}, {B.x + 0.072, B.y - 0.005}), ink, 1, lw * 1.1);
      } else {
        // Caps the height of a very wide eye; the tests below still use the uncapped E.
        const double e = std::min(E, 1.3);
        fill(ellipse(B.x, B.y, d * 0.068, d * 0.088 * e), ink, 1);
        // A half-closed eye loses its highlight, which would otherwise fill too much of the narrow
        // shape.
        if (E > 0.55 && eyeStyle != "dots") {
          const double r = 0.023 * d;
          fill(ellipse(B.x - 0.022 * d + 0.008 * gazeX, B.y - 0.032 * d * e, r, r), shine, 0.95);
          if (eyeStyle == "big") fill(ellipse(B.x + 0.026, B.y + 0.03, 0.011, 0.011), shine, 0.85);
        }
        if (F.lids > 0.15) {
          // Follows the upper edge of the eye down as it closes, so the lid line stays on it.
          const double y = B.y - 0.088 * E + 0.004;
          auto p = std::make_shared<Path>();
          p->moveTo(B.x - 0.085, y);
          p->lineTo(B.x + 0.085, y);
          stroke(std::move(p), ink, 1, lw);
        }
      }
    }
    if (F.browStrength > 0.3) {
      // Wide eyes push the brows up a little more, to keep them clear of the taller ellipse.
      const double r = F.eyeOpen > 1.1 ? 0.02 : 0;
      const double y = -0.165 - 0.05 * F.browRaise - r;
      const double k = 0.04 * F.browTilt;
      auto p = std::make_shared<Path>();
      // y points down, so a positive tilt raises the end near the nose and lowers the outer end; a
      // negative one makes a frown.
      p->moveTo(s * 0.135, y - k);
      p->lineTo(s * 0.295, y + k);
      stroke(std::move(p), ink, F.browStrength, lw);
    }
    if (F.tears > 0.3)
      fill(ellipse(B.x + 0.02 * s, B.y + 0.12 + 0.05 * std::fmod(0.5 * eye + 1.4 * t, 1.0), 0.022, 0.034), tearColor,
           0.9);
  }
  const double m = 0.105 * F.mouthWidth;
  if (F.mouthOpen > 0.15) {
    // Half-height measure of the open mouth: an opening of 0.8 gives 0.118. The added 0.03 keeps a
    // barely open mouth from being a sliver.
    const double b = 0.11 * F.mouthOpen + 0.03;
    std::shared_ptr<Path> p;
    // A clear smile gets a flat upper edge with a deep curve below; other moods get an ellipse.
    if (F.smile > 0.55) {
      p = std::make_shared<Path>();
      p->moveTo(-1.15 * m, 0.155);
      p->lineTo(1.15 * m, 0.155);
      p->cubicTo(1.15 * m, 1.5 * b + 0.165, -1.15 * m, 1.5 * b + 0.165, -1.15 * m, 0.155);
      p->close();
    } else {
      p = ellipse(0, 0.45 * b + 0.165, 0.78 * m, 0.62 * b);
    }
    fill(std::move(p), ink, 1);
    // The pink shape sits low inside the mouth, and lower still in the smiling form, whose curve
    // reaches further down. It needs a wide opening to have room.
    if (F.mouthOpen > 0.5 && !tint)
      fill(ellipse(0, (F.smile > 0.55 ? 0.95 * b : 0.78 * b) + 0.165, 0.42 * m, 0.26 * b),
           RGBA{0.96f, 0.5f, 0.52f, 1}, 0.9);
  } else {
    // The control point drops with the smile, so a positive smile curves the line down in the
    // middle and a negative one turns it into a frown.
    stroke(quad({-m, 0.165}, {0, 0.115 * F.smile + 0.165}, {m, 0.165}), ink, 1, lw);
  }
  if (F.sweat > 0.3) {
    // The fraction of a large sine gives each seed its own steady start, so sweating figures do
    // not drip in step.
    const double h = std::sin(12.9898 * seed) * 43758.5453;
    const double p = std::fmod(1.1 * t + 3 * (h - std::floor(h)), 1.0);
    // The drop falls from -0.3 to -0.08 in each cycle.
    const double y0 = 0.22 * p - 0.3;
    auto path = std::make_shared<Path>();
    path->moveTo(0.4, y0 - 0.05);
    path->cubicTo(0.445, y0, 0.435, y0 + 0.045, 0.4, y0 + 0.045);
    path->cubicTo(0.365, y0 + 0.045, 0.355, y0, 0.4, y0 - 0.05);
    path->close();
    // Fades slowly at first and then fast: three quarters of the strength is left halfway down. It
    // reaches zero just as the drop jumps back to the top.
    fill(std::move(path), sweatColor, (1 - p * p) * F.sweat);
  }
}

// A plainer face: both eyes share one blink, the gaze stays straight ahead and there is no blush.
// An unknown mood draws nothing.
void drawRiderFace(const PaintContext& context, const Affine& face, const std::string& mood, double blink, int tag,
                   double opacity, double t, int seed) {
  FaceParams params;
  if (!moodFace(mood, params)) return;
  drawFigureFace(context, face, params, 0, 0, blink, blink, false, tag, opacity, t, seed, "");
}

RGBA layerRoleColorAt(const World& film, const std::string& role, const LayerState& state, const std::string& tone,
                      double t) {
  const RGBA base = resolveRoleColor(film, role, tone, false);
  const auto found = state.recolor.find("");
  if (found == state.recolor.end()) return base;
  const RecolorEntry& e = found->second;
  // The share of the change done at t: with start 2 and duration 4, t = 3 gives 0.25. A change
  // without a duration is a step at its start, which also avoids dividing by zero.
  const double x = e.duration > 0 ? std::clamp((t - e.start) / e.duration, 0.0, 1.0) : (t >= e.start ? 1.0 : 0.0);
  const RGBA to = resolveRoleColor(film, e.to, tone, false);
  // An entry without a "from" starts at the role's own colour.
  const RGBA from = e.from.empty() ? base : resolveRoleColor(film, e.from, tone, false);
  return mixColor(from, to, x);
}

// One call draws either the arms behind the body or those in front, picked by behind. A caller
// that wants both needs two calls, one on each side of painting the body, with armsOnly set on one
// of them to avoid drawing the face twice.
void drawSimpleFigure(const PaintContext& context, int layer, const Drawing& drawing, const Affine& A,
                      const std::string& role, const LayerState& state, double alpha, double t, bool armsOnly,
                      bool behind) {
  const World& film = context.world;
  if (layer < 0 || std::size_t(layer) >= film.layers.size()) return;
  const Layer& l = film.layers[std::size_t(layer)];
  const Kit& kit = film.kit;
  const bool tint = kit.fillMode == 1;
  const FaceState s = faceStateAt(film, layer, t);
  const double bx = drawing.boxX, by = drawing.boxY, bw = drawing.boxWidth, bh = drawing.boxHeight;
  // Dividing by this turns a width in output units into drawing units. The floor guards against a
  // layer scaled to nothing.
  const double scale = std::max(A.scaleFactor(), 1e-9);
  if (l.arms) {
    const RGBA shade = layerRoleColorAt(film, role, state, "shade", t);
    const RGBA body = layerRoleColorAt(film, role, state, "body", t);
    const double w = kit.lineWidth;
    for (int a = 0; a < 2; ++a) {
      // Skips the arm when its front flag equals behind, so each arm turns up in exactly one of
      // the two passes.
      if (s.armFront[a] == behind) continue;
      const double side = a == 0 ? -1 : 1;
      const double g = 0.062 * bw;
      const V2 S{bx + bw * (a == 0 ? 0.07 : 0.93), by + bh * l.armY};
      const double r = bw * l.armLength * s.armReach[a];
      const double phi = s.armAngle[a] * M_PI / 180.0;
      // The angle is measured from outward, with up positive: 0 puts the hand straight out to the
      // side and 90 straight above the shoulder. side mirrors it for the other arm, matching the
      // angles armGesture makes.
      const V2 H{S.x + side * r * std::cos(phi), S.y - r * std::sin(phi)};
      const double L = std::max(std::hypot(H.x - S.x, H.y - S.y), 1e-6);
      const double k = 0.16 * r * (H.x >= S.x ? 1 : -1);
      // Shifts the midpoint at right angles to the arm. k changes sign with the arm's direction,
      // so the shift goes downward whether the hand is left or right of the shoulder, and the
      // elbow sags.
      const V2 c{(S.x + H.x) / 2 + (S.y - H.y) / L * k, (S.y + H.y) / 2 + (H.x - S.x) / L * k};
      // Starts slightly inside the shoulder, so no gap shows where the arm meets the body.
      const auto arm = quad({S.x - side * 0.04 * bw, S.y}, c, H);
      if (tint) {
        // The line keeps a width of at least 2.5 after scaling, so thin arms stay visible on small
        // figures.
        pushFigureOp(context, arm, A, kit.lineColor, alpha, layer, true, std::max(2.5 / scale, 0.35 * g));
        pushFigureOp(context, ellipse(H.x, H.y, 0.78 * g, 0.78 * g), A, kit.lineColor, alpha, layer, false, 0);
      } else {
        // The outline is a wider stroke laid under the arm, showing w on each side. It must be
        // pushed before the arm itself.
        if (w > 0) pushFigureOp(context, arm, A, kit.lineColor, alpha, layer, true, 2 * w / scale + g);
        // An arm behind the body takes the full shade tone, one in front a tone halfway to the
        // body colour, which sets it off from the body.
        pushFigureOp(context, arm, A, behind ? shade : mixColor(shade, body, 0.5), alpha, layer, true, g);
        if (w > 0) {
          const double R = w / scale + 0.78 * g;
          pushFigureOp(context, ellipse(H.x, H.y, R, R), A, kit.lineColor, alpha, layer, false, 0);
        }
        pushFigureOp(context, ellipse(H.x, H.y, 0.78 * g, 0.78 * g), A, body, alpha, layer, false, 0);
      }
    }
  }
  if (armsOnly) return;
  if (kit.characterShine > 0 && !tint) {
    const double cx = bx + 0.3 * bw, cy = by + 0.2 * bh;
    // Turns the gloss about its own centre, so it tilts without moving away from its place.
    const Affine turn = A * Affine::translation(cx, cy) * Affine::rotation(-32) * Affine::translation(-cx, -cy);
    pushFigureOp(context, ellipse(cx, cy, 0.1 * bw, 0.045 * bh), turn, RGBA{1, 1, 1, 1}, kit.characterShine * alpha,
                 layer, false, 0);
    pushFigureOp(context, ellipse(bx + 0.19 * bw, by + 0.33 * bh, 0.028 * bw, 0.024 * bh), A, RGBA{1, 1, 1, 1},
                 0.9 * kit.characterShine * alpha, layer, false, 0);
  }
  // Both directions use the box width, so the face keeps its proportions on a tall or flat
  // drawing.
  const double size = bw * l.characterSize;
  const Affine face = A * Affine::translation(bx + bw * l.characterX, by + bh * l.characterY) *
                      Affine::scaling(size, size);
  // The layer index serves as both tag and seed, which ties the sweat timing to the layer.
  drawFigureFace(context, face, s.face, s.gazeX, s.gazeY, s.eyeClosedLeft, s.eyeClosedRight, l.blush, layer, alpha,
                 t, layer, l.eyes);
}

}  // namespace sl
