// The lettering steps that later work fills in; see text_paint_hooks.h.
#include "film/frames/text_paint_hooks.h"

namespace sl {

void drawSign(const PaintContext&, const std::string&, const Affine&, double, double, double, double, double, int,
              const Layer&) {}

void lineMediaStyle(const DrawingLook&, std::uint8_t& medium, float& pressure, float& blobs, float& streaks,
                    float& dust, float& darkness, float& grain, float& seeThrough) {
  medium = 0;
  pressure = blobs = streaks = dust = grain = seeThrough = 0;
  darkness = 1;
}

}  // namespace sl
