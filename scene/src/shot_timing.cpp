// Shot timing at load: each move's length, its window on the time line,
// the still hold after it before the next cut, then what the framing needs
// precomputed (the side a rack keeps, an automatic aperture).
#include "scene/shot_timing.h"

#include <algorithm>
#include <cmath>

#include "scene/shot_framing.h"
#include "scene/shot_kinds.h"
#include "scene/stage_camera.h"
#include "scene/stage_subjects.h"

namespace deduv {
namespace {

// The most a rack turns away from its subject's own facing (35 degrees).
constexpr double kRackTurn = 0.6108652381980153;

// These moves begin at the arrive time instead of ending there, and fitBetweenHolds stretches them
// to fill the room they have.
bool travels(int32_t kind) { return kind == ShotOrbit || kind == ShotTruck || kind == ShotFlyPast; }

// The still time after s's move before the next cut.
double holdAfter(const StageDef& stage, const StageShot& s) {
  // The first match wins: the shot's own hold, even 0, then 1.8 s for a key shot, then 0 or 1 s by
  // the stage's setting.
  if (s.hold >= 0) return s.hold;
  if (s.key) return 1.8;
  if (stage.holdsOnKeyWordsOnly) return 0;
  return 1.0;
}

void moveSeconds(StageShot& s) {
  if (s.kind == ShotHold) {
    s.seconds = 0;
    s.secondsFixed = true;
    return;
  }
  // A given blend sets the length only for a shot that neither cuts nor travels, and is at least
  // 0.05 s. Otherwise the kind's default is used, with a negative one raised to 0.
  if (!s.secondsFixed) {
    if (s.blendGiven && !s.cut && !travels(s.kind)) s.seconds = std::max(s.blend, 0.05);
    else s.seconds = std::max(shotKindMoveSeconds(s.kind), 0.0);
  }
  // Set after the length is chosen, because the test above reads the same flag. From here on
  // fitBetweenHolds leaves the length alone.
  if (s.blendGiven && !travels(s.kind) && s.kind != ShotKeys) s.secondsFixed = true;
}

// Places the move around the arrive time. With arrive 10 and 2.5 s, a landing move runs 7.5 to 10,
// while a cut or travelling one runs 10 to 12.5. A first shot that would begin before 0 also
// starts at its arrive time.
void moveWindow(StageShot& s, bool first) {
  if (s.kind == ShotHold) {
    s.moveStart = s.moveEnd = s.start >= 0 ? s.start : s.arrive;
    return;
  }
  if (s.start >= 0) {
    s.moveStart = s.start;
    s.moveEnd = s.start + s.seconds;
  } else if (travels(s.kind) || s.cut || (first && s.arrive - s.seconds < 0)) {
    s.moveStart = s.arrive;
    s.moveEnd = s.arrive + s.seconds;
  } else {
    s.moveStart = s.arrive - s.seconds;
    s.moveEnd = s.arrive;
  }
  if (first || s.cut) {
    if (s.wait > 0) s.moveStart += s.wait, s.moveEnd += s.wait;
  } else {
    // Cleared because cutTime and the neighbour's latest time both subtract the wait, which was
    // not added to this move.
    s.wait = 0;
  }
}

// Shots are fitted in order, so the previous window is already settled while the next one is still
// as moveWindow left it.
void fitBetweenHolds(const StageDef& stage, std::vector<StageShot>& shots, std::size_t i, double sceneSeconds) {
  StageShot& s = shots[i];
  const bool first = i == 0;
  const bool fixed = s.secondsFixed || (s.start >= 0 && !travels(s.kind));
  if (fixed) return;
  const double earliest =
      first ? -1e9 : shots[i - 1].moveEnd + (s.continuous || s.cut ? 0 : holdAfter(stage, shots[i - 1]));
  double latest = sceneSeconds;
  if (i + 1 < shots.size()) {
    const StageShot& next = shots[i + 1];
    // Taking off the wait gives the next shot's cut; the hold then comes before it. A cut at 12
    // with a 1 s hold leaves this move until 11.
    latest = next.moveStart - next.wait - (next.continuous ? 0 : holdAfter(stage, s));
  }
  if (s.kind == ShotOrbit || s.kind == ShotTruck) {
    // The minimum wins over the room: an orbit from 4 with latest 11 lasts 7 s, but with latest 5
    // it still lasts 3 s.
    s.seconds = std::clamp(latest - s.moveStart, 3.0, 10.0);
    s.moveEnd = s.moveStart + s.seconds;
  } else if (s.kind == ShotFlyPast) {
    s.seconds = std::clamp(latest - s.moveStart, 3.0, 5.0);
    s.moveEnd = s.moveStart + s.seconds;
  } else if (!first && !s.cut) {
    // Begun inside the hold before: shortened, to no less than 1.75 s.
    if (earliest > s.moveStart) {
      // For a move from 6.5 to 10, earliest 7 gives 7 to 10. Earliest 9 gives 8.25 to 10 here, and
      // the shift below then makes it 9 to 10.75.
      s.moveStart = std::min(earliest, s.moveEnd - 1.75);
      s.seconds = s.moveEnd - s.moveStart;
    }
  } else if (s.moveEnd > latest) {
    s.seconds = std::max(latest - s.moveStart, 1.75);
    s.moveEnd = s.moveStart + s.seconds;
  }
  if (s.start < 0 && earliest - 1e-9 > s.moveStart) {
    const double shift = earliest - s.moveStart;
    s.moveStart += shift;
    s.moveEnd += shift;
  }
}

// Picks the side a rack is seen from, so that it stays near where the previous shot's camera
// stood. Needs i of at least 1, and runs after all windows are settled because it samples that
// camera at the rack's start.
void rackFacing(StageDef& stage, std::size_t i) {
  StageShot& s = stage.shots[i];
  s.carriedDirectionSet = false;
  if (s.kind != ShotRack || s.cut) return;
  const StageCamera before = stageShotCameraAt(stage, i - 1, std::max(s.moveStart, 0.0));
  V3 d = before.eye - before.look;
  d.y = 0;
  // A camera looking straight up or down has no level direction to carry over.
  if (length(d) < 1e-6) return;
  d = normalize(d);
  V3 centre, n;
  double size = 0, floor = 0;
  subjectAt(stage, s.from, s.moveStart, centre, size, n, floor);
  // Signed turn about the vertical from the subject's facing to the camera's side. A camera 20
  // degrees off keeps its 20, one 60 degrees off is held to 35.
  const double angle = std::clamp(std::atan2(dot(cross(n, d), V3{0, 1, 0}), dot(n, d)), -kRackTurn, kRackTurn);
  s.carriedDirection = rotateAbout(n, V3{0, 1, 0}, angle);
  s.carriedDirectionSet = true;
}

void automaticAperture(const StageDef& stage, StageShot& s) {
  // Stays -1 when no automatic aperture applies, which the shot report tests before printing one.
  s.depthOfField = -1;
  if (s.kind == ShotKeys || s.kind == ShotRack || s.aperture >= 0 || s.depth == "none") return;
  std::vector<V3> corners;
  if (s.focus.empty() && subjectCorners(stage, s.subject, s.moveEnd, corners)) return;
  const bool middle = travels(s.kind);
  // A landing move is measured on its final framing, a travelling one halfway: an orbit from 4 to
  // 10 is measured at 7.
  const double t = middle ? (s.moveStart + s.moveEnd) / 2 : s.moveEnd;
  const StageCamera camera = frameShot(stage, s, t, middle ? shotEase(0.5) : 1);
  const double a = depthAperture(stage, camera, t, s.depth == "shallow", s.depth == "deep");
  if (a >= 0) s.depthOfField = a;
}

}  // namespace

// The passes depend on each other: lengths, then windows, then fitting, then cuts and ends, and
// last the racks and apertures that frame shots at those times. Merging the loops would let a shot
// read a neighbour that is not ready.
void planShots(StageDef& stage, double sceneSeconds) {
  std::vector<StageShot>& shots = stage.shots;
  const auto timedByKeys = [](const StageShot& s) { return s.kind == ShotKeys && !s.keys.empty(); };
  for (StageShot& s : shots) {
    if (timedByKeys(s)) {
      s.moveStart = s.keys.front().t;
      s.moveEnd = std::max(s.keys.front().t, s.keys.back().t);
    } else {
      moveSeconds(s);
    }
  }
  for (std::size_t i = 0; i < shots.size(); ++i)
    if (shots[i].kind != ShotKeys) moveWindow(shots[i], i == 0);
    else if (shots[i].keys.empty()) shots[i].moveStart = shots[i].moveEnd = shots[i].arrive;
  for (std::size_t i = 0; i < shots.size(); ++i)
    if (shots[i].kind != ShotKeys && shots[i].kind != ShotHold) fitBetweenHolds(stage, shots, i, sceneSeconds);
  // The wait sits between the cut and the move: a first shot arriving at 0 with a 1 s wait cuts at
  // 0 and moves from 1.
  for (StageShot& s : shots) s.cutTime = s.moveStart - s.wait;
  for (std::size_t i = 0; i < shots.size(); ++i)
    shots[i].end = std::max(shots[i].moveEnd, i + 1 < shots.size() ? shots[i + 1].cutTime : sceneSeconds);
  for (std::size_t i = 1; i < shots.size(); ++i) rackFacing(stage, i);
  for (StageShot& s : shots) automaticAperture(stage, s);
}

}  // namespace deduv
