// The surface under a hand-drawn film, rebuilt from fixed numbers every frame
// so that every frame of a film shows the same board.
#include "film/frames/board.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "film/document/world.h"
#include "film/frames/pass_hooks.h"
#include "film/frames/stage_reach.h"
#include "paint_shapes.h"

namespace sl {

namespace {

RGBA rgb8(int r, int g, int b) { return {float(r / 255.0), float(g / 255.0), float(b / 255.0), 1.0f}; }

using frame_helpers::mixColor;
using frame_helpers::rect;

std::shared_ptr<Path> corners(double xa, double ya, double xb, double yb) { return rect(xa, ya, xb - xa, yb - ya); }

// Board ops bake with the frame's other still ops unless told otherwise.
DrawOp fillOp(std::shared_ptr<const Path> path, RGBA color) {
  DrawOp op;
  op.path = std::move(path);
  op.color = color;
  op.staticGroup = 1;
  return op;
}

DrawOp outline(std::shared_ptr<const Path> path, RGBA color, double width) {
  DrawOp op = fillOp(std::move(path), color);
  op.stroke = true;
  op.width = width;
  return op;
}

// The smudges' generator: xxHash32's final avalanche over a golden counter.
struct SmudgeRandom {
  // The fixed seed makes the smudges repeat from frame to frame. Each draw feeds the next, so
  // adding, dropping or reordering a call to next() moves every mark after it.
  std::uint32_t s = 977;
  double next() {
    std::uint32_t z = s + 0x9E3779B9u;
    z ^= z >> 15;
    z *= 0x85EBCA77u;
    z ^= z >> 13;
    z *= 0xC2B2AE3Du;
    z ^= z >> 16;
    s = z;
    // The low 24 bits over 2^24 give a number from 0 up to but not including 1.
    return double(z & 0xFFFFFFu) / 16777216.0;
  }
};

struct Stage {
  double x0, y0, x1, y1, w, h;
};

// A flat sheet covers three stage widths and heights with the stage in the middle, so a view that
// strays past the stage still finds paper.
void plainSheet(const Kit& kit, const Stage& s, RGBA flat, DrawList& list, int width, int height) {
  if (kit.backgroundGradient != 1) {
    list.ops.push_back(fillOp(rect(s.x0 - s.w, s.y0 - s.h, 3 * s.w, 3 * s.h), flat));
    return;
  }
  DrawOp op = fillOp(rect(0, 0, width, height), kit.backgroundTop);
  // The gradient is laid out in output pixels and the inverse view cancels the camera, so it stays
  // put in the frame while the film moves. Its transform follows the view, hence static group 0
  // instead of the 1 that fillOp sets.
  op.xf = list.view.inverse();
  op.paint = kPaintLinear;
  op.color2 = kit.backgroundBottom;
  op.gradFrom = {0, 0};
  op.gradTo = {0, double(height)};
  op.staticGroup = 0;
  list.ops.push_back(std::move(op));
}

// Painted from back to front: the shadow must come before the page that covers most of it, and the
// gutter's shade and the edge line go on top of the page.
void sketchbook(const Stage& s, RGBA flat, double o, DrawList& list) {
  list.background = rgb8(96, 80, 66);
  DrawOp shadow = fillOp(corners(s.x0 + 10, s.y0 + 14, s.x1 + 10, s.y1 + 18), rgb8(30, 20, 12));
  shadow.opacity = 0.45;
  // Feathers are scaled by o, the frame's short side over 1080, so that blur keeps its proportion
  // at other sizes: on a 720 pixel frame this 18 becomes 12.
  shadow.feather = 18 * o;
  list.ops.push_back(std::move(shadow));
  list.ops.push_back(fillOp(rect(s.x0, s.y0, s.w, s.h), flat));
  DrawOp gutter = fillOp(rect(s.x0, s.y0, 160, s.h), RGBA{0.18f, 0.13f, 0.08f, 0.26f});
  gutter.paint = kPaintLinear;
  gutter.gradFrom = {s.x0, 0};
  gutter.gradTo = {s.x0 + 160, 0};
  gutter.color2 = RGBA{0.18f, 0.13f, 0.08f, 0.0f};
  list.ops.push_back(std::move(gutter));
  DrawOp edge = outline(rect(s.x0, s.y0, s.w, s.h), rgb8(150, 130, 100), 2.5);
  edge.opacity = 0.5;
  list.ops.push_back(std::move(edge));
}

// Old wipe marks on the board face. They reach well past the stage, so they
// are kept to the face: on the wall beyond the frame they would show as haze.
void smudges(const Stage& s, RGBA flat, bool chalk, double o, DrawList& list) {
  const RGBA white{1, 1, 1, 1};
  const auto face = rect(s.x0, s.y0, s.w, s.h);
  SmudgeRandom u;
  for (int k = 0; k < 22; ++k) {
    const double cx = s.x0 + u.next() * s.w;
    const double cy = s.y0 + u.next() * s.h;
    const double reach = (60 + 160 * u.next()) * (chalk ? 1.6 : 1.0);
    // The draw stays below 1, so n runs from 5 to 10 and the scribble has 6 to 11 points, because
    // the loop below includes both ends.
    const int n = 5 + int(std::floor(6 * u.next()));
    auto path = std::make_shared<Path>();
    for (int i = 0; i <= n; ++i) {
      const double a = 6.283 * u.next();
      const double d = (0.3 + 0.7 * u.next()) * reach;
      const double x = cx + d * std::cos(a), y = cy + d * std::sin(a);
      if (i == 0) {
        path->moveTo(x, y);
      } else {
        path->lineTo(x, y);
      }
    }
    RGBA color;
    if (chalk) {
      color = mixColor(flat, white, 0.5);
    } else {
      const RGBA tint = k % 3 == 0 ? rgb8(220, 120, 130) : rgb8(120, 140, 175);
      color = mixColor(flat, RGBA{tint.r, tint.g, tint.b, 1.0f}, 0.6);
    }
    DrawOp op = outline(std::move(path), color, chalk ? 60 : 12);
    op.feather = (chalk ? 22 : 7) * o;
    op.opacity = chalk ? 0.07 : 0.05;
    op.clipPath = face;
    list.ops.push_back(std::move(op));
  }
}

// Light streaks in output pixels that slide across the board as the camera
// pans, clipped to the board face.
void glare(const Stage& s, DrawList& list, int width, int height) {
  const double w = width, h = height;
  // Camera height over frame height is stage units per output pixel, so this is the camera's pan
  // in pixels, slowed to 0.18 and reversed. At one unit per pixel, a centre 100 to the right moves
  // the streaks 18 pixels left.
  const double f = -0.18 * list.camera.center.x / std::max(list.camera.height / std::max(h, 1.0), 1e-6);
  const double period = 1.4 * std::max(w, 1.0);
  const auto face = rect(s.x0, s.y0, s.w, s.h);
  for (int j = 0; j < 3; ++j) {
    const double v = (0.37 * j + 0.12) * w + f;
    // fmod keeps the sign of its argument, so a pan to the right can leave x negative; adding one
    // period below -0.3 w brings it back into the range from -0.3 w to 1.4 w. A value that is not
    // finite falls back to 0, since fmod would return NaN for infinity.
    double x = std::isfinite(v) ? std::fmod(v, period) : 0.0;
    if (x < -0.3 * w) x += period;
    const double b = (0.03 * j + 0.05) * w;
    auto path = std::make_shared<Path>();
    path->moveTo(x, -10);
    path->lineTo(x + b, -10);
    path->lineTo(x + b - 0.35 * h, h + 10);
    path->lineTo(x - 0.35 * h, h + 10);
    path->close();
    DrawOp op = fillOp(std::move(path), RGBA{1, 1, 1, 1});
    op.xf = list.view.inverse();
    op.opacity = 0.16;
    op.feather = 0.03 * w;
    op.paintClass = kPaintContent;
    op.staticGroup = 0;
    op.clipPath = face;
    // The streak is in output pixels but its clip is the board face in stage units, so the clip
    // has its own identity transform and not the streak's inverse view.
    op.clipXf = Affine{};
    list.ops.push_back(std::move(op));
  }
}

// Painted from back to front: the face, its smudges and haze, then the frame, the tray and what
// lies on it. The frame comes after the face so that its strip and outlines cover the face's edge.
void board(const Kit& kit, const Stage& s, RGBA flat, bool chalk, double o, DrawList& list, int width, int height) {
  list.background = chalk ? rgb8(58, 50, 44) : rgb8(84, 88, 96);
  const auto stage = rect(s.x0, s.y0, s.w, s.h);

  DrawOp face = fillOp(stage, flat);
  if (kit.backgroundGradient == 1) {
    face.paint = kPaintLinear;
    face.color = kit.backgroundTop;
    face.color2 = kit.backgroundBottom;
    // Unlike the plain sheet's, this gradient runs in stage units from the stage's top to its
    // bottom, so it moves with the board under the camera.
    face.gradFrom = {0, s.y0};
    face.gradTo = {0, s.y1};
  }
  list.ops.push_back(std::move(face));

  smudges(s, flat, chalk, o, list);

  if (chalk) list.ops.push_back(chalkHaze(stage, Affine{}, flat));

  // Two nested rectangles filled even-odd leave a strip 46 units wide around the stage. Without
  // the even-odd rule the inner one would be filled too and hide the face.
  auto band = std::make_shared<Path>();
  band->addRect(s.x0 - 46, s.y0 - 46, s.w + 92, s.h + 92);
  band->addRect(s.x0, s.y0, s.w, s.h);
  DrawOp frame = fillOp(std::move(band), chalk ? rgb8(128, 88, 56) : rgb8(178, 184, 190));
  frame.evenOdd = true;
  list.ops.push_back(std::move(frame));
  list.ops.push_back(
      outline(rect(s.x0 - 3, s.y0 - 3, s.w + 6, s.h + 6), chalk ? rgb8(86, 58, 36) : rgb8(124, 130, 138), 6));
  list.ops.push_back(
      outline(rect(s.x0 - 42, s.y0 - 42, s.w + 84, s.h + 84), chalk ? rgb8(160, 116, 78) : rgb8(222, 226, 230), 5));

  list.ops.push_back(fillOp(corners(s.x0 + 0.52 * s.w, s.y1 + 6.9, s.x0 + 0.86 * s.w, s.y1 + 48.3),
                          chalk ? rgb8(112, 76, 48) : rgb8(150, 156, 164)));

  for (int i = 0; i < 4; ++i) {
    // Pieces start 40 units in from the tray's left end and follow every 120. On a 1920 unit stage
    // the tray is 652.8 long and the fourth piece starts at 400.
    const double x = s.x0 + 0.52 * s.w + 40 + 120 * i;
    if (chalk) {
      const RGBA stick = i == 1 ? rgb8(240, 200, 200) : i == 2 ? rgb8(200, 220, 244) : rgb8(240, 238, 230);
      list.ops.push_back(fillOp(makeCapsule(x, s.y1 + 25.3, x + 70, s.y1 + 25.3, 7), stick));
      continue;
    }
    static const int caps[4][3] = {{28, 28, 34}, {214, 38, 44}, {28, 78, 196}, {22, 150, 84}};
    list.ops.push_back(fillOp(makeCapsule(x, s.y1 + 23, x + 90, s.y1 + 23, 9), rgb8(240, 240, 236)));
    list.ops.push_back(
        fillOp(makeCapsule(x + 70, s.y1 + 23, x + 96, s.y1 + 23, 10), rgb8(caps[i][0], caps[i][1], caps[i][2])));
  }
  // What follows, the eraser and the glare, belongs to the whiteboard alone.
  if (chalk) return;

  // The eraser is placed back from the tray's right end. Its light lower strip overlaps the dark
  // body from 20.7 down, so it has to be painted second.
  const double e = s.x0 + 0.86 * s.w;
  list.ops.push_back(fillOp(corners(e - 150, s.y1 + 0.9, e - 40, s.y1 + 34.5), rgb8(52, 70, 96)));
  list.ops.push_back(fillOp(corners(e - 150, s.y1 + 20.7, e - 40, s.y1 + 34.5), rgb8(232, 232, 228)));
  glare(s, list, width, height);
}

}  // namespace

// Builds a closed outline reaching r past both end points, with each round end made of eight
// chords of 22.5 degrees. Each arc starts on one long side, passes the outward tip at i = 4 and
// lands on the other side at i = 8. Equal end points give a 16-sided disc.
std::shared_ptr<Path> makeCapsule(double x1, double y1, double x2, double y2, double r) {
  const double g = std::atan2(y2 - y1, x2 - x1);
  const double nx = -std::sin(g) * r, ny = std::cos(g) * r;
  auto p = std::make_shared<Path>();
  p->moveTo(x1 + nx, y1 + ny);
  p->lineTo(x2 + nx, y2 + ny);
  for (int i = 1; i <= 8; ++i) {
    const double a = g + M_PI / 2 - i * M_PI / 8;
    p->lineTo(x2 + r * std::cos(a), y2 + r * std::sin(a));
  }
  p->lineTo(x1 - nx, y1 - ny);
  for (int i = 1; i <= 8; ++i) {
    const double a = g - M_PI / 2 - i * M_PI / 8;
    p->lineTo(x1 + r * std::cos(a), y1 + r * std::sin(a));
  }
  p->close();
  return p;
}

// xf places the shape only; the texture keeps an identity transform of its own, so moving the
// shape slides it over the streaks without carrying them along.
DrawOp chalkHaze(std::shared_ptr<const Path> path, const Affine& xf, RGBA face) {
  DrawOp haze = fillOp(std::move(path), mixColor(face, RGBA{1, 1, 1, 1}, 0.35));
  haze.xf = xf;
  haze.opacity = 0.08;
  haze.texAmount = 2.0;
  haze.texKind = 1;
  haze.texScale = 0.16;
  // Streaks fixed to the stage, so a shape's haze runs on from the board's.
  haze.texAnchored = true;
  haze.texXf = Affine{};
  return haze;
}

// These names must match the branches of drawBoard that paint a wall or desk around the stage; any
// other surface gets the plain sheet.
bool boardHasSurround(const DrawingLook& look) {
  return look.surface == "whiteboard" || look.surface == "chalkboard" || look.surface == "sketchbook";
}

void drawBoard(const World& film, DrawList& list, int width, int height) {
  const Kit& kit = film.kit;
  const StageBox held = drawnStageBox(film);
  const Stage s{held.x0, held.y0, held.x1, held.y1, held.x1 - held.x0, held.y1 - held.y0};
  RGBA flat = kit.backgroundTop;
  // With a gradient, the midpoint stands in wherever a single colour is needed: the smudges and
  // haze mix from it, and a sketchbook page is filled with it.
  if (kit.backgroundGradient == 1) flat = mixColor(kit.backgroundTop, kit.backgroundBottom, 0.5);
  const double o = std::min(width, height) / 1080.0;
  const std::string& surface = kit.drawing.surface;
  if (surface == "whiteboard" || surface == "chalkboard") {
    board(kit, s, flat, surface == "chalkboard", o, list, width, height);
  } else if (surface == "sketchbook") {
    sketchbook(s, flat, o, list);
  } else {
    plainSheet(kit, s, flat, list, width, height);
  }
}

}  // namespace sl
