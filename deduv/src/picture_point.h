#pragma once
// One point's tent-filtered colour over a footprint of NX by NY taps, for
// the picture runs (picture_run_cpu.cpp and its copies built for each
// instruction set): the footprint worked out once for the run, and the
// point's sum, each step samplePictureFootprint's floats.
#include <stdint.h>

#include "deduv/lanes.h"
#include "deduv/piece_shading.h"

namespace deduv::picture_isa {

// The run's footprint: per column and row of taps, its offset from the
// point (a * r) and tent weight, each tap's weight and 1 / their total;
// bx and by: the block column (row) where a tap's first texel lies, or the
// one after it (all but rounding put it there; the lanes take those two).
struct PictureFootprint {
  float rx, ry;
  float ox[5], oy[5];
  float w[5][5];
  float k;
  int32_t bx[5], by[5];
};

}  // namespace deduv::picture_isa

namespace deduv {
namespace {

using picture_isa::PictureFootprint;

// One point's colour.
template <int32_t NX, int32_t NY>
VELLORA_INLINE Rgba footprintPoint(const void* pixels, const pk::PicDesc& pic, float px, float py,
                                   const PictureFootprint& f) {
  const float width = float(pic.width), height = float(pic.height);
  const uint8_t* bytes = static_cast<const uint8_t*>(pixels);
  const ptrdiff_t stride = pic.stride;
  if (px + f.rx < -1.0f || py + f.ry < -1.0f || px - f.rx > width + 1.0f || py - f.ry > height + 1.0f)
    return zeroRgba();
  int32_t ci[NX] = {}, cj[NY] = {};
  float tx[NX], ty[NY];
  bool inX[NX], inY[NY];
  bool inside = pic.isFloat == 0;
  for (int32_t i = 0; i < NX; ++i) {
    inX[i] = pictureAxisPoint(px + f.ox[i], width, ci[i], tx[i]);
    inside &= inX[i] && ci[i] >= 0 && ci[i] + 1 < pic.width;
  }
  for (int32_t j = 0; j < NY; ++j) {
    inY[j] = pictureAxisPoint(py + f.oy[j], height, cj[j], ty[j]);
    inside &= inY[j] && cj[j] >= 0 && cj[j] + 1 < pic.height;
  }
  Texel4 sum = {0.0f, 0.0f, 0.0f, 0.0f};
  // Taps at most a texel apart: every tap's four texels lie in the
  // (NX + 1) x (NY + 1) block from (ci[0], cj[0]), each converted once.
  int32_t bx[NX], by[NY];
  bool packed = inside && ci[0] + NX < pic.width && cj[0] + NY < pic.height;
  for (int32_t i = 0; i < NX; ++i) {
    bx[i] = ci[i] - ci[0];
    packed &= bx[i] >= 0 && bx[i] < NX;
  }
  for (int32_t j = 0; j < NY; ++j) {
    by[j] = cj[j] - cj[0];
    packed &= by[j] >= 0 && by[j] < NY;
  }
  if (packed) {
    Texel4 block[NY + 1][NX + 1];
    const uint8_t* corner = bytes + ptrdiff_t(cj[0]) * stride + ptrdiff_t(ci[0]) * 4;
    for (int32_t r = 0; r <= NY; ++r)
      for (int32_t c = 0; c <= NX; ++c) block[r][c] = texel4(corner + ptrdiff_t(r) * stride + ptrdiff_t(c) * 4);
    // A tap's four blend weights, w00, w10, w01 and w11, as one product.
    Texel4 across[NX], down[NY];
    for (int32_t i = 0; i < NX; ++i) across[i] = Texel4{1.0f - tx[i], tx[i], 1.0f - tx[i], tx[i]};
    for (int32_t j = 0; j < NY; ++j) down[j] = Texel4{1.0f - ty[j], 1.0f - ty[j], ty[j], ty[j]};
    for (int32_t j = 0; j < NY; ++j) {
      const Texel4* top = block[by[j]];
      const Texel4* bottom = block[by[j] + 1];
      for (int32_t i = 0; i < NX; ++i) {
        const Texel4 w = across[i] * down[j];
        const int32_t c = bx[i];
        const Texel4 v = top[c] * w[0] + top[c + 1] * w[1] + bottom[c] * w[2] + bottom[c + 1] * w[3];
        sum += f.w[j][i] * v;
      }
    }
  } else if (inside) {
    // pictureBilinearTaps' inner read at every tap.
    for (int32_t j = 0; j < NY; ++j) {
      const uint8_t* row = bytes + ptrdiff_t(cj[j]) * stride;
      for (int32_t i = 0; i < NX; ++i) {
        const float w00 = (1.0f - tx[i]) * (1.0f - ty[j]), w10 = tx[i] * (1.0f - ty[j]);
        const float w01 = (1.0f - tx[i]) * ty[j], w11 = tx[i] * ty[j];
        const uint8_t* a = row + ptrdiff_t(ci[i]) * 4;
        const uint8_t* c = a + stride;
        const Texel4 v = texel4(a) * w00 + texel4(a + 4) * w10 + texel4(c) * w01 + texel4(c + 4) * w11;
        sum += f.w[j][i] * v;
      }
    }
  } else {
    for (int32_t j = 0; j < NY; ++j)
      for (int32_t i = 0; i < NX; ++i) {
        const Rgba s =
            inX[i] && inY[j] ? pictureBilinearTaps(pixels, pic, ci[i], cj[j], tx[i], ty[j]) : zeroRgba();
        sum += f.w[j][i] * Texel4{s.r, s.g, s.b, s.a};
      }
  }
  const Texel4 r = sum * f.k;
  return Rgba{r[0], r[1], r[2], r[3]};
}

}  // namespace
}  // namespace deduv
