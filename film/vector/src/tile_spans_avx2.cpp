// The grain steps of wide pencil and dry-brush strokes eight pixels at a
// time, for CPUs with AVX2.
#include "tile_spans_rows.h"

namespace sl::spans {

void pencilStepsAvx2(float* cov, const float* g, int x0, int y0, int x1, int y1, float p4, float p5) {
  pencilSteps(cov, g, x0, y0, x1, y1, p4, p5);
}

void dryStepsAvx2(float* cov, const float* g, int x0, int y0, int x1, int y1, float dry) {
  drySteps(cov, g, x0, y0, x1, y1, dry);
}

}  // namespace sl::spans
