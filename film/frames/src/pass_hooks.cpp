// The later passes, doing nothing until their parts of the engine arrive.
#include "film/frames/pass_hooks.h"

namespace sl {

void drawFlows(FrameValues&, bool) {}
double flowVisibilityAt(const World&, int, double) { return 0; }
void flowNetLinks(const World&, int, double, std::vector<int>&) {}

void drawHandTool(const World&, double, int, int, DrawList&) {}

}  // namespace sl
