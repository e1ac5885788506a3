// The layer painter until painting arrives: a layer adds no ops and keeps its
// empty box.
#include "film/frames/pass_hooks.h"

namespace sl {

void paintLayer(FrameValues&, int) {}

}  // namespace sl
