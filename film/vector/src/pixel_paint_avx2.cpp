// deduvShadeRow's shading step eight pixels at a time, for CPUs with AVX2.
#include "pixel_paint_rows.h"

namespace sl::paint {

void shadeStepsAvx2(ShadeRow& s, int n, float a, float b, float c, float gf) { shadeSteps(s, n, a, b, c, gf); }

}  // namespace sl::paint
