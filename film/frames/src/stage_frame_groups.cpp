// The stage pass's groups: their paint order and how they reach the list,
// screen strips, and the look-ups by layer the pass shares with its parts.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numeric>
#include <string>

#include "film/document/world.h"
#include "film/frames/stage_frame.h"
#include "film/vector/path.h"
#include "film_lookups.h"

namespace sl {

namespace {

using frame_helpers::validLayer;
using frame_helpers::bookFilm;
using frame_helpers::layerById;

// NaN sorts as the farthest so that a broken depth cannot upset the order.
double depthKey(double d) { return std::isnan(d) ? HUGE_VAL : d; }

}  // namespace

// Sorts in two passes, because "nearly the same depth" is not a transitive test and could not
// serve as a sort comparison. The first pass ranks by depth and cuts the ranking into buckets; the
// second sorts by bucket, then by each group's order. The index breaks the last ties, so equal
// groups keep their incoming sequence.
void sortStageGroups(std::vector<StageGroup>& groups) {
  const std::size_t n = groups.size();
  std::vector<std::size_t> byDepth(n);
  std::iota(byDepth.begin(), byDepth.end(), std::size_t{0});
  std::sort(byDepth.begin(), byDepth.end(), [&groups](std::size_t a, std::size_t b) {
    const double da = depthKey(groups[a].depth), db = depthKey(groups[b].depth);
    if (da != db) return da > db;
    if (groups[a].order != groups[b].order) return groups[a].order < groups[b].order;
    return a < b;
  });
  // Buckets from the farthest group on: each takes what lies within the
  // bucket width of its first (farthest) group.
  std::vector<std::size_t> bucket(n, 0);
  std::size_t current = 0;
  double anchor = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const double d = depthKey(groups[byDepth[k]].depth);
    // The distance is measured from the bucket's first group, not from the previous one, so a
    // chain of close groups cannot stretch a bucket. With a width of 10, depths 100, 95 and 88
    // give {100, 95} and {88}, though 88 is only 7 from 95. Two NaN depths also part here:
    // infinity minus infinity fails the test.
    if (k == 0 || !(anchor - d <= kDepthBucket)) {
      if (k > 0) ++current;
      anchor = d;
    }
    bucket[byDepth[k]] = current;
  }
  std::vector<std::size_t> paint(n);
  std::iota(paint.begin(), paint.end(), std::size_t{0});
  std::sort(paint.begin(), paint.end(), [&groups, &bucket](std::size_t a, std::size_t b) {
    if (bucket[a] != bucket[b]) return bucket[a] < bucket[b];
    if (groups[a].order != groups[b].order) return groups[a].order < groups[b].order;
    return a < b;
  });
  std::vector<StageGroup> sorted;
  sorted.reserve(n);
  // Each index occurs once in paint, so no group is moved from twice.
  for (const std::size_t i : paint) sorted.push_back(std::move(groups[i]));
  groups = std::move(sorted);
}

// Ops without a path are dropped. The others are copied to the list, and those tagged with a layer
// also widen that layer's box. The first op replaces the box and sets shown; later ones extend it,
// so a box not yet shown never feeds old numbers into the union.
void emitGroup(DrawList& list, const StageGroup& group) {
  for (const DrawOp& op : group.ops) {
    if (!op.path) continue;
    list.ops.push_back(op);
    if (op.tag < 0 || std::size_t(op.tag) >= list.layerBoxes.size()) continue;
    const PathBounds b = op.path->bounds(op.xf);
    LayerBox& box = list.layerBoxes[std::size_t(op.tag)];
    if (!box.shown) {
      box = LayerBox{b.minX, b.minY, b.maxX, b.maxY, true};
      continue;
    }
    box.minX = std::min(box.minX, b.minX);
    box.minY = std::min(box.minY, b.minY);
    box.maxX = std::max(box.maxX, b.maxX);
    box.maxY = std::max(box.maxY, b.maxY);
  }
}

// Paints the farthest group first if its depth marks it as the set, then the floor groups, then
// the rest. Shadows and creases thus lie on the set but under the layers. The first list must
// already have been through sortStageGroups, as only its front is tested for the set.
void emitStageGroups(DrawList& list, const std::vector<StageGroup>& sorted, const std::vector<StageGroup>& floor) {
  constexpr double kSetKey = 999999999;
  if (!sorted.empty() && sorted.front().depth >= kSetKey) emitGroup(list, sorted.front());
  for (const StageGroup& g : floor) emitGroup(list, g);
  for (const StageGroup& g : sorted)
    if (g.depth < kSetKey) emitGroup(list, g);
}

void addScreenRectOp(DrawList& list, double x, double y, double rw, double rh, RGBA a, RGBA b, V2 p0, V2 p1,
                     double opacity) {
  DrawOp op;
  op.path = rectanglePath(x, y, rw, rh);
  op.paint = kPaintLinear;
  op.color = a;
  op.color2 = b;
  op.gradFrom = p0;
  op.gradTo = p1;
  op.opacity = opacity;
  op.paintClass = kPaintScreenFixed;
  list.ops.push_back(std::move(op));
}

bool isFloatingLabel(const Layer& layer) {
  return !layer.text.empty() && layer.style != "title" && layer.signStyle.empty();
}

int rootLayer(const World& film, int i) {
  if (!validLayer(film, i)) return i;
  int r = i;
  for (int step = 0; step < 64; ++step) {
    // The step limit ends the climb even if parents form a loop.
    const int p = film.layers[std::size_t(r)].parentIndex;
    if (!validLayer(film, p)) break;
    r = p;
  }
  return r;
}

bool layerOnCurrentPage(const World& film, int page, int layer) {
  if (!bookFilm(film) || !validLayer(film, layer)) return true;
  // The page is read from the root, so children turn with their top parent. Page 0 belongs to all
  // pages.
  const int p = film.layers[std::size_t(rootLayer(film, layer))].page;
  return p == 0 || p == page;
}

bool layerVisibleById(const World& film, int page, std::string_view reference) {
  const int i = layerById(film, reference);
  // An unknown id counts as visible.
  return i < 0 || layerOnCurrentPage(film, page, i);
}

bool placementById(const World& film, double t, double bookAngle, std::string_view reference,
                   LayerPlacement& out) {
  const int i = layerById(film, reference);
  if (i < 0) {
    out = neutralPlacement(film);
    return false;
  }
  out = layerPlacementAt(film, i, t, bookAngle);
  return true;
}

double backStandingZ(const World& film) {
  if (!useChange48() || !(film.backDepth > 0)) return 0;
  return 0.6 * film.kit.depthUnit + heldDepth(film, film.backDepth);
}

double crowdPersonZ(const World& film, double z, double extra) {
  // In a book the person is moved back at most as far as 0.4 units short of the back page. With z
  // 10 and extra 50, a limit of 30 gives 30, a limit of 200 gives 60, and a limit of -5 leaves 10.
  if (!bookFilm(film)) return z + extra;
  const double zb = backStandingZ(film) - 0.4 * film.kit.depthUnit;
  return std::min(std::max(z, zb), z + extra);
}

}  // namespace sl
