// The stage camera's side for posing figures. Every figure of a frame asks
// for the same angle, so each thread keeps its last answer; the busy flag
// answers 0 to a figure posed from inside the camera's own evaluation.
#include <cstdint>

#include "film/document/world.h"
#include "film/frames/figure_pose.h"
#include "film/frames/stage_shot_camera.h"

namespace sl {

namespace {

struct ViewAngleCache {
  bool busy = false;
  bool held = false;
  std::uint64_t film = 0;  // the film object's serial: a film read again never matches
  double time = 0;
  double yaw = 0;
};

thread_local ViewAngleCache tViewAngle;

class BusyWhileAsking {
 public:
  BusyWhileAsking() { tViewAngle.busy = true; }
  ~BusyWhileAsking() { tViewAngle.busy = false; }
  BusyWhileAsking(const BusyWhileAsking&) = delete;
  BusyWhileAsking& operator=(const BusyWhileAsking&) = delete;
};

}  // namespace

double stageViewAnglesAt(const World& film, double time) {
  if (!film.usesPerspective() || tViewAngle.busy) return 0;
  ViewAngleCache& cache = tViewAngle;
  if (cache.held && cache.film == film.serial.value() && cache.time == time) return cache.yaw;
  double yaw = 0;
  {
    const BusyWhileAsking busy;
    yaw = shotCameraAt(film, time, film.width, film.height).yaw;
  }
  cache.held = true;
  cache.film = film.serial.value();
  cache.time = time;
  cache.yaw = yaw;
  return yaw;
}

}  // namespace sl
