// Lanterns and crowns with ribs that travel round as they spin, and thick
// tilted discs with their rim, ridges and cut-away section.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "film/document/drawing.h"
#include "film/document/world.h"
#include "film/frames/layer_painter.h"
#include "film/frames/layer_transform.h"
#include "film/frames/part_paint_hooks.h"
#include "film/frames/role_color.h"
#include "film/frames/turning_parts.h"

namespace sl {

namespace {

// Ribs on the near side (pass 1) or the far side (pass 0) of a lantern or crown.
std::shared_ptr<const Path> ribs(const DPart& part, double angle, bool near) {
  auto path = std::make_shared<Path>();
  // At least three ribs, so a teeth count of zero or below still gives a shape.
  const int m = std::max<int>(part.teeth, 3);
  const double cx = part.wheelCenter.x, cy = part.wheelCenter.y, r = part.wheelRadius, h = part.wheelDepth;
  for (int j = 0; j < m; ++j) {
    // At a = 0 a rib faces the viewer: the sine puts it in the middle and the cosine, 1, marks it
    // as nearest. With four ribs and no spin, x is cx, cx + r, cx, cx - r.
    const double a = 2 * std::numbers::pi * j / m + angle;
    const double x = cx + r * std::sin(a), c = std::cos(a);
    // A rib exactly at the side (c == 0) counts as far, so the two passes split the ribs without
    // drawing one twice or dropping it.
    if ((c > 0) != near) continue;
    // y grows downwards, so near ribs sit up to 0.22 r lower and far ones as much higher, which
    // gives the ring its tilt.
    const double y0 = cy - h / 2 + 0.22 * r * c;
    // Kind 1 gets ribs over the full height h; otherwise they are short blocks rising from the
    // upper edge.
    if (part.wheelKind == 1)
      path->addRoundRect(x - 0.06 * r, y0, 0.12 * r, h, 0.05 * r);
    else
      path->addRoundRect(x - 0.07 * r, y0 - 0.22 * r, 0.14 * r, 0.24 * r, 0.03 * r);
  }
  return path;
}

// Painted back to front: far ribs, body, near ribs. The order is what hides the far ribs behind
// the body. A stroke of "none" drops the body's outline but not the ribs' outlines.
void drawWheel(const TurningPaint& on, const DPart& part, double angle, double lw) {
  const auto far = ribs(part, angle, false), near = ribs(part, angle, true);
  emitPartPath(on, far, "shade", false, 0, 1);
  emitPartPath(on, far, "line", true, 0.6 * lw, 0.8);
  emitPartPath(on, part.path, "body", false, 0, 1);
  if (part.stroke != "none") emitPartPath(on, part.path, "line", true, lw, 1);
  emitPartPath(on, near, "light", false, 0, 1);
  emitPartPath(on, near, "line", true, 0.7 * lw, 1);
}

// Width and alpha go in unchanged, unlike in emitPartPath, so the caller must already have divided
// a line width by the placement's scale.
DrawOp sectionOp(const TurningPaint& on, std::shared_ptr<const Path> path, bool stroke, double width, RGBA color,
                 double alpha) {
  DrawOp op;
  op.path = std::move(path);
  op.xf = on.xf;
  op.tag = on.layer;
  op.stroke = stroke;
  op.width = width;
  op.color = color;
  op.opacity = alpha;
  return op;
}

// The disc cut open: its top half, the cut face (around the eye), the face's
// 45-degree section hatching and its outline, all at alpha a.
void drawSection(const TurningPaint& on, double cx, double cy, double R, double ry, double T, double a, double lw,
                 double s) {
  const World& film = on.context.world;
  std::vector<DrawOp>& ops = on.context.list.ops;
  auto top = std::make_shared<Path>();
  top->moveTo(cx - R, cy);
  // Angles from pi to 2 pi trace the upper half: i = 0 is the left end, i = 16 the top at cy - ry,
  // i = 32 the right end. close() then adds the straight cut along cy.
  for (int i = 0; i <= 32; ++i)
    top->lineTo(cx + R * std::cos(std::numbers::pi + i * std::numbers::pi / 32), cy + ry * std::sin(std::numbers::pi + i * std::numbers::pi / 32));
  top->close();
  ops.push_back(sectionOp(on, top, false, 1, resolveRoleColor(film, on.role, "light", false), a));

  // Capped so that a tenth of the radius stays solid on both sides: with R = 100 an eye of 95
  // becomes 90, leaving two faces 10 wide.
  const double eye = std::min(on.part.eye, 0.9 * R);
  auto face = std::make_shared<Path>();
  // The x spans the face covers; the hatching is clipped to them so that it doesn't cross the eye.
  std::vector<std::pair<double, double>> ranges;
  if (eye > 0) {
    face->addRect(cx - R, cy, R - eye, T);
    face->addRect(cx + eye, cy, R - eye, T);
    ranges = {{cx - R, cx - eye}, {cx + eye, cx + R}};
  } else {
    face->addRect(cx - R, cy, 2 * R, T);
    ranges = {{cx - R, cx + R}};
  }
  ops.push_back(sectionOp(on, face, false, 1, resolveRoleColor(film, on.role, "body", false), a));

  auto hatch = std::make_shared<Path>();
  // The spacing must be above zero or the loop below would not end; the caller lets in only T > 0,
  // which ensures it.
  const double d = std::max(0.07 * R, 0.22 * T);
  for (int i = 0;; ++i) {
    // A hatch line runs from (x, cy + T) up to (x + T, cy). Starting T left of the disc brings in
    // the lines that enter through its left edge.
    const double x = cx - R - T + i * d;
    if (!(x < cx + R)) break;
    for (const auto& [lo, hi] : ranges) {
      const double from = std::max(x, lo), to = std::min(x + T, hi);
      if (!(from < to)) continue;
      // Clipping keeps the slope: with T = 10, x = 95 and lo = 100 the line starts at x = 100, 5
      // below cy, and reaches cy at 105.
      hatch->moveTo(from, cy + T - (from - x));
      hatch->lineTo(to, cy + T - (to - x));
    }
  }
  if (!hatch->verbs.empty())
    ops.push_back(sectionOp(on, hatch, true, 0.55 * lw / s, resolveRoleColor(film, on.role, "shade", true), 0.85 * a));
  // The outline reuses the face path and comes last, so the hatching doesn't cover it.
  ops.push_back(sectionOp(on, face, true, lw / s, resolveRoleColor(film, on.role, "line", true), a));
}

}  // namespace

void emitPartPath(const TurningPaint& on, const std::shared_ptr<const Path>& path, const std::string& key, bool stroke,
                  double width, double factor) {
  if (!path || path->verbs.empty()) return;
  DrawOp op;
  op.path = path;
  op.xf = on.xf;
  op.tag = on.layer;
  op.stroke = stroke;
  // The transform scales the stroke too, so dividing here keeps the final width: 3 at scale 2 is
  // stored as 1.5. The floor avoids dividing by zero for a collapsed placement.
  op.width = width / std::max(on.xf.scaleFactor(), 1e-9);
  op.opacity = on.part.opacity * on.alpha * factor;
  op.color = resolveRoleColor(on.context.world, on.role, key, stroke);
  on.context.list.ops.push_back(op);
}

// angle is the part's spin in degrees, as the parts painter keeps it.
bool drawTurningPart(const PaintContext& context, const DPart& part, const Affine& placement, double angle,
                     double cutaway, double& alpha, const std::string& role, int layer) {
  const double lw = std::max(1.5, context.world.kit.lineWidth);
  const double turn = angle * std::numbers::pi / 180;
  if ((part.wheelKind == 1 || part.wheelKind == 2) && part.path) {
    drawWheel(TurningPaint{context, part, placement, alpha, role, layer}, part, turn, lw);
    return true;
  }
  // A part without both tilt and thickness is left undrawn, with alpha unchanged.
  if (!(part.tilt > 0 && part.thick > 0)) return false;

  double x0, y0, x1, y1;
  if (part.path) {
    const PathBounds b = part.path->bounds();
    x0 = b.minX, y0 = b.minY, x1 = b.maxX, y1 = b.maxY;
  } else {
    FilmBox box;
    bool found = false;
    resolveAnchor(part.children, Affine{}, "", box, found);
    // With no path and no measurable children there is no radius to work from, so nothing is
    // drawn.
    if (!found) return true;
    x0 = box.minX, y0 = box.minY, x1 = box.maxX, y1 = box.maxY;
  }
  const double cx = part.pivot.x, cy = part.pivot.y;
  // The bounds give only the size; the centre is the pivot, around which the ridges turn.
  const double R = std::max(x1 - x0, y1 - y0) / 2;
  const double ry = std::max(part.tilt, 0.05) * R, T = part.thick;
  const double s = std::max(placement.scaleFactor(), 1e-9);

  if (cutaway > 0.001) {
    drawSection(TurningPaint{context, part, placement, alpha, role, layer}, cx, cy, R, ry, T, cutaway * alpha, lw, s);
    // The whole disc fades as the section appears: alpha 0.8 with cutaway 0.25 draws the section
    // at 0.2 and leaves 0.6. alpha is a reference, so the caller sees the reduced value.
    alpha *= 1 - cutaway;
    if (alpha <= 0.002) return true;
  }
  const TurningPaint on{context, part, placement, alpha, role, layer};

  auto rim = std::make_shared<Path>();
  rim->moveTo(cx - R, cy);
  // Along the lower front edge from left to right, T below the face; i = 16 is the lowest point,
  // cy + T + ry.
  for (int i = 0; i <= 32; ++i)
    rim->lineTo(cx + R * std::cos(std::numbers::pi - i * std::numbers::pi / 32), cy + T + ry * std::sin(std::numbers::pi - i * std::numbers::pi / 32));
  rim->lineTo(cx + R, cy);
  // Back from right to left along the face's own front edge, so the outline encloses a band and
  // not a full disc.
  for (int i = 0; i <= 32; ++i) rim->lineTo(cx + R * std::cos(i * std::numbers::pi / 32), cy + ry * std::sin(i * std::numbers::pi / 32));
  rim->close();
  emitPartPath(on, rim, "shade", false, 0, 1);
  emitPartPath(on, rim, "line", true, lw, 1);

  auto ridges = std::make_shared<Path>();
  for (int k = 0; k < 12; ++k) {
    const double a = k * std::numbers::pi / 6 + turn;
    // Ridges at the back or almost edge-on are skipped. With no turn, k = 1 to 5 (30 to 150
    // degrees) remain.
    if (!(std::sin(a) > 0.08)) continue;
    const double x = cx + R * std::cos(a), y = cy + ry * std::sin(a);
    // The ridges stop short of both edges: for T = 10 they run from 1.8 to 8.2 below the face's
    // edge.
    ridges->moveTo(x, y + 0.18 * T);
    ridges->lineTo(x, y + 0.82 * T);
  }
  emitPartPath(on, ridges, "line", true, 0.6 * lw, 0.8);
  // The rim and ridges are down but the face is not drawn here, hence false.
  return false;
}

}  // namespace sl
