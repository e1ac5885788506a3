#pragma once
// The shading step of deduvShadeRow (pixel_paint.cpp) over a row, built
// twice: into the copy for CPUs with AVX2 (pixel_paint_avx2.cpp) and the
// one for the others (pixel_paint.cpp); the same steps, so the same floats.
// The loop lives in an unnamed namespace so that neither copy's code can
// stand in for the other's.

namespace sl::paint {

// The inputs of the step, a row of at most 16 pixels a channel: the paint's
// colour, the noise terms (the mottle e1, the jitter j1, the grain) and the
// edge ink c1; r, g and b take the shaded colour.
struct ShadeRow {
  float r[16], g[16], b[16];
  float e1[16], j1[16], grain[16], c1[16];
};

namespace {

// deduvShadeFrom's colour steps, choosing rather than branching so that the
// loop vectorises; a, b and c are the command's edge amount, ink and grain,
// gf the grain's weight.
inline void shadeSteps(ShadeRow& s, int n, float a, float b, float c, float gf) {
  const auto unit = [](float v) { return v < 0 ? 0.0f : (1 < v ? 1.0f : v); };
  for (int k = 0; k < n; ++k) {
    const float c1 = s.c1[k];
    const float ce = 1 < c1 ? 1.0f : c1;
    const float tone = unit((1 - (0.3f * s.r[k] + 0.59f * s.g[k] + 0.11f * s.b[k])) * 1.6f) * 0.7f + 0.3f;
    const float f = (((s.j1[k] - 0.5f) * 0.16f + (s.e1[k] - 0.5f) * 0.4f) * a * tone + 1) *
                    (1 - b * tone * 0.34f * ce) * (1 - tone * c * 0.16f * gf * (s.grain[k] - 0.5f) * 2);
    const float lift = (1 - ce) * a * 0.12f * (s.e1[k] - 0.5f);
    const float r = unit(f * s.r[k] + (1 - f * s.r[k]) * lift), g = unit(f * s.g[k] + (1 - f * s.g[k]) * lift),
                bl = unit(f * s.b[k] + (1 - f * s.b[k]) * lift);
    const float m = (r + g + bl) / 3;
    const float sat = b * 0.35f * c1 + 1;
    s.r[k] = unit((r - m) * sat + m);
    s.g[k] = unit((g - m) * sat + m);
    s.b[k] = unit((bl - m) * sat + m);
  }
}

}  // namespace

// The step in each copy.
void shadeStepsPlain(ShadeRow& s, int n, float a, float b, float c, float gf);
void shadeStepsAvx2(ShadeRow& s, int n, float a, float b, float c, float gf);

}  // namespace sl::paint
