// The bake of one frame: find the stable runs of ops, draw their missing
// atlas cells with a nested prep, and show each run as atlas pictures.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "bake_internal.h"
#include "film/vector/bake_cache.h"

namespace sl {
namespace {

// Replaces runs of ops that look the same from frame to frame by pictures of them kept in an
// atlas. bakeStaticItems cuts the list into segments, joins stable neighbours that move together
// into runs, picks a scale level for each run, has drawCells fill missing cells through a nested
// prep, and lets emitAtlasCells make the picture ops. A run whose cells are not all known yet is
// drawn from its own ops. The helpers share the BakeCache and rely on the mutex bakeStaticItems
// holds; its frameNo, raised once per bake, is the clock for ages and reuse.
constexpr int kMinRunOps = 12;
constexpr int kMaxRunCells = 160;
// Both the fewest ops a segment needs to be split into parts and the fewest of them that must be
// unchanged.
constexpr int kMinPartsOps = 8;

bool noBake() {
  static const bool v = envFlag("SL_NOBAKE");
  return v;
}
bool bakeParts() {
  static const bool v = envFlag("SL_BAKE_PARTS");
  return v;
}
// When set, a run is baked only if the same run was met in a recent bake too, so a short-lived
// grouping spends no cells.
bool runSeenFirst() {
  static const bool v = envFlag("SL_BAKE_RUNSEEN");
  return v;
}
int bakeBudget() {
  static const int v = [] {
    const char* text = std::getenv("SL_BAKE_BUDGET");
    if (!text) return 24;
    const long n = std::strtol(text, nullptr, 10);
    // Text that is no number reads as 0 and so gives a budget of 1, not the default 24; the top is
    // 1048576.
    return n < 2 ? 1 : static_cast<int>(std::min(n, 1L << 20));
  }();
  return v;
}

// Four levels to a doubling: level 0 is 1, level 1 about 1.19, level 4 is 2 and level -4 is 0.5.
double levelScale(int level) { return std::exp2(level / 4.0); }

bool readsDeduv(const DrawOp& op) { return op.texKind == 2 && (op.texAmount > 0 || op.creaseAmount > 0); }

bool still(const BakeSegment& s) { return std::fabs(s.moveX) + std::fabs(s.moveY) < 1e-6; }

// Two segments of one group may travel, if by the same step; segments of different groups join
// only when neither moved. Both moved by (3, 0) join within a group but not across two.
bool movesWith(const BakeSegment& a, const BakeSegment& b) {
  if (a.group == b.group) return std::fabs(a.moveX - b.moveX) <= 1e-5 && std::fabs(a.moveY - b.moveY) <= 1e-5;
  return still(a) && still(b);
}

// Both ends are inclusive, so the default range from 0 to -1 counts 0 cells, which callers take as
// nothing to bake. Doubles let a huge range be counted without overflow.
struct CellRange {
  double cx0 = 0, cy0 = 0, cx1 = -1, cy1 = -1;
  double count() const { return (cx1 - cx0 + 1) * (cy1 - cy0 + 1); }
};

CellRange cellsAt(const BakeRunPlace& run, int level) {
  // The side of one cell in list units. With 100 units to a cell and the origin at 100, a box from
  // 130 to 350 spans cells 0 to 2. Counting from the run's origin lets the cells travel with the
  // run.
  const double u = kAtlasCell / levelScale(level);
  CellRange r;
  r.cx0 = std::floor((run.minX - run.originX) / u);
  r.cx1 = std::floor((run.maxX - run.originX) / u);
  r.cy0 = std::floor((run.minY - run.originY) / u);
  r.cy1 = std::floor((run.maxY - run.originY) / u);
  // Cells are counted from the run's origin, which a far number can put
  // anywhere: indices past what a cell key holds leave the run unbaked
  // (drawn as it is) rather than reaching an integer cast.
  constexpr double kMaxCellIndex = double(1 << 30);
  // Written as a negated <= so that NaN counts as far too.
  const auto far = [&](double c) { return !(std::fabs(c) <= kMaxCellIndex); };
  if (!std::isfinite(r.count()) || far(r.cx0) || far(r.cx1) || far(r.cy0) || far(r.cy1)) r = CellRange{};
  return r;
}

bool cellKnown(BakeCache& c, std::uint64_t key) {
  if (c.cellTiles.count(key)) return true;
  const auto e = c.emptyCells.find(key);
  if (e == c.emptyCells.end()) return false;
  // Renews the record's age, since purge erases empty cells not met for a while and they would
  // then be drawn again.
  e->second = c.frameNo;
  return true;
}

// A free tile, else the least recently used one outside the last two bakes;
// never a tile some frame still samples. -1 when the atlas is full.
int chooseTile(BakeCache& c) {
  // Frames drop their pins on other threads without the mutex; the acquire here pairs with the
  // release in the BakePins destructor.
  auto pinned = [&c](int t) { return c.tilePins[static_cast<std::size_t>(t)].load(std::memory_order_acquire) > 0; };
  // A tile without an owner can still be pinned: freeTile clears the owner while a frame may go on
  // sampling the pixels.
  for (int t = 0; t < kAtlasTiles; ++t)
    if (c.tileOwner[static_cast<std::size_t>(t)] == 0 && !pinned(t)) return t;
  int best = -1;
  for (int t = 0; t < kAtlasTiles; ++t) {
    const std::int32_t used = c.tileUsed[static_cast<std::size_t>(t)];
    // In bake 10, tiles used in 8, 9 or 10 stay. This also keeps a tile given out earlier in this
    // bake from being given out twice.
    if (used >= c.frameNo - 2 || pinned(t)) continue;
    if (best < 0 || used < c.tileUsed[static_cast<std::size_t>(best)]) best = t;
  }
  return best;
}

// Only the cell's claim goes: the pixels, the last use and the pins stay as they are. An unknown
// key does nothing.
void freeTile(BakeCache& c, std::uint64_t cellKey) {
  const auto it = c.cellTiles.find(cellKey);
  if (it == c.cellTiles.end()) return;
  c.tileOwner[static_cast<std::size_t>(it->second)] = 0;
  c.cellTiles.erase(it);
}

// The product a times b, row by row; out must not overlap either input, as they are read while it
// is written.
void multiplyRows(const double a[9], const double b[9], double out[9]) {
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 3; ++k) out[r * 3 + k] = a[r * 3] * b[k] + a[r * 3 + 1] * b[3 + k] + a[r * 3 + 2] * b[6 + k];
}

struct Cell {
  std::int64_t cx, cy;
  std::uint64_t key;
};

// Draws cells (all given tiles) of run at level; counts them in frame. The
// cells are part of the frame's prep: they take its threads and starter.
void drawCells(BakeContext& ctx, const BakeRunPlace& run, int level, const std::vector<Cell>& cells,
               TileFrame& frame, const deduv::ThreadStarter& start) {
  BakeCache& c = ctx.cache;
  const double k = levelScale(level), u = kAtlasCell / k;
  // Needs at least one cell. The canvas spans the smallest rectangle around the given cells, so
  // known cells lying between them are drawn again but not copied.
  std::int64_t cxMin = cells[0].cx, cxMax = cxMin, cyMin = cells[0].cy, cyMax = cyMin;
  for (const Cell& cell : cells) {
    cxMin = std::min(cxMin, cell.cx);
    cxMax = std::max(cxMax, cell.cx);
    cyMin = std::min(cyMin, cell.cy);
    cyMax = std::max(cyMax, cell.cy);
  }
  // Tiles start one cell apart but are wider than a cell, so each carries a border that repeats
  // its neighbours' pixels. The last tile needs its full width.
  const int cw = static_cast<int>(cxMax - cxMin) * kAtlasCell + kAtlasTile;
  const int ch = static_cast<int>(cyMax - cyMin) * kAtlasCell + kAtlasTile;
  const double x0 = run.originX + double(cxMin) * u, y0 = run.originY + double(cyMin) * u;
  // Puts the first cell's corner at pixel 2, inside the border: with k 2 and x0 50 the shift is
  // -98, so 50 lands on 2 and 51 on 4.
  const Affine canvasView = Affine::translation(2 - k * x0, 2 - k * y0) * Affine::scaling(k, k);
  const double margin = 8 / k;
  const double ax0 = x0 - margin, ay0 = y0 - margin;
  const double ax1 = run.originX + double(cxMax + 1) * u + margin, ay1 = run.originY + double(cyMax + 1) * u + margin;

  OpList canvas;
  canvas.background = RGBA{0, 0, 0, 0};
  canvas.deduv = ctx.list.deduv;
  canvas.deduvSize = ctx.list.deduvSize;
  // Feather, edge and pen sizes are in pixels at the frame's scale. Drawn at level scale 2 for a
  // view scale of 1, a feather of 3 must become 6 to look the same once shown.
  const double widen = k / ctx.scale;
  // Textures fixed to the screen keep the place they have in this frame.
  const Affine toScreen = ctx.view * canvasView.inverse();
  const double toScreenRows[9] = {toScreen.a, toScreen.c, toScreen.e, toScreen.b, toScreen.d, toScreen.f, 0, 0, 1};
  for (std::size_t i = run.first; i < run.end; ++i) {
    const DrawOp& op = ctx.list.ops[i];
    PathBounds b;
    if (!opBakeBounds(c, op, ctx.scale, b)) continue;
    // The box from opBakeBounds already includes the soft and stroked reach, so an op outside the
    // canvas and its 8 pixel margin can be left out.
    if (b.maxX < ax0 || b.minX > ax1 || b.maxY < ay0 || b.minY > ay1) continue;
    DrawOp copy = op;
    copy.feather = static_cast<float>(op.feather * widen);
    copy.edgeWidth = static_cast<float>(op.edgeWidth * widen);
    copy.edgeD = static_cast<float>(op.edgeD * widen);
    copy.pen = static_cast<float>(op.pen * widen);
    if (!op.texAnchored && (op.texAmount > 0 || op.creaseAmount > 0))
      multiplyRows(op.texMatrix, toScreenRows, copy.texMatrix);
    canvas.ops.push_back(std::move(copy));
  }

  std::vector<std::uint8_t> pixels;
  {
    TileFrame drawn;
    // Makes bakeStaticItems return at once on this thread. Without it a nested bake would try to
    // lock the mutex this one already holds.
    BakeNesting nested;
    prepDrawItems(canvas, canvasView, cw, ch, drawn, start);
    drawn.rasterizeBakes(pixels, RasterThreads{prepThreadCount(), start});
  }
  std::uint8_t* atlas = c.atlas.load(std::memory_order_relaxed);
  for (const Cell& cell : cells) {
    const std::size_t bx = static_cast<std::size_t>(cell.cx - cxMin) * kAtlasCell;
    const std::size_t by = static_cast<std::size_t>(cell.cy - cyMin) * kAtlasCell;
    bool empty = true;
    // The border counts as well: a cell is empty only when the whole tile has zero alpha, so ink
    // that just touches the border is kept.
    for (int y = 0; y < kAtlasTile && empty; ++y) {
      const std::uint8_t* row = &pixels[((by + y) * cw + bx) * 4];
      for (int x = 0; x < kAtlasTile; ++x) {
        if (row[x * 4 + 3] != 0) {
          empty = false;
          break;
        }
      }
    }
    ++frame.bakeNew;
    if (empty) {
      // The tile was claimed before drawing. Recording the cell as empty makes it known, so it is
      // neither drawn again nor shown as a picture.
      freeTile(c, cell.key);
      c.emptyCells[cell.key] = c.frameNo;
      continue;
    }
    const int t = c.cellTiles.at(cell.key);
    const std::size_t tx = static_cast<std::size_t>(t % (kAtlasSide / kAtlasTile)) * kAtlasTile;
    const std::size_t ty = static_cast<std::size_t>(t / (kAtlasSide / kAtlasTile)) * kAtlasTile;
    for (int y = 0; y < kAtlasTile; ++y)
      std::copy_n(&pixels[((by + y) * cw + bx) * 4], kAtlasTile * 4, atlas + ((ty + y) * kAtlasSide + tx) * 4);
  }
}

void debugCounts(const char* title, const std::map<std::int32_t, int>& counts) {
  std::fprintf(stderr, "%s", title);
  for (const auto& [tag, n] : counts) std::fprintf(stderr, " %d(%d)", tag, n);
}

}  // namespace

bool emitAtlasCells(BakeContext& ctx, const BakeRunPlace& run, int level, std::vector<DrawOp>& out,
                    std::vector<std::int32_t>& pins) {
  BakeCache& c = ctx.cache;
  const CellRange r = cellsAt(run, level);
  if (r.count() < 1 || r.count() > kMaxRunCells) return false;
  const auto cx0 = static_cast<std::int64_t>(r.cx0), cx1 = static_cast<std::int64_t>(r.cx1);
  const auto cy0 = static_cast<std::int64_t>(r.cy0), cy1 = static_cast<std::int64_t>(r.cy1);
  // Checks the whole range before anything is emitted, so a false return leaves out and pins as
  // they were.
  for (std::int64_t cy = cy0; cy <= cy1; ++cy)
    for (std::int64_t cx = cx0; cx <= cx1; ++cx)
      if (!cellKnown(c, atlasCellKey(run.key, level, cx, cy))) return false;
  const double k = levelScale(level), u = kAtlasCell / k;
  const Affine fromOutput = Affine::scaling(k, k) * ctx.view.inverse();
  for (std::int64_t cy = cy0; cy <= cy1; ++cy) {
    for (std::int64_t cx = cx0; cx <= cx1; ++cx) {
      const auto it = c.cellTiles.find(atlasCellKey(run.key, level, cx, cy));
      if (it == c.cellTiles.end()) continue;  // empty
      const int t = it->second;
      c.tileUsed[static_cast<std::size_t>(t)] = c.frameNo;
      // One pin per tile and frame: the BakePins destructor takes away one for each entry of the
      // list.
      if (std::find(pins.begin(), pins.end(), t) == pins.end()) {
        c.tilePins[static_cast<std::size_t>(t)].fetch_add(1, std::memory_order_relaxed);
        pins.push_back(t);
      }
      DrawOp op;
      op.path = rectanglePath(run.originX + double(cx) * u, run.originY + double(cy) * u, u, u);
      op.paint = kPaintPicture;
      // fromBake also makes isBakeable refuse the picture, so the bake never takes its own output
      // as input.
      op.fromBake = op.aliased = op.pictureMatrixGiven = true;
      op.atlasTile = t;
      op.tag = run.tag;
      op.opacity = 1;
      // Leads from output pixels to level pixels, then moves the cell's corner to its tile's place
      // plus the border of 2. Tile 35 sits in column 3, row 2.
      const Affine m =
          Affine::translation(kAtlasTile * (t % 16) + 2 - kAtlasCell * double(cx) - k * run.originX,
                              kAtlasTile * (t / 16) + 2 - kAtlasCell * double(cy) - k * run.originY) *
          fromOutput;
      const double rows[9] = {m.a, m.c, m.e, m.b, m.d, m.f, 0, 0, 1};
      std::copy(rows, rows + 9, op.pictureMatrix);
      out.push_back(std::move(op));
    }
  }
  return true;
}

// On true, baked is the list to draw; on false it is not filled in and list must be drawn itself.
bool bakeStaticItems(const OpList& list, const Affine& view, int width, int height, OpList& baked, TileFrame& frame,
                     const deduv::ThreadStarter& start) {
  // The nesting test has to come before the lock below.
  if (noBake() || bakeNested() || width < 64 || height < 64) return false;
  const double viewScale = std::sqrt(std::fabs(view.a * view.d - view.b * view.c));
  // A broken view draws nothing the bake could keep.
  if (!std::isfinite(viewScale) || !std::isfinite(view.e) || !std::isfinite(view.f)) return false;
  BakeCache& cache = bakeCache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  if (!cache.allocateAtlas()) return false;
  const auto t0 = std::chrono::steady_clock::now();
  // Only completed entry checks advance the clock, so ages are in bakes, not in frames shown.
  const std::int32_t before = cache.frameNo++;
  if (before % 64 == 63) cache.purge();

  BakeContext ctx{cache, list, view, 1, 1, {}};
  // The floor keeps a view that flattens everything from causing divisions by zero.
  ctx.scale = std::max(viewScale, 1e-9);
  ctx.resScale = std::min(width, height) / 1080.0;
  const std::vector<DrawOp>& ops = list.ops;
  const bool debug = envFlag("SL_BAKE_DEBUG");
  std::map<std::int32_t, int> never;

  // Segments: groups of bakeable ops of one static group and tag.
  for (std::size_t i = 0; i < ops.size();) {
    if (!isBakeable(ops[i])) {
      if (debug) ++never[ops[i].tag];
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    while (j < ops.size() && isBakeable(ops[j]) && ops[j].staticGroup == ops[i].staticGroup &&
           ops[j].tag == ops[i].tag)
      ++j;
    if (bakeParts()) {
      std::vector<std::uint64_t> keys;
      keys.reserve(j - i);
      for (std::size_t k = i; k < j; ++k) keys.push_back(opBakeKey(cache, ops[k], 0, 0, ctx.scale, ctx.resScale));
      BakePartKeys& prev = cache.partKeys[ops[i].tag];
      std::size_t same = 0;
      if (prev.keys.size() == keys.size())
        for (std::size_t k = 0; k < keys.size(); ++k) same += prev.keys[k] == keys[k] ? 1 : 0;
      // Splits only a segment with as many ops as last time, of which at least 8 but not all are
      // unchanged. If op 5 of 12 changed, the parts are ops 0 to 4, op 5, and ops 6 to 11, so the
      // outer two can become stable.
      if (prev.keys.size() == keys.size() && keys.size() >= kMinPartsOps && same >= kMinPartsOps &&
          same < keys.size()) {
        std::size_t a = i;
        while (a < j) {
          const bool kept = prev.keys[a - i] == keys[a - i];
          std::size_t b = a + 1;
          while (b < j && (prev.keys[b - i] == keys[b - i]) == kept) ++b;
          keyBakeRun(ctx, a, b, true);
          a = b;
        }
      } else {
        keyBakeRun(ctx, i, j, false);
      }
      // Replaced only after the split above has read the old keys.
      prev.keys = std::move(keys);
      prev.seen = cache.frameNo;
    } else {
      keyBakeRun(ctx, i, j, false);
    }
    i = j;
  }
  const std::vector<BakeSegment>& segs = ctx.segments;
  if (debug) {
    std::map<std::int32_t, int> live;
    for (const BakeSegment& s : segs)
      if (!s.stable) live[ops[s.first].tag] += static_cast<int>(s.end - s.first);
    std::fprintf(stderr, "bake frame %ld:", static_cast<long>(cache.frameNo));
    debugCounts(" live:", live);
    debugCounts("  never:", never);
    std::fprintf(stderr, "\n");
  }

  // Runs: neighbouring stable segments that move together.
  struct Accepted {
    BakeRun run;
    std::size_t seg0, seg1;
  };
  std::vector<Accepted> runs;
  const std::uint64_t deduvId = cache.identityOf(list.deduv);
  for (std::size_t s = 0; s < segs.size();) {
    if (!segs[s].stable) {
      ++s;
      continue;
    }
    std::size_t m = s + 1;
    // Segments must touch, as an op between them would lose its place in the paint order.
    // Comparing with the first segment as well stops small differences from adding up along the
    // run.
    while (m < segs.size() && segs[m].stable && segs[m].first == segs[m - 1].end && movesWith(segs[m - 1], segs[m]) &&
           movesWith(segs[s], segs[m]))
      ++m;
    const std::size_t first = segs[s].first, end = segs[m - 1].end;
    if (end - first >= kMinRunOps) {
      std::uint64_t key = 5369127;
      bool deduvRead = false;
      for (std::size_t q = s; q < m; ++q) {
        key = bakeCombine(key, segs[q].key);
        // Offsets from the first segment, in thousandths: origins at 100 and 130.25 give 30250
        // wherever the run goes, while a segment shifting against the others makes a new key.
        key = bakeCombine(key, static_cast<std::uint64_t>(std::llrint((segs[q].originX - segs[s].originX) * 1000)));
        key = bakeCombine(key, static_cast<std::uint64_t>(std::llrint((segs[q].originY - segs[s].originY) * 1000)));
      }
      for (std::size_t i = first; i < end && !deduvRead; ++i) deduvRead = readsDeduv(ops[i]);
      // Textured ops sample the list's deduv: its pictures are part of the look.
      if (deduvRead) {
        key = bakeCombine(key, deduvId);
        key = bakeCombine(key, static_cast<std::uint64_t>(list.deduv ? list.deduvSize : 0));
      }
      const auto seen = cache.runSeen.find(key);
      const bool met = seen != cache.runSeen.end() && seen->second >= cache.frameNo - 4 &&
                       seen->second <= cache.frameNo - 1;
      cache.runSeen[key] = cache.frameNo;
      if (met || !runSeenFirst()) runs.push_back({{first, end, key}, s, m});
    }
    s = m;
  }
  if (debug) {
    std::fprintf(stderr, "  runs:");
    for (const Accepted& a : runs)
      std::fprintf(stderr, " [%d..%d g%u %zu items]", ops[a.run.first].tag, ops[segs[a.seg1 - 1].first].tag,
                   static_cast<unsigned>(segs[a.seg0].group), a.run.end - a.run.first);
    std::fprintf(stderr, "\n  segs:");
    for (const BakeSegment& s : segs)
      std::fprintf(stderr, " %d%s%u", ops[s.first].tag, s.stable ? "s" : "L", static_cast<unsigned>(s.group));
    std::fprintf(stderr, "\n");
  }

  // The screen in list units.
  const Affine inv = view.inverse();
  PathBounds screen{1e300, 1e300, -1e300, -1e300};
  for (const V2 p : {V2{0, 0}, V2{double(width), 0}, V2{0, double(height)}, V2{double(width), double(height)}}) {
    // Under a turned view the corners do not keep their order, so the box is taken over all four.
    const V2 q = inv.apply(p);
    screen.minX = std::min(screen.minX, q.x);
    screen.minY = std::min(screen.minY, q.y);
    screen.maxX = std::max(screen.maxX, q.x);
    screen.maxY = std::max(screen.maxY, q.y);
  }

  // Shared by the runs in paint order, so an early run can leave later ones nothing in this bake.
  int budget = bakeBudget();
  std::vector<char> dropped(ops.size(), 0);
  std::vector<std::vector<DrawOp>> shownAt(ops.size());
  auto pins = std::make_shared<BakePins>();
  bool changed = false;
  for (const Accepted& a : runs) {
    BakeRunPlace run;
    run.key = a.run.key;
    run.first = a.run.first;
    run.end = a.run.end;
    run.originX = segs[a.seg0].originX;
    run.originY = segs[a.seg0].originY;
    run.tag = ops[run.first].tag;
    // Level, with hysteresis around the level last shown.
    const auto known = cache.runLevel.find(run.key);
    const bool hasW = known != cache.runLevel.end();
    const int w = hasW ? known->second : 0;
    int level;
    // The last level stays while it is 0.92 to 2.2 times the view scale, so a slow zoom does not
    // redraw cells in every frame.
    if (hasW && levelScale(w) / ctx.scale >= 0.92 && levelScale(w) / ctx.scale <= 2.2) {
      level = w;
    } else {
      // Zooming in past the old level leaves more room. At view scale 1 a new run gets ceil(0.55)
      // = level 1, about 1.19. At 1.3 that ratio falls to 0.915, so ceil(3.03) = level 4, scale 2,
      // is chosen.
      const double f = hasW && levelScale(w) < ctx.scale ? 1.3 : 1.1;
      level = static_cast<int>(std::clamp(std::ceil(4 * std::log2(f * ctx.scale)), -4000.0, 4000.0));
    }
    // Box, cut to the screen.
    PathBounds box{1e300, 1e300, -1e300, -1e300};
    for (std::size_t i = run.first; i < run.end; ++i) {
      PathBounds b;
      if (!opBakeBounds(cache, ops[i], ctx.scale, b)) continue;
      box.minX = std::min(box.minX, b.minX);
      box.minY = std::min(box.minY, b.minY);
      box.maxX = std::max(box.maxX, b.maxX);
      box.maxY = std::max(box.maxY, b.maxY);
    }
    run.minX = std::max(box.minX, screen.minX);
    run.minY = std::max(box.minY, screen.minY);
    run.maxX = std::min(box.maxX, screen.maxX);
    run.maxY = std::min(box.maxY, screen.maxY);
    // Nothing of the run reaches the screen: its ops are dropped and no picture takes their place.
    if (!(run.minX <= run.maxX && run.minY <= run.maxY)) {
      std::fill(dropped.begin() + std::ptrdiff_t(run.first), dropped.begin() + std::ptrdiff_t(run.end), 1);
      changed = true;
      continue;
    }
    const CellRange r = cellsAt(run, level);
    if (r.count() < 1 || r.count() > kMaxRunCells) continue;

    // Missing cells, as many as the budget allows.
    std::vector<Cell> draw;
    for (auto cy = static_cast<std::int64_t>(r.cy0); cy <= static_cast<std::int64_t>(r.cy1); ++cy) {
      for (auto cx = static_cast<std::int64_t>(r.cx0); cx <= static_cast<std::int64_t>(r.cx1); ++cx) {
        const std::uint64_t key = atlasCellKey(run.key, level, cx, cy);
        if (cellKnown(cache, key)) continue;
        // Cells past the budget wait for later bakes: with 24 to spend, a run lacking 40 gets 24
        // now and 16 next time, if no earlier run needs some.
        if (static_cast<int>(draw.size()) < budget) draw.push_back({cx, cy, key});
      }
    }
    budget -= static_cast<int>(draw.size());
    if (!draw.empty()) {
      bool full = false;
      std::size_t placed = 0;
      for (; placed < draw.size(); ++placed) {
        const int t = chooseTile(cache);
        if (t < 0) {
          full = true;
          break;
        }
        auto& owner = cache.tileOwner[static_cast<std::size_t>(t)];
        // The evicted cell must lose its entry, or it would pass for known and show the new cell's
        // pixels.
        if (owner != 0) cache.cellTiles.erase(owner);
        owner = draw[placed].key;
        cache.tileUsed[static_cast<std::size_t>(t)] = cache.frameNo;
        cache.cellTiles[draw[placed].key] = t;
      }
      if (full) {
        // All or nothing: tiles claimed for this run go back, because their cells would otherwise
        // count as known without being drawn.
        for (std::size_t q = 0; q < placed; ++q) freeTile(cache, draw[q].key);
      } else {
        try {
          drawCells(ctx, run, level, draw, frame, start);
        } catch (...) {
          // Cells that were never drawn must not stay known, or later frames would show whatever
          // the tiles held before.
          for (const Cell& cell : draw) freeTile(cache, cell.key);
          throw;
        }
      }
    }
    // Show at the level when no cell is missing any more, else at the level
    // last shown when that is near enough.
    std::vector<DrawOp> pictures;
    bool shown = false;
    if (emitAtlasCells(ctx, run, level, pictures, pins->tiles)) {
      cache.runLevel[run.key] = level;
      shown = true;
    } else if (hasW && w != level && levelScale(w) / ctx.scale > 0.6 && levelScale(w) / ctx.scale < 3) {
      pictures.clear();
      // The old level stands in while the new one fills over several bakes. runLevel keeps the old
      // level until the new one is shown.
      shown = emitAtlasCells(ctx, run, w, pictures, pins->tiles);
    }
    if (!shown) continue;
    std::fill(dropped.begin() + std::ptrdiff_t(run.first), dropped.begin() + std::ptrdiff_t(run.end), 1);
    frame.bakedOps += static_cast<std::int32_t>(run.end - run.first);
    frame.bakeCells += static_cast<std::int32_t>(pictures.size());
    // Kept under the run's first op, so the pictures take the run's place in the paint order when
    // the list is rebuilt.
    shownAt[run.first] = std::move(pictures);
    changed = true;
  }

  frame.bakeMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  if (!changed) return false;
  baked.background = list.background;
  baked.deduv = list.deduv;
  baked.deduvSize = list.deduvSize;
  baked.ops.clear();
  baked.ops.reserve(ops.size());
  for (std::size_t i = 0; i < ops.size(); ++i) {
    for (DrawOp& p : shownAt[i]) baked.ops.push_back(std::move(p));
    if (!dropped[i]) baked.ops.push_back(ops[i]);
  }
  // The frame now holds the pins, so the tiles it samples are not redrawn until it lets go.
  if (!pins->tiles.empty()) frame.bakePins = std::move(pins);
  return true;
}

}  // namespace sl
