// Rigged figures on foot: walks and runs along paths or up to things, chases
// and leads, sitting, kneeling and standing; see walking.h and frame_hooks.h.
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "deduv/maths.h"
#include "film/document/film_small.h"
#include "film/document/world.h"
#include "film/frames/figure_hooks.h"
#include "film/frames/frame_hooks.h"
#include "film/frames/layer_state.h"
#include "film/frames/layer_transform.h"
#include "film/frames/position_expr.h"
#include "film/frames/render_state.h"
#include "film/frames/walking.h"
#include "motion_guards.h"
#include "frame_math.h"
#include "film_lookups.h"

namespace sl {

namespace {

// Nine figures chasing or leading each other are as deep as walking goes.
constexpr int kMaxWalkDepth = 8;
// Body heights a second on foot, and the shortest walk.
constexpr double kWalkPace = 0.95;
constexpr double kRunPace = 2.2;
constexpr double kShortestWalk = 0.4;
constexpr double kPoseSeconds = 0.6;
constexpr double kChaseSeconds = 0.6;

using frame_helpers::eased;
using frame_helpers::forOr;

// The layer's index, or -1 for an empty or unknown reference; callers test for this before
// indexing film.layers.
int referencedLayer(const World& film, const std::string& reference) {
  if (reference.empty()) return -1;
  const auto found = film.layerIndex.find(refHead(reference));
  return found == film.layerIndex.end() ? -1 : found->second;
}

// Multiplies the pace, so smaller means slower; ages not listed here walk at full speed.
double ageFactor(const std::string& age) {
  if (age == "old") return 0.7;
  if (age == "child") return 0.9;
  if (age == "toddler" || age == "baby") return 0.6;
  return 1;
}

// The figure's measures in film units.
struct Body {
  double k = 1;       // film units per drawing unit
  double height = 0;  // d
  // Half the height, the distance from the figure's centre to its feet. Positions here are
  // centres, so a target given for the feet has this subtracted.
  double half = 0;    // Y
  double width = 0;
  double age = 1;
};

// The state carried from action to action during a replay. Each action starts from the x and y the
// previous ones left, so they must be applied in start order.
struct Walker {
  const World& film;
  const Layer& layer;
  const Drawing& drawing;
  Body body;
  double x = 0, y = 0;
  double walked = 0;  // length of the walks already finished
  WalkState ws;

  // An adult 200 units high walks 190 units a second, an old one 133. The floor of 1 keeps the
  // durations divided by it finite.
  double pace(bool run) const { return std::max((run ? kRunPace : kWalkPace) * body.height * body.age, 1.0); }

  void move(const Action& a, double t) {
    const double p = clamp01((t - a.start) / forOr(a, 1));
    const double e = eased(p);
    y += (a.pointY - (a.feet ? body.half : 0) - y) * e;
    // The arc lifts the figure on top of the eased line: nothing at both ends, the full a.arc at p
    // = 0.5.
    if (a.arc != 0) y -= a.arc * 4 * p * (1 - p);
    x += (a.pointX - x) * e;
    ws.gait = 0;
    ws.vx = 0;
    ws.pose.clear();
  }

  // Along the path's points, which are where the feet go.
  void walkPath(const Action& a, double t, bool run) {
    // The route starts at the current position. replay() calls this only for a non-empty path, so
    // there are at least two points and one segment.
    std::vector<V2> route{{x, y}};
    for (const V2 p : a.path) route.push_back({p.x, p.y - body.half});
    std::vector<double> lengths;
    double total = 0;
    for (std::size_t k = 1; k < route.size(); ++k) {
      lengths.push_back(std::hypot(route[k].x - route[k - 1].x, route[k].y - route[k - 1].y));
      total += lengths.back();
    }
    // Without a given duration, 380 units at a pace of 190 take 2 seconds. The minimum also keeps
    // e above zero when the route has no length.
    const double e = a.forSeconds > 0 ? a.forSeconds : std::max(total / pace(run), kShortestWalk);
    // Not capped at 1, because p >= 1 below is how a finished walk is recognised.
    const double p = std::max((t - a.start) / e, 0.0);
    // A run keeps an even speed; a walk is eased.
    const double j = run ? std::min(p, 1.0) : eased(std::min(p, 1.0));
    double along = j * total;
    std::size_t seg = 0;
    while (seg + 1 < lengths.size() && along > lengths[seg]) along -= lengths[seg++];
    const V2 a0 = route[seg], a1 = route[seg + 1];
    // After the loop, along is the distance into segment seg: with lengths 100 and 50, 120 along
    // becomes seg 1 with 20 left, so f = 0.4. A segment of no length counts as passed.
    const double f = lengths[seg] > 0 ? std::min(along / lengths[seg], 1.0) : 1.0;
    x = a0.x + (a1.x - a0.x) * f;
    y = a0.y + (a1.y - a0.y) * f;
    if (p < 1) {
      const double dirX = lengths[seg] > 0 ? (a1.x - a0.x) / lengths[seg] : 0;
      // The average speed over the whole walk, not the eased one. On a vertical segment the
      // route's overall horizontal direction is used instead.
      ws.vx = std::fabs(dirX) > 1e-6 ? dirX * total / e : (route.back().x - route.front().x) / e;
      ws.gait = run ? 2 : 1;
    } else {
      ws.vx = 0;
      ws.gait = 0;
    }
    // Must come before walked grows, or a finished walk would be counted twice.
    ws.distance = j * total + walked;
    if (p >= 1) walked += total;
    ws.pose.clear();
  }

  // Up to a place: a point, or beside the layer "to" names.
  void walkTo(const Action& a, double t, int self, bool run) {
    // Taken at the action's start, so the stand point doesn't shift with t if the named layer
    // moves later.
    V2 target = standPointFor(film, a, a.start, self, "walk");
    if (a.hasPoint) {
      target.y = a.pointY - (a.feet ? body.half : 0);
    } else {
      // Going up to a layer is a purely horizontal walk. If toText names no layer, the stand point
      // is the figure's own layer position, so it returns to that x.
      target.y = y;
      const int object = referencedLayer(film, a.toText);
      if (object >= 0) {
        const FilmBox box = layerWorldBoxAt(film, object, t);
        const double reach = (box.valid ? (box.maxX - box.minX) / 2 : 0) + 0.35 * body.width;
        // Stops on the side it comes from. From x = 0 to an object centred at 500 and 100 wide,
        // with a body 40 wide, reach is 64 and the walk ends at 436.
        target.x += target.x > x ? -reach : reach;
      }
    }
    const double dist = std::hypot(target.x - x, target.y - y);
    const double e = a.forSeconds > 0 ? a.forSeconds : std::max(dist / pace(run), kShortestWalk);
    const double p = std::max((t - a.start) / e, 0.0);
    const double j = run ? std::min(p, 1.0) : eased(std::min(p, 1.0));
    if (p < 1) {
      ws.vx = (target.x - x) / e;
      ws.gait = run ? 2 : 1;
    } else {
      ws.vx = 0;
      ws.gait = 0;
    }
    ws.distance = j * dist + walked;
    if (p >= 1) walked += dist;
    ws.pose.clear();
    // x and y change last, since dist and vx above are measured from where the walk began.
    x += (target.x - x) * j;
    y += (target.y - y) * j;
  }

  void pose(const Action& a, double t, int self) {
    const double cx = drawing.boxX + drawing.boxWidth / 2, cy = drawing.boxY + drawing.boxHeight / 2;
    // ref is the spot on the drawing that must land on the stand point: the bottom centre for
    // standing, the hip for sitting, a little above the bottom for kneeling.
    V2 ref{cx, drawing.boxY + drawing.boxHeight};
    if (a.verb == "sit") {
      ref = {cx, cy + 0.05 * drawing.boxHeight};
      if (const DrawingView* view = rigViewFor(drawing, "side")) {
        const auto hip = view->joints.find("hip.R");
        if (hip != view->joints.end()) ref = hip->second;
      }
    } else if (a.verb == "kneel") {
      ref = {cx, drawing.boxY + 0.9 * drawing.boxHeight};
    }
    const V2 spot = standPointFor(film, a, a.start, self, a.verb);
    // Turns the wanted spot for ref into one for the centre: with k = 2 and ref 50 drawing units
    // below the centre, the centre goes 100 film units above the spot.
    const V2 target{spot.x - (ref.x - cx) * body.k, spot.y - (ref.y - cy) * body.k};
    const double e = eased((t - a.start) / forOr(a, kPoseSeconds));
    x += (target.x - x) * e;
    y += (target.y - y) * e;
    // Standing is stored as an empty pose, the same as after walking.
    ws.pose = a.verb == "stand" ? std::string() : a.verb;
    ws.poseStart = a.start;
    ws.gait = 0;
    ws.vx = 0;
  }

  // Behind a leader: chasing it, or led by the hand (a snap, no easing).
  void follow(const Action& a, double t, int leader, bool led) {
    // Works out the leader's own walk first, which may itself follow someone; the depth limit in
    // walkStateAt ends such a chain.
    const WalkState now = walkStateAt(film, leader, t);
    double heading = now.vx > 0 ? 1 : now.vx < 0 ? -1 : 0;
    if (heading == 0) {
      // A leader at rest has no direction of its own, so it comes from how far it has shifted
      // since the action began; with no shift, it counts as heading right.
      const double moved = walkStateAt(film, leader, t + 0.1).dx - walkStateAt(film, leader, a.start).dx;
      heading = moved < 0 ? -1 : 1;
    }
    const Layer& l = film.layers[std::size_t(leader)];
    LayerState state;
    {
      // On behalf of another layer: no idle motions.
      const DepthRaise raise(renderState().evalDepth);
      state = layerStateAt(film, l, t, l.component.empty() ? nullptr : &l.dials);
    }
    const FilmBox box = layerWorldBoxAt(film, leader, t);
    const double bw = box.valid ? box.maxX - box.minX : 0, bh = box.valid ? box.maxY - box.minY : 0;
    // Half of both widths plus a clearance. A body 40 wide and 200 high behind a leader 60 wide
    // keeps 80 when chasing and 120 when led.
    const double gap = body.width / 2 + bw / 2 + (led ? 0.35 : 0.15) * body.height;
    const double tx = l.x + state.dx - heading * gap;
    // Lines up the feet: the leader's lower edge less this figure's half height.
    const double ty = l.y + state.dy + bh / 2 - body.half;
    const double e = forOr(a, kChaseSeconds);
    const double c = clamp01((t - a.start) / e);
    const double before = x;
    if (led) {
      x = tx;
      y = ty;
    } else {
      const double k = eased(c);
      x += (tx - x) * k;
      y += (ty - y) * k;
    }
    if (now.gait != 0 && now.vx != 0)
      ws.vx = now.vx;
    else if (c < 1 && !led)
      ws.vx = (tx - before) / e;
    else
      ws.vx = 0;
    // A led figure copies the leader's gait. A chaser runs while the leader is on foot or until
    // its own catching-up time is over, then stops.
    ws.gait = led ? now.gait : (now.gait != 0 || c < 1 ? 2 : 0);
    // Measured from the layer's resting x, not summed over the path, so the value depends on the
    // position at t alone.
    ws.distance = std::fabs(x - layer.x) + walked;
    ws.pose.clear();
  }
};

// Rebuilds the figure's state at t from its resting place, with nothing kept from earlier frames.
// The index and the drawing must exist, which walkStateAt checks before calling.
WalkState replay(const World& film, int index, double t) {
  const Layer& l = film.layers[std::size_t(index)];
  const Drawing& d = film.drawings.find(l.draw)->second;
  Body body;
  // A layer of size 200 whose drawing's box is 100 by 300 has k = 2, a height of 600 and a half of
  // 300.
  body.k = l.size / std::max(d.boxWidth, 1e-6);
  body.height = body.k * d.boxHeight;
  body.half = body.height / 2;
  body.width = body.k * d.boxWidth;
  body.age = ageFactor(d.age);
  Walker w{film, l, d, body, l.x, l.y, 0, {}};
  for (const Action& a : film.actions) {
    // Stopping here relies on the actions being sorted by start time; a later entry with an
    // earlier start would be missed.
    if (a.start > t) break;
    const bool own = refHead(a.target) == l.id;
    // For "lead" the target is the leader and "with" names the figure being led. The leader's own
    // replay finds no branch for the verb and isn't moved by it.
    const bool led = a.verb == "lead" && !a.with.empty() && refHead(a.with) == l.id;
    if (!own && !led) continue;
    const std::string& v = a.verb;
    if (led) {
      const int leader = referencedLayer(film, a.target);
      // A figure can't follow itself.
      if (leader >= 0 && leader != index) w.follow(a, t, leader, true);
    } else if (v == "move") {
      if (a.hasPoint) w.move(a, t);
    } else if (v == "walk" || v == "run") {
      if (!a.path.empty())
        w.walkPath(a, t, v == "run");
      else
        w.walkTo(a, t, index, v == "run");
    } else if (v == "sit" || v == "kneel" || v == "stand") {
      w.pose(a, t, index);
    } else if (v == "chase") {
      const int leader = referencedLayer(film, a.toText);
      if (leader >= 0 && leader != index) w.follow(a, t, leader, false);
    }
  }
  // The result is an offset from the layer's resting place, not an absolute position.
  w.ws.dx = w.x - l.x;
  w.ws.dy = w.y - l.y;
  return w.ws;
}

// Figures that chase or lead each other evaluate one another several times
// a level, nine levels deep: without remembering what one evaluation has
// already worked out that grows to millions of walks. The key holds every
// per-thread value a walk's result depends on, so a remembered walk is the
// one that would be computed; the table lives for one outermost walk.
using WalkKey = std::tuple<int, double, int, int, int, double, int, int, int>;

// The outermost walk's table; a plain pointer, so that no thread-local
// destructor keeps a plug-in that links this loaded.
thread_local std::map<WalkKey, WalkState>* tWalkMemo = nullptr;

// Valid only while a MemoScope is alive, since the pointer is null outside one.
std::map<WalkKey, WalkState>& walkMemo() { return *tWalkMemo; }

// Nested scopes share the outermost one's table and leave their own empty. The outermost puts the
// previous pointer back when it ends, early returns included.
struct MemoScope {
  std::map<WalkKey, WalkState> table;
  std::map<WalkKey, WalkState>* outer = tWalkMemo;
  bool outermost;
  explicit MemoScope(bool top) : outermost(top || tWalkMemo == nullptr) {
    if (outermost) tWalkMemo = &table;
  }
  ~MemoScope() {
    if (outermost) tWalkMemo = outer;
  }
  // The thread's pointer may refer to this object's own table, so the scope must not be copied.
  MemoScope(const MemoScope&) = delete;
  MemoScope& operator=(const MemoScope&) = delete;
};

}  // namespace

// Layers out of range, without a drawing or without a rig get a default state, meaning no offset
// and no gait.
WalkState walkStateAt(const World& film, int layer, double t) {
  if (layer < 0 || std::size_t(layer) >= film.layers.size()) return {};
  const auto d = film.drawings.find(film.layers[std::size_t(layer)].draw);
  if (d == film.drawings.end() || d->second.rig.empty()) return {};
  MotionGuards& guards = motionGuards();
  // Depths 0 to 8 are worked out and the next returns a default state, so two figures chasing each
  // other come to an end.
  if (guards.walkDepth > kMaxWalkDepth) return {};
  const RenderState& rs = renderState();
  // Built before the depth is raised, so the lookup and the store below use the same key.
  const WalkKey key{layer,          t,           guards.walkDepth, rs.evalDepth,   guards.carryDepth,
                    guards.carryCutoff, guards.gripDepth, rs.travelDepth, rs.orbitDepth};
  const MemoScope scope(guards.walkDepth == 0);
  if (const auto found = walkMemo().find(key); found != walkMemo().end()) return found->second;
  WalkState result;
  {
    // The raised depth covers just the replay and is restored when the block ends.
    const ScopedValue<int> deeper(guards.walkDepth, guards.walkDepth + 1);
    result = replay(film, layer, t);
  }
  walkMemo()[key] = result;
  return result;
}

// Tries the most exact source first: a given point, a position expression, a port on the drawing,
// then the layer's box. An unknown reference gives the figure's own resting place, or the origin
// if there is no such figure.
V2 standPointFor(const World& film, const Action& a, double t, int figure, const std::string& verb) {
  if (a.hasPoint) return {a.pointX, a.pointY};
  const int object = referencedLayer(film, a.toText);
  if (object < 0) {
    if (figure < 0 || std::size_t(figure) >= film.layers.size()) return {};
    const Layer& f = film.layers[std::size_t(figure)];
    return {f.x, f.y};
  }
  V2 q;
  // Only a reference with a dot or slash is tried as an expression; if that fails, the ports and
  // the box below still apply.
  if (a.toText.find_first_of("./") != std::string::npos && evalPositionExpr(film, a.toText, t, q)) return q;
  const Layer& o = film.layers[std::size_t(object)];
  if (const auto d = film.drawings.find(o.draw); d != film.drawings.end()) {
    const char* first = verb == "sit" ? "seat" : "top";
    // The verb's preferred port comes first, then the common ones. The search ends at the first
    // port the drawing has, even if its position can't be evaluated, and the box takes over.
    for (const char* port : {first, "surface", "top", "seat"}) {
      if (d->second.ports.count(port) == 0) continue;
      if (evalPositionExpr(film, std::string(o.id).append(".").append(port), t, q)) return q;
      break;
    }
  }
  const FilmBox box = layerWorldBoxAt(film, object, t);
  if (!box.valid) return {o.x, o.y};
  const double h = box.maxY - box.minY;
  const double x = (box.minX + box.maxX) / 2;
  // Slightly below the top edge. For a box from y = 100 to 300, sitting gives 116, kneeling or
  // standing 108, and other verbs the middle, 200.
  if (verb == "sit") return {x, box.minY + 0.08 * h};
  if (verb == "kneel" || verb == "stand") return {x, box.minY + 0.04 * h};
  return {x, (box.minY + box.maxY) / 2};
}

}  // namespace sl
