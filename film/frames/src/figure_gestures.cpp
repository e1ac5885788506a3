// The arm gesture pass of a rigged person: each active gesture becomes a
// goal for one hand (or both), faded in and out over 0.35 s, then the arms
// bend toward their goals and an aimed tool turns the hand.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "figure_pose_call.h"
#include "film/document/drawing.h"
#include "film/document/film_small.h"
#include "film/document/world.h"
#include "film/frames/figure_arms.h"
#include "film/frames/layer_state.h"
#include "film/frames/layer_transform.h"
#include "film/frames/position_expr.h"
#include "frame_math.h"

namespace sl {

namespace {

// Stands for "until replaced". It must stay above the 1e8 that gesture() tests, or held poses
// would get a fade-out.
constexpr double kForEver = 1e9;

V2 add(V2 a, V2 b) { return {a.x + b.x, a.y + b.y}; }
using frame_helpers::sub;
V2 scale(V2 a, double k) { return {a.x * k, a.y * k}; }
using frame_helpers::length;

// Seconds a gesture lasts without a "for"; 0 for a verb that is no gesture.
double defaultDuration(const std::string& verb) {
  // The result 0 is also how gesture() drops verbs that do not concern the arms, so a new gesture
  // verb needs an entry here.
  if (verb == "point") return 2.6;
  if (verb == "raise" || verb == "wave") return 2.4;
  if (verb == "use") return 2.8;
  if (verb == "give") return 1.2;
  if (verb == "hold" || verb == "carry" || verb == "lead") return kForEver;
  return 0;
}

// Where a hand meets a layer being handed something: the middle of its film
// box at 45 % of its height from the top.
bool handOverPoint(const World& film, const std::string& id, double t, V2& out) {
  // An unknown layer returns false and leaves out untouched, which reach() relies on when it keeps
  // the point it already had.
  const auto found = film.layerIndex.find(refHead(id));
  if (found == film.layerIndex.end()) return false;
  const FilmBox box = layerWorldBoxAt(film, found->second, t);
  // y points down: a box from 100 to 300 gives 190.
  out = {(box.minX + box.maxX) / 2, box.minY + 0.45 * (box.maxY - box.minY)};
  return true;
}

const Layer* layerPointerNamed(const World& film, const std::string& id) {
  // The pointer leads into film.layers, so it is good only while that list is unchanged. Unknown
  // names give null.
  const auto found = film.layerIndex.find(refHead(id));
  return found == film.layerIndex.end() ? nullptr : &film.layers[std::size_t(found->second)];
}

const Drawing* layerDrawing(const World& film, const Layer& layer) {
  const auto found = film.drawings.find(layer.draw);
  return found == film.drawings.end() ? nullptr : &found->second;
}

// The grip-to-tip line of a layer's drawing, when it has both ports.
bool toolLine(const Drawing& drawing, V2& grip, V2& tip) {
  // Both ports are needed; with one missing, grip and tip keep their old values.
  const auto g = drawing.ports.find("grip");
  const auto p = drawing.ports.find("tip");
  if (g == drawing.ports.end() || p == drawing.ports.end()) return false;
  grip = g->second;
  tip = p->second;
  return true;
}

// Built for one pose and run once. The actions first set at most one goal for each hand, and only
// then are the arms bent, so replaced goals leave no trace in the angles.
class Gestures {
 public:
  explicit Gestures(PoseCall& call) : call_(call), view_(*call.view) {
    // The joints from viewJoint are at rest. This turn brings them along with the torso, so the
    // torso angle must be settled before the gestures run.
    rot_ = call.waistRotation(call.angle("torso"));
    const V2 c = call.centre;
    const V2 s = viewJoint(view_, "shoulder.R", c), e = viewJoint(view_, "elbow.R", c);
    const V2 w = viewJoint(view_, "wrist.R", c);
    arm_ = length(sub(w, e)) + length(sub(e, s));
  }

  void run() {
    for (const Action& act : call_.film.actions) {
      // Relies on the actions being sorted by start.
      if (act.start > call_.tau + 1e-9) break;
      gesture(act);
    }
    // Comes after the whole walk, because a later action may still replace a goal.
    for (int i = 0; i < 2; ++i) solve(i);
  }

 private:
  // A later goal replaces an earlier one whole, its aim included: a hand
  // that has stopped using a tool no longer turns toward the tool's old
  // target.
  void setArmGoal(int i, V2 target, double weight) {
    ArmGoal& g = goals_[i];
    g = ArmGoal{};
    g.active = true;
    g.target = target;
    g.weight = weight;
  }

  V2 shoulder(int arm) const {
    return rot_.apply(viewJoint(view_, arm == 0 ? "shoulder.L" : "shoulder.R", call_.centre));
  }

  // "L" or "R", or any other side text as written (which moves the right arm).
  std::string sideFor(const Action& act, bool receiver) const {
    // Whoever receives something takes it with the left hand, whatever side the action names, as
    // that side is the giver's.
    if (receiver) return "L";
    const std::string& verb = act.verb;
    const bool lifts = verb == "raise" || verb == "wave";
    const bool propR = handHasProp(view_, "R");
    const char* chosen = nullptr;
    // A hand busy with a prop leaves raising, waving and bare-handed use to
    // the other hand.
    if (act.side.empty() || (act.side == "R" && lifts))
      chosen = propR && (lifts || (verb == "use" && act.with.empty())) ? "L" : "R";
    const bool left = chosen ? chosen[0] == 'L' : act.side == "L";
    // In profile the near (right) arm waves unless it holds something.
    if (lifts && call_.profile && left && !propR) chosen = "R";
    return chosen ? std::string(chosen) : act.side;
  }

  void gesture(const Action& act) {
    const std::string& verb = act.verb;
    const std::string& id = call_.layer.id;
    const bool own = refHead(act.target) == id;
    // A give moves two people: the one it is addressed to and the one named in its "to", who
    // reaches back through this flag.
    const bool receiver = verb == "give" && !act.toText.empty() && refHead(act.toText) == id;
    const double fallback = defaultDuration(verb);
    if ((!own && !receiver) || fallback == 0) return;
    const double duration = act.forSeconds > 0 ? act.forSeconds : fallback;
    const double tau = call_.tau;
    // Past its end a gesture stays alive for the 0.35 s fade-out.
    if (tau > act.start + duration + 0.35) return;
    const double fadeIn = clamp01((tau - act.start) / 0.35);
    // Started at 2 with a duration of 2.6, a gesture has full weight from 2.35 to 4.6 and is gone
    // at 4.95. Endless ones skip the fade-out.
    const double fadeOut = duration > 1e8 ? 1 : clamp01((act.start + duration + 0.35 - tau) / 0.35);
    // The smaller fade counts, so a very short gesture may not reach full weight.
    const double w = std::min(fadeIn, fadeOut);

    const std::string side = sideFor(act, receiver);
    // Anything but "L" is arm 1, "both" included; hold() handles "both" by itself.
    const int arm = side == "L" ? 0 : 1;
    const V2 s = shoulder(arm);
    if (verb == "lead") {
      // The hand trails low on the side of smaller x. That is about 0.87 of the arm's length from
      // the shoulder, which leaves a slight bend.
      setArmGoal(arm, {s.x - 0.45 * arm_, s.y + 0.75 * arm_}, w);
      call_.pose.ledLayer = act.with;
      const auto led = call_.film.layerIndex.find(refHead(act.with));
      // -1 marks that there is no such layer to lead.
      call_.pose.ledIndex = led == call_.film.layerIndex.end() ? -1 : led->second;
    } else if (verb == "point" || verb == "use" || verb == "give") {
      reach(act, receiver, side, arm, s, w);
    } else if (verb == "hold" || verb == "carry") {
      hold(act, arm, s, w);
    } else {
      lift(act, arm, s, w);
    }
  }

  void reach(const Action& act, bool receiver, const std::string& side, int arm, V2 s, double w) {
    const World& film = call_.film;
    const double tau = call_.tau;
    const std::string& verb = act.verb;
    V2 p;
    if (receiver) {
      // The receiver reaches toward the giver, the giver toward the receiver below. Returning here
      // sets no goal, so an earlier one stays.
      if (!handOverPoint(film, act.target, tau, p)) return;
    } else if (!call_.pointNow(act, p)) {
      return;
    }
    // Overrides the point found above; if the lookup fails, that point stands.
    if (verb == "give" && !receiver && layerPointerNamed(film, act.toText)) handOverPoint(film, act.toText, tau, p);
    if (act.pour) {
      // Pouring: the hand goes above the vessel.
      const FilmBox own = layerWorldBoxAt(film, call_.index, tau);
      // The lift is the larger of 22 % of the figure's height and 75 % of the vessel's. A figure
      // 400 high with a vessel 160 high lifts by 120, not 88.
      double lift = 0.22 * (own.maxY - own.minY);
      if (const Layer* vessel = layerPointerNamed(film, act.with)) {
        const FilmBox box = layerWorldBoxAt(film, film.layerIndex.at(vessel->id), tau);
        lift = std::max(lift, 0.75 * (box.maxY - box.minY));
      }
      // Must happen before toFigure, as the boxes are measured in film coordinates.
      p.y -= lift;
    }
    // From here on, distances are in the figure's own drawing units, like arm_ and the shoulder.
    const V2 q = call_.toFigure(p);
    const double dist = length(sub(q, s));

    // Pointing or using without a named object takes what this hand holds. The walk goes on to the
    // last hold or carry begun by now, so a later one wins.
    std::string object = act.with;
    if (object.empty() && (verb == "point" || verb == "use")) {
      for (const Action& h : film.actions) {
        if (h.start > tau) break;
        if ((h.verb != "hold" && h.verb != "carry") || !call_.mine(h)) continue;
        // A hold without a side counts as the right hand, the same default as a free right hand in
        // sideFor.
        const std::string held = h.side.empty() ? "R" : h.side;
        if (held == side || held == "both") object = h.with;
      }
    }
    // Film units for each drawing unit: size 300 on a box 100 wide gives 3.
    const double ownScale = call_.layer.size / std::max(call_.drawing.boxWidth, 1e-6);
    const Layer* tool = verb == "give" ? nullptr : layerPointerNamed(film, object);
    const Drawing* toolDrawing = tool ? layerDrawing(film, *tool) : nullptr;
    V2 grip, tip;
    if (toolDrawing && toolDrawing->rig.empty() && toolLine(*toolDrawing, grip, tip)) {
      const V2 dp = sub(tip, grip);
      double toolAngle = std::atan2(dp.y, dp.x);
      // A mirrored tool points the other way in x, so its angle is mirrored too.
      if (tool->flip) toolAngle = std::numbers::pi - toolAngle;
      // Goes from the tool's units to film units, then to the figure's: a line of 50 on a box 100
      // wide, drawn at size 80, is 40 in the film and 20 for a figure of scale 2.
      const double toolLen = length(dp) * tool->size / std::max(toolDrawing->boxWidth, 1e-6) /
                             std::max(ownScale, 1e-6);
      // The tool's tip, not the hand, goes to the target.
      const double k = std::max(dist - 0.97 * toolLen, 0.0) / std::max(dist, 1e-6);
      // At distance 100 with a tool of length 40, the hand stops at 61.2 on the line from shoulder
      // to target. When the target is nearer than the tool is long, the share is zero and the hand
      // goal falls on the shoulder.
      V2 hand = add(s, scale(sub(q, s), k));
      const double out = length(sub(hand, s));
      // Stops short of the full arm length, so the elbow keeps a slight bend.
      if (out > 0.97 * arm_) hand = add(s, scale(sub(hand, s), 0.97 * arm_ / out));
      const double wobble = verb == "use" ? std::sin((tau - act.start) * 2 * std::numbers::pi * 1.6) * toolLen * 0.05 : 0;
      setArmGoal(arm, hand, w);
      // Set after setArmGoal, which clears the aim fields.
      ArmGoal& g = goals_[arm];
      g.aims = true;
      // Only the aim point sways while a tool is in use; the hand's goal stays still, so the tool
      // rocks in the grip.
      g.aimPoint = {q.x + 0.3 * wobble, q.y + wobble};
      g.toolAngle = toolAngle;
      return;
    }
    V2 hand = q;
    if (verb == "use") {
      // A length assumed for an object without a grip-to-tip line, or with no drawing at all.
      double reachLen = 0.55 * arm_;
      const Layer* with = layerPointerNamed(film, act.with);
      const Drawing* withDrawing = with ? layerDrawing(film, *with) : nullptr;
      if (withDrawing && toolLine(*withDrawing, grip, tip))
        reachLen = length(sub(tip, grip)) * (with->size / std::max(withDrawing->boxWidth, 1e-6)) /
                   std::max(ownScale, 1e-6);
      const double k = std::max(dist - 0.85 * reachLen, 0.0) / std::max(dist, 1e-6);
      hand = add(s, scale(sub(q, s), k));
      hand.y += std::sin((tau - act.start) * 2 * std::numbers::pi * 1.6) * arm_ * 0.06;  // working at 1.6 Hz
    } else if (dist > 0.98 * arm_) {
      hand = add(s, scale(sub(q, s), 0.98 * arm_ / dist));
    }
    setArmGoal(arm, hand, w);
  }

  void hold(const Action& act, int arm, V2 s, double w) {
    const double L = arm_;
    const bool carry = act.verb == "carry";
    const double waistY = viewJoint(view_, "waist", call_.centre).y;
    // Halfway between waist and shoulder; positive changes to y lower the hands.
    double x = 0, y = (waistY + s.y) / 2;
    if (call_.profile) {
      y += carry ? 0.15 * L : -0.05 * L;
      x = s.x + 0.5 * L;  // in front of the body
    } else {
      x = arm == 1 ? call_.centre.x - 0.12 * L : call_.centre.x + 0.12 * L;
    }
    // Carrying takes both hands even when the action names one side.
    if (act.side == "both" || carry) {
      setArmGoal(0, {x, y}, w);
      setArmGoal(1, {x + (call_.profile ? 0.08 * L : -0.12 * L), y}, w);
    } else {
      setArmGoal(arm, {x, y}, w);
    }
  }

  // Raise and wave.
  void lift(const Action& act, int arm, V2 s, double w) {
    const double L = arm_;
    const bool profile = call_.profile;
    const bool wave = act.verb == "wave";
    // In profile the figure's front is toward larger x, as in hold(). From the front, the arm
    // moves away from the body's centre line.
    double out = profile || s.x >= call_.centre.x ? 1 : -1;
    const double sway = wave ? std::sin((call_.tau - act.start) * 2 * std::numbers::pi * 1.7) * L * 0.16 : 0;
    const std::string forearm = arm == 0 ? "forearm.L" : "forearm.R";
    const bool shield = std::any_of(view_.parts.begin(), view_.parts.end(), [&](const DPart& p) {
      return p.name.compare(0, 6, "shield") == 0 && p.bone == forearm;
    });
    const double fs = view_.faceWidth;
    V2 goal;
    if (shield) {
      // A shield on this forearm is brought up before the figure at about shoulder height, since
      // lifting it overhead would not cover the body.
      goal = {s.x + L * out * (profile ? 0.62 : 0.4) + 0.3 * sway, s.y + 0.12 * L};
    } else if (fs > 0 && 0.86 * fs > 0.55 * L) {
      // A big head: the hand goes up around it, as high as the arm reaches.
      if (profile) {
        // In profile the right arm is used and goes up behind the head, where it does not cross
        // the face.
        arm = 1;
        out = -1;
      }
      const V2 top = rot_.apply({viewJoint(view_, "neck", call_.centre).x, view_.faceY});
      const V2 sa = shoulder(arm);
      // Radius of a circle around the head that the hand stays on, with a margin of 0.14 arm
      // lengths.
      const double r = 0.14 * L + 0.86 * fs;
      V2 p{sa.x + out * 0.9 * L, sa.y - 0.2 * L};
      // Tries points on that circle from nearly overhead down to 40 degrees below the level, in
      // steps of 5, and takes the first within reach. That is the highest the hand can get; if
      // none is near enough, the low sideways point above remains.
      for (int deg = 85; deg >= -40; deg -= 5) {
        const double a = deg * std::numbers::pi / 180;
        const V2 c{top.x + std::cos(a) * out * r, top.y - std::sin(a) * r};
        if (length(sub(c, sa)) <= 0.97 * L) {
          p = c;
          break;
        }
      }
      setArmGoal(arm, {p.x + 0.7 * sway, p.y}, w);
      return;
    } else if (wave) {
      if (profile && fs > 0)
        goal = {s.x + 0.86 * L + 0.5 * sway, s.y - 0.5 * L};
      else if (profile)
        goal = {s.x + 0.62 * L + 0.75 * sway, s.y - 0.7 * L};
      else
        goal = {s.x + out * 0.46 * L + sway, s.y - 0.7 * L};
    } else {
      // Both goals lie between 0.95 and 0.98 arm lengths from the shoulder, so a raised arm is
      // nearly straight.
      goal = profile ? V2{s.x + 0.56 * L, s.y - 0.8 * L} : V2{s.x + out * 0.26 * L, s.y - 0.92 * L};
    }
    setArmGoal(arm, goal, w);
    // The big-head case returns earlier, so this flag covers only left arms lifted in the ordinary
    // way, once the fade is well under way.
    if (profile && arm == 0 && w > 0.3 && !shield) call_.pose.leftArmUp = true;
  }

  void solve(int i) {
    const ArmGoal& g = goals_[i];
    // Written this way round, the test also turns away a weight that is not a number.
    if (!g.active || !(g.weight > 0)) return;
    const std::string side = i == 0 ? "L" : "R";
    const V2 c = call_.centre;
    const V2 s = rot_.apply(viewJoint(view_, "shoulder." + side, c));
    const V2 e = rot_.apply(viewJoint(view_, "elbow." + side, c));
    const V2 wr = rot_.apply(viewJoint(view_, "wrist." + side, c));
    const auto [upper, fore] = twoBoneIK(s, e, wr, g.target, 0, g.elbowDown, call_.profile);
    auto& angle = call_.pose.angles;
    const double w = g.weight;
    // Mixes with the angle the pose gives without the gesture, so the arm leaves and rejoins its
    // other movement without a jump.
    angle["upperarm." + side] = w * upper + (1 - w) * call_.angle("upperarm." + side);
    angle["forearm." + side] = w * fore + (1 - w) * call_.angle("forearm." + side);
    if (!g.aims) return;
    BoneTransforms bones;
    // Must follow the two angles above: the hand's place depends on them, and the aim is taken
    // from where the hand really ends up.
    boneTransforms(call_.drawing, view_, call_.pose, bones);
    const Affine& hm = bones["hand." + side];
    const V2 hp = hm.apply(handPoint(view_, side, c));
    // The turn still missing once the tool's own angle and the hand's present rotation are taken
    // off. For a target at 30 degrees, a tool drawn at -10 and a hand turned by 25, it is 15.
    const double turn = std::atan2(g.aimPoint.y - hp.y, g.aimPoint.x - hp.x) - g.toolAngle - std::atan2(hm.b, hm.a);
    // Wrapped before it is weighted, so a half-faded gesture makes half of the short turn.
    angle["hand." + side] += w * wrapDegrees(turn * 180 / std::numbers::pi);
  }

  PoseCall& call_;
  const DrawingView& view_;
  Affine rot_;
  double arm_ = 0;  // the right arm's rest length, for both arms
  // Index 0 is the left hand, 1 the right. A hand without a goal stays inactive and solve() leaves
  // its angles alone.
  ArmGoal goals_[2];
};

}  // namespace

// The view must be set in the call, and the results go into its pose.
void applyArmGestures(PoseCall& call) { Gestures(call).run(); }

}  // namespace sl
