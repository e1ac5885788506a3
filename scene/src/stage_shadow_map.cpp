// The stage's shadow map, tile by tile: which tiles the camera's lit items
// can read, the hash of what each tile's texels depend on, and the parallel
// redraw of the tiles that changed.
#include "stage_shadow_map.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "deduv/worker_pool.h"
#include "shared_helpers.h"

namespace deduv {

namespace {

std::uint64_t splitMix(std::uint64_t x) {
  x += 0x9e3779b97f4a7c15ull;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}

std::uint64_t mix(std::uint64_t h, std::uint64_t word) { return splitMix(h ^ splitMix(word)); }

template <class Block>
std::uint64_t hashWords(std::uint64_t h, const Block& block) {
  static_assert(sizeof(Block) % 4 == 0, "a block of 32-bit fields");
  std::uint32_t words[sizeof(Block) / 4];
  std::memcpy(words, &block, sizeof block);
  for (std::uint32_t w : words) h = mix(h, w);
  return h;
}

std::uint64_t hashWords(std::uint64_t h, StageF3 v) {
  return hashWords(hashWords(hashWords(h, v.x), v.y), v.z);
}

bool castsShadow(const StageQuad& q) {  // as shadowTexel skips items
  return !((q.flags & kStageNoShadow) || q.transmission >= 0.5f || q.glow > 0.0f);
}

StageQuad makeShapeOnly(const StageQuad& q) {
  StageQuad s;
  s.origin = q.origin, s.normal = q.normal, s.dualU = q.dualU, s.dualV = q.dualV;
  s.uMin = q.uMin, s.uMax = q.uMax;
  s.opacity = q.opacity, s.flags = q.flags;
  return s;
}

// What an item brings to its tiles' texels: its fields and, where the shadow
// reads its colour from a slot texture, that texture's content key. Items
// showing the plan's pieces read pictures by pointer: their tiles are always
// redrawn (hash 0).
std::uint64_t casterKey(const StageQuad& item, const StagePlan& plan) {
  if ((item.flags & kStagePieces) && !(item.flags & kStagePlain)) return 0;
  StageQuad q = item;  // without what no shadow reads
  q.brightness = 0, q.rimWeight = 0;
  if (q.flags & kStagePlain) {  // opaque where hit: only the shape counts
    StageQuad shape = makeShapeOnly(q);
    q = shape;
  }
  std::uint64_t h = hashWords(0x5a17c0de5eedull, q);
  if (!(q.flags & (kStagePlain | kStageSpot)) && q.slot >= 0 && q.slot < kStageTextureTable &&
      std::size_t(q.slot) < plan.textureSlots.size())
    h = mix(h, std::hash<std::string>{}(plan.textureSlots[std::size_t(q.slot)].key));
  return h ? h : 1;
}

// Texel column (or row) where each of the N tiles starts, then S.
std::vector<int> tileStarts(int S, int N) {
  std::vector<int> starts(std::size_t(N) + 1, S);
  for (int a = S - 1; a >= 0; --a) starts[std::size_t(shadowTileOf(a, float(S), N))] = a;
  for (int t = N - 1; t >= 0; --t) starts[std::size_t(t)] = std::min(starts[std::size_t(t)], starts[std::size_t(t) + 1]);
  return starts;
}

using Polygon = std::vector<V3>;

// The part of `in` where dot(p - o, n) >= 0.
Polygon clip(const Polygon& in, const V3& o, const V3& n) {
  Polygon out;
  for (std::size_t i = 0; i < in.size(); ++i) {
    const V3& a = in[i];
    const V3& b = in[(i + 1) % in.size()];
    const double da = dot(a - o, n), db = dot(b - o, n);
    if (da >= 0) out.push_back(a);
    if ((da >= 0) != (db >= 0)) out.push_back(a + (b - a) * (da / (da - db)));
  }
  return out;
}

struct MapBox {
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  bool whole = false;
};

// Widens `box` by the map positions of the polygon's corners (through the
// lamp's perspective or the sun's parallel view).
void project(const StageParams& P, const Polygon& poly, MapBox& box) {
  const V3 L = v3(P.lightPos), D = v3(P.lightDir), R = v3(P.lightRight), U = v3(P.lightUp);
  const double S = P.shadowSize;
  for (const V3& p : poly) {
    const V3 q = p - L;
    double t = P.shadowScale;
    if (P.perspective) t *= dot(q, D);
    if (!(std::abs(t) > 1e-12)) {
      box.whole = true;
      return;
    }
    const double mx = (dot(q, R) / t * 0.5 + 0.5) * S, my = (dot(q, U) / t * 0.5 + 0.5) * S;
    if (!std::isfinite(mx) || !std::isfinite(my)) {
      box.whole = true;
      return;
    }
    box.x0 = std::min(box.x0, mx), box.x1 = std::max(box.x1, mx);
    box.y0 = std::min(box.y0, my), box.y1 = std::max(box.y1, my);
  }
}

// Where one item's points seen through a screen tile (the cone from the eye
// through its four corner rays) fall in the map, shifted off the surface as
// the lookup shifts them.
void coverItem(const StageParams& P, const StageQuad& q, const V3& eye, const V3 (&planes)[4], MapBox& box) {
  const V3 o = v3(q.origin), eu = v3(q.edgeU), ev = v3(q.edgeV);
  Polygon poly{o + eu * q.uMin, o + eu * q.uMax, o + eu * q.uMax + ev, o + eu * q.uMin + ev};
  for (const V3& n : planes) {
    poly = clip(poly, eye, n);
    if (poly.empty()) return;
  }
  const V3 lift = v3(q.normal) * 0.0025;
  for (const double side : {-1.0, 1.0}) {
    Polygon shifted = poly;
    for (V3& p : shifted) p = p + lift * side;
    // A lamp looks up nothing at or behind its own plane.
    if (P.perspective) shifted = clip(shifted, v3(P.lightPos) + v3(P.lightDir) * 5e-5, v3(P.lightDir));
    project(P, shifted, box);
    if (box.whole) return;
  }
}

}  // namespace

std::uint64_t stageLightKey(const StageParams& P) {
  std::uint64_t h = mix(0x11947c0ffeeull, std::uint64_t(std::uint32_t(P.shadowSize)));
  h = mix(h, std::uint64_t(std::uint32_t(P.perspective)));
  h = hashWords(hashWords(h, P.shadowTiles), P.shadowScale);
  h = hashWords(h, P.shadowSoftRadius);  // how far flat tops are set back
  for (const StageF3& v : {P.lightPos, P.lightDir, P.lightRight, P.lightUp}) h = hashWords(h, v);
  return h;
}

std::vector<std::uint8_t> shadowTilesSeen(const StageParams& P, const StagePlan& plan, bool viewBins) {
  const int N = int(P.shadowTiles), S = P.shadowSize;
  std::vector<std::uint8_t> seen(std::size_t(N) * N, 0);
  if (!viewBins) return seen;
  const int w = int(P.width), h = int(P.height);
  const int ts = P.tileSize > 0 ? P.tileSize : 1;
  const V3 eye = v3(P.camPos), F = v3(P.camForward), R = v3(P.camRight), U = v3(P.camUp);
  const auto ray = [&](double px, double py) { return F + R * (px / P.width * 2 - 1) + U * (py / P.height * 2 - 1); };
  // Beyond the exact cover: the lookup's taps, and a few texels for the
  // float error of grazing hits.
  const double margin = double(P.shadowSoftRadius) + 8;
  for (int row = 0; row < P.tileRows; ++row) {
    const int y0 = row * ts, y1 = row == P.tileRows - 1 ? h : std::min(h, (row + 1) * ts);
    if (y0 >= y1) continue;
    for (int col = 0; col < P.tileCols; ++col) {
      const int x0 = col * ts, x1 = col == P.tileCols - 1 ? w : std::min(w, (col + 1) * ts);
      if (x0 >= x1) continue;
      // The pixel centres' rays lie inside the cone through these, a pixel wider.
      const V3 c[4] = {ray(x0 - 1.0, y0 - 1.0), ray(x1 + 1.0, y0 - 1.0), ray(x1 + 1.0, y1 + 1.0),
                       ray(x0 - 1.0, y1 + 1.0)};
      const V3 mid = c[0] + c[1] + c[2] + c[3];
      V3 planes[4];
      for (int i = 0; i < 4; ++i) {
        planes[i] = cross(c[i], c[(i + 1) % 4]);
        if (dot(planes[i], mid) < 0) planes[i] = planes[i] * -1.0;
      }
      const int t = row * P.tileCols + col;
      for (int k = plan.tileStarts[std::size_t(t)]; k < plan.tileStarts[std::size_t(t) + 1]; ++k) {
        const StageQuad& q = plan.items[std::size_t(plan.tileItems[std::size_t(k)])];
        if (q.flags & kStageUnlit) continue;  // never lit, never looked up
        MapBox box;
        coverItem(P, q, eye, planes, box);
        int a0 = 0, a1 = S - 1, b0 = 0, b1 = S - 1;
        if (!box.whole) {
          if (box.x0 > box.x1) continue;  // out of this tile's view
          if (box.x1 + margin < 0 || box.y1 + margin < 0 || box.x0 - margin > S || box.y0 - margin > S) continue;
          a0 = int(std::max(0.0, std::floor(box.x0 - margin))), a1 = int(std::min(S - 1.0, std::ceil(box.x1 + margin)));
          b0 = int(std::max(0.0, std::floor(box.y0 - margin))), b1 = int(std::min(S - 1.0, std::ceil(box.y1 + margin)));
        }
        const int tc0 = shadowTileOf(a0, float(S), N), tc1 = shadowTileOf(a1, float(S), N);
        const int tr0 = shadowTileOf(b0, float(S), N), tr1 = shadowTileOf(b1, float(S), N);
        for (int tr = tr0; tr <= tr1; ++tr)
          std::fill(seen.begin() + std::ptrdiff_t(tr) * N + tc0, seen.begin() + std::ptrdiff_t(tr) * N + tc1 + 1,
                    std::uint8_t(1));
      }
    }
  }
  return seen;
}

void drawShadowTiles(const StageParams& P, const StageSources& src, const StagePlan& plan,
                     const std::vector<std::uint8_t>& seen, StageShadowMap& map, WorkerPool& pool,
                     StagePassTimes& times) {
  const int S = P.shadowSize, N = int(P.shadowTiles);
  std::vector<std::uint64_t> keys(plan.items.size(), 0);
  std::vector<std::uint8_t> casts(plan.items.size(), 0);
  for (std::size_t i = 0; i < plan.items.size(); ++i)
    if ((casts[i] = castsShadow(plan.items[i]) ? 1 : 0)) keys[i] = casterKey(plan.items[i], plan);

  // The tiles to draw, by tile row.
  std::vector<std::vector<int>> dirty(static_cast<std::size_t>(N));
  const std::uint64_t light = stageLightKey(P);
  for (int t = 0; t < N * N; ++t) {
    if (!seen[std::size_t(t)]) {
      ++times.shadowTilesUnseen;
      continue;
    }
    std::uint64_t h = light;
    for (int k = plan.shadowTileStarts[std::size_t(t)]; k < plan.shadowTileStarts[std::size_t(t) + 1] && h; ++k) {
      const std::size_t i = std::size_t(plan.shadowTileItems[std::size_t(k)]);
      if (casts[i]) h = keys[i] ? mix(h, keys[i]) : 0;
    }
    if (h && map.drawnBy[std::size_t(t)] == h) {
      ++times.shadowTilesKept;
      continue;
    }
    map.drawnBy[std::size_t(t)] = h;
    dirty[std::size_t(t / N)].push_back(t % N);
    ++times.shadowTilesDrawn;
  }
  if (times.shadowTilesDrawn == 0) return;

  const std::vector<int> starts = tileStarts(S, N);
  float* texels = map.texels.data();
  pool.parallelFor(0, S, [&](int lo, int hi) {
    for (int b = lo; b < hi; ++b)
      for (const int tc : dirty[std::size_t(shadowTileOf(b, float(S), N))])
        for (int a = starts[std::size_t(tc)]; a < starts[std::size_t(tc) + 1]; ++a)
          texels[std::size_t(b) * S + a] = shadowTexel(P, src, a, b);
  });
  // The blocks touching a redrawn tile, by block row.
  const int across = shadowBlocksAcross(S);
  std::vector<std::uint8_t> stale(std::size_t(across) * across, 0);
  for (int tr = 0; tr < N; ++tr)
    for (const int tc : dirty[std::size_t(tr)]) {
      const int a0 = starts[std::size_t(tc)], a1 = starts[std::size_t(tc) + 1];
      const int b0 = starts[std::size_t(tr)], b1 = starts[std::size_t(tr) + 1];
      if (a0 >= a1 || b0 >= b1) continue;
      for (int by = b0 / kShadowBlock; by <= (b1 - 1) / kShadowBlock; ++by)
        std::fill(stale.begin() + std::ptrdiff_t(by) * across + a0 / kShadowBlock,
                  stale.begin() + std::ptrdiff_t(by) * across + (a1 - 1) / kShadowBlock + 1, std::uint8_t(1));
    }
  float* blocks = map.blocks.data();
  pool.parallelFor(0, across, [&](int lo, int hi) {
    for (int by = lo; by < hi; ++by)
      for (int bx = 0; bx < across; ++bx)
        if (stale[std::size_t(by) * across + bx])
          shadowBlockSummary(texels, S, bx, by, blocks + (std::size_t(by) * across + bx) * 2);
  });
}

}  // namespace deduv
