// What travel through pipes tells the live pipes: nothing swells a pipe and
// nobody passes its valves until travels along links are solved.
#include "film/frames/live_pipe.h"

namespace sl {

std::vector<PipeBulge> pipeBulgesAt(const World&, int, double) { return {}; }
std::vector<double> pipeTravellersAt(const World&, int, double) { return {}; }
bool pipeSqueezeAt(const World&, int, double, double& squeeze, double& direction) {
  squeeze = direction = 0;
  return false;
}

}  // namespace sl
