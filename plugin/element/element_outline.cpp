#include "element/element_outline.h"

#include <algorithm>
#include <cstring>
#include <list>
#include <vector>

#include "deduv/coverage_cell.h"
#include "deduv/maths.h"
#include "deduv/worker_pool.h"
#include "diagnostics.h"
#include "gpu/cuda_services.h"
#include "gpu/outline_grid.h"

namespace {

struct SharedEntry {
  uint64_t key = 0;
  int32_t cellsX = 0, cellsY = 0;
  float cellSize = 0, margin = 0;
  std::vector<uint8_t> coverage;
  deduv::OutlinePtr outline;
};

struct SharedList {
  std::mutex lock;
  std::list<SharedEntry> entries;  // most recently used first
};

SharedList& sharedList() {
  static SharedList* list = new SharedList;  // lives for the process; outlives late renders
  return *list;
}

}  // namespace

void pooledCoverageGrid(const deduv::Picture& picture, const void* pixels, deduv::OutlineGrid& grid) {
  if (grid.cellsX <= 0 || grid.cellsY <= 0 || !pixels || picture.width <= 0 || picture.height <= 0) {
    picture.coverageGrid(pixels, grid);
    return;
  }
  grid.coverage.resize(size_t(grid.cellsX) * size_t(grid.cellsY));
  const pk::PicDesc d = picture.desc();
  const pk::OutlineGridU g{grid.cellsX, grid.cellsY, grid.layoutW, grid.layoutH,
                           grid.cellSize, grid.margin, grid.scaleX, grid.scaleY};
  // Where each sample lands is the same for every row of cells (columns)
  // or every cell of a row (rows): found once, then the cells add the alphas
  // in coverageCell's order.
  std::vector<int32_t> columns(size_t(g.cellsX) * 3);
  for (int32_t i = 0; i < g.cellsX; ++i)
    for (int32_t a = 0; a < 3; ++a) columns[size_t(i) * 3 + size_t(a)] = deduv::coverageSampleColumn(d, g, i, a);
  // Float pictures (the keyed ones) read each cell's alphas straight from
  // row pointers and the columns' float offsets: the same floats added in
  // the same order, without coverageSampleAlpha's index and format work.
  std::vector<int32_t> offsets(size_t(g.cellsX) * 3);
  std::vector<int32_t> counts(size_t(g.cellsX));
  for (int32_t i = 0; i < g.cellsX; ++i) {
    int32_t k = 0;
    for (int32_t a = 0; a < 3; ++a) {
      const int32_t c = columns[size_t(i) * 3 + size_t(a)];
      if (c >= 0) offsets[size_t(i) * 3 + size_t(k++)] = c * 4 + 3;
    }
    counts[size_t(i)] = k;
  }
  uint8_t* cells = grid.coverage.data();
  deduv::workerPool().parallelFor(0, grid.cellsY, [&](int32_t lo, int32_t hi) {
    for (int32_t j = lo; j < hi; ++j) {
      uint8_t* row = cells + size_t(j) * size_t(g.cellsX);
      int32_t rows[3];
      int32_t used = 0;
      for (int32_t b = 0; b < 3; ++b) {
        const int32_t py = deduv::coverageSampleRow(d, g, j, b);
        if (py >= 0) rows[used++] = py;
      }
      if (used == 0) {
        std::fill_n(row, g.cellsX, deduv::coverageFromSum(0.0f));
        continue;
      }
      if (d.isFloat) {
        const float* lines[3];
        for (int32_t b = 0; b < used; ++b)
          lines[b] = static_cast<const float*>(pixels) + size_t(rows[b]) * size_t(d.stride);
        for (int32_t i = 0; i < g.cellsX; ++i) {
          const int32_t* at = offsets.data() + size_t(i) * 3;
          const int32_t k = counts[size_t(i)];
          float sum = 0;
          if (used == 3 && k == 3) {  // a cell inside the picture: nine samples, written out
            for (int32_t b = 0; b < 3; ++b) {
              sum += lines[b][at[0]];
              sum += lines[b][at[1]];
              sum += lines[b][at[2]];
            }
          } else {
            for (int32_t b = 0; b < used; ++b)
              for (int32_t a = 0; a < k; ++a) sum += lines[b][at[a]];
          }
          row[i] = deduv::coverageFromSum(sum);
        }
        continue;
      }
      for (int32_t i = 0; i < g.cellsX; ++i) {
        const int32_t* cols = columns.data() + size_t(i) * 3;
        float sum = 0;
        for (int32_t b = 0; b < used; ++b)
          for (int32_t a = 0; a < 3; ++a)
            if (cols[a] >= 0) sum += deduv::coverageSampleAlpha(pixels, d, cols[a], rows[b]);
        row[i] = deduv::coverageFromSum(sum);
      }
    }
  });
}

namespace {

bool sameGrid(const SharedEntry& e, uint64_t key, const deduv::OutlineGrid& g) {
  return e.key == key && e.cellsX == g.cellsX && e.cellsY == g.cellsY && e.cellSize == g.cellSize &&
         e.margin == g.margin && e.coverage.size() == g.coverage.size() &&
         (g.coverage.empty() || std::memcmp(e.coverage.data(), g.coverage.data(), g.coverage.size()) == 0);
}

}  // namespace

bool ElementOutlineCache::lookup(double s, uint64_t matteKey, int32_t w, int32_t h, deduv::OutlinePtr& out) {
  std::lock_guard<std::mutex> guard(lock);
  if (!outline || sourceTime != s || key != matteKey || w < 1 || h < 1 || w != width || h != height) return false;
  out = outline;
  return true;
}

namespace {

// FNV-1a over eight bytes a step (the tail byte by byte): the shared list's
// key of a grid, made while the render waits, in an eighth of the bytewise
// steps. Entries are still compared whole, so a collision serves nothing stale.
uint64_t cellsHash(const std::vector<uint8_t>& cells, uint64_t h) {
  const size_t words = cells.size() / 8;
  for (size_t i = 0; i < words; ++i) {
    uint64_t w;
    std::memcpy(&w, cells.data() + i * 8, sizeof w);
    h = (h ^ w) * 0x100000001B3ull;
  }
  for (size_t i = words * 8; i < cells.size(); ++i) h = (h ^ cells[i]) * 0x100000001B3ull;
  return h;
}

}  // namespace

deduv::OutlinePtr sharedOutline(const deduv::OutlineGrid& grid) {
  const float geometry[2] = {grid.cellSize, grid.margin};
  const uint64_t key = cellsHash(grid.coverage, deduv::fnv1a64(geometry, sizeof geometry, deduv::kHashStart));
  SharedList& list = sharedList();
  {
    std::lock_guard<std::mutex> guard(list.lock);
    for (auto it = list.entries.begin(); it != list.entries.end(); ++it) {
      if (!sameGrid(*it, key, grid)) continue;
      list.entries.splice(list.entries.begin(), list.entries, it);
      outlinesReused.fetch_add(1);
      renderFlags |= kFlagOutlineReused;
      return list.entries.front().outline;
    }
  }
  // Traced outside the lock, so other instances trace in parallel.
  deduv::OutlinePtr outline = deduv::traceOutline(grid);
  outlinesMade.fetch_add(1);
  renderFlags |= kFlagOutlineMade;
  SharedEntry entry;
  entry.key = key;
  entry.cellsX = grid.cellsX;
  entry.cellsY = grid.cellsY;
  entry.cellSize = grid.cellSize;
  entry.margin = grid.margin;
  entry.coverage = grid.coverage;
  entry.outline = outline;
  std::lock_guard<std::mutex> guard(list.lock);
  list.entries.push_front(std::move(entry));
  if (list.entries.size() > kSharedOutlineLimit) list.entries.pop_back();
  return outline;
}

deduv::OutlinePtr elementOutline(ElementOutlineCache& cache, const deduv::Picture& picture, double s,
                                 const OFX::RenderArguments& args, uint64_t matteKey) {
  std::lock_guard<std::mutex> guard(cache.lock);
  if (cache.outline && cache.width == picture.width && cache.height == picture.height && cache.sourceTime == s &&
      cache.key == matteKey)
    return cache.outline;
  deduv::OutlineGrid grid(picture, picture.layoutWidth, picture.layoutHeight, 320);
  // An outline that could not be made is cached empty, so the frame is not retried.
  deduv::OutlinePtr outline = std::make_shared<const deduv::Outline>();
  if (picture.hostPixels) {
    pooledCoverageGrid(picture, picture.hostPixels, grid);
    outline = sharedOutline(grid);
  } else if (picture.devicePixels) {
    if (deduv::cu::launchOutlineGrid(args.pCudaStream, picture.devicePixels, picture.desc(), grid)) {
      outline = sharedOutline(grid);
    } else {
      diagLog("element outline cuda failed: %s", deduv::cu::lastError().c_str());
    }
  }
  cache.outline = outline;
  cache.width = picture.width;
  cache.height = picture.height;
  cache.sourceTime = s;
  cache.key = matteKey;
  return outline;
}

size_t sharedOutlineCount() {
  SharedList& list = sharedList();
  std::lock_guard<std::mutex> guard(list.lock);
  return list.entries.size();
}

void clearSharedOutlinesForTesting() {
  SharedList& list = sharedList();
  std::lock_guard<std::mutex> guard(list.lock);
  list.entries.clear();
}
