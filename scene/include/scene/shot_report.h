#pragma once
// What `vellora-scene shots FILE --times A:B:STEP` prints: the stage's
// shots as timed, then for each time the shot on screen, the camera, the
// light and every card's pose.
#include <string>

#include "scene/world.h"

namespace deduv {

// The times as parseViewTimes reads them.
std::string stageShotsReport(const World& world, double from, double to, double step);

}  // namespace deduv
