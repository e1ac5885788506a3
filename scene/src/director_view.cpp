// The measures every director check shares. Each is a pure function of the
// loaded stage and a time.
#include "scene/director_view.h"

#include <algorithm>
#include <cmath>

#include "scene/stage_subjects.h"
#include "scene/world.h"
#include "shared_helpers.h"

namespace deduv {

// Turns a stage and a time into what the camera sees, with no state kept between calls. The first
// step builds an orthonormal eye frame with the tangents of its half angles, swapping the
// reference axis near vertical, where the cross product would vanish. Points are projected through
// that frame so that 1 is the frame's edge, and cards become world quads or single points from
// their pose. The last functions answer which shot is on or moving and how long it holds.
StageView stageViewAt(const World& world, double t) {
  const StageCamera c = stageCameraAt(world, t);
  StageView v;
  v.eye = c.eye;
  const V3 d = c.look - c.eye;
  const double l = length(d);
  v.forward = l > 1e-12 ? d * (1 / l) : V3{0, 0, 1};
  V3 reference{0, 1, 0};
  if (v.forward.y > 0.995) reference = {0, 0, 1};
  else if (v.forward.y < -0.995) reference = {0, 0, -1};
  const V3 r = cross(v.forward, reference);
  const double rl = length(r);
  v.right = rl > 1e-12 ? r * (1 / rl) : V3{0, 0, 1};
  v.up = cross(v.right, v.forward);
  v.tanHalf = std::tan(c.lens / 2 * kDegree);
  v.tanHalfWide = v.tanHalf * kCheckAspect;
  return v;
}

std::optional<FramePoint> projectToView(const StageView& view, const V3& point) {
  const V3 r = point - view.eye;
  const double depth = dot(r, view.forward);
  // Written as a negation so that a NaN depth is refused along with points behind the eye or too
  // close to divide by.
  if (!(depth > 0.01)) return std::nullopt;
  return FramePoint{dot(r, view.right) / (depth * view.tanHalfWide), dot(r, view.up) / (depth * view.tanHalf)};
}

bool inFrame(const std::optional<FramePoint>& p) { return p && std::fabs(p->x) <= 1 && std::fabs(p->y) <= 1; }

std::optional<CardQuad> cardQuadAt(const StageDef& stage, const StageCard& card, double t) {
  if (card.screen) return std::nullopt;
  const CardPose pose = cardPoseAt(stage, card, t, nullptr, true);
  if (!pose.shown) return std::nullopt;
  const double k = card.scale * pose.scale;
  const double w = card.boundsHalfWidth * k, h = 2 * card.boundsHalfHeight * k;
  const bool standing = !cardLiesInPlane(stage, card);
  // A standing card's position is its bottom edge, a lying card's its middle: with h = 2 the first
  // spans 0 to 2, the second -1 to 1.
  const double lo = standing ? 0 : -h / 2, hi = standing ? h : h / 2;
  const V3& p = pose.position;
  const V3 a = pose.across * w;
  CardQuad q;
  q.c0 = p - a + pose.up * lo;
  q.c1 = p + a + pose.up * lo;
  q.c2 = p + a + pose.up * hi;
  q.c3 = p - a + pose.up * hi;
  q.normal = pose.normal;
  q.centre = (q.c0 + q.c2) * 0.5;
  return q;
}

double blurAtPoint(const StageCamera& camera, const V3& forward, double focalPixels, const V3& point) {
  // The floor keeps the division finite for points at or behind the eye.
  const double z = std::max(dot(point - camera.eye, forward), 0.001);
  return std::fabs(z - camera.focus) * camera.aperture * 0.003 * focalPixels / z;
}

V3 cardPointAt(const StageDef& stage, const StageCard& card, const CardPose& pose, double x, double y) {
  const double k = pose.scale * card.scale;
  V3 base = pose.position;
  if (!cardLiesInPlane(stage, card)) base = base + pose.up * (card.boundsHalfHeight * k);
  return base + pose.across * ((x - card.boundsCentreX) * k) + pose.up * ((y - card.boundsCentreY) * k);
}

int shotOnScreenAt(const StageDef& stage, double t) {
  int on = -1;
  // The scan doesn't stop at a match, so the last listed shot already cut to wins; before all cuts
  // the answer is -1.
  for (std::size_t i = 0; i < stage.shots.size(); ++i)
    if (stage.shots[i].cutTime <= t) on = int(i);
  return on;
}

int shotMovingAt(const StageDef& stage, double t) {
  // The end is exclusive: at t = 4 a move from 2 to 4 is over and one starting at 4 is on.
  for (std::size_t i = 0; i < stage.shots.size(); ++i)
    if (stage.shots[i].moveStart <= t && t < stage.shots[i].moveEnd) return int(i);
  return -1;
}

std::optional<FramePoint> subjectScreenPointAt(const StageDef& stage, const World& world, const std::string& name,
                                               double t) {
  V3 centre, facing;
  double size = 0, floor = 0;
  // A name that is not found still has a centre: it is measured too.
  subjectAt(stage, name, t, centre, size, facing, floor);
  return projectToView(stageViewAt(world, t), centre);
}

double holdAfterMove(const StageDef& stage, const StageShot& shot) {
  // A hold of 0 counts as given; only a negative one falls through to the defaults.
  if (shot.hold >= 0) return shot.hold;
  if (shot.key) return 1.8;
  if (stage.holdsOnKeyWordsOnly) return 0;
  return 1.0;
}

}  // namespace deduv
