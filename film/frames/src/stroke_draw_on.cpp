// Strokes drawn on by hand and the path-length cache; see stroke_draw_on.h.
#include "film/frames/stroke_draw_on.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>

#include "film/document/draw_plans.h"
#include "film/document/drawing.h"
#include "film/frames/layer_painter.h"
#include "film/frames/line_media.h"
#include "part_outline_length.h"

namespace sl {

namespace {

struct LengthEntry {
  std::weak_ptr<const Path> source;  // tells the measured path from a new one at the same address
  double length = 0;
};

// Films are reloaded for the life of a host, so entries of paths that have
// gone are swept whenever the map has doubled since the last sweep.
struct LengthCache {
  std::mutex mutex;
  std::map<const Path*, LengthEntry> entries;
  std::size_t sweepAt = 64;
};

LengthCache& lengthCache() {
  static LengthCache* cache = new LengthCache;  // lives as long as any thread may paint
  return *cache;
}

std::atomic<long> measured{0};

void sweepDeadEntries(LengthCache& cache) {
  for (auto it = cache.entries.begin(); it != cache.entries.end();)
    it = it->second.source.expired() ? cache.entries.erase(it) : std::next(it);
  cache.sweepAt = std::max<std::size_t>(64, 2 * cache.entries.size());
}

}  // namespace

double drawOnEase(double x) {
  x = std::clamp(x, 0.0, 1.0);
  return 0.6 * x * x * (3 - 2 * x) + 0.4 * x;
}

void dashToFraction(DrawOp& op, double k, double length) {
  op.dashOn = std::max(drawOnEase(k) * length, 0.001);
  op.dashOff = 2 * length + 10;
}

void drawPlanStroke(const StrokeContext& context, const PlanStroke& stroke, const Affine& xf, double width,
                    double alphaFactor, double media) {
  double k = 1;
  if (context.drawingOn) {
    k = (context.progress - stroke.start) / std::max(stroke.end - stroke.start, 1e-6);
    if (!(k > 0)) return;
    k = std::min(k, 1.0);
  }
  DrawOp op;
  op.path = stroke.path;
  op.xf = xf;
  op.width = width;
  op.stroke = true;
  op.tag = context.layer;
  op.color = context.color;
  op.opacity = context.part.opacity * context.alpha * alphaFactor;
  // The dash runs along the path itself, so it is measured in the path's own
  // units (the plan's polyline length is under the part's placement).
  if (k < 1) dashToFraction(op, k, stroke.pathLength);
  applyLineMedia(context.paint.world, context.entry, op, media);
  context.paint.list.ops.push_back(op);
}

double cachedPathLength(const std::shared_ptr<const Path>& path) {
  if (!path) return 0;
  LengthCache& cache = lengthCache();
  {
    std::lock_guard<std::mutex> lock(cache.mutex);
    const auto it = cache.entries.find(path.get());
    if (it != cache.entries.end() && it->second.source.lock() == path) return it->second.length;
  }
  // Measured outside the lock; two threads measuring one path store the same value.
  const double length = outlineLength(*path, 0.5);
  measured.fetch_add(1, std::memory_order_relaxed);
  std::lock_guard<std::mutex> lock(cache.mutex);
  cache.entries[path.get()] = {path, length};
  if (cache.entries.size() >= cache.sweepAt) sweepDeadEntries(cache);
  return length;
}

std::size_t pathLengthEntries() {
  LengthCache& cache = lengthCache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  return cache.entries.size();
}

long pathLengthsMeasured() { return measured.load(std::memory_order_relaxed); }

}  // namespace sl
