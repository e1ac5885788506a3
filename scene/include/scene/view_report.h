#pragma once
// What `vellora-scene view FILE --times A:B:STEP` prints: for each time the
// camera's view, the depth in focus, the stage shown and where the camera
// is (holding at a stop or moving between two).
#include <string>

#include "scene/world.h"

namespace deduv {

// The most times one report lists.
inline constexpr long kMaxViewTimes = 100000;

// Reads "A:B:STEP" (seconds, 0 <= A <= B, STEP > 0, at most kMaxViewTimes times).
// False with a message in error on anything else.
bool parseViewTimes(const std::string& text, double& from, double& to, double& step, std::string& error);

// A header line, then one line per time from, from + step, ... up to to.
std::string cameraViewReport(const World& world, double from, double to, double step);

}  // namespace deduv
