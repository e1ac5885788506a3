// Screen and shadow-map tile bins of a plan's items.
#include "scene/stage_bins.h"

#include <cmath>

#include "scene/stage_plan.h"
#include "shared_helpers.h"

namespace deduv {

namespace {

// Starts inside out, so the first point added sets both the minimum and the maximum.
struct Box {
  double minX = 1e30, minY = 1e30, maxX = -1e30, maxY = -1e30;
  bool any = false;
  void add(double x, double y) {
    minX = std::min(minX, x), minY = std::min(minY, y);
    maxX = std::max(maxX, x), maxY = std::max(maxY, y);
    any = true;
  }
};

// The corners go round the outline, so each one and the next, with the last joined to the first,
// form a real edge. The clipping in projectQuad relies on this order.
void corners(const V3& corner, const V3& edgeU, const V3& edgeV, V3 out[4]) {
  out[0] = corner;
  out[1] = corner + edgeU;
  out[2] = out[1] + edgeV;
  out[3] = corner + edgeV;
}

// Per-tile lists packed into the flat start and index lists.
class Bins {
public:
  Bins(int across, int down) : across_(std::max(across, 0)), down_(std::max(down, 0)), tiles_(size_t(across_) * down_) {}

  // Puts the item in each tile its rectangle touches: x from 30 to 70 with tiles 32 wide covers
  // columns 0 to 2. A rectangle beyond the grid gives an empty range. The upper limit is applied
  // before the conversion to int, since points near the eye can project very far out.
  void add(int item, double minX, double minY, double maxX, double maxY, double tileW, double tileH) {
    if (across_ == 0 || down_ == 0 || !(tileW > 0) || !(tileH > 0)) return;
    const int c0 = int(std::max(0.0, std::floor(minX / tileW)));
    const int r0 = int(std::max(0.0, std::floor(minY / tileH)));
    const int c1 = int(std::min(std::floor(maxX / tileW), double(across_ - 1)));
    const int r1 = int(std::min(std::floor(maxY / tileH), double(down_ - 1)));
    for (int r = r0; r <= r1; ++r)
      for (int c = c0; c <= c1; ++c) tiles_[size_t(r) * across_ + c].push_back(item);
  }

  // Tile t owns the index entries from starts[t] up to, not including, starts[t + 1], which is why
  // there is one start more than tiles. Tiles holding {4}, {} and {4, 7} pack to starts 0 1 1 3
  // and index 4 4 7.
  void pack(std::vector<int>& starts, std::vector<int>& index) const {
    starts.assign(tiles_.size() + 1, 0);
    index.clear();
    for (size_t t = 0; t < tiles_.size(); ++t) {
      starts[t] = int(index.size());
      index.insert(index.end(), tiles_[t].begin(), tiles_[t].end());
    }
    starts[tiles_.size()] = int(index.size());
    // A filler entry keeps the list from being empty. No tile refers to it, as all starts are 0
    // then.
    if (index.empty()) index.push_back(0);
  }

private:
  int across_, down_;
  std::vector<std::vector<int>> tiles_;
};

void binPerspective(const std::vector<StageQuad>& items, int across, int down, double tileW, double tileH,
                    const BinProjection& p, bool shadow, std::vector<int>& starts, std::vector<int>& index) {
  Bins bins(across, down);
  for (size_t i = 0; i < items.size(); ++i) {
    const StageQuad& q = items[i];
    if (shadow && (q.flags & kStageNoShadow)) continue;
    double x0, y0, x1, y1;
    if (!projectQuad(p.eye, p.right, p.up, p.forward, p.tanX, p.tanY, p.width, p.height, kBinNear, v3(q.origin),
                     v3(q.edgeU), v3(q.edgeV), x0, y0, x1, y1))
      continue;
    // The stored number is the position in items, so skipped quads leave gaps and do not renumber
    // the rest.
    bins.add(int(i), x0, y0, x1, y1, tileW, tileH);
  }
  bins.pack(starts, index);
}

}  // namespace

// Finds the pixel rectangle around the part of a quad beyond the near distance. It returns false
// if nothing is left or the grown rectangle misses the image; the four outputs are written either
// way, so use them only on true.
bool projectQuad(const V3& eye, const V3& right, const V3& up, const V3& forward, double tanX, double tanY,
                 double width, double height, double nearDistance, const V3& corner, const V3& edgeU,
                 const V3& edgeV, double& minX, double& minY, double& maxX, double& maxY) {
  V3 P[4];
  corners(corner, edgeU, edgeV, P);
  double x[4], y[4], z[4];
  for (int i = 0; i < 4; ++i) {
    const V3 d = P[i] - eye;
    x[i] = dot(d, right), y[i] = dot(d, up), z[i] = dot(d, forward);
  }
  Box box;
  // Depth times tangent is the half-width of the view there: a point at that offset lands on
  // width, one at 0 on the middle. Callers pass only depths from the near distance on, which keeps
  // the division valid.
  auto enter = [&](double px, double py, double pz) {
    box.add((px / (pz * tanX) * 0.5 + 0.5) * width, (py / (pz * tanY) * 0.5 + 0.5) * height);
  };
  for (int i = 0; i < 4; ++i) {
    const int j = (i + 1) % 4;
    const bool inI = z[i] >= nearDistance, inJ = z[j] >= nearDistance;
    if (inI) enter(x[i], y[i], z[i]);
    // An edge that crosses the near plane adds its crossing point: with near 1 and depths 0 and 4,
    // t is 0.25. The two depths must differ here, so the division cannot be by zero.
    if (inI != inJ) {
      const double t = (nearDistance - z[i]) / (z[j] - z[i]);
      enter(x[i] + (x[j] - x[i]) * t, y[i] + (y[j] - y[i]) * t, nearDistance);
    }
  }
  minX = box.minX, minY = box.minY, maxX = box.maxX, maxY = box.maxY;
  // The 2-pixel growth comes first, so a quad less than 2 pixels outside
  // still reaches the edge tiles (as for the sun's bins).
  minX -= 2, minY -= 2, maxX += 2, maxY += 2;
  if (!box.any || maxX < 0 || maxY < 0 || minX > width || minY > height) return false;
  return true;
}

void binItemsView(const std::vector<StageQuad>& items, int tilesAcross, int tilesDown, double tileWidth,
                  double tileHeight, const BinProjection& view, std::vector<int>& starts, std::vector<int>& index) {
  binPerspective(items, tilesAcross, tilesDown, tileWidth, tileHeight, view, false, starts, index);
}

void binItemsLamp(const std::vector<StageQuad>& items, int tilesAcross, int tilesDown, double tileWidth,
                  double tileHeight, const BinProjection& light, std::vector<int>& starts, std::vector<int>& index) {
  binPerspective(items, tilesAcross, tilesDown, tileWidth, tileHeight, light, true, starts, index);
}

// The sun's rays are parallel, so there is no division by depth and no near clipping: an offset of
// e lands on S and -e on 0. The rectangle is tested and binned with the same 2-pixel growth as in
// projectQuad.
void binItemsSun(const std::vector<StageQuad>& items, int tilesAcross, int tilesDown, double tileWidth,
                 double tileHeight, const BinProjection& light, std::vector<int>& starts, std::vector<int>& index) {
  Bins bins(tilesAcross, tilesDown);
  const double S = light.width, e = light.halfExtent;
  for (size_t i = 0; i < items.size(); ++i) {
    const StageQuad& q = items[i];
    if (q.flags & kStageNoShadow) continue;
    V3 P[4];
    corners(v3(q.origin), v3(q.edgeU), v3(q.edgeV), P);
    Box box;
    for (const V3& c : P) {
      const V3 d = c - light.eye;
      box.add((dot(d, light.right) / e * 0.5 + 0.5) * S, (dot(d, light.up) / e * 0.5 + 0.5) * S);
    }
    if (box.maxX < -2 || box.maxY < -2 || box.minX > S + 2 || box.minY > S + 2) continue;
    bins.add(int(i), box.minX - 2, box.minY - 2, box.maxX + 2, box.maxY + 2, tileWidth, tileHeight);
  }
  bins.pack(starts, index);
}

BinProjection viewProjection(const StageParams& plan) {
  BinProjection p;
  const V3 right = v3(plan.camRight), up = v3(plan.camUp);
  p.eye = v3(plan.camPos);
  // The lengths of the camera's right and up vectors carry the half-view tangents, so they are
  // read before the vectors are normalised.
  p.tanX = length(right), p.tanY = length(up);
  p.right = normalize(right), p.up = normalize(up);
  p.forward = normalize(v3(plan.camForward));
  p.width = plan.width, p.height = plan.height;
  return p;
}

BinProjection lightProjection(const StageParams& plan) {
  BinProjection p;
  p.eye = v3(plan.lightPos);
  p.right = v3(plan.lightRight), p.up = v3(plan.lightUp), p.forward = v3(plan.lightDir);
  // One scale fills both meanings: the lamp's bins read it as a tangent, the sun's as a half
  // extent.
  p.tanX = p.tanY = plan.shadowScale;
  p.halfExtent = plan.shadowScale;
  p.width = p.height = plan.shadowSize;
  return p;
}

}  // namespace deduv

namespace deduv {

// Fills the plan's screen bins, then its shadow bins if it casts shadows. It must run again
// whenever the items, camera, light or sizes change, because the lists hold positions in items.
void binStagePlan(StagePlan& plan) {
  plan.itemCount = int(plan.items.size());
  plan.tileSize = kStageTile;
  // Rounds up, so a width one pixel over two tiles gets three columns.
  plan.tileCols = (int(plan.width) + kStageTile - 1) / kStageTile;
  plan.tileRows = (int(plan.height) + kStageTile - 1) / kStageTile;
  binItemsView(plan.items, plan.tileCols, plan.tileRows, kStageTile, kStageTile, viewProjection(plan), plan.tileStarts,
               plan.tileItems);
  // Cleared before the early return, so a plan without shadows does not keep lists from an earlier
  // run.
  plan.shadowTileStarts.clear();
  plan.shadowTileItems.clear();
  if (!plan.shadows || plan.shadowSize <= 0) return;
  const int N = int(plan.shadowTiles);
  // The floor of 1 only protects the division; with N at 0 the grid itself stays empty. A
  // 1024-pixel map with 8 tiles gives tiles of 128.
  const double tile = double(plan.shadowSize) / std::max(N, 1);
  if (plan.perspective)
    binItemsLamp(plan.items, N, N, tile, tile, lightProjection(plan), plan.shadowTileStarts, plan.shadowTileItems);
  else
    binItemsSun(plan.items, N, N, tile, tile, lightProjection(plan), plan.shadowTileStarts, plan.shadowTileItems);
}

}  // namespace deduv
