// Scribble-over paths, kept per path object for the process; see
// drawing_parts_painter.h.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>

#include "film/frames/drawing_parts_painter.h"
#include "film/frames/hatch_lines.h"
#include "part_outline_length.h"

namespace sl {

namespace {

struct ScribbleEntry {
  std::weak_ptr<const Path> source;  // tells a live path from a new one at the same address
  std::shared_ptr<const Path> scribble;
};

// The mutex guards entries. They are keyed by raw address and get replaced, not erased, so a
// scribble outlives its source path until a new path reuses the address.
struct ScribbleCache {
  std::mutex mutex;
  std::map<const Path*, ScribbleEntry> entries;
};

ScribbleCache& scribbleCache() {
  static ScribbleCache* cache = new ScribbleCache;  // lives as long as any thread may paint
  return *cache;
}

std::atomic<long> built{0};

// Only the first polyline from hatchLines is used. When there is none the result is an empty path,
// not null, so that outcome is cached too.
std::shared_ptr<const Path> buildScribble(const Path& path) {
  auto out = std::make_shared<Path>();
  std::vector<std::vector<V2>> polylines;
  path.flatten(Affine{}, 0.4, polylines);
  const PathBounds b = path.bounds();
  const double size = std::max(b.maxX - b.minX, b.maxY - b.minY);
  // The spacing follows the larger side of the bounds, so a 280 by 100 path passes 20.
  const auto lines = hatchLines(polylines, 28, size / 14, 77, true, 60);
  if (!lines.empty() && !lines.front().empty()) {
    const std::vector<V2>& zigzag = lines.front();
    out->moveTo(zigzag[0].x, zigzag[0].y);
    for (std::size_t i = 1; i < zigzag.size(); ++i) out->lineTo(zigzag[i].x, zigzag[i].y);
  }
  return out;
}

}  // namespace

double outlineLength(const Path& path, double tolerance) {
  std::vector<std::vector<V2>> polylines;
  std::vector<bool> closed;
  path.flatten(Affine{}, tolerance, polylines, &closed);
  double length = 0;
  for (std::size_t i = 0; i < polylines.size(); ++i) {
    const auto& pl = polylines[i];
    for (std::size_t k = 1; k < pl.size(); ++k) length += std::hypot(pl[k].x - pl[k - 1].x, pl[k].y - pl[k - 1].y);
    // A closed outline also counts the segment back to its start: a square of side 10 given as
    // four points sums to 30, and this adds the last 10.
    if (closed[i] && pl.size() > 1) length += std::hypot(pl.front().x - pl.back().x, pl.front().y - pl.back().y);
  }
  // Broken coordinates give length 0, so callers get a finite number.
  return std::isfinite(length) ? length : 0.0;
}

std::shared_ptr<const Path> scribblePathFor(const std::shared_ptr<const Path>& path) {
  if (!path) return nullptr;
  ScribbleCache& cache = scribbleCache();
  {
    std::lock_guard<std::mutex> lock(cache.mutex);
    const auto it = cache.entries.find(path.get());
    if (it != cache.entries.end() && it->second.source.lock() == path) return it->second.scribble;
  }
  // Built outside the lock; the first one stored wins and is never changed.
  std::shared_ptr<const Path> made = buildScribble(*path);
  // Counts builds, including one whose result is dropped below because another thread stored
  // first.
  built.fetch_add(1, std::memory_order_relaxed);
  std::lock_guard<std::mutex> lock(cache.mutex);
  ScribbleEntry& entry = cache.entries[path.get()];
  // Checked again because another thread may have stored a scribble while the lock was free; a
  // stale entry for a dead path is overwritten instead.
  if (entry.source.lock() == path) return entry.scribble;
  entry = {path, made};
  return made;
}

long scribblePathsBuilt() { return built.load(std::memory_order_relaxed); }

}  // namespace sl
