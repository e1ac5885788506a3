// The director checks of how the view moves: how fast it turns and how
// long it stays tilted away from the horizon.
#include <algorithm>
#include <cmath>

#include "director_steps.h"
#include "scene/shot_kinds.h"
#include "shared_helpers.h"

namespace deduv {
namespace {

V3 cameraDirectionAt(const World& world, double t) {
  const StageCamera c = stageCameraAt(world, t);
  return v3Normalize(c.look - c.eye);
}

// A top-down, a shot that lays cards down or stands them up, or one whose
// mixed view is explained, may look steeply.
bool tiltExempt(const StageDef& stage, double t) {
  for (const StageShot& s : stage.shots)
    if (s.moveStart - 1e-6 <= t && t <= s.end + 1e-6 &&
        (s.kind == ShotTopDown || s.lieOrStand != 0 || !s.mixed.empty()))
      return true;
  return false;
}

}  // namespace

void checkTurningSpeed(DirectorRun& run) {
  const double step = 1.0 / 24;
  if (!(run.world.duration + 1e-9 >= step)) return;
  const std::vector<StageShot>& shots = run.stage.shots;
  double best = 0, bestAt = 0;
  std::string bestShot;
  std::vector<V3> directions;
  for (std::size_t i = 0;; ++i) {
    // The pair's times as the directions below are taken: the skip at a cut
    // must see the same next time as the turn does.
    const double t = double(i) * step, next = double(i + 1) * step;
    if (!(next <= run.until + 1e-9)) break;
    std::size_t on = 0;
    for (std::size_t k = 0; k < shots.size(); ++k)
      if (shots[k].cutTime <= t) on = k;
    const StageShot& shot = shots[on];
    if (!shot.fast.empty() || shot.cut) continue;
    // A cut is a jump, not a turn.
    if (on + 1 < shots.size() && shots[on + 1].cut && next >= shots[on + 1].cutTime) continue;
    // Each sample's direction is the next one's start: each is found once.
    while (directions.size() < i + 2) directions.push_back(cameraDirectionAt(run.world, double(directions.size()) * step));
    const double angle = std::acos(std::clamp(dot(directions[i], directions[i + 1]), -1.0, 1.0));
    const double rate = angle * 180 / kPi * 24;
    if (rate > best) best = rate, bestAt = t, bestShot = shot.name;
  }
  if (best > 45)
    run.out.add(directorText("the view turns %.0f degrees a second at %.2f s (shot \"%s\"): faster than a filmed move "
                             "(keep it under ~45); make the move longer, or one continuous move, or mark it \"fast\" "
                             "with a reason",
                             best, bestAt, bestShot.c_str()));
}

void closeTiltRun(TiltStretch& stretch, DirectorTexts& out) {
  if (stretch.start >= 0 && stretch.end - stretch.start >= 0.75)
    out.add(directorText("the camera is tilted %.0f degrees %s from %.2f to %.2f s: keep the horizon level and the view "
                         "near eye level (under ~30 degrees); a steep view only when it is deliberate and brief (then "
                         "\"okay\": [\"tilt\"] on the shot)",
                         std::fabs(stretch.pitch), stretch.pitch < 0 ? "down" : "up", stretch.start,
                         stretch.end + 0.125),
            stretch.shot);
  stretch = TiltStretch{};
}

void checkTilt(DirectorRun& run) {
  const std::vector<StageView>& views = run.views();
  TiltStretch stretch;
  for (std::size_t i = 0; i < views.size(); ++i) {
    const double t = double(i) * 0.125;
    const double pitch = std::asin(std::clamp(views[i].forward.y, -1.0, 1.0)) * 180 / kPi;
    if (!tiltExempt(run.stage, t) && std::fabs(pitch) > 35) {
      if (stretch.start < 0) {
        stretch.start = t;
        // The shot on screen as it tilts is the one whose "okay" may allow it.
        stretch.shot = shotOnScreenAt(run.stage, t);
      }
      stretch.end = t;
      if (std::fabs(pitch) > std::fabs(stretch.pitch)) stretch.pitch = pitch;
    } else {
      closeTiltRun(stretch, run.out);
    }
  }
  closeTiltRun(stretch, run.out);
}

}  // namespace deduv
