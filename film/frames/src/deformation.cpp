// A layer's deformation at a time: eased stretches, bends and folds, ringing
// squashes, wobbles, squeezes, flexes and hops, the anticipation and settle
// of cartoon squash and stretch, stretch along fast motion and the squeeze of
// a pipe; see deformation.h and layer_paint_hooks.h.
#include "film/frames/deformation.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "deduv/maths.h"
#include "film/document/film_small.h"
#include "film/document/world.h"
#include "film/frames/appear_effect.h"
#include "film/frames/layer_paint_hooks.h"
#include "film/frames/layer_state.h"
#include "film/frames/layer_transform.h"
#include "film/frames/live_pipe.h"
#include "film_lookups.h"

namespace sl {

namespace {

// Actions this far ahead are looked at (a move's anticipation starts early).
constexpr double kLookAhead = 0.2;

using frame_helpers::forOr;
// A negative amount means none was given; zero is kept as a real amount.
double amountOr(const Action& a, double fallback) { return a.amount >= 0 ? a.amount : fallback; }

double degrees(V2 v) { return std::atan2(v.y, v.x) * 180.0 / std::numbers::pi; }

// A value eased towards the latest target; a new target starts from wherever
// the previous ease had got to when it begins.
struct Chain {
  bool ran = false;
  double cur = 0, target = 0, start = 0, duration = 1;
  double at(double t) const { return ran ? cur + deduv::easeInOutCubic((t - start) / duration) * (target - cur) : target; }
  // The current value is sampled first, because at() reads the old target, start and duration. A
  // chain going from 1 to 3 that is retargeted halfway starts its new ease from 2. Calls must come
  // in order of start time.
  void to(double value, double s, double d) {
    cur = at(s);
    ran = true;
    target = value;
    start = s;
    duration = d;
  }
};

// An appear counts when its style, named or taken from the kit, is pop, or when the action itself
// names drop; drop as the kit's default does not count.
bool squashesOnMove(const World& film, const Action& a) {
  const std::string& v = a.verb;
  if (v == "move" || v == "travel" || v == "drop" || (v == "carry" && !a.by.empty())) return true;
  if (v != "appear") return false;
  const std::string& style = a.how.empty() ? film.kit.appear : a.how;
  return style == "pop" || a.how == "drop";
}

}  // namespace

// Turns the axis onto x, scales, and turns back. The angle is in degrees; at 90, sx acts along the
// film's y axis.
Affine scaleAlongAngle(double angle, double sx, double sy) {
  return Affine::rotation(angle) * Affine::scaling(sx, sy) * Affine::rotation(-angle);
}

// Walks the film's actions once, collecting lasting stretches, bends and folds in chains and
// passing squashes in m, then joins them and adds motion stretch and pipe squeeze. The result is
// linear about the layer's centre, with bend and fold kept apart for the warp.
Deformation deformLayer(const World& film, int layer, double t) {
  Deformation out;
  if (layer < 0 || std::size_t(layer) >= film.layers.size()) return out;
  if (std::size_t(layer) >= film.layerMarks.size() || !(film.layerMarks[std::size_t(layer)] & 1)) return out;
  const Layer& l = film.layers[std::size_t(layer)];
  // A squash of 1 forces the cartoon behaviour, -1 leaves it to characters under a kit that
  // squashes, and other values turn it off.
  const bool squashy = l.squash == 1 || (l.squash == -1 && l.character && film.kit.squash > 0);
  // A layer that forces it gets at least 0.6, even when the kit's own squash is 0.2 or zero.
  const double q = l.squash == 1 ? std::max(film.kit.squash, 0.6) : film.kit.squash;
  const double turn = l.turn;

  Affine m;
  // Each new scaling goes on the left, so it acts along film axes on the result of the earlier
  // ones.
  const auto apply = [&m](double angle, double sx, double sy) { m = scaleAlongAngle(angle, sx, sy) * m; };
  Chain sx, sy, bend, fold;
  sx.target = sy.target = 1;

  for (const Action& a : film.actions) {
    // Stopping here relies on the actions being sorted by start. The margin has to stay above the
    // 0.16 seconds of anticipation below, or that squash would be cut short.
    if (a.start > t + kLookAhead) break;
    if (refHead(a.target) != l.id) continue;
    const double s = a.start;
    const double e = t - s;
    const std::string& v = a.verb;
    if (e >= 0) {
      if (v == "stretch" && a.hasPoint) {
        const double d = forOr(a, 0.4);
        sx.to(a.pointX, s, d);
        sy.to(a.pointY, s, d);
      } else if (v == "bend") {
        bend.to(a.toIsNumber ? a.toNumber : 0.5, s, forOr(a, 0.4));
      } else if (v == "fold") {
        fold.to(a.toIsNumber ? std::clamp(a.toNumber, 0.0, 1.0) : 1.0, s, forOr(a, 0.35));
      } else if (v == "squash") {
        // Rises to full over the first 0.3 of the duration, then rings and decays. At the peak the
        // default amount gives scales of 1.224 and 0.72; by the cut at 1.6 the ring is below a
        // thousandth.
        const double u = e / forOr(a, 0.4), k = amountOr(a, 0.28);
        if (u < 1.6) {
          const double ring = u < 0.3 ? std::sin(u / 0.3 * std::numbers::pi / 2)
                                      : std::cos((u - 0.3) * 2 * std::numbers::pi * 1.7) * std::exp(-5.5 * (u - 0.3));
          apply(turn, 1 + 0.8 * k * ring, 1 - k * ring);
        }
      } else if (v == "wobble") {
        const double d = forOr(a, 0.9), k = amountOr(a, 0.16);
        if (e < d) {
          const double w = std::exp(-3.2 * e / d) * k * std::sin(2 * e * std::numbers::pi * 3.4);
          apply(turn, 1 + w, 1 - w);
        }
      } else if (v == "squeeze") {
        // Both axes shrink together here, unlike a squash: 0.86 and 0.888 at the default peak.
        const double u = e / forOr(a, 0.32), k = amountOr(a, 0.14);
        if (u < 2.2) {
          const double o = u < 0.35 ? std::sin(u / 0.35 * std::numbers::pi / 2)
                                    : std::cos((u - 0.35) * 2 * std::numbers::pi * 1.3) * std::exp(-4.2 * (u - 0.35));
          apply(turn, 1 - k * o, 1 - 0.8 * k * o);
        }
      } else if (v == "flex") {
        // Rises in 0.22 seconds, holds with a faint tremor until d, then lets go over 0.4 seconds
        // more, so the action outlasts its own duration.
        const double d = forOr(a, 1), k = amountOr(a, 0.16);
        if (e < d + 0.4) {
          double o = 0;
          if (e < 0.22)
            o = easeOutBack(e / 0.22, 2.2);
          else if (e < d)
            o = 1 + 0.06 * std::sin((e - 0.22) * 2 * std::numbers::pi * 3) * std::exp(-6 * (e - 0.22));
          else
            o = 1 - deduv::easeInOutCubic((e - d) / 0.4);
          apply(turn, 1 - 0.25 * k * o, 1 + k * o);
        }
      } else if (v == "hop") {
        // Along the film's axes, not the layer's turn.
        const double period = forOr(a, 0.42), g = std::max(q, 0.5);
        // Each hop stretches the layer most at take-off and landing and not at all in mid-air,
        // then rings for half a second from its landing. That ring can run into the next hop, and
        // the two scalings then multiply.
        for (int j = 0; j < std::max(a.count, 1); ++j) {
          const double n = e - (j + 1) * period;
          if (n >= 0 && n < 0.5) {
            const double w = std::cos(n * 2 * std::numbers::pi * 2.8) * std::exp(-9 * n) * 0.22 * g;
            apply(0, 1 + w, 1 - w);
          }
          const double air = e - j * period;
          if (air >= 0 && air < period) {
            const double o = std::fabs(std::cos(air / period * std::numbers::pi)) * 0.12 * g;
            apply(0, 1 - 0.6 * o, 1 + o);
          }
        }
      }
    }
    if (!squashy || !squashesOnMove(film, a)) continue;
    const double span = v == "appear" ? (a.forSeconds > 0 ? a.forSeconds : film.kit.appearSeconds)
                                      : forOr(a, v == "move" ? 1 : v == "travel" ? 2 : 0.6);
    if (span < 0) continue;
    // Grows from nothing at 0.16 seconds before the start to 0.1 * q at the start. The direction
    // comes from sampling the path ahead, and a move that goes nowhere gets no squash.
    if (v == "move" && e > -0.16 && e < 0) {
      // Anticipation: a squash along the coming path just before a move.
      const V2 c0 = layerCenterAt(film, layer, s);
      const V2 c1 = layerCenterAt(film, layer, s + std::min(0.12, span));
      const V2 dir{c1.x - c0.x, c1.y - c0.y};
      if (std::hypot(dir.x, dir.y) > 0.001) {
        const double k = std::sin((e + 0.16) / 0.16 * std::numbers::pi / 2) * 0.1 * q;
        apply(degrees(dir), 1 - k, 1 + k);
      }
    }
    const double e2 = e - span;
    if (e2 >= 0 && e2 < 0.6) {
      // Settle: a damped ring after the landing.
      double axis = 90, strength = 1;
      bool ring = true;
      // An appear has no path, so it rings upright at full strength. Others take axis and strength
      // from their last 0.12 seconds: for a size of 200, covering 20 units there gives 20 / 50 =
      // 0.4.
      if (v != "appear") {
        const V2 c0 = layerCenterAt(film, layer, s + span - 0.12);
        const V2 c1 = layerCenterAt(film, layer, s + span);
        const V2 dir{c1.x - c0.x, c1.y - c0.y};
        const double dist = std::hypot(dir.x, dir.y);
        ring = dist > 0.001;
        axis = degrees(dir);
        strength = std::min(dist / std::max(0.25 * l.size, 1.0), 1.0);
      }
      if (ring) {
        const double k = std::exp(-7.5 * e2) * 0.2 * q * strength * std::cos(2 * e2 * std::numbers::pi * 2.6);
        apply(axis, 1 - k, 1 + k);
      }
    }
  }

  // The lasting stretch acts first, along the layer's own turn, and the passing squashes act on
  // its result.
  out.linear = m * scaleAlongAngle(turn, sx.at(t), sy.at(t));
  out.bend = bend.at(t);
  out.fold = fold.at(t);
  out.angle = turn;

  // Stretched along fast motion, its area kept.
  bool moving = false;
  double motionAngle = 0;
  if (squashy || out.fold > 0 || l.character) {
    const V2 now = layerCenterAt(film, layer, t);
    const V2 before = layerCenterAt(film, layer, t - 1.0 / 30);
    const V2 dir{now.x - before.x, now.y - before.y};
    const double speed = std::hypot(dir.x, dir.y) * 30;
    if (speed > 1) {
      moving = true;
      motionAngle = degrees(dir);
      if (squashy) {
        // A speed of 3.2 sizes a second gives a stretch of 0.16 * q, growing with the square of
        // the speed up to 0.32 * q. Dividing the other axis by 1 + k keeps the area.
        const double rel = speed / std::max(3.2 * l.size, 1.0);
        const double k = std::min(0.16 * rel * rel, 0.32) * q;
        if (k > 0.004) out.linear = scaleAlongAngle(motionAngle, 1 + k, 1 / (1 + k)) * out.linear;
      }
    }
  }

  double squeeze = 0, direction = 0;
  // A pipe takes over fold and angle only when it squeezes harder than the fold already there;
  // otherwise a folded layer in motion folds along its path.
  if (pipeSqueezeAt(film, layer, t, squeeze, direction) && squeeze > out.fold) {
    out.fold = squeeze;
    out.angle = direction;
  } else if (out.fold > 0 && moving) {
    out.angle = motionAngle;
  }

  const Affine& a = out.linear;
  // The warp places this about the layer's centre itself, so a shift left in here would be added
  // on top.
  out.linear.e = out.linear.f = 0;
  // The bend and fold limits match those in warpLayerOps. The angle is not tested, since alone it
  // changes nothing.
  out.active = std::fabs(out.bend) > 0.001 || out.fold > 0.001 || std::fabs(a.a - 1) > 0.0001 ||
               std::fabs(a.d - 1) > 0.0001 || std::fabs(a.b) > 0.0001 || std::fabs(a.c) > 0.0001;
  return out;
}

}  // namespace sl
