// Components whose painters come later: catalogue entries that draw nothing
// until then. See component_painters.h.
#include "film/frames/component_painters.h"

namespace sl {

void drawFillDots(const Json&, double, const ComponentCanvas&) {}
void drawStream(const Json&, const ComponentCanvas&) {}
void drawWater(const Json&, const ComponentCanvas&) {}
void drawCrowd(const Json&, double, const ComponentCanvas&) {}

}  // namespace sl
