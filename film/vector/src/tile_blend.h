#pragma once
// A flat colour over-blended onto a box of a tile's pixels by their
// coverage: the rasteriser's commonest step, a pixel of each command that
// covers it. Each channel moves toward (r, g, b, 1) by a * v * opacity, in
// blendOnto's float steps; a pixel of no coverage is left as it is, and one
// fully covered by an opaque colour takes it (runs).
#include "film/vector/tile_frame.h"

namespace sl {

struct FlatBlend {
  float r = 0, g = 0, b = 0, a = 0, opacity = 0;
  bool runs = false;
};

// Pixels x0..x1-1, y0..y1-1 of px, coverage cov, both 16 a row.
void blendFlat(const FlatBlend& f, const float* cov, Shade* px, int x0, int y0, int x1, int y1);
// The same two pixels a step, for CPUs with AVX2 (tile_blend_avx2.cpp).
void blendFlatAvx2(const FlatBlend& f, const float* cov, Shade* px, int x0, int y0, int x1, int y1);

// A tile's pixels drawn from the top down, a plane a channel (r, g, b, a),
// 16 a row: keep is how much of each channel of what lies under the
// commands drawn so far still shows through them, laid what they laid. The
// pixel is keep times what lies under them, plus laid.
struct UnderTile {
  float keep[4][256];
  float laid[4][256];
};

// An over blend of flat paint {r, g, b, 1} at coverage v for pixel i of such
// a tile (blendFlatUnder's pixel, and its AVX2 copy's last few of a row).
// Unnamed, so the copy built for AVX2 never stands in for the plain one.
namespace {
inline void blendFlatUnderPixel(const FlatBlend& f, const float* paint, float v, UnderTile& t, int i) {
  if (!(v > 0)) return;
  const float e = f.a * v * f.opacity, through = 1 - e;
  for (int ch = 0; ch < 4; ++ch) {
    t.laid[ch][i] += t.keep[ch][i] * paint[ch] * e;
    t.keep[ch][i] *= through;
  }
}
}  // namespace

// blendOnto for pixel i of such a tile: the command's step goes under
// those already drawn.
inline void blendUnder(const TileCmd& c, const Shade& col, float v, UnderTile& t, int i) {
  const float e = col.a * v * c.opacity;
  const float paint[3] = {col.r, col.g, col.b};
  if (c.blend == kBlendScreen) {
    // x + (1 - x) col e = x (1 - col e) + col e
    for (int ch = 0; ch < 3; ++ch) {
      t.laid[ch][i] += t.keep[ch][i] * paint[ch] * e;
      t.keep[ch][i] *= 1 - paint[ch] * e;
    }
  } else if (c.blend == kBlendMultiply) {
    for (int ch = 0; ch < 3; ++ch) t.keep[ch][i] *= e * paint[ch] + (1 - e);
  } else {
    // x + (col - x) e = x (1 - e) + col e
    const float through = 1 - e;
    for (int ch = 0; ch < 3; ++ch) {
      t.laid[ch][i] += t.keep[ch][i] * paint[ch] * e;
      t.keep[ch][i] *= through;
    }
    t.laid[3][i] += t.keep[3][i] * e;
    t.keep[3][i] *= through;
  }
}

// blendUnder for an over blend over pixels i0..i0+n-1 of a tile: colour
// cols[k] at coverage v[k], v[k] 0 where the command leaves the pixel alone
// (an ink of 0 leaves it as it is). A pixel a step, or eight where the CPU
// has AVX2.
void blendRowUnder(const Shade* cols, const float* v, int n, float opacity, UnderTile& t, int i0);
void blendRowUnderPlain(const Shade* cols, const float* v, int n, float opacity, UnderTile& t, int i0);
void blendRowUnderAvx2(const Shade* cols, const float* v, int n, float opacity, UnderTile& t, int i0);

// blendRowUnder for one colour times a factor a pixel on each channel (a
// texture shared by a tile's commands): colour paint[ch] * f[ch][k], alpha
// paint[3].
void blendRowUnderScaled(const float (&paint)[4], const float* const (&f)[3], const float* v, int n, float opacity,
                         UnderTile& t, int i0);
void blendRowUnderScaledPlain(const float (&paint)[4], const float* const (&f)[3], const float* v, int n,
                              float opacity, UnderTile& t, int i0);
void blendRowUnderScaledAvx2(const float (&paint)[4], const float* const (&f)[3], const float* v, int n,
                             float opacity, UnderTile& t, int i0);

// blendFlat under what lies over it (blendUnder's steps), eight pixels a
// step where the CPU has AVX2.
void blendFlatUnder(const FlatBlend& f, const float* cov, UnderTile& t, int x0, int y0, int x1, int y1);
void blendFlatUnderAvx2(const FlatBlend& f, const float* cov, UnderTile& t, int x0, int y0, int x1, int y1);

}  // namespace sl
