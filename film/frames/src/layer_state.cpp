/*
 * Works out how one layer looks at a given time by replaying the film's actions up to that moment.
 * layerStateAt rounds the time to the kit's steps, folds each action on the layer into ramps and
 * sums, then evaluates these and adds hops, carrying, idle motion and walking, in that order. The
 * actions must be sorted by start, since the replay ends at the layer's first action that starts
 * later. Orbits and travels ask for other layers' placement in turn, so depth counters in the
 * shared render state bound the recursion.
 */
#include "film/frames/layer_state.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <string_view>

#include "deduv/maths.h"
#include "film/document/film_small.h"
#include "film/document/world.h"
#include "film/frames/frame_hooks.h"
#include "film/frames/layer_transform.h"
#include "film/frames/render_state.h"
#include "frame_math.h"
#include "film_lookups.h"

namespace sl {

namespace {

// An indexed dial ("bars[3]", "bars.3") grows its array up to the index, so
// the index is bounded: a film asking for more changes nothing.
constexpr long long kMaxDialIndex = 4095;

using frame_helpers::eased;

// Progress from start over duration; a zero duration jumps from 0 at its
// start to 1 after it.
double progress(double tq, double start, double duration) {
  if (duration <= 0) return tq > start ? 1.0 : 0.0;
  // Not clamped: past the end it goes above 1, and a hop reads the whole part as the number of
  // hops already done.
  return (tq - start) / duration;
}

using frame_helpers::forOr;
using frame_helpers::fract;

// An eased value that runs from one number to another.
struct Ramp {
  bool seen = false;
  double from = 0, to = 0, start = 0, duration = 1;
  double at(double time) const { return from + eased(progress(time, start, duration)) * (to - from); }
};

// A run between two offsets from the layer's own place. at() gives the straight line without the
// arc; layerStateAt adds the lift at the end, for the last run alone.
struct MoveRun {
  bool seen = false;
  double fromX = 0, fromY = 0, toX = 0, toY = 0, start = 0, duration = 1, arc = 0;
  V2 at(double time) const {
    const double e = eased(progress(time, start, duration));
    return {fromX + e * (toX - fromX), fromY + e * (toY - fromY)};
  }
  // Placed at once (orbits and travels); a later move starts from here.
  void place(V2 offset, double when) {
    seen = true;
    fromX = toX = offset.x;
    fromY = toY = offset.y;
    start = when;
    // Both ends are equal, so at() gives this offset whatever the progress.
    duration = 1e-6;
    arc = 0;
  }
};

// A linear run over a fixed 0.4 seconds: from 1 to 0.3 it stands at 0.65 after 0.2 seconds.
struct DimRun {
  bool seen = false;
  double from = 1, target = 1, start = 0;
  double at(double time) const { return from + clamp01((time - start) / 0.4) * (target - from); }
};

// The latest numeric "set" of one dial, held back until the replay is over and then written by
// writeDial.
struct DialRamp {
  std::string name;  // the member it writes
  long long index = -1;
  Ramp ramp;
};

// name[index] or name.index; index -1 for a plain dial (no index, an unread
// or negative one).
void splitDial(const std::string& text, std::string& name, long long& index) {
  name = text;
  index = -1;
  const std::size_t k = text.find_first_of(".[");
  if (k == std::string::npos) return;
  const char* first = text.data() + k + 1;
  const char* last = text.data() + text.size();
  long long value = 0;
  // Reading stops at the first character that is no digit, so "bars[3]" gives 3 and the bracket is
  // ignored.
  const auto [end, error] = std::from_chars(first, last, value);
  if (error == std::errc::result_out_of_range && end != first) {
    // Too large to read is too large to grow to.
    name = text.substr(0, k);
    // One past the limit, which makes layerStateAt skip the action.
    index = kMaxDialIndex + 1;
    return;
  }
  // The name is still the full text here, so "bars.x" stays a plain dial of that name.
  if (error != std::errc() || value < 0) return;
  name = text.substr(0, k);
  index = value;
}

// The number a ramp starts from. A plain dial without a number gives the fallback; an indexed one
// without gives 0, the same value writeDial pads a short array with.
double dialNumber(const Json& dials, const std::string& name, long long index, double fallback) {
  const Json* member = dials.find(name);
  if (index < 0) return member && member->isNumber() ? member->number : fallback;
  if (!member || !member->isArray() || std::size_t(index) >= member->size()) return 0;
  const Json& element = member->at(std::size_t(index));
  return element.isNumber() ? element.number : 0;
}

void writeDial(Json& dials, const DialRamp& d, double value) {
  if (d.index < 0) {
    dials.set(d.name, Json(value));
    return;
  }
  Json* member = dials.find(d.name);
  // An indexed dial needs an array that is already there. It is padded with zeros up to the index:
  // two elements and index 5 grow to six, and the last then takes the value.
  if (!member || !member->isArray()) return;
  while (member->size() <= std::size_t(d.index)) member->items.push_back(Json(0.0));
  member->at(std::size_t(d.index)) = Json(value);
}

// The point at the orbit's place on its loop layer, on the film.
bool orbitPoint(const World& film, const Action& a, double tq, V2& out) {
  // The route must not be empty; layerStateAt checks that before it calls.
  const auto loop = film.layerIndex.find(a.route.front());
  if (loop == film.layerIndex.end()) return false;
  // An orbit maps its loop layer at tq, whose state may orbit in turn (its own
  // layer, or two layers round each other): nested orbits stop at two.
  RenderState& rs = renderState();
  if (rs.orbitDepth > 1) return false;
  const DepthRaise raise(rs.orbitDepth);
  const Layer& l = film.layers[std::size_t(loop->second)];
  const V2 box = l.component.empty() ? V2{1000, 640} : componentBox(l.component, l.dials);
  // Clamped before the rounds are counted, so the layer rests at the end point afterwards. With a
  // count of 2, half the time gives 1, one full round.
  const double c = clamp01(progress(tq, a.start, forOr(a, 4.0))) * std::max(a.count, 1);
  const double s = a.how == "back" ? -1.0 : 1.0;
  // The quarter turn taken off puts the start at the top of the loop. In a 1000 by 640 box it
  // starts at (500, 102.4) and, unless it runs "back", passes (860, 320) a quarter round later.
  const double angle = s * 2 * std::numbers::pi * c - std::numbers::pi / 2;
  const V2 local{box.x / 2 + 0.36 * box.x * std::cos(angle), box.y / 2 + 0.34 * box.y * std::sin(angle)};
  out = layerTransformAt(film, loop->second, tq, true, nullptr).apply(local);
  return true;
}

bool isLayersAction(const Action& a, const std::string& id) { return a.target == id || refHead(a.target) == id; }

}  // namespace

double clamp01(double x) { return std::clamp(x, 0.0, 1.0); }

// Fast at first, slow at the end: 0.5 gives 1 - 0.125 = 0.875. Input outside 0 to 1 is clamped.
double easeOutCubic(double x) {
  const double k = 1.0 - clamp01(x);
  return 1.0 - k * k * k;
}

// Holds time still between steps: at 12 steps a second, 0.30 becomes floor(3.6) / 12 = 0.25. With
// steps at zero or below, time passes through unchanged.
double quantizeTime(const World& film, double t) {
  const double steps = film.kit.steps;
  return steps > 0 ? std::floor(steps * t) / steps : t;
}

double textWriteDuration(const World& film, const Layer& layer) {
  int letters = 0;
  for (const char ch : layer.text) {
    const auto b = static_cast<unsigned char>(ch);
    // Bytes 0x80 to 0xBF continue a UTF-8 character, so a two-byte letter counts once.
    if (b != ' ' && (b < 0x80 || b > 0xBF)) ++letters;
  }
  letters = std::max(letters, 1);
  const double rate = (layer.drawOn ? layer.drawOn->pace : 1.0) * film.kit.drawing.pace;
  // Ten letters at a rate of 1 take 1.2 seconds. The floor on the rate keeps a pace of zero from
  // dividing by zero.
  return std::max(0.5, letters * 0.12 / std::max(rate, 0.1));
}

// Looks through the whole film and not just up to the current time, so a figure is handled the
// same way before, during and after its walk.
bool isWalkingFigure(const World& film, int layer) {
  if (layer < 0 || layer >= int(film.layers.size())) return false;
  const Layer& l = film.layers[std::size_t(layer)];
  const auto drawing = film.drawings.find(l.draw);
  if (drawing == film.drawings.end() || drawing->second.rig.empty()) return false;
  for (const Action& a : film.actions) {
    const std::string_view v = a.verb;
    if ((v == "walk" || v == "run" || v == "chase" || v == "sit" || v == "kneel" || v == "stand") &&
        refHead(a.target) == l.id)
      return true;
    // Here the figure named by "with" counts, not the target.
    if (v == "lead" && refHead(a.with) == l.id) return true;
  }
  return false;
}

LayerState layerStateAt(const World& film, const Layer& layer, double t, const Json* dials) {
  LayerState st;
  const double tq = quantizeTime(film, t);
  if (dials) st.dials = *dials;
  const auto indexed = film.layerIndex.find(layer.id);
  // A layer whose id is not in the film gets -1, and the steps that need a place in the film's
  // list are skipped for it.
  const int index = indexed == film.layerIndex.end() ? -1 : indexed->second;

  // A layer with an appear action anywhere in the film starts hidden, even when that action is
  // still to come; otherwise it would show before its entrance.
  for (const Action& a : film.actions)
    if (a.verb == "appear" && isLayersAction(a, layer.id)) {
      st.visible = false;
      break;
    }

  DimRun dim;
  MoveRun move;
  Ramp turn, scale;
  double hopSum = 0, rotationSum = 0;
  std::map<std::string, DialRamp> dialRamps;  // by the full dial text

  for (const Action& a : film.actions) {
    if (!isLayersAction(a, layer.id)) continue;
    // Safe to stop only because actions are in order of start; an earlier one placed after this
    // would be lost.
    if (a.start > tq) break;
    const std::size_t slash = a.target.find('/');
    // The text after the slash, "shade" in "lamp/shade"; empty when the action is on the whole
    // layer.
    const std::string part = slash == std::string::npos ? std::string() : a.target.substr(slash + 1);
    const std::string_view v = a.verb;
    if (v == "appear") {
      st.visible = true;
      st.appearHow = a.how.empty() ? film.kit.appear : a.how;
      if (a.forSeconds > 0) {
        st.appearFor = a.forSeconds;
      } else {
        st.appearFor = film.kit.appearSeconds;
        // Drawing takes twice the kit's time and at least 0.9 seconds: 0.3 gives 0.6, raised to
        // 0.9. With drawing on, the drawing's own plan replaces this unless its total is negative.
        if (st.appearHow == "draw") st.appearFor = std::max(2 * st.appearFor, 0.9);
        if (film.kit.drawing.on && st.appearHow == "draw") {
          const double plan = drawPlanTotal(film, index);
          if (plan >= 0) st.appearFor = plan;
        } else if (film.kit.drawing.on && st.appearHow == "write") {
          st.appearFor = textWriteDuration(film, layer);
        }
      }
      st.appear = clamp01(progress(tq, a.start, st.appearFor));
      // A new entrance undoes an earlier leave.
      st.leave = 0;
    } else if (v == "leave") {
      st.leave = clamp01(progress(tq, a.start, forOr(a, 0.4)));
      st.leaveHow = a.how.empty() ? "fade" : a.how;
      // Hidden only once the leave is complete, so the layer can still be drawn while it goes.
      if (st.leave >= 1) st.visible = false;
    } else if (v == "dim" || v == "undim") {
      // Starts from the level reached when this action begins, so cutting a fade short makes no
      // jump: an undim 0.2 seconds into a dim to 0.3 starts at 0.65.
      const double from = dim.seen ? dim.at(a.start) : 1.0;
      dim = {true, from, v == "undim" ? 1.0 : (a.toIsNumber ? a.toNumber : 0.3), a.start};
    } else if (v == "recolor") {
      const auto old = st.recolor.find(part);
      RecolorEntry e;
      // The colour before is the target of the last recolour of the same part, even if that one
      // had not finished.
      e.from = old == st.recolor.end() ? std::string() : old->second.to;
      e.to = a.toText;
      e.start = a.start;
      e.duration = forOr(a, 0.5);
      e.scribble = film.kit.drawing.on && (a.how == "scribble" || a.how == "draw");
      st.recolor[part] = e;
    } else if (v == "move") {
      if (!a.hasPoint) continue;
      // The run is kept as offsets: a layer at x 100 sent to 250 has 150 as its target. It starts
      // from where an earlier move stands at this start.
      const V2 from = move.seen ? move.at(a.start) : V2{};
      move = {true, from.x, from.y, a.pointX - layer.x, a.pointY - layer.y, a.start, forOr(a, 1.0), a.arc};
    } else if (v == "cutaway") {
      if (part.empty()) continue;
      const double target = a.toIsNumber ? clamp01(a.toNumber) : 1.0;
      const auto found = st.cutaway.find(part);
      // Already worked out at tq and not at this action's start, so an earlier opening that is
      // still running goes on beneath the new one.
      const double current = found == st.cutaway.end() ? 0.0 : found->second;
      st.cutaway[part] = current + eased(progress(tq, a.start, forOr(a, 0.6))) * (target - current);
    } else if (v == "orbit") {
      if (a.route.empty() || index < 0) continue;
      V2 p;
      if (orbitPoint(film, a, tq, p)) move.place({p.x - layer.x, p.y - layer.y}, a.start);
    } else if (v == "hop") {
      const double p = progress(tq, a.start, forOr(a, 0.42));
      const double n = std::floor(p);
      // The whole part of the progress counts finished hops and the rest is the place within the
      // current one. With a count of 3, progress 2.25 is a quarter into the last hop, at 0.75 of
      // its height; from 3 on nothing is added.
      if (tq >= a.start && n < std::max(a.count, 1)) {
        const double f = p - n;
        const double height = a.toIsNumber ? a.toNumber : 0.3 * (index < 0 ? 60.0 : layer.size);
        hopSum -= height * 4 * f * (1 - f);
      }
    } else if (v == "swing") {
      const double amp = a.toIsNumber ? a.toNumber : 40.0;
      const double hold = forOr(a, 0.7);
      const double d = tq - a.start;
      // Rises for 0.18 seconds, holds, then swings out at 1.5 rounds a second. The cosine starts
      // at 1, so it joins the hold without a jump, and 0.9 seconds later the decay has shrunk it
      // to under 2% of the amplitude, where it is dropped.
      if (d < hold + 0.9) {
        if (d < 0.18)
          rotationSum += amp * easeOutCubic(d / 0.18);
        else if (d >= hold)
          rotationSum += amp * std::cos((d - hold) * 2 * std::numbers::pi * 1.5) * std::exp(-4.5 * (d - hold));
        else
          rotationSum += amp;
      }
    } else if (v == "travel") {
      if (a.route.empty()) continue;
      RenderState& rs = renderState();
      // A travel may need the state of layers that travel themselves; the counter ends such a
      // chain.
      if (rs.travelDepth > 1) continue;
      const DepthRaise raise(rs.travelDepth);
      V2 p;
      if (travelPositionAt(film, a, t, tq, layer.id, st, p)) move.place({p.x - layer.x, p.y - layer.y}, a.start);
    } else if (v == "turn" || v == "scale") {
      if (!a.toIsNumber) continue;
      Ramp& r = v == "turn" ? turn : scale;
      const double from = r.seen ? r.at(a.start) : (v == "turn" ? 0.0 : 1.0);
      r = {true, from, a.toNumber, a.start, forOr(a, v == "turn" ? 0.8 : 0.6)};
    } else if (v == "text") {
      st.text = a.text;
      st.textSet = true;
    } else if (v == "pulse") {
      const double p = progress(tq, a.start, forOr(a, 0.9));
      // Rises and falls as half a sine wave; of pulses that overlap, the strongest counts.
      if (p < 1) st.pulse = std::max(st.pulse, std::sin(p * std::numbers::pi));
    } else if (v == "set") {
      std::string name;
      long long dialIndex = -1;
      if (a.toIsNumber) splitDial(a.toText, name, dialIndex);
      if (dialIndex > kMaxDialIndex) continue;
      if (!a.toIsNumber) {
        st.dials.set(a.toText, a.toValue);
        continue;
      }
      if (dialIndex < 0) name = a.toText;
      DialRamp& d = dialRamps[a.toText];
      // The first ramp starts from the dial's own value, later ones from where the ramp before
      // stands. A plain dial with no number starts at its target and so does not run.
      const double from =
          d.ramp.seen ? d.ramp.at(a.start) : dialNumber(st.dials, name, dialIndex, a.toNumber);
      d = {name, dialIndex, {true, from, a.toNumber, a.start, forOr(a, 0.8)}};
    }
  }

  if (dim.seen) st.dim = dim.at(tq);
  // A walking figure takes its offset from walkStateAt further down, so its plain move is left out
  // here.
  if (move.seen && !isWalkingFigure(film, index)) {
    const double p = progress(tq, move.start, move.duration);
    const V2 at = move.at(tq);
    st.dx = at.x;
    st.dy = at.y;
    if (move.arc != 0) {
      const double c = clamp01(p);
      // Zero at both ends and the full arc at the middle; y grows downwards, so subtracting lifts
      // the layer.
      st.dy -= move.arc * 4 * c * (1 - c);
    }
  }
  st.dy += hopSum;
  V2 carried;
  if (layer.parentIndex < 0 && index >= 0 && carryPositionAt(film, index, t, carried, nullptr)) {
    // Replaces the offset and does not add to it, so this must come after moves and hops and
    // before idle motion and walking.
    st.dx = carried.x - layer.x;
    st.dy = carried.y - layer.y;
  }
  double breathe = 1;
  // Idle motion belongs to the outermost evaluation. layerCenterAt raises evalDepth, so the
  // centres it measures do not sway.
  if (!layer.idle.empty() && renderState().evalDepth == 0) {
    const double i = index < 0 ? layer.number : index;
    // Two fixed pseudo-random numbers from 0 up to 1 for each layer. They vary period and phase
    // between layers yet are the same on each call, which keeps the motion continuous.
    const double pa = fract(std::sin((1.37 * i + 0.2) * 12.9898) * 43758.5453);
    const double pb = fract(std::sin((2.11 * i + 3.3) * 12.9898) * 43758.5453);
    const double k = layer.idleAmount;
    const double s = layer.size * (layer.text.empty() ? 1 : 4);
    const std::string& words = layer.idle;
    // The words can be combined, as each is searched for on its own. They run on t and not tq, so
    // idling stays smooth when the film moves in steps.
    if (words.find("bob") != std::string::npos)
      st.dy += std::sin(2 * std::numbers::pi * t / (1.3 * pa + 2.6) + 6.28 * pb) * 0.03 * k * s;
    if (words.find("sway") != std::string::npos) {
      const double w = 2 * std::numbers::pi * t / (1.2 * pb + 3.4) + 6.28 * pa;
      st.dx += std::sin(w) * 0.025 * k * s;
      rotationSum += std::cos(w) * 2.2 * k;
    }
    if (words.find("rock") != std::string::npos)
      rotationSum += std::sin(2 * std::numbers::pi * t / (1.4 * pa + 2.9) + 4.1 * pb) * 4 * k;
    if (words.find("breathe") != std::string::npos)
      breathe = 1 + std::sin(2 * std::numbers::pi * t / (1.1 * pb + 3.2) + 3.3 * pa) * 0.022 * k;
  }
  if (index >= 0 && isWalkingFigure(film, index)) {
    const WalkState walk = walkStateAt(film, index, tq);
    st.dx += walk.dx;
    st.dy += walk.dy;
  }
  st.turn = (turn.seen ? turn.at(tq) : 0.0) + rotationSum;
  // The breathing is applied to the target alone: a scale from 1 to 2 with breathe at 1.02 stands
  // at 1.52 halfway through the easing and ends at 2.04.
  st.scale = scale.seen ? scale.from + eased(progress(tq, scale.start, scale.duration)) * (scale.to * breathe - scale.from)
                        : breathe;
  // Written after the replay, so that a dial's first ramp could read its value before animation.
  for (const auto& [text, d] : dialRamps) writeDial(st.dials, d, d.ramp.at(tq));
  return st;
}

}  // namespace sl
