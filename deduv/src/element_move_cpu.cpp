// CPU rows of the element move (GPU twin: gpu/src/element_move.cu).
// The move rows keep two pixels' sums in one 32-byte vector, in inlined
// code of this file only; no call crosses the file, so no ABI is at stake.
#if defined(__GNUC__)  // g++ and clang
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "deduv/element_passes.h"
#include "deduv/row_clones.h"
#include "deduv/worker_pool.h"

namespace deduv {

namespace {

constexpr int32_t kRun = 32;

// Rows lo .. hi - 1 of the window, the pixel maths inlined into each clone.
VELLORA_ROW_CLONES VELLORA_FLATTEN void moveRows(const pka::MoveU& u, const MoveWindow& src, float* dst,
                                                 int32_t dstStride, int32_t lo, int32_t hi) {
  for (int32_t y = lo; y < hi; ++y) {
    float* out = dst + size_t(y - src.y0) * size_t(dstStride);
    for (int32_t x = src.x0; x < src.x1; ++x, out += 4) movePixel(u, src, x, y, out);
  }
}

enum class Run { zeros, inside, mixed };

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
    const int32_t tx0 = std::max(lx, s.x0), tx1 = std::min(hx, s.x1 - 1);
    const int32_t ty0 = std::max(ly, s.y0), ty1 = std::min(hy, s.y1 - 1);
    if (tx0 > tx1 || ty0 > ty1) continue;
    const int32_t bx0 = (tx0 - s.x0) / MoveSource::kBlock, bx1 = (tx1 - s.x0) / MoveSource::kBlock + 1;
    const int32_t by0 = (ty0 - s.y0) / MoveSource::kBlock, by1 = (ty1 - s.y0) / MoveSource::kBlock + 1;
    const size_t cols = size_t(s.blockCols) + 1;
    const int32_t* sums = s.setBelow.data();
    zeros = sums[size_t(by1) * cols + size_t(bx1)] - sums[size_t(by0) * cols + size_t(bx1)] -
                sums[size_t(by1) * cols + size_t(bx0)] + sums[size_t(by0) * cols + size_t(bx0)] ==
            0;
  }
  return zeros ? Run::zeros : inside ? Run::inside : Run::mixed;
}

// Eight neighbouring pixels' read points, floors and weights as lanes: each
// lane gets movePixel's float operations in its order, and each pixel then
// adds its texels in movePixel's order.
typedef float Lanes __attribute__((vector_size(32)));
typedef int32_t LaneInts __attribute__((vector_size(32)));
constexpr int32_t kLanes = 8;

// floorf of each lane, for lanes in (-2, 1e8) (an inside run's reads): the
// truncation, one lower where it rounded up. A read point is a difference
// with 0.5f and so never -0, whose floor would keep the sign.
VELLORA_INLINE Lanes floorLanes(const Lanes& s) {
  const Lanes t = __builtin_convertvector(__builtin_convertvector(s, LaneInts), Lanes);
  return t > s ? t - 1.0f : t;
}

// Two pixels' four channels side by side, the first pixel's in the low half.
typedef float Pair __attribute__((vector_size(32)));

// movePixel<true> of the pixels xa..xb - 1 of row y, whose taps all read
// inside the window (classifyRun said so); the window's floats number less
// than 2^31. Eight pixels' read points and weights are lanes; neighbouring
// pixels' sums share a vector, each half getting the operations one pixel's
// sum gets, in movePixel's order.
VELLORA_INLINE void moveInsideRun(const pka::MoveU& u, const MoveWindow& src, int32_t xa, int32_t xb, int32_t y,
                                  float* out) {
  const float Y = float(y) + 0.5f;
  const int32_t n = u.count < 9 ? u.count : 9;
  const float inv = 1.0f / float(n);
  const LaneInts step = {0, 1, 2, 3, 4, 5, 6, 7};
  const int32_t below = src.stride;
  int32_t x = xa;
  for (; x + kLanes <= xb; x += kLanes, out += 4 * kLanes) {
    const Lanes X = __builtin_convertvector(x + step, Lanes) + 0.5f;
    Pair sum[kLanes / 2] = {};  // pixels 0 and 1, 2 and 3, ...
    for (int32_t i = 0; i < n; ++i) {
      const pka::MoveTap& t = u.taps[i];
      if (t.hidden != 0) continue;
      const Lanes sx = t.xx * X + t.xy * Y + t.tx - 0.5f;
      const Lanes sy = t.yx * X + t.yy * Y + t.ty - 0.5f;
      const Lanes fx = floorLanes(sx), fy = floorLanes(sy);
      const Lanes ax = sx - fx, ay = sy - fy;
      const LaneInts ix = __builtin_convertvector(fx, LaneInts), iy = __builtin_convertvector(fy, LaneInts);
      const Lanes w00 = (1.0f - ax) * (1.0f - ay), w10 = ax * (1.0f - ay);
      const Lanes w01 = (1.0f - ax) * ay, w11 = ax * ay;
      // Float offsets of the texels: the window's floats fit an int32_t (the caller checks).
      const LaneInts at = (iy - src.y0) * src.stride + (ix - src.x0) * 4;
#define VELLORA_MOVE_TEXELS(a, b) __builtin_shufflevector(texel4(a), texel4(b), 0, 1, 2, 3, 4, 5, 6, 7)
#define VELLORA_MOVE_WEIGHTS(w, i, j) __builtin_shufflevector(w, w, i, i, i, i, j, j, j, j)
#define VELLORA_MOVE_PAIR(k, i, j)                                                                  \
  {                                                                                                 \
    const float* p = src.pixels + at[i];                                                            \
    const float* q = src.pixels + at[j];                                                            \
    sum[k] = sum[k] + VELLORA_MOVE_TEXELS(p, q) * VELLORA_MOVE_WEIGHTS(w00, i, j);                  \
    sum[k] = sum[k] + VELLORA_MOVE_TEXELS(p + 4, q + 4) * VELLORA_MOVE_WEIGHTS(w10, i, j);          \
    sum[k] = sum[k] + VELLORA_MOVE_TEXELS(p + below, q + below) * VELLORA_MOVE_WEIGHTS(w01, i, j);  \
    sum[k] = sum[k] + VELLORA_MOVE_TEXELS(p + below + 4, q + below + 4) * VELLORA_MOVE_WEIGHTS(w11, i, j); \
  }
      VELLORA_MOVE_PAIR(0, 0, 1)
      VELLORA_MOVE_PAIR(1, 2, 3)
      VELLORA_MOVE_PAIR(2, 4, 5)
      VELLORA_MOVE_PAIR(3, 6, 7)
#undef VELLORA_MOVE_PAIR
#undef VELLORA_MOVE_TEXELS
#undef VELLORA_MOVE_WEIGHTS
    }
    for (int32_t k = 0; k < kLanes / 2; ++k) {
      const Pair v = sum[k] * inv;
      __builtin_memcpy(out + 8 * k, &v, sizeof v);
    }
  }
  for (; x < xb; ++x, out += 4) movePixel<true>(u, src, x, y, out);
}

VELLORA_ROW_CLONES VELLORA_FLATTEN void moveRowsFromSource(const pka::MoveU& u, const MoveSource& s, int32_t ox0,
                                                           int32_t oy0, int32_t ox1, float* dst, int32_t dstStride,
                                                           int32_t lo, int32_t hi) {
  const MoveWindow src = s.window();
  const bool lanes = size_t(s.x1 - s.x0) * size_t(s.y1 - s.y0) * 4 < size_t(INT32_MAX);
  for (int32_t y = lo; y < hi; ++y) {
    float* row = dst + size_t(y - oy0) * size_t(dstStride);
    // A row whose taps reach only zero blocks (the card is not on it) is
    // transparent whole: its runs are cleared without asking.
    const bool clear = classifyRun(u, s, ox0, ox1 - 1, y) == Run::zeros;
    for (int32_t xa = ox0; xa < ox1; xa += kRun) {
      const int32_t xb = std::min(xa + kRun, ox1);
      float* out = row + size_t(xa - ox0) * 4;
      const Run run = clear ? Run::zeros : classifyRun(u, s, xa, xb - 1, y);
      if (run == Run::zeros) {
        std::memset(out, 0, size_t(xb - xa) * 4 * sizeof(float));
      } else if (run == Run::inside && lanes) {
        moveInsideRun(u, src, xa, xb, y, out);
      } else if (run == Run::inside) {
        for (int32_t x = xa; x < xb; ++x, out += 4) movePixel<true>(u, src, x, y, out);
      } else {
        for (int32_t x = xa; x < xb; ++x, out += 4) movePixel(u, src, x, y, out);
      }
    }
  }
}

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
  pool.parallelFor(oy0, oy1, [&](int32_t lo, int32_t hi) {
    moveRowsFromSource(u, source, ox0, oy0, ox1, dst, dstStride, lo, hi);
  });
}

}  // namespace deduv
