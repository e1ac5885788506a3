// Tent-filtered picture samples over a run of points sharing one footprint:
// the tap offsets, tent weights and their total are worked out once for the
// run, the footprint's width and height are template arguments (so the tap
// loops unroll), and each point's taps are summed with its four channels in
// one vector, each lane the one-point sampler's operations in its order.
// Where all of a point's taps lie inside an 8-bit picture, they are read
// without the per-tap edge test, and where the taps also lie at most a
// texel apart (as they do but for rounding) each texel under them is
// converted once for all the taps that blend it. Such points also go four
// (or, where the CPU has AVX2, eight) a step, one point to a lane, each lane
// the one-point operations in their order; the others go one at a time.
// A lane's block rows are whole loads, turned into one vector per texel by
// a transpose; the footprint's block steps are template arguments (so the
// block is indexed by constants); a step whose texels are all clear, or
// whose points all lie off the picture, stores +0 without blending. One
// bilinear read a point goes the same way, four texels a lane.
// Built for each instruction set.
#include "deduv/picture_run.h"

#include "deduv/lanes.h"
#include "deduv/piece_shading.h"
#include "deduv/row_clones.h"

namespace deduv {
namespace {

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

// N points a step, one to a lane.
template <int32_t N>
using PointLanes = lanes::Of<N>;

// pictureAxisPoint in each lane; in: whether the lane reads. The floor is
// the truncation, one less where it rounded up: x - 0.5f is never -0, and
// in the lanes that read it is within the int range. The other lanes take
// 0 instead (theirs may be NaN or past the int range, where the conversion
// and the step down would overflow).
template <int32_t N>
VELLORA_INLINE void axisLanes(const typename PointLanes<N>::F& x, float size, typename PointLanes<N>::I& in,
                              typename PointLanes<N>::I& i, typename PointLanes<N>::F& t) {
  using F = typename PointLanes<N>::F;
  using I = typename PointLanes<N>::I;
  in = (x >= F{} - 1.0f) & (x <= F{} + (size + 1.0f));
  const F f = in ? x - 0.5f : F{};
  const I whole = __builtin_convertvector(f, I);
  i = whole + (I)(__builtin_convertvector(whole, F) > f);
  t = f - __builtin_convertvector(i, F);
}

// Lane k's texels of one block row, from its 16 bytes (the row's first
// four texels): four vectors, one per block column, lane k point k's. The
// loads and a 4 x 4 transpose of words (two at once in eight lanes) stand
// for a scalar read of every word in every lane.
template <int32_t N>
VELLORA_INLINE void rowWords(const uint8_t* const* row, ptrdiff_t at, int32_t bytes,
                             typename PointLanes<N>::U* col) {
  using U = typename PointLanes<N>::U;
  typedef uint32_t U4 __attribute__((vector_size(16)));
  U4 v[N];
  for (int32_t k = 0; k < N; ++k) {
    v[k] = U4{};
    __builtin_memcpy(&v[k], row[k] + at, size_t(bytes));
  }
  U a[4];
  if constexpr (N == 8) {
    for (int32_t k = 0; k < 4; ++k) a[k] = __builtin_shufflevector(v[k], v[k + 4], 0, 1, 2, 3, 4, 5, 6, 7);
    const U t0 = __builtin_shufflevector(a[0], a[1], 0, 8, 1, 9, 4, 12, 5, 13);
    const U t1 = __builtin_shufflevector(a[0], a[1], 2, 10, 3, 11, 6, 14, 7, 15);
    const U t2 = __builtin_shufflevector(a[2], a[3], 0, 8, 1, 9, 4, 12, 5, 13);
    const U t3 = __builtin_shufflevector(a[2], a[3], 2, 10, 3, 11, 6, 14, 7, 15);
    col[0] = __builtin_shufflevector(t0, t2, 0, 1, 8, 9, 4, 5, 12, 13);
    col[1] = __builtin_shufflevector(t0, t2, 2, 3, 10, 11, 6, 7, 14, 15);
    col[2] = __builtin_shufflevector(t1, t3, 0, 1, 8, 9, 4, 5, 12, 13);
    col[3] = __builtin_shufflevector(t1, t3, 2, 3, 10, 11, 6, 7, 14, 15);
  } else {
    static_assert(N == 4, "four or eight lanes");
    for (int32_t k = 0; k < 4; ++k) a[k] = v[k];
    const U t0 = __builtin_shufflevector(a[0], a[1], 0, 4, 1, 5);
    const U t1 = __builtin_shufflevector(a[0], a[1], 2, 6, 3, 7);
    const U t2 = __builtin_shufflevector(a[2], a[3], 0, 4, 1, 5);
    const U t3 = __builtin_shufflevector(a[2], a[3], 2, 6, 3, 7);
    col[0] = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
    col[1] = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
    col[2] = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
    col[3] = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
  }
}

// The (NX + 1) x (NY + 1) texel words of each lane's block from its corner.
template <int32_t N, int32_t NX, int32_t NY>
VELLORA_INLINE void blockWords(const uint8_t* const* corner, ptrdiff_t stride,
                               typename PointLanes<N>::U (*words)[NX + 1]) {
  static_assert(NX + 1 <= 4, "a block row is at most four texels");
  using U = typename PointLanes<N>::U;
  for (int32_t r = 0; r <= NY; ++r) {
    U col[4];
    rowWords<N>(corner, ptrdiff_t(r) * stride, (NX + 1) * 4, col);
    for (int32_t c = 0; c <= NX; ++c) words[r][c] = col[c];
  }
}

// Bit k set where lane k of m is set (all ones).
template <int32_t N>
VELLORA_INLINE uint32_t laneBits(const typename PointLanes<N>::I& m) {
  uint32_t bits = 0;
  for (int32_t k = 0; k < N; ++k) bits |= uint32_t(m[k]) & (1u << k);
  return bits;
}

// out[k] = the channels of lane k, for every lane: a 4 x N transpose, the
// stores whole. Slow lanes are written too (their points are then read one
// at a time over them).
template <int32_t N>
VELLORA_INLINE void storeLanes(const typename PointLanes<N>::F& r, const typename PointLanes<N>::F& g,
                               const typename PointLanes<N>::F& b, const typename PointLanes<N>::F& a,
                               Rgba* out) {
  using F = typename PointLanes<N>::F;
  F o[4];
  if constexpr (N == 8) {
    const F t0 = __builtin_shufflevector(r, g, 0, 8, 1, 9, 4, 12, 5, 13);
    const F t1 = __builtin_shufflevector(r, g, 2, 10, 3, 11, 6, 14, 7, 15);
    const F t2 = __builtin_shufflevector(b, a, 0, 8, 1, 9, 4, 12, 5, 13);
    const F t3 = __builtin_shufflevector(b, a, 2, 10, 3, 11, 6, 14, 7, 15);
    // Points 0 and 4, 1 and 5, 2 and 6, 3 and 7; then in their order.
    const F p04 = __builtin_shufflevector(t0, t2, 0, 1, 8, 9, 4, 5, 12, 13);
    const F p15 = __builtin_shufflevector(t0, t2, 2, 3, 10, 11, 6, 7, 14, 15);
    const F p26 = __builtin_shufflevector(t1, t3, 0, 1, 8, 9, 4, 5, 12, 13);
    const F p37 = __builtin_shufflevector(t1, t3, 2, 3, 10, 11, 6, 7, 14, 15);
    o[0] = __builtin_shufflevector(p04, p15, 0, 1, 2, 3, 8, 9, 10, 11);
    o[1] = __builtin_shufflevector(p26, p37, 0, 1, 2, 3, 8, 9, 10, 11);
    o[2] = __builtin_shufflevector(p04, p15, 4, 5, 6, 7, 12, 13, 14, 15);
    o[3] = __builtin_shufflevector(p26, p37, 4, 5, 6, 7, 12, 13, 14, 15);
  } else {
    const F t0 = __builtin_shufflevector(r, g, 0, 4, 1, 5);
    const F t1 = __builtin_shufflevector(r, g, 2, 6, 3, 7);
    const F t2 = __builtin_shufflevector(b, a, 0, 4, 1, 5);
    const F t3 = __builtin_shufflevector(b, a, 2, 6, 3, 7);
    o[0] = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
    o[1] = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
    o[2] = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
    o[3] = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
  }
  __builtin_memcpy(out, o, sizeof o);
}

// Tap i's block step for a footprint of M taps a side whose middle tap
// (of three) steps B1: the first tap's is 0, the last's M - 2.
template <int32_t M, int32_t B1>
constexpr int32_t blockStepOf(int32_t i) {
  return i == 0 ? 0 : i == M - 1 ? M - 2 : B1;
}

// B1 for the footprint's block steps b of M taps a side, or -1 where they
// are not of that form (those go one point at a time).
template <int32_t M>
int32_t middleStep(const int32_t* b) {
  if (b[0] != 0 || b[M - 1] != M - 2) return -1;
  if (M == 3) return b[1] == 0 || b[1] == 1 ? b[1] : -1;
  return 0;
}

// One channel of footprintStep's sum over the taps: the block's texels of
// the channel converted once, then each tap's blend, picked per lane.
template <int32_t N, int32_t NX, int32_t NY, int32_t BX1, int32_t BY1>
VELLORA_INLINE void channelSum(const typename PointLanes<N>::U (*words)[NX + 1], int32_t ch,
                               const typename PointLanes<N>::F (*w)[NX][4], const typename PointLanes<N>::I* sx,
                               const typename PointLanes<N>::I* sy, const PictureFootprint& f,
                               typename PointLanes<N>::F& sum) {
  using F = typename PointLanes<N>::F;
  using I = typename PointLanes<N>::I;
  F block[NY + 1][NX + 1];
#pragma GCC unroll 8
  for (int32_t r = 0; r <= NY; ++r)
#pragma GCC unroll 8
    for (int32_t c = 0; c <= NX; ++c)
      block[r][c] = __builtin_convertvector((I)((words[r][c] >> (8 * ch)) & 0xffu), F) * kByteStep;
  sum = F{};
#pragma GCC unroll 8
  for (int32_t j = 0; j < NY; ++j) {
    // The block rows under the lane's tap row j: the first tap row's are
    // the block's first two, the others picked.
    F top[NX + 1], bottom[NX + 1];
    const int32_t r0 = blockStepOf<NY, BY1>(j), r1 = r0 + 1 < NY ? r0 + 1 : NY, r2 = r0 + 2 < NY ? r0 + 2 : NY;
#pragma GCC unroll 8
    for (int32_t c = 0; c <= NX; ++c) {
      top[c] = j == 0 ? block[0][c] : sy[j] ? block[r1][c] : block[r0][c];
      bottom[c] = j == 0 ? block[1][c] : sy[j] ? block[r2][c] : block[r1][c];
    }
#pragma GCC unroll 8
    for (int32_t i = 0; i < NX; ++i) {
      const F* t = w[j][i];
      const int32_t c0 = blockStepOf<NX, BX1>(i), c1 = c0 + 1 < NX ? c0 + 1 : NX, c2 = c0 + 2 < NX ? c0 + 2 : NX;
      F v;
      if (i == 0) {
        v = top[0] * t[0] + top[1] * t[1] + bottom[0] * t[2] + bottom[1] * t[3];
      } else {
        const I& s = sx[i];
        v = (s ? top[c1] : top[c0]) * t[0] + (s ? top[c2] : top[c1]) * t[1] + (s ? bottom[c1] : bottom[c0]) * t[2] +
            (s ? bottom[c2] : bottom[c1]) * t[3];
      }
      sum += f.w[j][i] * v;
    }
  }
}

// N points whose taps all lie in an (NX + 1) x (NY + 1) block inside an
// 8-bit picture, each tap's first texel at the footprint's block column
// (row) or the one after: footprintPoint's packed sums in each lane. Returns
// the lanes it left (bit k for point k), to go one at a time.
template <int32_t N, int32_t NX, int32_t NY, int32_t BX1, int32_t BY1>
VELLORA_INLINE uint32_t footprintStep(const uint8_t* bytes, const pk::PicDesc& pic, const float* x, const float* y,
                                      const PictureFootprint& f, Rgba* out) {
  using F = typename PointLanes<N>::F;
  using I = typename PointLanes<N>::I;
  using U = typename PointLanes<N>::U;
  constexpr auto blockX = [](int32_t i) { return blockStepOf<NX, BX1>(i); };
  constexpr auto blockY = [](int32_t j) { return blockStepOf<NY, BY1>(j); };
  const float width = float(pic.width), height = float(pic.height);
  F px, py;
  __builtin_memcpy(&px, x, sizeof px);
  __builtin_memcpy(&py, y, sizeof py);
  // far: every tap lies off the picture, and the one-point form gives +0
  // (as the lanes store for it); a step of them all is not read at all.
  const I far = (px + f.rx < F{} - 1.0f) | (py + f.ry < F{} - 1.0f) | (px - f.rx > F{} + (width + 1.0f)) |
                (py - f.ry > F{} + (height + 1.0f));
  const F zero = F{};
  if (laneBits<N>(~far) == 0) {
    storeLanes<N>(zero, zero, zero, zero, out);
    return 0;
  }
  I fast = ~far;
  I ci[NX], cj[NY], in;
  F tx[NX], ty[NY];
  for (int32_t i = 0; i < NX; ++i) {
    axisLanes<N>(px + f.ox[i], width, in, ci[i], tx[i]);
    fast &= in;
  }
  for (int32_t j = 0; j < NY; ++j) {
    axisLanes<N>(py + f.oy[j], height, in, cj[j], ty[j]);
    fast &= in;
  }
  fast &= (ci[0] >= 0) & (ci[0] < pic.width - NX) & (cj[0] >= 0) & (cj[0] < pic.height - NY);
  // sx, sy: the lane's tap lies one column (row) past the footprint's.
  I sx[NX], sy[NY];
  for (int32_t i = 1; i < NX; ++i) {
    const U b = (U)ci[i] - (U)ci[0] - uint32_t(blockX(i));
    sx[i] = b == 1u;
    fast &= (b == 0u) | sx[i];
  }
  for (int32_t j = 1; j < NY; ++j) {
    const U b = (U)cj[j] - (U)cj[0] - uint32_t(blockY(j));
    sy[j] = b == 1u;
    fast &= (b == 0u) | sy[j];
  }
  const uint32_t slow = laneBits<N>(~(fast | far));
  if (laneBits<N>(fast) == 0) {
    storeLanes<N>(zero, zero, zero, zero, out);
    return slow;
  }
  // Each lane's block, channel by channel; a slow lane reads the block at
  // the picture's corner (which fits, as a fast lane's block does).
  const ptrdiff_t stride = pic.stride;
  const uint8_t* corner[N];
  for (int32_t k = 0; k < N; ++k)
    corner[k] = bytes + (fast[k] ? ptrdiff_t(cj[0][k]) * stride + ptrdiff_t(ci[0][k]) * 4 : 0);
  U words[NY + 1][NX + 1];
  blockWords<N, NX, NY>(corner, stride, words);
  // A block of clear texels (every byte 0) gives +0 on every channel: each
  // tap's weights are finite and not negative, so every product and sum is +0.
  U any = words[0][0];
  for (int32_t r = 0; r <= NY; ++r)
    for (int32_t c = 0; c <= NX; ++c) any |= words[r][c];
  uint64_t halves[N / 2];
  __builtin_memcpy(halves, &any, sizeof halves);
  uint64_t bits = 0;
  for (int32_t k = 0; k < N / 2; ++k) bits |= halves[k];
  if (bits == 0) {
    storeLanes<N>(zero, zero, zero, zero, out);
    return slow;
  }
  // Each tap's four blend weights, then the taps one channel at a time
  // (the channels' sums are apart, so their order is each lane's own).
  F ux[NX], uy[NY];
  for (int32_t i = 0; i < NX; ++i) ux[i] = 1.0f - tx[i];
  for (int32_t j = 0; j < NY; ++j) uy[j] = 1.0f - ty[j];
  F w[NY][NX][4];
#pragma GCC unroll 8
  for (int32_t j = 0; j < NY; ++j)
#pragma GCC unroll 8
    for (int32_t i = 0; i < NX; ++i) {
      w[j][i][0] = ux[i] * uy[j];
      w[j][i][1] = tx[i] * uy[j];
      w[j][i][2] = ux[i] * ty[j];
      w[j][i][3] = tx[i] * ty[j];
    }
  F sum[4];
#pragma GCC unroll 8
  for (int32_t ch = 0; ch < 4; ++ch) channelSum<N, NX, NY, BX1, BY1>(words, ch, w, sx, sy, f, sum[ch]);
  for (int32_t ch = 0; ch < 4; ++ch) sum[ch] = fast ? sum[ch] * f.k : zero;
  storeLanes<N>(sum[0], sum[1], sum[2], sum[3], out);
  return slow;
}

// N bilinear reads whose four texels lie inside an 8-bit picture:
// samplePictureBilinear's inner sum in each lane; lanes off the picture
// (by more than a texel, or not a number) store its +0. Returns the lanes
// it left (bit k for point k), to go one at a time.
template <int32_t N>
VELLORA_INLINE uint32_t bilinearStep(const uint8_t* bytes, const pk::PicDesc& pic, const float* x, const float* y,
                                     Rgba* out) {
  using F = typename PointLanes<N>::F;
  using I = typename PointLanes<N>::I;
  using U = typename PointLanes<N>::U;
  F px, py;
  __builtin_memcpy(&px, x, sizeof px);
  __builtin_memcpy(&py, y, sizeof py);
  I inX, inY, ci, cj;
  F tx, ty;
  axisLanes<N>(px, float(pic.width), inX, ci, tx);
  axisLanes<N>(py, float(pic.height), inY, cj, ty);
  const I on = inX & inY;
  const I fast = on & (ci >= 0) & (ci < pic.width - 1) & (cj >= 0) & (cj < pic.height - 1);
  const uint32_t slow = laneBits<N>(on & ~fast);
  const F zero = F{};
  if (laneBits<N>(fast) == 0) {
    storeLanes<N>(zero, zero, zero, zero, out);
    return slow;
  }
  // A slow or off lane reads the picture's corner (which fits, as a fast
  // lane's texels do).
  const ptrdiff_t stride = pic.stride;
  const uint8_t* corner[N];
  for (int32_t k = 0; k < N; ++k)
    corner[k] = bytes + (fast[k] ? ptrdiff_t(cj[k]) * stride + ptrdiff_t(ci[k]) * 4 : 0);
  U words[2][2];
  blockWords<N, 1, 1>(corner, stride, words);
  const F ux = 1.0f - tx, uy = 1.0f - ty;
  const F w00 = ux * uy, w10 = tx * uy, w01 = ux * ty, w11 = tx * ty;
  F v[4];
#pragma GCC unroll 8
  for (int32_t ch = 0; ch < 4; ++ch) {
    F t[2][2];
    for (int32_t r = 0; r < 2; ++r)
      for (int32_t c = 0; c < 2; ++c)
        t[r][c] = __builtin_convertvector((I)((words[r][c] >> (8 * ch)) & 0xffu), F) * kByteStep;
    v[ch] = t[0][0] * w00 + t[0][1] * w10 + t[1][0] * w01 + t[1][1] * w11;
    v[ch] = fast ? v[ch] : zero;
  }
  storeLanes<N>(v[0], v[1], v[2], v[3], out);
  return slow;
}

// samplePictureBilinear over the run, N points a step where it can.
template <int32_t N>
VELLORA_INLINE void bilinearRun(const void* pixels, const pk::PicDesc& pic, const float* x, const float* y, int32_t n,
                                Rgba* out) {
  int32_t p = 0;
  if (pic.isFloat == 0 && pic.width > 1 && pic.height > 1)
    for (; p + N <= n; p += N)
      for (uint32_t slow = bilinearStep<N>(static_cast<const uint8_t*>(pixels), pic, x + p, y + p, out + p);
           slow != 0; slow &= slow - 1) {
        const int32_t k = p + __builtin_ctz(slow);
        out[k] = samplePictureBilinear(pixels, pic, x[k], y[k]);
      }
  for (; p < n; ++p) out[p] = samplePictureBilinear(pixels, pic, x[p], y[p]);
}

// The run N points a step (as many as fit), the footprint's block steps
// BX1 and BY1; the rest one at a time.
template <int32_t N, int32_t NX, int32_t NY, int32_t BX1, int32_t BY1>
VELLORA_INLINE int32_t footprintSteps(const void* pixels, const pk::PicDesc& pic, const float* x, const float* y,
                                      int32_t n, const PictureFootprint& f, Rgba* out) {
  int32_t p = 0;
  for (; p + N <= n; p += N)
    for (uint32_t slow = footprintStep<N, NX, NY, BX1, BY1>(static_cast<const uint8_t*>(pixels), pic, x + p, y + p,
                                                            f, out + p);
         slow != 0; slow &= slow - 1) {
      const int32_t k = p + __builtin_ctz(slow);
      out[k] = footprintPoint<NX, NY>(pixels, pic, x[k], y[k], f);
    }
  return p;
}

// The run N points a step where it can (N = 1: one at a time throughout).
template <int32_t N, int32_t NX, int32_t NY>
VELLORA_INLINE void footprintRun(const void* pixels, const pk::PicDesc& pic, const float* x, const float* y,
                                 int32_t n, const PictureFootprint& f, Rgba* out) {
  int32_t p = 0;
  if constexpr (N > 1) {
    const int32_t sx = middleStep<NX>(f.bx), sy = middleStep<NY>(f.by);
    if (pic.isFloat == 0 && sx >= 0 && sy >= 0) {
      if (sx == 0 && sy == 0) p = footprintSteps<N, NX, NY, 0, 0>(pixels, pic, x, y, n, f, out);
      if constexpr (NX == 3)
        if (sx == 1 && sy == 0) p = footprintSteps<N, NX, NY, 1, 0>(pixels, pic, x, y, n, f, out);
      if constexpr (NY == 3)
        if (sx == 0 && sy == 1) p = footprintSteps<N, NX, NY, 0, 1>(pixels, pic, x, y, n, f, out);
      if constexpr (NX == 3 && NY == 3)
        if (sx == 1 && sy == 1) p = footprintSteps<N, NX, NY, 1, 1>(pixels, pic, x, y, n, f, out);
    }
  }
  for (; p < n; ++p) out[p] = footprintPoint<NX, NY>(pixels, pic, x[p], y[p], f);
}

// Lanes only for footprints of at most three taps a side (pictures drawn
// up to a third smaller than they are), to keep the code small; wider ones
// go one point at a time.
constexpr int32_t kLaneTaps = 3;

template <int32_t N, int32_t NX>
VELLORA_INLINE void footprintRows(int32_t ny, const void* pixels, const pk::PicDesc& pic, const float* x,
                                  const float* y, int32_t n, const PictureFootprint& f, Rgba* out) {
  switch (ny) {
    case 2: footprintRun<N, NX, 2>(pixels, pic, x, y, n, f, out); break;
    case 3: footprintRun<N, NX, 3>(pixels, pic, x, y, n, f, out); break;
    case 4: footprintRun<1, NX, 4>(pixels, pic, x, y, n, f, out); break;
    default: footprintRun<1, NX, 5>(pixels, pic, x, y, n, f, out); break;
  }
}

template <int32_t N>
VELLORA_INLINE void footprintRuns(int32_t nx, int32_t ny, const void* pixels, const pk::PicDesc& pic, const float* x,
                                  const float* y, int32_t n, const PictureFootprint& f, Rgba* out) {
  switch (nx) {
    case 2: footprintRows<N, 2>(ny, pixels, pic, x, y, n, f, out); break;
    case 3: footprintRows<N, 3>(ny, pixels, pic, x, y, n, f, out); break;
    case 4: footprintRows<1, 4>(ny, pixels, pic, x, y, n, f, out); break;
    default: footprintRows<1, 5>(ny, pixels, pic, x, y, n, f, out); break;
  }
}

// footprintRuns<N> for footprints with lanes.
template <int32_t N>
VELLORA_INLINE void footprintLaneRuns(int32_t nx, int32_t ny, const void* pixels, const pk::PicDesc& pic,
                                      const float* x, const float* y, int32_t n, const PictureFootprint& f,
                                      Rgba* out) {
  if (nx == 2)
    footprintRows<N, 2>(ny, pixels, pic, x, y, n, f, out);
  else
    footprintRows<N, 3>(ny, pixels, pic, x, y, n, f, out);
}

#if VELLORA_WIDE_LANES
// Eight points a step, for the CPUs with AVX2 (no FMA: the floats of four).
VELLORA_AVX2 void footprintRunsWide(int32_t nx, int32_t ny, const void* pixels,
                                                        const pk::PicDesc& pic, const float* x, const float* y,
                                                        int32_t n, const PictureFootprint& f, Rgba* out) {
  footprintLaneRuns<8>(nx, ny, pixels, pic, x, y, n, f, out);
}

VELLORA_AVX2 void bilinearRunWide(const void* pixels, const pk::PicDesc& pic, const float* x, const float* y,
                                  int32_t n, Rgba* out) {
  bilinearRun<8>(pixels, pic, x, y, n, out);
}
#endif

// The block column where a tap d texels on from the first one starts its
// read, but for rounding (or the one before): floor(d), kept where the
// block has a column after it.
int32_t blockStep(float d, int32_t taps) {
  if (!(d >= 1.0f)) return 0;
  return d >= float(taps - 2) ? taps - 2 : int32_t(d);
}

}  // namespace

VELLORA_ROW_CLONES VELLORA_FLATTEN void samplePictureRunLanes(int32_t lanes, const void* pixels, const pk::PicDesc& pic,
                                                              const float* x, const float* y, int32_t n, float fx,
                                                              float fy, Rgba* out) {
  if (fx <= 1.0f && fy <= 1.0f) {
#if VELLORA_WIDE_LANES
    if (lanes >= 8 && deduv::lanes::hasWideLanes()) return bilinearRunWide(pixels, pic, x, y, n, out);
#endif
    if (lanes >= 4) return bilinearRun<4>(pixels, pic, x, y, n, out);
    for (int32_t p = 0; p < n; ++p) out[p] = samplePictureBilinear(pixels, pic, x[p], y[p]);
    return;
  }
  // samplePictureFootprint's footprint, worked out as it does for each point.
  PictureFootprint f;
  f.rx = maxf(fx, 1.0f);
  f.ry = maxf(fy, 1.0f);
  const int32_t nx = int32_t(minf(maxf(ceilf(2.0f * f.rx), 2.0f), 5.0f));
  const int32_t ny = int32_t(minf(maxf(ceilf(2.0f * f.ry), 2.0f), 5.0f));
  if (nx < 2 || nx > 5 || ny < 2 || ny > 5) {
    for (int32_t p = 0; p < n; ++p) out[p] = samplePictureFootprint(pixels, pic, x[p], y[p], fx, fy);
    return;
  }
  float wx[5], wy[5];
  for (int32_t i = 0; i < nx; ++i) {
    const float a = 2.0f * (float(i) + 0.5f) / float(nx) - 1.0f;
    f.ox[i] = a * f.rx;
    wx[i] = 1.0f - fabsf(a);
  }
  for (int32_t j = 0; j < ny; ++j) {
    const float b = 2.0f * (float(j) + 0.5f) / float(ny) - 1.0f;
    f.oy[j] = b * f.ry;
    wy[j] = 1.0f - fabsf(b);
  }
  float weights = 0.0f;
  for (int32_t j = 0; j < ny; ++j)
    for (int32_t i = 0; i < nx; ++i) {
      f.w[j][i] = wx[i] * wy[j];
      weights += f.w[j][i];
    }
  f.k = 1.0f / weights;
  for (int32_t i = 0; i < nx; ++i) f.bx[i] = blockStep(f.ox[i] - f.ox[0], nx);
  for (int32_t j = 0; j < ny; ++j) f.by[j] = blockStep(f.oy[j] - f.oy[0], ny);
  if (nx <= kLaneTaps && ny <= kLaneTaps) {
#if VELLORA_WIDE_LANES
    if (lanes >= 8 && deduv::lanes::hasWideLanes()) return footprintRunsWide(nx, ny, pixels, pic, x, y, n, f, out);
#endif
    if (lanes >= 4) return footprintLaneRuns<4>(nx, ny, pixels, pic, x, y, n, f, out);
  }
  footprintRuns<1>(nx, ny, pixels, pic, x, y, n, f, out);
}

void samplePictureRun(const void* pixels, const pk::PicDesc& pic, const float* x, const float* y, int32_t n, float fx,
                      float fy, Rgba* out) {
  samplePictureRunLanes(8, pixels, pic, x, y, n, fx, fy, out);
}

}  // namespace deduv
