// Things carried into a carrier's slots and dropped somewhere: a low glide
// into place, then a ride with the carrier; see holding.h.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "deduv/maths.h"
#include "film/document/film_small.h"
#include "film/document/world.h"
#include "film/frames/frame_hooks.h"
#include "film/frames/holding.h"
#include "film/frames/layer_state.h"
#include "film/frames/layer_transform.h"
#include "film/frames/position_expr.h"
#include "motion_guards.h"
#include "frame_math.h"

namespace sl {

namespace {

// Seven carries inside each other are as deep as carrying goes.
constexpr int kMaxCarryDepth = 6;
constexpr double kDropSeconds = 0.7;
constexpr double kCarrySeconds = 0.6;
// The glide rises by this share of its length half way.
constexpr double kArc = 0.12;
// A trailing thing looks this far back at its carrier's motion.
constexpr double kTrailLook = 0.25;

bool isCarryOrDrop(const Action& a) { return (a.verb == "carry" && !a.by.empty()) || a.verb == "drop"; }

int carrierOf(const World& film, const Action& a) {
  auto found = film.layerIndex.find(a.by);
  if (found == film.layerIndex.end()) found = film.layerIndex.find(refHead(a.by));
  return found == film.layerIndex.end() ? -1 : found->second;
}

using frame_helpers::length;

// Where a carried thing goes: its slot, dragged behind a moving carrier when
// it trails.
V2 carryTarget(const World& film, const Action& a, int carrier, double t) {
  const int slot = carrySlotIndex(film, a);
  V2 target = slotPointAt(film, carrier, slot, t, a.where);
  if (!a.trail) return target;
  const V2 c = layerCenterAt(film, carrier, t);
  const V2 before = layerCenterAt(film, carrier, t - kTrailLook);
  const V2 v{c.x - before.x, c.y - before.y};
  const FilmBox box = layerWorldBoxAt(film, carrier, t);
  const double n = box.valid && box.maxX >= box.minX ? std::max(box.maxX - box.minX, box.maxY - box.minY) / 2 : 0;
  const double speed = length(v);
  const double o = clamp01(speed / std::max(n / 4, 1.0));
  if (o > 0 && n > 0) {
    const double reach = n * (0.55 * slot + 1.05) / std::max(speed, 1e-6);
    const V2 behind{c.x - v.x * reach, c.y - v.y * reach};
    target.x += (behind.x - target.x) * o;
    target.y += (behind.y - target.y) * o;
  }
  return target;
}

}  // namespace

bool carryPositionAt(const World& film, int layer, double t, V2& out, int* carrier) {
  if (carrier) *carrier = -1;
  if (layer < 0 || std::size_t(layer) >= film.layers.size()) return false;
  if (std::size_t(layer) >= film.layerMarks.size() || !(film.layerMarks[std::size_t(layer)] & 2)) return false;
  MotionGuards& guards = motionGuards();
  const std::string& id = film.layers[std::size_t(layer)].id;
  const Action* in = nullptr;
  for (const Action& a : film.actions) {
    if (a.start > t || !(a.start < guards.carryCutoff)) break;
    if (a.target == id && isCarryOrDrop(a)) in = &a;
  }
  if (!in || guards.carryDepth > kMaxCarryDepth) return false;
  const Action& a = *in;
  const ScopedValue<int> deeper(guards.carryDepth, guards.carryDepth + 1);

  // Where the glide starts: the layer as it stood when the action began, by
  // the actions that started before it only.
  V2 from;
  {
    const ScopedValue<double> cut(guards.carryCutoff, a.start);
    from = layerCenterAt(film, layer, a.start);
  }

  V2 target = from;
  double e = 0;
  if (a.verb == "drop") {
    e = a.forSeconds > 0 ? a.forSeconds : kDropSeconds;
    if (a.hasPoint) {
      target = {a.pointX, a.pointY};
    } else if (!a.toText.empty()) {
      V2 q;
      if (evalPositionExpr(film, a.toText, t, q)) target = q;
    }
  } else {
    e = a.forSeconds > 0 ? a.forSeconds : kCarrySeconds;
    const int by = carrierOf(film, a);
    if (by >= 0) {
      target = carryTarget(film, a, by, t);
      if (carrier && t >= a.start + e) *carrier = by;
    }
  }

  const double p = clamp01((t - a.start) / e);
  const double k = deduv::easeInOutCubic(p);
  const V2 d{target.x - from.x, target.y - from.y};
  out = {from.x + d.x * k, from.y + d.y * k - length(d) * std::sin(p * std::numbers::pi) * kArc};
  return true;
}

int carrySlotIndex(const World& film, const Action& carry) {
  if (carry.slot >= 0) return carry.slot;
  int before = 0;
  for (const Action& a : film.actions) {
    if (a.index == carry.index) break;
    if (a.verb == "carry" && a.by == carry.by && a.where == carry.where) ++before;
  }
  return before;
}

V2 slotPointAt(const World& film, int carrier, int slot, double t, const std::string& where) {
  if (carrier < 0 || std::size_t(carrier) >= film.layers.size()) return {};
  const Layer& c = film.layers[std::size_t(carrier)];
  const LayerState state = layerStateAt(film, c, t, c.component.empty() ? nullptr : &c.dials);
  const LocalBox b = layerBounds(film, c, &state);
  const Affine m = layerTransformAt(film, carrier, t, true, nullptr);
  if (const auto d = film.drawings.find(c.draw); d != film.drawings.end()) {
    const auto port = d->second.ports.find(std::string("slot").append(std::to_string(slot + 1)));
    if (port != d->second.ports.end()) return m.apply(port->second);
  }
  const int n = std::max(c.slots, 1);
  const int k = ((slot % n) + n) % n;
  const double f = n > 1 ? double(k) / (n - 1) : 0.5;
  const std::string& place = where.empty() ? c.slotsAt : where;
  double u = 0, v = 0;
  if (place == "inside") {
    u = n == 1 ? 0 : (f - 0.5) * 0.7;
    v = 0.3;
  } else if (place == "around") {
    const double a = double(k) / n * 2 * std::numbers::pi - std::numbers::pi / 2;
    u = 1.02 * std::cos(a);
    v = 1.02 * std::sin(a);
  } else if (place == "behind") {
    u = -1.15 - (n - 1) * f / 2;
    v = slot % 2 != 0 ? 0.25 : -0.25;
  } else {
    // Below and above fan out left to right along an arc from 25 to 155 degrees.
    const double a = (130 * f + 25) * std::numbers::pi / 180;
    u = -std::cos(a);
    v = place == "above" ? -std::sin(a) : std::sin(a);
  }
  return m.apply({b.x0 + b.w / 2 + u * b.w / 2, b.y0 + b.h / 2 + v * b.h / 2});
}

}  // namespace sl
