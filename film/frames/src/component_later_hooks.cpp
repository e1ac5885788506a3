// Components whose painters come later: catalogue entries that draw nothing
// until then. See component_painters.h.
#include "film/frames/component_painters.h"

namespace sl {

void drawBurst(const Json&, double, const ComponentCanvas&) {}
void drawMotionArrow(const Json&, double, const ComponentCanvas&) {}
void drawClock(const Json&, double, const ComponentCanvas&) {}
void drawPopWord(const Json&, double, const ComponentCanvas&) {}
void drawLoop(const Json&, double, const ComponentCanvas&) {}
void drawMythTruth(const Json&, double, const ComponentCanvas&) {}

}  // namespace sl
