// The CPU scene pass's row loops, one stage at a time over runs of a row:
// frames that are the sheet alone, the sheet under pieces, and pieces over
// nothing. Each stage is the shared per-pixel stage function, so the pixels
// are the ones the kernels and sceneFramePixel make. Built once for each
// instruction set (sheet_rows_base.cpp, _avx2.cpp, _avx512.cpp; see
// deduv/isa_copies.h); not a header of its own.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "deduv/edge_run.h"
#include "deduv/frame_run.h"
#include "deduv/isa_copies.h"
#include "deduv/row_copy.h"
#include "deduv/scene_pixel.h"
#include "deduv/shape_floor.h"
#include "deduv/shading.h"
#include "deduv/sheet_cache.h"
#include "deduv/picture_run.h"
#include "deduv/tile_run.h"
#include "colour_planes.h"
#include "piece_run_lanes.h"
#include "scene_rows.h"
#include "scratch_shelf.h"

#if VELLORA_ISA_BUILT
// Outside the copy's instruction set: the scene pixel's templates (built for
// the baseline) call these, and inline them wherever the copy inlines those.
namespace deduv::rows::VELLORA_ISA_NS {

// The pieces a run looks at, with what each piece of the frame reads and
// its tile footprints at the view's pixel size worked out once per band.
struct ReadyRunPieces {
  const int32_t* ids;
  int32_t n;
  const PieceSources* sources;  // one for each piece of the frame
  int32_t size() const { return n; }
  int32_t operator[](int32_t k) const { return ids[k]; }
};

VELLORA_INLINE const PieceSources& listedSources(const ReadyRunPieces& list, int32_t i, const pk::PieceU&,
                                                 const Tables&, const void* const*, const uint8_t*,
                                                 const pk::TileDesc*) {
  return list.sources[i];
}

}  // namespace deduv::rows::VELLORA_ISA_NS

VELLORA_ISA_BEGIN
namespace deduv::rows::VELLORA_ISA_NS {


namespace {

// The stage lambdas below go into the row loop itself, so they are built for
// its instruction set and their loops can vectorise.

// Pixels (r[i], g[i], b[i], a[i]) into n interleaved RGBA pixels at o, and
// at m when it is not null; alpha 1 when a is null. With stream, aligned
// rows of o and m get streaming stores.
VELLORA_INLINE void storeRun(float* o, float* m, const float* r, const float* g, const float* b, const float* a,
                             int32_t n, bool stream) {
  int32_t i = 0;
#if defined(__SSE2__)
  // The mirror too: at 3840x2160 its ordinary stores' line reads cost more
  // than the draw's arithmetic hides.
  const bool streamO = stream && (reinterpret_cast<uintptr_t>(o) & 15) == 0;
  const bool streamM = stream && (reinterpret_cast<uintptr_t>(m) & 15) == 0;
  const auto put = [](float* p, __m128 v, bool s) VELLORA_LAMBDA_INLINE {
    if (s)
      _mm_stream_ps(p, v);
    else
      _mm_storeu_ps(p, v);
  };
  const __m128 one = _mm_set1_ps(1.0f);
  for (; i + 4 <= n; i += 4) {
    __m128 c0 = _mm_loadu_ps(r + i), c1 = _mm_loadu_ps(g + i), c2 = _mm_loadu_ps(b + i);
    __m128 c3 = a ? _mm_loadu_ps(a + i) : one;
    _MM_TRANSPOSE4_PS(c0, c1, c2, c3);
    put(o + 4 * i, c0, streamO);
    put(o + 4 * i + 4, c1, streamO);
    put(o + 4 * i + 8, c2, streamO);
    put(o + 4 * i + 12, c3, streamO);
    if (m) {
      put(m + 4 * i, c0, streamM);
      put(m + 4 * i + 4, c1, streamM);
      put(m + 4 * i + 8, c2, streamM);
      put(m + 4 * i + 12, c3, streamM);
    }
  }
#else
  (void)stream;
#endif
  for (; i < n; ++i) {
    const float px[4] = {r[i], g[i], b[i], a ? a[i] : 1.0f};
    std::memcpy(o + 4 * i, px, sizeof px);
    if (m) std::memcpy(m + 4 * i, px, sizeof px);
  }
}

// n transparent black pixels (+0 in every channel) at o, and at m when it
// is not null: storeRun of zero planes without their transposes.
VELLORA_INLINE void storeClearRun(float* o, float* m, int32_t n, bool stream) {
  int32_t i = 0;
#if defined(__SSE2__)
  const bool streamO = stream && (reinterpret_cast<uintptr_t>(o) & 15) == 0;
  const bool streamM = stream && (reinterpret_cast<uintptr_t>(m) & 15) == 0;
  const __m128 zero = _mm_setzero_ps();
  for (; i < n; ++i) {
    if (streamO)
      _mm_stream_ps(o + 4 * i, zero);
    else
      _mm_storeu_ps(o + 4 * i, zero);
    if (!m) continue;
    if (streamM)
      _mm_stream_ps(m + 4 * i, zero);
    else
      _mm_storeu_ps(m + 4 * i, zero);
  }
#else
  (void)stream;
#endif
  for (; i < n; ++i) {
    std::memset(o + 4 * i, 0, 4 * sizeof(float));
    if (m) std::memset(m + 4 * i, 0, 4 * sizeof(float));
  }
}

// Two neighbouring texel words from one load, each as a four-byte memcpy
// of its own would give it.
VELLORA_INLINE void splitPair(const uint8_t* p, uint32_t& first, uint32_t& second) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  if constexpr (std::endian::native == std::endian::little) {
    first = uint32_t(w);
    second = uint32_t(w >> 32);
  } else {
    first = uint32_t(w >> 32);
    second = uint32_t(w);
  }
}

// Channel k of a texel word as texel4 reads it (value * kByteStep).
VELLORA_INLINE float channel(uint32_t word, int k) { return float(int32_t((word >> (8 * k)) & 255u)) * kByteStep; }

// Whether every lattice index of a run lies within a size of its picture,
// so wrapping it needs no division.
VELLORA_INLINE bool latticeNear(const int32_t* col, const int32_t* row, int32_t n, int32_t width, int32_t height) {
  int32_t near = 1;
  for (int32_t i = 0; i < n; ++i)
    near &= int32_t(col[i] >= -width) & int32_t(col[i] < 2 * width) & int32_t(row[i] >= -height) &
            int32_t(row[i] < 2 * height);
  return near != 0;
}

// A run's bilinear reads, split in three loops: where each lands (vectorises),
// the taps (scattered loads, one pixel at a time), the blends (vectorise
// across pixels). Each pixel gets the floats the one-pixel samplers give.
struct RunTaps {
  alignas(64) float tx[kRun], ty[kRun];
  alignas(64) int32_t col[kRun], row[kRun];
  alignas(64) int32_t at[4][kRun];  // element offsets of the four taps
  alignas(64) uint32_t a[kRun], b[kRun], c[kRun], d[kRun];

  VELLORA_INLINE void land(const float* u, const float* v, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
      float fi, fj;
      bilinearPoint(u[i], v[i], fi, fj, tx[i], ty[i]);
      col[i] = truncInt(fi);
      row[i] = truncInt(fj);
    }
  }

  // The taps' offsets in a width x height picture of rows stride elements
  // apart, texels pixel elements wide, as wrapPair wraps them. Where every
  // index of the run lies within a size of the picture (nearly always) the
  // wrap needs no division and the loop vectorises. The offsets fit in 32
  // bits: the caller checks the picture's size.
  VELLORA_INLINE void offsets(int32_t width, int32_t height, int32_t stride, int32_t pixel, int32_t n) {
    if (latticeNear(col, row, n, width, height)) {
      for (int32_t i = 0; i < n; ++i) {
        const int32_t c0 = wrapLatticeNear(col[i], width), r0 = wrapLatticeNear(row[i], height);
        const int32_t c1 = c0 + 1 == width ? 0 : c0 + 1, r1 = r0 + 1 == height ? 0 : r0 + 1;
        at[0][i] = r0 * stride + c0 * pixel;
        at[1][i] = r0 * stride + c1 * pixel;
        at[2][i] = r1 * stride + c0 * pixel;
        at[3][i] = r1 * stride + c1 * pixel;
      }
      return;
    }
    for (int32_t i = 0; i < n; ++i) {
      ptrdiff_t o[4];
      wrappedTaps(i, width, height, stride, pixel, o);
      for (int k = 0; k < 4; ++k) at[k][i] = int32_t(o[k]);
    }
  }

  // Pixel i's four tap offsets through wrapPair, in full width.
  VELLORA_INLINE void wrappedTaps(int32_t i, int32_t width, int32_t height, ptrdiff_t stride, ptrdiff_t pixel,
                                  ptrdiff_t o[4]) const {
    int32_t c0, c1, r0, r1;
    wrapPair(col[i], width, c0, c1);
    wrapPair(row[i], height, r0, r1);
    o[0] = r0 * stride + c0 * pixel;
    o[1] = r0 * stride + c1 * pixel;
    o[2] = r1 * stride + c0 * pixel;
    o[3] = r1 * stride + c1 * pixel;
  }

  // The four taps of each of n reads at (u[i], v[i]) of a one-byte picture
  // (rows width bytes apart) into a, b, c, d.
  VELLORA_INLINE void readBytes(const uint8_t* p, int32_t width, int32_t height, const float* u, const float* v,
                                int32_t n) {
    land(u, v, n);
    gather(width, height, width, 1, n,
           [&](int32_t i, ptrdiff_t o0, ptrdiff_t o1, ptrdiff_t o2, ptrdiff_t o3) VELLORA_LAMBDA_INLINE {
             a[i] = p[o0];
             b[i] = p[o1];
             c[i] = p[o2];
             d[i] = p[o3];
           },
           [&](int32_t i, ptrdiff_t o0, ptrdiff_t o2) VELLORA_LAMBDA_INLINE {
             a[i] = p[o0];
             b[i] = p[o0 + 1];
             c[i] = p[o2];
             d[i] = p[o2 + 1];
           });
  }

  // Byte k of the gathered taps as picture values, blended: what the
  // one-pixel sampler gives for that channel.
  VELLORA_INLINE void blendBytes(int k, int32_t n, float* out) const {
    for (int32_t i = 0; i < n; ++i)
      out[i] = bilinearBlend(channel(a[i], k), channel(b[i], k), channel(c[i], k), channel(d[i], k), tx[i], ty[i]);
  }

  // load(i, o0, o1, o2, o3) for every landed pixel i with its taps' offsets:
  // 32-bit and vectorised when the picture's offsets fit, else in full width.
  // Where no tap of the run wraps to the row's start (nearly always), each
  // row's two taps are neighbours and pair(i, o0, o2) reads them in one load.
  template <class Load, class Pair>
  VELLORA_INLINE void gather(int32_t width, int32_t height, int32_t stride, int32_t pixel, int32_t n,
                             const Load& load, const Pair& pair) {
    const bool fit = width > 0 && height > 0 && stride >= 0 && width < (1 << 29) && height < (1 << 29) &&
                     int64_t(height) * stride + int64_t(width) * pixel < (int64_t(1) << 31);
    if (fit) {
      offsets(width, height, stride, pixel, n);
      int32_t next = 1;
      for (int32_t i = 0; i < n; ++i) next &= int32_t(at[1][i] - at[0][i] == pixel);
      if (next != 0) {
        for (int32_t i = 0; i < n; ++i) pair(i, at[0][i], at[2][i]);
        return;
      }
      for (int32_t i = 0; i < n; ++i) load(i, at[0][i], at[1][i], at[2][i], at[3][i]);
      return;
    }
    for (int32_t i = 0; i < n; ++i) {
      ptrdiff_t o[4];
      wrappedTaps(i, width, height, stride, pixel, o);
      load(i, o[0], o[1], o[2], o[3]);
    }
  }
};

// Wrapped bilinear reads of picture d at (u[i], v[i]): red, green and blue
// into r, g, b (g and b may be null when only red is used).
VELLORA_INLINE void readRunRgb(RunTaps& t, const void* pixels, const pk::PicDesc& d, const float* u, const float* v,
                               int32_t n, float* r, float* g, float* b) {
  if (d.isFloat != 0) {
    for (int32_t i = 0; i < n; ++i) {
      const Rgba s = sampleTileRgbaWrap(pixels, d, u[i], v[i]);
      r[i] = s.r;
      if (g) g[i] = s.g;
      if (b) b[i] = s.b;
    }
    return;
  }
  t.land(u, v, n);
  const uint8_t* p = static_cast<const uint8_t*>(pixels);
  t.gather(d.width, d.height, d.stride, 4, n,
           [&](int32_t i, ptrdiff_t a, ptrdiff_t b, ptrdiff_t c, ptrdiff_t e) VELLORA_LAMBDA_INLINE {
             std::memcpy(&t.a[i], p + a, 4);
             std::memcpy(&t.b[i], p + b, 4);
             std::memcpy(&t.c[i], p + c, 4);
             std::memcpy(&t.d[i], p + e, 4);
           },
           [&](int32_t i, ptrdiff_t a, ptrdiff_t c) VELLORA_LAMBDA_INLINE {
             splitPair(p + a, t.a[i], t.b[i]);
             splitPair(p + c, t.c[i], t.d[i]);
           });
  t.blendBytes(0, n, r);
  if (g) t.blendBytes(1, n, g);
  if (b) t.blendBytes(2, n, b);
}

// readRunRgb's red alone, from the red channel kept one byte a texel
// (rows width bytes apart): the same taps and the same floats.
VELLORA_INLINE void readRunRed(RunTaps& t, const uint8_t* red, int32_t width, int32_t height, const float* u,
                               const float* v, int32_t n, float* r) {
  t.readBytes(red, width, height, u, v, n);
  t.blendBytes(0, n, r);
}

// Wrapped bilinear reads of a one-byte tile at (u[i], v[i]) into level (0..1).
VELLORA_INLINE void readRunTile(RunTaps& t, const uint8_t* texels, const pk::TileDesc& tile, const float* u,
                                const float* v, int32_t n, float* level) {
  t.readBytes(texels + tile.offset, tile.width, tile.height, u, v, n);
  for (int32_t i = 0; i < n; ++i)
    level[i] = tileLevel(float(int32_t(t.a[i])), float(int32_t(t.b[i])), float(int32_t(t.c[i])),
                         float(int32_t(t.d[i])), t.tx[i], t.ty[i]);
}

// out[i] = fine(i) over the blocks of kBlock pixels where shows(i) holds for
// some i, 0 over the others; fine(i) everywhere without skip.
template <class Shows, class Fine>
VELLORA_INLINE void fineWhereShown(int32_t n, bool skip, const Shows& shows, const Fine& fine, float* out) {
  constexpr int32_t kBlock = 16;
  for (int32_t j0 = 0; j0 < n; j0 += kBlock) {
    const int32_t j1 = std::min(n, j0 + kBlock);
    int32_t any = skip ? 0 : 1;
    for (int32_t i = j0; i < j1; ++i) any |= int32_t(shows(i));
    if (any != 0)
      for (int32_t i = j0; i < j1; ++i) out[i] = fine(i);
    else
      for (int32_t i = j0; i < j1; ++i) out[i] = 0.0f;
  }
}

}  // namespace

namespace {

// Run n of row y's sheet colour from or into kept planes.
VELLORA_INLINE void keptRun(const SheetPlanes& kept, int32_t x0, int32_t y, int32_t n, float* R, float* G, float* B) {
  const size_t at = kept.at(x0, y), w = size_t(kept.rect.x1 - kept.rect.x0);
  const float* p = kept.values.get() + at;
  std::memcpy(R, p, sizeof(float) * size_t(n));
  std::memcpy(G, p + w, sizeof(float) * size_t(n));
  std::memcpy(B, p + 2 * w, sizeof(float) * size_t(n));
}
VELLORA_INLINE void keepRun(SheetPlanes& kept, int32_t x0, int32_t y, int32_t n, const float* R, const float* G,
                            const float* B) {
  const size_t at = kept.at(x0, y), w = size_t(kept.rect.x1 - kept.rect.x0);
  float* p = kept.values.get() + at;
  std::memcpy(p, R, sizeof(float) * size_t(n));
  std::memcpy(p + w, G, sizeof(float) * size_t(n));
  std::memcpy(p + 2 * w, B, sizeof(float) * size_t(n));
}

// sheetRuns with the sheet's colour copied from an earlier frame's.
template <class Finish>
VELLORA_INLINE void keptSheetRuns(const SceneRows& job, const SheetPlanes& kept, int32_t lo, int32_t hi,
                                  const Finish& finish) {
  const RenderRect rect = job.rect;
  alignas(64) float R[kRun], G[kRun], B[kRun], A[kRun];
  for (int32_t y = lo; y < hi; ++y)
    for (int32_t x0 = rect.x0; x0 < rect.x1; x0 += kRun) {
      const int32_t n = std::min(kRun, rect.x1 - x0);
      keptRun(kept, x0, y, n, R, G, B);
      finish(x0, y, n, R, G, B, A);
    }
  if (job.stream) streamFence();
}

// shadeDeduv for the runs of rows [lo, hi), one stage at a time over a run
// of pixels: the same stage functions in the same order, so the same floats.
// Which stages run is decided once per run instead of once per pixel, and
// the arithmetic stages vectorise across the run's pixels. finish(x0, y, n,
// R, G, B, A) gets each run's sheet colour (alpha 1) with A to fill.
template <class Finish>
VELLORA_INLINE void sheetRuns(const SceneRows& job, int32_t lo, int32_t hi, const Finish& finish) {
  if (job.sheetRead) return keptSheetRuns(job, *job.sheetRead, lo, hi, finish);
  const pk::SceneU sc = *job.scene;
  const pk::BackgroundU bg = *job.background;
  const Tables& tables = *job.tables;
  const void* const* slots = job.slots;
  const uint8_t* tiles = job.tiles;
  const RenderRect rect = job.rect;
  const float W = sc.width, H = sc.height;
  const SceneView view{sc.viewX, sc.viewY, sc.viewCos, sc.viewSin, sc.viewScale};

  // The pictures and tiles shadeScenePixel hands to shadeDeduv.
  const int32_t t = slotIndex(bg.textureSlot - 1), ov = slotIndex(bg.overlaySlot - 1);
  const int32_t wear[4] = {slotIndex(bg.wearSlots[0] - 1), slotIndex(bg.wearSlots[1] - 1),
                           slotIndex(bg.wearSlots[2] - 1), slotIndex(bg.wearSlots[3] - 1)};
  const pk::TileDesc deduvTile = job.tileDescs[tileIndex(bg.deduvTile)];
  const pk::TileDesc crinkleTile = job.tileDescs[tileIndex(bg.crinkleTile)];
  const pk::PicDesc textureDesc = tables.pics[t], overlayDesc = tables.pics[ov];
  const pk::PicDesc wearDescs[4] = {tables.pics[wear[0]], tables.pics[wear[1]], tables.pics[wear[2]],
                                    tables.pics[wear[3]]};
  const bool tiled = sheetTiled(bg), crinkled = sheetCrinkled(bg), mottled = sheetMottled(bg);
  const bool ruled = sheetRuled(bg), margined = sheetMargined(bg), imperfect = sheetImperfect(bg);
  const bool worn[3] = {sheetWorn(bg, 0), sheetWorn(bg, 1), sheetWorn(bg, 2)};
  const bool overlaid = sheetOverlaid(bg), photoMottled = sheetPhotoMottled(bg);
  const bool sheetVignette_ = sheetVignetted(bg);

  alignas(64) float qx[kRun], qy[kRun], X[kRun], Y[kRun], Xc[kRun], Yc[kRun];
  alignas(64) float b[kRun], R[kRun], G[kRun], B[kRun], A[kRun];
  // A texture stage's read points and what it read.
  alignas(64) float u[kRun], v[kRun], sr[kRun], sg[kRun], sb[kRun];
  RunTaps taps;
  // The imperfections' point and noises; a noise that is off stays 0.
  alignas(64) float hx[kRun], hy[kRun], blot[kRun] = {}, scratch[kRun] = {}, dust[kRun] = {};
  const bool stained = bg.stains > 0.0f, scratched = bg.scratches > 0.0f, dusty = bg.dust > 0.0f;
  // 0 times an infinite amount is not 0: skip only for finite amounts.
  const bool scratchSkips = std::isfinite(bg.scratches), dustSkips = std::isfinite(bg.dust);
  alignas(64) float coarse[kRun], accent[kRun] = {};
  const bool accented = sheetStainAccented(bg);
  for (int32_t y = lo; y < hi; ++y) {
    const float py = float(y) + 0.5f;
    const float dy = py - H / 2.0f;
    for (int32_t x0 = rect.x0; x0 < rect.x1; x0 += kRun) {
      const int32_t n = std::min(kRun, rect.x1 - x0);
      for (int32_t i = 0; i < n; ++i) {
        const float dx = (float(x0 + i) + 0.5f) - W / 2.0f;
        float rx, ry;
        viewPoint(view, dx, dy, rx, ry, qx[i], qy[i]);
        const SheetPoint p = sheetPoint(bg, qx[i], qy[i]);
        X[i] = p.X;
        Y[i] = p.Y;
        Xc[i] = p.Xc;
        Yc[i] = p.Yc;
      }
      if (tiled) {
        for (int32_t i = 0; i < n; ++i) sheetTilePoint(bg, X[i], Y[i], u[i], v[i]);
        readRunTile(taps, tiles, deduvTile, u, v, n, sr);
        for (int32_t i = 0; i < n; ++i) {
          b[i] = sheetTileBaseOf(bg, sr[i]);
          R[i] = G[i] = B[i] = 1.0f;
        }
      } else {
        for (int32_t i = 0; i < n; ++i) sheetTexturePoint(bg, textureDesc, Xc[i], Yc[i], u[i], v[i]);
        readRunRgb(taps, slots[t], textureDesc, u, v, n, sr, sg, sb);
        for (int32_t i = 0; i < n; ++i) {
          const Rgba c = sheetTextureBaseOf(bg, sr[i], sg[i], sb[i]);
          R[i] = c.r;
          G[i] = c.g;
          B[i] = c.b;
          b[i] = 1.0f;
        }
      }
      if (crinkled) {
        for (int32_t i = 0; i < n; ++i) sheetCrinklePoint(bg, X[i], Y[i], u[i], v[i]);
        readRunTile(taps, tiles, crinkleTile, u, v, n, sr);
        for (int32_t i = 0; i < n; ++i) b[i] = sheetCrinkleOf(bg, sr[i], b[i]);
      }
      if (mottled) {
        // Runs whose lattice indices all lie within a period of the lattice
        // (nearly all) wrap without divisions, and that loop vectorises.
        int32_t near = 1;
        for (int32_t i = 0; i < n; ++i) near &= int32_t(sheetMottleNear(bg, X[i], Y[i]));
        if (near != 0)
          for (int32_t i = 0; i < n; ++i) b[i] = sheetMottleWrapped(bg, X[i], Y[i], b[i], LatticeWrapNear{});
        else
          for (int32_t i = 0; i < n; ++i) b[i] = sheetMottle(bg, X[i], Y[i], b[i]);
      }
      for (int32_t i = 0; i < n; ++i) {
        const Rgba c = sheetColour(bg, R[i], G[i], B[i], b[i]);
        R[i] = c.r;
        G[i] = c.g;
        B[i] = c.b;
      }
      // Each later stage maps the colour of every pixel of the run.
      const auto stage = [&](auto&& f) VELLORA_LAMBDA_INLINE {
        for (int32_t i = 0; i < n; ++i) {
          const Rgba c = f(i, Rgba{R[i], G[i], B[i], 1.0f});
          R[i] = c.r;
          G[i] = c.g;
          B[i] = c.b;
        }
      };
      if (ruled) {
        // The pattern a compile-time constant in each loop, so its switch
        // folds away and the loop vectorises.
        const auto rule = [&](auto kind) VELLORA_LAMBDA_INLINE {
          stage([&](int32_t i, Rgba c) VELLORA_LAMBDA_INLINE { return sheetRulingOf(bg, kind, Xc[i], Yc[i], c); });
        };
        switch (sheetLineKind(bg)) {
          case 1: rule(std::integral_constant<int32_t, 1>{}); break;
          case 2: rule(std::integral_constant<int32_t, 2>{}); break;
          case 3: rule(std::integral_constant<int32_t, 3>{}); break;
          case 4: rule(std::integral_constant<int32_t, 4>{}); break;
          case 5: rule(std::integral_constant<int32_t, 5>{}); break;
          case 6: rule(std::integral_constant<int32_t, 6>{}); break;
          case 7: rule(std::integral_constant<int32_t, 7>{}); break;
          case 8: rule(std::integral_constant<int32_t, 8>{}); break;
          case 9: rule(std::integral_constant<int32_t, 9>{}); break;
          case 10: rule(std::integral_constant<int32_t, 10>{}); break;
          default: rule(sheetLineKind(bg)); break;
        }
        if (margined) stage([&](int32_t i, Rgba c) VELLORA_LAMBDA_INLINE { return sheetMargin(bg, Xc[i], Yc[i], c); });
      }
      if (imperfect) {
        // sheetImperfections, its noises one loop each.
        for (int32_t i = 0; i < n; ++i) {
          hx[i] = X[i] / H;
          hy[i] = Y[i] / H;
        }
        if (stained)
          for (int32_t i = 0; i < n; ++i) blot[i] = sheetBlot(bg, hx[i], hy[i]);
        // Scratches and dust: the fine noise only in blocks where the coarse
        // one lets them show; elsewhere the stage is exactly 0.
        if (scratched) {
          for (int32_t i = 0; i < n; ++i) coarse[i] = sheetScratchCoarse(hx[i], hy[i]);
          fineWhereShown(n, scratchSkips, [&](int32_t i) { return sheetScratchShows(coarse[i]); },
                         [&](int32_t i) { return sheetScratchOf(bg, sheetScratchFine(hx[i], hy[i]), coarse[i]); },
                         scratch);
        }
        if (dusty) {
          for (int32_t i = 0; i < n; ++i) coarse[i] = sheetDustCoarse(hx[i], hy[i]);
          fineWhereShown(n, dustSkips, [&](int32_t i) { return sheetDustShows(coarse[i]); },
                         [&](int32_t i) { return sheetDustOf(bg, coarse[i], sheetDustFine(hx[i], hy[i])); }, dust);
        }
        // Light or dark, and the dark sheet's accent, once per run: the
        // mixing loops then vectorise.
        if (bg.darkDeduv <= 0.5f) {
          stage([&](int32_t i, Rgba c) VELLORA_LAMBDA_INLINE {
            return sheetImperfectionLight(bg, blot[i], scratch[i], dust[i], c);
          });
        } else {
          if (accented)
            for (int32_t i = 0; i < n; ++i) accent[i] = sheetStainAccent(bg, hx[i], hy[i], blot[i]);
          stage([&](int32_t i, Rgba c) VELLORA_LAMBDA_INLINE {
            return sheetImperfectionDark(bg, blot[i], scratch[i], dust[i], accent[i], c);
          });
        }
      }
      for (int k = 0; k < 3; ++k) {
        if (!worn[k]) continue;
        for (int32_t i = 0; i < n; ++i) sheetPicturePoint(bg, wearDescs[k], X[i], Y[i], u[i], v[i]);
        readRunRgb(taps, slots[wear[k]], wearDescs[k], u, v, n, sr, sg, sb);
        stage([&](int32_t i, Rgba c) VELLORA_LAMBDA_INLINE { return sheetWearMix(bg, k, sr[i], sg[i], sb[i], c); });
      }
      if (overlaid) {
        for (int32_t i = 0; i < n; ++i) sheetOverlayPoint(bg, overlayDesc, Xc[i], Yc[i], u[i], v[i]);
        if (job.overlayRed)
          readRunRed(taps, job.overlayRed, overlayDesc.width, overlayDesc.height, u, v, n, sr);
        else
          readRunRgb(taps, slots[ov], overlayDesc, u, v, n, sr, nullptr, nullptr);
        stage([&](int32_t i, Rgba c) VELLORA_LAMBDA_INLINE { return sheetOverlayMix(bg, sr[i], c); });
      }
      if (photoMottled) {
        for (int32_t i = 0; i < n; ++i) sheetPicturePoint(bg, wearDescs[3], X[i], Y[i], u[i], v[i]);
        readRunRgb(taps, slots[wear[3]], wearDescs[3], u, v, n, sr, sg, sb);
        stage([&](int32_t i, Rgba c) VELLORA_LAMBDA_INLINE { return sheetPhotoMottleMix(bg, sr[i], sg[i], sb[i], c); });
      }
      if (sheetVignette_) stage([&](int32_t i, Rgba c) VELLORA_LAMBDA_INLINE { return sheetVignette(bg, qx[i], qy[i], c); });
      if (job.sheetFill) keepRun(*job.sheetFill, x0, y, n, R, G, B);
      finish(x0, y, n, R, G, B, A);
    }
  }
  if (job.stream) streamFence();
}

// The scene's vignette over a run of sheet colour, and the run stored: what
// finishScenePixel does without a label.
VELLORA_INLINE void finishSheetRun(const SceneRows& job, int32_t x0, int32_t y, int32_t n, float* R, float* G,
                                   float* B, float* A) {
  const pk::SceneU& sc = *job.scene;
  const RenderRect& rect = job.rect;
  const float W = sc.width, H = sc.height;
  const float dy = (float(y) + 0.5f) - H / 2.0f;
  const bool sceneVignette = sc.vignette > 0.0f;
  if (sceneVignette) {
    for (int32_t i = 0; i < n; ++i) {
      const float dx = (float(x0 + i) + 0.5f) - W / 2.0f;
      const Rgba c = applyVignette(Rgba{R[i], G[i], B[i], 1.0f}, dx, dy, W, H, sc.vignette, sc.vignetteSoftness);
      R[i] = c.r;
      G[i] = c.g;
      B[i] = c.b;
      A[i] = c.a;
    }
  }
  float* m = job.mirror ? job.mirror + (size_t(y - rect.y0) * size_t(rect.x1 - rect.x0) + size_t(x0 - rect.x0)) * 4
                        : nullptr;
  storeRun(pixelAt(*job.out, x0, y), m, R, G, B, sceneVignette ? A : nullptr, n, job.stream);
}

}  // namespace

// sceneFramePixel for sheetOnly frames.
void drawSheetRows(const SceneRows& job, int32_t lo, int32_t hi) {
  sheetRuns(job, lo, hi,
            [&](int32_t x0, int32_t y, int32_t n, float* R, float* G, float* B, float* A) VELLORA_LAMBDA_INLINE {
              finishSheetRun(job, x0, y, n, R, G, B, A);
            });
}


// pieceSources of every piece of the frame into out (kMaxScenePieces
// long), footprints for the view's pixel size.
void readySources(const SceneRows& job, PieceSources* out) {
  const pk::SceneU& sc = *job.scene;
  const int32_t count = std::clamp(sc.pieceCount, 0, kMaxScenePieces);
  for (int32_t i = 0; i < count; ++i) {
    out[i] = pieceSources(job.pieces[i], *job.tables, job.slots, job.tiles, job.tileDescs);
    prepareFootprints(job.pieces[i], sc.viewScale, out[i]);
  }
}

// What a run shaded one piece at a time keeps between its stages.
struct PieceRun {
  alignas(64) float X[kRun], Y[kRun];
  alignas(64) int32_t first[kRun];  // firstShownPiece of each pixel
  // The pixels a piece reaches, their points, fronts and the colours under.
  piece_lanes::ReachRun reach;
  // Scratch of the steps read across the pixels: places in the reached
  // lists, picture and tile points, reads and multipliers, picture colours,
  // shadow points, edge distances and shades.
  alignas(64) int32_t shown[kRun];
  alignas(64) float u[kRun], v[kRun], c[kRun], g[kRun];
  Rgba body[kRun];
  alignas(64) float sx[kRun], sy[kRun], d[kRun], e[kRun];
};

// What a job of the piece rows works in: the frame's pieces' sources and a
// run's stages. Taken from a shelf, so jobs neither allocate nor clear it.
struct RowScratch {
  PieceSources sources[kMaxScenePieces];
  PieceRun run;
};

// Room for a block for each job of a few frames drawn at once.
ScratchShelf<RowScratch, 32>& rowScratch() {
  static ScratchShelf<RowScratch, 32> shelf;
  return shelf;
}

// Whether laying top over under gives the same floats whatever a drop
// shadow of alpha within [-1, 1] did to under: an opaque top (k = 1 - top.a
// is 0, so each channel is top + under * 0, a zero whose sign alone follows
// under) with no -0 channel (x + 0 and x + -0 are both x then), over a
// colour far from overflow (shadowed, it stays finite, and under * 0 a zero).
VELLORA_INLINE bool hidesShadow(const Rgba& top, const Rgba& under) {
  const auto negZero = [](float x) VELLORA_LAMBDA_INLINE { return x == 0.0f && std::signbit(x); };
  const auto modest = [](float x) VELLORA_LAMBDA_INLINE { return fabsf(x) <= 1e30f; };
  return top.a == 1.0f && !negZero(top.r) && !negZero(top.g) && !negZero(top.b) && modest(under.r) &&
         modest(under.g) && modest(under.b) && modest(under.a);
}

// Whether every texel the picture reads of piece p at the m local points
// (lx[j], ly[j]) could touch is +0 on every channel (all bits clear): then
// each of those reads gives +0. A read at picture point x, over a footprint
// of fx picture pixels, touches columns within x +- (max(fx, 1) + 0.5) at
// most, the same down; the box around all the run's points is checked when
// it is small beside the taps the reads would make.
bool pictureClearOver(const pk::PieceU& p, const PieceSources& src, float px, const float* lx, const float* ly,
                      int32_t m) {
  if (!(p.pictureSlot >= 0 && !(p.flags & pk::kPieceNoPicture)) || m <= 0) return false;
  const pk::PicDesc& d = src.pictureDesc;
  if (d.width <= 0 || d.height <= 0 || d.stride < 0 || src.picture == nullptr) return false;
  float x0, x1, y0, y1;
  piece_lanes::pointBounds(lx, ly, m, x0, x1, y0, y1);
  // Picture points are affine in the local ones: the box's corners bound them.
  const float ax = (x0 + p.halfW) * p.picScaleX, bx = (x1 + p.halfW) * p.picScaleX;
  const float ay = (y0 + p.halfH) * p.picScaleY, by = (y1 + p.halfH) * p.picScaleY;
  const float rx = std::max(p.picScaleX * px, 1.0f) + 2.0f, ry = std::max(p.picScaleY * px, 1.0f) + 2.0f;
  const float cx0 = std::min(ax, bx) - rx, cx1 = std::max(ax, bx) + rx;
  const float cy0 = std::min(ay, by) - ry, cy1 = std::max(ay, by) + ry;
  if (!(std::isfinite(cx0) && std::isfinite(cx1) && std::isfinite(cy0) && std::isfinite(cy1))) return false;
  const float w = float(d.width), h = float(d.height);
  if (cx1 < 0.0f || cy1 < 0.0f || cx0 > w || cy0 > h) return true;  // no texel in reach
  const int32_t c0 = int32_t(std::max(cx0, 0.0f)), c1 = int32_t(std::min(cx1, w - 1.0f));
  const int32_t r0 = int32_t(std::max(cy0, 0.0f)), r1 = int32_t(std::min(cy1, h - 1.0f));
  const int64_t area = int64_t(c1 - c0 + 1) * int64_t(r1 - r0 + 1);
  if (area > int64_t(24) * m) return false;
  const size_t texel = d.isFloat != 0 ? 16 : 4, step = d.isFloat != 0 ? 4 : 1;
  const uint8_t* base = static_cast<const uint8_t*>(src.picture);
  const size_t words = size_t(c1 - c0 + 1) * texel / 4;
  for (int32_t r = r0; r <= r1; ++r) {
    const uint8_t* row = base + (size_t(r) * size_t(d.stride) + size_t(c0) * 4) * step;
    uint32_t any = 0;
    for (size_t k = 0; k < words; ++k) {
      uint32_t v;
      std::memcpy(&v, row + 4 * k, 4);
      any |= v;
    }
    if (any != 0) return false;
  }
  return true;
}

// Whether a run may take the pieces one at a time: every piece it lists
// has its plain form and no child that cuts its shadow.
bool plainRun(const pk::PieceU* pieces, const ReadyRunPieces& list) {
  for (int32_t k = 0; k < list.n; ++k) {
    const pk::PieceU& p = pieces[list[k]];
    if (!plainPiece(p) || childrenCutShadow(p)) return false;
  }
  return true;
}

// The fronts of piece p at the run's m reached points into the body
// planes: the edge's distances across the pixels, the coverages and the
// picture points in lanes, the picture read across the pixels that make
// one, the fronts closed in lanes, the tiles read across the pixels the
// front shows at, then each front's sample in lanes. The front does not look
// at the colour under it: where it is opaque the shadow under it cannot
// show, and is not worked out.
VELLORA_INLINE void shadeRunFronts(const pk::PieceU& p, const PieceSources& src, float px, bool clear, int32_t m,
                                   PieceRun& run) {
  using namespace piece_lanes;
  ReachRun& r = run.reach;
  pieceEdgeDistanceRun(p, src.outline, src.outlineDesc, r.lx, r.ly, m, run.d, run.e);
  const int32_t reads = coverRun(p, px, clear, run.d, run.e, m, r, run.u, run.v, run.shown);
  if (reads == m) {
    // Every reached pixel reads (their places are 0 .. m - 1): straight into place.
    samplePictureRun(src.picture, src.pictureDesc, run.u, run.v, reads, p.picScaleX * px, p.picScaleY * px,
                     r.picture);
  } else {
    for (int32_t j = 0; j < m; ++j) r.picture[j] = zeroRgba();
    if (reads > 0) {
      samplePictureRun(src.picture, src.pictureDesc, run.u, run.v, reads, p.picScaleX * px, p.picScaleY * px,
                       run.body);
      scatterPlaces(run.body, run.shown, reads, r.picture);
    }
  }
  const int32_t shown = closeRun(m, r, run.shown);
  for (int32_t q = 0; q < shown; ++q) run.g[q] = 1.0f;
  const auto tile = [&](const pk::TileDesc& desc, const TileFootprint& f, float amount, auto point)
                        VELLORA_LAMBDA_INLINE {
    for (int32_t q = 0; q < shown; ++q) point(r.fx[q], r.fy[q], run.u[q], run.v[q]);
    sampleTileRun(src.tiles, desc, run.u, run.v, shown, f, run.c);
    for (int32_t q = 0; q < shown; ++q) run.g[q] = tileTerm(run.g[q], run.c[q], amount);
  };
  if (p.crinkleAmount > 0.0f)
    tile(src.crinkle, crinkleFootprint(p, px, src), p.crinkleAmount,
         [&](float lx, float ly, float& u, float& v) VELLORA_LAMBDA_INLINE { crinklePoint(p, lx, ly, u, v); });
  if (p.grainAmount > 0.0f)
    tile(src.grain, grainFootprint(p, px, src), p.grainAmount,
         [&](float lx, float ly, float& u, float& v) VELLORA_LAMBDA_INLINE { grainPoint(p, lx, ly, u, v); });
  scatterPlaces(run.g, run.shown, shown, r.tiles);
  bodyRun(p, m, r);
}

// Whether piece p's front is empty at each of the m local points: no
// picture read can give it colour (pictureClear, or no picture), and every
// point lies outside the tear band and over half a pixel outside the
// silhouette, so pieceFrontAt leaves neither deduv nor picture there.
bool frontGone(const pk::PieceU& p, const PieceSources& src, float px, bool pictureClear, const float* lx,
               const float* ly, int32_t m) {
  const bool picture = p.pictureSlot >= 0 && !(p.flags & pk::kPieceNoPicture);
  if ((picture && !pictureClear) || !(px > 0.0f)) return false;
  const float d = shapeDistanceFloor(p, src.outline, src.outlineDesc, lx, ly, m);
  const TearBand band = tearBand(p);
  // Each point's distance is d or more, and d / px > 0.5 makes the deduv's
  // coverage clamp01(0.5 - distance / px) zero at it.
  return (!band.on || d > band.outer) && d / px > 0.5f;
}

// Whether the drop shadow of piece p has the one alpha of its far tail at
// each of the n shadow points (sx, sy), and that alpha: every point lies
// outside the tear band and so far out that shadowAlpha's exponent is
// clamped.
bool shadowTailOnly(const pk::PieceU& p, const PieceSources& src, float sigma, const float* sx, const float* sy,
                    int32_t n, float& alpha) {
  if (n <= 0 || !(sigma > 0.0f)) return false;
  const float d = shapeDistanceFloor(p, src.outline, src.outlineDesc, sx, sy, n);
  const TearBand band = tearBand(p);
  // shadowAlpha's exponent is monotonic in the distance: past its clamp at
  // the floor, past it at every point.
  if ((band.on && !(d > band.outer)) || !(1.702f * d / sigma > 30.0f)) return false;
  alpha = shadowAlpha(p, d, sigma);
  return true;
}

// shadeScenePieces over the run's points, one piece at a time in the list's
// order: the pixels the piece reaches, their fronts, the tiles read across
// the pixels, the shadows where a front does not hide them, then each front
// laid over. The same functions as shadePiece on the same values, or their
// lanes (piece_run_lanes.h), so the same floats.
VELLORA_INLINE void shadeRunPieces(const SceneRows& job, const ReadyRunPieces& list, int32_t n, float s,
                                   const piece_planes::Planes& colour, PieceRun& run) {
  using namespace piece_lanes;
  ReachRun& r = run.reach;
  for (int32_t k = 0; k < list.n; ++k) {
    const int32_t id = list[k];
    const pk::PieceU& p = job.pieces[id];
    const PieceSources& src = list.sources[id];
    const bool shadow = p.shadowOpacity > 0.0f;
    const int32_t m = reachRun(p, k, run.X, run.Y, run.first, n, shadow, r);
    if (m == 0) continue;
    const float px = piecePixelSize(p, s);
    const bool clear = pictureClearOver(p, src, px, r.lx, r.ly, m);
    const bool gone = frontGone(p, src, px, clear, r.lx, r.ly, m);
    if (gone) {
      emptyBodyRun(m, r);
    } else {
      shadeRunFronts(p, src, px, clear, m, run);
    }
    // Every reached pixel shows the shadow where no front can hide it: the
    // fronts are all empty (alpha +0, never the 1 that hides), or the
    // shadow may be past what hiding allows. Then the reached lists serve.
    bool all = true;
    if (shadow) {
      const float sigma = shadowSigma(p, px);
      // shadowAlpha lies within +-opacity * shadowOpacity (a number wherever
      // the edge distance is one, as it is at every finite point).
      const bool hideable = fabsf(p.opacity * p.shadowOpacity) <= 1.0f;
      all = gone || !hideable;
      // The shadowed pixels' distances together (the fronts' are used up).
      const int32_t under =
          all ? m : piece_planes::shadowedPlanes(colour, hideable, m, r, run.sx, run.sy, run.shown);
      const float* sx = all ? r.sx : run.sx;
      const float* sy = all ? r.sy : run.sy;
      if (all)
        for (int32_t q = 0; q < m; ++q) run.shown[q] = q;
      float flat;
      if (shadowTailOnly(p, src, sigma, sx, sy, under, flat)) {
        if (oneBlock(run.shown, under))
          std::fill(r.sa + run.shown[0], r.sa + run.shown[0] + under, flat);
        else
          for (int32_t q = 0; q < under; ++q) r.sa[run.shown[q]] = flat;
      } else {
        pieceEdgeDistanceRun(p, src.outline, src.outlineDesc, sx, sy, under, run.d, nullptr);
        shadowAlphaRun(p, sigma, run.d, run.shown, under, r);
      }
    }
    piece_planes::layPlanes(colour, m, shadow, all, r);
  }
}

// sceneFramePixelOver at each of the n pixels of run x0 of row y, for runs
// whose pieces do not all have their plain form. Kept out of shadeRunOver's
// inlining: the scene pixel inlined whole into each copy takes minutes to
// compile for these runs, the rarer ones.
__attribute__((noinline)) void shadeRunEach(const SceneRows& job, const ReadyRunPieces& list, int32_t x0, int32_t y,
                                            int32_t n, float* R, float* G, float* B, float* A, float alpha) {
  const pk::SceneU& sc = *job.scene;
  const float py = float(y) + 0.5f;
  for (int32_t i = 0; i < n; ++i) {
    const Rgba c = sceneFramePixelOver(sc, job.pieces, list, *job.tables, job.slots, job.tiles, job.tileDescs,
                                       float(x0 + i) + 0.5f, py, Rgba{R[i], G[i], B[i], alpha});
    R[i] = c.r;
    G[i] = c.g;
    B[i] = c.b;
    A[i] = c.a;
  }
}

// sceneFramePixelOver for the n pixels of run x0 of row y over the colours
// R, G, B, alpha (the sheet's, or nothing), A filled too; the colours stay
// in those planes through every step. Built for each instruction set with
// all it calls inlined, so the piece shading gets the newer instructions as
// well.
VELLORA_FLATTEN void shadeRunOver(const SceneRows& job, const ReadyRunPieces& list, int32_t x0,
                                                    int32_t y, int32_t n, float* R, float* G, float* B, float* A,
                                                    float alpha, PieceRun& run) {
  const pk::SceneU& sc = *job.scene;
  if (!plainRun(job.pieces, list)) return shadeRunEach(job, list, x0, y, n, R, G, B, A, alpha);
  // The steps of sceneFramePixelOver, the pieces' shading taken apart.
  viewRun(sc, x0, y, n, run.X, run.Y);
  firstShownRun(job.pieces, list.ids, list.n, *job.tables, job.slots, run.X, run.Y, sc.viewScale, n, run.first);
  std::fill(A, A + n, alpha);
  shadeRunPieces(job, list, n, sc.viewScale, piece_planes::Planes{R, G, B, A}, run);
  finishFrameRun(sc, *job.tables, job.slots, run.X, run.Y, x0, y, n, R, G, B, A);
}

// sceneFramePixel for sheetUnder frames: the sheet run by run as above,
// then only the pixels of runs that a piece, the lamp or the label may
// change go through the scene pixel, over the sheet's colour.
void drawSheetSceneRows(const SceneRows& job, int32_t lo, int32_t hi) {
  const pk::SceneU sc = *job.scene;
  const bool plain = !(sc.lightStrength > 0.0f) && !(sc.labelSlot > 0);
  int32_t ids[kMaxScenePieces], rowIds[kMaxScenePieces];
  int32_t rowN = 0, rowY = INT32_MIN;
  const auto scratch = rowScratch().take();
  readySources(job, scratch->sources);
  PieceSources* const sources = scratch->sources;
  PieceRun* const run = &scratch->run;
  sheetRuns(job, lo, hi,
            [&](int32_t x0, int32_t y, int32_t n, float* R, float* G, float* B, float* A) VELLORA_LAMBDA_INLINE {
              if (y != rowY) {
                rowY = y;
                rowN = listRowPieces(sc, job.pieces, job.rect.x0, job.rect.x1, y, rowIds);
              }
              const ReadyRunPieces list{ids, listRunPiecesOf(sc, job.pieces, rowIds, rowN, x0, x0 + n, y, ids),
                                        sources};
              if (list.n == 0 && plain) return finishSheetRun(job, x0, y, n, R, G, B, A);
              shadeRunOver(job, list, x0, y, n, R, G, B, A, 1.0f, *run);
              float* m = job.mirror ? job.mirror + (size_t(y - job.rect.y0) * size_t(job.rect.x1 - job.rect.x0) +
                                                    size_t(x0 - job.rect.x0)) * 4
                                    : nullptr;
              storeRun(pixelAt(*job.out, x0, y), m, R, G, B, A, n, job.stream);
            });
}

// sceneFramePixel for bareScene frames: runs that no piece, lamp, label or
// vignette reaches are transparent black; the others go through the scene
// pixel over nothing.
void drawBareSceneRows(const SceneRows& job, int32_t lo, int32_t hi) {
  const pk::SceneU sc = *job.scene;
  const RenderRect rect = job.rect;
  const bool plain = !(sc.lightStrength > 0.0f) && !(sc.labelSlot > 0) && !(sc.vignette > 0.0f);
  int32_t ids[kMaxScenePieces];
  const auto scratch = rowScratch().take();
  readySources(job, scratch->sources);
  PieceSources* const sources = scratch->sources;
  PieceRun* const run = &scratch->run;
  alignas(64) float R[kRun], G[kRun], B[kRun], A[kRun];
  int32_t rowIds[kMaxScenePieces];
  for (int32_t y = lo; y < hi; ++y) {
    const int32_t rowN = listRowPieces(sc, job.pieces, rect.x0, rect.x1, y, rowIds);
    for (int32_t x0 = rect.x0; x0 < rect.x1; x0 += kRun) {
      const int32_t n = std::min(kRun, rect.x1 - x0);
      const ReadyRunPieces list{ids, listRunPiecesOf(sc, job.pieces, rowIds, rowN, x0, x0 + n, y, ids), sources};
      float* m = job.mirror ? job.mirror + (size_t(y - rect.y0) * size_t(rect.x1 - rect.x0) + size_t(x0 - rect.x0)) * 4
                            : nullptr;
      if (list.n == 0 && plain) {
        storeClearRun(pixelAt(*job.out, x0, y), m, n, job.stream);
        continue;
      }
      for (int32_t i = 0; i < n; ++i) R[i] = G[i] = B[i] = 0.0f;
      shadeRunOver(job, list, x0, y, n, R, G, B, A, 0.0f, *run);
      storeRun(pixelAt(*job.out, x0, y), m, R, G, B, A, n, job.stream);
    }
  }
  if (job.stream) streamFence();
}

}  // namespace deduv::rows::VELLORA_ISA_NS
VELLORA_ISA_END
#endif
