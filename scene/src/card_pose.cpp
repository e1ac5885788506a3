// A card's pose at a time. Every turn is a rotateAbout by the record's
// degrees; the order of the steps matters, as each turns the axes the
// next one turns about.
#include "scene/card_pose.h"

#include <algorithm>
#include <cmath>

#include "scene/world.h"
#include "shared_helpers.h"

namespace deduv {
namespace {

// Works out where a stage card is, which way it faces, and how large and how visible it is at a
// given moment. cardPoseAt builds a resting pose from the card's surface frame, adds tilt and
// roll, and, when asked, hands the pose to animate, whose entrance, lying, leaving and idle
// motions change it in place one after another. No state is kept between calls. The centre and
// content-rectangle queries work from the card's bounds, the first also from the pose.
StagePair lerpPair(const StagePair& a, const StagePair& b, double f) {
  return {a[0] + (b[0] - a[0]) * f, a[1] + (b[1] - a[1]) * f};
}

// The spot on the surface while marching: by the per-spot times when there
// is one for each spot, else evenly between the march's start and end.
StagePair marchSpot(const StageCard& card, double t) {
  const std::vector<StagePair>& path = card.marchPath;
  const std::size_t n = path.size();
  // A single spot returns early because n - 2 below would wrap round for n = 1. The path must not
  // be empty; cardPoseAt checks that before calling.
  if (n == 1) return heldCardSpot(path[0]);
  if (card.marchTimes.size() == n) {
    // The last spot whose time has come wins. Before the first time, i stays 0 and f clamps to 0,
    // so the card waits at its first spot. At the last spot j equals i, and the 1e-6 floor avoids
    // a division by zero.
    std::size_t i = 0;
    for (std::size_t k = 0; k < n; ++k)
      if (card.marchTimes[k] <= t) i = k;
    const std::size_t j = std::min(i + 1, n - 1);
    const double f =
        std::clamp((t - card.marchTimes[i]) / std::max(card.marchTimes[j] - card.marchTimes[i], 1e-6), 0.0, 1.0);
    return lerpPair(heldCardSpot(path[i]), heldCardSpot(path[j]), f);
  }
  // Five spots marched from 0 to 8 seconds give u = 2.5 at t = 5, halfway between path[2] and
  // path[3]. Capping k at n - 2 keeps path[k + 1] in range at the end, where the fraction becomes
  // 1.
  const double u =
      std::clamp((t - card.marchStart) / std::max(card.marchEnd - card.marchStart, 1e-6), 0.0, 1.0) * double(n - 1);
  const std::size_t k = std::min(std::size_t(std::floor(u)), n - 2);
  return lerpPair(heldCardSpot(path[k]), heldCardSpot(path[k + 1]), u - double(k));
}

// Turns two of the card's axes about the third by the same angle, so the three keep their right
// angles.
void turnPair(V3& a, V3& b, const V3& axis, double radians) {
  a = rotateAbout(a, axis, radians);
  b = rotateAbout(b, axis, radians);
}

void enter(const StageCard& card, double t, CardPose& pose) {
  const double m = (t - card.appear) / std::max(card.entranceSeconds, 0.001);
  if (m < 0) {
    pose.shown = false;
    return;
  }
  if (m >= 1) return;
  switch (card.entrance) {
    case 1:  // popup: swings up from lying on its back
      // The angle is a quarter turn at m = 0 and nothing at m = 1; at m = 0.5 it is 0.25 * 1.25 of
      // a quarter turn, about 28 degrees.
      turnPair(pose.up, pose.normal, pose.across, -(kPi / 2) * (1 - m) * (1 - m) * (1 + 0.25 * std::sin(kPi * m)));
      break;
    case 2: {  // drop: falls in and settles with a small bounce
      const double h = 2 * card.boundsHalfHeight * card.scale;
      // The fall fades with the square of the time left. The bounce fills the last 30% and peaks
      // at m = 0.85 with a fifteenth of the card's height.
      pose.position.y += (1 - m) * (1 - m) * std::max(1.5 * h, 0.6) +
                         std::sin(std::clamp((m - 0.7) / 0.3, 0.0, 1.0) * kPi) * 0.02 * h / 0.3;
      break;
    }
    case 3:  // pop: grows past its size and back
      pose.scale = std::max(m < 0.7 ? 1.08 * smooth(m / 0.7) : 1.08 - 0.08 * smooth((m - 0.7) / 0.3), 0.001);
      break;
    case 4: {  // fly: sweeps in from one side and above, turning level
      // Sideways and forward offsets fade with f, height and roll faster with f * f: at m = 0.5
      // these are 0.125 and about 0.016.
      const double f = (1 - m) * (1 - m) * (1 - m);
      const double g =
          std::max(0.6, 2.2 * std::max(2 * card.boundsHalfWidth, 2 * card.boundsHalfHeight) * card.scale);
      const double side = card.phase >= 0 ? -1 : 1;
      pose.position = pose.position + V3{side * 1.4 * g * f, 0.7 * g * f * f, 0.9 * g * f};
      turnPair(pose.across, pose.up, pose.normal, side * 35 * kDegree * f * f);
      break;
    }
    case 5: {  // thump: lands from above, squashed, then wobbles
      // o runs from 1 to 0 over the first 45%; w is then one sine wave that dies away by m = 1, so
      // the scale settles at 1.
      const double o = m < 0.45 ? 1 - m / 0.45 : 0;
      const double w =
          m >= 0.45 ? std::sin(2 * kPi * (m - 0.45) / 0.55) * 0.06 * (1 - (m - 0.45) / 0.55) : 0;
      pose.scale = std::max(0.7 * o * o + 1 - w, 0.001);
      pose.position = pose.position + pose.normal * (2 * card.boundsHalfHeight * card.scale * 0.25 * o);
      if (m < 0.4) pose.shown = false;
      break;
    }
    default:
      break;
  }
}

// The entrance may set the scale outright, so leaving, which multiplies it, has to come later.
// Sway and spin turn about whatever normal the earlier steps left.
void animate(const StageCard& card, const SurfaceFrame& frame, double t, CardPose& pose) {
  if (card.appear >= 0) enter(card, t, pose);
  if (!card.lieEvents.empty()) {
    const double k = card.lieAt(t);
    if (k > 0) {
      turnPair(pose.up, pose.normal, pose.across, -k * kPi / 2);
      pose.position = pose.position + (frame.upright ? frame.normal : kYAxis) * (0.003 * k);
    }
  }
  if (card.disappear >= 0 && t >= card.disappear) {
    // Leaving takes 0.3 seconds: a small swell in the first 0.09, then a shrink, then the card is
    // hidden.
    const double m = (t - card.disappear) / 0.3;
    if (m >= 1) pose.shown = false;
    else
      pose.scale = std::max(pose.scale * (m < 0.3 ? 1 + 0.08 * smooth(m / 0.3) : 1.08 * (1 - smooth((m - 0.3) / 0.7))),
                            0.001);
  }
  if (card.sway != 0) turnPair(pose.across, pose.up, pose.normal, std::sin(2.1 * t + card.phase) * card.sway * kDegree);
  // Spin is in turns per second, counted from the card's appearance or from time 0 if it has none:
  // 0.5 gives half a turn after one second.
  if (card.spin != 0)
    turnPair(pose.across, pose.up, pose.normal, -2 * kPi * card.spin * std::max(0.0, t - std::max(card.appear, 0.0)));
  if (card.bob != 0) pose.position.y += std::sin(2.6 * t + card.phase) * card.bob;
  if (!card.marchPath.empty() && card.figure < 0)
    pose.position.y += std::fabs(std::sin(9 * t + card.phase)) * (2 * card.boundsHalfHeight * card.scale * 0.01 / 0.3);
  if (card.sinkOn)
    pose.position.y -= smooth((t - card.sinkStart) / std::max(card.sinkEnd - card.sinkStart, 1e-6)) * card.sinkBy;
  if (card.revealOn)
    pose.opacity = card.revealFrom +
                   (card.revealTo - card.revealFrom) *
                       smooth((t - card.revealStart) / std::max(card.revealEnd - card.revealStart, 1e-6));
}

}  // namespace

// At turn 0 a flat surface has its second axis along -z and its normal up, an upright one its
// second axis up and its normal along +z. Either way across, second and normal form a right-handed
// set.
SurfaceFrame surfaceFrame(const StageSurface& surface) {
  SurfaceFrame f;
  f.origin = {surface.x, surface.height, surface.z};
  f.turn = surface.turn;
  f.upright = StageSurface::isUpright(surface);
  const double a = surface.turn * kDegree;
  f.across = rotateAbout({1, 0, 0}, kYAxis, a);
  f.second = f.upright ? kYAxis : rotateAbout({0, 0, -1}, kYAxis, a);
  f.normal = f.upright ? rotateAbout({0, 0, 1}, kYAxis, a) : kYAxis;
  return f;
}

SurfaceFrame cardSurfaceFrame(const StageDef& stage, const StageCard& card) {
  if (card.surface >= 0 && std::size_t(card.surface) < stage.surfaces.size())
    return surfaceFrame(stage.surfaces[std::size_t(card.surface)]);
  return SurfaceFrame{};
}

bool cardLiesInPlane(const StageDef& stage, const StageCard& card) {
  return card.pose == "lie" || card.pose == "pin" || cardSurfaceFrame(stage, card).upright;
}

StagePair heldCardSpot(const StagePair& spot) {
  return {std::clamp(spot[0], -kStageReach, kStageReach), std::clamp(spot[1], -kStageReach, kStageReach)};
}

V3 heldCardPoint(const V3& point) {
  return {std::clamp(point.x, -kStageReach, kStageReach), std::clamp(point.y, -kStageReach, kStageReach),
          std::clamp(point.z, -kStageReach, kStageReach)};
}

CardPose cardPoseAt(const StageDef& stage, const StageCard& card, double t, const V3* camera, bool animated) {
  CardPose pose;
  const SurfaceFrame frame = cardSurfaceFrame(stage, card);
  const bool onSurface = card.surface >= 0 && std::size_t(card.surface) < stage.surfaces.size();
  const StagePair spot = animated && !card.marchPath.empty() ? marchSpot(card, t) : heldCardSpot(card.at);
  if (!onSurface) {
    pose.position = heldCardPoint(card.pos);
  } else {
    // A small gap along the normal keeps a card that lies flat or hangs off the surface itself; a
    // standing card gets only its own lift.
    double lift = frame.upright ? 0.002 : card.pose == "lie" ? 0.003 : 0;
    lift += card.lift;
    pose.position = frame.origin + frame.across * spot[0] + frame.second * spot[1] + frame.normal * lift;
  }
  if (card.pose == "lie" || card.pose == "pin" || frame.upright) {
    const V3 axis = frame.upright ? frame.normal : kYAxis;
    pose.across = rotateAbout(frame.across, axis, card.turn * kDegree);
    pose.up = rotateAbout(frame.second, axis, card.turn * kDegree);
    pose.normal = frame.normal;
  } else {
    pose.across = rotateAbout({1, 0, 0}, kYAxis, (frame.turn + card.turn) * kDegree);
    pose.up = kYAxis;
    // Facing the camera replaces the card's own turn, and only sideways: the camera's height is
    // ignored. A camera straight along +z gives yaw 0, across +x and a normal of +z, towards it.
    // Without a camera the turn stands.
    if (card.facesCamera && camera) {
      const double yaw = std::atan2(camera->x - pose.position.x, camera->z - pose.position.z);
      pose.across = {std::cos(yaw), 0, -std::sin(yaw)};
    }
    pose.normal = cross(pose.across, pose.up);
  }
  // Roll comes after tilt so that it turns the card about its already tilted normal.
  if (card.tilt != 0) turnPair(pose.up, pose.normal, pose.across, -card.tilt * kDegree);
  if (card.roll != 0) turnPair(pose.across, pose.up, pose.normal, card.roll * kDegree);
  if (animated) animate(card, frame, t, pose);
  return pose;
}

bool cardCentreAt(const StageDef& stage, const StageCard& card, double t, V3& centre, double& size) {
  // Only a marching card is animated here; others report their resting place, without entrance or
  // bob.
  const CardPose pose = cardPoseAt(stage, card, t, nullptr, !card.marchPath.empty());
  centre = pose.position;
  // A standing card's position is its foot, so half its height is added along up; a card in the
  // plane is already placed by its centre.
  if (!cardLiesInPlane(stage, card)) centre = centre + pose.up * (card.boundsHalfHeight * card.scale);
  size = std::max(2 * card.boundsHalfWidth, 2 * card.boundsHalfHeight) * card.scale;
  return true;
}

void cardContentRect(const World& world, const StageCard& card, int i, double& x0, double& x1, double& y0,
                     double& y1) {
  const bool piece = i >= 0 && std::size_t(i) < card.pieces.size() && card.pieces[std::size_t(i)] >= 0 &&
                     std::size_t(card.pieces[std::size_t(i)]) < world.pieces.size();
  // An index that names no usable piece yields the whole card's bounds, which are centred on 0.
  if (!piece) {
    x0 = -card.boundsHalfWidth, x1 = card.boundsHalfWidth;
    y0 = -card.boundsHalfHeight, y1 = card.boundsHalfHeight;
    return;
  }
  double cx = 0, cy = 0, hx = 0, hy = 0;
  world.pieces[std::size_t(card.pieces[std::size_t(i)])].footprint(cx, cy, hx, hy);
  // The footprint is in world places, so the bounds' centre is taken off: cx = 3, hx = 0.5 and a
  // centre of 2.8 give -0.3 to 0.7, before the card's scale.
  x0 = cx - hx - card.boundsCentreX, x1 = cx + hx - card.boundsCentreX;
  y0 = cy - hy - card.boundsCentreY, y1 = cy + hy - card.boundsCentreY;
}

}  // namespace deduv
