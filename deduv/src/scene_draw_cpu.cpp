// CPU draw of a baked scene frame: scene pass, print pass, background blur,
// each one parallel-for over rows on the worker pool.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "deduv/blur_pixel.h"
#include "deduv/blur_rows.h"
#include "deduv/print_pixel.h"
#include "deduv/scene_frame.h"
#include "deduv/scene_pixel.h"
#include "deduv/tiles.h"
#include "deduv/worker_pool.h"

namespace deduv {

static_assert(kSceneTiles == kTileCount, "the scene reads the whole tile table");

namespace {

// What slots without a picture or outline read.
const uint8_t kDummyPixel[4] = {0, 0, 0, 0};
const float kDummyField[1] = {1e9f};

size_t outlinePlanes(const Outline& o) { return o.kind == 2 ? 3 : (o.kind == 1 ? 2 : 1); }

bool pixelsCover(const Picture& p) {
  if (p.width <= 0 || p.height <= 0) return true;  // nothing is read
  if (p.hostPixels) return true;                   // borrowed: the lender vouches for the size
  const size_t elements = size_t(p.stride) * size_t(p.height - 1) + size_t(p.width) * 4;
  const size_t bytes = elements * (p.isFloat ? sizeof(float) : 1);
  return p.stride >= p.width * 4 && p.pixels.size() >= bytes;
}

}  // namespace

void sceneSlotSources(const SceneFrame& f, Tables& tables, SceneSlotSources& sources) {
  tables = f.tables;
  const int32_t used = std::clamp(f.pictureCount, 0, kSceneSlots);
  for (int32_t i = 0; i < kSceneSlots; ++i) {
    sources.picture[i] = nullptr;
    sources.field[i] = nullptr;
    const Picture* p = i < used ? f.pictures[size_t(i)].get() : nullptr;
    if (!p || !pixelsCover(*p)) {
      tables.pics[i] = pk::PicDesc{1, 1, 4, 0};
      tables.outlines[i] = pk::OutlineDesc{};
      continue;
    }
    tables.pics[i] = p->desc();
    sources.picture[i] = p;
    const Outline* o = p->outline.get();
    const pk::OutlineDesc& od = tables.outlines[i];
    const bool fieldOk = o && o->valid != 0 && od.valid != 0 && od.cellsX > 0 && od.cellsY > 0 &&
                         od.cellsX == o->cellsX && od.cellsY == o->cellsY && od.kind == o->kind &&
                         o->field.size() >= size_t(o->cellsX) * size_t(o->cellsY) * outlinePlanes(*o);
    if (fieldOk) {
      sources.field[i] = o;
    } else {
      tables.outlines[i] = pk::OutlineDesc{};
    }
  }
}

namespace {

// Slot pointers and descriptors the pixel code may read without bounds
// checks: a slot whose store does not back its descriptor reads the dummies.
void buildSlots(const SceneFrame& f, const void* slots[kSlotPointers], Tables& tables) {
  SceneSlotSources sources;
  sceneSlotSources(f, tables, sources);
  for (int32_t i = 0; i < kSceneSlots; ++i) {
    slots[i] = sources.picture[i] ? sources.picture[i]->data() : kDummyPixel;
    slots[kSceneSlots + i] = sources.field[i] ? sources.field[i]->field.data() : kDummyField;
  }
}

RenderRect clipTo(const RenderRect& r, const ImageWindow& w) {
  return RenderRect{std::max(r.x0, w.x0), std::max(r.y0, w.y0), std::min(r.x1, w.x1), std::min(r.y1, w.y1)};
}

float* pixelAt(const ImageWindow& w, int32_t x, int32_t y) {
  return w.pixels + ptrdiff_t(y - w.y0) * w.stride + ptrdiff_t(x - w.x0) * 4;
}

// A packed copy of rect's rows: stride is rect's width in floats.
pk::ImgDesc packedDesc(const RenderRect& r) {
  pk::ImgDesc d{};
  d.x0 = r.x0;
  d.y0 = r.y0;
  d.x1 = r.x1;
  d.y1 = r.y1;
  d.stride = int32_t(size_t(r.x1 - r.x0) * 4);
  return d;
}

// Writes pixel(x, y) for every pixel of rect into the row that row(y) points at,
// rows on the pool.
template <class Row, class Pixel>
void writeRect(WorkerPool& pool, const RenderRect& r, const Row& row, const Pixel& pixel) {
  pool.parallelFor(r.y0, r.y1, [&](int32_t lo, int32_t hi) {
    for (int32_t y = lo; y < hi; ++y) {
      float* o = row(y);
      for (int32_t x = r.x0; x < r.x1; ++x, o += 4) {
        const Rgba c = pixel(x, y);
        o[0] = c.r;
        o[1] = c.g;
        o[2] = c.b;
        o[3] = c.a;
      }
    }
  });
}

// Everything the scene pass reads, for one band of rows.
struct SceneRows {
  const pk::SceneU* scene;
  const pk::BackgroundU* background;
  const pk::PieceU* pieces;
  const Tables* tables;
  const void* const* slots;
  const uint8_t* tiles;
  const pk::TileDesc* tileDescs;
  const ImageWindow* out;
  RenderRect rect;
};

// Also built for newer instruction sets, picked at load time (a one-instruction
// floor, cheaper loads). None of them has FMA, so no multiply and add can be
// fused and every build gives the same floats. The load-time choice runs
// before the sanitizer runtimes start, so sanitizer builds keep one version.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && !defined(__SANITIZE_THREAD__) && \
    !defined(__SANITIZE_ADDRESS__)
#define VELLORA_ROW_CLONES __attribute__((target_clones("avx2", "sse4.1", "default")))
#else
#define VELLORA_ROW_CLONES
#endif

std::atomic<bool> gPieceBounds{true};

// Pixels of a row a stage runs over at once: its arrays stay in the first-level cache.
constexpr int32_t kRun = 128;

// Indices of the pieces a run of a row looks at, ascending.
struct RunPieces {
  const int32_t* ids;
  int32_t n;
  int32_t size() const { return n; }
  int32_t operator[](int32_t k) const { return ids[k]; }
};

// Scene-space box of the pixel centres x0 + 0.5 ... x1 - 0.5 of row y
// through view (viewPoint's maths in double: the map is affine, so the
// ends of the run bound it), and a pad that covers the float rounding of
// viewPoint and insideRadius many times over.
struct RunBox {
  double x0, y0, x1, y1, pad;
};

RunBox runBox(const pk::SceneU& sc, const SceneView& v, int32_t x0, int32_t x1, int32_t y) {
  const double W = sc.width, H = sc.height;
  const double dy = double(y) + 0.5 - H / 2.0;
  double X[2], Y[2];
  for (int e = 0; e < 2; ++e) {
    const double dx = (e == 0 ? double(x0) + 0.5 : double(x1) - 0.5) - W / 2.0;
    const double rx = dx * double(v.cosA) + dy * double(v.sinA);
    const double ry = dy * double(v.cosA) - dx * double(v.sinA);
    X[e] = double(v.x) + double(v.scale) * rx;
    Y[e] = double(v.y) + double(v.scale) * ry;
  }
  const double reach = std::fabs(double(v.x)) + std::fabs(double(v.y)) +
                       std::fabs(double(v.scale)) * (std::fabs(double(x0) - W / 2.0) + std::fabs(double(x1) - W / 2.0) +
                                                     std::fabs(dy) + 2.0);
  return RunBox{std::min(X[0], X[1]), std::min(Y[0], Y[1]), std::max(X[0], X[1]), std::max(Y[0], Y[1]),
                4.0 * std::fabs(double(v.scale)) + 1e-4 * reach + 1e-3};
}

// Whether insideRadius can hold for piece p anywhere in box. Anything not a
// finite number keeps the piece.
bool mayReach(const pk::PieceU& p, const RunBox& b) {
  // insideRadius squares the radius: a negative one reaches as far.
  const double cx = p.cx, cy = p.cy, r = std::fabs(double(p.radius));
  const double ex = cx < b.x0 ? b.x0 - cx : (cx > b.x1 ? cx - b.x1 : 0.0);
  const double ey = cy < b.y0 ? b.y0 - cy : (cy > b.y1 ? cy - b.y1 : 0.0);
  const double pad = b.pad + 1e-4 * (std::fabs(cx) + std::fabs(cy) + std::fabs(r)) + 1e-3;
  return !(std::sqrt(ex * ex + ey * ey) > r + pad);
}

// The pieces whose radius may reach a pixel of the run x0 .. x1 of row y
// under the views the frame's pixels are shaded through; every piece when a
// transition displaces the point it shades.
int32_t listRunPieces(const pk::SceneU& sc, const pk::PieceU* pieces, int32_t x0, int32_t x1, int32_t y,
                      int32_t* ids) {
  const int32_t count = sc.pieceCount;
  const bool all = !gPieceBounds.load(std::memory_order_relaxed) ||
                   (sc.transitionMode == 1 && sc.displaceSlot >= 1);
  int32_t n = 0;
  if (all) {
    for (int32_t i = 0; i < count; ++i) ids[n++] = i;
    return n;
  }
  const RunBox a = runBox(sc, SceneView{sc.viewX, sc.viewY, sc.viewCos, sc.viewSin, sc.viewScale}, x0, x1, y);
  const bool twoViews = sc.transitionMode != 0;
  const RunBox b = twoViews ? runBox(sc, SceneView{sc.toViewX, sc.toViewY, sc.toViewCos, sc.toViewSin, sc.toViewScale},
                                     x0, x1, y)
                            : a;
  for (int32_t i = 0; i < count; ++i)
    if (mayReach(pieces[i], a) || (twoViews && mayReach(pieces[i], b))) ids[n++] = i;
  return n;
}

VELLORA_ROW_CLONES void drawSceneRows(const SceneRows& job, int32_t lo, int32_t hi) {
  // Local copies: the stores into the image cannot alias them, so their
  // fields stay in registers across pixels.
  const pk::SceneU sc = *job.scene;
  const pk::BackgroundU bg = *job.background;
  const void* const* slots = job.slots;
  const RenderRect rect = job.rect;
  int32_t ids[kMaxScenePieces];
  for (int32_t y = lo; y < hi; ++y) {
    const float py = float(y) + 0.5f;
    for (int32_t x0 = rect.x0; x0 < rect.x1; x0 += kRun) {
      const int32_t x1 = std::min(x0 + kRun, rect.x1);
      const RunPieces list{ids, listRunPieces(sc, job.pieces, x0, x1, y, ids)};
      float* o = pixelAt(*job.out, x0, y);
      for (int32_t x = x0; x < x1; ++x, o += 4) {
        const Rgba c = sceneFramePixelOf(sc, bg, job.pieces, list, *job.tables, slots, job.tiles, job.tileDescs,
                                         float(x) + 0.5f, py);
        o[0] = c.r;
        o[1] = c.g;
        o[2] = c.b;
        o[3] = c.a;
      }
    }
  }
}

// A frame that is the sheet alone: no pieces, transition, lamp, label or
// parallax. Such frames take drawSheetRows.
bool sheetOnly(const pk::SceneU& sc) {
  return sc.deduvOn != 0 && sc.pieceCount == 0 && sc.transitionMode == 0 && !(sc.lightStrength > 0.0f) &&
         !(sc.labelSlot > 0) && !(sc.deduvParallax != 0.0f);
}

// Pixels (r[i], g[i], b[i], 1) into n interleaved RGBA pixels at o.
VELLORA_INLINE void writeRgb1(float* o, const float* r, const float* g, const float* b, int32_t n) {
  int32_t i = 0;
#if defined(__SSE2__)
  const __m128 one = _mm_set1_ps(1.0f);
  for (; i + 4 <= n; i += 4) {
    __m128 c0 = _mm_loadu_ps(r + i), c1 = _mm_loadu_ps(g + i), c2 = _mm_loadu_ps(b + i), c3 = one;
    _MM_TRANSPOSE4_PS(c0, c1, c2, c3);
    _mm_storeu_ps(o + 4 * i, c0);
    _mm_storeu_ps(o + 4 * i + 4, c1);
    _mm_storeu_ps(o + 4 * i + 8, c2);
    _mm_storeu_ps(o + 4 * i + 12, c3);
  }
#endif
  for (; i < n; ++i) {
    o[4 * i] = r[i];
    o[4 * i + 1] = g[i];
    o[4 * i + 2] = b[i];
    o[4 * i + 3] = 1.0f;
  }
}

// The stage lambdas below go into the row loop itself, so they are built for
// its instruction set and their loops can vectorise.
#if defined(__GNUC__)
#define VELLORA_LAMBDA_INLINE __attribute__((always_inline))
#else
#define VELLORA_LAMBDA_INLINE
#endif

// sceneFramePixel for sheetOnly frames, one stage at a time over a run of
// pixels: the same stage functions in the same order, so the same floats.
// Which stages run is decided once per run instead of once per pixel, and
// the arithmetic stages vectorise across the run's pixels.
VELLORA_ROW_CLONES void drawSheetRows(const SceneRows& job, int32_t lo, int32_t hi) {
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
  const bool sheetVignette_ = sheetVignetted(bg), sceneVignette = sc.vignette > 0.0f;

  alignas(64) float qx[kRun], qy[kRun], X[kRun], Y[kRun], Xc[kRun], Yc[kRun];
  alignas(64) float b[kRun], R[kRun], G[kRun], B[kRun];
  // The imperfections' point and noises; a noise that is off stays 0.
  alignas(64) float hx[kRun], hy[kRun], blot[kRun] = {}, scratch[kRun] = {}, dust[kRun] = {};
  const bool stained = bg.stains > 0.0f, scratched = bg.scratches > 0.0f, dusty = bg.dust > 0.0f;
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
        for (int32_t i = 0; i < n; ++i) {
          b[i] = sheetTileBase(bg, tiles, deduvTile, X[i], Y[i]);
          R[i] = G[i] = B[i] = 1.0f;
        }
      } else {
        for (int32_t i = 0; i < n; ++i) {
          const Rgba c = sheetTextureBase(bg, slots[t], textureDesc, Xc[i], Yc[i]);
          R[i] = c.r;
          G[i] = c.g;
          B[i] = c.b;
          b[i] = 1.0f;
        }
      }
      if (crinkled)
        for (int32_t i = 0; i < n; ++i) b[i] = sheetCrinkle(bg, tiles, crinkleTile, X[i], Y[i], b[i]);
      if (mottled)
        for (int32_t i = 0; i < n; ++i) b[i] = sheetMottle(bg, X[i], Y[i], b[i]);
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
        if (scratched)
          for (int32_t i = 0; i < n; ++i) scratch[i] = sheetScratch(bg, hx[i], hy[i]);
        if (dusty)
          for (int32_t i = 0; i < n; ++i) dust[i] = sheetDust(bg, hx[i], hy[i]);
        stage([&](int32_t i, Rgba c) VELLORA_LAMBDA_INLINE {
          return sheetImperfectionMix(bg, hx[i], hy[i], blot[i], scratch[i], dust[i], c);
        });
      }
      for (int k = 0; k < 3; ++k)
        if (worn[k])
          stage([&](int32_t i, Rgba c) VELLORA_LAMBDA_INLINE { return sheetWear(bg, k, slots[wear[k]], wearDescs[k], X[i], Y[i], c); });
      if (overlaid) stage([&](int32_t i, Rgba c) VELLORA_LAMBDA_INLINE { return sheetOverlay(bg, slots[ov], overlayDesc, Xc[i], Yc[i], c); });
      if (photoMottled)
        stage([&](int32_t i, Rgba c) VELLORA_LAMBDA_INLINE { return sheetPhotoMottle(bg, slots[wear[3]], wearDescs[3], X[i], Y[i], c); });
      if (sheetVignette_) stage([&](int32_t i, Rgba c) VELLORA_LAMBDA_INLINE { return sheetVignette(bg, qx[i], qy[i], c); });

      float* o = pixelAt(*job.out, x0, y);
      if (sceneVignette) {
        for (int32_t i = 0; i < n; ++i) {
          const float dx = (float(x0 + i) + 0.5f) - W / 2.0f;
          const Rgba c = applyVignette(Rgba{R[i], G[i], B[i], 1.0f}, dx, dy, W, H, sc.vignette, sc.vignetteSoftness);
          o[4 * i] = c.r;
          o[4 * i + 1] = c.g;
          o[4 * i + 2] = c.b;
          o[4 * i + 3] = c.a;
        }
      } else {
        writeRgb1(o, R, G, B, n);
      }
    }
  }
}

}  // namespace

void setScenePieceBounds(bool on) { gPieceBounds.store(on, std::memory_order_relaxed); }

void applyPrint(const pk::PrintU& print, const ImageWindow& image, const RenderRect& rect, WorkerPool& pool) {
  if (print.on == 0 || !image.pixels) return;
  const RenderRect c = clipTo(rect, image);
  if (c.x0 >= c.x1 || c.y0 >= c.y1) return;
  const int32_t w = c.x1 - c.x0;
  const size_t rowFloats = size_t(w) * 4;
  // Every ink reads unprinted pixels, also across rows other threads print.
  std::vector<float> copy(rowFloats * size_t(c.y1 - c.y0));
  for (int32_t y = c.y0; y < c.y1; ++y)
    std::memcpy(copy.data() + size_t(y - c.y0) * rowFloats, pixelAt(image, c.x0, y), rowFloats * sizeof(float));
  const pk::ImgDesc src = packedDesc(c);
  const pk::PrintU block = print;
  writeRect(
      pool, c, [&](int32_t y) { return pixelAt(image, c.x0, y); },
      [&](int32_t x, int32_t y) { return printPixel(block, copy.data(), src, x, y); });
}

void SceneFrame::drawCpu(const ImageWindow& out, const RenderRect& rect, WorkerPool& pool) const {
  if (!out.pixels || rect.x0 >= rect.x1 || rect.y0 >= rect.y1) return;

  const void* slots[kSlotPointers];
  Tables tables;
  buildSlots(*this, slots, tables);
  pk::SceneU sc = scene;
  sc.pieceCount = std::clamp(sc.pieceCount, 0, int32_t(std::min<size_t>(pieces.size(), kMaxScenePieces)));
  // Only the tiles this frame can sample need decoding (the sheet's tests
  // mirror shadeDeduv's).
  uint32_t tileMask = 0;
  if (sc.deduvOn != 0) {
    if (background.textureSlot < 1) tileMask |= 1u << tileIndex(background.deduvTile);
    if (background.crinkleAmount > 0.0f) tileMask |= 1u << tileIndex(background.crinkleTile);
  }
  for (int32_t i = 0; i < sc.pieceCount; ++i) {
    const pk::PieceU& p = pieces[size_t(i)];
    if (p.crinkleAmount > 0.0f) tileMask |= 1u << tileIndex(p.crinkleTile);
    if (p.grainAmount > 0.0f) tileMask |= 1u << tileIndex(p.grainTile);
  }
  const TileLibrary& lib = tileLibraryWith(tileMask);
  const uint8_t* tiles = lib.texels.data();
  const pk::TileDesc* tileDescs = lib.tiles.data();
  const pk::BackgroundU bg = background;
  const pk::PieceU* pieceArray = pieces.data();

  const SceneRows job{&sc, &bg, pieceArray, &tables, slots, tiles, tileDescs, &out, rect};
  if (sheetOnly(sc))
    pool.parallelFor(rect.y0, rect.y1, [&](int32_t lo, int32_t hi) { drawSheetRows(job, lo, hi); });
  else
    pool.parallelFor(rect.y0, rect.y1, [&](int32_t lo, int32_t hi) { drawSceneRows(job, lo, hi); });

  applyPrint(print, out, rect, pool);

  if (!(blur.sigma > 0.0f)) return;
  const int32_t w = rect.x1 - rect.x0;
  const size_t rowFloats = size_t(w) * 4;
  // Every float of it is written by the first pass: no need to clear it first.
  const std::unique_ptr<float[]> scratchStore(new float[rowFloats * size_t(rect.y1 - rect.y0)]);
  float* const scratch = scratchStore.get();
  pk::BlurU across = blur;
  across.vertical = 0;
  pk::BlurU down = blur;
  down.vertical = 1;
  // The taps' weights are the same for every pixel of a pass.
  std::vector<float> weights(size_t(std::max(blur.radius, 0)) * 2 + 1);
  blurWeights(blur, weights.data());
  const pk::ImgDesc outDesc = out.desc();
  pool.parallelFor(rect.y0, rect.y1, [&](int32_t lo, int32_t hi) {
    blurRows(across, weights.data(), out.pixels, outDesc, rect, lo, hi, scratch, ptrdiff_t(rowFloats));
  });
  const pk::ImgDesc scratchDesc = packedDesc(rect);
  pool.parallelFor(rect.y0, rect.y1, [&](int32_t lo, int32_t hi) {
    blurRows(down, weights.data(), scratch, scratchDesc, rect, lo, hi, pixelAt(out, rect.x0, rect.y0),
             ptrdiff_t(out.stride));
  });
}

}  // namespace deduv
