#pragma once
// One pixel of each letters pass: the word pass (cut-outs in word space with
// texture, grain, colour and tint), the shadow blur and the final pass (word
// moved into place, motion samples, black shadow). The CPU row loops and the
// letters kernels include this; no C++ library, no allocation.
#include <stddef.h>
#include <stdint.h>

#include <cmath>

#include "deduv/hd.h"
#include "deduv/maths.h"
#include "deduv/pixel/letters_blocks.h"
#include "deduv/sampling.h"
#include "deduv/tile_desc.h"

namespace deduv {

inline constexpr int kLetterCell = 288;

// Premultiplied texel of an atlas page, transparent outside the cell and the
// page. Its four channels are one value (a vector on the CPU): each byte is
// value * kByteStep, the colour lanes times alpha, alpha times 1.
VELLORA_HD VELLORA_INLINE Texel4 letterTexel(const uint8_t* page, const pk::PicDesc& pic, int32_t cellX, int32_t ix,
                                             int32_t iy) {
  if (ix < 0 || iy < 0 || ix >= kLetterCell || iy >= kLetterCell) return Texel4{};
  const int32_t col = cellX + ix;
  if (col < 0 || col >= pic.width || iy >= pic.height) return Texel4{};
  const Texel4 t = texel4(page + ptrdiff_t(iy) * pic.stride + ptrdiff_t(col) * 4);
  const float a = t[3];
  return t * Texel4{a, a, a, 1.0f};
}

// Bilinear sample of one cut-out at cell coordinates (lx, ly), y up.
VELLORA_HD inline Rgba sampleLetterCell(const uint8_t* page, const pk::PicDesc& pic, float cellX, float lx, float ly) {
  const float fxs = lx - 0.5f, fys = ly - 0.5f;
  const float fix = floorf(fxs), fiy = floorf(fys);
  const float fx = fxs - fix, fy = fys - fiy;
  const int32_t ix = truncInt(fix), iy = truncInt(fiy), cx = int32_t(cellX);
  const Texel4 a = letterTexel(page, pic, cx, ix, iy), b = letterTexel(page, pic, cx, ix + 1, iy);
  const Texel4 c = letterTexel(page, pic, cx, ix, iy + 1), d = letterTexel(page, pic, cx, ix + 1, iy + 1);
  const Texel4 v = lerp4(lerp4(a, b, fx), lerp4(c, d, fx), fy);
  return Rgba{v[0], v[1], v[2], v[3]};
}

// Every letter slot, as a mask of lettersWordPixel (bit i: slot i).
inline constexpr uint32_t kAllLetters = (1u << pk::kLetterSlots) - 1u;

// Output pixel centre (px, py) in word space. Each coordinate is monotonic in
// px along a row (and in py down a column), so the points of a run lie between
// those of its ends.
VELLORA_HD VELLORA_INLINE void lettersWordPoint(const pk::LettersU& u, float px, float py, float& wx, float& wy) {
  const float dx = px - u.centreX - u.wanderX, dy = py - u.centreY - u.wanderY;
  wx = u.fit * (u.tiltCos * dx + u.tiltSin * dy) + u.centreX;
  wy = u.fit * (u.tiltCos * dy - u.tiltSin * dx) + u.centreY;
}

// The lowest set bit's index of a mask that is not zero.
VELLORA_HD VELLORA_INLINE int32_t lettersLowBit(uint32_t m) {
#if defined(__CUDA_ARCH__)
  return __ffs(int32_t(m)) - 1;
#else
  return __builtin_ctz(m);
#endif
}

// The word pass at output pixel centre (px, py): the word image's pixel.
// letters: the slots that may reach the pixel (the CPU rows leave out those
// whose box a run cannot touch; a slot left out adds nothing there).
VELLORA_HD inline Rgba lettersWordPixel(const pk::LettersU& u, const pk::LettersPics& pics, const uint8_t* tileTexels,
                                        const pk::TileDesc* tiles, float px, float py,
                                        uint32_t letters = kAllLetters) {
  float wx, wy;
  lettersWordPoint(u, px, py, wx, wy);
  if (wx < u.wordBox[0] || wx > u.wordBox[2] || wy < u.wordBox[1] || wy > u.wordBox[3]) return Rgba{0, 0, 0, 0};
  Rgba acc{0, 0, 0, 0};
  for (uint32_t left = letters & kAllLetters; left != 0; left &= left - 1u) {
    const int32_t i = lettersLowBit(left);
    const pk::LetterRec& r = u.letters[i];
    if (r.active == 0) continue;
    if (wx < r.box[0] || wx > r.box[2] || wy < r.box[1] || wy > r.box[3]) continue;
    const float ox = wx - r.cx, oy = wy - r.cy;
    const float lx = r.inv * (r.cosA * ox + r.sinA * oy) + 144.0f;
    const float ly = r.inv * (r.cosA * oy - r.sinA * ox) + 144.0f;
    if (!(lx >= -1.0f && ly >= -1.0f && lx <= 289.0f && ly <= 289.0f)) continue;  // NaN too
    if (r.slot < 0 || r.slot >= pk::kLetterSlots || pics.pixels[r.slot] == 0) continue;
    const uint8_t* page = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(pics.pixels[r.slot]));
    const Rgba s = sampleLetterCell(page, pics.pages[r.slot], r.cellX, lx, ly);
    const float k = 1.0f - s.a;
    acc = Rgba{s.r + k * acc.r, s.g + k * acc.g, s.b + k * acc.b, s.a + k * acc.a};
  }
  if (acc.a <= 0.0f) return Rgba{0, 0, 0, 0};
  const float solid = clamp01((acc.a - 0.998f) / 0.001f);
  if (solid > 0.0f && u.textureOn != 0) {
    const pk::TileDesc& t = tiles[u.deduvTile];
    const float v = sampleTileWrap(tileTexels, t, (wx - u.texOffX) * u.texScale + 0.5f * float(t.width),
                                   (wy - u.texOffY) * u.texScale + 0.5f * float(t.height));
    const float m = 1.0f + solid * u.texStrength * (2.0f * v - 1.0f);
    acc.r *= m;
    acc.g *= m;
    acc.b *= m;
  }
  if (solid > 0.0f && u.grainOn != 0) {
    const pk::TileDesc& t = tiles[u.grainTile];
    const float v = sampleTileWrap(tileTexels, t, (wx - u.grainOffX) * u.grainScale + 0.5f * float(t.width),
                                   (wy - u.grainOffY) * u.grainScale + 0.5f * float(t.height));
    const float m = 1.0f + solid * u.grainStrength * (2.0f * v - 1.0f);
    acc.r *= m;
    acc.g *= m;
    acc.b *= m;
  }
  if (u.colour != 1.0f) {
    const float luma = 0.2126f * acc.r + 0.7152f * acc.g + 0.0722f * acc.b;
    acc.r = luma + (acc.r - luma) * u.colour;
    acc.g = luma + (acc.g - luma) * u.colour;
    acc.b = luma + (acc.b - luma) * u.colour;
  }
  if (u.tintAmount > 0.0f) {
    acc.r = acc.r + u.tintAmount * (maxf(acc.r, acc.a * u.tint[0]) - acc.r);
    acc.g = acc.g + u.tintAmount * (maxf(acc.g, acc.a * u.tint[1]) - acc.g);
    acc.b = acc.b + u.tintAmount * (maxf(acc.b, acc.a * u.tint[2]) - acc.b);
  }
  return acc;
}

// Radius of the shadow blur: 0 below 0.3 pixels (a copy), else ceil(3 sigma).
VELLORA_HD inline int32_t lettersBlurRadius(float sigma) { return sigma < 0.3f ? 0 : int32_t(ceilf(3.0f * sigma)); }

// Weight of tap k before normalising.
VELLORA_HD inline float lettersBlurWeight(int32_t k, float sigma) {
  return expf(-0.5f * float(k) * float(k) / (sigma * sigma));
}

// One pixel of a separable blur pass over a one-channel image; taps outside
// the image count as 0. weights: 2r + 1 values summing to 1.
VELLORA_HD inline float lettersBlurPixel(const float* src, int32_t width, int32_t height, int32_t vertical,
                                         const float* weights, int32_t r, int32_t x, int32_t y) {
  if (r <= 0) return src[ptrdiff_t(y) * width + x];
  float sum = 0.0f;
  for (int32_t k = -r; k <= r; ++k) {
    const int32_t sx = vertical ? x : x + k;
    const int32_t sy = vertical ? y + k : y;
    if (sx < 0 || sy < 0 || sx >= width || sy >= height) continue;
    sum += weights[k + r] * src[ptrdiff_t(sy) * width + sx];
  }
  return sum;
}

// Bilinear read of a word-space image; texels outside it are transparent.
VELLORA_HD VELLORA_INLINE float lettersPlaneTexel(const float* plane, int32_t width, int32_t height, int32_t x,
                                                  int32_t y) {
  if (x < 0 || y < 0 || x >= width || y >= height) return 0.0f;
  return plane[ptrdiff_t(y) * width + x];
}
// The four channels of a word-image texel as one value (a vector on the CPU).
VELLORA_HD VELLORA_INLINE Texel4 lettersWordTexel(const float* word, int32_t width, int32_t height, int32_t x,
                                                  int32_t y) {
  if (x < 0 || y < 0 || x >= width || y >= height) return Texel4{};
  return texel4(word + (ptrdiff_t(y) * width + x) * 4);
}

// Bilinear read of the word image; each channel gets lerpf's operations.
VELLORA_HD inline Rgba lettersSampleWord(const float* word, int32_t width, int32_t height, float u, float v) {
  // Far outside (or NaN) every tap is transparent; this also keeps the casts in range.
  if (!(u > -2.0f && v > -2.0f && u < float(width) + 1.0f && v < float(height) + 1.0f)) return Rgba{0, 0, 0, 0};
  const float fiu = floorf(u), fiv = floorf(v);
  const float fx = u - fiu, fy = v - fiv;
  const int32_t ix = truncInt(fiu), iy = truncInt(fiv);
  const Texel4 a = lettersWordTexel(word, width, height, ix, iy), b = lettersWordTexel(word, width, height, ix + 1, iy);
  const Texel4 c = lettersWordTexel(word, width, height, ix, iy + 1);
  const Texel4 d = lettersWordTexel(word, width, height, ix + 1, iy + 1);
  const Texel4 t = lerp4(lerp4(a, b, fx), lerp4(c, d, fx), fy);
  return Rgba{t[0], t[1], t[2], t[3]};
}

VELLORA_HD inline float lettersSamplePlane(const float* plane, int32_t width, int32_t height, float u, float v) {
  if (!(u > -2.0f && v > -2.0f && u < float(width) + 1.0f && v < float(height) + 1.0f)) return 0.0f;
  const float fiu = floorf(u), fiv = floorf(v);
  const float fx = u - fiu, fy = v - fiv;
  const int32_t ix = truncInt(fiu), iy = truncInt(fiv);
  const float lo = lerpf(lettersPlaneTexel(plane, width, height, ix, iy),
                         lettersPlaneTexel(plane, width, height, ix + 1, iy), fx);
  const float hi = lerpf(lettersPlaneTexel(plane, width, height, ix, iy + 1),
                         lettersPlaneTexel(plane, width, height, ix + 1, iy + 1), fx);
  return lerpf(lo, hi, fy);
}

// The final pass at output pixel centre (px, py).
VELLORA_HD inline Rgba lettersFinalPixel(const pk::LettersU& u, const float* word, const float* alpha, int32_t width,
                                         int32_t height, float px, float py) {
  Rgba out{0, 0, 0, 0};
  const int32_t n = u.sampleCount < 1 ? 1 : (u.sampleCount > 4 ? 4 : u.sampleCount);
  for (int32_t s = 0; s < n; ++s) {
    const float* m = u.mats[s];
    const float su = m[0] * px + m[1] * py + m[2] - 0.5f;
    const float sv = m[3] * px + m[4] * py + m[5] - 0.5f;
    Rgba c = lettersSampleWord(word, width, height, su, sv);
    if (u.shadowOn != 0) {
      const float sh = lettersSamplePlane(alpha, width, height, su - u.shadowOffX, sv - u.shadowOffY);
      c.a = c.a + u.shadowStrength * sh * (1.0f - c.a);
    }
    const float w = u.weights[s];
    out = Rgba{out.r + w * c.r, out.g + w * c.g, out.b + w * c.b, out.a + w * c.a};
  }
  return out;
}

}  // namespace deduv
