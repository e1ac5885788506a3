// Props held in a figure's hand, and who leads whom; see holding.h.
#include <cmath>
#include <string>

#include "film/document/film_small.h"
#include "film/document/world.h"
#include "film/frames/figure_hooks.h"
#include "film/frames/frame_hooks.h"
#include "film/frames/holding.h"
#include "film/frames/layer_transform.h"
#include "film/frames/leader_hook.h"
#include "motion_guards.h"
#include "film_lookups.h"

namespace sl {

namespace {

// A hand holding a hand holding a hand is as deep as a grip goes.
constexpr int kMaxGripDepth = 2;
// A "give" lasts this long unless it says otherwise, and hands over here.
constexpr double kGiveSeconds = 1.2;
constexpr double kGiveHandOver = 0.55;

using frame_helpers::validLayer;

int layerByReference(const World& film, const std::string& reference) {
  const auto found = film.layerIndex.find(refHead(reference));
  return found == film.layerIndex.end() ? -1 : found->second;
}

}  // namespace

MotionGuards& motionGuards() {
  thread_local MotionGuards guards;
  return guards;
}

int holdingAt(const World& film, int prop, double t, std::string* side) {
  // A char, not a string, is kept: g++ 12 warns falsely on string literals assigned here.
  char hand = 'R';
  if (side) side->assign(1, hand);
  if (!validLayer(film, prop)) return -1;
  const std::string& id = film.layers[std::size_t(prop)].id;
  int holder = -1;
  for (const Action& a : film.actions) {
    if (a.start > t) break;
    const std::string& v = a.verb;
    if ((v == "hold" || v == "carry" || v == "use") && !a.with.empty() && refHead(a.with) == id) {
      const int who = layerByReference(film, a.target);
      if (who < 0) continue;
      holder = who;
      hand = a.side == "L" ? 'L' : 'R';
      // "use" keeps the prop; a hold or carry "for" a while lets go after it.
      if (v != "use" && a.forSeconds > 0 && t > a.start + a.forSeconds) holder = -1;
    } else if (v == "give" && !a.with.empty() && refHead(a.with) == id) {
      const double d = a.forSeconds > 0 ? a.forSeconds : kGiveSeconds;
      const bool handedOver = t >= a.start + kGiveHandOver * d;
      const int who = layerByReference(film, handedOver ? a.toText : a.target);
      if (who < 0) continue;
      holder = who;
      hand = handedOver ? 'L' : 'R';
    }
  }
  if (side) side->assign(1, hand);
  return holder;
}

int holderOf(const World& film, int layer, double t) {
  const int holder = holdingAt(film, layer, t, nullptr);
  return holder == layer ? -1 : holder;
}

bool gripTransformAt(const World& film, int layer, double t, Affine& out) {
  MotionGuards& guards = motionGuards();
  if (guards.gripDepth > kMaxGripDepth) return false;
  std::string side;
  const int holder = holdingAt(film, layer, t, &side);
  if (holder < 0 || holder == layer) return false;
  Affine hand;
  V2 h;
  {
    const ScopedValue<int> deeper(guards.gripDepth, guards.gripDepth + 1);
    if (!drawnHandPoint(film, holder, t, side, hand, h)) return false;
  }
  const Layer& prop = film.layers[std::size_t(layer)];
  const auto drawing = film.drawings.find(prop.draw);
  V2 g;
  bool port = false;
  if (drawing != film.drawings.end()) {
    const auto grip = drawing->second.ports.find("grip");
    if (grip != drawing->second.ports.end()) {
      g = grip->second;
      port = true;
    }
  }
  if (!port) {
    const LocalBox b = layerBounds(film, prop, nullptr);
    g = {b.x0 + b.w / 2, b.y0 + b.h / 2};
  }
  const double m = layerSizeScale(film, prop, nullptr);
  const bool rigged = drawing != film.drawings.end() && !drawing->second.rig.empty();
  if (rigged) {
    // A held figure stays upright whatever the hand does.
    out = Affine::translation(h.x, h.y) * Affine::scaling(prop.flip ? -m : m, m) * Affine::translation(-g.x, -g.y);
    return true;
  }
  const bool mirrored = hand.a * hand.d - hand.b * hand.c < 0;
  const double angle = (mirrored ? std::atan2(-hand.b, -hand.a) : std::atan2(hand.b, hand.a)) * 180.0 / M_PI;
  const double sx = mirrored == prop.flip ? m : -m;
  out = Affine::translation(h.x, h.y) * Affine::rotation(angle + prop.turn) * Affine::scaling(sx, m) *
        Affine::translation(-g.x, -g.y);
  return true;
}

int leaderOf(const World& film, int layer, double t) {
  if (!validLayer(film, layer)) return -1;
  const std::string& id = film.layers[std::size_t(layer)].id;
  for (const Action& a : film.actions) {
    if (a.start > t) break;
    if (a.verb != "lead" || a.with.empty() || refHead(a.with) != id) continue;
    const int leader = layerByReference(film, a.target);
    if (leader >= 0) return leader;
  }
  return -1;
}

}  // namespace sl
