// The CPU path of the tearing transitions: edgeWipePixel over the window's
// rows on the worker pool. Paper poses and mattes are mostly large areas of
// one texel value; a coarse table of such blocks lets the CPU answer those
// samples without reading texels, with exactly the floats the full sample
// gives (the GPU kernel, which reads every sample, checks that in the tests).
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

// Blocks of 8 x 8 texels whose texels are all the same RGBA bytes, and for
// each channel a summed table of the blocks holding a texel not zero in it,
// so whether a rectangle of texels is all zero is four reads.
struct UniformBlocks {
  static constexpr int kShift = 3;
  int32_t blocksX = 0, blocksY = 0;
  std::vector<uint8_t> uniform;
  std::vector<uint32_t> value;  // the block's texel, bytes in memory order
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

std::shared_ptr<const UniformBlocks> makeBlocks(const Picture& p) {
  auto b = std::make_shared<UniformBlocks>();
  b->blocksX = (p.width + 7) >> UniformBlocks::kShift;
  b->blocksY = (p.height + 7) >> UniformBlocks::kShift;
  b->uniform.assign(size_t(b->blocksX) * b->blocksY, 1);
  b->value.assign(b->uniform.size(), 0);
  std::vector<uint8_t> seen(b->uniform.size(), 0);
  std::vector<uint8_t> hasNonZero(b->uniform.size(), 0);  // bit n: a texel with channel n not zero
  for (int32_t y = 0; y < p.height; ++y) {
    const uint8_t* row = p.pixels.data() + size_t(y) * p.stride;
    const size_t rowBlock = size_t(y >> UniformBlocks::kShift) * b->blocksX;
    for (int32_t x = 0; x < p.width; ++x) {
      uint32_t t;
      std::memcpy(&t, row + 4 * x, 4);
      const size_t at = rowBlock + (x >> UniformBlocks::kShift);
      if (!seen[at]) {
        seen[at] = 1;
        b->value[at] = t;
      } else if (b->value[at] != t) {
        b->uniform[at] = 0;
      }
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
  std::shared_ptr<const UniformBlocks> blocks;
};

std::mutex g_blocksMutex;
std::map<const Picture*, CachedBlocks>& blockCache() {
  static std::map<const Picture*, CachedBlocks> cache;
  return cache;
}

// The picture's table, made on its first frame; tables of pictures that are
// gone are dropped on the way.
std::shared_ptr<const UniformBlocks> blocksFor(const PicturePtr& picture) {
  std::lock_guard<std::mutex> lock(g_blocksMutex);
  auto& cache = blockCache();
  for (auto it = cache.begin(); it != cache.end();) it = it->second.picture.expired() ? cache.erase(it) : ++it;
  auto it = cache.find(picture.get());
  if (it != cache.end() && it->second.picture.lock() == picture) return it->second.blocks;
  auto blocks = makeBlocks(*picture);
  cache[picture.get()] = CachedBlocks{picture, blocks};
  return blocks;
}

struct BlockSampler {
  const UniformBlocks* blocks[pk::kWipeSlots] = {};

  Rgba operator()(int32_t slot, const void* pixels, const pk::PicDesc& pic, float x, float y) const {
    const UniformBlocks* b = blocks[slot];
    if (b) {
      // The first steps of samplePictureBilinear, then its inside branch
      // with four equal texels.
      const float w = float(pic.width), h = float(pic.height);
      if (x >= -1.0f && y >= -1.0f && x <= w + 1.0f && y <= h + 1.0f) {
        const float fx = x - 0.5f, fy = y - 0.5f;
        const float fi = floorf(fx), fj = floorf(fy);
        const int32_t i = int32_t(fi), j = int32_t(fj);
        if (i >= 0 && j >= 0 && i + 1 < pic.width && j + 1 < pic.height) {
          const int32_t bx = i >> UniformBlocks::kShift, by = j >> UniformBlocks::kShift;
          const size_t at = size_t(by) * b->blocksX + bx;
          if (bx == ((i + 1) >> UniformBlocks::kShift) && by == ((j + 1) >> UniformBlocks::kShift) && b->uniform[at]) {
            const float tx = fx - fi, ty = fy - fj;
            const float w00 = (1.0f - tx) * (1.0f - ty), w10 = tx * (1.0f - ty);
            const float w01 = (1.0f - tx) * ty, w11 = tx * ty;
            // The texel's four channels as one vector: value * kByteStep, then
            // the four weighted taps summed in the sampler's order.
            const Texel4 v = texel4(reinterpret_cast<const uint8_t*>(&b->value[at]));
            const Texel4 c = v * w00 + v * w10 + v * w01 + v * w11;
            return Rgba{c[0], c[1], c[2], c[3]};
          }
        }
      }
    }
    return samplePictureBilinear(pixels, pic, x, y);
  }
};

// Pixels per run of a row that is tested as a whole.
constexpr int32_t kRun = 32;

// The slots among matte, shadow and paper whose samples for pixels
// x0 .. x1 - 1 of row y are all zero in the channels edgeWipePixel reads (bit
// n: slot n): the texels every bilinear read of the run can touch (the
// reference-space points are monotonic along the row) are all zero there.
uint32_t zeroSlotsOfRun(const pk::EdgeWipeU& U, const pk::EdgeWipePics& P, const BlockSampler& sampler, int32_t x0,
                        int32_t x1, int32_t y) {
  float ua, ub, v, unused;
  wipeDeduvSpace(U, float(x0) + 0.5f, float(y) + 0.5f, ua, v);
  wipeDeduvSpace(U, float(x1 - 1) + 0.5f, float(y) + 0.5f, ub, unused);
  if (!(std::fabs(ua) < 1e8f && std::fabs(ub) < 1e8f && std::fabs(v) < 1e8f)) return 0;  // NaN too
  const float lo = ua < ub ? ua : ub, hi = ua < ub ? ub : ua;
  const int32_t i0 = int32_t(std::floor(lo - 0.5f)), i1 = int32_t(std::floor(hi - 0.5f)) + 1;
  const int32_t j0 = int32_t(std::floor(v - 0.5f)), j1 = j0 + 1;
  auto zero = [&](int32_t slot, uint32_t mask) {
    const UniformBlocks* b = sampler.blocks[slot];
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

// The block sampler with the run's zero slots answered at once: their reads
// give zero in every channel edgeWipePixel uses.
struct RunSampler {
  const BlockSampler* blocks;
  uint32_t zeroSlots;

  Rgba operator()(int32_t slot, const void* pixels, const pk::PicDesc& pic, float x, float y) const {
    if ((zeroSlots >> slot & 1u) != 0) return Rgba{0.0f, 0.0f, 0.0f, 0.0f};
    return (*blocks)(slot, pixels, pic, x, y);
  }
};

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

struct RunLanes {
  alignas(32) float px[kRun], pu[kRun], pv[kRun], m[kRun], s[kRun];
  Lanes4 paper, piece, S;  // S: the old shot's sample, then the new shot's
  alignas(32) float qx[kRun], qy[kRun], u[kRun], v[kRun];  // ripple: the map's point, then the relief's
  alignas(32) float Rr[kRun], Ra[kRun];                    // the map's or the relief's red and alpha
  alignas(32) float tx[kRun], ty[kRun], w[kRun];
  alignas(32) int32_t xa[kRun], xb[kRun], ya[kRun], yb[kRun], relief[kRun], shows[kRun];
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
  for (int32_t i = 0; i < n; ++i)
    L.S.set(i,
            L.shows[i] != 0 ? imageBilinearTaps(to, td, L.xa[i], L.xb[i], L.ya[i], L.yb[i], L.tx[i], L.ty[i])
                       : Rgba{0.0f, 0.0f, 0.0f, 0.0f});
  for (int32_t i = 0; i < n; ++i, o += 4)
    store(o, wipeOverNewShot(u, L.s[i], L.piece[i], L.paper[i], L.shows[i] != 0, L.w[i], L.S[i]));
}

// edgeWipePixel over pixels x0 .. x1 - 1 of a run: each read of the run in
// turn, with the points before and the arithmetic after it in loops across
// the run (everything inlined, the samplers too, which the compiler would
// otherwise call once per read).
VELLORA_FLATTEN void coveredRun(const pk::EdgeWipeU& u, const pk::EdgeWipePics& pics, const RunSampler& run,
                                const float* from, const pk::ImgDesc& fd, const float* to, const pk::ImgDesc& td,
                                float* o, int32_t x0, int32_t x1, float py, RunLanes& L) {
  const int32_t n = x1 - x0;
  for (int32_t i = 0; i < n; ++i) {
    L.px[i] = float(x0 + i) + 0.5f;
    wipeDeduvSpace(u, L.px[i], py, L.pu[i], L.pv[i]);
  }
  bool anyPiece = false;
  for (int32_t i = 0; i < n; ++i) {
    wipeMatte(u, pics, L.pu[i], L.pv[i], run, L.m[i], L.s[i]);
    anyPiece |= L.m[i] > 0.0f;
  }
  for (int32_t i = 0; i < n; ++i) L.paper.set(i, wipePaper(u, pics, L.px[i], py, L.pu[i], L.pv[i], run));
  if (!anyPiece) {
    for (int32_t i = 0; i < n; ++i) L.piece.set(i, Rgba{0.0f, 0.0f, 0.0f, 0.0f});
    return overNewRun(u, L, to, td, py, o, n);
  }

  // The torn piece: the old shot where the matte keeps it, moved by the ripple.
  const bool ripple = u.rippleOn != 0;
  if (ripple) {
    for (int32_t i = 0; i < n; ++i) wipeMapPoint(u, L.px[i], py, L.u[i], L.v[i]);
    const pk::PicDesc& md = u.pics[pk::kWipeMap];
    for (int32_t i = 0; i < n; ++i) {
      Rgba M{0.0f, 0.0f, 0.0f, 0.0f};
      if (L.m[i] > 0.0f) M = samplePictureBilinear(pics.p[pk::kWipeMap], md, L.u[i], L.v[i]);
      L.Rr[i] = M.r;
      L.Ra[i] = M.a;
    }
  }
  const float sx0 = float(fd.x0) + 0.5f, sx1 = float(fd.x1) - 0.5f;
  const float sy0 = float(fd.y0) + 0.5f, sy1 = float(fd.y1) - 0.5f;
  if (ripple) {
    for (int32_t i = 0; i < n; ++i)
      wipeRipple(u, Rgba{L.Rr[i], 0.0f, 0.0f, L.Ra[i]}, L.px[i], py, L.qx[i], L.qy[i]);
  } else {
    for (int32_t i = 0; i < n; ++i) {
      L.qx[i] = L.px[i];
      L.qy[i] = py;
    }
  }
  for (int32_t i = 0; i < n; ++i) {
    imageBilinearPoint(fd, wipeClamp(L.qx[i], sx0, sx1), wipeClamp(L.qy[i], sy0, sy1), L.xa[i], L.xb[i], L.ya[i],
                       L.yb[i], L.tx[i], L.ty[i]);
    wipeDeduvSpace(u, L.qx[i], L.qy[i], L.u[i], L.v[i]);
  }
  const bool flap = u.hasFlap != 0 && u.tex2Blend != 0.0f;
  for (int32_t i = 0; i < n; ++i) {
    Rgba S{0.0f, 0.0f, 0.0f, 0.0f}, R{0.0f, 0.0f, 0.0f, 0.0f};
    bool relief = false;
    if (L.m[i] > 0.0f) {
      S = imageBilinearTaps(from, fd, L.xa[i], L.xb[i], L.ya[i], L.yb[i], L.tx[i], L.ty[i]);
      if (flap) {
        const Rgba t2 = sampleStyleTexture(pics.p[pk::kWipeTexture2], u.pics[pk::kWipeTexture2], L.qx[i], L.qy[i],
                                           u.tex2Cx, u.tex2Cy, u.tex2Size, u.tex2HalfTurn, u.tex2FlipX, u.tex2FlipY,
                                           u.tex2MirrorEdges);
        wipeFlap(u, t2, S);
      }
      relief = wipeReliefOn(u, S.a);
      if (relief) R = run(pk::kWipeRelief, pics.p[pk::kWipeRelief], u.pics[pk::kWipeRelief], L.u[i], L.v[i]);
    }
    L.S.set(i, S);
    L.Rr[i] = R.r;
    L.Ra[i] = R.a;
    L.relief[i] = relief ? 1 : 0;
  }
  for (int32_t i = 0; i < n; ++i) {
    Rgba S = L.S[i];
    float a = S.a;
    if (L.relief[i] != 0) a = wipeRelief(u, Rgba{L.Rr[i], 0.0f, 0.0f, L.Ra[i]}, S);
    L.piece.set(i, L.m[i] > 0.0f ? wipePiece(u, S, a, L.s[i], L.m[i]) : Rgba{0.0f, 0.0f, 0.0f, 0.0f});
  }
  overNewRun(u, L, to, td, py, o, n);
}

// What the row loop reads, for one band of rows.
struct EdgeWipeRows {
  const pk::EdgeWipeU* U;
  const pk::EdgeWipePics* P;
  const BlockSampler* sampler;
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
  const BlockSampler& sampler = *job.sampler;
  const float* from = job.from;
  const float* to = job.to;
  const ImageWindow& out = *job.out;
  const int32_t x0 = job.x0, x1 = job.x1;
  RunLanes lanes;
  for (int32_t y = lo; y < hi; ++y) {
    float* row = out.pixels + ptrdiff_t(y - out.y0) * out.stride;
    const float py = float(y) + 0.5f;
    for (int32_t xa = x0; xa < x1; xa += kRun) {
      const int32_t xb = xa + kRun < x1 ? xa + kRun : x1;
      float* o = row + ptrdiff_t(xa - out.x0) * 4;
      const uint32_t zero = zeroSlotsOfRun(u, pics, sampler, xa, xb, y);
      if (uncovered(u, pics, zero)) {
        // edgeWipePixel with its matte, shadow, piece and paper all zero.
        const int32_t n = xb - xa;
        for (int32_t i = 0; i < n; ++i) {
          lanes.px[i] = float(xa + i) + 0.5f;
          lanes.m[i] = lanes.s[i] = 0.0f;
          lanes.piece.set(i, Rgba{0.0f, 0.0f, 0.0f, 0.0f});
          lanes.paper.set(i, Rgba{0.0f, 0.0f, 0.0f, 0.0f});
        }
        overNewRun(u, lanes, to, td, py, o, n);
      } else {
        coveredRun(u, pics, RunSampler{&sampler, zero}, from, fd, to, td, o, xa, xb, py, lanes);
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
  BlockSampler sampler;
  std::shared_ptr<const UniformBlocks> held[pk::kWipeSlots];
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
