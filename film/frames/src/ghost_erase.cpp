// Traces a hand-drawn layer leaves on the page: a faded copy where it stood
// before it first moved, and the rubbed-out look of an erase with its smear.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "film/document/world.h"
#include "film/frames/draw_list.h"
#include "film/frames/hand_pose.h"
#include "film/frames/layer_paint_hooks.h"
#include "film/frames/layer_painter.h"
#include "film/frames/layer_transform.h"
#include "paint_shapes.h"

namespace sl {
namespace {

bool movesLayer(const std::string& verb) {
  return verb == "travel" || verb == "walk" || verb == "run" || verb == "orbit" || verb == "carry" || verb == "hop";
}

using frame_helpers::polygon;

// Copies of the layer's ops at its place before its first move, inserted in
// front of them; returns how many.
std::size_t insertGhost(const PaintContext& context, int layer, std::size_t firstOp, const Affine& present, double g) {
  const World& film = context.world;
  const Layer& l = film.layers[std::size_t(layer)];
  const double t = context.time;
  const Action* move = nullptr;
  for (const Action& a : film.actions)
    if (movesLayer(a.verb) && (a.target == l.id || a.by == l.id)) {
      move = &a;
      break;
    }
  if (!move || move->start < 0 || !(t > move->start)) return 0;
  // Takes ops from the layer's present place to the one 1 ms before the move: undo the present
  // transform, then apply the old one. A layer now at x 250 that stood at 100 gets a shift of
  // -150.
  const Affine back = layerTransformAt(film, layer, move->start - 0.001, true, nullptr) * present.inverse();
  // The ghost fades in over 0.4 s: 0.1 s after the start with g = 0.5, c is 0.125.
  const double c = std::min((t - move->start) / 0.4, 1.0) * g;
  std::vector<DrawOp>& ops = context.list.ops;
  std::vector<DrawOp> copies;
  for (std::size_t k = firstOp; k < ops.size(); ++k) {
    DrawOp op = ops[k];
    op.xf = back * op.xf;
    // A clip has its own transform and must make the same trip, or the copy would be cut in the
    // wrong place.
    if (op.clipPath) op.clipXf = back * op.clipXf;
    op.opacity *= c;
    op.staticGroup = 0;
    if (op.opacity > 0.003) copies.push_back(std::move(op));
  }
  ops.insert(ops.begin() + long(firstOp), copies.begin(), copies.end());
  return copies.size();
}

void erase(const PaintContext& context, int layer, std::size_t firstOp, const EraseState& s, double g) {
  const World& film = context.world;
  std::vector<DrawOp>& ops = context.list.ops;
  const double h = s.y1 - s.y0;
  double m = s.x1;
  if (s.progress >= 1) {
    for (std::size_t k = firstOp; k < ops.size(); ++k) ops[k].opacity *= g;
  } else {
    // The edge runs from left to right and swings back and forth six times on the way. For a box
    // 400 wide and 100 high, progress 0.125 gives 50 + 12 = 62 from the left.
    m = s.x0 + (s.x1 - s.x0) * s.progress - 0.12 * h * std::sin(12 * std::numbers::pi * s.progress);
    const double slant = 0.15 * h;
    const auto erased = polygon({{s.x0 - 10, s.y0 - 10}, {m + slant, s.y0 - 10}, {m - slant, s.y1 + 10},
                                 {s.x0 - 10, s.y1 + 10}});
    const auto remaining = polygon({{m + slant, s.y0 - 10}, {s.x1 + 10, s.y0 - 10}, {s.x1 + 10, s.y1 + 10},
                                    {m - slant, s.y1 + 10}});
    std::vector<DrawOp> rebuilt;
    rebuilt.reserve((ops.size() - firstOp) * 2);
    for (std::size_t k = firstOp; k < ops.size(); ++k) {
      DrawOp op = ops[k];
      op.staticGroup = 0;
      // An op holds one clip, so one that has its own cannot be split; it fades whole once the
      // edge passes its middle.
      if (op.clipPath || !op.path) {
        if (op.path) {
          const PathBounds b = op.path->bounds(op.xf);
          if (m > (b.minX + b.maxX) / 2) op.opacity *= g;
        }
        rebuilt.push_back(std::move(op));
        continue;
      }
      DrawOp gone = op;
      gone.clipPath = erased;
      gone.clipXf = Affine{};
      gone.clipEvenOdd = false;
      gone.opacity *= g;
      op.clipPath = remaining;
      op.clipXf = Affine{};
      op.clipEvenOdd = false;
      rebuilt.push_back(std::move(gone));
      rebuilt.push_back(std::move(op));
    }
    ops.erase(ops.begin() + long(firstOp), ops.end());
    ops.insert(ops.end(), rebuilt.begin(), rebuilt.end());
  }
  // Early in the erase the swing can put the edge left of the box; then there is nothing to smear.
  if (!(s.x0 < m)) return;
  DrawOp smear;
  auto rect = std::make_shared<Path>();
  // The smear starts 4 % of the width in and stops 2 % short of the edge, but is at least 1 wide.
  rect->addRect(s.x0 + 0.04 * (s.x1 - s.x0), s.y0 + 0.12 * h, std::max(m - s.x0 - 0.06 * (s.x1 - s.x0), 1.0), 0.76 * h);
  smear.path = rect;
  smear.feather = 26;
  smear.tag = layer;
  if (film.kit.drawing.surface == "chalkboard") {
    const RGBA bg = film.kit.backgroundTop;
    // Lightened 40 % of the way to white: 0.2 becomes 0.52.
    smear.color = {bg.r + 0.4f * (1 - bg.r), bg.g + 0.4f * (1 - bg.g), bg.b + 0.4f * (1 - bg.b),
                   bg.a + 0.4f * (1 - bg.a)};
    smear.opacity = 0.16;
  } else {
    smear.color = film.kit.lineColor;
    smear.opacity = 0.05;
  }
  // Goes in front of the layer's ops, so it is painted beneath them, and after any ghost copies.
  ops.insert(ops.begin() + long(firstOp), smear);
}

}  // namespace

// Call this right after the layer's ops are added: everything from firstOp to the end of the list
// is taken as the layer's.
void drawGhostAndErase(const PaintContext& context, int layer, std::size_t firstOp, const Affine& layerTransform) {
  const World& film = context.world;
  if (layer < 0 || std::size_t(layer) >= film.layers.size() || context.list.ops.size() <= firstOp) return;
  const Layer& l = film.layers[std::size_t(layer)];
  const double g = std::clamp(film.kit.drawing.ghost, 0.0, 1.0);
  // Stepping past the ghost copies keeps the erase from fading or cutting them.
  if (l.drawOn && l.drawOn->ghost) firstOp += insertGhost(context, layer, firstOp, layerTransform, g);
  const EraseState s = eraseAt(film, layer, context.time);
  if (s.active) erase(context, layer, firstOp, s, g);
}

}  // namespace sl
