// CPU rows of the element move (GPU twin: gpu/src/element_move.cu).
// The move rows keep two pixels' sums in one 32-byte vector (four in a
// 64-byte one where the machine has them), in inlined code of this file
// only; no call crosses the file, so no ABI is at stake.
#if defined(__GNUC__)  // g++ and clang
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "deduv/element_passes.h"
#include "deduv/row_clones.h"
#include "deduv/row_copy.h"
#include "deduv/worker_pool.h"

namespace deduv {

namespace {

constexpr int32_t kRun = 32;

// Whether a block of the source holding texels lx..hx by ly..hy (ends
// included, clipped to the source) is set.
VELLORA_INLINE bool anySetBlock(const MoveSource& s, int32_t lx, int32_t ly, int32_t hx, int32_t hy) {
  const int32_t tx0 = std::max(lx, s.x0), tx1 = std::min(hx, s.x1 - 1);
  const int32_t ty0 = std::max(ly, s.y0), ty1 = std::min(hy, s.y1 - 1);
  if (tx0 > tx1 || ty0 > ty1) return false;
  const int32_t bx0 = (tx0 - s.x0) / MoveSource::kBlock, bx1 = (tx1 - s.x0) / MoveSource::kBlock + 1;
  const int32_t by0 = (ty0 - s.y0) / MoveSource::kBlock, by1 = (ty1 - s.y0) / MoveSource::kBlock + 1;
  const size_t cols = size_t(s.blockCols) + 1;
  const int32_t* sums = s.setBelow.data();
  return sums[size_t(by1) * cols + size_t(bx1)] - sums[size_t(by0) * cols + size_t(bx1)] -
             sums[size_t(by1) * cols + size_t(bx0)] + sums[size_t(by0) * cols + size_t(bx0)] !=
         0;
}

// Rows lo .. hi - 1 of the window, the pixel maths inlined into each clone.
VELLORA_ROW_CLONES VELLORA_FLATTEN void moveRows(const pka::MoveU& u, const MoveWindow& src, float* dst,
                                                 int32_t dstStride, int32_t lo, int32_t hi) {
  for (int32_t y = lo; y < hi; ++y) {
    float* out = dst + size_t(y - src.y0) * size_t(dstStride);
    for (int32_t x = src.x0; x < src.x1; ++x, out += 4) movePixel(u, src, x, y, out);
  }
}

enum class Run : uint8_t { zeros, inside, mixed };

// What the taps of the pixels xa..xb of row y read: only texels of zero
// blocks or outside the source (the run is transparent), only texels inside
// the source, or either. A tap's read point is movePixel's float expression,
// monotonic in x along a row, so the run's reads lie between those of its
// ends.
Run classifyRun(const pka::MoveU& u, const MoveSource& s, int32_t xa, int32_t xb, int32_t y) {
  const float Y = float(y) + 0.5f;
  const float Xa = float(xa) + 0.5f, Xb = float(xb) + 0.5f;
  const int32_t n = u.count < 9 ? u.count : 9;
  bool zeros = true, inside = true;
  for (int32_t i = 0; i < n; ++i) {
    const pka::MoveTap& t = u.taps[i];
    if (t.hidden != 0) continue;
    const float sxa = t.xx * Xa + t.xy * Y + t.tx - 0.5f, sya = t.yx * Xa + t.yy * Y + t.ty - 0.5f;
    const float sxb = t.xx * Xb + t.xy * Y + t.tx - 0.5f, syb = t.yx * Xb + t.yy * Y + t.ty - 0.5f;
    // Ends far outside or NaN: the pixels decide one by one.
    if (!(sxa > -2.0f && sxa < 1.0e8f && sya > -2.0f && sya < 1.0e8f)) return Run::mixed;
    if (!(sxb > -2.0f && sxb < 1.0e8f && syb > -2.0f && syb < 1.0e8f)) return Run::mixed;
    const int32_t lx = int32_t(floorf(std::min(sxa, sxb))), hx = int32_t(floorf(std::max(sxa, sxb))) + 1;
    const int32_t ly = int32_t(floorf(std::min(sya, syb))), hy = int32_t(floorf(std::max(sya, syb))) + 1;
    inside = inside && lx >= s.x0 && hx < s.x1 && ly >= s.y0 && hy < s.y1;
    if (!zeros) continue;
    zeros = !anySetBlock(s, lx, ly, hx, hy);
  }
  return zeros ? Run::zeros : inside ? Run::inside : Run::mixed;
}

// Eight neighbouring pixels' (or runs') values as lanes: each lane gets the
// float operations one pixel gets, in movePixel's order.
typedef float MoveLanes __attribute__((vector_size(32)));
typedef int32_t LaneInts __attribute__((vector_size(32)));
constexpr int32_t kMoveLanes = 8;
constexpr LaneInts kStep = {0, 1, 2, 3, 4, 5, 6, 7};

// floorf of each lane, for lanes in (-2, 1e8) (an inside run's reads): the
// truncation, one lower where it rounded up. A read point is a difference
// with 0.5f and so never -0, whose floor would keep the sign.
VELLORA_INLINE MoveLanes floorLanes(const MoveLanes& s) {
  const MoveLanes t = __builtin_convertvector(__builtin_convertvector(s, LaneInts), MoveLanes);
  return t > s ? t - 1.0f : t;
}

// Every lane v (-0 stays -0, as it would not in 0 + v).
VELLORA_INLINE MoveLanes splat(float v) { return MoveLanes{v, v, v, v, v, v, v, v}; }

VELLORA_INLINE LaneInts minLanes(const LaneInts& a, const LaneInts& b) { return a < b ? a : b; }
VELLORA_INLINE LaneInts maxLanes(const LaneInts& a, const LaneInts& b) { return a > b ? a : b; }

// Whether every lane of a is zero.
VELLORA_INLINE bool noneSet(const LaneInts& a) {
  LaneInts m = a | __builtin_shufflevector(a, a, 4, 5, 6, 7, 0, 1, 2, 3);
  m = m | __builtin_shufflevector(m, m, 2, 3, 0, 1, 6, 7, 4, 5);
  m = m | __builtin_shufflevector(m, m, 1, 0, 3, 2, 5, 4, 7, 6);
  return m[0] == 0;
}

// One row's visible taps as lanes, each product with Y taken once: a read
// point is ((xx X + xyY) + tx) - 0.5, movePixel's t.xx * X + t.xy * Y + t.tx
// - 0.5f.
struct RowTap {
  MoveLanes xx, xyY, tx, yx, yyY, ty;
};
// A row whose visible taps all slide by whole columns: xx 1, xy and yx 0,
// tx a whole number, and every X and tx below 2^22. A tap's read point is
// then x + tx exactly (X + tx is exact, and so is the - 0.5 after it), so
// its weights (ax 0) and texel row (sy does not depend on X) hold for the
// whole row: movePixel's floats for every pixel of it, worked out once.
struct RowSlide {
  bool on = false;
  int32_t dx[9], iy[9];
  float w00[9], w10[9], w01[9], w11[9];
};

struct RowTaps {
  int32_t n = 0;    // visible taps
  float inv = 0;    // 1 / all taps, hidden ones too
  RowTap taps[9];
  RowSlide slide;
};

// The row's taps for the output pixels ox0..ox1 - 1 of row y.
RowTaps rowTaps(const pka::MoveU& u, int32_t y, int32_t ox0, int32_t ox1) {
  RowTaps r;
  const float Y = float(y) + 0.5f;
  const int32_t n = u.count < 9 ? u.count : 9;
  r.inv = n > 0 ? 1.0f / float(n) : 0.0f;
  constexpr int32_t kExact = 1 << 22;
  RowSlide& slide = r.slide;
  slide.on = ox0 > -kExact && ox1 < kExact;
  for (int32_t i = 0; i < n; ++i) {
    const pka::MoveTap& t = u.taps[i];
    if (t.hidden != 0) continue;
    const int32_t k = r.n++;
    r.taps[k] = RowTap{splat(t.xx), splat(t.xy * Y), splat(t.tx), splat(t.yx), splat(t.yy * Y), splat(t.ty)};
    if (!slide.on) continue;
    if (!(t.xx == 1.0f && t.xy == 0.0f && t.yx == 0.0f && std::fabs(t.tx) < float(kExact) && t.tx == truncf(t.tx))) {
      slide.on = false;
      continue;
    }
    // Any X of the row gives the same sy: yx X is a zero.
    const float X = float(ox0) + 0.5f;
    const float sy = t.yx * X + t.yy * Y + t.ty - 0.5f;
    if (!(sy > -2.0f && sy < 1.0e8f)) {
      slide.on = false;
      continue;
    }
    const float fy = floorf(sy);
    const float ax = 0.0f, ay = sy - fy;  // ax: a whole sx less its floor
    slide.dx[k] = int32_t(t.tx);
    slide.iy[k] = int32_t(fy);
    slide.w00[k] = (1.0f - ax) * (1.0f - ay);
    slide.w10[k] = ax * (1.0f - ay);
    slide.w01[k] = (1.0f - ax) * ay;
    slide.w11[k] = ax * ay;
  }
  return r;
}

VELLORA_INLINE MoveLanes readX(const RowTap& t, const MoveLanes& X) { return (t.xx * X + t.xyY) + t.tx - 0.5f; }
VELLORA_INLINE MoveLanes readY(const RowTap& t, const MoveLanes& X) { return (t.yx * X + t.yyY) + t.ty - 0.5f; }

// Kinds of up to eight runs of row y starting at x, x + kRun, ..., the last
// ending at xEnd: classifyRun's questions for eight runs at once, a run's
// zero blocks asked over the box of all its taps' reads (a box with no set
// block holds none of the taps' boxes either).
void classifyRuns(const RowTaps& r, const MoveSource& s, int32_t x, int32_t xEnd, Run* kinds) {
  const LaneInts xa = x + kStep * kRun;
  const LaneInts xb = minLanes(xa + kRun, LaneInts{} + xEnd) - 1;
  const MoveLanes Xa = __builtin_convertvector(xa, MoveLanes) + 0.5f, Xb = __builtin_convertvector(xb, MoveLanes) + 0.5f;
  LaneInts valid = LaneInts{} - 1, inside = valid;
  LaneInts lx = LaneInts{} + INT32_MAX, ly = lx, hx = LaneInts{} + INT32_MIN, hy = hx;
  for (int32_t i = 0; i < r.n; ++i) {
    const RowTap& t = r.taps[i];
    const MoveLanes sxa = readX(t, Xa), sxb = readX(t, Xb), sya = readY(t, Xa), syb = readY(t, Xb);
    const LaneInts ok = (sxa > -2.0f) & (sxa < 1.0e8f) & (sya > -2.0f) & (sya < 1.0e8f) & (sxb > -2.0f) &
                        (sxb < 1.0e8f) & (syb > -2.0f) & (syb < 1.0e8f);
    valid &= ok;
    // MoveLanes already lost to the pixels read 0 here: their floors stay defined.
    const MoveLanes mx = ok ? (sxa < sxb ? sxa : sxb) : 0.0f, Mx = ok ? (sxa < sxb ? sxb : sxa) : 0.0f;
    const MoveLanes my = ok ? (sya < syb ? sya : syb) : 0.0f, My = ok ? (sya < syb ? syb : sya) : 0.0f;
    const LaneInts tlx = __builtin_convertvector(floorLanes(mx), LaneInts);
    const LaneInts thx = __builtin_convertvector(floorLanes(Mx), LaneInts) + 1;
    const LaneInts tly = __builtin_convertvector(floorLanes(my), LaneInts);
    const LaneInts thy = __builtin_convertvector(floorLanes(My), LaneInts) + 1;
    inside &= (tlx >= s.x0) & (thx < s.x1) & (tly >= s.y0) & (thy < s.y1);
    lx = minLanes(lx, tlx);
    ly = minLanes(ly, tly);
    hx = maxLanes(hx, thx);
    hy = maxLanes(hy, thy);
  }
  const int32_t runs = std::min((xEnd - x + kRun - 1) / kRun, kMoveLanes);
  for (int32_t k = 0; k < runs; ++k) {
    if (valid[k] == 0) {
      kinds[k] = Run::mixed;
    } else if (r.n == 0 || !anySetBlock(s, lx[k], ly[k], hx[k], hy[k])) {
      kinds[k] = Run::zeros;
    } else {
      kinds[k] = inside[k] != 0 ? Run::inside : Run::mixed;
    }
  }
}

// Two pixels' four channels side by side, the first pixel's in the low half.
typedef float Pair __attribute__((vector_size(32)));

// Eight pixels' read points for one tap, floored, with their weights.
struct TapLanes {
  MoveLanes w00, w10, w01, w11;
  LaneInts ix, iy;
  LaneInts uneven;  // set in lanes whose weights differ from the first lane's
};

// Lane 0 of v in every lane.
VELLORA_INLINE LaneInts firstLane(const LaneInts& v) { return __builtin_shufflevector(v, v, 0, 0, 0, 0, 0, 0, 0, 0); }

VELLORA_INLINE TapLanes tapLanes(const MoveLanes& sx, const MoveLanes& sy) {
  TapLanes l;
  const MoveLanes fx = floorLanes(sx), fy = floorLanes(sy);
  const MoveLanes ax = sx - fx, ay = sy - fy;
  l.ix = __builtin_convertvector(fx, LaneInts);
  l.iy = __builtin_convertvector(fy, LaneInts);
  l.w00 = (1.0f - ax) * (1.0f - ay);
  l.w10 = ax * (1.0f - ay);
  l.w01 = (1.0f - ax) * ay;
  l.w11 = ax * ay;
  // The weights follow from ax and ay alone: where their bits match lane 0's, so do the weights.
  const LaneInts bx = __builtin_bit_cast(LaneInts, ax), by = __builtin_bit_cast(LaneInts, ay);
  l.uneven = (bx ^ firstLane(bx)) | (by ^ firstLane(by));
  return l;
}

VELLORA_INLINE Pair pairTexels(const float* p, const float* q) {
  return __builtin_shufflevector(texel4(p), texel4(q), 0, 1, 2, 3, 4, 5, 6, 7);
}
VELLORA_INLINE Pair loadPair(const float* p) {
  Pair v;
  __builtin_memcpy(&v, p, sizeof v);
  return v;
}
// Lane i of w for the first pixel of pair k, lane j for the second.
#define VELLORA_PAIR_LANES(w, i, j) __builtin_shufflevector(w, w, i, i, i, i, j, j, j, j)

// Adds one tap's four texels, weighted, to the sums of eight pixels whose
// texels lie at float offsets at of the window, rows below floats apart. In
// movePixel's order: 00, 10, 01, 11.
VELLORA_INLINE void addTapTexels(const float* pixels, int32_t below, const LaneInts& at, const TapLanes& l,
                                 Pair* sum) {
#define VELLORA_MOVE_PAIR(k, i, j)                                                                          \
  {                                                                                                         \
    const float* p = pixels + at[i];                                                                        \
    const float* q = pixels + at[j];                                                                        \
    sum[k] = sum[k] + pairTexels(p, q) * VELLORA_PAIR_LANES(l.w00, i, j);                                   \
    sum[k] = sum[k] + pairTexels(p + 4, q + 4) * VELLORA_PAIR_LANES(l.w10, i, j);                           \
    sum[k] = sum[k] + pairTexels(p + below, q + below) * VELLORA_PAIR_LANES(l.w01, i, j);                   \
    sum[k] = sum[k] + pairTexels(p + below + 4, q + below + 4) * VELLORA_PAIR_LANES(l.w11, i, j);           \
  }
  VELLORA_MOVE_PAIR(0, 0, 1)
  VELLORA_MOVE_PAIR(1, 2, 3)
  VELLORA_MOVE_PAIR(2, 4, 5)
  VELLORA_MOVE_PAIR(3, 6, 7)
#undef VELLORA_MOVE_PAIR
}

// The same for texels side by side (at[k] = at[0] + 4 k): each pair's
// texels are one load.
VELLORA_INLINE void addTapRow(const float* p, int32_t below, const TapLanes& l, Pair* sum) {
#define VELLORA_MOVE_PAIR(k, i, j)                                                 \
  sum[k] = sum[k] + loadPair(p + 8 * k) * VELLORA_PAIR_LANES(l.w00, i, j);         \
  sum[k] = sum[k] + loadPair(p + 8 * k + 4) * VELLORA_PAIR_LANES(l.w10, i, j);     \
  sum[k] = sum[k] + loadPair(p + below + 8 * k) * VELLORA_PAIR_LANES(l.w01, i, j); \
  sum[k] = sum[k] + loadPair(p + below + 8 * k + 4) * VELLORA_PAIR_LANES(l.w11, i, j);
  VELLORA_MOVE_PAIR(0, 0, 1)
  VELLORA_MOVE_PAIR(1, 2, 3)
  VELLORA_MOVE_PAIR(2, 4, 5)
  VELLORA_MOVE_PAIR(3, 6, 7)
#undef VELLORA_MOVE_PAIR
}

// Whether the texels of at lie side by side, at[k] = at[0] + 4 k: any lane
// not so is set.
VELLORA_INLINE LaneInts offRow(const LaneInts& at) { return at - (firstLane(at) + kStep * 4); }

// addTapRow for weights the same in every lane: a weight vector is then
// each pair's weights as it stands.
VELLORA_INLINE void addTapRowEven(const float* p, int32_t below, const TapLanes& l, Pair* sum) {
  for (int32_t k = 0; k < kMoveLanes / 2; ++k) {
    sum[k] = sum[k] + loadPair(p + 8 * k) * l.w00;
    sum[k] = sum[k] + loadPair(p + 8 * k + 4) * l.w10;
    sum[k] = sum[k] + loadPair(p + below + 8 * k) * l.w01;
    sum[k] = sum[k] + loadPair(p + below + 8 * k + 4) * l.w11;
  }
}

// Writes four floats at out, 16-byte aligned when streamed: a streaming
// store goes past the caches (row_copy.h: a large frame is written once and
// read later, and the write then reads no line first).
VELLORA_INLINE void putTexel(float* out, const Texel4& v, bool stream) {
#if defined(__SSE2__)
  if (stream) {
    _mm_stream_ps(out, v);
    return;
  }
#endif
  (void)stream;
  __builtin_memcpy(out, &v, sizeof v);
}

VELLORA_INLINE void putPair(float* out, const Pair& v, bool stream) {
  if (stream) {
    putTexel(out, __builtin_shufflevector(v, v, 0, 1, 2, 3), true);
    putTexel(out + 4, __builtin_shufflevector(v, v, 4, 5, 6, 7), true);
  } else {
    __builtin_memcpy(out, &v, sizeof v);
  }
}

// Zeroes pixels RGBA pixels with vector stores: a transparent stretch of a
// row is at most a few thousand pixels, short for a string store. The empty
// asm keeps the loop from becoming a memset call.
VELLORA_INLINE void clearPixels(float* out, size_t pixels, bool stream) {
  const Pair zero = {};
  float* const end = out + pixels * 4;
  for (; out + 4 * kMoveLanes <= end; out += 4 * kMoveLanes) {
    asm("" : "+r"(out));
    for (int32_t k = 0; k < kMoveLanes / 2; ++k) putPair(out + 8 * k, zero, stream);
  }
  for (; out < end; out += 4) putTexel(out, Texel4{}, stream);
}

VELLORA_INLINE void storeSums(const Pair* sum, float inv, float* out, bool stream) {
  for (int32_t k = 0; k < kMoveLanes / 2; ++k) putPair(out + 8 * k, sum[k] * inv, stream);
}

// moveInsideRun of a row that slides by whole columns (RowSlide): the
// taps' weights and texel rows are the row's, each pixel's texels those of
// its left neighbour one along.
VELLORA_INLINE void moveSlideRun(const pka::MoveU& u, const RowTaps& r, const MoveWindow& src, int32_t xa,
                                 int32_t xb, int32_t y, float* out, bool stream) {
  TapLanes w[9];
  int32_t base[9];
  for (int32_t i = 0; i < r.n; ++i) {
    w[i].w00 = splat(r.slide.w00[i]);
    w[i].w10 = splat(r.slide.w10[i]);
    w[i].w01 = splat(r.slide.w01[i]);
    w[i].w11 = splat(r.slide.w11[i]);
    base[i] = (r.slide.iy[i] - src.y0) * src.stride + (r.slide.dx[i] - src.x0) * 4;
  }
  int32_t x = xa;
  for (; x + kMoveLanes <= xb; x += kMoveLanes, out += 4 * kMoveLanes) {
    Pair sum[kMoveLanes / 2] = {};
    for (int32_t i = 0; i < r.n; ++i) addTapRowEven(src.pixels + (base[i] + 4 * x), src.stride, w[i], sum);
    storeSums(sum, r.inv, out, stream);
  }
  for (; x < xb; ++x, out += 4) movePixel<true>(u, src, x, y, out);
}

// movePixel<true> of the pixels xa..xb - 1 of row y, whose taps all read
// inside the window (classifyRun said so); the window's floats number less
// than 2^31. Eight pixels' read points and weights are lanes, all taps'
// worked out before a texel is read; neighbouring pixels' sums share a
// vector, each half getting the operations one pixel's sum gets, in
// movePixel's order.
VELLORA_INLINE void moveInsideRun(const pka::MoveU& u, const RowTaps& r, const MoveWindow& src, int32_t xa,
                                  int32_t xb, int32_t y, float* out, bool stream) {
  if (r.slide.on) {
    moveSlideRun(u, r, src, xa, xb, y, out, stream);
    return;
  }
  TapLanes taps[9];
  LaneInts at[9];
  int32_t x = xa;
  for (; x + kMoveLanes <= xb; x += kMoveLanes, out += 4 * kMoveLanes) {
    const MoveLanes X = __builtin_convertvector(x + kStep, MoveLanes) + 0.5f;
    LaneInts off = {}, uneven = {};
    for (int32_t i = 0; i < r.n; ++i) {
      taps[i] = tapLanes(readX(r.taps[i], X), readY(r.taps[i], X));
      // Float offsets of the texels: the window's floats fit an int32_t (the caller checks).
      at[i] = (taps[i].iy - src.y0) * src.stride + (taps[i].ix - src.x0) * 4;
      off |= offRow(at[i]);
      uneven |= taps[i].uneven;
    }
    Pair sum[kMoveLanes / 2] = {};  // pixels 0 and 1, 2 and 3, ...
    if (noneSet(off) && noneSet(uneven)) {
      // A slide by whole pixels along a row: the eight pixels' weights are one.
      for (int32_t i = 0; i < r.n; ++i) addTapRowEven(src.pixels + at[i][0], src.stride, taps[i], sum);
    } else if (noneSet(off)) {
      for (int32_t i = 0; i < r.n; ++i) addTapRow(src.pixels + at[i][0], src.stride, taps[i], sum);
    } else {
      for (int32_t i = 0; i < r.n; ++i) addTapTexels(src.pixels, src.stride, at[i], taps[i], sum);
    }
    storeSums(sum, r.inv, out, stream);
  }
  for (; x < xb; ++x, out += 4) movePixel<true>(u, src, x, y, out);
}

// Adds one tap's texels to eight pixels' sums as addTapTexels does, but
// only where the masks m00 .. m11 are set (the texel lies in the window);
// a texel left out leaves its pixel's sum as it is. Offsets a00 .. a11 are
// of the window for every lane.
struct MaskedTexels {
  LaneInts a00, a10, a01, a11;
  LaneInts m00, m10, m01, m11;
};

VELLORA_INLINE void addTapMasked(const float* p, const MaskedTexels& t, const TapLanes& l, Pair* sum) {
#define VELLORA_MOVE_TEXEL(k, i, j, a, m, w)                                                  \
  {                                                                                           \
    const Pair add = sum[k] + pairTexels(p + t.a[i], p + t.a[j]) * VELLORA_PAIR_LANES(l.w, i, j); \
    sum[k] = VELLORA_PAIR_LANES(t.m, i, j) != 0 ? add : sum[k];                               \
  }
#define VELLORA_MOVE_PAIR(k, i, j)           \
  VELLORA_MOVE_TEXEL(k, i, j, a00, m00, w00) \
  VELLORA_MOVE_TEXEL(k, i, j, a10, m10, w10) \
  VELLORA_MOVE_TEXEL(k, i, j, a01, m01, w01) \
  VELLORA_MOVE_TEXEL(k, i, j, a11, m11, w11)
  VELLORA_MOVE_PAIR(0, 0, 1)
  VELLORA_MOVE_PAIR(1, 2, 3)
  VELLORA_MOVE_PAIR(2, 4, 5)
  VELLORA_MOVE_PAIR(3, 6, 7)
#undef VELLORA_MOVE_PAIR
#undef VELLORA_MOVE_TEXEL
}

// Texel column (or row) c clamped into lo..hi - 1.
VELLORA_INLINE LaneInts clampLanes(const LaneInts& c, int32_t lo, int32_t hi) {
  return minLanes(maxLanes(c, LaneInts{} + lo), LaneInts{} + (hi - 1));
}

// movePixel of the pixels xa..xb - 1 of row y, taps that may read outside
// the window (at least 2 x 2 texels, its floats less than 2^31) or not at
// all: eight pixels at once. A tap whose texels all lie in the window for
// the eight goes as in an inside run, one whose texels all lie outside adds
// nothing; otherwise a texel outside leaves its pixel's sum as it is, and
// a read point far outside or NaN the whole tap.
VELLORA_INLINE void moveMixedRun(const pka::MoveU& u, const RowTaps& r, const MoveWindow& src, int32_t xa,
                                 int32_t xb, int32_t y, float* out, bool stream) {
  int32_t x = xa;
  for (; x + kMoveLanes <= xb; x += kMoveLanes, out += 4 * kMoveLanes) {
    const MoveLanes X = __builtin_convertvector(x + kStep, MoveLanes) + 0.5f;
    Pair sum[kMoveLanes / 2] = {};
    for (int32_t i = 0; i < r.n; ++i) {
      const MoveLanes sx = readX(r.taps[i], X), sy = readY(r.taps[i], X);
      const LaneInts ok = (sx > -2.0f) & (sx < 1.0e8f) & (sy > -2.0f) & (sy < 1.0e8f);
      if (noneSet(ok)) continue;
      // MoveLanes whose tap adds nothing read 0 here: their floors stay defined.
      const TapLanes l = tapLanes(ok ? sx : 0.0f, ok ? sy : 0.0f);
      const LaneInts ix1 = l.ix + 1, iy1 = l.iy + 1;
      const LaneInts inX0 = (l.ix >= src.x0) & (l.ix < src.x1), inX1 = (ix1 >= src.x0) & (ix1 < src.x1);
      const LaneInts inY0 = ok & (l.iy >= src.y0) & (l.iy < src.y1), inY1 = ok & (iy1 >= src.y0) & (iy1 < src.y1);
      MaskedTexels t;
      t.m00 = inY0 & inX0;
      t.m10 = inY0 & inX1;
      t.m01 = inY1 & inX0;
      t.m11 = inY1 & inX1;
      if (noneSet(~(t.m00 & t.m11))) {
        // Corners 00 and 11 in: so are 10 and 01.
        const LaneInts at = (l.iy - src.y0) * src.stride + (l.ix - src.x0) * 4;
        if (noneSet(offRow(at))) {
          addTapRow(src.pixels + at[0], src.stride, l, sum);
        } else {
          addTapTexels(src.pixels, src.stride, at, l, sum);
        }
        continue;
      }
      if (noneSet(t.m00 | t.m10 | t.m01 | t.m11)) continue;
      const LaneInts cx0 = (clampLanes(l.ix, src.x0, src.x1) - src.x0) * 4;
      const LaneInts cx1 = (clampLanes(ix1, src.x0, src.x1) - src.x0) * 4;
      const LaneInts cy0 = (clampLanes(l.iy, src.y0, src.y1) - src.y0) * src.stride;
      const LaneInts cy1 = (clampLanes(iy1, src.y0, src.y1) - src.y0) * src.stride;
      t.a00 = cy0 + cx0;
      t.a10 = cy0 + cx1;
      t.a01 = cy1 + cx0;
      t.a11 = cy1 + cx1;
      addTapMasked(src.pixels, t, l, sum);
    }
    storeSums(sum, r.inv, out, stream);
  }
  for (; x < xb; ++x, out += 4) movePixel(u, src, x, y, out);
}

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && !defined(__SANITIZE_THREAD__) && \
    !defined(__SANITIZE_ADDRESS__) && !defined(__CUDACC__)
// Inside runs sixteen pixels at a time where the machine has 64-byte
// vectors: the same operations per lane and per pixel's sum, four pixels'
// sums to a vector.
#define VELLORA_MOVE_WIDE 1

typedef float Wide __attribute__((vector_size(64)));
typedef int32_t WideInts __attribute__((vector_size(64)));
typedef float Quad __attribute__((vector_size(64)));  // four pixels' RGBA, the first pixel's lowest
constexpr int32_t kWide = 16;
constexpr WideInts kWideStep = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

VELLORA_INLINE Wide widen(const MoveLanes& v) {
  return __builtin_shufflevector(v, v, 0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7);
}
VELLORA_INLINE WideInts firstWide(const WideInts& v) {
  return __builtin_shufflevector(v, v, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
}
VELLORA_INLINE bool noneSetWide(const WideInts& a) {
  const LaneInts h = __builtin_shufflevector(a, a, 0, 1, 2, 3, 4, 5, 6, 7) |
                     __builtin_shufflevector(a, a, 8, 9, 10, 11, 12, 13, 14, 15);
  return noneSet(h);
}
// floorLanes over sixteen lanes.
VELLORA_INLINE Wide floorWide(const Wide& s) {
  const Wide t = __builtin_convertvector(__builtin_convertvector(s, WideInts), Wide);
  return t > s ? t - 1.0f : t;
}

struct TapWide {
  Wide w00, w10, w01, w11;
};

VELLORA_INLINE Quad loadQuad(const float* p) {
  Quad v;
  __builtin_memcpy(&v, p, sizeof v);
  return v;
}
VELLORA_INLINE Quad quadTexels(const float* a, const float* b, const float* c, const float* d) {
  const Pair ab = pairTexels(a, b), cd = pairTexels(c, d);
  return __builtin_shufflevector(ab, cd, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
}
// Lane i of w for the first pixel of a quad, j, k and l for the others.
#define VELLORA_QUAD_LANES(w, i, j, k, l) \
  __builtin_shufflevector(w, w, i, i, i, i, j, j, j, j, k, k, k, k, l, l, l, l)

VELLORA_INLINE void putQuad(float* out, const Quad& v, bool stream) {
  putPair(out, __builtin_shufflevector(v, v, 0, 1, 2, 3, 4, 5, 6, 7), stream);
  putPair(out + 8, __builtin_shufflevector(v, v, 8, 9, 10, 11, 12, 13, 14, 15), stream);
}

// Sixteen neighbouring pixels' weights and texel offsets for every tap,
// and whether all their texels lie side by side (off) and their weights
// match lane 0's (uneven), both by tap.
struct GroupWide {
  TapWide taps[9];
  WideInts at[9];
  WideInts off, uneven;
};

VELLORA_INLINE void groupWide(const RowTaps& r, const Wide* coef, const MoveWindow& src, int32_t x, GroupWide& g) {
  const Wide X = __builtin_convertvector(x + kWideStep, Wide) + 0.5f;
  g.off = WideInts{};
  g.uneven = WideInts{};
  for (int32_t i = 0; i < r.n; ++i) {
    const Wide* c = coef + 6 * i;  // xx, xyY, tx, yx, yyY, ty
    const Wide sx = (c[0] * X + c[1]) + c[2] - 0.5f;
    const Wide sy = (c[3] * X + c[4]) + c[5] - 0.5f;
    const Wide fx = floorWide(sx), fy = floorWide(sy);
    const Wide ax = sx - fx, ay = sy - fy;
    TapWide& t = g.taps[i];
    t.w00 = (1.0f - ax) * (1.0f - ay);
    t.w10 = ax * (1.0f - ay);
    t.w01 = (1.0f - ax) * ay;
    t.w11 = ax * ay;
    const WideInts ix = __builtin_convertvector(fx, WideInts), iy = __builtin_convertvector(fy, WideInts);
    g.at[i] = (iy - src.y0) * src.stride + (ix - src.x0) * 4;
    g.off |= g.at[i] - (firstWide(g.at[i]) + kWideStep * 4);
    const WideInts bx = __builtin_bit_cast(WideInts, ax), by = __builtin_bit_cast(WideInts, ay);
    g.uneven |= (bx ^ firstWide(bx)) | (by ^ firstWide(by));
  }
}

// Adds the taps of a group of sixteen to its four sums (gathered texels).
VELLORA_INLINE void addGroupGathered(const RowTaps& r, const MoveWindow& src, const GroupWide& g, Quad* sum) {
  const float* p = src.pixels;
  const int32_t below = src.stride;
  for (int32_t i = 0; i < r.n; ++i) {
    const WideInts& a = g.at[i];
    const TapWide& t = g.taps[i];
#define VELLORA_MOVE_QUAD(q, i, j, k, l)                                                                       \
  sum[q] = sum[q] + quadTexels(p + a[i], p + a[j], p + a[k], p + a[l]) * VELLORA_QUAD_LANES(t.w00, i, j, k, l); \
  sum[q] = sum[q] + quadTexels(p + a[i] + 4, p + a[j] + 4, p + a[k] + 4, p + a[l] + 4) *                      \
                        VELLORA_QUAD_LANES(t.w10, i, j, k, l);                                                   \
  sum[q] = sum[q] + quadTexels(p + a[i] + below, p + a[j] + below, p + a[k] + below, p + a[l] + below) *      \
                        VELLORA_QUAD_LANES(t.w01, i, j, k, l);                                                   \
  sum[q] = sum[q] + quadTexels(p + a[i] + below + 4, p + a[j] + below + 4, p + a[k] + below + 4,              \
                               p + a[l] + below + 4) *                                                           \
                        VELLORA_QUAD_LANES(t.w11, i, j, k, l);
    VELLORA_MOVE_QUAD(0, 0, 1, 2, 3)
    VELLORA_MOVE_QUAD(1, 4, 5, 6, 7)
    VELLORA_MOVE_QUAD(2, 8, 9, 10, 11)
    VELLORA_MOVE_QUAD(3, 12, 13, 14, 15)
#undef VELLORA_MOVE_QUAD
  }
}

// moveInsideRun thirty-two pixels at a time, as two groups of sixteen whose
// eight sums are added to side by side (each sum's adds follow one another;
// eight of them keep the adders busy); the pixels left over go eight at a
// time, then one by one, as there.
VELLORA_INLINE void moveSlideRunWide(const pka::MoveU& u, const RowTaps& r, const MoveWindow& src, int32_t xa,
                                     int32_t xb, int32_t y, float* out, bool stream) {
  TapWide w[9];
  int32_t base[9];
  for (int32_t i = 0; i < r.n; ++i) {
    w[i].w00 = widen(splat(r.slide.w00[i]));
    w[i].w10 = widen(splat(r.slide.w10[i]));
    w[i].w01 = widen(splat(r.slide.w01[i]));
    w[i].w11 = widen(splat(r.slide.w11[i]));
    base[i] = (r.slide.iy[i] - src.y0) * src.stride + (r.slide.dx[i] - src.x0) * 4;
  }
  const int32_t below = src.stride;
  int32_t x = xa;
  for (; x + 2 * kWide <= xb; x += 2 * kWide, out += 8 * kWide) {
    Quad sum[2 * kWide / 4] = {};  // pixels 0 to 3, 4 to 7, ...
    for (int32_t i = 0; i < r.n; ++i) {
      const float* p = src.pixels + (base[i] + 4 * x);
      const TapWide& t = w[i];
      for (int32_t q = 0; q < 2 * kWide / 4; ++q) {
        sum[q] = sum[q] + loadQuad(p + 16 * q) * t.w00;
        sum[q] = sum[q] + loadQuad(p + 16 * q + 4) * t.w10;
        sum[q] = sum[q] + loadQuad(p + below + 16 * q) * t.w01;
        sum[q] = sum[q] + loadQuad(p + below + 16 * q + 4) * t.w11;
      }
    }
    for (int32_t q = 0; q < 2 * kWide / 4; ++q) putQuad(out + 16 * q, sum[q] * r.inv, stream);
  }
  moveSlideRun(u, r, src, x, xb, y, out, stream);
}

VELLORA_INLINE void moveInsideRunWide(const pka::MoveU& u, const RowTaps& r, const MoveWindow& src, int32_t xa,
                                      int32_t xb, int32_t y, float* out, bool stream) {
  if (r.slide.on) {
    moveSlideRunWide(u, r, src, xa, xb, y, out, stream);
    return;
  }
  Wide coef[9 * 6];
  for (int32_t i = 0; i < r.n; ++i) {
    const RowTap& t = r.taps[i];
    const MoveLanes* c[6] = {&t.xx, &t.xyY, &t.tx, &t.yx, &t.yyY, &t.ty};
    for (int32_t k = 0; k < 6; ++k) coef[6 * i + k] = widen(*c[k]);
  }
  GroupWide g[2];
  const int32_t below = src.stride;
  int32_t x = xa;
  for (; x + 2 * kWide <= xb; x += 2 * kWide, out += 8 * kWide) {
    groupWide(r, coef, src, x, g[0]);
    groupWide(r, coef, src, x + kWide, g[1]);
    Quad sum[2][kWide / 4] = {};  // pixels 0 to 3, 4 to 7, ... of each group
    const WideInts off = g[0].off | g[1].off;
    if (noneSetWide(off) && noneSetWide(g[0].uneven | g[1].uneven)) {
      // A slide by whole pixels along a row: each group's sixteen weights are one.
      for (int32_t i = 0; i < r.n; ++i)
        for (int32_t h = 0; h < 2; ++h) {
          const float* p = src.pixels + g[h].at[i][0];
          const TapWide& t = g[h].taps[i];
          for (int32_t q = 0; q < kWide / 4; ++q) {
            sum[h][q] = sum[h][q] + loadQuad(p + 16 * q) * t.w00;
            sum[h][q] = sum[h][q] + loadQuad(p + 16 * q + 4) * t.w10;
            sum[h][q] = sum[h][q] + loadQuad(p + below + 16 * q) * t.w01;
            sum[h][q] = sum[h][q] + loadQuad(p + below + 16 * q + 4) * t.w11;
          }
        }
    } else if (noneSetWide(off)) {
      for (int32_t i = 0; i < r.n; ++i)
        for (int32_t h = 0; h < 2; ++h) {
          const float* p = src.pixels + g[h].at[i][0];
          const TapWide& t = g[h].taps[i];
          Quad* s = sum[h];
#define VELLORA_MOVE_QUAD(q, i, j, k, l)                                                       \
  s[q] = s[q] + loadQuad(p + 16 * q) * VELLORA_QUAD_LANES(t.w00, i, j, k, l);                  \
  s[q] = s[q] + loadQuad(p + 16 * q + 4) * VELLORA_QUAD_LANES(t.w10, i, j, k, l);              \
  s[q] = s[q] + loadQuad(p + below + 16 * q) * VELLORA_QUAD_LANES(t.w01, i, j, k, l);          \
  s[q] = s[q] + loadQuad(p + below + 16 * q + 4) * VELLORA_QUAD_LANES(t.w11, i, j, k, l);
          VELLORA_MOVE_QUAD(0, 0, 1, 2, 3)
          VELLORA_MOVE_QUAD(1, 4, 5, 6, 7)
          VELLORA_MOVE_QUAD(2, 8, 9, 10, 11)
          VELLORA_MOVE_QUAD(3, 12, 13, 14, 15)
#undef VELLORA_MOVE_QUAD
        }
    } else {
      addGroupGathered(r, src, g[0], sum[0]);
      addGroupGathered(r, src, g[1], sum[1]);
    }
    for (int32_t h = 0; h < 2; ++h)
      for (int32_t q = 0; q < kWide / 4; ++q) putQuad(out + 4 * kWide * h + 16 * q, sum[h][q] * r.inv, stream);
  }
  moveInsideRun(u, r, src, x, xb, y, out, stream);
}
#endif

// The pixels xa..xb - 1 of row y, all of one kind, into out; kWide: inside
// runs sixteen pixels at a time.
template <bool kWide>
VELLORA_INLINE void moveSpan(const pka::MoveU& u, const RowTaps& r, const MoveSource& s, const MoveWindow& src,
                             Run kind, int32_t xa, int32_t xb, int32_t y, float* out, bool stream) {
  // The lanes' float offsets fit an int32_t; a mixed run's clamped ones
  // need a window of 2 x 2 texels at least.
  const bool lanes = size_t(s.x1 - s.x0) * size_t(s.y1 - s.y0) * 4 < size_t(INT32_MAX);
  if (kind == Run::zeros) {
    clearPixels(out, size_t(xb - xa), stream);
  } else if (kind == Run::inside && lanes) {
#ifdef VELLORA_MOVE_WIDE
    if constexpr (kWide) {
      moveInsideRunWide(u, r, src, xa, xb, y, out, stream);
      return;
    }
#endif
    moveInsideRun(u, r, src, xa, xb, y, out, stream);
  } else if (kind == Run::inside) {
    for (int32_t x = xa; x < xb; ++x, out += 4) movePixel<true>(u, src, x, y, out);
  } else if (lanes && s.x1 - s.x0 >= 2 && s.y1 - s.y0 >= 2) {
    moveMixedRun(u, r, src, xa, xb, y, out, stream);
  } else {
    for (int32_t x = xa; x < xb; ++x, out += 4) movePixel(u, src, x, y, out);
  }
}

// Rows lo .. hi - 1 of the output window ox0..ox1 from row oy0 on (dst: its
// first pixel) moved out of s.
template <bool kWide>
VELLORA_INLINE void moveRowsBody(const pka::MoveU& u, const MoveSource& s, int32_t ox0, int32_t oy0, int32_t ox1,
                                 float* dst, int32_t dstStride, int32_t lo, int32_t hi, bool stream) {
  const MoveWindow src = s.window();
  for (int32_t y = lo; y < hi; ++y) {
    float* row = dst + size_t(y - oy0) * size_t(dstStride);
    // A row whose taps reach only zero blocks (the card is not on it) is
    // transparent whole: cleared without asking each run.
    if (classifyRun(u, s, ox0, ox1 - 1, y) == Run::zeros) {
      clearPixels(row, size_t(ox1 - ox0), stream);
      continue;
    }
    const RowTaps r = rowTaps(u, y, ox0, ox1);
    // Runs of one kind side by side go as one span (one memset, one loop).
    Run kinds[kMoveLanes];
    Run kind = Run::zeros;
    int32_t from = ox0;
    for (int32_t x = ox0; x < ox1; x += kMoveLanes * kRun) {
      classifyRuns(r, s, x, ox1, kinds);
      const int32_t runs = std::min((ox1 - x + kRun - 1) / kRun, kMoveLanes);
      for (int32_t k = 0; k < runs; ++k) {
        const int32_t xa = x + k * kRun;
        if (kinds[k] == kind) continue;
        if (xa > from) moveSpan<kWide>(u, r, s, src, kind, from, xa, y, row + size_t(from - ox0) * 4, stream);
        kind = kinds[k];
        from = xa;
      }
    }
    moveSpan<kWide>(u, r, s, src, kind, from, ox1, y, row + size_t(from - ox0) * 4, stream);
  }
}

VELLORA_ROW_CLONES VELLORA_FLATTEN void moveRowsFromSource(const pka::MoveU& u, const MoveSource& s, int32_t ox0,
                                                           int32_t oy0, int32_t ox1, float* dst, int32_t dstStride,
                                                           int32_t lo, int32_t hi, bool stream) {
  moveRowsBody<false>(u, s, ox0, oy0, ox1, dst, dstStride, lo, hi, stream);
}

#ifdef VELLORA_MOVE_WIDE
__attribute__((target("avx512f"))) VELLORA_FLATTEN void moveRowsWide(const pka::MoveU& u, const MoveSource& s,
                                                                     int32_t ox0, int32_t oy0, int32_t ox1,
                                                                     float* dst, int32_t dstStride, int32_t lo,
                                                                     int32_t hi, bool stream) {
  moveRowsBody<true>(u, s, ox0, oy0, ox1, dst, dstStride, lo, hi, stream);
}
#endif

}  // namespace

void moveElementCpu(const pka::MoveU& u, const MoveWindow& src, float* dst, int32_t dstStride, WorkerPool& pool) {
  if (src.x0 >= src.x1 || src.y0 >= src.y1) return;
  pool.parallelFor(src.y0, src.y1, [&](int32_t lo, int32_t hi) { moveRows(u, src, dst, dstStride, lo, hi); });
}

void shapeMoveSource(int32_t x0, int32_t y0, int32_t x1, int32_t y1, MoveSource& source, bool growOnly) {
  x1 = std::max(x1, x0);
  y1 = std::max(y1, y0);
  const int32_t B = MoveSource::kBlock;
  const int32_t w = x1 - x0, h = y1 - y0;
  source.x0 = x0;
  source.y0 = y0;
  source.x1 = x1;
  source.y1 = y1;
  source.blockCols = (w + B - 1) / B;
  // Every float and flag is written later: sizes change, contents need no clearing.
  const size_t floats = size_t(w) * size_t(h) * 4;
  if (!growOnly || source.pixels.size() < floats) source.pixels.resize(floats);
  source.blocks.resize(size_t(source.blockCols) * size_t((h + B - 1) / B));
  source.setBelow.resize(size_t(source.blockCols + 1) * size_t((h + B - 1) / B + 1));
}

namespace {

// The flags of block row by from the source's pixels, optionally copied in
// first from an image whose pixel (x0, y0) is at pixels.
VELLORA_ROW_CLONES void fillBlockRow(MoveSource& source, int32_t by, const float* pixels, int32_t stride) {
  const int32_t B = MoveSource::kBlock;
  const int32_t w = source.x1 - source.x0, h = source.y1 - source.y0;
  const size_t rowFloats = size_t(w) * 4;
  uint8_t* flags = source.blocks.data() + size_t(by) * size_t(source.blockCols);
  std::fill_n(flags, source.blockCols, uint8_t(0));
  const int32_t ya = by * B, yb = std::min(ya + B, h);
  for (int32_t y = ya; y < yb; ++y) {
    float* out = source.pixels.data() + size_t(y) * rowFloats;
    if (pixels) std::memcpy(out, pixels + size_t(y) * size_t(stride), rowFloats * sizeof(float));
    // A block found set stays set: its later rows need not be read (the
    // drawn card's blocks are read one row deep, not eight).
    for (int32_t bx = 0; bx < source.blockCols; ++bx) {
      if (flags[bx] != 0) continue;
      const size_t a = size_t(bx) * B * 4, b = std::min(a + size_t(B) * 4, rowFloats);
      uint32_t any = 0;
      for (size_t i = a; i < b; ++i) {
        uint32_t bits;
        std::memcpy(&bits, out + i, sizeof bits);
        any |= bits << 1;  // the sign alone is a zero
      }
      flags[bx] = any != 0 ? 1 : 0;
    }
  }
}

void fillBlocks(MoveSource& source, const float* pixels, int32_t stride, WorkerPool& pool) {
  if (source.x1 <= source.x0 || source.y1 <= source.y0) {
    std::fill(source.setBelow.begin(), source.setBelow.end(), 0);
    return;
  }
  const int32_t blockRows = int32_t(source.blocks.size() / size_t(source.blockCols));
  pool.parallelFor(0, blockRows, [&](int32_t lo, int32_t hi) {
    for (int32_t by = lo; by < hi; ++by) fillBlockRow(source, by, pixels, stride);
  });
  // The corner sums (a few thousand blocks: one pass on this thread).
  const size_t cols = size_t(source.blockCols) + 1;
  int32_t* sums = source.setBelow.data();
  std::fill_n(sums, cols, 0);
  for (int32_t by = 0; by < blockRows; ++by) {
    const uint8_t* flags = source.blocks.data() + size_t(by) * size_t(source.blockCols);
    const int32_t* above = sums + size_t(by) * cols;
    int32_t* here = sums + size_t(by + 1) * cols;
    int32_t run = 0;
    here[0] = 0;
    for (int32_t bx = 0; bx < source.blockCols; ++bx) {
      run += flags[bx];
      here[bx + 1] = above[bx + 1] + run;
    }
  }
}

}  // namespace

void markMoveSourceBlocks(MoveSource& source, WorkerPool& pool) { fillBlocks(source, nullptr, 0, pool); }

void copyMoveSource(const float* pixels, int32_t stride, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                    MoveSource& source, WorkerPool& pool) {
  shapeMoveSource(x0, y0, x1, y1, source);
  fillBlocks(source, pixels, stride, pool);
}

void moveElementFromSource(const pka::MoveU& u, const MoveSource& source, int32_t ox0, int32_t oy0, int32_t ox1,
                           int32_t oy1, float* dst, int32_t dstStride, WorkerPool& pool) {
  if (ox0 >= ox1 || oy0 >= oy1) return;
  // A large frame's rows go past the caches when every pixel is 16-byte aligned.
  const bool stream = streamsFrame(int64_t(ox1 - ox0) * int64_t(oy1 - oy0)) &&
                      (reinterpret_cast<uintptr_t>(dst) & 15) == 0 && dstStride % 4 == 0;
#ifdef VELLORA_MOVE_WIDE
  static const bool wide = __builtin_cpu_supports("avx512f");
#endif
  pool.parallelFor(oy0, oy1, [&](int32_t lo, int32_t hi) {
#ifdef VELLORA_MOVE_WIDE
    if (wide) {
      moveRowsWide(u, source, ox0, oy0, ox1, dst, dstStride, lo, hi, stream);
      if (stream) streamFence();
      return;
    }
#endif
    moveRowsFromSource(u, source, ox0, oy0, ox1, dst, dstStride, lo, hi, stream);
    if (stream) streamFence();
  });
}

}  // namespace deduv

// The unity batch's next file must not see this file's macros.
#undef VELLORA_PAIR_LANES
#undef VELLORA_QUAD_LANES
#undef VELLORA_MOVE_WIDE
