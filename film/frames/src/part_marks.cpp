// A drawing part's texture marks and its hatched shading away from the light.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "film/document/drawing.h"
#include "film/document/world.h"
#include "film/frames/layer_painter.h"
#include "film/frames/part_marks.h"
#include "film/frames/part_paint_hooks.h"
#include "film/frames/stage_reach.h"
#include "film/frames/texture_marks.h"
#include "paint_hash.h"

namespace sl {

namespace {

// Angles are kept to 10-degree steps so that a turning layer reuses its textures.
double roundedDegrees(V2 direction) { return std::round(std::atan2(direction.y, direction.x) * 180 / std::numbers::pi / 10) * 10; }

}  // namespace

// Darkens the base by about a third, blue most and red least, then moves it toward the line colour
// by x. A base red of 0.8 becomes 0.53, and with a line red of 0.2 and x = 0.3 ends at about 0.43.
// Alpha closes three quarters of its gap to 1, so marks on a faint fill still show.
RGBA markColor(const RGBA& base, const Kit& kit, double x) {
  const RGBA& line = kit.lineColor;
  if (kit.marksColor == "line") return line;
  const RGBA d{0.6625f * base.r, 0.625f * base.g, 0.61f * base.b, base.a + 0.75f * (1 - base.a)};
  const auto mix = [x](float a, float b) { return float(a + x * (b - a)); };
  return {mix(d.r, line.r), mix(d.g, line.g), mix(d.b, line.b), mix(d.a, line.a)};
}

// Uses only the linear part of the inverse, since a direction has no position. If the result has
// no length, it falls back to the x axis.
V2 localDirection(const Affine& inverse, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  const double dx = inverse.a * c + inverse.c * s, dy = inverse.b * c + inverse.d * s;
  const double len = std::hypot(dx, dy);
  if (!(len > 0)) return {1, 0};
  return {dx / len, dy / len};
}

void emitMarkOps(std::vector<DrawOp>& ops, const std::shared_ptr<const Path>& marks, bool stroke, const RGBA& color,
                 double alphaFactor, double width, const DrawOp& templ, double s) {
  if (!marks || marks->verbs.empty()) return;
  DrawOp op;
  op.path = marks;
  op.xf = templ.xf;
  op.tag = templ.tag;
  op.stroke = stroke;
  op.color = color;
  op.opacity = alphaFactor * templ.opacity;
  op.markBody = true;
  // The op takes over the fill's transform, which scales the stroke too. Dividing by s cancels
  // that: width 3 under scale 2 is stored as 1.5.
  if (stroke) op.width = width / s;
  ops.push_back(op);
}

void drawPartMarks(const PaintContext& context, const DPart& part, const Affine& placement, const DrawOp& fill,
                   const std::string& role) {
  const World& film = context.world;
  const Kit& kit = film.kit;
  const bool lookSet = film.lookMarks >= 0;
  const double b = lookSet ? film.lookMarks : 1;
  // Without an amount in the kit, texture marks appear only when the film sets a look. Hatched
  // shading does not depend on c, so it can still be drawn when c is 0.
  const double c = kit.marksAmount > 0 ? kit.marksAmount : lookSet ? 1 : 0;
  if (!part.path || part.picture || part.frames || !(b > 0)) return;
  if (part.fill == "none" || part.fill == "ink" || part.fill == "deduv") return;

  // A part's own marks win over those of its role. The value "none" is cleared only after the role
  // lookup, so a part can use it to refuse its role's marks.
  std::string kind = c > 0 ? part.marks : std::string();
  if (kind.empty() && c > 0 && part.fill != "light") {
    const auto it = kit.marksRoles.find(role);
    if (it != kit.marksRoles.end()) kind = it->second;
  }
  if (kind == "none") kind.clear();
  const double density = (part.marksAmount >= 0 ? part.marksAmount : 1) * c * b;
  // A part already textured with hatch gets no second hatching.
  const bool shading = kit.hatch > 0 && part.hatch && part.fill != "light" && !(context.figure && !kit.shadeFigures) &&
                       kind != "hatch";
  if (kind.empty() && !shading) return;

  // Sizes: marks keep their size on the film, in quarter-octave steps so that
  // a growing or shrinking layer reuses its cached textures.
  const StageBox stage = drawnStageBox(film);
  const double stageH = std::max(stage.y1 - stage.y0, 1.0);
  const double stageW = std::max(stage.x1 - stage.x0, 1.0);
  const double unit = kit.lineWidth > 0 ? kit.lineWidth : 0.0011 * stageH;
  const double t = (kit.lineWidth > 0 ? 6.5 * kit.lineWidth : 0.014 * stageH) * kit.marksSize;
  const double u = context.drawScale > 0 ? placement.scaleFactor() / context.drawScale : 1;
  const double v = std::max(u * context.lineScale, 1e-9);
  // Rounds to quarter powers of two: t / v = 5 has 4 * log2 of about 9.29, which becomes 9 and
  // gives a size of about 4.76.
  const double size = std::pow(2.0, std::round(4 * std::log2(std::max(t / v, 1e-9))) / 4);

  const Affine inverse = placement.inverse();
  // Brought into the part's own space, so that the light keeps its direction on the film when the
  // part is turned.
  const double lightAngle = roundedDegrees(localDirection(inverse, kit.shadingLight * std::numbers::pi / 180)) * std::numbers::pi / 180;
  const V2 light{std::cos(lightAngle), std::sin(lightAngle)};
  const double hatchAngle = roundedDegrees(localDirection(inverse, kit.shadingAngle * std::numbers::pi / 180));
  // Seeding by name keeps the marks in place from frame to frame.
  const std::uint32_t seed = paintHash(part.name);

  RGBA base = fill.color;
  if (fill.paint == kPaintRadial) {
    const RGBA& o = fill.color2;
    // A radial fill has no single colour, so the marks are based on the mean of its two.
    base = {0.5f * (base.r + o.r), 0.5f * (base.g + o.g), 0.5f * (base.b + o.b), 0.5f * (base.a + o.a)};
  }
  const double s = std::max(fill.xf.scaleFactor(), 1e-9);
  std::vector<DrawOp>& ops = context.list.ops;

  if (!kind.empty()) {
    const TextureMarks marks = cachedTextureFill(*part.path, kind, size, density, seed, light, hatchAngle);
    RGBA color = markColor(base, kit, 0.3);
    if (kind == "moss") {
      // Moss takes its colour from the moss role, or else the leaf role, 40% of the way to the
      // darker tone. With neither, the colour made from the fill stays.
      auto it = kit.roles.find("moss");
      if (it == kit.roles.end()) it = kit.roles.find("leaf");
      if (it != kit.roles.end()) {
        const RGBA &body = it->second.base, &shade = it->second.darker;
        color = {body.r + 0.4f * (shade.r - body.r), body.g + 0.4f * (shade.g - body.g),
                 body.b + 0.4f * (shade.b - body.b), body.a + 0.4f * (shade.a - body.a)};
      }
    }
    double alpha = kind == "stipple" || kind == "stone" ? 0.7 : kind == "moss" ? 0.85 : 0.8;
    const double widthFactor = kind == "grain" || kind == "brick" ? 0.42 : 0.5;
    emitMarkOps(ops, marks.lines, true, color, alpha, widthFactor * unit, fill, s);
    RGBA dotColor = color;
    // Changed only after the lines are emitted, so just the rivets' dots become stronger and
    // darker.
    if (kind == "rivets") {
      alpha = 0.95;
      dotColor = markColor(base, kit, 0.45);
    }
    emitMarkOps(ops, marks.dots, false, dotColor, alpha, 0, fill, s);
  }

  if (shading) {
    // Small parts only: large backdrops stay clean, tiny ones would turn to mush.
    const PathBounds box = part.path->bounds(placement);
    const double w = box.maxX - box.minX, h = box.maxY - box.minY;
    // On a 1920 by 1080 stage with no kit line width and marksSize 1, t is 15.12: the shorter side
    // must exceed about 33, the height must stay below 594 and the width below 1056.
    if (std::min(w, h) > 2.2 * t && std::max(h / stageH, w / stageW) < 0.55) {
      const TextureMarks marks =
          cachedTextureFill(*part.path, "hatch", size, b * kit.hatch, seed + 7u, light, hatchAngle);
      emitMarkOps(ops, marks.lines, true, markColor(base, kit, 0.55), 0.55, 0.38 * unit, fill, s);
    }
  }
}

}  // namespace sl
