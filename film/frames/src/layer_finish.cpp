// The finishing effects over the ops one layer has just drawn, in order:
// glow, ground shadow, pencil and wash, depth blur, bloom, haze, form shading
// and halo rim. Each sees what the earlier ones inserted; see
// layer_paint_hooks.h.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "film/document/kit.h"
#include "film/document/world.h"
#include "film/frames/frame_hooks.h"
#include "film/frames/layer_paint_hooks.h"
#include "film/frames/layer_painter.h"
#include "film/frames/render_state.h"
#include "film/frames/role_color.h"
#include "film/frames/stage_reach.h"
#include "paint_shapes.h"

namespace sl {

namespace {

// Caps the work for one stippled shadow; past it stippleDots draws larger dots instead of more.
constexpr int kMaxShadowDots = 260;
// Form shading leaves shapes smaller than this (film units) flat.
constexpr double kFormMinSize = 40;

// Starts inside out, so the first path sets all four sides and a box that met no path fails
// wide(). Ops without points still set shown, so shown alone does not mean the extents can be
// used.
struct OpsBox {
  double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
  bool shown = false;
  double width() const { return maxX - minX; }
  double height() const { return maxY - minY; }
  bool wide() const { return maxX > minX; }
};

OpsBox opsBox(const std::vector<DrawOp>& ops, std::size_t firstOp) {
  OpsBox box;
  for (std::size_t k = firstOp; k < ops.size(); ++k) {
    box.shown = true;
    const DrawOp& o = ops[k];
    if (!o.path || o.path->points.empty()) continue;
    const PathBounds b = o.path->bounds(o.xf);
    box.minX = std::min(box.minX, b.minX);
    box.minY = std::min(box.minY, b.minY);
    box.maxX = std::max(box.maxX, b.maxX);
    box.maxY = std::max(box.maxY, b.maxY);
  }
  return box;
}

using frame_helpers::mixColor;
using frame_helpers::ellipse;

// Takes the op by value because inserting may move the whole vector: a reference into ops is dead
// after this call, and a copy has to be made before it.
void insertAt(std::vector<DrawOp>& ops, std::size_t at, DrawOp op) {
  ops.insert(ops.begin() + std::ptrdiff_t(at), std::move(op));
}

// One layer's effects share this state. The box is measured once, before anything is inserted, so
// sizes follow the drawn content and not its glow or shadow. Inserts never go below first, so the
// index stays good and later steps also walk over what earlier ones added.
struct Finish {
  const LayerPaintInputs& in;
  const World& film;
  const Kit& kit;
  const Layer& l;
  int i;
  std::size_t first;
  double alpha;
  double scale;       // output pixels of a 1080-line frame
  double cameraHeight;
  OpsBox box;

  std::vector<DrawOp>& ops() const { return in.list.ops; }
  bool added() const { return ops().size() > first; }
  // Turns film units into output pixels: with a height of 1080 and a camera height of 900, a
  // length of 100 gives 120 pixels.
  double pixels(double filmLength) const { return in.height * filmLength / cameraHeight; }
  // A soft edge wider than this shows nothing more: its ramp already spans
  // the frame. The cells and the bake of a soft shape grow with it.
  double widestBlur() const { return std::max(std::max(in.width, in.height) * 0.5, 1.0); }

  void glow() {
    if (l.glow.empty() || !added() || !box.wide()) return;
    const double rx = 0.62 * box.width(), ry = 0.62 * box.height();
    DrawOp op;
    op.path = ellipse((box.minX + box.maxX) / 2, (box.minY + box.maxY) / 2, rx, ry);
    op.tag = i;
    op.blend = kBlendScreen;
    op.opacity = std::min(alpha, 1.0) * 0.75;
    op.color = l.glow == "light" ? RGBA{1.0f, 0.96f, 0.86f, 1.0f} : resolveRoleColor(film, l.glow, "light", false);
    // The blur follows the shorter radius, so a long thin layer keeps a core. A box of 200 by 100
    // gives radii 124 and 62, and an edge of 34.1 film units before the change to pixels.
    op.feather = std::min(pixels(0.55 * std::min(rx, ry)), widestBlur());
    insertAt(ops(), first, std::move(op));
  }

  // A shadow value of 0 refuses and 1 asks for a shadow whatever the kit says. Other values leave
  // it to the kit and the drawing: the kit must have a ground, and the drawing a rig or the
  // "stands" tag. Text, empty boxes and held things are turned down in each case.
  bool castsShadow() const {
    if (!box.shown || !l.text.empty() || !box.wide()) return false;
    if (l.shadow == 0) return false;
    if (l.shadow != 1) {
      if (kit.ground.empty()) return false;
      const auto d = film.drawings.find(l.draw);
      if (d == film.drawings.end()) return false;
      const auto& tags = d->second.tags;
      if (d->second.rig.empty() && std::find(tags.begin(), tags.end(), "stands") == tags.end()) return false;
    }
    // Things held in a hand cast none.
    return holderOf(film, i, in.t) < 0;
  }

  void groundShadow() {
    if (!castsShadow()) return;
    const double rx = box.width() * 0.46;
    // Height adds a little depth, but the ellipse stays flat: a box 200 wide and 300 high has rx
    // 92, and 24.68 is cut to 0.16 of rx, 14.72. The floor of 1 keeps a low layer's shadow from
    // vanishing.
    const double ry = std::max(1.0, std::min(box.height() * 0.07 + rx * 0.04, rx * 0.16));
    // Shifts the shadow against the horizontal part of the light's direction, by at most 0.18 of
    // rx.
    const double cx = (box.minX + box.maxX) / 2 - std::cos(kit.shadingLight * std::numbers::pi / 180) * rx * 0.18;
    const double cy = box.maxY - ry * 0.3;
    // Without a kit ground only a layer that asks for its shadow gets this far, and it is drawn at
    // half strength.
    const double g = std::max(kit.groundAmount, 0.0) * (kit.ground.empty() ? 0.5 : 1.0) * std::min(alpha, 1.0);
    DrawOp op;
    op.xf = Affine::translation(cx, cy);
    op.tag = i;
    op.color = mixColor(kit.deduv, kit.lineColor, 0.45);
    op.opacity = g * 0.42;
    if (kit.ground == "stipple") {
      // The dots have no paint of their own: they take the plain shadow's
      // colour and its alpha, 0.42 x the strength, which already carries the
      // layer's opacity. Unblurred: the stipple is the softness.
      op.path = stippleDots(rx, ry);
    } else {
      op.path = ellipse(0, 0, rx, ry);
      op.feather = std::min(pixels(ry * 0.7), widestBlur());
    }
    // Goes in at first, after the glow did, so the shadow lies beneath the glow as well as the
    // layer.
    insertAt(ops(), first, std::move(op));
  }

  std::shared_ptr<const Path> stippleDots(double rx, double ry) const {
    const StageBox stage = drawnStageBox(film);
    const double f = kit.lineWidth > 0 ? kit.lineWidth : 0.0011 * (stage.y1 - stage.y0);
    // One dot for each square cell of side 2.2 f in the ellipse. With rx 92, ry 14.72 and f 1 that
    // is about 879, cut to 260; s then becomes 1.84 and the radii run from about 0.59 to 0.99,
    // making up for part of the lost cover.
    const double e = rx * std::numbers::pi * ry / ((2.2 * f) * (2.2 * f));
    const int n = int(std::min(std::floor(std::max(e, 0.0)), double(kMaxShadowDots)));
    const double s = std::max(std::sqrt(e / std::max(n, 1)), 1.0);
    // Seeding from the layer's id gives the same random sequence on each frame, so the dots do not
    // flicker. The cast through signed char keeps ids with bytes above 127 the same on platforms
    // where plain char is unsigned.
    std::uint32_t h = 977;
    for (const char c : l.id) h = (h ^ std::uint32_t(std::int32_t(static_cast<signed char>(c)))) * 16777619u;
    const auto step = [&h] {
      h = h * 1664525u + 1013904223u;
      // The top 24 bits over 2^24 give a value from 0 up to, but not including, 1.
      return double(h >> 8) / 16777216.0;
    };
    auto dots = std::make_shared<Path>();
    for (int k = 0; k < n; ++k) {
      const double u1 = step();
      const double a = step() * 6.2832;
      // The square root spreads the dots evenly over the area; a plain random radius would crowd
      // them at the centre.
      const double r = std::sqrt(u1);
      // Up to r 0.1 no dot is dropped, at 0.6 about half stay, and near the rim about one in ten.
      // The count n is therefore a number of tries, not of dots.
      if (step() > 1.1 - r) continue;  // fewer dots towards the rim
      const double radius = (step() * 0.22 + 0.32) * f * std::min(s, 2.2);
      dots->addEllipse(std::cos(a) * r * rx, std::sin(a) * r * ry, radius, radius);
    }
    return dots;
  }

  // Sets drawing parameters on the ops in place and inserts nothing: outlines take the pencil
  // values, and nearly opaque fills that are not pictures take the wash. Lengths are multiplied by
  // scale so the wobble looks alike at each output size.
  void pencilAndWash() {
    if (!l.text.empty()) return;
    if (!(kit.washAmount > 0 || kit.pencilWobble > 0 || kit.pencilVary > 0 || kit.pencilGrain > 0)) return;
    for (std::size_t k = first; k < ops().size(); ++k) {
      DrawOp& op = ops()[k];
      if (op.glyph || op.blend != kBlendOver || op.paintClass != kPaintContent) continue;
      if (op.stroke) {
        op.pen = float(scale * kit.pencilWobble);
        op.penB = float(kit.pencilVary);
        op.penC = float(kit.pencilGrain);
      } else if (kit.washAmount > 0 && op.paint != kPaintPicture && op.opacity >= 0.88) {
        op.edgeAmount = float(kit.washAmount);
        op.edgeB = float(kit.washPool);
        op.edgeC = float(kit.washGranulation);
        op.edgeWidth = float(scale * kit.washEdge);
        op.edgeD = float(scale * kit.washWobble);
      }
    }
  }

  void depthBlur() {
    if (!l.text.empty() || !added()) return;
    // A negative blur means that depth decides. Depth -2 with blurFar 3 gives 6, depth 2 with
    // blurNear 4 gives 4, and depths from 0 to just under 2 stay sharp. Both ramps stop growing at
    // three steps.
    double b = l.blur;
    if (b < 0) {
      if (l.depth < 0)
        b = std::min(-l.depth, 3.0) * kit.blurFar;
      else if (l.depth >= 2)
        b = std::min(l.depth - 1, 3.0) * kit.blurNear;
      else
        b = 0;
    }
    // The extra blur can only widen the layer's own, never sharpen it.
    if (in.extraBlur && std::size_t(i) < in.extraBlur->size()) b = std::max(b, (*in.extraBlur)[std::size_t(i)]);
    if (!(b > 0.4)) return;
    double pixels = b * scale;
    if (!(pixels <= widestBlur())) {
      pixels = widestBlur();
      // Only a blur set on the layer itself is reported; one that comes from depth is cut without
      // a note.
      if (l.blur > 0 && in.layout != 1)
        in.list.noteHeld(layerWhere(i, l.id), "blur", l.blur, "a blur wider than the frame draws as the widest blur");
    }
    // Takes the wider of the two edges, so a glow or shadow that is already softer keeps its
    // softness.
    for (std::size_t k = first; k < ops().size(); ++k) ops()[k].feather = std::max(ops()[k].feather, pixels);
  }

  void bloom() {
    if (!l.text.empty() || !added() || !(kit.bloom > 0) || !box.wide()) return;
    std::string role = l.role;
    if (std::size_t(i) < in.context.states.size()) {
      const auto& recolor = in.context.states[std::size_t(i)].recolor;
      const auto whole = recolor.find("");
      // A recolour in progress counts as the new role once past its halfway point: one that starts
      // at 2 and lasts 1 switches after 2.5, and bloom may come on or go off there.
      if (whole != recolor.end() && in.t - whole->second.start > whole->second.duration * 0.5) role = whole->second.to;
    }
    const bool blooms =
        l.material == "glow" || std::find(kit.glowRoles.begin(), kit.glowRoles.end(), role) != kit.glowRoles.end();
    if (!blooms) return;
    const double area = box.width() * box.height();
    for (std::size_t k = first; k < ops().size(); ++k) {
      const DrawOp& o = ops()[k];
      if (o.stroke || o.paint == kPaintPicture || o.opacity < 0.6 || !o.path || o.path->points.empty()) continue;
      const PathBounds b = o.path->bounds(o.xf);
      // Passes over details that cover less than 0.3 of the layer's box: for a box of 200 by 100
      // an op needs bounds of at least 6000.
      if ((b.maxX - b.minX) * (b.maxY - b.minY) < 0.3 * area) continue;
      DrawOp copy = o;
      const V2 c{(b.minX + b.maxX) / 2, (b.minY + b.maxY) / 2};
      // Grows the copy by a tenth about the centre of its own bounds. The scaling stands left of
      // o.xf because that centre was measured after the op's transform.
      copy.xf = Affine::translation(c.x, c.y) * Affine::scaling(1.1, 1.1) * Affine::translation(-c.x, -c.y) * o.xf;
      RGBA color = o.color;
      if (o.paint == kPaintRadial) color = mixColor(color, o.color2, 0.3);
      copy.paint = kPaintSolid;
      copy.color = mixColor(color, RGBA{1, 1, 1, 1}, 0.25);
      copy.blend = kBlendScreen;
      copy.feather = (kit.bloom * 26 + 14) * scale;
      copy.opacity = o.opacity * 0.5 * kit.bloom;
      copy.tag = i;
      insertAt(ops(), first, std::move(copy));
      // One bloom copy is enough for a layer; stopping here also means o is not used after the
      // insert.
      return;
    }
  }

  void haze() {
    if (!(kit.haze > 0) || !(l.depth < 0)) return;
    // Haze grows evenly to its full amount at depth -3: depth -1.5 with haze 0.4 gives 0.2. It
    // runs before form shading, which takes its shade from the hazed colour, and leaves
    // screen-blended glow and bloom alone.
    const double f = std::min(-l.depth / 3, 1.0) * kit.haze;
    for (std::size_t k = first; k < ops().size(); ++k) {
      DrawOp& op = ops()[k];
      if (op.paint == kPaintPicture || op.blend != kBlendOver) continue;
      op.color = mixColor(op.color, kit.backgroundTop, f);
      op.color2 = mixColor(op.color2, kit.backgroundTop, f);
    }
  }

  void formShading() {
    if (!(kit.form > 0)) return;
    const double light = kit.shadingLight * std::numbers::pi / 180;
    const V2 dir{-std::cos(light), -std::sin(light)};
    // Walks from the top down: each shade goes in just above its own shape, and that shifts only
    // ops already visited. Going upwards would need the index corrected after each insert.
    for (std::size_t k = ops().size(); k-- > first;) {
      const DrawOp& o = ops()[k];
      if (o.stroke || o.glyph || o.paint != kPaintSolid || o.blend != kBlendOver || o.opacity < 0.85 || !o.path ||
          o.path->points.empty() || o.paintClass != kPaintContent)
        continue;
      const PathBounds b = o.path->bounds();
      // Bounds are taken in the path's own coordinates, as the gradient points are, so the size
      // test needs the scale factor: a shape 30 wide at scale 1.2 is 36 and stays flat.
      const double w = b.maxX - b.minX, h = b.maxY - b.minY, sf = o.xf.scaleFactor();
      if (w * sf < kFormMinSize || h * sf < kFormMinSize) continue;
      DrawOp copy = o;
      const RGBA shade = mixColor(o.color, RGBA{0.36f, 0.22f, 0.13f, o.color.a}, 0.55);
      copy.paint = kPaintLinear;
      copy.color = {shade.r, shade.g, shade.b, 0};
      copy.color2 = {shade.r, shade.g, shade.b, float(kit.form * 0.5)};
      const V2 c{(b.minX + b.maxX) / 2, (b.minY + b.maxY) / 2};
      // Half the box's extent along the shading direction. For a box 100 by 60 and light at 90
      // degrees d is 30: the ramp starts 3 units to one side of the centre and is darkest 30 units
      // to the other.
      const double d = (std::fabs(dir.x) * w + std::fabs(dir.y) * h) / 2;
      copy.gradFrom = {c.x - d * dir.x * 0.1, c.y - d * dir.y * 0.1};
      copy.gradTo = {c.x + d * dir.x, c.y + d * dir.y};
      // The copy must not carry the wash edge too, or it would be drawn twice over the same shape.
      copy.edgeAmount = copy.edgeB = copy.edgeC = 0;
      insertAt(ops(), k + 1, std::move(copy));
    }
  }

  void halo() {
    double e = l.halo;
    // A negative halo falls back to the kit's, and only for layers at depth 1 or nearer; 0 turns
    // it off.
    if (e < 0) e = l.depth >= 1 ? kit.halo : 0;
    if (!(e > 0)) return;
    const double strokeScale = renderState().strokeScale;
    // Rounds the stroke scale to half octaves, so that the rim width moves in steps: 1.3 becomes
    // about 1.41.
    const double q = strokeScale > 0 ? std::exp2(std::nearbyint(2 * std::log2(strokeScale)) / 2) : 1.0;
    // A rim wider than the frame shows no more than one as wide as it.
    const double widest = std::max(in.width, in.height) * cameraHeight / (std::max(in.height, 1) * 2 * q);
    // At 1920 by 1080 with camera height 900 and q 1, the widest e is 800, which makes a stroke of
    // 1600 film units, the frame's full width.
    if (!(e <= widest)) {
      if (l.halo >= 0)
        in.list.noteHeld(layerWhere(i, l.id), "halo", l.halo, "a rim wider than the frame draws as wide as the frame");
      e = widest;
    }
    const RGBA rim = mixColor(kit.deduv, RGBA{1, 1, 1, 1}, 0.4);
    // Collected apart, because inserting during the walk would shift the ops still to be read and
    // break the reference.
    std::vector<DrawOp> rims;
    for (std::size_t k = first; k < ops().size(); ++k) {
      const DrawOp& o = ops()[k];
      // Form shades are linear paint by now, so they get no second rim over their shape's own.
      if (o.stroke || o.glyph || !o.path || o.blend != kBlendOver || o.opacity < 0.9 ||
          o.paintClass != kPaintContent || o.paint != kPaintSolid)
        continue;
      DrawOp copy = o;
      copy.stroke = true;
      // Dividing by the op's own scale gives the same rim on large and small parts of a layer; the
      // floor avoids a division by zero.
      copy.width = 2 * e * q / std::max(o.xf.scaleFactor(), 1e-9);
      copy.dashOn = 0;
      copy.color = rim;
      copy.edgeAmount = 0;
      copy.pen = copy.penB = copy.penC = 0;
      rims.push_back(std::move(copy));
    }
    // Behind the layer, so only their outer half shows.
    ops().insert(ops().begin() + std::ptrdiff_t(first), rims.begin(), rims.end());
  }
};

}  // namespace

void applyFinishingEffects(const LayerPaintInputs& in, int layer, std::size_t firstOp, const Affine&, double alpha) {
  if (in.layout == 1) return;
  const World& film = in.world;
  if (layer < 0 || std::size_t(layer) >= film.layers.size() || firstOp > in.list.ops.size()) return;
  // Finish keeps references to the inputs, so it must not outlive this call. The order of the
  // steps below matters, as each one reads and places ops by what is already there.
  Finish f{in,
           film,
           in.kit,
           film.layers[std::size_t(layer)],
           layer,
           firstOp,
           alpha,
           std::min(in.width, in.height) / 1080.0,
           std::max(in.list.camera.height, 1e-6),
           opsBox(in.list.ops, firstOp)};
  f.glow();
  f.groundShadow();
  f.pencilAndWash();
  f.depthBlur();
  f.bloom();
  // Text gets no further than the glow, since the steps between turn it away themselves; a layer
  // without ops has nothing left to treat.
  if (!f.l.text.empty() || !f.added()) return;
  f.haze();
  f.formShading();
  f.halo();
}

}  // namespace sl
