// A drawing's state at a time as the director checks see it. Drawings do
// not yet answer for their own draw-on and part changes over time, so the
// checks take every drawing as drawn whole, with its parts in place and
// opaque: what the card shows once it has settled. This is the one place
// to ask the drawing instead when it can say.
#include "director_steps.h"

namespace deduv {

double checkedDrawnLength(const Drawing& drawing, double) { return drawing.totalLength + 1; }

void checkedPartState(const Drawing&, int, double, double& dx, double& dy, double& opacity) {
  dx = dy = 0;
  opacity = 1;
}

}  // namespace deduv
