#pragma once
// Samplers of deduv tiles, pictures and host images. Kernels include this too.
// Coordinates are in texels with texel centres at +0.5.
#include <stddef.h>
#include <stdint.h>

#include <cmath>
#if defined(__SSE2__) && !defined(__CUDACC__)
#include <emmintrin.h>
#endif

#include "deduv/hd.h"
#include "deduv/img_desc.h"
#include "deduv/maths.h"
#include "deduv/pic_desc.h"
#include "deduv/tile_desc.h"

namespace deduv {

// Index and its right-hand neighbour wrapped into [0, size).
VELLORA_HD VELLORA_INLINE void wrapPair(int32_t i, int32_t size, int32_t& a, int32_t& b) {
  if (uint32_t(i) < uint32_t(size)) {
    a = i;  // most samples land inside: skip the division
  } else {
    a = i % size;
    if (a < 0) a += size;
  }
  b = a + 1;
  if (b >= size) b = 0;
}

VELLORA_HD inline int32_t clampIndex(int32_t i, int32_t lo, int32_t hi) {
  return i < lo ? lo : (i > hi ? hi : i);
}

// Where a bilinear read at (x, y) lands: the texel (fi, fj) of its first
// tap and the blend weights (tx, ty) towards the next column and row.
VELLORA_HD VELLORA_INLINE void bilinearPoint(float x, float y, float& fi, float& fj, float& tx, float& ty) {
  const float fx = x - 0.5f;
  const float fy = y - 0.5f;
  fi = floorf(fx);
  fj = floorf(fy);
  tx = fx - fi;
  ty = fy - fj;
}

// The blend of a bilinear read's four taps: a, b on the first row, c, d on the next.
VELLORA_HD VELLORA_INLINE float bilinearBlend(float a, float b, float c, float d, float tx, float ty) {
  return lerpf(lerpf(a, b, tx), lerpf(c, d, tx), ty);
}

// A one-byte tile's bilinear blend as a value in 0..1.
VELLORA_HD VELLORA_INLINE float tileLevel(float a, float b, float c, float d, float tx, float ty) {
  return bilinearBlend(a, b, c, d, tx, ty) / 255.0f;
}

// Bilinear sample of a one-byte tile with wrap-around, in 0..1.
VELLORA_HD VELLORA_INLINE float sampleTileWrap(const uint8_t* texels, const pk::TileDesc& tile, float u, float v) {
  float fi, fj, tx, ty;
  bilinearPoint(u, v, fi, fj, tx, ty);
  int32_t c0, c1, r0, r1;
  wrapPair(truncInt(fi), tile.width, c0, c1);
  wrapPair(truncInt(fj), tile.height, r0, r1);
  const uint8_t* t = texels + tile.offset;
  const ptrdiff_t w = tile.width;
  const float a = t[r0 * w + c0], b = t[r0 * w + c1];
  const float c = t[r1 * w + c0], d = t[r1 * w + c1];
  return tileLevel(a, b, c, d, tx, ty);
}

// The taps of a tent-filtered tile sample over a footprint of some radius
// (texels): n x n taps (n 0: one bilinear read), tap k of a row or column
// offset by reach[k] and weighted tent[k], weights the sum of the n x n tap
// weights. It depends on the radius alone, so a caller sampling many points
// with one radius works it out once.
struct TileFootprint {
  int32_t n;
  float reach[5];
  float tent[5];
  float weights;
};

VELLORA_HD VELLORA_INLINE TileFootprint tileFootprint(float radius) {
  TileFootprint f;
  f.n = 0;
  f.weights = 0.0f;
  if (radius <= 1.0f) return f;
  float nf = ceilf(2.0f * radius);
  if (nf < 2.0f) nf = 2.0f;
  if (nf > 5.0f) nf = 5.0f;
  const int32_t n = int32_t(nf);
  f.n = n;
  for (int32_t k = 0; k < n; ++k) {
    const float a = (float(k) + 0.5f) / float(n);
    const float e = 2.0f * a - 1.0f;
    f.reach[k] = e * radius;
    f.tent[k] = 1.0f - fabsf(e);
  }
  // Summed in the order the taps are read.
  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = 0; j < n; ++j) f.weights += f.tent[j] * f.tent[i];
  return f;
}

// Tent-filtered tile sample at (u, v) over footprint f: each tap the
// bilinear wrapped read sampleTileWrap makes. A column of taps shares its
// texel columns and blend weight, a row its texel rows, so those are worked
// out once per column and row (the same floats).
VELLORA_HD VELLORA_INLINE float sampleTileFootprint(const uint8_t* texels, const pk::TileDesc& tile, float u, float v,
                                                    const TileFootprint& f) {
  if (f.n == 0) return sampleTileWrap(texels, tile, u, v);
  const int32_t n = f.n;
  const float* tent = f.tent;
  int32_t c0[5], c1[5], r0[5], r1[5];
  float tx[5], ty[5];
  for (int32_t k = 0; k < n; ++k) {
    float fi, fj;
    bilinearPoint(u + f.reach[k], v + f.reach[k], fi, fj, tx[k], ty[k]);
    wrapPair(truncInt(fi), tile.width, c0[k], c1[k]);
    wrapPair(truncInt(fj), tile.height, r0[k], r1[k]);
  }
  const uint8_t* t = texels + tile.offset;
  const ptrdiff_t w = tile.width;
  float sum = 0.0f;
#if defined(__GNUC__) && !defined(__CUDACC__)
  if (n <= 4) {
    // A row's taps side by side in one vector: each lane the operations of
    // one tap, the lanes then added in the taps' order.
    typedef float Lanes __attribute__((vector_size(16)));
    Lanes ctx = {}, ctent = {};
    for (int32_t j = 0; j < n; ++j) {
      ctx[j] = tx[j];
      ctent[j] = tent[j];
    }
    for (int32_t i = 0; i < n; ++i) {
      const uint8_t* top = t + r0[i] * w;
      const uint8_t* bottom = t + r1[i] * w;
      Lanes a = {}, b = {}, c = {}, d = {};
      for (int32_t j = 0; j < n; ++j) {
        a[j] = top[c0[j]];
        b[j] = top[c1[j]];
        c[j] = bottom[c0[j]];
        d[j] = bottom[c1[j]];
      }
      const Lanes k = ctent * tent[i];
      const Lanes across0 = a + (b - a) * ctx, across1 = c + (d - c) * ctx;
      const Lanes level = (across0 + (across1 - across0) * ty[i]) / 255.0f;
      const Lanes part = k * level;
      for (int32_t j = 0; j < n; ++j) sum += part[j];
    }
    return sum / f.weights;
  }
#endif
  for (int32_t i = 0; i < n; ++i) {
    const uint8_t* top = t + r0[i] * w;
    const uint8_t* bottom = t + r1[i] * w;
    for (int32_t j = 0; j < n; ++j) {
      const float k = tent[j] * tent[i];
      const float a = top[c0[j]], b = top[c1[j]];
      const float c = bottom[c0[j]], d = bottom[c1[j]];
      sum += k * tileLevel(a, b, c, d, tx[j], ty[i]);
    }
  }
  return sum / f.weights;
}

// Tent-filtered tile sample over a footprint of the given radius (texels).
VELLORA_HD inline float sampleTileBlurred(const uint8_t* texels, const pk::TileDesc& tile, float u, float v,
                                          float radius) {
  return sampleTileFootprint(texels, tile, u, v, tileFootprint(radius));
}

// Scale of an 8-bit texel value (about 1 / 255).
inline constexpr float kByteStep = 0.003921569f;

// Every 8-bit value times kByteStep, worked out once: a table read is cheaper
// per tap than a convert and a multiply, and gives the same floats.
struct ByteValues {
  float v[256];
};
constexpr ByteValues makeByteValues() {
  ByteValues t{};
  for (int i = 0; i < 256; ++i) t.v[i] = float(i) * kByteStep;
  return t;
}
inline constexpr ByteValues kByteValues = makeByteValues();

VELLORA_HD VELLORA_INLINE float byteValue(uint8_t b) {
#if defined(__CUDA_ARCH__)
  return float(b) * kByteStep;
#else
  return kByteValues.v[b];
#endif
}

// Four channels of texel (col, row); 8-bit pictures read as value / 255.
VELLORA_HD VELLORA_INLINE Rgba pictureFetch(const void* pixels, const pk::PicDesc& pic, int32_t col, int32_t row) {
  const ptrdiff_t at = ptrdiff_t(row) * pic.stride + ptrdiff_t(col) * 4;
  if (pic.isFloat != 0) {
    const float* p = static_cast<const float*>(pixels) + at;
    return Rgba{p[0], p[1], p[2], p[3]};
  }
  const uint8_t* p = static_cast<const uint8_t*>(pixels) + at;
  return Rgba{byteValue(p[0]), byteValue(p[1]), byteValue(p[2]), byteValue(p[3])};
}

// The four channels of a texel as one value. On the CPU a 128-bit vector, so
// a tap's conversion and the blends are one instruction for all channels;
// each lane gets exactly the float operations a lone float would.
#if defined(__GNUC__) && !defined(__CUDACC__)
typedef float Texel4 __attribute__((vector_size(16)));
typedef uint8_t Bytes4 __attribute__((vector_size(4)));
VELLORA_INLINE Texel4 texel4(const float* p) {
  Texel4 t;
  __builtin_memcpy(&t, p, sizeof t);
  return t;
}
// value * kByteStep: the floats byteValue gives, four at once.
VELLORA_INLINE Texel4 texel4(const uint8_t* p) {
#if defined(__SSE2__)
  int32_t word;
  __builtin_memcpy(&word, p, sizeof word);
  const __m128i zero = _mm_setzero_si128();
  const __m128i wide = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(word), zero), zero);
  return Texel4(_mm_cvtepi32_ps(wide)) * kByteStep;
#else
  Bytes4 b;
  __builtin_memcpy(&b, p, sizeof b);
  return __builtin_convertvector(b, Texel4) * kByteStep;
#endif
}
#else
struct Texel4 {
  float v[4];
  VELLORA_HD float operator[](int k) const { return v[k]; }
};
VELLORA_HD inline Texel4 operator+(Texel4 a, Texel4 b) { return Texel4{{a.v[0] + b.v[0], a.v[1] + b.v[1], a.v[2] + b.v[2], a.v[3] + b.v[3]}}; }
VELLORA_HD inline Texel4 operator-(Texel4 a, Texel4 b) { return Texel4{{a.v[0] - b.v[0], a.v[1] - b.v[1], a.v[2] - b.v[2], a.v[3] - b.v[3]}}; }
VELLORA_HD inline Texel4 operator*(Texel4 a, float t) { return Texel4{{a.v[0] * t, a.v[1] * t, a.v[2] * t, a.v[3] * t}}; }
VELLORA_HD inline Texel4 operator*(Texel4 a, Texel4 b) { return Texel4{{a.v[0] * b.v[0], a.v[1] * b.v[1], a.v[2] * b.v[2], a.v[3] * b.v[3]}}; }
VELLORA_HD inline Texel4 texel4(const float* p) { return Texel4{{p[0], p[1], p[2], p[3]}}; }
VELLORA_HD inline Texel4 texel4(const uint8_t* p) {
  return Texel4{{float(p[0]) * kByteStep, float(p[1]) * kByteStep, float(p[2]) * kByteStep, float(p[3]) * kByteStep}};
}
#endif

// lerpf on every channel (bilinear4 is bilinearBlend on every channel).
VELLORA_HD VELLORA_INLINE Texel4 lerp4(Texel4 a, Texel4 b, float t) { return a + (b - a) * t; }

// Bilinear blend of the four taps at the picture's texel offsets.
template <class T>
VELLORA_HD VELLORA_INLINE Texel4 bilinear4(const T* p, ptrdiff_t a, ptrdiff_t b, ptrdiff_t c, ptrdiff_t d, float tx,
                                          float ty) {
  return lerp4(lerp4(texel4(p + a), texel4(p + b), tx), lerp4(texel4(p + c), texel4(p + d), tx), ty);
}

// Bilinear RGB of a picture with wrap-around; alpha is always 1.
VELLORA_HD VELLORA_INLINE Rgba sampleTileRgbaWrap(const void* pixels, const pk::PicDesc& pic, float x, float y) {
  float fi, fj, tx, ty;
  bilinearPoint(x, y, fi, fj, tx, ty);
  int32_t c0, c1, r0, r1;
  wrapPair(truncInt(fi), pic.width, c0, c1);
  wrapPair(truncInt(fj), pic.height, r0, r1);
  const ptrdiff_t row0 = ptrdiff_t(r0) * pic.stride, row1 = ptrdiff_t(r1) * pic.stride;
  const ptrdiff_t col0 = ptrdiff_t(c0) * 4, col1 = ptrdiff_t(c1) * 4;
  // All four channels of each tap, though alpha is dropped: four lanes are
  // one vector on the CPU. One test of the texel type for all four taps.
  const Texel4 v = pic.isFloat != 0
                       ? bilinear4(static_cast<const float*>(pixels), row0 + col0, row0 + col1, row1 + col0,
                                   row1 + col1, tx, ty)
                       : bilinear4(static_cast<const uint8_t*>(pixels), row0 + col0, row0 + col1, row1 + col0,
                                   row1 + col1, tx, ty);
  return Rgba{v[0], v[1], v[2], 1.0f};
}

// One texel with its coordinates clamped into the picture.
VELLORA_HD inline Rgba pictureTexel(const void* pixels, const pk::PicDesc& pic, int32_t ix, int32_t iy) {
  return pictureFetch(pixels, pic, clampIndex(ix, 0, pic.width - 1), clampIndex(iy, 0, pic.height - 1));
}

// Where sampleImageBilinear reads at (x, y): the columns xa, xb and rows
// ya, yb of its four taps (clamped into the window, counted from its corner)
// and the blend weights towards the second column and row.
VELLORA_HD VELLORA_INLINE void imageBilinearPoint(const pk::ImgDesc& img, float x, float y, int32_t& xa, int32_t& xb,
                                                 int32_t& ya, int32_t& yb, float& tx, float& ty) {
  const float fx = x - 0.5f;
  const float fy = y - 0.5f;
  const float fi = floorf(fx);
  const float fj = floorf(fy);
  const int32_t i = truncInt(fi), j = truncInt(fj);
  xa = clampIndex(i, img.x0, img.x1 - 1) - img.x0;
  xb = clampIndex(i + 1, img.x0, img.x1 - 1) - img.x0;
  ya = clampIndex(j, img.y0, img.y1 - 1) - img.y0;
  yb = clampIndex(j + 1, img.y0, img.y1 - 1) - img.y0;
  tx = fx - fi;
  ty = fy - fj;
}

// The blend of the four taps imageBilinearPoint gave. The four channels blend
// as one vector on the CPU (each lane the lone-float operations, so the same
// values as the kernels').
VELLORA_HD VELLORA_INLINE Rgba imageBilinearTaps(const float* pixels, const pk::ImgDesc& img, int32_t xa, int32_t xb,
                                                int32_t ya, int32_t yb, float tx, float ty) {
  const ptrdiff_t ra = ptrdiff_t(ya) * img.stride, rb = ptrdiff_t(yb) * img.stride;
  const ptrdiff_t ca = ptrdiff_t(xa) * 4, cb = ptrdiff_t(xb) * 4;
  const Texel4 v = bilinear4(pixels, ra + ca, ra + cb, rb + ca, rb + cb, tx, ty);
  return Rgba{v[0], v[1], v[2], v[3]};
}

// Bilinear sample of a float RGBA image window; edge pixels repeat outside it.
VELLORA_HD inline Rgba sampleImageBilinear(const float* pixels, const pk::ImgDesc& img, float x, float y) {
  int32_t xa, xb, ya, yb;
  float tx, ty;
  imageBilinearPoint(img, x, y, xa, xb, ya, yb, tx, ty);
  return imageBilinearTaps(pixels, img, xa, xb, ya, yb, tx, ty);
}

}  // namespace deduv
