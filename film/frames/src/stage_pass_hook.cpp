// The stage composition until the stage pass arrives: a perspective film is
// drawn flat, so its layers and kit colours still show.
#include "film/frames/frame_builder.h"
#include "film/frames/pass_hooks.h"

namespace sl {

void drawStageFrame(const World& film, double t, int width, int height, DrawList& list) {
  buildFrameOps(film, t, width, height, list, 0);
}

}  // namespace sl
