// A figure's pose at a time: travel to "to" points, each member's limb
// angles from its actions (blended in and out with smooth ramps), the bone
// chain, turning about, and props handed over or taken.
#include <algorithm>
#include <cmath>

#include "scene/world.h"
#include "shared_helpers.h"

namespace deduv {

namespace {

// The order must match `LimbAngles::kNames`, because bones find their angle by the name's position
// there while `rig` writes by these values.
enum Limb { legNear, legFar, shinNear, shinFar, armNear, armFar, foreNear, foreFar, torso, head };

// Rises from 0 to 1 with level ends, for example 0.25 gives about 0.16. Callers clamp the input,
// since the curve turns back outside 0 to 1.
double smoothUnclamped(double n) { return n * n * (3 - 2 * n); }

bool lowersTheBody(const std::string& verb) { return verb == "sit" || verb == "kneel"; }

// The bone chain's state for one bone: its angle and offset.
struct BonePlace {
  double angle = 0, x = 0, y = 0;
};

// What the parts of one member share.
struct MemberState {
  double d = 0;  // the member's own time
  // Far-off times stand for "never", so a figure without a give or take doesn't change its props.
  double giveAt = 1e30, takeAt = 1e30;
  double turnScale = 1, axis = 0;
  int32_t first = 0, last = 0;  // its bones
  BonePlace loose;              // where a part on none of its bones goes
};

}  // namespace

const char* const LimbAngles::kNames[LimbAngles::kCount] = {"legNear", "legFar",   "shinNear", "shinFar", "armNear",
                                                            "armFar",  "foreNear", "foreFar",  "torso",   "head"};

int LimbAngles::indexOf(const std::string& name) {
  for (int i = 0; i < kCount; ++i)
    if (name == kNames[i]) return i;
  return -1;
}

// A result of -1 means the pose lasts, and `poseAt` then never fades it out. Other verbs without
// an end get a default one: at 2 with 0.5 seconds gives 2 + 0.5 + 1.6 = 4.1.
double FigureAction::endTime() const {
  if (until >= 0) return until;
  if (verb == "sit" || verb == "kneel" || verb == "carry" || verb == "hold" || verb == "turn") return -1;
  return at + std::max(seconds, 0.35) + 1.6;
}

void setArmAngles(const FigureAction& action, double arm, double forearm, LimbAngles& angles) {
  if (action.side == "near" || action.side == "both") {
    angles.set(armNear, arm);
    angles.set(foreNear, forearm);
  }
  if (action.side == "far" || action.side == "both") {
    angles.set(armFar, arm);
    angles.set(foreFar, forearm);
  }
}

// Writes only the limbs the verb moves; `poseAt` leaves the unwritten ones to other actions, so a
// figure can walk and wave at once. `x` is the time since the action began plus the member's
// phase, `a` the thigh length and `b` the height. Angles are in degrees.
void Figure::rig(const FigureAction& action, double x, LimbAngles& g, double& drop, double& bob, double a, double b) {
  drop = 0;
  bob = 0;
  const std::string& v = action.verb;
  const double tau = 2 * kPi;
  if (isTravel(v)) {
    const bool run = v == "run", march = v == "march";
    const double f = run ? 1.5 : march ? 1.0 : 0.9;
    const double L = run ? 36 : march ? 22 : 24;
    const double A = run ? 40 : march ? 8 : 20;
    const double theta = tau * f * x, s = std::sin(theta);
    // The legs swing in opposition, and each arm swings against the leg on its own side.
    g.set(legNear, L * s);
    g.set(legFar, -L * s);
    // A shin bends further only while its leg's angle is negative: from -6 at rest or forward to
    // -32 at the far end of the swing.
    g.set(shinNear, -6 - 26 * std::max(-s, 0.0));
    g.set(shinFar, -6 - 26 * std::max(s, 0.0));
    g.set(armNear, -A * s);
    g.set(armFar, A * s);
    g.set(foreNear, run ? 72 : 12);
    g.set(foreFar, run ? 72 : 12);
    if (run) g.set(torso, -12);
    // The body is highest as the legs pass each other and lowest at full swing, by up to 1.2% of
    // the height.
    bob = std::abs(std::cos(theta)) * b * 0.012;
  } else if (v == "point") {
    setArmAngles(action, 85, 5, g);
  } else if (v == "raise") {
    setArmAngles(action, 165, 10, g);
  } else if (v == "wave") {
    setArmAngles(action, 150, 25 * std::sin(tau * 2.2 * x) + 15, g);
  } else if (v == "cheer") {
    g.set(armNear, 160);
    g.set(armFar, 150);
    g.set(foreNear, 15);
    g.set(foreFar, 20);
    bob = std::abs(std::sin(tau * 1.6 * x)) * b * 0.02;
  } else if (v == "give" || v == "take") {
    setArmAngles(action, 70, 15, g);
  } else if (v == "hold") {
    setArmAngles(action, 45, 70, g);
  } else if (v == "carry") {
    g.set(armNear, 40);
    g.set(foreNear, 80);
    g.set(armFar, 40);
    g.set(foreFar, 80);
  } else if (v == "talk") {
    setArmAngles(action, 30, 15 * std::sin(tau * 1.3 * x) + 50, g);
    g.set(head, 4 * std::sin(tau * 0.9 * x));
  } else if (v == "thrust") {
    setArmAngles(action, 65 + 18 * std::max(std::sin(tau * 1.2 * x), 0.0), 8, g);
  } else if (v == "sit") {
    g.set(legNear, 85);
    g.set(legFar, 80);
    g.set(shinNear, -85);
    g.set(shinFar, -80);
    g.set(armNear, 12);
    g.set(foreNear, 45);
    g.set(armFar, 10);
    g.set(foreFar, 40);
    // Lowers the body by nearly a thigh's length to match the folded legs.
    drop = a * 0.95;
  } else if (v == "kneel") {
    g.set(legNear, 85);
    g.set(shinNear, -85);
    g.set(legFar, 0);
    g.set(shinFar, -90);
    drop = a * 0.95;
  } else if (v == "bow") {
    g.set(torso, -35);
    g.set(head, -10);
  } else if (v == "nod") {
    g.set(head, -12 * std::abs(std::sin(tau * 1.2 * x)));
  }
}

// Works the whole pose out afresh from `t` and keeps nothing between calls, so times may be asked
// for in any order. Parts without a valid member keep the default pose set here.
void Figure::poseAt(double t, bool noTravel, std::vector<FigurePartPose>& out) const {
  out.assign(std::size_t(std::max(partCount, 0)), FigurePartPose{0, 0, 0, false, 1.0, 0});

  // 1. Travel to the "to" points, one walk after another.
  double px = x, py = y;
  if (!noTravel)
    for (const FigureAction& a : actions) {
      if (!isTravel(a.verb) || !a.hasTo || a.at > t) continue;
      // Without an end after its start, the walk takes one second.
      const double duration = a.until > a.at ? a.until - a.at : 1.0;
      const double f = std::min((t - a.at) / std::max(duration, 0.000001), 1.0);
      px += (a.toX - px) * f;
      py += (a.toY - py) * f;
      if (f < 1) break;
    }
  const double dx = px - x, dy = py - y;
  // Travel is in the figure's outer units but is added to bone offsets, which are scaled in step
  // 6. Dividing by the scale cancels that, and the floor avoids dividing by zero.
  const double unit = std::max(scale, 1e-12);
  const double rot = rotation * kPi / 180;
  const double cr = std::cos(rot), sr = std::sin(rot);
  const int32_t boneCount = int32_t(bones.size());
  std::vector<BonePlace> place(bones.size());
  std::vector<MemberState> state(members.size());

  for (std::size_t i = 0; i < members.size(); ++i) {
    const CrowdMember& member = members[i];
    MemberState& ms = state[i];
    // Limbs, turns and props follow the member's own time, while travel above uses `t`, so a crowd
    // moves along together.
    const double d = t - member.timeOffset;
    const double a = member.scale * thigh, b = member.scale * height;

    // 2. The member's limb angles from its actions.
    LimbAngles angles;
    double h = 0, g = 0;
    for (const FigureAction& act : actions) {
      if (act.verb == "turn") continue;
      const double r = act.seconds > 0 ? act.seconds : isTravel(act.verb) ? 0.25 : 0.4;
      const double e = act.endTime();
      // The weight climbs over `r` seconds from the start and falls over `r` seconds from the end.
      // An action at 1 with a ramp of 0.4 has half its weight at 1.2.
      double w = smoothUnclamped(std::clamp((d - act.at) / r, 0.0, 1.0));
      if (e >= 0) w *= 1 - smoothUnclamped(std::clamp((d - e) / r, 0.0, 1.0));
      // Noted before the weight test, so the moment is known even while the action is still to
      // come. A give at 2 with a 0.4 second ramp hands over at 2.55, and the earliest give counts.
      if (act.verb == "give") ms.giveAt = std::min(ms.giveAt, act.at + r + 0.15);
      if (act.verb == "take") ms.takeAt = std::min(ms.takeAt, act.at + r + 0.15);
      if (!(w > 0)) continue;
      LimbAngles fresh;
      double drop = 0, bob = 0;
      rig(act, d - act.at + member.phase, fresh, drop, bob, a, b);
      for (int limb = 0; limb < LimbAngles::kCount; ++limb) {
        if (!fresh.written[std::size_t(limb)]) continue;
        double& value = angles.value[std::size_t(limb)];
        // Moves from the angle so far towards this action's angle, so at full weight a later
        // action replaces earlier ones on that limb.
        value += (fresh.value[std::size_t(limb)] - value) * w;
        angles.written[std::size_t(limb)] = true;
      }
      // Only the actions that lower the body move it up or down: a seated
      // figure that talks stays seated.
      if (lowersTheBody(act.verb)) h += (drop - h) * w;
      // The largest bob wins rather than the sum, so overlapping actions don't lift the figure
      // twice.
      g = std::max(g, bob * w);
    }

    // 3. The bone chain.
    const int32_t first = std::clamp(member.firstBone, 0, boneCount);
    // A member's bones run up to the next member's first bone, so members must be stored in bone
    // order. The clamps keep the ranges inside the list.
    const int32_t last =
        i + 1 < members.size() ? std::clamp(members[i + 1].firstBone, first, boneCount) : boneCount;
    ms.d = d;
    ms.first = first;
    ms.last = last;
    ms.loose = {0, dx / unit, dy / unit + g - h};
    const double s = member.facesLeft ? -1 : 1;
    for (int32_t k = first; k < last; ++k) {
      const FigureBone& bone = bones[std::size_t(k)];
      BonePlace& p = place[std::size_t(k)];
      // Parents must come before their children, because a child reads its parent's finished
      // place. A bone with no earlier parent is treated as a root and only takes the travel and
      // the rise or drop.
      if (bone.parent < 0 || bone.parent >= k) {
        p = {0, dx / unit, dy / unit + g - h};
        continue;
      }
      const int limb = LimbAngles::indexOf(bone.name);
      // Angles are mirrored for a member that faces left, and a bone that isn't a limb doesn't
      // turn by itself.
      const double alpha = (limb >= 0 ? angles.value[std::size_t(limb)] : 0) * s * kPi / 180;
      const double ca = std::cos(alpha), sa = std::sin(alpha);
      // This offset keeps the pivot still while the bone turns. For a pivot of (10, 0) and 90
      // degrees it is (10, -10), which brings the turned point (0, 10) back to (10, 0).
      const double tx = bone.pivotX - (bone.pivotX * ca - bone.pivotY * sa);
      const double ty = bone.pivotY - (bone.pivotX * sa + bone.pivotY * ca);
      const BonePlace& q = place[std::size_t(bone.parent)];
      const double cq = std::cos(q.angle), sq = std::sin(q.angle);
      // The bone's own turn is applied first and the parent's place after it, so children follow
      // their parents.
      p = {alpha + q.angle, cq * tx - sq * ty + q.x, sq * tx + cq * ty + q.y};
    }

    // 4. Turning about: the member's horizontal scale, never quite 0.
    const double o = member.facesLeft ? -1 : 1;
    double k = o, turnScale = 1;
    for (const FigureAction& act : actions) {
      if (act.verb != "turn" || act.at > d) continue;
      // A direction of 0 means back to the way the member was drawn.
      const double D = act.turnDirection != 0 ? act.turnDirection : o;
      if (D == k) continue;
      const double q = std::clamp((d - act.at) / (act.seconds > 0 ? act.seconds : 0.45), 0.0, 1.0);
      const double w = smoothUnclamped(q);
      // The scale is relative to the drawn facing: 1 as drawn, -1 mirrored. Turning from right to
      // left at weight 0.25 gives 0.5.
      turnScale = (D / o - k / o) * w + k / o;
      if (w < 1) break;
      k = D;
      turnScale = D / o;
    }
    if (std::abs(turnScale) < 0.04) turnScale = turnScale < 0 ? -0.04 : 0.04;

    // 5. The axis it turns about: its first bone's pivot.
    double axis = x;
    if (member.firstBone >= 0 && member.firstBone < boneCount) {
      const FigureBone& bone = bones[std::size_t(member.firstBone)];
      const BonePlace& p = place[std::size_t(member.firstBone)];
      // The same mapping from body to sheet as in step 6, so the axis stays on the moving figure.
      axis = x + cr * (p.x + bone.pivotX - originX) * scale - sr * (p.y + bone.pivotY - originY) * scale;
    }

    ms.turnScale = turnScale;
    ms.axis = axis;
  }

  // 6. Each part, on its member's bone.
  const std::size_t parts = std::min({std::size_t(std::max(partCount, 0)), partMember.size(), partBone.size(),
                                      partAnchorX.size(), partAnchorY.size()});
  for (std::size_t k = 0; k < parts; ++k) {
    const int32_t m = partMember[k];
    if (m < 0 || m >= int32_t(members.size())) continue;
    const MemberState& ms = state[std::size_t(m)];
    const int32_t bi = partBone[k];
    // A bone index outside the member's own range falls back to the loose place, so the part still
    // travels with its member.
    const BonePlace& p = bi >= ms.first && bi < ms.last ? place[std::size_t(bi)] : ms.loose;
    const double ax = partAnchorX[k], ay = partAnchorY[k];
    const double cv = std::cos(p.angle), sv = std::sin(p.angle);
    const double lx = (cv * ax - sv * ay + p.x - originX) * scale;
    const double ly = (cv * ay + sv * ax + p.y - originY) * scale;
    FigurePartPose& pose = out[k];
    pose.x = lx * cr + x - ly * sr;
    pose.y = lx * sr + y + ly * cr;
    // Only the bone's angle, in degrees; the figure's rotation affects the position above but
    // isn't included here.
    pose.angle = p.angle * 180 / kPi;
    pose.turnScale = ms.turnScale;
    pose.turnAxisX = ms.axis;
    // Props held from the start vanish at the give; otherwise they stay hidden until the take.
    if (k < partHideable.size() && partHideable[k]) pose.hidden = startsWithProps ? ms.d >= ms.giveAt : ms.d < ms.takeAt;
  }
}

}  // namespace deduv
