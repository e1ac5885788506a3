/*
 * Turns a layer's appear, leave and pulse amounts into one transform and an opacity, scaling about
 * the middle of the layer's bounds. The named entry motion is worked out first, then the leave and
 * the pulse multiply into the same numbers, so all three can overlap in one frame. The opacity is
 * multiplied in place and must hold a value before the call, while progress is overwritten and
 * drops below 1 only for entries that draw or type.
 */
#include "film/frames/appear_effect.h"

#include <algorithm>

#include "deduv/maths.h"
#include "film/document/world.h"
#include "film/frames/layer_state.h"
#include "film/frames/layer_transform.h"

namespace sl {

namespace {

// How far below its rest a risen layer starts, and how far above a dropped one.
constexpr double kRise = 50;
constexpr double kDrop = 160;
constexpr double kDropBack = 1.2;
// A pulse at its height draws the layer this much bigger.
constexpr double kPulse = 0.08;

}  // namespace

double easeOutBack(double x, double k) {
  const double c = std::clamp(x, 0.0, 1.0) - 1.0;
  return c * c * c * (k + 1) + 1 + c * c * k;
}

Affine appearEffect(const World& film, int layer, const LayerState& state, const Affine& world, double& opacity,
                    double& progress) {
  progress = 1;
  if (layer < 0 || std::size_t(layer) >= film.layers.size()) return world;
  const Layer& l = film.layers[std::size_t(layer)];
  const LocalBox box = layerBounds(film, l, &state);
  const V2 c = world.apply({box.x0 + box.w / 2, box.y0 + box.h / 2});

  double s = 1, sx = 1, dy = 0;
  const double p = state.appear;
  const double P = clamp01(p);
  if (p < 1 && l.component != "burst") {
    const std::string& how = state.appearHow;
    if (how == "pop") {
      // Same cubic as easeOutBack, with the kit's overshoot setting the swing: o = 1.68 at P = 0.5
      // gives s = 1.085, already past full size, before it settles on 1.
      const double o = 14 * std::max(film.kit.overshoot, 0.0);
      const double u = P - 1;
      s = u * u * u * (o + 1) + 1 + u * u * o;
      opacity *= clamp01(4 * p);
    } else if (how == "grow") {
      s = easeOutCubic(P);
    } else if (how == "fade") {
      opacity *= P;
    } else if (how == "rise") {
      dy = kRise * (1 - P) * (1 - P) * (1 - P);
      opacity *= easeOutCubic(P);
    } else if (how == "drop") {
      // The ease passes 1 before it ends, so the layer dips below its rest: at p = 0.5 it is 1.025
      // and dy is +4.
      dy = -kDrop * (1 - easeOutBack(p, kDropBack));
      opacity *= clamp01(3 * p);
    } else if (how == "wipe") {
      sx = easeOutCubic(P);
    } else if (how == "draw" || how == "type") {
      progress = P;
    }
  }
  if (state.leave > 0) {
    if (state.leaveHow == "shrink")
      s *= 1 - deduv::easeInOutCubic(state.leave);
    else
      opacity *= 1 - state.leave;
  }
  if (state.pulse > 0) s *= 1 + kPulse * state.pulse;
  return Affine::translation(c.x, c.y + dy) * Affine::scaling(sx * s, s) * Affine::translation(-c.x, -c.y) * world;
}

}  // namespace sl
