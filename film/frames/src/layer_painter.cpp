// The layer painter: the steps every layer shares around its content; see
// layer_painter.h. Content dispatch lives in layer_painter_content.cpp.
#include "film/frames/layer_painter.h"

#include "film/frames/frame_builder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "film/document/world.h"
#include "film/frames/frame_builder.h"
#include "film/frames/layer_paint_hooks.h"
#include "layer_painter_content.h"
#include "film/frames/layer_transform.h"
#include "film/frames/position_expr.h"
#include "paint_hash.h"
#include "film_lookups.h"

namespace sl {

namespace {

// Ends the walk in layerAlpha when parents form a loop; ancestors beyond this many steps do not
// count.
constexpr int kMaxPaintParentSteps = 32;

using frame_helpers::stateOf;

Affine aboutPoint(V2 c, double s) {
  return Affine::translation(c.x, c.y) * Affine::scaling(s, s) * Affine::translation(-c.x, -c.y);
}

// A disc over the layer that shows every op below it magnified about a
// point; the layer's own ops, clipped ops, overlays and pictures are left out.
void drawMagnifier(const LayerPaintInputs& in, int i, const Layer& l, const LayerState& s, const Affine& m,
                   double alpha) {
  const LocalBox b = layerBounds(in.world, l, &s);
  const V2 c = m.apply({b.x0 + b.w / 2, b.y0 + b.h / 2});
  const double r = std::min(b.w, b.h) * 0.42 * m.scaleFactor();
  V2 p{l.magnifyX, l.magnifyY};
  if (!l.magnifyOn.empty()) {
    V2 q;
    if (evalPositionExpr(in.world, l.magnifyOn, in.t, q)) p = q;
  }
  // Past the zoom at which one pixel of the frame fills the lens, a lens
  // shows nothing more; the copies' outlines only grow with it.
  const double across = 2 * r * in.height / std::max(in.list.camera.height, 1e-6);
  // The lens diameter in output pixels: r 50 at height 1080 and camera height 900 gives 120, so
  // zoom stops at 120. A NaN zoom fails the test below and is held at the limit too.
  const double most = std::isfinite(across) ? std::max(across, 1.0) : 1.0;
  double zoom = l.magnifyZoom;
  if (!(zoom <= most)) {
    zoom = most;
    in.list.noteHeld(layerWhere(i, l.id), "magnify.zoom", l.magnifyZoom,
                     "a zoom past one pixel across the lens draws as that zoom");
  }
  // Carries the point p to the lens centre c and enlarges everything around it.
  const Affine g = Affine::translation(c.x, c.y) * Affine::scaling(zoom, zoom) * Affine::translation(-p.x, -p.y);
  auto disc = std::make_shared<Path>();
  disc->addEllipse(c.x, c.y, r, r);
  std::vector<DrawOp>& ops = in.list.ops;
  // Fixed before the disc is added, so the loop copies only what lay below and never its own
  // copies.
  const std::size_t before = ops.size();
  DrawOp d;
  d.path = disc;
  // The background colour hides the unmagnified picture under the lens before the copies go on.
  d.color = in.kit.backgroundTop;
  d.opacity = alpha;
  d.tag = i;
  ops.push_back(d);
  for (std::size_t k = 0; k < before; ++k) {
    const DrawOp& o = ops[k];
    if (o.clipPath || o.paintClass != kPaintContent || o.tag == i || o.paint == kPaintPicture) continue;
    DrawOp copy = o;  // ops may grow below
    copy.xf = g * copy.xf;
    copy.clipPath = disc;
    // The disc is already in stage units, so its clip must not take the zoom that copy.xf carries.
    copy.clipXf = Affine{};
    copy.opacity *= alpha;
    copy.tag = i;
    // A copy brings the bake key of the layer it came from. It is cleared here and not set again,
    // because drawLayer takes firstOp after the lens is drawn.
    copy.staticGroup = 0;
    ops.push_back(std::move(copy));
  }
}

// The extents start inside out and stay so if no op has points, even though shown becomes true;
// readers must allow for that.
void writeLayerBox(DrawList& list, int i, std::size_t firstOp) {
  LayerBox box{1e300, 1e300, -1e300, -1e300, false};
  for (std::size_t k = firstOp; k < list.ops.size(); ++k) {
    const DrawOp& o = list.ops[k];
    box.shown = true;
    if (!o.path || o.path->points.empty()) continue;
    const PathBounds pb = o.path->bounds(o.xf);
    box.minX = std::min(box.minX, pb.minX);
    box.minY = std::min(box.minY, pb.minY);
    box.maxX = std::max(box.maxX, pb.maxX);
    box.maxY = std::max(box.maxY, pb.maxY);
  }
  if (std::size_t(i) < list.layerBoxes.size()) list.layerBoxes[std::size_t(i)] = box;
}

// Ops that may bake together share a key: one for the flat layers, one per
// depth step of 1/64 under parallax. The deduv surface follows the layer as
// it moves, at a place of its own so that neighbours do not show one sheet.
void placeBakeAndDeduv(const LayerPaintInputs& in, const Layer& l, const Affine& parallax, const Affine& layerXf,
                       std::size_t firstOp) {
  // Depth 1 gives 51 x 64 + 1000 = 4264, while 1.01 rounds to 4265 and bakes apart, since parallax
  // moves it differently. The clamp keeps the product well inside 32 bits.
  std::int32_t key = 1;
  // A far depth keeps a key of its own within the integer's range.
  if (in.kit.parallax > 0 && l.depth != 0)
    key = std::int32_t(std::lround((std::clamp(l.depth, -1e6, 1e6) + 50) * 64)) + 1000;
  auto& ops = in.list.ops;
  for (std::size_t k = firstOp; k < ops.size(); ++k)
    if (ops[k].blend == kBlendOver) ops[k].staticGroup = key;
  if (stageTextureSwitch() != 1 || l.screenFixed || in.kit.drawing.on) return;
  const Affine t = parallax * layerXf;
  const double theta = std::atan2(t.b, t.a) * 180.0 / M_PI;
  // Derived from the id, so a layer keeps its place on the texture from frame to frame.
  const std::uint32_t h = paintHash(l.id);
  const double ox = double(h % 1543u) * 1.37, oy = double((h >> 11) % 1361u) * 1.61;
  // Read from the right: takes the layer's origin back to zero, undoes its turn, then shifts by
  // the offset. The layer's scale is not undone.
  const Affine place = Affine::translation(ox, oy) * Affine::rotation(-theta) * Affine::translation(-t.e, -t.f);
  for (std::size_t k = firstOp; k < ops.size(); ++k) {
    ops[k].texAnchored = true;
    ops[k].texXf = place;
  }
}

}  // namespace

double quarterOctaveScale(double f) {
  // NaN passes through this max and, like infinity, comes out as 1.0 on the next line.
  f = std::max(f, 1e-9);
  if (!std::isfinite(f)) return 1.0;
  // Rounds to quarter octaves, so small changes of scale keep one value: 1.05 gives 1, and 1.1
  // gives about 1.19.
  const double n = std::nearbyint(4.0 * std::log2(f));
  return std::max(std::exp2(n / 4.0), 1e-9);
}

double layerAlpha(const PaintContext& context, int layer) {
  const auto& layers = context.world.layers;
  if (layer < 0 || std::size_t(layer) >= layers.size()) return 0;
  const Layer& l = layers[std::size_t(layer)];
  // A layer's own opacity counts but its ancestors' does not: they pass on only their dim. Dim
  // 0.5, opacity 0.8 and a parent's dim 0.5 give 0.2. An invisible ancestor makes the result 0.
  double alpha = stateOf(context, layer).dim * l.opacity;
  int parent = l.parentIndex;
  for (int step = 0; step < kMaxPaintParentSteps && parent >= 0 && std::size_t(parent) < layers.size(); ++step) {
    const LayerState& ps = stateOf(context, parent);
    if (!ps.visible) return 0;
    alpha *= ps.dim;
    parent = layers[std::size_t(parent)].parentIndex;
  }
  return alpha;
}

Affine parallaxTransform(const Kit& kit, const DrawList& list, const Layer& layer) {
  if (!(kit.parallax > 0) || layer.depth == 0) return {};
  // Scaling about the camera centre makes near layers spread and far ones draw in: with parallax
  // 0.05, depth 2 gives 1.1 and depth -2 gives 0.9.
  return aboutPoint(list.camera.center, 1 + kit.parallax * layer.depth);
}

void drawLayer(const LayerPaintInputs& in, int i) {
  const World& film = in.world;
  if (i < 0 || std::size_t(i) >= film.layers.size()) return;
  const Layer& l = film.layers[std::size_t(i)];
  PaintContext& context = in.context;
  const LayerState& s = stateOf(context, i);

  // Gate and opacity.
  if (l.hidden || !s.visible) return;
  double alpha = layerAlpha(context, i);
  if (alpha <= 0.001) return;

  // Transform.
  static const Affine kIdentity;
  const Affine& layerXf = std::size_t(i) < in.transforms.size() ? in.transforms[std::size_t(i)] : kIdentity;
  double progress = 1.0;
  const Affine parallax = parallaxTransform(in.kit, in.list, l);
  Affine m = parallax * appearEffect(context, i, layerXf, alpha, progress);
  // Tested again because appearEffect receives alpha by reference and may have lowered it.
  if (alpha <= 0.001) return;

  // Label scaling.
  if (!l.text.empty()) {
    double scale = 1.0;
    if (!l.signStyle.empty()) {
      // Raises small signs to a text size of 30: size 20 with labelsScale 1 is drawn at 1.5, while
      // size 40 keeps its scale.
      if (l.style == "label" || l.style == "tag") scale = std::max(30.0, l.size) * in.kit.labelsScale / std::max(l.size, 1e-6);
    } else {
      scale = labelScale({in.layout, &in.world, &in.list}, l);
    }
    if (scale != 1.0) {
      const LocalBox b = layerBounds(film, l, &s);
      m = aboutPoint(layerXf.apply({b.w / 2, b.h / 2}), scale) * m;
    }
  }

  // Must run before the layer's content and before firstOp is taken: the lens then lies under that
  // content, and the warp, the layer box and the finishing steps leave it alone.
  if (in.layout != 1 && l.magnifyZoom > 1) drawMagnifier(in, i, l, s, m, alpha);
  if (in.layout != 1 && farTurnReduced(l.turn) != l.turn)
    in.list.noteHeld(layerWhere(i, l.id), "turn", l.turn, "a far turn draws as its angle modulo 360 degrees");

  // The scales the content painters read.
  const std::size_t firstOp = in.list.ops.size();
  // Line scale comes from the layer's transform alone, so that appearing, parallax and label
  // scaling do not alter it; drawScale below includes them all.
  context.lineScale = quarterOctaveScale(layerXf.scaleFactor());
  context.drawScale = std::max(m.scaleFactor(), 1e-9);
  // The context is shared between layers, so this is reset or the previous layer's value would
  // carry over.
  context.figure = false;
  if (!l.draw.empty()) {
    const auto d = film.drawings.find(l.draw);
    context.figure = (d != film.drawings.end() && !d->second.rig.empty()) || l.character;
  }

  // A drawing wins over a component, and a layer with neither goes to the text painter.
  if (!l.draw.empty()) {
    paintDrawingLayer(in, i, m, alpha, progress, firstOp);
  } else if (!l.component.empty()) {
    paintComponentLayer(in, i, m, alpha);
  } else {
    drawTextLayer(in, i, m, alpha);
  }

  const bool added = in.list.ops.size() > firstOp;
  if (added && std::size_t(i) < film.layerMarks.size() && (film.layerMarks[std::size_t(i)] & 1)) {
    const Deformation d = deformLayer(film, i, in.t);
    if (d.active) {
      const LocalBox b = layerBounds(film, l, &s);
      const V2 c = m.apply({b.x0 + b.w / 2, b.y0 + b.h / 2});
      const double k = m.scaleFactor();
      // In a painted frame the tolerance is 0.3 of an output pixel in film units, 0.25 at camera
      // height 900 and 1080 lines, with a floor of 0.05 for close shots.
      const double tolerance =
          in.layout == 1 ? 0.35 : std::max(0.3 * in.list.camera.height / std::max(in.height, 1), 0.05);
      warpLayerOps(in.list.ops, firstOp, d, c, b.w / 2 * k, b.h / 2 * k, tolerance);
    }
  }

  // Written after the warp but before the finishing effects, so that glow, shadow and halo do not
  // widen the layer's box. The layout pass needs no more than this.
  writeLayerBox(in.list, i, firstOp);
  if (in.layout == 1) return;

  applyFinishingEffects(in, i, firstOp, m, alpha);
  applyLineBoil(in, i, firstOp);
  if (in.list.ops.size() > firstOp) placeBakeAndDeduv(in, l, parallax, layerXf, firstOp);
  if (in.kit.drawing.on && in.list.ops.size() > firstOp) drawGhostAndErase(context, i, firstOp, layerXf);
}

}  // namespace sl
