// The stage renderer on the CPU: slot textures through the cache, the shadow
// map's changed tiles into the kept map, then one parallel-for per pass
// (main, blur grid, bloom x 3, final), each job writing only its own cells,
// then the print pass.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "deduv/pixel/stage_pixel.h"
#include "deduv/tiles.h"
#include "deduv/worker_pool.h"
#include "scene/stage_plan.h"
#include "scene/stage_shadow_cache.h"
#include "scene/stage_texture.h"
#include "stage_shadow_map.h"

namespace deduv {

namespace {

// Turns a finished stage plan into pixels of a float image. Textures, bins and tables are first
// gathered into one StageSources of borrowed pointers, which the pixel functions read from many
// threads at once. Everything downstream hangs on the main pass: the blur grid and the bloom
// buffers are both derived from its image, and the final pass combines the three. The plan's
// parameters are copied into P, and draw switches features off there when their sizes or bins do
// not fit, leaving the plan's own parameters as they were. Textures and the shadow map outlive a
// frame in caches, while the other buffers live for one call.
constexpr int kMaxTextureSide = 16384;
constexpr int kMaxShadowSize = 8192;
// The pixel address of a descriptor without a texture, so that the pointer is valid even when the
// size is zero.
const std::uint8_t kZeroWord[4] = {0, 0, 0, 0};
const std::uint8_t kDummyPixel[4] = {0, 0, 0, 0};
const float kDummyField[1] = {1e9f};

// A slot's content drawn into a texture of its pixel rectangle.
std::shared_ptr<StageTexture> drawSlot(const StageTextureSlot& slot, WorkerPool& pool) {
  auto tex = std::make_shared<StageTexture>();
  const int w = slot.x1 - slot.x0, h = slot.y1 - slot.y0;
  // An empty or oversized rectangle returns the texture as constructed, without drawing; draw
  // still hands it to the cache under the slot's key.
  if (w <= 0 || h <= 0 || w > kMaxTextureSide || h > kMaxTextureSide) return tex;
  std::vector<float> picture(std::size_t(w) * h * 4, 0.0f);
  // The window keeps the slot's own coordinates, so the frame draws at x0, y0 while the buffer
  // starts at its first float. The stride counts floats: a slot from x 100 to 356 is 256 wide with
  // a stride of 1024.
  ImageWindow win;
  win.pixels = picture.data();
  win.x0 = slot.x0, win.y0 = slot.y0, win.x1 = slot.x1, win.y1 = slot.y1;
  win.stride = w * 4;
  slot.frame.drawCpu(win, RenderRect{slot.x0, slot.y0, slot.x1, slot.y1}, pool);
  tex->width = w, tex->height = h;
  makeStageTexture(picture.data(), std::ptrdiff_t(w) * 4, w, h, tex->pixels, tex->levels);
  tex->bytes = tex->pixels.size();
  return tex;
}

StageTexDesc emptyTexture() {
  StageTexDesc d{};
  d.pixels = kZeroWord;
  d.levels = 1;
  return d;
}

// Works out where each level starts in the one block of pixels, the levels lying back to back at 4
// bytes a texel. At 256 x 128, level 0 is at 0 and level 1 at 131072. When a check fails the
// result still points at the zero word with one level, so a caller needs no error path.
StageTexDesc describe(const StageTexture& t) {
  StageTexDesc d = emptyTexture();
  if (t.width <= 0 || t.height <= 0 || t.levels < 1 || t.levels > kStageMaxLevels) return d;
  std::uint64_t at = 0;
  for (int k = 0; k < t.levels; ++k) {
    d.offset[k] = at;
    at += std::uint64_t(levelSize(t.width, k)) * std::uint64_t(levelSize(t.height, k)) * 4u;
  }
  if (at != t.pixels.size()) return d;  // not a chain of this size
  d.pixels = t.pixels.data();
  d.width = t.width, d.height = t.height, d.levels = t.levels;
  return d;
}

// Bins the pixel code can walk without bounds checks: `tiles` + 1 starts,
// rising, within the index list, every index naming an item.
bool binsSound(const std::vector<int>& starts, const std::vector<int>& index, std::int64_t tiles, std::size_t items) {
  // The starts rise from a first one that is not negative, so checking the last against the index
  // list bounds them all.
  if (tiles <= 0 || starts.size() != std::size_t(tiles) + 1 || starts[0] < 0) return false;
  for (std::size_t t = 1; t < starts.size(); ++t)
    if (starts[t] < starts[t - 1]) return false;
  if (std::size_t(starts.back()) > index.size()) return false;
  // Checks just the entries that some tile's range covers; those outside starts[0] to
  // starts.back() may hold anything.
  for (int k = starts[0]; k < starts.back(); ++k)
    if (index[std::size_t(k)] < 0 || std::size_t(index[std::size_t(k)]) >= items) return false;
  return true;
}

// The least depth along the camera's axis of an item's corners; items with
// no finite corners last.
double nearestDepth(const StageParams& P, const StageQuad& q) {
  const double F[3] = {P.camForward.x, P.camForward.y, P.camForward.z};
  double best = 1e300;
  // Depth is linear over a flat quad, so its least value lies at a corner of the uMin to uMax part
  // and four tests are enough.
  for (const float u : {q.uMin, q.uMax})
    for (const float v : {0.0f, 1.0f}) {
      const double p[3] = {double(q.origin.x) + double(q.edgeU.x) * u + double(q.edgeV.x) * v - P.camPos.x,
                           double(q.origin.y) + double(q.edgeU.y) * u + double(q.edgeV.y) * v - P.camPos.y,
                           double(q.origin.z) + double(q.edgeU.z) * u + double(q.edgeV.z) * v - P.camPos.z};
      const double z = p[0] * F[0] + p[1] * F[1] + p[2] * F[2];
      // Skipping NaN matters beyond the value itself: the sort in draw compares these depths, and
      // a NaN would break its ordering.
      if (std::isfinite(z)) best = std::min(best, z);
    }
  return best;
}

double msSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

// The plan's width and height set the frame, while out and window choose which of its pixels are
// written. The main, blur and bloom passes cover the whole frame even for a small window, since a
// final pixel may draw on others around it. A frame with an empty or oversized side goes from the
// textures straight to the print pass.
void StagePlan::draw(const ImageWindow& out, const RenderRect& window, WorkerPool& pool, StagePassTimes* times) {
  StagePassTimes local;
  StagePassTimes& T = times ? *times : local;
  // 1. Slot textures, fetched only when some item samples one.
  const auto t0 = std::chrono::steady_clock::now();
  const bool sampled = std::any_of(items.begin(), items.end(),
                                   [](const StageQuad& q) { return q.slot >= 0 && !(q.flags & kStagePieces); });
  // Shared ownership keeps the textures alive for the whole frame, even if the cache drops an
  // entry meanwhile; the descriptors below hold bare pointers into them.
  std::vector<std::shared_ptr<StageTexture>> held;
  if (sampled) {
    StageTextureCache& cache = stageTextureCache();
    held.reserve(textureSlots.size());
    // Once one item samples a texture every slot is fetched, in order, so that an item's slot
    // number is also the index into held and textures.
    for (const StageTextureSlot& slot : textureSlots) {
      std::shared_ptr<StageTexture> tex = cache.find(slot.key);
      if (!tex) {
        tex = drawSlot(slot, pool);
        cacheStageTexture(cache, slot.key, tex);
      }
      held.push_back(std::move(tex));
    }
  }
  textureMs = msSince(t0);
  T.textures = textureMs;
  auto mark = std::chrono::steady_clock::now();
  // Stores the time since the last mark and restarts the clock. The first lap therefore counts the
  // table setup, bin checks and sorting as shadow map time.
  auto lap = [&mark](double& into) {
    into = msSince(mark);
    mark = std::chrono::steady_clock::now();
  };

  const int w = int(width), h = int(height);
  if (w > 0 && h > 0 && w <= kMaxTextureSide && h <= kMaxTextureSide) {
    StageParams P = *this;
    // 2. Tables.
    std::vector<StageTexDesc> textures(kStageTextureTable + 1, emptyTexture());
    for (std::size_t i = 0; i < held.size() && i < std::size_t(kStageTextureTable); ++i)
      if (held[i]) textures[i] = describe(*held[i]);

    const void* slots[kSlotPointers];
    Tables tables;
    SceneSlotSources sources;
    sceneSlotSources(pieces, tables, sources, false);
    // Picture i sits at i and its field at kSceneSlots + i. A slot without data gets a dummy
    // address in place of null.
    for (int i = 0; i < kSceneSlots; ++i) {
      slots[i] = sources.picture[i] ? sources.picture[i]->data() : kDummyPixel;
      slots[kSceneSlots + i] = sources.field[i] ? sources.field[i]->field.data() : kDummyField;
    }
    // The scene's own count is not taken at face value: a count of 500 with 300 pieces present
    // gives 300, which keeps the loop below and the pixel code inside the array.
    const int pieceCount =
        std::clamp(pieces.scene.pieceCount, 0, int(std::min<std::size_t>(pieces.pieces.size(), kMaxScenePieces)));
    // One bit for each tile the frame uses, so tile 2 sets the value 4. An item's index outside
    // the range counts as tile 0, since shifting by a negative or too large amount is undefined.
    std::uint32_t tileMask = 0;
    for (const StageQuad& q : items)
      if ((q.flags & kStagePlain) && q.strength > 0) tileMask |= 1u << (q.tileIndex >= 0 && q.tileIndex < kTileCount ? q.tileIndex : 0);
    for (int i = 0; i < pieceCount; ++i) {
      const pk::PieceU& p = pieces.pieces[std::size_t(i)];
      if (p.crinkleAmount > 0.0f) tileMask |= 1u << tileIndex(p.crinkleTile);
      if (p.grainAmount > 0.0f) tileMask |= 1u << tileIndex(p.grainTile);
    }
    const TileLibrary& lib = tileLibraryWith(tileMask);

    // Bins that do not fit the plan draw nothing rather than read astray.
    static const std::vector<int> kNoItems{0};
    if (P.tileCols <= 0 || P.tileRows <= 0) P.tileCols = P.tileRows = 1;
    const bool viewBins = binsSound(tileStarts, tileItems, std::int64_t(P.tileCols) * P.tileRows, items.size());
    std::vector<int> emptyStarts;
    // With all starts at zero each tile's range is empty, so kNoItems serves as an address and is
    // not walked.
    if (!viewBins) emptyStarts.assign(std::size_t(P.tileCols) * P.tileRows + 1, 0);
    const int N = int(P.shadowTiles);
    // Must come before the bin check and the cache lookup, so that a stage without a lamp takes no
    // map.
    if (P.lampKind == 0) P.shadows = 0;  // nothing reads a map without a lamp
    if (P.shadows && (P.shadowSize <= 0 || P.shadowSize > kMaxShadowSize || N < 1 ||
                      !binsSound(shadowTileStarts, shadowTileItems, std::int64_t(N) * N, items.size())))
      P.shadows = 0;

    // Each tile's items nearest first (by their nearest corner's depth), so
    // a pixel tends to meet the hit that covers it before those it hides.
    std::vector<int> nearFirst;
    // Depths are worked out once per item because an item can lie in many tiles. Sorting inside
    // each tile's own range leaves tileStarts valid. Equal depths fall back to the item index,
    // which makes the order repeatable: depths 5, 2, 2 for items 0, 1, 2 give 1, 2, 0.
    if (viewBins) {
      std::vector<double> nearest(items.size());
      for (std::size_t i = 0; i < items.size(); ++i) nearest[i] = nearestDepth(P, items[i]);
      nearFirst = tileItems;
      for (std::size_t t = 0; t + 1 < tileStarts.size(); ++t)
        std::sort(nearFirst.begin() + tileStarts[t], nearFirst.begin() + tileStarts[t + 1], [&](int a, int b) {
          return nearest[std::size_t(a)] < nearest[std::size_t(b)] ||
                 (nearest[std::size_t(a)] == nearest[std::size_t(b)] && a < b);
        });
    }

    // Holds bare pointers into the vectors and arrays of this block. None of those may be resized
    // or go out of scope before the last pass that reads src.
    StageSources src{};
    src.items = items.data();
    src.tileStarts = viewBins ? tileStarts.data() : emptyStarts.data();
    src.tileItems = viewBins ? nearFirst.data() : kNoItems.data();
    src.shadowStarts = P.shadows ? shadowTileStarts.data() : nullptr;
    src.shadowItems = P.shadows ? shadowTileItems.data() : nullptr;
    src.textures = textures.data();
    src.tileTexels = lib.texels.data();
    src.tileDescs = lib.tiles.data();
    src.pieces = pieces.pieces.data();
    src.pieceCount = pieceCount;
    src.pieceTables = &tables;
    src.pieceSlots = slots;
    float spiral[2 * kSpiralTaps];
    fillGoldenSpiral(spiral);
    src.spiral = spiral;

    // 3. Shadow map: the kept one for this light, its seen tiles brought up
    // to date; given back to the cache when the frame is done.
    static const float kNoShadowMap[1] = {1e30f};
    std::unique_ptr<StageShadowMap> shadowMap;
    src.shadowMap = kNoShadowMap;
    T.shadowTilesDrawn = T.shadowTilesKept = T.shadowTilesUnseen = 0;
    if (P.shadows) {
      // Taking the map moves it out of the cache, so this frame is its sole owner while tiles are
      // redrawn. src gets the map's pointers only after drawShadowTiles returns, ahead of the main
      // pass.
      shadowMap = stageShadowCache().take(stageLightKey(P), P.shadowSize, N);
      drawShadowTiles(P, src, *this, shadowTilesSeen(P, *this, viewBins), *shadowMap, pool, T);
      src.shadowMap = shadowMap->texels.data();
      src.shadowBlocks = shadowMap->blocks.data();
    }
    // Returns the map however the block is left, by exception too. It is declared after shadowMap
    // and so is destroyed first, while the reference still holds. If drawShadowTiles throws, this
    // guard does not exist yet and the map is freed, not returned to the cache.
    struct GiveBack {
      std::unique_ptr<StageShadowMap>& map;
      ~GiveBack() {
        if (map) stageShadowCache().give(std::move(map));
      }
    } giveBack{shadowMap};

    lap(T.shadowMap);

    // 4. Main pass.
    std::vector<float> main(std::size_t(w) * h * 4, 0.0f);
    // Samples at pixel centres, hence the half: pixel 0 is taken at 0.5. Each pixel owns four
    // floats of main.
    pool.parallelFor(0, h, [&](int lo, int hi) {
      for (int y = lo; y < hi; ++y)
        for (int x = 0; x < w; ++x)
          stageMainPixel(P, src, float(x) + 0.5f, float(y) + 0.5f, &main[(std::size_t(y) * w + x) * 4]);
    });

    lap(T.main);

    // 5. Each pixel's blur radius; per blur tile the largest radius and the
    // nearest depth, then the same over each tile's 3 x 3 neighbourhood.
    const int bt = P.blurTile > 0 ? P.blurTile : kStageTile;
    // Written back so that the pixel functions divide the frame by the same tile size as the grid
    // made here.
    P.blurTile = bt;
    // Rounds up so that a partial tile at the edge still counts: 1000 pixels in tiles of 16 make
    // 63 columns, the last one 8 pixels wide.
    const int gridCols = (w + bt - 1) / bt, gridRows = (h + bt - 1) / bt;
    std::vector<float> radius(std::size_t(w) * h), tiles(std::size_t(gridCols) * gridRows * 2);
    std::vector<float> grid(tiles.size());
    pool.parallelFor(0, gridRows, [&](int lo, int hi) {
      for (int r = lo; r < hi; ++r)
        for (int c = 0; c < gridCols; ++c)
          blurTileSummary(P, main.data(), w, h, c, r, radius.data(), &tiles[(std::size_t(r) * gridCols + c) * 2]);
    });
    // Runs after the summaries are complete because each cell reads its neighbours' results. It
    // writes to a second array, since widening in place would feed already widened cells into the
    // next ones.
    for (int r = 0; r < gridRows; ++r)
      for (int c = 0; c < gridCols; ++c)
        blurNeighbourhood(tiles.data(), gridCols, gridRows, c, r, &grid[(std::size_t(r) * gridCols + c) * 2]);
    std::vector<float> tapRadii(kGatherRadii);
    fillGatherRadii(tapRadii.data());

    lap(T.blurGrid);

    // 6. Bloom: down into A, across into B, up and down back into A.
    std::vector<float> bloomA, bloomB;
    if (P.bloom && (P.bloomCell < 1 || P.bloomCols < 1 || P.bloomRows < 1 || P.bloomCols > w || P.bloomRows > h))
      P.bloom = 0;
    // Each step must be complete before the next starts, as a blurred cell reads cells that other
    // jobs wrote. For the same reason the blur goes from one buffer to the other and not in place.
    if (P.bloom) {
      const int cols = P.bloomCols, rows = P.bloomRows;
      bloomA.assign(std::size_t(cols) * rows * 4, 0.0f);
      bloomB.assign(bloomA.size(), 0.0f);
      pool.parallelFor(0, rows, [&](int lo, int hi) {
        for (int r = lo; r < hi; ++r)
          for (int c = 0; c < cols; ++c)
            bloomDownsample(P, main.data(), w, h, c, r, &bloomA[(std::size_t(r) * cols + c) * 4]);
      });
      pool.parallelFor(0, rows, [&](int lo, int hi) {
        for (int r = lo; r < hi; ++r)
          for (int c = 0; c < cols; ++c) bloomBlur(P, bloomA.data(), c, r, 1, 0, &bloomB[(std::size_t(r) * cols + c) * 4]);
      });
      pool.parallelFor(0, rows, [&](int lo, int hi) {
        for (int r = lo; r < hi; ++r)
          for (int c = 0; c < cols; ++c) bloomBlur(P, bloomB.data(), c, r, 0, 1, &bloomA[(std::size_t(r) * cols + c) * 4]);
      });
    }

    lap(T.bloom);

    // 7. Final pass over the output's rows.
    const StageBuffers buffers{main.data(), w, h, grid.data(), gridCols, gridRows,
                               P.bloom ? bloomA.data() : nullptr, spiral, radius.data(), tapRadii.data()};
    // Cuts the window to both the output and the frame: a window from 100 to 500, an output from 0
    // to 400 and a frame 300 wide leave 100 to 300.
    const int x0 = std::max({window.x0, out.x0, 0}), x1 = std::min({window.x1, out.x1, w});
    const int y0 = std::max({window.y0, out.y0, 0}), y1 = std::min({window.y1, out.y1, h});
    if (out.pixels && x0 < x1)
      pool.parallelFor(y0, y1, [&](int lo, int hi) {
        for (int y = lo; y < hi; ++y) {
          // The output's first float is its pixel (x0, y0), so both coordinates are taken relative
          // to that corner; the stride again counts floats.
          float* row = out.pixels + std::ptrdiff_t(y - out.y0) * out.stride;
          for (int x = x0; x < x1; ++x) stageFinalPixel(P, buffers, x, y, row + std::ptrdiff_t(x - out.x0) * 4);
        }
      });
  }

  lap(T.final);

  // 8. Print.
  if (out.pixels) applyPrint(print, out, window, pool);
  lap(T.print);
}

// Finds the duals that turn a point back into u and v: dualU gives 1 along edgeU and 0 along
// edgeV, and dualV the reverse. Edges (2, 0, 0) and (1, 1, 0) give det 4, dualU (0.5, -0.5, 0) and
// dualV (0, 1, 0).
StageQuad makeStageQuad(const V3& origin, const V3& edgeU, const V3& edgeV) {
  StageQuad q;
  q.origin = toF3(origin);
  q.edgeU = toF3(edgeU);
  q.edgeV = toF3(edgeV);
  const V3 n = cross(edgeU, edgeV);
  const double nl = length(n);
  // Parallel or zero edges have no normal, so +z stands in and avoids a division by zero.
  q.normal = nl > 0 ? toF3(n * (1.0 / nl)) : StageF3{0, 0, 1};
  const double uu = dot(edgeU, edgeU), uv = dot(edgeU, edgeV), vv = dot(edgeV, edgeV);
  const double det = uu * vv - uv * uv;
  // det is zero when the edges are parallel or one has no length; the duals then keep the values
  // StageQuad starts with.
  if (det > 0) {
    q.dualU = toF3((edgeU * vv - edgeV * uv) * (1.0 / det));
    q.dualV = toF3((edgeV * uu - edgeU * uv) * (1.0 / det));
  }
  q.sizeU = float(std::sqrt(uu));
  q.sizeV = float(std::sqrt(vv));
  return q;
}

}  // namespace deduv
