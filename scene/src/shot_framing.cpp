// A shot's framing at one moment of its move. The kind decides the rise,
// azimuth and fill at the start and end of the move; the distance gives
// the fill in a 16:9 frame; the writer's overrides come last.
#include "scene/shot_framing.h"

#include <algorithm>
#include <cmath>

#include "scene/card_pose.h"
#include "scene/shot_kinds.h"
#include "scene/stage_subjects.h"
#include "shared_helpers.h"

namespace deduv {
namespace {

// Screen positions here are in half frames: k, the tangent of half the lens angle, spans half the
// height at depth 1, and k * kAspect half the width. The edges are at -1 and 1 both ways.
constexpr double kAspect = 16.0 / 9.0;

// How a kind frames: rise and azimuth (degrees) and fill at the start and
// end of its move.
struct KindRow {
  // The defaults are what rack, keys and hold get from kindRow: no change of angle or fill during
  // the move.
  double riseStart = 12, riseEnd = 12;
  double azStart = 0, azEnd = 0;
  double fillStart = 0.6, fillEnd = 0.6;
};

// side is 1 or -1 and mirrors the azimuths. flat is true for a subject lying down, which is seen
// from higher up at the end of a crane up and throughout an orbit.
KindRow kindRow(const StageShot& shot, bool flat, double side) {
  KindRow r;
  const auto set = [&r](double rs, double re, double as, double ae, double fs, double fe) {
    r = KindRow{rs, re, as, ae, fs, fe};
  };
  switch (shot.kind) {
    case ShotWide: set(20, 18, 0, 3 * side, 0.9, 0.9); break;
    case ShotPushIn: set(12, 9, 0, 0, 0.42, 0.62); break;
    case ShotPullOut: set(9, 14, 0, 0, 0.62, 0.38); break;
    case ShotCraneDown: set(45, 14, 0, 0, 0.8, 0.95); break;
    case ShotCraneUp: set(14, flat ? 55 : 30, 0, 0, 0.95, 0.8); break;
    case ShotLowAcross: set(-3, -2, 32 * side, 6 * side, 0.55, 0.6); break;
    case ShotOrbit: {
      const double s = flat ? 55 : 20;
      // Values from 1e8 up mean "not given" for rise, turn, move and openRound. Without a given
      // rise, an orbit climbs from 20 to 28 degrees, or stays at 55 round a flat subject.
      const double rise = shot.rise < 1e8 ? shot.rise : flat ? 0 : 8;
      set(s, s + rise, 0, (shot.turn < 1e8 ? shot.turn : 40) * side, 0.85, 0.85);
      break;
    }
    case ShotTruck: set(10, 10, 0, 0, 0.6, 0.6); break;
    case ShotTopDown: set(88.5, 88.5, 0, 5 * side, 0.8, 0.8); break;
    case ShotFlyIn: set(32, 12, 0, 0, 0.62, 0.62); break;
    case ShotFlyPast: set(6, 6, -65 * side, 65 * side, 0.9, 0.9); break;
    default: break;  // rack, keys and hold
  }
  return r;
}

// Kinds whose rise and azimuth frameShot may set to zero to face the subject. Orbit, truck, fly
// past and the rest keep their angles even when the shot asks for square.
bool faceableKind(int32_t kind) {
  return kind == ShotWide || kind == ShotPushIn || kind == ShotPullOut || kind == ShotCraneDown ||
         kind == ShotCraneUp || kind == ShotHold;
}

// Whether the camera faces the subject squarely: an upright subject (a
// wall or board, or a card pinned or on one) that shows a drawing with
// parts, or any upright one when the shot asks.
bool facesSquarely(const StageDef& stage, const StageShot& shot, const std::string& subject) {
  // square is 0 to refuse, 1 to face any upright subject; other values leave it to whether a
  // drawing with parts is shown.
  if (shot.square == 0) return false;
  // A subject such as "board/arm" is looked up as the card "board". The first card of that name
  // settles the answer, and surfaces, matched by the whole name, are tried only when no card has
  // it.
  const std::string cardName = subject.substr(0, subject.find('/'));
  for (const StageCard& c : stage.cards) {
    if (c.name != cardName) continue;
    const bool onUpright = c.surface >= 0 && std::size_t(c.surface) < stage.surfaces.size() &&
                           StageSurface::isUpright(stage.surfaces[std::size_t(c.surface)]);
    if (!(c.pose == "pin" || onUpright)) return false;
    return shot.square == 1 || c.showsDrawingWithParts;
  }
  for (std::size_t s = 0; s < stage.surfaces.size(); ++s) {
    if (stage.surfaces[s].name != subject) continue;
    if (!StageSurface::isUpright(stage.surfaces[s])) return false;
    if (shot.square == 1) return true;
    for (const StageCard& c : stage.cards)
      if (c.surface == int32_t(s) && c.showsDrawingWithParts) return true;
    return false;
  }
  return false;
}

// The across direction of the look: level and square to the view, or
// from the facing when the eye is straight above.
V3 acrossOf(const V3& eye, const V3& target, const V3& facing, double azEnd) {
  const V3 d = target - eye;
  // The look turned a quarter about the vertical with its height dropped; its length falls to zero
  // when the eye is straight above or below, hence the check before normalizing.
  const V3 h{-d.z, 0, d.x};
  if (length(h) > 1e-9) return normalize(h);
  return rotateAbout(facing, kYAxis, (azEnd + 90) * kDegree);
}

// Frames two subjects from beside the first, aiming 55% of the way to the second. The eye follows
// p, while the focus waits for moveEnd and then goes from one to the other by t.
StageCamera frameRack(const StageDef& stage, const StageShot& shot, double t, double p, double k,
                      const FramingContext& context) {
  StageCamera c;
  c.lens = shot.lens > 0 && !stage.isometric ? shot.lens : stage.lens;
  V3 a, b, fa, fb;
  double sa = 1, sb = 1, floor = 0;
  subjectAt(stage, shot.from, t, a, sa, fa, floor);
  subjectAt(stage, shot.to, t, b, sb, fb, floor);
  V3 dir{b.x - a.x, 0, b.z - a.z};
  // Two subjects in the same place, or one above the other, give no level direction between them,
  // so the x axis stands in.
  dir = length(dir) < 1e-6 ? V3{1, 0, 0} : normalize(dir);
  // Unless a direction is carried in, the first subject's facing is pushed away from the second,
  // which puts the eye on the near side of the first with the second behind it.
  V3 v = shot.carriedDirectionSet ? shot.carriedDirection : v3Normalize(fa - dir * 0.8);
  const double distance = shot.distance > 0 ? shot.distance : framingDistance(0.5, 6, context);
  // A slow push of 4% over the move: a distance of 5 ends at 4.8.
  const double s = (1 - 0.04 * p) * distance;
  c.eye = a + v * s + V3{0, 0.1 * s, 0};
  if (shot.height != -1) c.eye.y = shot.height;
  c.look = a + (b - a) * 0.55;
  if (shot.aimGiven) {
    const V3 across = acrossOf(c.eye, c.look, fa, 0);
    c.look = c.look + across * shot.aim[0] + kYAxis * shot.aim[1];
  }
  const V3 view = v3Normalize(c.look - c.eye);
  // Stays 0 until moveEnd; the least length of 0.001 seconds avoids dividing by zero and makes a
  // near instant rack.
  const double y = std::clamp((t - shot.moveEnd) / std::max(shot.rackSeconds, 0.001), 0.0, 1.0);
  const double da = dot(a - c.eye, view), db = dot(b - c.eye, view);
  // Eased between the two depths along the view: from 4 to 10, a quarter of the way through, it is
  // 4 + 6 * 0.15625 = 4.94.
  c.focus = da + (db - da) * y * y * (3 - 2 * y);
  // The smaller subject decides, and smaller means a wider aperture: size 1 gives 0.68, and size
  // 0.1 would give about 2.8 but is held to 1.8.
  c.aperture = shot.aperture >= 0 ? shot.aperture
                                  : std::clamp(0.68 * std::pow(std::max(0.05, std::min(sa, sb)), -0.61), 0.12, 1.8);
  (void)k;
  return c;
}

}  // namespace

// Points from the target towards the eye, so an eye is placed at target + direction * distance.
V3 viewDirection(int32_t kind, const V3& facing, double azimuthDegrees, double riseDegrees) {
  const V3 r = rotateAbout(facing, kYAxis, azimuthDegrees * kDegree);
  // The rise is ignored here. The slight lean along the azimuth leaves a level part in the
  // direction, which would otherwise be straight up whatever the azimuth.
  if (kind == ShotTopDown) return v3Normalize(kYAxis + r * 0.02);
  const double rise = riseDegrees * kDegree;
  return v3Normalize(r * std::cos(rise) + V3{0, std::sin(rise), 0});
}

// The distance at which the subject takes up the asked share of the frame. Width 2, height 1, k
// 0.25 and fill 0.6 need 3.75 for the width and 3.33 for the height; the larger is taken so that
// neither exceeds the fill.
double framingDistance(double fill, double riseDegrees, const FramingContext& c) {
  const double m = std::min(fill * c.keyFactor, 0.95);
  // A flat subject's depth is foreshortened by the rise: 2 deep seen from 30 degrees counts as 1
  // high. The floor of 0.05 keeps a grazing view from counting it as nothing.
  const double h = c.hasFlatDepth ? c.flatDepth * std::max(std::sin(std::max(riseDegrees, 2.0) * kDegree), 0.05)
                                  : c.height;
  return std::max(c.width / (2 * c.k * kAspect * m), h / (2 * c.k * m));
}

LookBasis lookBasis(const V3& eye, const V3& target) {
  LookBasis b;
  const V3 d = target - eye;
  b.forward = length(d) > 0 ? normalize(d) : V3{0, 0, 1};
  // Within about 6 degrees of vertical the cross product with the y axis nears zero and right
  // would be unstable, so -z is the reference there.
  const V3 ref = std::fabs(b.forward.y) > 0.995 ? V3{0, 0, -1} : kYAxis;
  b.right = v3Normalize(cross(b.forward, ref));
  b.up = cross(b.right, b.forward);
  return b;
}

// Projects the four corners into half frames and gives their box and centroid. False, with the box
// untouched, when a corner is behind the eye or less than 0.02 in front of it, where dividing by
// depth means nothing.
bool subjectScreenBox(const V3& target, const V3& offset, const V3& direction, const std::vector<V3>& corners,
                      double k, double distance, ScreenBox& box) {
  if (corners.size() < 4) return false;
  const V3 aim = target + offset;
  const V3 eye = aim + direction * distance;
  const LookBasis b = lookBasis(eye, aim);
  double xs[4], ys[4];
  for (int i = 0; i < 4; ++i) {
    const V3 d = corners[std::size_t(i)] - eye;
    const double z = dot(d, b.forward);
    if (z < 0.02) return false;
    xs[i] = dot(d, b.right) / (z * k * kAspect);
    ys[i] = dot(d, b.up) / (z * k);
  }
  box.x0 = *std::min_element(xs, xs + 4), box.x1 = *std::max_element(xs, xs + 4);
  box.y0 = *std::min_element(ys, ys + 4), box.y1 = *std::max_element(ys, ys + 4);
  // Centroid by the shoelace sums, which need the corners in order round the outline. a2 is twice
  // the signed area: a unit square at the origin gives a2 = 2 and a sum of 3, so cx = 3 / 6 = 0.5.
  double a2 = 0, cx = 0, cy = 0;
  for (int i = 0; i < 4; ++i) {
    const int j = (i + 1) % 4;
    const double cr = xs[i] * ys[j] - xs[j] * ys[i];
    a2 += cr;
    cx += (xs[i] + xs[j]) * cr;
    cy += (ys[i] + ys[j]) * cr;
  }
  // Seen edge on, the outline has no area to divide by, so the middle of the box is used.
  if (std::fabs(a2) <= 1e-9) {
    box.cx = (box.x0 + box.x1) / 2, box.cy = (box.y0 + box.y1) / 2;
  } else {
    box.cx = cx / (3 * a2), box.cy = cy / (3 * a2);
  }
  return true;
}

// The quad is taken as a rectangle spanned from corner 0 to corners 1 and 3: u and v are separate
// projections on those edges, right only when they are square to each other. hit is in lengths of
// direction and is written only on a hit.
bool rayHitsQuad(const V3& origin, const V3& direction, const std::vector<V3>& corners, double& hit) {
  if (corners.size() < 4) return false;
  const V3 e1 = corners[1] - corners[0], e2 = corners[3] - corners[0];
  const V3 n = cross(e1, e2);
  const double dn = dot(direction, n);
  if (std::fabs(dn) < 1e-12) return false;
  const double s = dot(corners[0] - origin, n) / dn;
  if (!(s > 0)) return false;
  const V3 h = origin + direction * s - corners[0];
  const double u = dot(h, e1) / dot(e1, e1), v = dot(h, e2) / dot(e2, e2);
  if (!(u >= 0 && u <= 1 && v >= 0 && v <= 1)) return false;
  hit = s;
  return true;
}

// The share of the frame not covered by the subject, sampled by one ray through the centre of each
// cell of a 16 by 9 grid.
double emptyFrameShare(const V3& target, const V3& offset, const V3& direction, const std::vector<V3>& corners,
                       double k, double distance) {
  const V3 aim = target + offset;
  const V3 eye = aim + direction * distance;
  const LookBasis b = lookBasis(eye, aim);
  int misses = 0;
  for (int i = 0; i < 9; ++i)
    for (int j = 0; j < 16; ++j) {
      const double sx = ((j + 0.5) / 8 - 1) * k * kAspect, sy = ((i + 0.5) / 4.5 - 1) * k;
      double hit = 0;
      if (!rayHitsQuad(eye, normalize(b.forward + b.right * sx + b.up * sy), corners, hit)) ++misses;
    }
  return misses / 144.0;
}

// Finds an aim shift that centres a flat subject and, unless aimOnly, a distance that fills the
// frame with it. distance is a first guess coming in and may be changed even when the result is
// false, so callers pass a copy.
bool fitFlatSubject(const StageDef& stage, const std::string& name, double t, const V3& target, const V3& direction,
                    double lens, double& distance, V3& aimOffset, bool aimOnly, double zoomLimit) {
  std::vector<V3> corners;
  if (!subjectLiesFlat(stage, name) || !subjectCorners(stage, name, t, corners) || corners.size() != 4) return false;
  const double k = std::tan(lens * kDegree / 2);
  aimOffset = {};
  ScreenBox box;
  int tries = 0;
  // A first guess too close leaves corners beside or behind the eye; it is backed off up to twenty
  // times before giving up.
  while (!subjectScreenBox(target, aimOffset, direction, corners, k, distance, box)) {
    if (++tries > 20) return false;
    distance *= 1.4;
  }
  // Centre the subject's centroid in the frame.
  const LookBasis b = lookBasis(target + direction * distance, target);
  // Half frames back to world lengths at the aim's distance: cx 0.1 at distance 10 with k 0.25
  // moves the aim 0.44 to the right.
  aimOffset = b.right * (distance * box.cx * k * kAspect) + b.up * (distance * box.cy * k);
  if (aimOnly) return true;
  if (!subjectScreenBox(target, aimOffset, direction, corners, k, distance, box)) return true;
  const double half = std::max((box.x1 - box.x0) / 2, (box.y1 - box.y0) / 2);
  // Size on screen goes roughly as one over distance. A half size of 0.48 at distance 10 reaches
  // 0.96 of the frame at 5, and overfills it 1.22 times at 3.93; these bound the choice.
  const double far = half * distance / 0.96, near = half * distance / zoomLimit;
  const auto empty = [&](double d) { return emptyFrameShare(target, aimOffset, direction, corners, k, d); };
  // Far shows the whole subject and wins if little of the frame is left empty: 8 of 144 rays may
  // miss, 9 may not.
  if (empty(far) <= 0.06) {
    distance = far;
  } else if (empty(near) <= 0.06) {
    // Between the two, halving looks for the farthest distance that still covers the frame; good
    // passes the test at every step, so the result does too.
    double good = near, bad = far;
    for (int i = 0; i < 14; ++i) {
      const double mid = (good + bad) / 2;
      (empty(mid) <= 0.06 ? good : bad) = mid;
    }
    distance = good;
  } else {
    distance = near;
  }
  return true;
}

bool focusForSubject(const StageDef& stage, const std::string& name, double t, const StageCamera& camera,
                     double& focus, double& aperture) {
  std::vector<V3> corners;
  if (!subjectCorners(stage, name, t, corners) || corners.empty()) return false;
  const V3 view = v3Normalize(camera.look - camera.eye);
  double lo = 1e300, hi = -1e300;
  for (const V3& c : corners) {
    const double z = dot(c - camera.eye, view);
    lo = std::min(lo, z), hi = std::max(hi, z);
  }
  const double near = std::max(0.05, lo), far = std::max(near * 1.0001, hi);
  // The depth at which the near and far corners are equally blurred: for 4 and 6 it is 4.8, and
  // 4.8 / 4 - 1 and 1 - 4.8 / 6 are both 0.2. The aperture below then holds that blur to a fixed
  // amount.
  focus = 2 * near * far / (near + far);
  const double k = std::tan(camera.lens * kDegree / 2);
  const double b = 540 / k * 0.003 * (1 - focus / far);
  aperture = b > 1e-9 ? 0.9 / b : 8;
  return true;
}

// Suggests an aperture from how far the cards in view lie from the focus, or -1 to leave it as it
// is. nearOut and farOut, when asked for, are set before those returns, to -1 if no card counted.
double depthAperture(const StageDef& stage, const StageCamera& camera, double t, bool shallow, bool deep,
                     double* nearOut, double* farOut) {
  const double k = std::tan(camera.lens * kDegree / 2);
  const LookBasis b = lookBasis(camera.eye, camera.look);
  double near = 1e300, far = -1e300;
  int counted = 0;
  for (const StageCard& card : stage.cards) {
    if (card.screen) continue;
    const CardPose pose = cardPoseAt(stage, card, t, &camera.eye, true);
    if (!pose.shown) continue;
    V3 centre = pose.position;
    // A card not lying in its plane is measured half its height up from its position, along its
    // own up.
    if (!cardLiesInPlane(stage, card)) centre = centre + pose.up * (card.boundsHalfHeight * card.scale * pose.scale);
    const V3 d = centre - camera.eye;
    const double z = dot(d, b.forward);
    if (z < 0.05) continue;
    const double sx = dot(d, b.right) / (z * k * kAspect), sy = dot(d, b.up) / (z * k);
    if (std::fabs(sx) > 1.05 || std::fabs(sy) > 1.05) continue;
    const double size = std::max(2 * card.boundsHalfWidth, 2 * card.boundsHalfHeight) * card.scale * pose.scale;
    // 2 * z * k is the frame's height at that depth, so a card over one and a half frames in size
    // is left out.
    if (size / (2 * z * k) > 1.5) continue;
    near = std::min(near, z), far = std::max(far, z);
    ++counted;
  }
  if (nearOut) *nearOut = counted ? near : -1;
  if (farOut) *farOut = counted ? far : -1;
  if (counted < 2) return -1;
  const double f = std::max(camera.focus, 0.01);
  // Depth error relative to the card's own depth: focus 5 with cards at 4 and 10 gives 0.25 and
  // 0.5, so 0.5 counts.
  const double spread = std::max(std::fabs(near - f) / near, std::fabs(far - f) / far);
  if (spread < 1e-4) return -1;
  const double blur = 540 / k * 0.003 * spread;
  // deep is looked at before shallow and can only lower the aperture. Otherwise it is left alone
  // when the cards are close together in depth or near the focus, unless shallow asks for the blur
  // anyway.
  if (deep) return std::min(1.2 / blur, camera.aperture);
  if (!shallow && (far < 2 * near || (f - near <= 0.2 * f && far - f <= 0.3 * f))) return -1;
  return std::min(4.0, std::max(8 / blur, camera.aperture));
}

// Works in a fixed order: angles and fill by kind, square or isometric angles over them,
// distances, the fit of a flat subject, then the shot's own values. Focus comes last because it is
// measured from the finished eye and look.
StageCamera frameShot(const StageDef& stage, const StageShot& shot, double t, double p) {
  StageCamera c;
  const double lens = shot.lens > 0 && !stage.isometric ? shot.lens : stage.lens;
  const double k = std::tan(lens * kDegree / 2);
  c.lens = lens;
  const std::string& subject = shot.kind == ShotRack ? shot.from : shot.subject;
  V3 centre, facing;
  double size = 1, floor = 0, width = 1, height = 1;
  subjectAt(stage, subject, t, centre, size, facing, floor, &width, &height);
  FramingContext context;
  context.keyFactor = shot.key ? 1.2 : 1;
  context.width = width, context.height = height, context.k = k;
  context.hasFlatDepth = flatSubjectDepth(stage, subject, context.flatDepth);
  const bool flat = context.hasFlatDepth && subjectLiesFlat(stage, subject);
  if (shot.kind == ShotRack) return frameRack(stage, shot, t, p, k, context);

  const double side = shot.side == "left" ? -1 : 1;
  KindRow row = kindRow(shot, flat, side);
  V3 truckOffset{};
  if (shot.kind == ShotTruck) {
    const double shift = shot.move < 1e8 ? shot.move : 0.9 * size;
    // Centred on the middle of the move: a size of 2 shifts 1.8 in all, from -0.9 to 0.9. It is
    // added to the target, so eye and look slide together.
    truckOffset = rotateAbout(facing, kYAxis, kPi / 2) * (shift * side * (p - 0.5));
  }
  if (!stage.isometric && faceableKind(shot.kind) && facesSquarely(stage, shot, subject))
    row.riseStart = row.riseEnd = row.azStart = row.azEnd = 0;
  if (stage.isometric && shot.kind != ShotTopDown) {
    // An isometric stage fixes the rise, and only orbit and fly past keep their sweep: an orbit of
    // 40 degrees goes from 45 to 85.
    const double sweep = shot.kind == ShotOrbit || shot.kind == ShotFlyPast ? row.azEnd - row.azStart : 0;
    row.riseStart = row.riseEnd = 35.264;
    row.azStart = 45 * side;
    row.azEnd = 45 * side + sweep;
    if (shot.kind == ShotLowAcross || shot.kind == ShotFlyPast) row.fillStart = row.fillEnd = 0.75;
  }

  // The start distance follows the end's for the kinds whose end is fixed
  // by a factor, and equals it for the kinds that keep their distance.
  const double endFactor = shot.kind == ShotWide ? 25.0 / 24.0 : shot.kind == ShotTopDown ? 100.0 / 97.0 : 0;
  // Runs after the start distance is worked out, which for these kinds is the one that counts; the
  // end's is replaced by it.
  const bool keepsDistance = shot.kind == ShotOrbit || shot.kind == ShotTruck || shot.kind == ShotFlyPast;
  double startDistance = framingDistance(row.fillStart, row.riseStart, context) * (shot.kind == ShotFlyIn ? 4 : 1);
  double endDistance = framingDistance(row.fillEnd, row.riseEnd, context);
  if (endFactor > 0) startDistance = endDistance * endFactor;
  if (keepsDistance) endDistance = startDistance;

  V3 fitOffset{};
  const bool fits = flat && (shot.kind == ShotWide || shot.kind == ShotCraneDown || shot.kind == ShotCraneUp ||
                             shot.kind == ShotOrbit || shot.kind == ShotTopDown);
  if (fits) {
    const V3 d = viewDirection(shot.kind, facing, row.azEnd, row.riseEnd);
    double fitted = endDistance;
    V3 offset;
    if (fitFlatSubject(stage, subject, t, centre, d, lens, fitted, offset, false, 1.22)) {
      if (shot.kind == ShotOrbit) {
        // An orbit has one distance for the whole turn: the end, start and middle views are each
        // fitted and the nearest taken, so it doesn't move in and out as it turns.
        double best = 1e300;
        const double at[3] = {1, 0, 0.5};
        for (double f : at) {
          double dist = endDistance;
          V3 o;
          const V3 dir = viewDirection(shot.kind, facing, lerp(row.azStart, row.azEnd, f),
                                       lerp(row.riseStart, row.riseEnd, f));
          if (fitFlatSubject(stage, subject, t, centre, dir, lens, dist, o, false, 1.8)) best = std::min(best, dist);
        }
        if (best < 1e300) fitted = best;
        if (shot.distance > 0) fitted = shot.distance;
        const V3 now =
            viewDirection(shot.kind, facing, lerp(row.azStart, row.azEnd, p), lerp(row.riseStart, row.riseEnd, p));
        double dist = fitted;
        // Only the aim is worked out anew for this moment, as the subject's centre shifts in the
        // frame while the eye goes round.
        fitFlatSubject(stage, subject, t, centre, now, lens, dist, offset, true, 1.22);
      }
      if (shot.distance <= 0) {
        endDistance = fitted;
        if (endFactor > 0) startDistance = endDistance * endFactor;
        if (shot.kind == ShotOrbit) startDistance = endDistance;
      }
      // The centring fades out over a crane down and in over a crane up; the other kinds have it
      // in full.
      const double weight = shot.kind == ShotCraneDown ? 1 - p : shot.kind == ShotCraneUp ? p : 1;
      fitOffset = offset * weight;
    }
  }

  // A fly in is fast first and slow at the end: halfway through, P is 0.875, so from 40 to 10 it
  // is already at 13.75.
  const double P = shot.kind == ShotFlyIn ? 1 - (1 - p) * (1 - p) * (1 - p) : p;
  if (shot.distance > 0) {
    // Without an opening distance the start keeps its ratio to the end: a wide shot given 12
    // starts at 12.5.
    startDistance = shot.openDistance > 0 ? shot.openDistance : startDistance * shot.distance / endDistance;
    endDistance = shot.distance;
  } else if (shot.openDistance > 0) {
    startDistance = shot.openDistance;
  }
  const double distance = lerp(startDistance, endDistance, P);
  // openRound replaces round at the start only, so giving it turns the camera during the move,
  // while round alone shifts the whole move.
  const double azimuth =
      lerp(row.azStart + (shot.openRound < 1e8 ? shot.openRound : shot.round), row.azEnd + shot.round, P);
  const double rise = lerp(row.riseStart, row.riseEnd, P) * kDegree;

  const V3 h = rotateAbout(facing, kYAxis, azimuth * kDegree);
  const V3 target = centre + fitOffset + truckOffset;
  if (shot.kind == ShotTopDown) c.eye = target + V3{0, distance, 0} + h * (0.02 * distance);
  else c.eye = target + (h * std::cos(rise) + V3{0, std::sin(rise), 0}) * distance;
  // The rise of this kind is negative, so the eye is kept above the floor by 0.12 of the subject's
  // size.
  if (shot.kind == ShotLowAcross) c.eye.y = std::max(c.eye.y, floor + 0.12 * size);
  const bool heightGiven = shot.height != -1;
  // Only the eye's height is replaced, after the distance was applied, so the real distance to the
  // target changes with it. A height of -1 means not given.
  if (shot.openHeight > -1e8) c.eye.y = lerp(shot.openHeight, heightGiven ? shot.height : c.eye.y, P);
  else if (heightGiven) c.eye.y = shot.height;

  c.look = target;
  StagePair aim{0, 0};
  bool aimed = false;
  if (shot.aimGiven) {
    // With only an aim the shift is constant; with only an opening aim it fades to nothing by the
    // end of the move.
    const StagePair& from = shot.openAimGiven ? shot.openAim : shot.aim;
    aim = {lerp(from[0], shot.aim[0], P), lerp(from[1], shot.aim[1], P)};
    aimed = true;
  } else if (shot.openAimGiven) {
    aim = {lerp(shot.openAim[0], 0, P), lerp(shot.openAim[1], 0, P)};
    aimed = true;
  }
  if (aimed) c.look = c.look + acrossOf(c.eye, target, facing, row.azEnd) * aim[0] + kYAxis * aim[1];

  V3 focusPoint{centre.x, centre.y, c.look.z};
  if (!shot.focus.empty()) {
    V3 f;
    double fs = 1, ff = 0;
    V3 fd;
    subjectAt(stage, shot.focus, t, f, fs, fd, ff);
    focusPoint = f;
  }
  const V3 view = v3Normalize(c.look - c.eye);
  // Focus is depth along the view, not the straight distance to the point, and is kept above zero.
  c.focus = std::max(0.01, dot(focusPoint - c.eye, view));
  c.aperture = shot.aperture >= 0      ? shot.aperture
               : shot.depthOfField >= 0 ? shot.depthOfField
                                        : std::clamp(0.68 * std::pow(std::max(0.05, size), -0.61), 0.12, 1.8);
  double focus = 0, aperture = 0;
  // With no focus named, the subject's own corners give the focus, and the aperture is narrowed if
  // needed to hold them sharp. An aperture set by the shot is kept.
  if (shot.focus.empty() && focusForSubject(stage, subject, t, c, focus, aperture)) {
    c.focus = focus;
    if (shot.aperture < 0) c.aperture = std::min(c.aperture, aperture);
  }
  return c;
}

}  // namespace deduv
