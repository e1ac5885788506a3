#pragma once
// The grain steps of wide pencil and dry-brush strokes over a tile
// (tile_spans.cpp), built twice: into the copy for CPUs with AVX2
// (tile_spans_avx2.cpp) and the one for the others (tile_spans.cpp); the
// same steps, so the same floats. The loops live in an unnamed namespace so
// that neither copy's code can stand in for the other's.

namespace sl::spans {

namespace {

// std::clamp(v, 0, 1), written as choices so that the loops vectorise.
inline float unitRange(float v) { return v < 0 ? 0.0f : (1 < v ? 1.0f : v); }

// pencilGrain over pixels x0..x1-1, y0..y1-1 of cov (the pressed ramp in,
// the coverage out) with the grain g there, both 16 a row.
inline void pencilSteps(float* cov, const float* g, int x0, int y0, int x1, int y1, float p4, float p5) {
  for (int y = y0; y < y1; ++y) {
    float* c = cov + y * 16;
    const float* gr = g + y * 16;
    for (int x = x0; x < x1; ++x) {
      const float hv = c[x], i = hv * p4, j = (2 * i - 0.92f * gr[x]) * 2;
      c[x] = ((unitRange(1.25f * i) * 0.58f + 0.42f) * unitRange(j) - hv) * p5 + hv;
    }
  }
}

// dryBrush where there is coverage, the same way.
inline void drySteps(float* cov, const float* g, int x0, int y0, int x1, int y1, float dry) {
  for (int y = y0; y < y1; ++y) {
    float* c = cov + y * 16;
    const float* gr = g + y * 16;
    for (int x = x0; x < x1; ++x) {
      const float v = unitRange(c[x]);
      c[x] = v > 0 ? v * (1 - dry * unitRange((0.62f - gr[x]) * 2.2f)) : 0.0f;
    }
  }
}

}  // namespace

// The steps in each copy.
void pencilStepsPlain(float* cov, const float* g, int x0, int y0, int x1, int y1, float p4, float p5);
void pencilStepsAvx2(float* cov, const float* g, int x0, int y0, int x1, int y1, float p4, float p5);
void dryStepsPlain(float* cov, const float* g, int x0, int y0, int x1, int y1, float dry);
void dryStepsAvx2(float* cov, const float* g, int x0, int y0, int x1, int y1, float dry);

}  // namespace sl::spans
