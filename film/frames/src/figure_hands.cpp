// The two-bone arm solve and the small hand queries of rigged people.
#include <algorithm>
#include <cmath>

#include "film/document/drawing.h"
#include "film/document/film_small.h"
#include "film/document/world.h"
#include "film/frames/figure_arms.h"
#include "film/frames/figure_pose.h"
#include "frame_math.h"

namespace sl {

namespace {

using frame_helpers::kDegrees;
using frame_helpers::length;
using frame_helpers::sub;
// Solves a two-segment arm for a target and answers where a figure's hand is and what shape it has
// at a given time. twoBoneIK works on bare points and returns two turns in degrees; handShapeAt
// reads the film's actions up to the asked time. drawnHandPoint joins the pose, the bone
// transforms and the figure's placement to carry handPoint's rest position into film space.
double cross(V2 u, V2 v) { return u.x * v.y - u.y * v.x; }
double direction(V2 v) { return std::atan2(v.y, v.x); }

}  // namespace

std::pair<double, double> twoBoneIK(V2 s, V2 e, V2 w, V2 t, double bias, bool elbowDown, bool profile) {
  const double l1 = std::max(length(sub(e, s)), 1e-6);
  const double l2 = std::max(length(sub(w, e)), 1e-6);
  double d = length(sub(t, s));
  // A target out of reach is pulled to just inside the range the two bones can span, so the arm
  // nearly straightens or folds toward it. With both bones 10 long, a target 25 away is solved as
  // 19.999.
  d = std::max(d, std::fabs(l1 - l2) + 0.001);
  d = std::min(d, l1 + l2 - 0.001);
  const double base = direction(sub(t, s));
  // Law of cosines for the angle at the shoulder: with both bones 10 and d 10 the cosine is 0.5,
  // so the elbow lies 60 degrees to either side of the line to the target.
  const double bend = std::acos(std::clamp((l1 * l1 + d * d - l2 * l2) / (2 * l1 * d), -1.0, 1.0));
  const double th1 = base + bend, th2 = base - bend;
  const V2 e1{s.x + l1 * std::cos(th1), s.y + l1 * std::sin(th1)};
  const V2 e2{s.x + l1 * std::cos(th2), s.y + l1 * std::sin(th2)};
  double th = elbowDown == (e2.y > e1.y) ? th2 : th1;
  if (profile) {
    // Seen from the side an elbow bends one way only.
    const double c1 = cross(sub(e1, s), sub(t, e1));
    const double c2 = cross(sub(e2, s), sub(t, e2));
    // The two elbows mirror each other about the line to the target, so their cross products
    // differ in sign and the one turning negative is taken. When both signs agree, as with a
    // target on the shoulder, the elbowDown choice stands.
    if ((c1 <= 0) != (c2 <= 0)) th = c1 <= 0 ? th1 : th2;
  }
  const V2 elbowAt{s.x + l1 * std::cos(th), s.y + l1 * std::sin(th)};
  const double upper = wrapDegrees((th - direction(sub(e, s))) * kDegrees - bias);
  // The forearm inherits bias and the upper arm's turn, so both come off its own. With bias 5,
  // upper -65 and a total turn of -90, fore is -30.
  const double fore = wrapDegrees((direction(sub(t, elbowAt)) - direction(sub(w, e))) * kDegrees - bias - upper);
  return {upper, fore};
}

bool handHasProp(const DrawingView& view, const std::string& side) {
  const std::string hand = "hand." + side;
  return std::any_of(view.parts.begin(), view.parts.end(),
                     [&](const DPart& p) { return p.bone == hand && p.name != hand; });
}

V2 handPoint(const DrawingView& view, const std::string& side, V2 fallback) {
  const auto joint = view.joints.find("hand." + side);
  if (joint != view.joints.end()) return joint->second;
  const V2 wrist = viewJoint(view, "wrist." + side, fallback);
  const V2 elbow = viewJoint(view, "elbow." + side, fallback);
  // Without a hand joint the hand lies 0.3 of a forearm beyond the wrist: elbow at x 0 and wrist
  // at x 10 give 13.
  return {wrist.x + 0.3 * (wrist.x - elbow.x), wrist.y + 0.3 * (wrist.y - elbow.y)};
}

std::string handShapeAt(const World& film, int layer, double t, const std::string& sideSuffix) {
  std::string shape = "open";
  if (layer < 0 || std::size_t(layer) >= film.layers.size()) return shape;
  const std::string& id = film.layers[std::size_t(layer)].id;
  double latest = -1e9;
  for (const Action& act : film.actions) {
    if (act.start > t) break;
    if (refHead(act.target) != id) continue;
    const std::string& v = act.verb;
    std::string own;
    if (v == "point")
      own = "point";
    else if (v == "wave")
      own = "wave";
    else if (v == "raise" || v == "reach" || v == "pat" || v == "hug")
      own = "open";
    else if (v == "hold" || v == "carry" || v == "give" || v == "use" || v == "lead")
      own = "grip";
    else
      continue;
    if (act.how == "thumbs-up" || act.how == "open" || act.how == "point" || act.how == "grip" || act.how == "wave")
      own = act.how;
    const std::string side = act.side.empty() ? "R" : act.side;
    if (side != "both" && "." + side != sideSuffix) continue;
    if (v != "hold" && v != "carry" && v != "lead") {
      // A gesture that has run out is skipped, which lets an earlier hold show again. A wave at 3
      // s without a length counts until 4.6 s.
      const double duration = act.forSeconds > 0 ? act.forSeconds : v == "wave" ? 1.4 : v == "pat" ? 1.2 : 1.6;
      if (t > act.start + duration + 0.2) continue;
    }
    if (act.start >= latest) {
      shape = own;
      latest = act.start;
    }
  }
  return shape;
}

bool drawnHandPoint(const World& film, int layer, double t, const std::string& side, Affine& hand, V2& point) {
  const Drawing* drawing = nullptr;
  if (layer < 0 || std::size_t(layer) >= film.layers.size() ||
      !rigDrawingOf(film, film.layers[std::size_t(layer)], drawing))
    return false;
  const FigurePose pose = figurePoseAt(film, layer, t);
  const DrawingView* view = rigViewFor(*drawing, pose.view);
  if (!view) return false;
  BoneTransforms bones;
  boneTransforms(*drawing, *view, pose, bones);
  const auto bone = bones.find("hand." + side);
  // The pose's own mirroring must be passed here, or the hand would land on the wrong side of a
  // flipped figure.
  hand = figureTransformAt(film, layer, t, pose.mirrored) * (bone == bones.end() ? Affine() : bone->second);
  point = hand.apply(handPoint(*view, side, drawingBoxCentre(*drawing)));
  return true;
}

}  // namespace sl
