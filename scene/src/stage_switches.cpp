// How far a card lies, and the thread's stage-picture mark.
#include "scene/stage_switches.h"

#include <algorithm>

#include "scene/stage.h"

namespace deduv {
namespace {

thread_local bool tInsideStageFrame = false;

}  // namespace

double StageCard::lieAt(double t) const {
  double a = 0;
  for (const CardLieEvent& e : lieEvents) {
    if (!(e.time <= t)) break;  // events are in time order: the rest wait too
    const double p = std::clamp((t - e.time) / std::max(e.seconds, 0.001), 0.0, 1.0);
    const double k = p * p * (3 - 2 * p);
    a = e.lies ? a + (1 - a) * k : a * (1 - k);
  }
  return a;
}

void enterStageFrameGuard(bool& previous) {
  previous = tInsideStageFrame;
  tInsideStageFrame = true;
}

void leaveStageFrameGuard(bool previous) { tInsideStageFrame = previous; }

bool insideStageFrame() { return tInsideStageFrame; }

}  // namespace deduv
