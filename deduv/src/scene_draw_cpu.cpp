// CPU draw of a baked scene frame: scene pass, print pass, background blur,
// each one parallel-for over rows on the worker pool.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "deduv/blur_pixel.h"
#include "deduv/blur_rows.h"
#include "deduv/isa_copies.h"
#include "deduv/print_pixel.h"
#include "deduv/row_copy.h"
#include "deduv/scene_frame.h"
#include "deduv/scene_pixel.h"
#include "deduv/sheet_cache.h"
#include "deduv/tiles.h"
#include "deduv/worker_pool.h"
#include "scene_rows.h"

namespace deduv {

static_assert(kSceneTiles == kTileCount, "the scene reads the whole tile table");

namespace {

// What slots without a picture or outline read.
const uint8_t kDummyPixel[4] = {0, 0, 0, 0};
const float kDummyField[1] = {1e9f};

size_t outlinePlanes(const Outline& o) { return o.kind == 2 ? 3 : (o.kind == 1 ? 2 : 1); }

bool pixelsCover(const Picture& p, bool forDevice) {
  if (p.width <= 0 || p.height <= 0) return true;  // nothing is read
  if (p.hostPixels) return true;                   // borrowed: the lender vouches for the size
  if (p.devicePixels) return forDevice;            // likewise, but only the GPU draw can read them
  const size_t elements = size_t(p.stride) * size_t(p.height - 1) + size_t(p.width) * 4;
  const size_t bytes = elements * (p.isFloat ? sizeof(float) : 1);
  return p.stride >= p.width * 4 && p.pixels.size() >= bytes;
}

}  // namespace

void sceneSlotSources(const SceneFrame& f, Tables& tables, SceneSlotSources& sources, bool forDevice) {
  tables = f.tables;
  const int32_t used = std::clamp(f.pictureCount, 0, kSceneSlots);
  for (int32_t i = 0; i < kSceneSlots; ++i) {
    sources.picture[i] = nullptr;
    sources.field[i] = nullptr;
    const Picture* p = i < used ? f.pictures[size_t(i)].get() : nullptr;
    if (!p || !pixelsCover(*p, forDevice)) {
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
void buildSlots(const SceneFrame& f, const void* slots[kSlotPointers], Tables& tables, SceneSlotSources& sources) {
  sceneSlotSources(f, tables, sources, false);
  for (int32_t i = 0; i < kSceneSlots; ++i) {
    slots[i] = sources.picture[i] ? sources.picture[i]->data() : kDummyPixel;
    slots[kSceneSlots + i] = sources.field[i] ? sources.field[i]->field.data() : kDummyField;
  }
}

// The overlay's red channel as one byte a texel, for sheets that read a large
// 8-bit overlay: its taps then touch a quarter of the memory, which stays in
// the last-level cache from frame to frame. Null where the sheet reads the
// picture itself.
const uint8_t* overlayRedBytes(const pk::BackgroundU& bg, const Tables& tables, const SceneSlotSources& sources) {
  if (!sheetOverlaid(bg)) return nullptr;
  const int32_t ov = slotIndex(bg.overlaySlot - 1);
  const Picture* p = sources.picture[ov];
  const pk::PicDesc d = tables.pics[ov];
  if (!p || d.isFloat != 0 || int64_t(d.width) * d.height < (int64_t(1) << 18)) return nullptr;
  if (p->width != d.width || p->height != d.height || p->stride != d.stride) return nullptr;
  return p->redBytes();
}

RenderRect clipTo(const RenderRect& r, const ImageWindow& w) {
  return RenderRect{std::max(r.x0, w.x0), std::max(r.y0, w.y0), std::min(r.x1, w.x1), std::min(r.y1, w.y1)};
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

// Writes pixel(x, y) for every pixel of rows [lo, hi) of rect into the row
// that row(y) points at.
template <class Row, class Pixel>
void writeRows(const RenderRect& r, int32_t lo, int32_t hi, const Row& row, const Pixel& pixel) {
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
}

using rows::SceneRows;
using rows::kRun;
using rows::pixelAt;

std::atomic<bool> gPieceBounds{true};

using rows::RunPieces;

// Scene-space box of the pixel centres x0 + 0.5 ... x1 - 0.5 of row y
// through view (viewPoint's maths in double: the map is affine, so the
// ends of the run bound it), and a pad that covers the float rounding of
// viewPoint and insideRadius many times over.
struct RunBox {
  double x0, y0, x1, y1, pad;
};

// The pad for a stretch of a row whose ends lie xs from the centre across
// (both ends' distances added) and dy from it down.
double boxPad(const SceneView& v, double xs, double dy) {
  const double reach =
      std::fabs(double(v.x)) + std::fabs(double(v.y)) + std::fabs(double(v.scale)) * (xs + std::fabs(dy) + 2.0);
  return 4.0 * std::fabs(double(v.scale)) + 1e-4 * reach + 1e-3;
}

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
  return RunBox{std::min(X[0], X[1]), std::min(Y[0], Y[1]), std::max(X[0], X[1]), std::max(Y[0], Y[1]),
                boxPad(v, std::fabs(double(x0) - W / 2.0) + std::fabs(double(x1) - W / 2.0), dy)};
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

// Every piece when bounds are off or a transition displaces the point it
// shades.
bool listsEveryPiece(const pk::SceneU& sc) {
  return !gPieceBounds.load(std::memory_order_relaxed) || (sc.transitionMode == 1 && sc.displaceSlot >= 1);
}

// The pieces of from[0 .. count) that may reach box(view) of the view, or
// of either view under a transition, into ids.
template <class Box>
int32_t listReaching(const pk::SceneU& sc, const pk::PieceU* pieces, const int32_t* from, int32_t count, const Box& box,
                     int32_t* ids) {
  const RunBox a = box(SceneView{sc.viewX, sc.viewY, sc.viewCos, sc.viewSin, sc.viewScale});
  const bool twoViews = sc.transitionMode != 0;
  const RunBox b =
      twoViews ? box(SceneView{sc.toViewX, sc.toViewY, sc.toViewCos, sc.toViewSin, sc.toViewScale}) : a;
  int32_t n = 0;
  for (int32_t k = 0; k < count; ++k) {
    const int32_t i = from[k];
    if (mayReach(pieces[i], a) || (twoViews && mayReach(pieces[i], b))) ids[n++] = i;
  }
  return n;
}

// runBox for the whole of x0 .. x1 with a pad no run of it has more than:
// its reach takes each end at the farther one from the centre, and a
// margin covers the rounding of the runs' pads. Every run's box lies in it
// as computed (the ends' maths rounds monotonically), so a piece it leaves
// out no run of the row lists.
RunBox rowBox(const pk::SceneU& sc, const SceneView& v, int32_t x0, int32_t x1, int32_t y) {
  RunBox b = runBox(sc, v, x0, x1, y);
  const double W = sc.width, H = sc.height;
  const double far = std::max(std::fabs(double(x0) + 0.5 - W / 2.0), std::fabs(double(x1) - 0.5 - W / 2.0)) + 1.0;
  b.pad = boxPad(v, 2.0 * far, double(y) + 0.5 - H / 2.0) * (1.0 + 1e-9) + 1e-3;
  return b;
}

}  // namespace

// Under the views the frame's pixels are shaded through.
int32_t rows::listRowPieces(const pk::SceneU& sc, const pk::PieceU* pieces, int32_t x0, int32_t x1, int32_t y,
                            int32_t* ids) {
  const int32_t count = std::clamp(sc.pieceCount, 0, kMaxScenePieces);
  for (int32_t i = 0; i < count; ++i) ids[i] = i;
  if (listsEveryPiece(sc) || x1 <= x0) return count;
  return listReaching(sc, pieces, ids, count, [&](const SceneView& v) { return rowBox(sc, v, x0, x1, y); }, ids);
}

int32_t rows::listRunPiecesOf(const pk::SceneU& sc, const pk::PieceU* pieces, const int32_t* from, int32_t count,
                              int32_t x0, int32_t x1, int32_t y, int32_t* ids) {
  if (listsEveryPiece(sc)) {
    if (ids != from) std::copy(from, from + count, ids);
    return count;
  }
  return listReaching(sc, pieces, from, count, [&](const SceneView& v) { return runBox(sc, v, x0, x1, y); }, ids);
}

namespace rows {

#define VELLORA_SCENE_ROWS(ns) \
  namespace ns {               \
  void drawSceneRows(const SceneRows& job, int32_t lo, int32_t hi); \
  }
VELLORA_SCENE_ROWS(isa_base)
VELLORA_SCENE_ROWS(isa_avx2)
VELLORA_SCENE_ROWS(isa_avx512)
#undef VELLORA_SCENE_ROWS

}  // namespace rows

namespace {

// sceneFramePixelOf at every pixel of rows [lo, hi), in the copy of the
// loop (scene_rows_loops.h) this CPU runs.
void drawSceneRows(const SceneRows& job, int32_t lo, int32_t hi) {
  static const auto draw = VELLORA_ISA_PICK(deduv::rows, drawSceneRows);
  draw(job, lo, hi);
}

}  // namespace

void setScenePieceBounds(bool on) { gPieceBounds.store(on, std::memory_order_relaxed); }

namespace {

// Rows [lo, hi) of rect from out into mirror (rect's rows packed), just after
// a band of them was finished: they are still in this core's caches.
void mirrorBand(const ImageWindow& out, const RenderRect& rect, float* mirror, bool stream, int32_t lo, int32_t hi) {
  const size_t row = size_t(rect.x1 - rect.x0) * 4;
  for (int32_t y = lo; y < hi; ++y) copyFloats(mirror + size_t(y - rect.y0) * row, pixelAt(out, rect.x0, y), row, stream);
  if (stream) streamFence();
}

}  // namespace

void applyPrint(const pk::PrintU& print, const ImageWindow& image, const RenderRect& rect, WorkerPool& pool,
                float* mirror) {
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
  const bool stream = streamsFrame(int64_t(w) * (c.y1 - c.y0));
  pool.parallelFor(c.y0, c.y1, [&](int32_t lo, int32_t hi) {
    writeRows(c, lo, hi, [&](int32_t y) { return pixelAt(image, c.x0, y); },
              [&](int32_t x, int32_t y) { return printPixel(block, copy.data(), src, x, y); });
    if (mirror) mirrorBand(image, c, mirror, stream, lo, hi);
  });
}

void SceneFrame::drawCpu(const ImageWindow& out, const RenderRect& rect, WorkerPool& pool, float* mirror) const {
  if (!out.pixels || rect.x0 >= rect.x1 || rect.y0 >= rect.y1) return;

  const void* slots[kSlotPointers];
  Tables tables;
  SceneSlotSources sources;
  buildSlots(*this, slots, tables, sources);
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

  // The mirror is written by whichever pass is last.
  const bool blurred = blur.sigma > 0.0f, printed = print.on != 0;
  const bool stream = streamsFrame(int64_t(rect.x1 - rect.x0) * (rect.y1 - rect.y0));
  const bool drawLast = !blurred && !printed;
  float* const drawMirror = drawLast ? mirror : nullptr;
  // Rows a later pass reads back stay in the caches.
  SceneRows job{&sc, &bg, pieceArray, &tables, slots, tiles, tileDescs, &out, rect, drawMirror, stream && drawLast};
  if (rows::sheetOnly(sc) || rows::sheetUnder(sc)) {
    job.overlayRed = overlayRedBytes(bg, tables, sources);
    rows::SheetCacheUse kept =
        rows::sheetCacheUse(sc, bg, rect, tables, sources, tiles, tileDescs, job.overlayRed != nullptr);
    job.sheetRead = kept.read.get();
    job.sheetFill = kept.fill.get();
    if (rows::sheetOnly(sc))
      pool.parallelFor(rect.y0, rect.y1, [&](int32_t lo, int32_t hi) { rows::drawSheetRows(job, lo, hi); });
    else
      pool.parallelFor(rect.y0, rect.y1, [&](int32_t lo, int32_t hi) { rows::drawSheetSceneRows(job, lo, hi); });
    rows::sheetCachePublish(kept);
  } else if (rows::bareScene(sc)) {
    pool.parallelFor(rect.y0, rect.y1, [&](int32_t lo, int32_t hi) { rows::drawBareSceneRows(job, lo, hi); });
  } else {
    pool.parallelFor(rect.y0, rect.y1, [&](int32_t lo, int32_t hi) {
      drawSceneRows(job, lo, hi);
      if (drawMirror) mirrorBand(out, rect, drawMirror, stream, lo, hi);
    });
  }

  applyPrint(print, out, rect, pool, blurred ? nullptr : mirror);

  if (!blurred) return;
  const int32_t w = rect.x1 - rect.x0;
  // Scratch rows an odd number of cache lines long: the column pass reads
  // 2 R + 1 rows at one column, and rows a multiple of 2 KB apart would all
  // fall into a few sets of the first-level cache and evict one another.
  const size_t rowFloats = ((size_t(w) * 4 * sizeof(float) + 63) / 64 | 1) * 64 / sizeof(float);
  // Every float of it that is read is written by the first pass: no need to clear it first.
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
  pk::ImgDesc scratchDesc = packedDesc(rect);
  scratchDesc.stride = int32_t(rowFloats);
  pool.parallelFor(rect.y0, rect.y1, [&](int32_t lo, int32_t hi) {
    blurRows(down, weights.data(), scratch, scratchDesc, rect, lo, hi, pixelAt(out, rect.x0, rect.y0),
             ptrdiff_t(out.stride), mirror, ptrdiff_t(w) * 4, stream);
  });
}

}  // namespace deduv
