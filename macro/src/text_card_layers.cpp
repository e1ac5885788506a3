// The card's texture layers on the rig's merge pixel: four pixels at a time
// where every layer is a texture applied by a blend mode, a pixel at a time
// otherwise. Each lane takes the one-pixel operations in their order.
#include "macro/text_card_layers.h"

#include <xmmintrin.h>

#include "deduv/hd.h"
#include "deduv/lanes.h"
#include "deduv/pixel/rig_pixel.h"
#include "deduv/row_clones.h"

namespace macro {

namespace {

namespace lanes4 = deduv::lanes;

VELLORA_INLINE bool allOf(lanes4::I4 m) { return (m[0] & m[1] & m[2] & m[3]) != 0; }

// The pixel p at (x, y) through the layers: each merge reads its background
// at (x, y) only, here a one-pixel view of the previous layer's result.
inline deduv::Rgba layPixel(const TextureLayer* layers, size_t n, int32_t W, int32_t H, int32_t x, int32_t y,
                            const float* p) {
  deduv::Rgba c{p[0], p[1], p[2], p[3]};
  const pk::RView noMask{};
  for (size_t k = 0; k < n; ++k) {
    const float px[4] = {c.r, c.g, c.b, c.a};
    const pk::RView bg{px, nullptr, W, H, x, y, 1, 1, 0, 0};
    c = deduv::rigMergePixel(layers[k].u, bg, layers[k].fg, noMask, x, y);
  }
  return c;
}

// Whether the lanes can take the layer: a texture bake read through the
// sampler and merged by a blend mode, no mask.
bool laneLayer(const TextureLayer& l) {
  const pk::RMergeU& u = l.u;
  const pk::RView& v = l.fg;
  const bool mode = u.applyMode == pk::kApplySoftLight || u.applyMode == pk::kApplyScreen ||
                    u.applyMode == pk::kApplyMultiply;
  return mode && !u.identity && v.bake && !v.empty && v.width >= 1 && v.height >= 1 && v.fullWidth >= 1 &&
         v.fullHeight >= 1;
}

// Four pixels as channel vectors.
struct Quad {
  lanes4::F4 r, g, b, a;
};

// A layer's per-row constants: dy's share of the texture point.
struct LayerRow {
  float cdy, sdy;  // cosA dy, sinA dy
};

// A quad's texture point as rigSample takes it: the point, and where all
// four taps of every lane lie in the bake, their corner and weights.
struct Point {
  lanes4::F4 sx, sy;
  bool inside;
  lanes4::I4 X, Y;
  lanes4::F4 w[4];
};

VELLORA_INLINE void pointOf(const TextureLayer& l, const LayerRow& row, lanes4::F4 x, Point& p) {
  const pk::RMergeU& u = l.u;
  const pk::RView& v = l.fg;
  const lanes4::F4 dx = x + lanes4::splat(0.5f) - lanes4::splat(u.centreX);
  lanes4::F4 fu = (lanes4::splat(u.cosA) * dx + lanes4::splat(row.sdy)) / lanes4::splat(u.size);
  lanes4::F4 fv = (lanes4::splat(row.cdy) - lanes4::splat(u.sinA) * dx) / lanes4::splat(u.size);
  if (u.flipX) fu = -fu;
  if (u.flipY) fv = -fv;
  p.sx = lanes4::splat(u.fgWidth * 0.5f) + fu;
  p.sy = lanes4::splat(u.fgHeight * 0.5f) + fv;
  const lanes4::F4 fx = p.sx - lanes4::splat(0.5f), fy = p.sy - lanes4::splat(0.5f);
  // floorf for lanes below 2^22 in size (the others fail the bounds below).
  const lanes4::F4 tx = __builtin_convertvector(__builtin_convertvector(fx, lanes4::I4), lanes4::F4);
  const lanes4::F4 ty = __builtin_convertvector(__builtin_convertvector(fy, lanes4::I4), lanes4::F4);
  const lanes4::F4 flx = lanes4::pick(tx == fx, fx, tx - (lanes4::F4)((tx > fx) & (lanes4::I4)lanes4::splat(1.0f)));
  const lanes4::F4 fly = lanes4::pick(ty == fy, fy, ty - (lanes4::F4)((ty > fy) & (lanes4::I4)lanes4::splat(1.0f)));
  const lanes4::I4 in = (flx >= lanes4::splat(0.0f)) & (fly >= lanes4::splat(0.0f)) &
                        (flx < lanes4::splat(float(v.fullWidth - 1))) & (fly < lanes4::splat(float(v.fullHeight - 1))) &
                        (fx < lanes4::splat(4194304.0f)) & (fy < lanes4::splat(4194304.0f));
  p.inside = allOf(in);
  if (!p.inside) return;
  p.X = __builtin_convertvector(flx, lanes4::I4);
  p.Y = __builtin_convertvector(fly, lanes4::I4);
  const lanes4::F4 wx = fx - flx, wy = fy - fly;
  const lanes4::F4 one = lanes4::splat(1.0f);
  p.w[0] = (one - wx) * (one - wy);
  p.w[1] = wx * (one - wy);
  p.w[2] = (one - wx) * wy;
  p.w[3] = wx * wy;
}

// The layer's texture at the point: the four taps in rigSample's order, or
// rigSample itself in each lane where a lane needs the edge mode.
VELLORA_INLINE Quad readPoint(const TextureLayer& l, const Point& p) {
  const pk::RView& v = l.fg;
  Quad s;
  if (!p.inside) {
    for (int32_t i = 0; i < lanes4::kLanes; ++i) {
      const deduv::Rgba t = deduv::rigSample(v, p.sx[i], p.sy[i], l.u.edges);
      s.r[i] = t.r;
      s.g[i] = t.g;
      s.b[i] = t.b;
      s.a[i] = t.a;
    }
    return s;
  }
  const lanes4::F4 k = lanes4::splat(1.0f / 255.0f);
  s = Quad{lanes4::splat(0.0f), lanes4::splat(0.0f), lanes4::splat(0.0f), lanes4::splat(0.0f)};
  for (int32_t t = 0; t < 4; ++t) {
    lanes4::U4 word;
    for (int32_t i = 0; i < lanes4::kLanes; ++i) {
      const uint8_t* q = v.bake + (int64_t)(p.Y[i] + (t >> 1)) * v.bakeStride + (int64_t)(p.X[i] + (t & 1)) * 4;
      uint32_t texel;
      __builtin_memcpy(&texel, q, 4);
      word[i] = texel;
    }
    const lanes4::F4 r = __builtin_convertvector((lanes4::I4)(word & 0xffu), lanes4::F4) * k;
    const lanes4::F4 g = __builtin_convertvector((lanes4::I4)((word >> 8) & 0xffu), lanes4::F4) * k;
    const lanes4::F4 b = __builtin_convertvector((lanes4::I4)((word >> 16) & 0xffu), lanes4::F4) * k;
    const lanes4::F4 a = __builtin_convertvector((lanes4::I4)(word >> 24), lanes4::F4) * k;
    s.r += p.w[t] * r;
    s.g += p.w[t] * g;
    s.b += p.w[t] * b;
    s.a += p.w[t] * a;
  }
  return s;
}

VELLORA_INLINE lanes4::F4 softLight4(lanes4::F4 b, lanes4::F4 f) {
  const lanes4::F4 one = lanes4::splat(1.0f);
  const lanes4::F4 low = b - (one - lanes4::splat(2.0f) * f) * b * (one - b);
  const lanes4::F4 cubic = ((lanes4::splat(16.0f) * b - lanes4::splat(12.0f)) * b + lanes4::splat(4.0f)) * b;
  const lanes4::F4 root =
      (lanes4::F4)_mm_sqrt_ps((__m128)lanes4::pick(b > lanes4::splat(0.0f), b, lanes4::splat(0.0f)));
  const lanes4::F4 d = lanes4::pick(b <= lanes4::splat(0.25f), cubic, root);
  const lanes4::F4 high = b + (lanes4::splat(2.0f) * f - one) * (d - b);
  return lanes4::pick(f <= lanes4::splat(0.5f), low, high);
}

// rigApplyChannel in each lane.
VELLORA_INLINE lanes4::F4 apply4(int32_t mode, lanes4::F4 bc, lanes4::F4 ba, lanes4::F4 fc, lanes4::F4 fa, float gain,
                                 float k) {
  const lanes4::F4 zero = lanes4::splat(0.0f);
  const lanes4::F4 B = lanes4::pick(ba > zero, bc / ba, zero);
  const lanes4::F4 F = lanes4::pick(fa > zero, lanes4::splat(gain) * fc / fa, zero);
  lanes4::F4 R;
  if (mode == pk::kApplySoftLight) R = softLight4(B, F);
  else if (mode == pk::kApplyScreen) R = lanes4::splat(1.0f) - (lanes4::splat(1.0f) - B) * (lanes4::splat(1.0f) - F);
  else R = B * F;
  return ba * (B + (R - B) * lanes4::splat(k) * fa);
}

// rigMergePixel's blend of one blend-mode layer's texture f over four
// pixels b; clear lanes (the merge returns before reading) come out +0.
VELLORA_INLINE Quad blendQuad(const pk::RMergeU& u, const Quad& b, lanes4::I4 clear, const Quad& f) {
  const float k = u.blend, g = u.gain;
  const lanes4::F4 rr = apply4(u.applyMode, b.r, b.a, f.r, f.a, g, k);
  const lanes4::F4 rg = apply4(u.applyMode, b.g, b.a, f.g, f.a, g, k);
  const lanes4::F4 rb = apply4(u.applyMode, b.b, b.a, f.b, f.a, g, k);
  // No mask: its level 1 in the final mix.
  const lanes4::F4 zero = lanes4::splat(0.0f);
  return Quad{lanes4::pick(clear, zero, b.r + (rr - b.r)), lanes4::pick(clear, zero, b.g + (rg - b.g)),
              lanes4::pick(clear, zero, b.b + (rb - b.b)), lanes4::pick(clear, zero, b.a + (b.a - b.a))};
}

// Layers with the same placement on bakes of one size share their texture
// point; those on the same bake with the same edge mode read the same texels.
struct Sharing {
  int32_t point;  // the first layer with this point
  int32_t read;   // the first layer reading the same, or -1
};

bool samePoint(const TextureLayer& a, const TextureLayer& b) {
  const pk::RMergeU &u = a.u, &v = b.u;
  const auto same = [](float p, float q) { return __builtin_memcmp(&p, &q, sizeof p) == 0; };
  return same(u.centreX, v.centreX) && same(u.centreY, v.centreY) && same(u.size, v.size) &&
         same(u.cosA, v.cosA) && same(u.sinA, v.sinA) && same(u.fgWidth, v.fgWidth) &&
         same(u.fgHeight, v.fgHeight) && u.flipX == v.flipX && u.flipY == v.flipY &&
         a.fg.fullWidth == b.fg.fullWidth && a.fg.fullHeight == b.fg.fullHeight;
}

bool sameRead(const TextureLayer& a, const TextureLayer& b) {
  return samePoint(a, b) && a.fg.bake == b.fg.bake && a.fg.bakeStride == b.fg.bakeStride &&
         a.fg.width == b.fg.width && a.fg.height == b.fg.height && a.fg.x0 == b.fg.x0 && a.fg.y0 == b.fg.y0 &&
         a.u.edges == b.u.edges;
}

}  // namespace

VELLORA_ROW_CLONES VELLORA_FLATTEN void layTextureRows(const std::vector<TextureLayer>& layers, int32_t frameWidth,
                                                       int32_t frameHeight, const RgbaPlane& src, const float* ink,
                                                       const float* held, float* out, int32_t rowLo,
                                                       int32_t rowHi, bool inkOverSrc) {
  const bool inkOver = inkOverSrc && ink;
  const TextureLayer* l = layers.data();
  const size_t n = layers.size();
  const int32_t w = src.width;
  // A merge with an apply mode or an operator gives +0 over a background
  // reading zero, so through such layers a clear pixel comes out +0.
  bool clearStaysClear = n > 0;
  for (size_t k = 0; k < n; ++k) clearStaysClear = clearStaysClear && (l[k].u.applyMode != 0 || l[k].u.op != 0);
  bool lanes = n > 0 && n <= 8;
  for (size_t k = 0; k < n && lanes; ++k) lanes = laneLayer(l[k]);
  LayerRow rows[8];
  Sharing share[8];
  Point points[8];
  Quad reads[8];
  for (size_t k = 0; k < n && lanes; ++k) {
    share[k] = Sharing{int32_t(k), -1};
    for (size_t j = 0; j < k; ++j)
      if (samePoint(l[j], l[k])) {
        share[k].point = share[j].point;
        break;
      }
    for (size_t j = 0; j < k; ++j)
      if (sameRead(l[j], l[k])) {
        share[k].read = int32_t(j);
        break;
      }
  }
  for (int32_t y = rowLo; y < rowHi; ++y) {
    const size_t row = size_t(y - src.y0) * size_t(w) * 4;
    const float* s = src.rgba.data() + row;
    float* o = out + row;
    int32_t i = 0;
    if (lanes) {
      const float dy = y + 0.5f;
      for (size_t k = 0; k < n; ++k) {
        const float d = dy - l[k].u.centreY;
        rows[k] = LayerRow{l[k].u.cosA * d, l[k].u.sinA * d};
      }
      for (; i + lanes4::kLanes <= w; i += lanes4::kLanes) {
        const size_t at = size_t(i) * 4;
        const float* p = s + at;
        lanes4::I4 skip = lanes4::I4{0, 0, 0, 0};
        if (ink) {
          const float* q = ink + row + at;
          skip = ~(lanes4::F4{q[3], q[7], q[11], q[15]} > lanes4::splat(0.0f));
          if (allOf(skip)) {
            __builtin_memcpy(o + at, held + row + at, sizeof(float) * 4 * lanes4::kLanes);
            continue;
          }
        }
        Quad c{lanes4::F4{p[0], p[4], p[8], p[12]}, lanes4::F4{p[1], p[5], p[9], p[13]},
               lanes4::F4{p[2], p[6], p[10], p[14]}, lanes4::F4{p[3], p[7], p[11], p[15]}};
        if (inkOver) {
          // planeOverRows in the inked lanes (the others take held below).
          const float* q = ink + row + at;
          const lanes4::F4 a = lanes4::F4{q[3], q[7], q[11], q[15]}, k = lanes4::splat(1.0f) - a;
          c = Quad{lanes4::pick(skip, c.r, lanes4::F4{q[0], q[4], q[8], q[12]} + k * c.r),
                   lanes4::pick(skip, c.g, lanes4::F4{q[1], q[5], q[9], q[13]} + k * c.g),
                   lanes4::pick(skip, c.b, lanes4::F4{q[2], q[6], q[10], q[14]} + k * c.b),
                   lanes4::pick(skip, c.a, k * c.a + a)};
        }
        // Clear pixels come out +0 through every layer (see blendQuad).
        const lanes4::F4 zero = lanes4::splat(0.0f);
        if (allOf((c.r == zero) & (c.g == zero) & (c.b == zero) & (c.a == zero))) {
          c = Quad{zero, zero, zero, zero};
        } else {
          const lanes4::F4 x = __builtin_convertvector(lanes4::I4{0, 1, 2, 3} + (src.x0 + i), lanes4::F4);
          uint32_t havePoint = 0, haveRead = 0;
          for (size_t k = 0; k < n; ++k) {
            const lanes4::I4 clear = (c.r == zero) & (c.g == zero) & (c.b == zero) & (c.a == zero);
            if (allOf(clear)) {
              c = Quad{zero, zero, zero, zero};
              continue;
            }
            const Sharing& sh = share[k];
            if (sh.read >= 0 && (haveRead >> sh.read & 1u)) {
              reads[k] = reads[sh.read];
            } else {
              if (!(havePoint >> sh.point & 1u)) {
                pointOf(l[sh.point], rows[sh.point], x, points[sh.point]);
                havePoint |= 1u << sh.point;
              }
              reads[k] = readPoint(l[k], points[sh.point]);
            }
            haveRead |= 1u << k;
            c = blendQuad(l[k].u, c, clear, reads[k]);
          }
        }
        for (int32_t j = 0; j < lanes4::kLanes; ++j) {
          float* q = o + at + size_t(j) * 4;
          if (skip[j]) {
            __builtin_memcpy(q, held + row + at + size_t(j) * 4, sizeof(float) * 4);
            continue;
          }
          q[0] = c.r[j];
          q[1] = c.g[j];
          q[2] = c.b[j];
          q[3] = c.a[j];
        }
      }
    }
    for (; i < w; ++i) {
      const size_t at = size_t(i) * 4;
      if (ink && !(ink[row + at + 3] > 0.0f)) {
        o[at + 0] = held[row + at + 0];
        o[at + 1] = held[row + at + 1];
        o[at + 2] = held[row + at + 2];
        o[at + 3] = held[row + at + 3];
        continue;
      }
      const float* p = s + at;
      float inked[4];
      if (inkOver) {  // planeOverRows' pixel
        const float* q = ink + row + at;
        const float a = q[3];
        inked[0] = q[0] + (1 - a) * p[0];
        inked[1] = q[1] + (1 - a) * p[1];
        inked[2] = q[2] + (1 - a) * p[2];
        inked[3] = (1 - a) * p[3] + a;
        p = inked;
      }
      if (clearStaysClear && p[0] == 0.0f && p[1] == 0.0f && p[2] == 0.0f && p[3] == 0.0f) {
        o[at + 0] = o[at + 1] = o[at + 2] = o[at + 3] = 0.0f;
        continue;
      }
      const deduv::Rgba c = layPixel(l, n, frameWidth, frameHeight, src.x0 + i, y, p);
      o[at + 0] = c.r;
      o[at + 1] = c.g;
      o[at + 2] = c.b;
      o[at + 3] = c.a;
    }
  }
}

}  // namespace macro
