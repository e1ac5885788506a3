// The pose solver: facing and view, then the body from the walk, idling,
// age and posture, the arm gestures, explicit poses and fixed offsets, joint
// limits and the face hints, in that order (later steps see earlier ones).
#include "film/frames/figure_pose.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "deduv/maths.h"
#include "figure_pose_call.h"
#include "film/document/drawing.h"
#include "film/document/film_small.h"
#include "film/document/world.h"
#include "film/frames/figure_arms.h"
#include "film/frames/frame_hooks.h"
#include "film/frames/layer_state.h"
#include "film/frames/position_expr.h"
#include "frame_math.h"

namespace sl {

namespace {

using frame_helpers::fract;

// A figure's own random-looking number from a seed.
double scatter(double x) { return fract(std::sin(x * 12.9898) * 43758.5453); }

// Angles are in degrees with 0 toward the viewer and positive to the right. An unknown word also
// gives 0.
double facingWord(const std::string& word) {
  if (word == "right") return 90;
  if (word == "left") return -90;
  if (word == "back" || word == "away") return 180;
  if (word == "three-quarter") return 45;
  return 0;
}

bool isWalkVerb(const std::string& v) { return v == "walk" || v == "run" || v == "chase"; }

// The facing angle after the layer's actions, being led and its own walk.
double facingAt(PoseCall& call, const WalkState& walk) {
  const World& film = call.film;
  const Layer& layer = call.layer;
  // Starts from the layer's own facing, and each later rule overwrites the result so far: first
  // the actions in order, then being led, and last the figure's own walk.
  double a = layer.facing;
  const double x0 = walk.dx + layer.x;
  for (const Action& act : film.actions) {
    // Stopping at the first later action relies on the film's actions being sorted by start time;
    // the other loops over actions here do the same.
    if (act.start > call.tau) break;
    if (!call.mine(act)) continue;
    const std::string& v = act.verb;
    if (v == "facing") {
      a = act.toIsNumber ? act.toNumber : facingWord(act.toText);
    } else if (isWalkVerb(v)) {
      const WalkState early = walkStateAt(film, call.index, act.start + 0.05);
      const V2 p = call.actionPoint(act);
      const double from = early.dx + layer.x;
      // Compares the goal with where the figure stood just after the walk began. A goal within 1
      // unit sideways leaves the facing alone. The turn has no end time, so the figure keeps
      // facing that way after arriving.
      if (std::fabs(p.x - from) > 1) a = p.x > from ? 90 : -90;
    } else if (v == "point" || v == "use" || v == "give" || v == "look") {
      V2 p;
      if (!call.pointNow(act, p) || v == "look") continue;  // a look turns only the head
      const double s = p.x >= x0 ? 1 : -1;
      // A figure facing nearly front opens 55 degrees toward the point, and one turned the wrong
      // way is mirrored: 90 with a point on the left becomes -90. Beyond 150 degrees it is left
      // with its back to the viewer.
      if (std::fabs(a) < 30)
        a = 55 * s;
      else if (std::fabs(a) <= 150 && (a > 0) != (s > 0))
        a = -a;
    }
  }
  for (const Action& act : film.actions) {
    if (act.start > call.tau) break;
    // In a lead action the target is the leader and "with" names the one led, so this layer copies
    // the leader's sideways direction. A leader without sideways speed changes nothing.
    if (act.verb != "lead" || refHead(act.with) != layer.id) continue;
    const auto leader = film.layerIndex.find(refHead(act.target));
    if (leader == film.layerIndex.end()) continue;
    const WalkState led = walkStateAt(film, leader->second, call.tau);
    if (led.vx != 0) a = led.vx > 0 ? 90 : -90;
  }
  if (walk.gait != 0) {
    if (walk.vx != 0) a = walk.vx > 0 ? 90 : -90;
    if (film.horizon > -1e8) {
      // On a floor with a horizon, walking up or down the screen is walking
      // away or toward the viewer.
      const WalkState ahead = walkStateAt(film, call.index, call.tau + 0.06);
      const double vx = (ahead.dx - walk.dx) / 0.06, vy = (ahead.dy - walk.dy) / 0.06;
      // Steep movement shows the back or the front. A slanted climb gets 140 degrees: at vx 30 and
      // vy -20 the slope is too shallow for the back view, but the figure still turns partly away.
      // A slanted descent keeps the sideways facing set above.
      if (std::fabs(vy) > 8 && std::fabs(vy) > 1.2 * std::fabs(vx))
        a = vy < 0 ? 180 : 0;
      else if (vy < -8 && std::fabs(vx) > 8)
        a = vx > 0 ? 140 : -140;
    }
  }
  return a;
}

// View name and mirroring from the facing as the camera sees it, then the
// kit's and the layer's overrides.
void chooseView(PoseCall& call, double facing, const std::string& viewOverride) {
  const Drawing& drawing = call.drawing;
  FigurePose& pose = call.pose;
  // Wrapping keeps the difference within half a turn: facing 180 with the camera at -90 gives 270,
  // which becomes -90, a mirrored side view.
  const double r = wrapDegrees(facing - stageViewAnglesAt(call.film, call.tau));
  const double d = std::fabs(r);
  std::string view = d <= 25    ? "front"
                     : d <= 67  ? "three-quarter"
                     : d <= 125 ? "side"
                     : d <= 160 ? "three-quarter"
                                : "back";
  // Animals read best from the side; head-on only when drawn so.
  if (!call.person && view != "side" && drawing.views.count("side"))
    view = drawing.views.count("front") && d <= 25 ? "front" : "side";
  // Turned views are drawn facing right, so a negative angle flips them. An override below
  // replaces the view but leaves this flag as it was computed here.
  pose.mirrored = r < -1e-6 && view != "front" && view != "back";
  if (call.person && call.film.kit.figureView == "side") {
    if (!viewOverride.empty()) {
      view = viewOverride;
    } else if (view == "front" || view == "three-quarter") {
      view = "side";
      // The flag has to be worked out again, because a front view at -10 degrees was left
      // unflipped and the side view that replaces it must face left.
      pose.mirrored = r < -1e-6;
    }
  } else if (!viewOverride.empty()) {
    view = viewOverride;
  }
  // The name is swapped for a view the drawing has, which lets figurePoseAt look it up directly
  // afterwards.
  pose.view = rigViewNameFor(drawing, view);
}

// Runs only while the figure is not walking. The layer's index shifts the phase, so figures
// standing together do not sway in step.
void idle(PoseCall& call) {
  auto& angle = call.pose.angles;
  // Film time, not stepped: idling keeps moving between steps.
  const double u = call.index * 1.7 + call.t;
  if (!call.person) {
    angle["tail"] = 10 * std::sin(2.2 * u);
    angle["head"] = 2 * std::sin(0.8 * u);
    return;
  }
  angle["torso"] = 1.2 * std::sin(1.3 * u);
  angle["head"] = 1.5 * std::sin(0.9 * u + 1);
}

void posture(PoseCall& call, const WalkState& walk) {
  if (walk.pose.empty()) return;
  FigurePose& pose = call.pose;
  auto& angle = pose.angles;
  // The change into the posture takes half a second from poseStart. The angles below are assigned,
  // not added, and so replace what idling or walking gave those bones.
  const double p = deduv::easeInOutCubic(clamp01((call.tau - walk.poseStart) * 2));
  if (walk.pose == "sit") {
    if (call.profile) {
      angle["thigh.R"] = -88 * p;
      angle["thigh.L"] = -84 * p;
      angle["shin.R"] = 86 * p;
      angle["shin.L"] = 82 * p;
    } else {
      // Seen from the front a bent leg cannot be shown by turning it, so the thigh shrinks to 0.3
      // of its height. The shin and foot hang from the thigh and shrink along with it.
      pose.scales["thigh.R"] = pose.scales["thigh.L"] = {1, 1 - 0.7 * p};
    }
  } else if (walk.pose == "kneel") {
    if (call.profile) {
      angle["thigh.R"] = -70 * p;
      angle["shin.R"] = 70 * p;
      angle["thigh.L"] = 8 * p;
      angle["shin.L"] = 82 * p;
      angle["foot.L"] = 10 * p;
    } else {
      pose.scales["shin.R"] = pose.scales["shin.L"] = {1, 1 - 0.7 * p};
    }
  }
}

// The bone a "pose" entry moves: arm pairs are named by the arm as the
// viewer sees it from the front, and swap sides in the other views.
std::string poseBone(const std::string& name, bool front, double& value) {
  if (name == "armL.0") return front ? "upperarm.L" : "upperarm.R";
  if (name == "armL.1") return front ? "forearm.L" : "forearm.R";
  if (name == "armR.0" || name == "armR.1") {
    // The right arm's values are negated, so equal numbers for armL and armR give a symmetric
    // pose. An armR.0 of 30 turns upperarm.R by -30 in the front view.
    value = -value;
    if (name == "armR.0") return front ? "upperarm.R" : "upperarm.L";
    return front ? "forearm.R" : "forearm.L";
  }
  if (name == "lean") return "torso";
  if (name == "tilt") return "head";
  return name;
}

void poseActions(PoseCall& call) {
  auto& angle = call.pose.angles;
  for (const Action& act : call.film.actions) {
    if (act.start > call.tau) break;
    if (act.verb != "pose" || !call.mine(act)) continue;
    const double fadeIn = clamp01((call.tau - act.start) / 0.4);
    // The pose fades out over 0.4 s after its end: one starting at 2 s for 3 s has full weight
    // from 2.4 to 5 s, half at 5.2 s and none from 5.4 s. Without a length, or with one above 1e8,
    // it stays.
    const double fadeOut = act.forSeconds > 0 && act.forSeconds <= 1e8
                               ? clamp01((act.forSeconds + act.start + 0.4 - call.tau) / 0.4)
                               : 1;
    const double w = std::min(fadeIn, fadeOut);
    const std::map<std::string, double>* bones = &act.bones;
    // Bones listed in the action win over a named pose of the drawing. A name the drawing does not
    // know skips the action.
    if (bones->empty() && !act.toText.empty()) {
      const auto named = call.drawing.poses.find(act.toText);
      if (named == call.drawing.poses.end()) continue;
      bones = &named->second;
    }
    // Names are resolved before blending so that two names for one bone, such as "lean" and
    // "torso", are blended once. The later name in map order wins, here "torso".
    std::map<std::string, double> mapped;
    for (const auto& [name, given] : *bones) {
      double v = given;
      const std::string bone = poseBone(name, call.pose.view == "front", v);
      mapped[bone] = v;
    }
    for (const auto& [bone, v] : mapped) {
      double& x = angle[bone];
      // Blends from the angle reached so far, so the walk or an earlier pose shows through while
      // the weight is below 1.
      x = (1 - w) * x + w * v;
    }
  }
}

void limitsAndHead(PoseCall& call) {
  FigurePose& pose = call.pose;
  // Drawn-face figures have their own limits; plain rigs keep elbows and
  // knees bending the way they can.
  if (call.profile && !call.drawing.face) {
    // Only angles already present are clamped; looking them up with find avoids adding entries for
    // bones that nothing moved.
    for (const char* bone : {"forearm.L", "forearm.R"})
      if (auto it = pose.angles.find(bone); it != pose.angles.end()) it->second = std::clamp(it->second, -160.0, 8.0);
    for (const char* bone : {"shin.L", "shin.R"})
      if (auto it = pose.angles.find(bone); it != pose.angles.end()) it->second = std::clamp(it->second, -8.0, 160.0);
  }
  const double k = call.film.kit.figureHead;
  if (k != 1) {
    auto found = pose.scales.find("head");
    // A pair of zeros counts as unset, since multiplying it would leave the head without size.
    if (found == pose.scales.end() || (found->second.first == 0 && found->second.second == 0))
      pose.scales["head"] = {1, 1};
    auto& s = pose.scales["head"];
    s.first *= k;
    s.second *= k;
  }
}

void faceHints(PoseCall& call) {
  FigurePose& pose = call.pose;
  const DrawingView& view = *call.view;
  // Starts from the layer's face, and later actions overwrite earlier ones. A face action lasts
  // until another replaces it, while talking and looking end after their time.
  pose.face = call.layer.face;
  for (const Action& act : call.film.actions) {
    if (act.start > call.tau) break;
    if (!call.mine(act)) continue;
    const std::string& v = act.verb;
    if (v == "face") {
      pose.face = act.toText == "calm" || act.toText == "neutral" ? std::string() : act.toText;
    } else if (v == "talk") {
      if (call.tau >= act.start + (act.forSeconds > 0 ? act.forSeconds : 2)) continue;
      // Nine mouth steps a second, open or shut at random.
      const double n = std::floor((call.tau - act.start) * 9);
      // The draw depends on the step number and the layer's index, so the same time gives the same
      // mouth, and figures talking together differ. On a shut step the face set so far stays.
      if (scatter(3.1 * n + call.index) > 0.42) pose.face = view.faces.count("talk") ? "talk" : "open";
    } else if (v == "look" || v == "point" || v == "use") {
      if (call.tau > act.start + (act.forSeconds > 0 ? act.forSeconds : 3)) continue;
      V2 p;
      if (!call.pointNow(act, p)) continue;
      const V2 q = call.toFigure(p);
      const V2 neck = viewJoint(view, "neck", call.centre);
      const V2 dv{q.x - neck.x, q.y - neck.y};
      const double n = std::max(std::hypot(dv.x, dv.y), 1e-6);
      // Only the direction counts, not the distance. In a figure 200 high the eyes shift by at
      // most 1.6 sideways and 1.2 up or down.
      pose.lookX = dv.x / n * call.height * 0.008;
      pose.lookY = dv.y / n * call.height * 0.006;
      // The head follows 0.4 of the slope toward the point, up to 14 degrees: a slope of 30 gives
      // 12, and 45 gives 18, cut to 14. It is added to the head angle the earlier steps left.
      if (v == "look" && call.profile)
        pose.angles["head"] += std::clamp(std::atan2(dv.y, std::fabs(dv.x)) * 180 / std::numbers::pi * 0.4, -14.0, 14.0);
    }
  }
}

void blink(PoseCall& call) {
  // Each figure blinks with its own period of 3.1 to 4.8 s.
  const double period = 3.1 + 1.7 * scatter(call.index + 0.5);
  // Each figure also starts at its own place within its period, so blinks do not begin together at
  // time 0.
  const double m = std::fmod(scatter(call.index + 7.3) * period + call.t, period);
  // The lid closes and opens again along half a sine wave within 0.14 s, fully shut at 0.07 s.
  if (m < 0.14) call.pose.blink = std::sin(m / 0.14 * std::numbers::pi);
}

}  // namespace

// Assigns the cycle's angles outright, so it must run before the steps that add to them or bend
// the arms. A gait of 0 leaves the pose untouched.
void applyGaitCycle(const Drawing& drawing, const DrawingView& view, const WalkState& walk, FigurePose& pose) {
  if (walk.gait == 0) return;
  auto& angle = pose.angles;
  const bool person = drawing.rig == "person";
  const bool profile = pose.view == "side" || pose.view == "three-quarter";
  const double h = drawing.boxHeight;
  const double stride = (person ? 0.55 : 0.6) * h;
  // The phase follows the distance covered, not time, so the legs keep pace with the ground at any
  // speed and stop with it. A person 200 high has a stride of 110; after 55 units the phase is a
  // quarter turn and thigh.R stands at -26 for gait 1. The lower bound of 1 keeps tiny drawings
  // from dividing by zero.
  const double phi = walk.distance / std::max(stride, 1.0) * std::numbers::pi;
  const double g = walk.gait == 2 ? 1.55 : 1;
  const double s = std::sin(phi);
  // Cutting off the negative half keeps a knee bending one way and straight for the rest of the
  // cycle.
  const auto ahead = [phi](double k) { return std::max(0.0, std::sin(phi + k)); };
  if (!person) {
    // Diagonal legs swing together, and the other pair runs half a cycle behind.
    angle["leg.FL"] = angle["leg.BR"] = 24 * g * s;
    angle["leg.FR"] = angle["leg.BL"] = 24 * g * std::sin(phi + std::numbers::pi);
    angle["shin.FL"] = -20 * g * ahead(1.6);
    angle["shin.FR"] = -20 * g * ahead(1.6 + std::numbers::pi);
    angle["shin.BL"] = 18 * g * ahead(1.6);
    angle["shin.BR"] = 18 * g * ahead(1.6 + std::numbers::pi);
    angle["head"] = 4 * std::sin(2 * phi);
    angle["tail"] = 12 * std::sin(2 * phi);
    pose.rootDrop = -std::fabs(s) * h * 0.025 * g;
    return;
  }
  if (profile) {
    angle["thigh.R"] = -26 * g * s;
    angle["thigh.L"] = 26 * g * s;
    angle["shin.R"] = 34 * g * ahead(1.9);
    angle["shin.L"] = 34 * g * ahead(1.9 + std::numbers::pi);
    // A hand holding a prop swings less.
    const double kR = handHasProp(view, "R") ? 0.25 : 1;
    const double kL = handHasProp(view, "L") ? 0.25 : 1;
    angle["upperarm.R"] = 24 * g * s * kR;
    angle["upperarm.L"] = -24 * g * s * kL;
    angle["forearm.R"] = angle["forearm.L"] = -18 * g;
    if (walk.gait == 2) angle["torso"] = 9;
  } else {
    // Seen from the front or back the stepping leg shortens.
    pose.scales["shin.R"] = {1, 1 - 0.18 * std::max(0.0, s)};
    pose.scales["shin.L"] = {1, 1 - 0.18 * std::max(0.0, -s)};
    angle["upperarm.R"] = angle["upperarm.L"] = -8 * s;
  }
  // The absolute value makes the body bob once per step, two times in a full cycle. At height 200
  // and gait 1 the shift reaches -3.6.
  pose.rootDrop = -std::fabs(s) * h * 0.018 * g;
}

V2 PoseCall::toFigure(V2 p) {
  if (!inverseDone_) {
    // The inverse is kept after the first call, so pose.mirrored must be final by then.
    // figurePoseAt chooses the view before any step that maps points.
    inverse_ = figureTransformAt(film, index, t, pose.mirrored).inverse();
    inverseDone_ = true;
  }
  return inverse_.apply(p);
}

Affine PoseCall::waistRotation(double degrees) const {
  const V2 j = viewJoint(*view, "waist", centre);
  return Affine::translation(j.x, j.y) * Affine::rotation(degrees) * Affine::translation(-j.x, -j.y);
}

V2 PoseCall::actionPoint(const Action& action) const {
  if (action.hasPoint) return {action.pointX, action.pointY};
  V2 p;
  // Evaluating at the action's start fixes the goal where it was then, while pointNow follows a
  // target that moves.
  return evalPositionExpr(film, action.toText, action.start, p) ? p : V2{};
}

bool PoseCall::pointNow(const Action& action, V2& out) const {
  if (action.hasPoint) {
    out = {action.pointX, action.pointY};
    return true;
  }
  return evalPositionExpr(film, action.toText, tau, out);
}

bool PoseCall::mine(const Action& action) const { return refHead(action.target) == layer.id; }

// Reads without inserting, so asking about an unmoved bone adds no entry to the pose.
double PoseCall::angle(const std::string& bone) const {
  const auto found = pose.angles.find(bone);
  return found == pose.angles.end() ? 0 : found->second;
}

FigurePose figurePoseAt(const World& film, int index, double t) {
  FigurePose pose;
  if (index < 0 || std::size_t(index) >= film.layers.size()) return pose;
  const Layer& layer = film.layers[std::size_t(index)];
  const Drawing* drawing = nullptr;
  // A rig without views is an error of its film already: nothing to pose.
  if (!rigDrawingOf(film, layer, drawing) || drawing->views.empty()) return pose;
  // The call holds a reference to pose, so every step below writes into the object returned.
  // Action timing uses the quantized time, while idling, blinks and placement use t.
  PoseCall call{film, index, layer, *drawing, quantizeTime(film, t), t, pose};
  call.person = drawing->rig == "person";
  const WalkState walk = walkStateAt(film, index, call.tau);
  const double facing = facingAt(call, walk);
  // The last view action up to now replaces the layer's own view; one with empty text returns to
  // the automatic choice.
  std::string viewOverride = layer.view;
  for (const Action& act : film.actions) {
    if (act.start > call.tau) break;
    if (act.verb == "view" && call.mine(act)) viewOverride = act.toText;
  }
  chooseView(call, facing, viewOverride);
  // The lookup cannot miss, because chooseView stored the name of an existing view. The view,
  // centre, height and profile must be set before the steps below, which read them.
  call.view = &drawing->views.at(pose.view);
  call.centre = drawingBoxCentre(*drawing);
  call.height = drawing->boxHeight;
  call.profile = pose.view == "side" || pose.view == "three-quarter";

  if (walk.gait != 0)
    applyGaitCycle(*drawing, *call.view, walk, pose);
  else
    idle(call);
  if (call.person) {
    if (drawing->age == "old" && call.profile) {
      pose.angles["torso"] += 9;
      pose.angles["head"] += 5;
    }
    // Posture comes after the walk or idling so that its leg angles win, and the arm gestures
    // after both because they build on the pose so far.
    posture(call, walk);
    applyArmGestures(call);
  }
  poseActions(call);
  // Fixed offsets are added after the pose actions, so a pose at full weight does not wipe them
  // out. For a person the limits come next and also hold for the offsets.
  for (const auto& [bone, v] : layer.fix) pose.angles[bone] += v;
  if (call.person) limitsAndHead(call);
  faceHints(call);
  blink(call);
  return pose;
}

}  // namespace sl
