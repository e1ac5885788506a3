// The CPU path of the tearing transitions: edgeWipePixel over the window's
// rows on the worker pool, in runs of a row. Paper poses and mattes are mostly
// large areas of zero; a coarse table of the blocks holding a texel that is
// not zero answers whole runs without reading texels, and the other runs are
// worked a part of edgeWipePixel at a time across the run, with exactly the
// floats the pixel function gives (the GPU kernel, which calls it, checks that
// in the tests).
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "deduv/edge_wipe_pixel.h"
#include "deduv/row_clones.h"
#include "deduv/worker_pool.h"
#include "macro/edge_wipe.h"

namespace deduv {

namespace {

const uint8_t kDummyPixel[4] = {0, 0, 0, 0};

bool pixelsCover(const Picture& p) {
  if (p.width <= 0 || p.height <= 0 || p.isFloat != 0 || p.stride < p.width * 4) return false;
  return p.pixels.size() >= size_t(p.stride) * size_t(p.height - 1) + size_t(p.width) * 4;
}

// For each channel, a summed table of the 8 x 8 texel blocks holding a texel
// not zero in it, so whether a rectangle of texels is all zero is four reads.
struct NonZeroBlocks {
  static constexpr int kShift = 3;
  int32_t blocksX = 0, blocksY = 0;
  std::vector<int32_t> nonZero[4];  // (blocksX + 1) x (blocksY + 1), row 0 and column 0 zero

  // True when every texel of columns i0..i1 and rows j0..j1 (taken into the
  // picture) is 0 in each channel of mask (bit n: channel n).
  bool zeroIn(uint32_t mask, int32_t i0, int32_t j0, int32_t i1, int32_t j1, int32_t width, int32_t height) const {
    i0 = i0 < 0 ? 0 : i0;
    j0 = j0 < 0 ? 0 : j0;
    i1 = i1 >= width ? width - 1 : i1;
    j1 = j1 >= height ? height - 1 : j1;
    if (i0 > i1 || j0 > j1) return true;
    const int32_t bx0 = i0 >> kShift, by0 = j0 >> kShift, bx1 = (i1 >> kShift) + 1, by1 = (j1 >> kShift) + 1;
    const size_t w = size_t(blocksX) + 1;
    for (int n = 0; n < 4; ++n) {
      if (!(mask >> n & 1u)) continue;
      const std::vector<int32_t>& t = nonZero[n];
      if (t[by1 * w + bx1] - t[by0 * w + bx1] - t[by1 * w + bx0] + t[by0 * w + bx0] != 0) return false;
    }
    return true;
  }
};

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "a texel word's byte n is channel n");

std::shared_ptr<const NonZeroBlocks> makeBlocks(const Picture& p) {
  auto b = std::make_shared<NonZeroBlocks>();
  b->blocksX = (p.width + 7) >> NonZeroBlocks::kShift;
  b->blocksY = (p.height + 7) >> NonZeroBlocks::kShift;
  std::vector<uint8_t> hasNonZero(size_t(b->blocksX) * b->blocksY, 0);  // bit n: a texel with channel n not zero
  for (int32_t y = 0; y < p.height; ++y) {
    const uint8_t* row = p.pixels.data() + size_t(y) * p.stride;
    const size_t rowBlock = size_t(y >> NonZeroBlocks::kShift) * b->blocksX;
    for (int32_t x = 0; x < p.width; ++x) {
      uint32_t t;
      std::memcpy(&t, row + 4 * x, 4);
      const size_t at = rowBlock + (x >> NonZeroBlocks::kShift);
      if (t != 0) hasNonZero[at] |= uint8_t((t & 0xFFu ? 1 : 0) | (t & 0xFF00u ? 2 : 0) | (t & 0xFF0000u ? 4 : 0) |
                                            (t & 0xFF000000u ? 8 : 0));
    }
  }
  const size_t w = size_t(b->blocksX) + 1;
  for (int n = 0; n < 4; ++n) {
    std::vector<int32_t>& t = b->nonZero[n];
    t.assign(w * (size_t(b->blocksY) + 1), 0);
    for (int32_t by = 0; by < b->blocksY; ++by)
      for (int32_t bx = 0; bx < b->blocksX; ++bx) {
        const int32_t here = (hasNonZero[size_t(by) * b->blocksX + bx] >> n) & 1;
        t[(by + 1) * w + bx + 1] = here + t[by * w + bx + 1] + t[(by + 1) * w + bx] - t[by * w + bx];
      }
  }
  return b;
}

struct CachedBlocks {
  std::weak_ptr<const Picture> picture;
  std::shared_ptr<const NonZeroBlocks> blocks;
};

std::mutex g_blocksMutex;
std::map<const Picture*, CachedBlocks>& blockCache() {
  static std::map<const Picture*, CachedBlocks> cache;
  return cache;
}

// The picture's table, made on its first frame; tables of pictures that are
// gone are dropped on the way.
std::shared_ptr<const NonZeroBlocks> blocksFor(const PicturePtr& picture) {
  std::lock_guard<std::mutex> lock(g_blocksMutex);
  auto& cache = blockCache();
  for (auto it = cache.begin(); it != cache.end();) it = it->second.picture.expired() ? cache.erase(it) : ++it;
  auto it = cache.find(picture.get());
  if (it != cache.end() && it->second.picture.lock() == picture) return it->second.blocks;
  auto blocks = makeBlocks(*picture);
  cache[picture.get()] = CachedBlocks{picture, blocks};
  return blocks;
}

// The zero tables of the matte, shadow and pose slots (null for others).
struct SlotBlocks {
  const NonZeroBlocks* blocks[pk::kWipeSlots] = {};
};

// Pixels per run of a row that is tested as a whole.
constexpr int32_t kRun = 32;

// The slots among matte, shadow and paper whose samples for pixels
// x0 .. x1 - 1 of row y are all zero in the channels edgeWipePixel reads (bit
// n: slot n): the texels every bilinear read of the run can touch (the
// reference-space points are monotonic along the row) are all zero there.
uint32_t zeroSlotsOfRun(const pk::EdgeWipeU& U, const pk::EdgeWipePics& P, const SlotBlocks& sampler, int32_t x0,
                        int32_t x1, int32_t y) {
  float ua, ub, v, unused;
  wipeDeduvSpace(U, float(x0) + 0.5f, float(y) + 0.5f, ua, v);
  wipeDeduvSpace(U, float(x1 - 1) + 0.5f, float(y) + 0.5f, ub, unused);
  if (!(std::fabs(ua) < 1e8f && std::fabs(ub) < 1e8f && std::fabs(v) < 1e8f)) return 0;  // NaN too
  const float lo = ua < ub ? ua : ub, hi = ua < ub ? ub : ua;
  const int32_t i0 = int32_t(std::floor(lo - 0.5f)), i1 = int32_t(std::floor(hi - 0.5f)) + 1;
  const int32_t j0 = int32_t(std::floor(v - 0.5f)), j1 = j0 + 1;
  auto zero = [&](int32_t slot, uint32_t mask) {
    const NonZeroBlocks* b = sampler.blocks[slot];
    const pk::PicDesc& d = U.pics[slot];
    return b && b->zeroIn(mask, i0, j0, i1, j1, d.width, d.height) ? 1u << slot : 0u;
  };
  uint32_t slots = 0;
  if (U.matteMode == pk::kMattePicture) {
    if (P.p[pk::kWipeShadow] == P.p[pk::kWipeMatte]) {
      slots |= zero(pk::kWipeMatte, 1u | 4u);  // red: the matte, blue: the shadow
    } else {
      slots |= zero(pk::kWipeMatte, 1u) | zero(pk::kWipeShadow, 4u);
    }
  }
  if (U.deduvIsPicture != 0) slots |= zero(pk::kWipeDeduv, 15u);
  return slots;
}

// True when a run with those zero slots is the new shot alone: no matte,
// shadow or paper reaches it.
bool uncovered(const pk::EdgeWipeU& U, const pk::EdgeWipePics& P, uint32_t zero) {
  bool matteZero = U.matteMode == pk::kMatteNone;
  if (U.matteMode == pk::kMattePicture) {
    const uint32_t need = P.p[pk::kWipeShadow] == P.p[pk::kWipeMatte]
                              ? 1u << pk::kWipeMatte
                              : (1u << pk::kWipeMatte) | (1u << pk::kWipeShadow);
    matteZero = (zero & need) == need;
  }
  return matteZero && (U.deduvIsPicture == 0 || (zero >> pk::kWipeDeduv & 1u) != 0);
}

void store(float* o, const Rgba& c) {
  o[0] = c.r;
  o[1] = c.g;
  o[2] = c.b;
  o[3] = c.a;
}

// A run's values, one array per value and channel, so the arithmetic
// between the reads runs as vector loops across the run.
struct Lanes4 {
  alignas(32) float r[kRun], g[kRun], b[kRun], a[kRun];
  Rgba operator[](int32_t i) const { return Rgba{r[i], g[i], b[i], a[i]}; }
  void set(int32_t i, const Rgba& v) {
    r[i] = v.r;
    g[i] = v.g;
    b[i] = v.b;
    a[i] = v.a;
  }
};

// samplePictureBilinear over a run's points x[i], y[i]. Its inside branch
// (a byte picture, all four taps in it) is split: the points, weights and
// the test for every lane in a loop across the run, then the taps, each tap's
// four channels one vector, summed in the sampler's order. Other reads take
// samplePictureBilinear whole.
struct PictureRun {
  alignas(32) float w00[kRun], w10[kRun], w01[kRun], w11[kRun];
  alignas(32) int32_t i[kRun], j[kRun];
  alignas(32) int32_t inside[kRun];  // 1: all four taps inside; 2: and the point on a texel centre

  void points(const pk::PicDesc& pic, const float* x, const float* y, int32_t n) {
    const float w = float(pic.width), h = float(pic.height);
    for (int32_t k = 0; k < n; ++k) {
      const bool near = (x[k] >= -1.0f) & (y[k] >= -1.0f) & (x[k] <= w + 1.0f) & (y[k] <= h + 1.0f);
      const float fx = x[k] - 0.5f, fy = y[k] - 0.5f;
      const float fi = floorf(fx), fj = floorf(fy);
      // Far points (not-a-number too) read whole; no index is made of them.
      const int32_t ii = int32_t(near ? fi : -1.0f), jj = int32_t(near ? fj : -1.0f);
      const float tx = fx - fi, ty = fy - fj;
      w00[k] = (1.0f - tx) * (1.0f - ty);
      w10[k] = tx * (1.0f - ty);
      w01[k] = (1.0f - tx) * ty;
      w11[k] = tx * ty;
      i[k] = ii;
      j[k] = jj;
      inside[k] = ((ii >= 0) & (jj >= 0) & (ii + 1 < pic.width) & (jj + 1 < pic.height)) * (1 + ((tx == 0.0f) & (ty == 0.0f)));
    }
  }

  // The reads of the lanes with want[k] (every lane without want); the
  // others' values are left unspecified, or read where that is as cheap.
  void read(const void* pixels, const pk::PicDesc& pic, const float* x, const float* y, const int32_t* want,
            int32_t n, Lanes4& out) {
    points(pic, x, y, n);
    const bool bytes = pic.isFloat == 0;
    const uint8_t* base = static_cast<const uint8_t*>(pixels);
    const ptrdiff_t stride = pic.stride;
    if (bytes && n > 0) {
      // Every point on the centre of the next texel of one row (a picture
      // placed one texel a pixel): the reads are the row's texels, turned
      // into one array a channel in loops across the run.
      int32_t row = 1;
      for (int32_t k = 0; k < n; ++k) row &= (inside[k] == 2) & (j[k] == j[0]) & (i[k] == i[0] + k);
      if (row != 0) {
        const uint8_t* a = base + ptrdiff_t(j[0]) * stride + ptrdiff_t(i[0]) * 4;
        for (int32_t k = 0; k < n; ++k) {
          out.r[k] = float(a[4 * k]) * kByteStep;
          out.g[k] = float(a[4 * k + 1]) * kByteStep;
          out.b[k] = float(a[4 * k + 2]) * kByteStep;
          out.a[k] = float(a[4 * k + 3]) * kByteStep;
        }
        return;
      }
      // Every read's four taps inside: no lane needs the whole sampler (a
      // texel-centred read's four-tap sum is its texel too).
      int32_t all = 1;
      for (int32_t k = 0; k < n; ++k) all &= inside[k] != 0;
      if (all != 0) {
        for (int32_t k = 0; k < n; ++k) {
          const uint8_t* a = base + ptrdiff_t(j[k]) * stride + ptrdiff_t(i[k]) * 4;
          const uint8_t* c = a + stride;
          const Texel4 v = texel4(a) * w00[k] + texel4(a + 4) * w10[k] + texel4(c) * w01[k] + texel4(c + 4) * w11[k];
          out.set(k, Rgba{v[0], v[1], v[2], v[3]});
        }
        return;
      }
    }
    for (int32_t k = 0; k < n; ++k) {
      if (want && want[k] == 0) {
        out.set(k, Rgba{0.0f, 0.0f, 0.0f, 0.0f});
      } else if (bytes && inside[k] != 0) {
        const uint8_t* a = base + ptrdiff_t(j[k]) * stride + ptrdiff_t(i[k]) * 4;
        Texel4 v;
        if (inside[k] == 2) {
          // Weights 1, 0, 0, 0: byte texels are finite and not below zero,
          // so the weighted sum is the first texel exactly.
          v = texel4(a);
        } else {
          const uint8_t* c = a + stride;
          v = texel4(a) * w00[k] + texel4(a + 4) * w10[k] + texel4(c) * w01[k] + texel4(c + 4) * w11[k];
        }
        out.set(k, Rgba{v[0], v[1], v[2], v[3]});
      } else {
        out.set(k, samplePictureBilinear(pixels, pic, x[k], y[k]));
      }
    }
  }
};

struct RunLanes {
  alignas(32) float px[kRun], pu[kRun], pv[kRun], m[kRun], s[kRun];
  Lanes4 paper, piece, S;  // S: the old shot's sample, then the new shot's
  alignas(32) float qx[kRun], qy[kRun], u[kRun], v[kRun];  // ripple: the map's point, then the relief's
  alignas(32) float Rr[kRun], Ra[kRun];                    // the map's or the relief's red and alpha
  alignas(32) float tx[kRun], ty[kRun], w[kRun];
  alignas(32) int32_t xa[kRun], xb[kRun], ya[kRun], yb[kRun], relief[kRun], shows[kRun], want[kRun];
  Lanes4 read;  // a picture read's four channels
  PictureRun pictureRun;
};

// The end of edgeWipePixel (edgeWipeOverNew) for the run's n pixels from
// L's matte, shadow, piece and paper: the new shot's points and weights
// first, its reads where it shows, then the blend.
void overNewRun(const pk::EdgeWipeU& u, RunLanes& L, const float* to, const pk::ImgDesc& td, float py, float* o,
                int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    L.shows[i] = wipeNewShows(L.m[i], L.piece[i], L.paper[i], L.w[i]);
    imageBilinearPoint(td, L.px[i], py, L.xa[i], L.xb[i], L.ya[i], L.yb[i], L.tx[i], L.ty[i]);
  }
  int32_t any = 0;
  for (int32_t i = 0; i < n; ++i) any |= L.shows[i];
  if (any != 0)  // lanes where the new shot does not show leave theirs unread
    for (int32_t i = 0; i < n; ++i)
      if (L.shows[i] != 0) L.S.set(i, imageBilinearTaps(to, td, L.xa[i], L.xb[i], L.ya[i], L.yb[i], L.tx[i], L.ty[i]));
  for (int32_t i = 0; i < n; ++i, o += 4)
    store(o, wipeOverNewShot(u, L.s[i], L.piece[i], L.paper[i], L.shows[i] != 0, L.w[i], L.S[i]));
}

// overNewRun with the matte, shadow, piece and paper all zero, for the run's
// n pixels from x0.
void newShotRun(const pk::EdgeWipeU& u, RunLanes& L, const float* to, const pk::ImgDesc& td, float py, float* o,
                int32_t x0, int32_t n) {
  const Rgba none{0.0f, 0.0f, 0.0f, 0.0f};
  for (int32_t i = 0; i < n; ++i) {
    L.shows[i] = wipeNewShows(0.0f, none, none, L.w[i]);
    imageBilinearPoint(td, float(x0 + i) + 0.5f, py, L.xa[i], L.xb[i], L.ya[i], L.yb[i], L.tx[i], L.ty[i]);
  }
  for (int32_t i = 0; i < n; ++i)
    L.S.set(i, L.shows[i] != 0 ? imageBilinearTaps(to, td, L.xa[i], L.xb[i], L.ya[i], L.yb[i], L.tx[i], L.ty[i])
                               : none);
  for (int32_t i = 0; i < n; ++i, o += 4)
    store(o, wipeOverNewShot(u, 0.0f, none, none, L.shows[i] != 0, L.w[i], L.S[i]));
}

// edgeWipePixel over pixels x0 .. x1 - 1 of a run, one part at a time:
// each read of the run in turn (zero where the run's zero slots say so),
// with the points before and the arithmetic after it in loops across the run
// (everything inlined).
VELLORA_FLATTEN void coveredRun(const pk::EdgeWipeU& u, const pk::EdgeWipePics& pics, uint32_t zero,
                                const float* from, const pk::ImgDesc& fd, const float* to, const pk::ImgDesc& td,
                                float* o, int32_t x0, int32_t x1, float py, RunLanes& L) {
  const int32_t n = x1 - x0;
  const Rgba none{0.0f, 0.0f, 0.0f, 0.0f};
  for (int32_t i = 0; i < n; ++i) {
    L.px[i] = float(x0 + i) + 0.5f;
    wipeDeduvSpace(u, L.px[i], py, L.pu[i], L.pv[i]);
  }
  // A slot's reads over the run into L.read: zero for a zero slot.
  auto readSlot = [&](int32_t slot, const float* x, const float* y, const int32_t* want) {
    if ((zero >> slot & 1u) != 0) {
      for (int32_t i = 0; i < n; ++i) L.read.set(i, none);
    } else {
      L.pictureRun.read(pics.p[slot], u.pics[slot], x, y, want, n, L.read);
    }
  };

  // wipeMatte.
  if (u.matteMode == pk::kMattePicture) {
    readSlot(pk::kWipeMatte, L.pu, L.pv, nullptr);
    for (int32_t i = 0; i < n; ++i) {
      L.m[i] = L.read.r[i];
      L.s[i] = L.read.b[i];
    }
    if (pics.p[pk::kWipeShadow] != pics.p[pk::kWipeMatte]) {
      readSlot(pk::kWipeShadow, L.pu, L.pv, nullptr);
      for (int32_t i = 0; i < n; ++i) L.s[i] = L.read.b[i];
    }
  } else {
    for (int32_t i = 0; i < n; ++i) wipeMatte(u, pics, L.pu[i], L.pv[i], PlainSlotSampler(), L.m[i], L.s[i]);
  }
  int32_t anyPiece = 0;
  for (int32_t i = 0; i < n; ++i) anyPiece |= L.m[i] > 0.0f ? 1 : 0;

  // wipePaper: the pose, then the texture where there is paper.
  int32_t anyPaper = 0;
  if (u.deduvIsPicture != 0 && (zero >> pk::kWipeDeduv & 1u) == 0) {
    readSlot(pk::kWipeDeduv, L.pu, L.pv, nullptr);
    for (int32_t i = 0; i < n; ++i) {
      // wipeHasPaper, without its branches.
      const int32_t has = (L.read.r[i] > 0.0f) | (L.read.g[i] > 0.0f) | (L.read.b[i] > 0.0f) | (L.read.a[i] > 0.0f);
      L.relief[i] = has;
      anyPaper |= has;
    }
  }
  if (anyPaper != 0) {
    const pk::PicDesc& tp = u.pics[pk::kWipeTexture];
    L.paper = L.read;  // the pose, till the texture is on
    for (int32_t i = 0; i < n; ++i) {
      const bool inTexture = styleTexturePoint(tp, L.px[i], py, u.texCx, u.texCy, u.texSize, u.texHalfTurn,
                                               u.texFlipX, u.texFlipY, u.texMirrorEdges, L.qx[i], L.qy[i]);
      L.want[i] = L.relief[i] & int32_t(inTexture);
    }
    L.pictureRun.read(pics.p[pk::kWipeTexture], tp, L.qx, L.qy, L.want, n, L.read);
    for (int32_t i = 0; i < n; ++i) {
      const Rgba t = L.want[i] != 0 ? L.read[i] : Rgba{1.0f, 1.0f, 1.0f, 1.0f};
      L.paper.set(i, L.relief[i] != 0 ? wipePaperColour(u, t, L.paper[i]) : none);
    }
  } else {
    for (int32_t i = 0; i < n; ++i) L.paper.set(i, none);
  }
  if (!anyPiece) {
    for (int32_t i = 0; i < n; ++i) L.piece.set(i, none);
    return overNewRun(u, L, to, td, py, o, n);
  }

  // The torn piece: the old shot where the matte keeps it, moved by the ripple.
  for (int32_t i = 0; i < n; ++i) L.want[i] = L.m[i] > 0.0f ? 1 : 0;
  if (u.rippleOn != 0) {
    for (int32_t i = 0; i < n; ++i) wipeMapPoint(u, L.px[i], py, L.u[i], L.v[i]);
    L.pictureRun.read(pics.p[pk::kWipeMap], u.pics[pk::kWipeMap], L.u, L.v, L.want, n, L.read);
    for (int32_t i = 0; i < n; ++i) wipeRipple(u, L.read[i], L.px[i], py, L.qx[i], L.qy[i]);
  } else {
    for (int32_t i = 0; i < n; ++i) {
      L.qx[i] = L.px[i];
      L.qy[i] = py;
    }
  }
  const float sx0 = float(fd.x0) + 0.5f, sx1 = float(fd.x1) - 0.5f;
  const float sy0 = float(fd.y0) + 0.5f, sy1 = float(fd.y1) - 0.5f;
  for (int32_t i = 0; i < n; ++i) {
    imageBilinearPoint(fd, wipeClamp(L.qx[i], sx0, sx1), wipeClamp(L.qy[i], sy0, sy1), L.xa[i], L.xb[i], L.ya[i],
                       L.yb[i], L.tx[i], L.ty[i]);
    wipeDeduvSpace(u, L.qx[i], L.qy[i], L.u[i], L.v[i]);
  }
  const bool flap = u.hasFlap != 0 && u.tex2Blend != 0.0f;
  int32_t allPiece = 1;
  for (int32_t i = 0; i < n; ++i) allPiece &= L.want[i];
  if (allPiece != 0 && !flap) {
    // The old shot under every pixel of the run: its reads without tests.
    for (int32_t i = 0; i < n; ++i)
      L.S.set(i, imageBilinearTaps(from, fd, L.xa[i], L.xb[i], L.ya[i], L.yb[i], L.tx[i], L.ty[i]));
  }
  bool anyRelief = false;
  for (int32_t i = 0; i < n; ++i) {
    Rgba S = none;
    if (allPiece != 0 && !flap) {
      S = L.S[i];
    } else if (L.want[i] != 0) {
      S = imageBilinearTaps(from, fd, L.xa[i], L.xb[i], L.ya[i], L.yb[i], L.tx[i], L.ty[i]);
      if (flap) {
        const Rgba t2 = sampleStyleTexture(pics.p[pk::kWipeTexture2], u.pics[pk::kWipeTexture2], L.qx[i], L.qy[i],
                                           u.tex2Cx, u.tex2Cy, u.tex2Size, u.tex2HalfTurn, u.tex2FlipX, u.tex2FlipY,
                                           u.tex2MirrorEdges);
        wipeFlap(u, t2, S);
      }
    }
    L.S.set(i, S);
    const bool relief = L.want[i] != 0 && wipeReliefOn(u, S.a);
    L.relief[i] = relief ? 1 : 0;
    anyRelief |= relief;
  }
  if (anyRelief) {
    L.pictureRun.read(pics.p[pk::kWipeRelief], u.pics[pk::kWipeRelief], L.u, L.v, L.relief, n, L.read);
  }
  for (int32_t i = 0; i < n; ++i) {
    Rgba S = L.S[i];
    float a = S.a;
    if (L.relief[i] != 0) a = wipeRelief(u, L.read[i], S);
    L.piece.set(i, L.m[i] > 0.0f ? wipePiece(u, S, a, L.s[i], L.m[i]) : none);
  }
  overNewRun(u, L, to, td, py, o, n);
}

// What the row loop reads, for one band of rows.
struct EdgeWipeRows {
  const pk::EdgeWipeU* U;
  const pk::EdgeWipePics* P;
  const SlotBlocks* sampler;
  const float* from;
  const pk::ImgDesc* fromDesc;
  const float* to;
  const pk::ImgDesc* toDesc;
  const ImageWindow* out;
  int32_t x0, x1;
};

// Rows lo .. hi - 1 of the window.
VELLORA_ROW_CLONES VELLORA_FLATTEN void drawEdgeWipeRows(const EdgeWipeRows& job, int32_t lo, int32_t hi) {
  // Local copies: the output stores could otherwise alias them.
  const pk::EdgeWipeU u = *job.U;
  const pk::EdgeWipePics pics = *job.P;
  const pk::ImgDesc fd = *job.fromDesc, td = *job.toDesc;
  const SlotBlocks& sampler = *job.sampler;
  const float* from = job.from;
  const float* to = job.to;
  const ImageWindow& out = *job.out;
  const int32_t x0 = job.x0, x1 = job.x1;
  RunLanes lanes{};  // zero: lanes a run leaves unread hold finite values
  for (int32_t y = lo; y < hi; ++y) {
    float* row = out.pixels + ptrdiff_t(y - out.y0) * out.stride;
    const float py = float(y) + 0.5f;
    for (int32_t xa = x0; xa < x1; xa += kRun) {
      const int32_t xb = xa + kRun < x1 ? xa + kRun : x1;
      float* o = row + ptrdiff_t(xa - out.x0) * 4;
      const uint32_t zero = zeroSlotsOfRun(u, pics, sampler, xa, xb, y);
      if (uncovered(u, pics, zero)) {
        // edgeWipePixel with its matte, shadow, piece and paper all zero.
        newShotRun(u, lanes, to, td, py, o, xa, xb - xa);
      } else {
        coveredRun(u, pics, zero, from, fd, to, td, o, xa, xb, py, lanes);
      }
    }
  }
}

}  // namespace

void renderEdgeWipeCpu(const EdgeWipePlan& plan, const float* from, const pk::ImgDesc& fromDesc, const float* to,
                       const pk::ImgDesc& toDesc, const ImageWindow& out, const RenderRect& window,
                       WorkerPool& pool) {
  pk::EdgeWipeU U = plan.block;
  pk::EdgeWipePics P{};
  SlotBlocks sampler;
  std::shared_ptr<const NonZeroBlocks> held[pk::kWipeSlots];
  // A slot whose pixels do not back its descriptor reads one transparent texel.
  for (int i = 0; i < pk::kWipeSlots; ++i) {
    const PicturePtr& p = plan.pictures[size_t(i)];
    if (p && pixelsCover(*p)) {
      P.p[i] = p->pixels.data();
      U.pics[i] = p->desc();
      if (i == pk::kWipeDeduv || i == pk::kWipeMatte || i == pk::kWipeShadow) {
        held[i] = blocksFor(p);
        sampler.blocks[i] = held[i].get();
      }
    } else {
      P.p[i] = kDummyPixel;
      U.pics[i] = pk::PicDesc{1, 1, 4, 0};
    }
  }
  const int32_t x0 = window.x0 > out.x0 ? window.x0 : out.x0;
  const int32_t x1 = window.x1 < out.x1 ? window.x1 : out.x1;
  const int32_t y0 = window.y0 > out.y0 ? window.y0 : out.y0;
  const int32_t y1 = window.y1 < out.y1 ? window.y1 : out.y1;
  if (x0 >= x1 || y0 >= y1 || fromDesc.x0 >= fromDesc.x1 || fromDesc.y0 >= fromDesc.y1 || toDesc.x0 >= toDesc.x1 ||
      toDesc.y0 >= toDesc.y1)
    return;
  const EdgeWipeRows job{&U, &P, &sampler, from, &fromDesc, to, &toDesc, &out, x0, x1};
  pool.parallelFor(y0, y1, [&](int32_t lo, int32_t hi) { drawEdgeWipeRows(job, lo, hi); });
}

}  // namespace deduv
