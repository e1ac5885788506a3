// Shades a 16x16 tile a command at a time. A sharp fill's (and a clip's)
// coverage comes for the whole cell at once: each edge's crossing of a sample
// row is found once and added to that row as a step, and a running sum along
// the row gives every pixel's winding. The last opaque command that covers
// the whole tile starts the blend, and flat paint is taken once per tile. A
// tile that holds a wide ramp is drawn from the top down, stops where what
// lies under can no longer show, and lays runs of wide flat ramps at once.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <xmmintrin.h>

#include "film/vector/pixel_paint.h"
#include "tile_blend.h"
#include "tile_fold.h"
#include "tile_media.h"
#include "tile_pixel.h"
#include "tile_spans_rows.h"

namespace sl {
namespace {

constexpr int kT = kTileSize;
constexpr int kPixels = kT * kT;
constexpr int kSamples = kT * 4;  // sample rows of a cell, four a pixel row
// Below this much of it showing through the commands over it, what lies
// under them is not drawn: it could move no channel by a quarter of a level.
constexpr float kHiddenBelow = 0.25f / 255.0f;
// Cells with at most this many segments are tried as covering the whole tile.
constexpr std::int32_t kCoverTrySegments = 16;

// Tile-local pixel box, ends exclusive.
struct Box {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// Samples of one deduv layer over the tile's pixels, for one texture matrix and scale.
struct LayerCache {
  bool valid = false;
  float matrix[9] = {}, scale = 0;
  float rgb[kPixels][3];
  // The grain layer's factor on each channel (deduvLayersAt's grain / 170),
  // a plane a channel, and its most over the tile's pixels in the frame.
  float factor[3][kPixels];
  float most[3] = {};
};

struct TileWork {
  float cov[kPixels];
  float clip[kPixels];
  float edge[kPixels];
  Shade px[kPixels];
  Shade row[kT];  // one pixel row's paint
  std::int32_t clipCmd = -1;
  LayerCache grain, crease;
  // A tile of wide ramps is drawn from the top down, into planes: how much
  // of each channel of what lies under the commands drawn so far still
  // shows through them, and what they laid (UnderTile, blendUnder); px then
  // takes the pixels once they are drawn.
  bool under = false;
  UnderTile planes;
  // Only over blends drawn so far: what shows through is alike in every channel.
  bool overOnly = true;
  FoldRun run;
};

// Lays c's colour at coverage v on pixel i of the tile.
inline void lay(const TileCmd& c, const Shade& col, float v, TileWork& work, int i) {
  if (work.under) {
    work.overOnly = work.overOnly && c.blend != kBlendScreen && c.blend != kBlendMultiply;
    blendUnder(c, col, v, work.planes, i);
  } else {
    blendOnto(c, col, v, work.px[i]);
  }
}

// The layer samples of c over the tile's pixels in frame, taken once for all
// the tile's commands that share the texture matrix and scale.
const LayerCache& deduvLayerTile(const TileCmd& c, int which, float scale, int tx, int ty, const ShadeInputs& in,
                                 const Box& frame, LayerCache& cache) {
  if (cache.valid && cache.scale == scale && std::equal(c.texMatrix, c.texMatrix + 9, cache.matrix)) return cache;
  for (int y = frame.y0; y < frame.y1; ++y)
    deduvLayerRow(c, tx * kT + frame.x0, ty * kT + y, frame.x1 - frame.x0, which, scale, in.deduv, in.deduvSize,
                  cache.rgb + y * kT + frame.x0);
  std::copy(c.texMatrix, c.texMatrix + 9, cache.matrix);
  cache.scale = scale;
  cache.valid = true;
  for (int ch = 0; ch < 3; ++ch) {
    float most = 0;
    for (int y = frame.y0; y < frame.y1; ++y) {
      for (int x = frame.x0; x < frame.x1; ++x) {
        const float f = cache.rgb[y * kT + x][ch] / 170;
        cache.factor[ch][y * kT + x] = f;
        most = f > most ? f : most;
      }
    }
    cache.most[ch] = most;
  }
  return cache;
}

// The pixels of the tile that c may draw, and its cell; false when none.
bool tileCell(const TileCmd& c, int tx, int ty, const ShadeInputs& in, const Box& frame, Box& b, std::int32_t& first,
              std::int32_t& count) {
  if (ty < c.tileRow0 || ty > c.tileRow1) return false;
  const int X0 = tx * kT, Y0 = ty * kT;
  b.x0 = std::max(frame.x0, c.x0 - X0);
  b.x1 = std::min(frame.x1, c.x1 - X0);
  b.y0 = std::max(frame.y0, c.y0 - Y0);
  b.y1 = std::min(frame.y1, c.y1 - Y0);
  if (b.x0 >= b.x1 || b.y0 >= b.y1) return false;
  const int cell = c.tileCols <= 0 ? c.firstCell + (ty - c.tileRow0)
                                   : c.firstCell + (ty - c.tileRow0) * c.tileCols + tx - c.tileCol0;
  first = in.cellRanges[cell * 2];
  count = in.cellRanges[cell * 2 + 1];
  return true;
}

float windingCoverage(float w, bool evenOdd) {
  float cov = std::fabs(w);
  if (evenOdd) {
    cov = cov - 2 * std::floor(cov / 2);
    if (cov > 1) cov = 2 - cov;
  } else {
    cov = std::clamp(cov, 0.0f, 1.0f);
  }
  return cov;
}

// Where the cell's edges cross sample rows s0..s1-1 of tile row ty: four
// floats a crossing (sample row, x, the edge's least x, direction), in the
// cell's edge order.
void findCrossings(const float* segs, const std::int32_t* cellSegs, std::int32_t count, int ty, int s0, int s1,
                   std::vector<float>& out) {
  const int Y0 = ty * kT;
  for (std::int32_t e = 0; e < count; ++e) {
    const float* sg = segs + static_cast<std::size_t>(cellSegs[e]) * 4;
    // Sample rows near the edge's span; the exact crossing test is below.
    // (fmin/fmax: a NaN end gives an empty span, not a wild int.)
    const float lo = std::fmax(std::fmin((std::min(sg[1], sg[3]) - static_cast<float>(Y0)) * 4 - 0.5f, 80.0f), -4.0f);
    const float hi = std::fmax(std::fmin((std::max(sg[1], sg[3]) - static_cast<float>(Y0)) * 4, 80.0f), -8.0f);
    const int a = std::max(s0, static_cast<int>(std::floor(lo)) - 1);
    const int z = std::min(s1 - 1, static_cast<int>(std::ceil(hi)) + 1);
    const float dir = sg[1] < sg[3] ? 1.0f : -1.0f;
    const float least = std::min(sg[0], sg[2]);
    for (int s = a; s <= z; ++s) {
      const float ys = static_cast<float>(Y0 + (s >> 2)) + ((s & 3) + 0.5f) * 0.25f;
      if ((sg[1] >= ys) == (sg[3] >= ys)) continue;
      const float xc = sg[0] + (sg[2] - sg[0]) * (ys - sg[1]) / (sg[3] - sg[1]);
      out.insert(out.end(), {static_cast<float>(s), xc, least, dir});
    }
  }
}

// A row's cached crossings stop here (4 floats each); a real frame's row
// holds some tens of thousands of floats.
constexpr std::size_t kMaxRowCrossings = std::size_t{1} << 19;
// Edges whose crossings are found, and applied, at a time when a cell is not
// cached: each edge crosses at most 67 sample rows of a tile, so a batch
// holds some seventy thousand floats however many edges the cell has.
constexpr std::int32_t kEdgeBatch = 256;

// The crossings of c's cell in the tile row, when the row keeps them: a cell
// that spans the whole row (no columns) is crossed once for all the row's
// tiles. False when the cell's crossings are to be found batch by batch:
// cells of columns, clips, and a cell that would take the row past its bound
// (found so once, and then passed over for the rest of the row).
bool cachedCrossings(const TileCmd& c, std::int32_t cmd, int ty, std::int32_t first, std::int32_t count,
                     const ShadeInputs& in, int s0, int s1, TileRowCache& cache, std::int32_t& from,
                     std::int32_t& to) {
  if (c.tileCols > 0 || cmd < 0) return false;
  if (cache.ty != ty) {
    cache.ty = ty;
    ++cache.generation;
    cache.crossings.clear();
  }
  if (cache.slots.size() <= static_cast<std::size_t>(cmd)) cache.slots.resize(static_cast<std::size_t>(cmd) + 1);
  TileRowCache::Slot& slot = cache.slots[static_cast<std::size_t>(cmd)];
  if (slot.generation != cache.generation || slot.s0 != s0 || slot.s1 != s1) {
    slot.generation = cache.generation;
    slot.s0 = s0;
    slot.s1 = s1;
    slot.from = static_cast<std::int32_t>(cache.crossings.size());
    slot.to = -1;
    for (std::int32_t e = 0; e < count; e += kEdgeBatch) {
      findCrossings(in.segs, in.cellSegs + first + e, std::min(kEdgeBatch, count - e), ty, s0, s1, cache.crossings);
      if (cache.crossings.size() > kMaxRowCrossings) {
        cache.crossings.resize(static_cast<std::size_t>(slot.from));
        return false;
      }
    }
    slot.to = static_cast<std::int32_t>(cache.crossings.size());
  }
  from = slot.from;
  to = slot.to;
  return to >= 0;
}

// Coverage of a sharp cell over box b of the tile into cov (row-major, 16 a
// row): the sample rows and the amounts of the per-pixel rule, where pixel x
// takes clamp01(x + 1 - xc) of an edge crossing at xc.
void sharpCell(const TileCmd& c, std::int32_t cmd, int tx, int ty, std::int32_t first, std::int32_t count,
               const ShadeInputs& in, const Box& b, TileRowCache& cache, float* cov) {
  const int X0 = tx * kT;
  const int s0 = b.y0 * 4, s1 = b.y1 * 4;
  const bool evenOdd = c.evenOdd != 0;
  float base[kSamples];
  for (int s = s0; s < s1; ++s) base[s] = c.tileCols > 0 ? static_cast<float>(in.cellSegs[first - kSamples + s]) : 0.0f;
  if (count == 0) {
    for (int row = b.y0; row < b.y1; ++row) {
      float sum = 0;
      for (int k = 0; k < 4; ++k) sum += windingCoverage(base[row * 4 + k], evenOdd);
      std::fill(cov + row * kT + b.x0, cov + row * kT + b.x1, sum * 0.25f);
    }
    return;
  }
  // Pixel rows no edge crosses inside the tile keep one winding along the
  // row. Steps are kept by pixel row, x and sample row, so the four sample
  // rows of a pixel row run side by side.
  float diff[kT][kT + 1][4];
  bool stepped[kT] = {};
  const float left = static_cast<float>(X0), right = static_cast<float>(X0 + kT);
  // Applies the crossings from..to of a list, in the cell's edge order.
  auto apply = [&](const std::vector<float>& crossings, std::size_t from, std::size_t to) {
    for (std::size_t n = from; n < to; n += 4) {
      const float* k = &crossings[n];
      const float xc = k[1], dir = k[3];
      if (k[2] >= right || !(xc < right)) continue;
      const int s = static_cast<int>(k[0]);
      if (xc <= left) {
        base[s] += dir;
        continue;
      }
      const int i = static_cast<int>(std::floor(xc)) - X0;
      const float part = static_cast<float>(X0 + i + 1) - xc;
      const int row = s >> 2;
      if (!stepped[row]) {
        std::memset(diff[row], 0, sizeof diff[row]);  // a fixed size: plain stores
        stepped[row] = true;
      }
      diff[row][i][s & 3] += dir * part;
      diff[row][i + 1][s & 3] += dir * (1 - part);
    }
  };
  std::int32_t from = 0, to = 0;
  if (cachedCrossings(c, cmd, ty, first, count, in, s0, s1, cache, from, to)) {
    apply(cache.crossings, static_cast<std::size_t>(from), static_cast<std::size_t>(to));
  } else {
    for (std::int32_t e = 0; e < count; e += kEdgeBatch) {
      cache.scratch.clear();
      findCrossings(in.segs, in.cellSegs + first + e, std::min(kEdgeBatch, count - e), ty, s0, s1, cache.scratch);
      apply(cache.scratch, 0, cache.scratch.size());
    }
  }
  for (int row = b.y0; row < b.y1; ++row) {
    const float* wb = base + row * 4;
    if (!stepped[row]) {
      float sum = 0;
      for (int k = 0; k < 4; ++k) sum += windingCoverage(wb[k], evenOdd);
      std::fill(cov + row * kT + b.x0, cov + row * kT + b.x1, sum * 0.25f);
      continue;
    }
    float w0 = wb[0], w1 = wb[1], w2 = wb[2], w3 = wb[3];
    float* out = cov + row * kT;
    const float(*d)[4] = diff[row];
    for (int x = 0; x < b.x0; ++x) {  // steps left of the box still count
      w0 += d[x][0];
      w1 += d[x][1];
      w2 += d[x][2];
      w3 += d[x][3];
    }
    if (evenOdd) {
      for (int x = b.x0; x < b.x1; ++x) {
        w0 += d[x][0];
        w1 += d[x][1];
        w2 += d[x][2];
        w3 += d[x][3];
        out[x] = (((windingCoverage(w0, true) + windingCoverage(w1, true)) + windingCoverage(w2, true)) +
                  windingCoverage(w3, true)) * 0.25f;
      }
    } else {
      for (int x = b.x0; x < b.x1; ++x) {
        w0 += d[x][0];
        w1 += d[x][1];
        w2 += d[x][2];
        w3 += d[x][3];
        out[x] = (((std::min(std::fabs(w0), 1.0f) + std::min(std::fabs(w1), 1.0f)) + std::min(std::fabs(w2), 1.0f)) +
                  std::min(std::fabs(w3), 1.0f)) * 0.25f;
      }
    }
  }
}

// True when c's paint is one colour over the tile: no gradient, picture,
// deduv shading or texture layer (a texture kind alone only clamps it).
bool flatPaint(const TileCmd& c) {
  if (c.paint == kPaintLinear || c.paint == kPaintRadial || c.paint == kPaintPicture) return false;
  if (c.stroke == 0 && c.edgeAmount > 0) return false;
  return !(c.texAmount > 0) && !(c.creaseAmount > 0);
}

bool plainBlend(const TileCmd& c) { return c.blend != kBlendScreen && c.blend != kBlendMultiply; }

// True when c paints every pixel of the tile inside the frame with coverage 1
// and alpha 1, so nothing before it in the tile shows. Gradients between
// opaque colours qualify; shading and textures change colour, not alpha.
bool hidesTile(const TileCmd& c, std::int32_t cmd, int tx, int ty, const ShadeInputs& in, const Box& frame,
               TileWork& work, TileRowCache& cache, int& tries) {
  if (c.stroke != 0 || c.aliased > 0.5f || c.soft > 0.5f || c.clipCmd >= 0 || !plainBlend(c)) return false;
  if (c.opacity != 1.0f || c.paint == kPaintPicture || c.color[3] != 1.0f) return false;
  if ((c.paint == kPaintLinear || c.paint == kPaintRadial) && c.color2[3] != 1.0f) return false;
  Box b;
  std::int32_t first = 0, count = 0;
  if (!tileCell(c, tx, ty, in, frame, b, first, count)) return false;
  if (b.x0 != frame.x0 || b.y0 != frame.y0 || b.x1 != frame.x1 || b.y1 != frame.y1) return false;
  if (count > kCoverTrySegments || (count == 0 && c.tileCols <= 0)) return false;
  if (count > 0 && tries-- <= 0) return false;
  sharpCell(c, cmd, tx, ty, first, count, in, b, cache, work.cov);
  for (int y = b.y0; y < b.y1; ++y)
    for (int x = b.x0; x < b.x1; ++x)
      if (work.cov[y * kT + x] != 1.0f) return false;
  return true;
}

// Clip coverage over the tile's pixels inside the frame; 0 outside the clip's box.
void clipTile(std::int32_t clip, int tx, int ty, const ShadeInputs& in, const Box& frame, TileRowCache& cache,
              float* out) {
  std::fill(out, out + kPixels, 0.0f);
  Box b;
  std::int32_t first = 0, count = 0;
  const TileCmd& c = in.cmds[clip];
  if (tileCell(c, tx, ty, in, frame, b, first, count)) sharpCell(c, clip, tx, ty, first, count, in, b, cache, out);
}

// Adds, at steps[x], the winding of the cell's segments that cross the row
// py between pixel centres x - 1 and x of the tile (pixel x's centre is the
// first right of the crossing); steps[0] takes those left of the tile.
void rowWindingSteps(const ShadeInputs& in, std::int32_t first, std::int32_t count, int X0, float py, int* steps) {
  for (std::int32_t e = 0; e < count; ++e) {
    const float* s = in.segs + static_cast<std::size_t>(in.cellSegs[first + e]) * 4;
    if ((s[1] >= py) == (s[3] >= py)) continue;
    const float xc = s[0] + (s[2] - s[0]) * (py - s[1]) / (s[3] - s[1]);
    if (!(xc == xc)) continue;
    int xi = static_cast<int>(std::fmax(std::fmin(std::floor(xc - static_cast<float>(X0) - 0.5f), 17.0f), -2.0f)) + 1;
    xi = std::clamp(xi, 0, kT);
    while (xi > 0 && (X0 + xi - 1) + 0.5f > xc) --xi;
    while (xi < kT && !((X0 + xi) + 0.5f > xc)) ++xi;
    steps[xi] += s[1] < s[3] ? 1 : -1;
  }
}

// The entry of list for tile (tx, ty) under key: the one kept (found), or a
// new one in a free place or the oldest's, with its key and tile set.
template <class Entry, std::size_t N>
Entry& keptTile(std::vector<Entry>& list, std::size_t& next, std::size_t most, const float (&key)[N], int tx, int ty,
                bool& found) {
  static_assert(sizeof(Entry::key) == sizeof(key));
  found = true;
  for (Entry& e : list)
    if (e.tx == tx && e.ty == ty && std::equal(key, key + N, e.key)) return e;
  found = false;
  Entry* out = nullptr;
  if (list.size() < most) {
    list.emplace_back();
    out = &list.back();
  } else {
    out = &list[next++ % most];
  }
  std::copy(key, key + N, out->key);
  out->tx = tx;
  out->ty = ty;
  return *out;
}

// The noise terms of c over tile (tx, ty), kept a row at a time: the
// cache's entry of a stroke with the same mapping, seed and terms, or a new
// one. Looked up once a command's tile; its rows are found as they are read.
TileRowCache::NoiseTile& tileNoise(const TileCmd& c, int tx, int ty, unsigned terms, TileRowCache& cache) {
  constexpr std::size_t kNoiseTiles = 12;
  const float key[9] = {c.localMatrix[0], c.localMatrix[1], c.localMatrix[2], c.localMatrix[3], c.localMatrix[4],
                        c.localMatrix[5], c.seedValue, static_cast<float>(terms), needsLocalPoint(c) ? 1.0f : 0.0f};
  bool found = false;
  TileRowCache::NoiseTile& entry = keptTile(cache.noise, cache.nextNoise, kNoiseTiles, key, tx, ty, found);
  if (!found) entry.rows = 0;
  return entry;
}

// Row y of entry (tileNoise's for c and terms), over the tile's columns in
// the frame (index 0 is column frame.x0).
const StrokeNoiseRows& tileNoiseRow(TileRowCache::NoiseTile& entry, const TileCmd& c, int tx, int ty, int y,
                                    const Box& frame, unsigned terms) {
  StrokeNoiseRows& out = entry.row[y];
  if (!(entry.rows >> y & 1u)) {
    const float py = (ty * kT + y) + 0.5f;
    float lxs[kT] = {}, lys[kT] = {};
    const int n = frame.x1 - frame.x0;
    if (needsLocalPoint(c))
      for (int x = 0; x < n; ++x) localPoint(c, (tx * kT + frame.x0 + x) + 0.5f, py, lxs[x], lys[x]);
    strokeNoiseRows(c, lxs, lys, n, terms, out);
    entry.rows |= 1u << y;
  }
  return out;
}

// The factor of c's procedural texture over tile (tx, ty), kept a row at a
// time: the cache's entry of a command with the same texture, or a new one.
TileRowCache::TextureTile& tileTexture(const TileCmd& c, int tx, int ty, TileRowCache& cache) {
  constexpr std::size_t kTiles = 4;
  float key[12];
  std::copy(c.texMatrix, c.texMatrix + 9, key);
  key[9] = c.texScale;
  key[10] = c.texAmount;
  key[11] = c.texKind > 0.5f ? 1.0f : 0.0f;
  bool found = false;
  TileRowCache::TextureTile& entry = keptTile(cache.textures, cache.nextTexture, kTiles, key, tx, ty, found);
  if (!found) entry.rows = 0;
  return entry;
}

// Row y of entry (tileTexture's for c) over the tile's columns in the frame
// (index 0 is column frame.x0).
const float* tileTextureRow(TileRowCache::TextureTile& entry, const TileCmd& c, int tx, int ty, int y,
                            const Box& frame) {
  if (!(entry.rows >> y & 1u)) {
    textureFactorRow(c, tx * kT + frame.x0, ty * kT + y, frame.x1 - frame.x0, entry.factor[y]);
    entry.rows |= 1u << y;
  }
  return entry.factor[y];
}

const float* tileGrain(const TileCmd& c, int tx, int ty, TileRowCache& cache);

// Row y of deduvGrainPart over tile (tx, ty)'s columns for c's local mapping,
// kept for the next command of the same mapping.
const float* tileWashGrainRow(const TileCmd& c, int tx, int ty, int y, TileRowCache& cache) {
  constexpr std::size_t kTiles = 4;
  float key[12] = {};
  std::copy(c.localMatrix, c.localMatrix + 6, key);
  bool found = false;
  TileRowCache::TextureTile* entry = &keptTile(cache.washGrain, cache.nextWashGrain, kTiles, key, tx, ty, found);
  if (!found) entry->rows = 0;
  if (!(entry->rows >> y & 1u)) {
    float lx[kT], ly[kT];
    for (int x = 0; x < kT; ++x) localPoint(c, tx * kT + x + 0.5f, ty * kT + y + 0.5f, lx[x], ly[x]);
    deduvGrainPart(lx, ly, kT, entry->factor[y]);
    entry->rows |= 1u << y;
  }
  return entry->factor[y];
}

// A wide soft marker or chalk stroke over box b (plain and pencil ones go
// through rampCells): the noise at the pixels and their sample points, then
// each pixel's winner and coverage (tile_media.h).
void mediaCells(const TileCmd& c, int tx, int ty, const ShadeInputs& in, const Box& b, const Box& frame,
                TileWork& work, TileRowCache& cache) {
  const int X0 = tx * kT, Y0 = ty * kT, f0 = frame.x0;
  const unsigned terms = strokeNoiseUse(c);
  const bool pen = (terms & kNoisePen) != 0;
  MediaPixels& p = cache.media;
  // The grain a tile at a time, its part without the seed shared by the
  // strokes of one mapping (a drawing's); the other terms a row at a time.
  const float* grain = (terms & kNoiseGrain) ? tileGrain(c, tx, ty, cache) : nullptr;
  TileRowCache::NoiseTile& noise = tileNoise(c, tx, ty, terms & ~kNoiseGrain, cache);
  for (int y = b.y0; y < b.y1; ++y) {
    // Indexed by the tile's column less frame.x0.
    const StrokeNoiseRows& nz = tileNoiseRow(noise, c, tx, ty, y, frame, terms & ~kNoiseGrain);
    const float py = (Y0 + y) + 0.5f;
    const int o = y * kT;
    for (int x = b.x0; x < b.x1; ++x) {
      // strokeSample's point.
      const float px = (X0 + x) + 0.5f;
      p.sx[o + x] = pen ? px + (nz.penX[x - f0] - 0.5f) * 2 * c.pen : px;
      p.sy[o + x] = pen ? py + (nz.penY[x - f0] - 0.5f) * 2 * c.pen : py;
    }
    if (terms & kNoiseWidth) std::copy(nz.width + b.x0 - f0, nz.width + b.x1 - f0, p.width + o + b.x0);
    if (terms & kNoiseChalk) {
      std::copy(nz.wobble + b.x0 - f0, nz.wobble + b.x1 - f0, p.wobble + o + b.x0);
      std::copy(nz.fine + b.x0 - f0, nz.fine + b.x1 - f0, p.fine + o + b.x0);
    }
    if (grain) std::copy(grain + o + b.x0, grain + o + b.x1, p.grain + o + b.x0);
  }
  mediaTileCoverage(c, in, tx, ty, b.x0, b.y0, b.x1, b.y1, p, work.cov);
}

// Soft fills without edge shading are wholly in or out beyond their softness.
// A cell's segments as x, y, dx, dy and length² at the start of each run of
// `stride` floats; the caller fills any fields after those five.
void packSegments(const ShadeInputs& in, std::int32_t first, std::int32_t count, int stride, std::vector<float>& segs) {
  segs.resize(static_cast<std::size_t>(count) * stride);
  for (std::int32_t e = 0; e < count; ++e) {
    const float* sg = in.segs + static_cast<std::size_t>(in.cellSegs[first + e]) * 4;
    float* q = &segs[static_cast<std::size_t>(e) * stride];
    q[0] = sg[0];
    q[1] = sg[1];
    q[2] = sg[2] - sg[0];
    q[3] = sg[3] - sg[1];
    q[4] = q[2] * q[2] + q[3] * q[3];
  }
}

bool softReach(const TileCmd& c, float& reach) {
  if (c.stroke != 0 || c.aliased > 0.5f || !(c.soft > 0.5f) || c.edgeAmount > 0) return false;
  reach = c.soft + 0.05f;
  return std::isfinite(reach);
}

// A soft fill's coverage over box b: the winding of each pixel centre by a
// running sum along its row; pixels beyond reach of every edge are wholly
// in or out, the others take the distance to the nearest edge, with each
// edge's direction and length taken once per tile.
void softCells(const TileCmd& c, int tx, int ty, std::int32_t first, std::int32_t count, const ShadeInputs& in,
               const Box& b, const std::uint32_t* rows, TileRowCache& cache, float* cov) {
  const int X0 = tx * kT, Y0 = ty * kT;
  constexpr int kStride = 5;  // x, y, dx, dy, length²
  std::vector<float>& segs = cache.scratch;
  packSegments(in, first, count, kStride, segs);
  for (int y = b.y0; y < b.y1; ++y) {
    const float py = (Y0 + y) + 0.5f;
    int steps[kT + 1] = {};
    int j = c.tileCols > 0 ? in.cellSegs[first - kT + y] : 0;
    rowWindingSteps(in, first, count, X0, py, steps);
    for (int x = 0; x < b.x1; ++x) {
      j += steps[x];
      if (x < b.x0) continue;
      const bool inside = c.evenOdd ? (std::abs(j) % 2) == 1 : std::abs(j) > 0;
      if (!((rows[y] >> x) & 1u)) {
        cov[y * kT + x] = inside ? 1.0f : 0.0f;
        continue;
      }
      const float px = (X0 + x) + 0.5f;
      float d = kNoEdge;
      for (std::int32_t e = 0; e < count; ++e) {
        const float* q = &segs[static_cast<std::size_t>(e) * kStride];
        const float t = q[4] > 1e-12f ? std::clamp(((px - q[0]) * q[2] + (py - q[1]) * q[3]) / q[4], 0.0f, 1.0f) : 0.0f;
        const float ex = q[0] + q[2] * t - px, ey = q[1] + q[3] * t - py;
        const float dist = std::sqrt(ex * ex + ey * ey);
        if (dist < d) d = dist;
      }
      const float u = inside ? d : -d;
      cov[y * kT + x] = std::clamp(u / (2 * c.soft) + 0.5f, 0.0f, 1.0f);
    }
  }
}

// Strokes without pen or stroke style (dashes only move ink away) leave
// every pixel farther than reach from all their segments untouched.
bool strokeReach(const TileCmd& c, float& reach) {
  if (c.stroke == 0 || c.strokeStyle > 0.5f || c.pen > 0 || c.penB > 0) return false;
  const float w = c.halfWidth;
  reach = std::max({c.soft > 0.5f ? c.soft + w : 0.0f, w + 0.5f, 1.0f}) + 0.05f;
  return std::isfinite(reach);
}

// Marks, row by row, the pixels of box b within reach of a segment of the cell.
void nearRows(int tx, int ty, std::int32_t first, std::int32_t count, const ShadeInputs& in, const Box& b, float reach,
              std::uint32_t* rows) {
  const float X0 = static_cast<float>(tx * kT), Y0 = static_cast<float>(ty * kT);
  for (int y = b.y0; y < b.y1; ++y) rows[y] = 0;
  for (std::int32_t e = 0; e < count; ++e) {
    const float* sg = in.segs + static_cast<std::size_t>(in.cellSegs[first + e]) * 4;
    const float dy = sg[3] - sg[1];
    for (int y = b.y0; y < b.y1; ++y) {
      const float py = Y0 + y + 0.5f;
      // The part of the segment within reach of the row's line, widened by reach.
      float t0 = 0, t1 = 1;
      if (std::fabs(dy) > 1e-6f) {
        t0 = (py - reach - sg[1]) / dy;
        t1 = (py + reach - sg[1]) / dy;
        if (t0 > t1) std::swap(t0, t1);
        t0 = std::max(t0, 0.0f);
        t1 = std::min(t1, 1.0f);
        if (!(t0 <= t1)) continue;
      } else if (!(std::fabs(py - sg[1]) <= reach)) {
        continue;
      }
      const float xa = sg[0] + (sg[2] - sg[0]) * t0, xb = sg[0] + (sg[2] - sg[0]) * t1;
      const float lo = std::fmax(std::min(xa, xb) - reach - X0 - 0.5f, -1.0f);
      const float hi = std::fmin(std::max(xa, xb) + reach - X0 - 0.5f, static_cast<float>(kT));
      const int x0 = std::max(b.x0, static_cast<int>(std::ceil(lo)));
      const int x1 = std::min(b.x1 - 1, static_cast<int>(std::floor(hi)));
      if (x0 > x1) continue;
      rows[y] |= ((2u << x1) - 1) & ~((1u << x0) - 1);
    }
  }
}

// Strokes with no pen, wobble or stroke style: the per-pixel rule of the
// reference with each segment's direction, length and dash offset taken
// once per tile. False when c is not such a stroke.
bool plainStroke(const TileCmd& c) {
  return c.stroke != 0 && c.aliased <= 0.5f && !(c.strokeStyle > 0.5f) && !(c.pen > 0) && !(c.penB > 0) &&
         !(c.penC > 0);
}

void plainStrokeCells(const TileCmd& c, int tx, int ty, std::int32_t first, std::int32_t count,
                      const ShadeInputs& in, const Box& b, const std::uint32_t* rows, TileRowCache& cache,
                      float* cov) {
  constexpr int kStride = 7;  // x, y, dx, dy, length², length, distance along the line
  std::vector<float>& segs = cache.scratch;
  packSegments(in, first, count, kStride, segs);
  for (std::int32_t e = 0; e < count; ++e) {
    const std::int32_t si = in.cellSegs[first + e];
    float* q = &segs[static_cast<std::size_t>(e) * kStride];
    q[5] = c.dashOn > 0 ? std::hypot(q[2], q[3]) : 0.0f;
    q[6] = in.segExtra[static_cast<std::size_t>(si) * 2];
  }
  const bool dashed = c.dashOn > 0;
  const float period = c.dashOn + c.dashOff;
  const float w = c.halfWidth;
  for (int y = b.y0; y < b.y1; ++y) {
    const float py = (ty * kT + y) + 0.5f;
    for (int x = b.x0; x < b.x1; ++x) {
      if (!((rows[y] >> x) & 1u)) {
        cov[y * kT + x] = 0;
        continue;
      }
      const float px = (tx * kT + x) + 0.5f;
      float best = kNoEdge;
      for (std::int32_t e = 0; e < count; ++e) {
        const float* q = &segs[static_cast<std::size_t>(e) * kStride];
        const float t = q[4] > 1e-12f ? std::clamp(((px - q[0]) * q[2] + (py - q[1]) * q[3]) / q[4], 0.0f, 1.0f) : 0.0f;
        const float ex = q[0] + q[2] * t - px, ey = q[1] + q[3] * t - py;
        float d = std::sqrt(ex * ex + ey * ey);
        if (dashed) {
          const float along = q[5] * t + q[6] + c.dashPhase;
          const float m = along - std::floor(along / period) * period;
          const float gap = m > c.dashOn ? std::min(m - c.dashOn, period - m) : 0.0f;
          d = std::sqrt(gap * gap + d * d);
        }
        if (d < best) best = d;
      }
      const float g = best;
      float v;
      if (c.soft > 0.5f) {
        v = std::clamp((c.soft + w - g) / (2 * c.soft), 0.0f, 1.0f);
      } else if (w < 0.5f) {
        v = g < 1 ? 2 * w * (1 - g) : 0.0f;
      } else {
        v = std::clamp(w + 0.5f - g, 0.0f, 1.0f);
      }
      cov[y * kT + x] = v;
    }
  }
}

// The grain term of strokeNoiseRows over the tile's 256 pixels (the part
// that takes the seed, and the part that does not, shared by mapping).
const float* tileGrain(const TileCmd& c, int tx, int ty, TileRowCache& cache) {
  const float local = needsLocalPoint(c) ? 1.0f : 0.0f;
  const float key[8] = {c.localMatrix[0], c.localMatrix[1], c.localMatrix[2], c.localMatrix[3],
                        c.localMatrix[4], c.localMatrix[5], c.seedValue,       local};
  constexpr std::size_t kGrainTiles = 8;
  bool found = false;
  TileRowCache::GrainTile* grain = &keptTile(cache.grains, cache.nextGrain, kGrainTiles, key, tx, ty, found);
  if (found) return grain->v;
  float partKey[8];
  std::copy(key, key + 8, partKey);
  partKey[6] = 0;
  TileRowCache::GrainTile* part = nullptr;
  float u[kPixels], v[kPixels], a[kPixels];
  part = &keptTile(cache.grainParts, cache.nextGrainPart, kGrainTiles, partKey, tx, ty, found);
  if (!found) {
    // The part without the seed, and the seeded half's coordinates before
    // the seed, once for the strokes of the mapping.
    float lx[kPixels] = {}, ly[kPixels] = {};
    if (local > 0)
      for (int k = 0; k < kPixels; ++k)
        localPoint(c, (tx * kT + k % kT) + 0.5f, (ty * kT + k / kT) + 0.5f, lx[k], ly[k]);
    for (int k = 0; k < kPixels; ++k) {
      u[k] = 1.9f * lx[k] + 3;
      v[k] = 1.9f * ly[k] + 0;
      part->u75[k] = 0.75f * lx[k] + 0;
      part->v75[k] = 0.75f * ly[k];
    }
    valueNoiseRow(u, v, part->v, kPixels);
  }
  const float s = c.seedValue;
  for (int k = 0; k < kPixels; ++k) v[k] = part->v75[k] + s;
  valueNoiseRow(part->u75, v, a, kPixels);
  for (int k = 0; k < kPixels; ++k) grain->v[k] = 0.6f * a[k] + 0.4f * part->v[k];
  return grain->v;
}

// A wide ramp through the lattice over box b, then the grain of pencil and
// dry-brush strokes at each pixel, shared by the strokes of one drawing.
void rampCells(std::int32_t cmd, int tx, int ty, const ShadeInputs& in, const Box& b, TileWork& work,
               TileRowCache& cache) {
  const TileCmd& c = in.cmds[cmd];
  rampTile(cmd, in, tx, ty, b.x0, b.y0, b.x1, b.y1, &cache.ramp, work.cov);
  const auto unit = [](float v) { return std::min(std::max(v, 0.0f), 1.0f); };
  if (c.stroke == 0 && c.edgeAmount > 0) {
    // The edge distance, its wobble a pixel row at a time, and softFillCoverage's ramp.
    const int X0 = tx * kT, Y0 = ty * kT, n = b.x1 - b.x0;
    const float s = c.seedValue;
    const bool sharp = c.edgeSharp > 0.5f;
    for (int y = b.y0; y < b.y1; ++y) {
      float* u = work.cov + y * kT;
      float* edge = work.edge + y * kT;
      if (c.edgeD > 0) {
        float nu[kT], nv[kT], w[kT];
        for (int x = b.x0; x < b.x1; ++x) {
          float lx, ly;
          localPoint(c, (X0 + x) + 0.5f, (Y0 + y) + 0.5f, lx, ly);
          nu[x] = 0.04f * lx + s;
          nv[x] = 0.04f * ly;
        }
        valueNoiseRow(nu + b.x0, nv + b.x0, w + b.x0, n);
        for (int x = b.x0; x < b.x1; ++x) u[x] += (w[x] - 0.5f) * 2 * c.edgeD;
      }
      for (int x = b.x0; x < b.x1; ++x) {
        edge[x] = u[x];
        u[x] = sharp ? unit(u[x] + 0.5f) : unit(u[x] / (2 * c.soft) + 0.5f);
      }
    }
    return;
  }
  if (!rampGrain(c)) {
    // rampCoverage of a fill or a plain stroke: the ramp held to 0..1.
    for (int y = b.y0; y < b.y1; ++y)
      for (int x = b.x0; x < b.x1; ++x) work.cov[y * kT + x] = unit(work.cov[y * kT + x]);
    return;
  }
  const float* grain = tileGrain(c, tx, ty, cache);
  // pencilGrain, or dryBrush where there is coverage, with the command's
  // numbers taken out of the loops.
  static const bool wide = __builtin_cpu_supports("avx2");
  if (c.strokeStyle > 0.5f) {
    const float p4 = c.styleParams[4], p5 = c.styleParams[5];
    if (wide) {
      spans::pencilStepsAvx2(work.cov, grain, b.x0, b.y0, b.x1, b.y1, p4, p5);
    } else {
      spans::pencilStepsPlain(work.cov, grain, b.x0, b.y0, b.x1, b.y1, p4, p5);
    }
  } else if (wide) {
    spans::dryStepsAvx2(work.cov, grain, b.x0, b.y0, b.x1, b.y1, c.penC);
  } else {
    spans::dryStepsPlain(work.cov, grain, b.x0, b.y0, b.x1, b.y1, c.penC);
  }
}

}  // namespace

namespace spans {

void pencilStepsPlain(float* cov, const float* g, int x0, int y0, int x1, int y1, float p4, float p5) {
  pencilSteps(cov, g, x0, y0, x1, y1, p4, p5);
}

void dryStepsPlain(float* cov, const float* g, int x0, int y0, int x1, int y1, float dry) {
  drySteps(cov, g, x0, y0, x1, y1, dry);
}

}  // namespace spans

namespace {

void drawCommand(std::int32_t cmd, int tx, int ty, const ShadeInputs& in, const Box& frame, TileWork& work,
                 TileRowCache& cache) {
  const TileCmd& c = in.cmds[cmd];
  Box b;
  std::int32_t first = 0, count = 0;
  if (!tileCell(c, tx, ty, in, frame, b, first, count)) return;
  const int X0 = tx * kT, Y0 = ty * kT;
  const bool sharp = c.aliased <= 0.5f && c.stroke == 0 && c.soft <= 0.5f;
  const bool local = needsLocalPoint(c);
  const bool edges = c.stroke == 0 && c.edgeAmount > 0;
  if (sharp) {
    sharpCell(c, cmd, tx, ty, first, count, in, b, cache, work.cov);
  } else if (rampLattice(c)) {
    rampCells(cmd, tx, ty, in, b, work, cache);
  } else if (mediaStroke(c)) {
    mediaCells(c, tx, ty, in, b, frame, work, cache);
  } else {
    std::uint32_t rows[kT];
    float reach = 0;
    const bool soft = softReach(c, reach);
    const bool near = soft || strokeReach(c, reach);
    if (near) nearRows(tx, ty, first, count, in, b, reach, rows);
    if (soft) softCells(c, tx, ty, first, count, in, b, rows, cache, work.cov);
    const bool plain = soft || (near && plainStroke(c));
    if (plain && !soft) plainStrokeCells(c, tx, ty, first, count, in, b, rows, cache, work.cov);
    // Pen and styled strokes take their noise terms a pixel row at a time.
    const bool rowNoise = !plain && strokeNoiseTerms(c);
    for (int y = b.y0; y < b.y1 && !plain; ++y) {
      float lxs[kT], lys[kT];
      StrokeNoise noise[kT];
      if (rowNoise) {
        for (int x = b.x0; x < b.x1; ++x) {
          lxs[x] = lys[x] = 0;
          if (local) localPoint(c, X0 + x + 0.5f, Y0 + y + 0.5f, lxs[x], lys[x]);
        }
        strokeNoiseRow(c, lxs + b.x0, lys + b.x0, b.x1 - b.x0, noise + b.x0);
      }
      for (int x = b.x0; x < b.x1; ++x) {
        if (near && !((rows[y] >> x) & 1u)) {
          if (!soft) work.cov[y * kT + x] = 0;
          continue;
        }
        float lx = 0, ly = 0;
        if (local) localPoint(c, X0 + x + 0.5f, Y0 + y + 0.5f, lx, ly);
        float u;
        bool skip;
        const float v = pixelCoverage(c, X0 + x, Y0 + y, first, count, in, lx, ly, u, skip,
                                      rowNoise ? noise + x : nullptr);
        work.cov[y * kT + x] = skip ? 0.0f : v;
        if (edges) work.edge[y * kT + x] = u;
      }
    }
  }
  if (c.clipCmd >= 0) {
    const std::int32_t ci = static_cast<std::int32_t>(c.clipCmd);
    if (work.clipCmd != ci) {
      clipTile(ci, tx, ty, in, frame, cache, work.clip);
      work.clipCmd = ci;
    }
  }
  const bool flat = flatPaint(c);
  const Shade flatCol = flat ? commandColor(c, X0 + 0.5f, Y0 + 0.5f, 0, 0, kNoEdge, in) : Shade{};
  // Deduv texture layers depend on the pixel only: sampled once per tile.
  const bool layers = !flat && c.texKind > 1.5f && in.deduvSize > 0.5f;
  const float* grain = nullptr;
  const float* crease = nullptr;
  if (layers && c.texAmount > 0)
    grain = &deduvLayerTile(c, 0, c.texScale, tx, ty, in, frame, work.grain).rgb[0][0];
  if (layers && c.creaseAmount > 0)
    crease = &deduvLayerTile(c, 1, c.creaseScale, tx, ty, in, frame, work.crease).rgb[0][0];
  // A flat opaque colour at full coverage replaces what lies below.
  const bool runs = flat && plainBlend(c) && flatCol.a == 1.0f && c.opacity == 1.0f;
  const Shade over{flatCol.r, flatCol.g, flatCol.b, 1.0f};
  if (flat && plainBlend(c) && c.clipCmd < 0) {
    // The common case, without the per-pixel choices of the loop below.
    const FlatBlend f{flatCol.r, flatCol.g, flatCol.b, flatCol.a, c.opacity, runs};
    if (work.under) {
      blendFlatUnder(f, work.cov, work.planes, b.x0, b.y0, b.x1, b.y1);
    } else {
      blendFlat(f, work.cov, work.px, b.x0, b.y0, b.x1, b.y1);
    }
    return;
  }
  if (!flat) {
    // Paint, edge shading and procedural textures a pixel row at a time: the
    // gradient and noise loops run over the row's pixels together.
    const int n = b.x1 - b.x0;
    Shade* cols = work.row;
    TileRowCache::TextureTile* texture = !layers && c.texAmount > 0 ? &tileTexture(c, tx, ty, cache) : nullptr;
    // One colour times a factor a pixel, shared by the tile's commands of the
    // same texture (a procedural texture's, or a deduv grain layer's that
    // takes no channel past 1): laid under straight from the factors.
    if (work.under && plainBlend(c) && c.paint == kPaintSolid && !edges) {
      const Shade col = paintColor(c, X0 + 0.5f, Y0 + 0.5f, in.pictures, in.bakeAtlas);
      const float paint[4] = {col.r, col.g, col.b, col.a};
      const LayerCache* g = layers && grain && !crease ? &work.grain : nullptr;
      const bool unclamped = g && !(col.r * g->most[0] > 1) && !(col.g * g->most[1] > 1) &&
                             !(col.b * g->most[2] > 1) && col.r >= 0 && col.g >= 0 && col.b >= 0;
      if (texture || unclamped) {
        for (int y = b.y0; y < b.y1; ++y) {
          const float* cov = work.cov + y * kT;
          float v[kT];
          for (int x = b.x0; x < b.x1; ++x) {
            const float here = cov[x] > 0 ? cov[x] : 0.0f;
            v[x] = c.clipCmd >= 0 ? here * work.clip[y * kT + x] : here;
          }
          const int i0 = y * kT + b.x0;
          const float* f[3];
          if (texture) {
            f[0] = f[1] = f[2] = tileTextureRow(*texture, c, tx, ty, y, frame) + (b.x0 - frame.x0);
          } else {
            for (int ch = 0; ch < 3; ++ch) f[ch] = g->factor[ch] + i0;
          }
          blendRowUnderScaled(paint, f, v + b.x0, n, c.opacity, work.planes, i0);
        }
        return;
      }
    }
    for (int y = b.y0; y < b.y1; ++y) {
      const float* cov = work.cov + y * kT;
      if (std::none_of(cov + b.x0, cov + b.x1, [](float v) { return v > 0; })) continue;
      paintRow(c, X0 + b.x0, Y0 + y, n, in.pictures, in.bakeAtlas, cols);
      if (edges) {
        // The edge distance is read only where the command covers the pixel.
        float lx[kT], ly[kT], u[kT];
        for (int x = b.x0; x < b.x1; ++x) {
          localPoint(c, X0 + x + 0.5f, Y0 + y + 0.5f, lx[x], ly[x]);
          u[x] = cov[x] > 0 ? work.edge[y * kT + x] : kNoEdge;
        }
        const float* part = tileWashGrainRow(c, tx, ty, y, cache) + b.x0;
        deduvShadeRow(c, X0 + b.x0, Y0 + y, n, lx + b.x0, ly + b.x0, u + b.x0, in.deduv, in.deduvSize, cols, part);
      }
      if (texture) {
        // texturesRow's factor, shared by the commands of the same texture.
        const float* f = tileTextureRow(*texture, c, tx, ty, y, frame) + (b.x0 - frame.x0);
        for (int k = 0; k < n; ++k) {
          cols[k].r *= f[k];
          cols[k].g *= f[k];
          cols[k].b *= f[k];
        }
      }
      const int i0 = y * kT + b.x0;
      if (layers) applyDeduvLayersRow(c, cols, n, grain ? grain + i0 * 3 : nullptr, crease ? crease + i0 * 3 : nullptr);
      if (work.under && plainBlend(c)) {
        // A row at a time; a pixel the command leaves alone takes no ink.
        float v[kT];
        for (int x = b.x0; x < b.x1; ++x) {
          const float here = cov[x] > 0 ? cov[x] : 0.0f;
          v[x] = c.clipCmd >= 0 ? here * work.clip[y * kT + x] : here;
        }
        blendRowUnder(cols, v + b.x0, n, c.opacity, work.planes, y * kT + b.x0);
        continue;
      }
      for (int x = b.x0; x < b.x1; ++x) {
        const int i = y * kT + x;
        float v = cov[x];
        if (!(v > 0)) continue;
        if (c.clipCmd >= 0) v *= work.clip[i];
        lay(c, cols[x - b.x0], v, work, i);
      }
    }
    return;
  }
  for (int y = b.y0; y < b.y1; ++y) {
    for (int x = b.x0; x < b.x1; ++x) {
      const int i = y * kT + x;
      float v = work.cov[i];
      if (!(v > 0)) continue;
      if (c.clipCmd >= 0) v *= work.clip[i];
      if (runs && v == 1.0f && !work.under) {
        work.px[i] = over;
      } else {
        lay(c, flatCol, v, work, i);
      }
    }
  }
}

// The most of any channel of what lies under the commands drawn so far that
// still shows through them, over the tile's pixels in the frame.
float showsThrough(const TileWork& work, const Box& frame) {
  // Four pixels a lane group at a time; a NaN is passed over. Over blends
  // leave every channel alike: alpha's then tells.
  __m128 most = _mm_setzero_ps();
  for (int ch = work.overOnly ? 3 : 0; ch < 4; ++ch) {
    for (int y = frame.y0; y < frame.y1; ++y) {
      const float* k = work.planes.keep[ch] + y * kT;
      int x = frame.x0;
      for (; x + 4 <= frame.x1; x += 4) most = _mm_max_ps(_mm_loadu_ps(k + x), most);
      for (; x < frame.x1; ++x) most = _mm_max_ps(_mm_set1_ps(k[x]), most);
    }
  }
  float m[4];
  _mm_storeu_ps(m, most);
  return std::max(std::max(m[0], m[1]), std::max(m[2], m[3]));
}

// True when c's pixels of tile (tx, ty) may go into a folded run: a wide
// fill or plain stroke of one flat colour laid over, unclipped, its box
// holding the tile's pixels in the frame.
bool foldable(const TileCmd& c, int tx, int ty, const Box& frame) {
  if (!rampLattice(c) || rampGrain(c) || (c.stroke == 0 && c.edgeAmount > 0)) return false;
  if (!flatPaint(c) || !plainBlend(c) || c.clipCmd >= 0 || ty < c.tileRow0 || ty > c.tileRow1) return false;
  const int X0 = tx * kT, Y0 = ty * kT;
  return c.x0 <= X0 + frame.x0 && c.x1 >= X0 + frame.x1 && c.y0 <= Y0 + frame.y0 && c.y1 >= Y0 + frame.y1;
}

// The tile's commands tileCmds[from..to) drawn from the top down, runs of
// those that fold laid at once, until what lies under them could no longer
// move a channel by kHiddenBelow.
void drawUnder(int tx, int ty, const ShadeInputs& in, const Box& frame, std::int32_t from, std::int32_t to,
               TileWork& work, TileRowCache& cache) {
  FoldRun& run = work.run;
  run.clear();
  std::int32_t runTop = -1, runLow = -1;  // the run's commands, top down
  float shows = 1;                       // the most showing through what is laid
  int unchecked = 0;                     // narrow commands drawn since shows was found
  // Lays the run, or where its interpolation misses, its commands one by one.
  const auto flush = [&] {
    if (runTop < 0) return;
    // A run of one is drawn as it stands: folding it would save nothing.
    if (run.size() < 2 || !run.lay(work.planes, frame.x0, frame.y0, frame.x1, frame.y1)) {
      for (std::int32_t k = runTop; k >= runLow; --k) drawCommand(in.tileCmds[k], tx, ty, in, frame, work, cache);
    }
    shows = showsThrough(work, frame);
    run.clear();
    runTop = runLow = -1;
  };
  for (std::int32_t k = to - 1; k >= from; --k) {
    const std::int32_t cmd = in.tileCmds[k];
    const TileCmd& c = in.cmds[cmd];
    float q[3][3];
    if (foldable(c, tx, ty, frame) && rampTileNine(cmd, in, tx, ty, &cache.ramp, q)) {
      float lo = q[0][0], hi = q[0][0];
      for (const auto& row : q) {
        for (const float v : row) {
          lo = std::fmin(lo, v);
          hi = std::fmax(hi, v);
        }
      }
      // Its ramp held to 0..1 is the interpolation of the values held so
      // where none crosses 0 or 1 inside the tile; none above 0 lays nothing.
      if (lo == lo && hi == hi && (!(hi > 0) || (lo >= 0 && (hi <= 1 || lo >= 1)))) {
        if (runTop < 0) runTop = k;
        runLow = k;
        if (hi > 0) {
          run.add(q, commandColor(c, tx * kT + 0.5f, ty * kT + 0.5f, 0, 0, kNoEdge, in), c.opacity);
          if (run.showsThrough() * shows < kHiddenBelow) {
            flush();
            return;
          }
        }
        continue;
      }
    }
    flush();
    drawCommand(cmd, tx, ty, in, frame, work, cache);
    // Narrow commands lay little over a tile: looked at every fourth.
    if (c.fieldStep > 0 || ++unchecked == 4) {
      unchecked = 0;
      shows = showsThrough(work, frame);
      if (shows < kHiddenBelow) return;
    }
  }
  flush();
}

}  // namespace

void shadeTile(int tx, int ty, const ShadeInputs& in, TileRowCache& cache, float* rgba) {
  TileWork work;
  const Box frame{0, 0, std::min(kT, in.width - tx * kT), std::min(kT, in.height - ty * kT)};
  const float alpha = in.backgroundAlpha;
  const Shade back{in.background[0] * alpha, in.background[1] * alpha, in.background[2] * alpha, alpha};
  std::fill(work.px, work.px + kPixels, back);
  const std::size_t tile = static_cast<std::size_t>(ty) * in.tilesX + tx;
  const std::int32_t tFirst = in.tileRanges[tile * 2], tCount = in.tileRanges[tile * 2 + 1];
  std::int32_t start = 0;
  int tries = 8;
  for (std::int32_t k = tCount - 1; k > 0; --k) {
    const std::int32_t cmd = in.tileCmds[tFirst + k];
    if (hidesTile(in.cmds[cmd], cmd, tx, ty, in, frame, work, cache, tries)) {
      start = k;
      break;
    }
  }
  bool wide = false;
  for (std::int32_t k = start; k < tCount && !wide; ++k) wide = in.cmds[in.tileCmds[tFirst + k]].fieldStep > 0;
  if (!wide) {
    for (std::int32_t k = start; k < tCount; ++k) drawCommand(in.tileCmds[tFirst + k], tx, ty, in, frame, work, cache);
  } else {
    // Wide ramps lay some ink on every pixel of the frame: under a stack of
    // them little shows of what lies below. So the tile is drawn from the
    // top down, and stops where what could still show moves no channel by
    // a quarter of a level.
    work.under = true;
    work.overOnly = true;
    for (int ch = 0; ch < 4; ++ch) {
      std::fill(work.planes.keep[ch], work.planes.keep[ch] + kPixels, 1.0f);
      std::fill(work.planes.laid[ch], work.planes.laid[ch] + kPixels, 0.0f);
    }
    drawUnder(tx, ty, in, frame, tFirst + start, tFirst + tCount, work, cache);
    for (int y = frame.y0; y < frame.y1; ++y) {
      for (int x = frame.x0; x < frame.x1; ++x) {
        const int i = y * kT + x;
        const float(&k)[4][kPixels] = work.planes.keep;
        const float(&l)[4][kPixels] = work.planes.laid;
        work.px[i] = {k[0][i] * back.r + l[0][i], k[1][i] * back.g + l[1][i], k[2][i] * back.b + l[2][i],
                      k[3][i] * back.a + l[3][i]};
      }
    }
  }
  for (int y = frame.y0; y < frame.y1; ++y) {
    for (int x = frame.x0; x < frame.x1; ++x) {
      const Shade& s = work.px[y * kT + x];
      float* o = rgba + (y * kT + x) * 4;
      o[0] = s.r;
      o[1] = s.g;
      o[2] = s.b;
      o[3] = s.a;
    }
  }
}

}  // namespace sl
