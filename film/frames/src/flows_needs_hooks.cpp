// What the flows take from the figures before those arrive: riders wear no
// faces yet.
#include "film/frames/flow_face_hook.h"

namespace sl {

void drawRiderFace(const PaintContext&, const Affine&, const std::string&, double, int, double, double, int) {}

}  // namespace sl
