// The camera of the shot on screen. A shot's move eases from the camera
// the previous shot left (its own framing's difference fades out), a
// crane swings along an arc, a hold keeps what came before.
#include "scene/stage_camera.h"

#include <algorithm>
#include <cmath>

#include "scene/shot_framing.h"
#include "scene/shot_kinds.h"
#include "scene/stage_subjects.h"
#include "scene/world.h"
#include "shared_helpers.h"

namespace deduv {
namespace {

V3 lerpPoint(const V3& a, const V3& b, double f) { return a + (b - a) * f; }

// True for a subject that ends in "@ride" with at least one character before it.
bool rides(const StageShot& shot) {
  return shot.subject.size() > 5 && shot.subject.compare(shot.subject.size() - 5, 5, "@ride") == 0;
}

// The crane's swing from the camera before to its landing framing: round
// the landing's look-at point, the distance changing by ratio.
StageCamera craneArc(const StageCamera& a, const StageCamera& b, double p) {
  const V3 target = b.look;
  const auto polar = [&](const V3& eye, double& r, double& el, double& az) {
    const V3 d = eye - target;
    // The floor keeps the divisions here and the ratio rb / ra below away from zero.
    r = std::max(length(d), 0.001);
    el = std::asin(std::clamp(d.y / r, -1.0, 1.0));
    az = std::atan2(d.x, d.z);
  };
  double ra, ea, aa, rb, eb, ab;
  polar(a.eye, ra, ea, aa);
  polar(b.eye, rb, eb, ab);
  while (ab - aa > kPi) ab -= 2 * kPi;
  while (ab - aa < -kPi) ab += 2 * kPi;
  // Distance changes by equal ratios: from 2 to 8 it is 4 halfway, not 5.
  const double r = ra * std::pow(rb / ra, p);
  // The loops above brought ab to within half a turn of aa, so the swing takes the short way
  // round: 170 to -170 degrees passes through 180.
  const double el = lerp(ea, eb, p), az = lerp(aa, ab, p);
  StageCamera c;
  c.eye = target + V3{std::sin(az) * std::cos(el), std::sin(el), std::cos(az) * std::cos(el)} * r;
  c.look = lerpPoint(a.look, b.look, p);
  c.lens = lerp(a.lens, b.lens, p);
  // Focus is blended as a share of the distance to the look-at point, then scaled by the new
  // distance, so a subject in focus at both ends stays so along the arc.
  const double fa = a.focus / std::max(length(a.eye - a.look), 0.001);
  const double fb = b.focus / std::max(length(b.eye - b.look), 0.001);
  c.focus = std::max(0.01, lerp(fa, fb, p) * std::max(length(c.eye - c.look), 0.001));
  c.aperture = lerp(a.aperture, b.aperture, p);
  return c;
}

bool finitePoint(const V3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Whatever a stage asks for, the camera is finite: a framing that ran off to
// infinity looks at the stage's middle from a few units away.
StageCamera finiteCamera(StageCamera c) {
  // The look-at point is mended first, because the fallbacks for the eye and the focus are
  // measured from it.
  if (!finitePoint(c.look)) c.look = V3{0, 0.3, 0};
  if (!finitePoint(c.eye)) c.eye = c.look + V3{0, 1, 3};
  if (!std::isfinite(c.lens)) c.lens = 32;
  if (!std::isfinite(c.focus)) c.focus = std::max(0.01, length(c.eye - c.look));
  if (!std::isfinite(c.aperture)) c.aperture = 0.8;
  return c;
}

// Declared early because it and stageShotCameraAt call each other.
StageCamera shotCameraOf(const StageDef& stage, std::size_t i, double t);

}  // namespace

// Maps 0..1 to 0..1 in three pieces: a quick start up to 0.25, a steady run up to 0.45, then a
// long settling. Value and speed agree at both joins (about 0.229 and 0.596), so changing one
// constant alone would make the camera jerk.
double shotEase(double x) {
  x = std::clamp(x, 0.0, 1.0);
  if (x <= 0.25) {
    const double u = 4 * x;
    return (u * u * u - 0.5 * u * u * u * u) * 0.25 / 0.545;
  }
  if (x <= 0.45) return (x - 0.125) / 0.545;
  const double v = 1 - (x - 0.45) / 0.55;
  return std::min(1.0, ((0.4 - (std::pow(v, 4) - 0.6 * std::pow(v, 5))) * 0.55 + 0.325) / 0.545);
}

StageCamera keysCameraAt(const StageDef& stage, const StageShot& shot, double t) {
  StageCamera c;
  if (shot.keys.empty()) return c;
  // Takes the last key at or before t, or the first key when t comes before them all. On the last
  // key i equals j and the camera stays there.
  std::size_t i = 0;
  for (std::size_t k = 0; k < shot.keys.size(); ++k)
    if (shot.keys[k].t <= t) i = k;
  const std::size_t j = std::min(i + 1, shot.keys.size() - 1);
  const ShotKey& a = shot.keys[i];
  const ShotKey& b = shot.keys[j];
  const double f = i != j ? smooth((t - a.t) / std::max(b.t - a.t, 1e-6)) : 0;
  c.eye = lerpPoint(a.pos, b.pos, f);
  c.look = lerpPoint(a.look, b.look, f);
  c.lens = lerp(a.lens, b.lens, f);
  const V3 view = length(c.look - c.eye) > 0 ? normalize(c.look - c.eye) : V3{0, 0, 1};
  // Focus comes from a named subject if there is one, then from a written distance, then from the
  // look-at point. A subject is measured along the view direction, not straight from the eye, and
  // one behind the camera gives 0.01.
  const auto focusOf = [&](const ShotKey& key) {
    if (!key.focusName.empty()) {
      V3 centre, facing;
      double size = 0, floor = 0;
      subjectAt(stage, key.focusName, t, centre, size, facing, floor);
      return std::max(0.01, dot(centre - c.eye, view));
    }
    if (key.focusDistance > 0) return key.focusDistance;
    return length(c.look - c.eye);
  };
  c.focus = lerp(focusOf(a), focusOf(b), f);
  // A negative aperture means the key didn't set one.
  const auto apertureOf = [](const ShotKey& key) { return key.aperture < 0 ? 0.8 : key.aperture; };
  c.aperture = lerp(apertureOf(a), apertureOf(b), f);
  return c;
}

// Mended at each step back through the shots, so that one endless framing can't spoil the blends
// of the shots after it.
StageCamera stageShotCameraAt(const StageDef& stage, std::size_t i, double t) {
  return finiteCamera(shotCameraOf(stage, i, t));
}

namespace {

StageCamera shotCameraOf(const StageDef& stage, std::size_t i, double t) {
  if (i >= stage.shots.size()) return StageCamera{};
  const StageShot& shot = stage.shots[i];
  const double p = shotEase((t - shot.moveStart) / std::max(shot.moveEnd - shot.moveStart, 0.001));
  if (shot.kind == ShotKeys) return keysCameraAt(stage, shot, t);
  // A first shot or a cut has no camera before it to ease from, which also ends the walk back
  // through earlier shots.
  const bool fresh = i == 0 || shot.cut;
  // A hold asks the shot before for its camera at the same t, so that shot's move carries on; a
  // hold that rides needs its own framing.
  if (shot.kind == ShotHold && !fresh && !rides(shot)) return stageShotCameraAt(stage, i - 1, t);
  if ((shot.kind == ShotCraneDown || shot.kind == ShotCraneUp) && !fresh && p < 1)
    return craneArc(stageShotCameraAt(stage, i - 1, t), frameShot(stage, shot, t, 1), p);
  const StageCamera f = frameShot(stage, shot, t, p);
  if (fresh || p >= 1) return f;
  // At p = 0 the framing f equals own, so the result is exactly the camera before; the difference
  // then fades to nothing at p = 1. If the eye was at x = 2 and this framing starts at 5, halfway
  // through the ease it is still pulled by -1.5.
  const StageCamera before = stageShotCameraAt(stage, i - 1, t);
  const StageCamera own = frameShot(stage, shot, t, 0);
  const double w = 1 - p;
  StageCamera c;
  c.eye = f.eye + (before.eye - own.eye) * w;
  c.look = f.look + (before.look - own.look) * w;
  c.lens = f.lens + (before.lens - own.lens) * w;
  c.focus = std::max(0.01, f.focus + (before.focus - own.focus) * w);
  c.aperture = std::max(0.0, f.aperture + (before.aperture - own.aperture) * w);
  return c;
}

}  // namespace

// The last shot in the list whose cut has come, or the first one before any cut.
std::size_t stageShotAt(const StageDef& stage, double t) {
  std::size_t on = 0;
  for (std::size_t i = 0; i < stage.shots.size(); ++i)
    if (stage.shots[i].cutTime <= t) on = i;
  return on;
}

StageCamera stageCameraAt(const StageDef& stage, double t) {
  if (stage.shots.empty()) return StageCamera{};
  StageCamera c = stageShotCameraAt(stage, stageShotAt(stage, t), t);
  if (stage.isometric) c.aperture = 0;
  const double a = stage.handheld;
  // Only the eye sways while the look-at point stays. The sway depends on t alone, so the same
  // time gives the same picture.
  if (a > 0) {
    c.eye.x += a * std::sin(0.73 * t);
    c.eye.y += 0.6 * a * std::sin(0.91 * t + 1.3);
  }
  return finiteCamera(c);
}

StageCamera stageCameraAt(const World& world, double t) {
  if (!world.stage) return StageCamera{};
  return stageCameraAt(*world.stage, t);
}

}  // namespace deduv
