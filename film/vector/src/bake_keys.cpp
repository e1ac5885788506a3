// Keys of the bake cache: path geometry, one op relative to its segment's
// origin, segments and atlas cells; which ops may bake and their boxes.
#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "film/vector/bake_cache.h"

namespace sl {
namespace {

// Turns drawing ops into 64-bit keys, so that ops which would draw alike can share atlas pixels. A
// path's verbs and points give a geometry key; opBakeKey folds it with the op's paint, stroke and
// place relative to an origin, keyBakeRun folds those into a segment key, and atlasCellKey adds a
// level and a cell index. Coordinates are rounded before hashing, so tiny drift leaves a key
// alone. The functions that take the cache use its maps without locking, so the caller must hold
// its mutex.
constexpr std::uint64_t kSeed = 1469598103934665603ull;

// llrint(x * q); values out of range keep their bits so they still differ.
std::uint64_t quant(double x, double q) {
  const double v = x * q;
  // The limit lies under 2^63 (about 9.22e18), so llrint's result fits; NaN and infinity go on to
  // the bits below. With q 1000, both 1.2341 and 1.2344 give 1234.
  if (std::isfinite(v) && std::fabs(v) < 9.0e18) return static_cast<std::uint64_t>(std::llrint(v));
  std::uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  return bits ^ 0x5bd1e9955bd1e995ull;
}

std::uint64_t floatBits(float f) {
  std::uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

std::uint64_t signExtend(std::int32_t v) { return static_cast<std::uint64_t>(static_cast<std::int64_t>(v)); }

bool readsFromEnvTag(int tag) {
  const char* text = std::getenv("SL_BAKE_TAG");
  if (!text) return false;
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  // Text that starts with no number leaves end at text; without this test it would count as 0 and
  // match tag 0.
  return end != text && v == tag;
}

}  // namespace

std::uint64_t bakeCombine(std::uint64_t h, std::uint64_t v) {
  return (h ^ (v + 11400714819323198485ull + (h << 6) + (h >> 2))) * 1099511628211ull;
}

bool isBakeable(const DrawOp& op) {
  return op.staticGroup != 0 && op.path && op.blend == kBlendOver && !op.fromBake &&
         op.paintClass != kPaintFrameOverlay && op.paintClass != kPaintScreenFixed && !op.pictureMatrixGiven &&
         op.stepIndex < 0;
}

const PathKey& pathGeometryKey(BakeCache& cache, const std::shared_ptr<const Path>& path) {
  static const PathKey kNone;
  if (!path) return kNone;
  PathKey& entry = cache.pathKeys[path.get()];
  // The address only finds the entry; the weak pointer shows whether it still means the same
  // object. A new path at a freed address is hashed afresh. A path must not change in place once
  // hashed, as its old key and box would be returned.
  if (!entry.path.expired() && entry.path.lock() == path) return entry;
  std::uint64_t h = kSeed;
  for (PathVerb v : path->verbs) h = bakeCombine(h, static_cast<std::uint8_t>(v));
  PathBounds b{1e300, 1e300, -1e300, -1e300};
  for (const V2& p : path->points) {
    h = bakeCombine(h, quant(p.x, 4096));
    h = bakeCombine(h, quant(p.y, 4096));
    b.minX = std::min(b.minX, p.x);
    b.minY = std::min(b.minY, p.y);
    b.maxX = std::max(b.maxX, p.x);
    b.maxY = std::max(b.maxY, p.y);
  }
  if (path->points.empty()) b = PathBounds{};
  entry.path = path;
  entry.key = h;
  entry.bounds = b;
  return entry;
}

// Positions are taken from (ox, oy): an op at x 130.5 with origin 100 adds 30500, and the same
// again once both have moved by 40. A new DrawOp field that changes the pixels must be folded in
// here, or cells drawn with its old value would go on being shown.
std::uint64_t opBakeKey(BakeCache& cache, const DrawOp& op, double ox, double oy, double scale, double resScale) {
  std::uint64_t h = kSeed;
  auto add = [&h](std::uint64_t v) { h = bakeCombine(h, v); };
  add(pathGeometryKey(cache, op.path).key);
  add(quant(op.xf.a, 1e6));
  add(quant(op.xf.b, 1e6));
  add(quant(op.xf.c, 1e6));
  add(quant(op.xf.d, 1e6));
  add(quant(op.xf.e - ox, 1000));
  add(quant(op.xf.f - oy, 1000));
  // Each factor makes room for the next field, which must stay below it (creaseMode and texKind
  // under 8, paint under 16) or its bits run into the earlier ones. Paint class 1, anchored,
  // texKind 2 and evenOdd, the rest 0, goes 17, 136, 1090, 17440, 34881, 69762.
  std::int64_t w = static_cast<std::int64_t>(op.paintClass) * 16 | (op.texAnchored ? 1 : 0);
  w = w * 8 | static_cast<std::int64_t>(op.creaseMode);
  w = w * 8 | static_cast<std::int64_t>(op.texKind);
  w = w * 16 | static_cast<std::int64_t>(op.paint);
  w = w * 2 | (op.evenOdd ? 1 : 0);
  w = w * 2 | (op.stroke ? 1 : 0);
  add(static_cast<std::uint64_t>(w));
  add(quant(op.width, 1e5));
  add(quant(op.dashOn, 1e4));
  add(quant(op.dashOff, 1e4));
  add(quant(op.dashPhase, 1e4));
  for (const RGBA* c : {&op.color, &op.color2}) {
    add(floatBits(c->r));
    add(floatBits(c->g));
    add(floatBits(c->b));
    add(floatBits(c->a));
  }
  if (op.paint == kPaintLinear || op.paint == kPaintRadial) {
    add(quant(op.gradFrom.x, 1000));
    add(quant(op.gradFrom.y, 1000));
    add(quant(op.gradTo.x, 1000));
    add(quant(op.gradTo.y, 1000));
  } else if (op.paint == kPaintPicture) {
    // A serial, not the address: a freed picture's address comes back.
    add(cache.identityOf(op.picture));
  }
  add(quant(op.opacity, 1e4));
  if (op.clipPath) {
    // The clip is placed from the same origin, so a clip that stays put while its op moves changes
    // the key.
    add(pathGeometryKey(cache, op.clipPath).key);
    add(quant(op.clipXf.a, 1e6));
    add(quant(op.clipXf.b, 1e6));
    add(quant(op.clipXf.c, 1e6));
    add(quant(op.clipXf.d, 1e6));
    add(quant(op.clipXf.e - ox, 1000));
    add(quant(op.clipXf.f - oy, 1000));
  }
  // Counts in eighths of a doubling: a feather of 4 list units gives 16, 4.1 still 16, 4.5 gives
  // 17. The floor keeps a feather of 0 from an infinite logarithm.
  add(quant(std::log2(std::max(op.feather / scale, 1e-6)), 8));
  add(quant(op.edgeWidth / resScale, 1000));
  add(quant(op.edgeD / resScale, 1000));
  add(quant(op.pen / resScale, 1000));
  for (float f : {op.edgeAmount, op.edgeB, op.edgeC, op.penB, op.penC}) add(floatBits(f));
  if (op.strokeStyle != 0) {
    add(signExtend(static_cast<std::int32_t>(op.strokeStyle) * 7919 + op.seed));
    for (float p : op.styleParams) add(floatBits(p));
  } else if (op.seed != 0) {
    add(signExtend(op.seed));
  }
  add(quant(op.texAmount, 1e5));
  add(quant(op.texScale, 1e7));
  add(quant(op.creaseAmount, 1e5));
  add(quant(op.creaseScale, 1e7));
  if (op.texAnchored) {
    add(quant(op.texXf.a, 1e6));
    add(quant(op.texXf.b, 1e6));
    add(quant(op.texXf.c, 1e6));
    add(quant(op.texXf.d, 1e6));
    // The texture point under the origin is keyed instead of texXf's own offset, which would
    // change when op and texture move together.
    const V2 at = op.texXf.apply({ox, oy});
    add(quant(at.x, 100));
    add(quant(at.y, 100));
  }
  return h;
}

bool opBakeBounds(BakeCache& cache, const DrawOp& op, double scale, PathBounds& box) {
  if (!op.path || op.path->points.empty()) return false;
  const PathBounds& b = pathGeometryKey(cache, op.path).bounds;
  const V2 corners[4] = {op.xf.apply({b.minX, b.minY}), op.xf.apply({b.maxX, b.minY}),
                         op.xf.apply({b.minX, b.maxY}), op.xf.apply({b.maxX, b.maxY})};
  box = {corners[0].x, corners[0].y, corners[0].x, corners[0].y};
  for (const V2& c : corners) {
    box.minX = std::min(box.minX, c.x);
    box.minY = std::min(box.minY, c.y);
    box.maxX = std::max(box.maxX, c.x);
    box.maxY = std::max(box.maxY, c.y);
  }
  double g, e = 0;
  if (!op.stroke) {
    g = op.feather + 3 + 1.6 * op.edgeWidth + op.edgeD;
  } else {
    g = op.feather + 3 + 1.5 * op.pen + (op.strokeStyle == 3 ? 2 : 0);
    const double c = op.strokeStyle == 2 ? 0.9 * op.styleParams[1] : op.strokeStyle == 3 ? 1.7 : 0.0;
    // In list units already, unlike g, which is in pixels and is divided by the scale below. For
    // width 10, penB 0 and a scale factor of 1, a plain stroke reaches 5, style 3 reaches 13.5.
    e = op.xf.scaleFactor() * op.width * (0.4 * op.penB + 0.5 + 0.5 * c);
  }
  const double grow = g / scale + e;
  box.minX -= grow;
  box.minY -= grow;
  box.maxX += grow;
  box.maxY += grow;
  return std::isfinite(box.minX) && std::isfinite(box.minY) && std::isfinite(box.maxX) && std::isfinite(box.maxY);
}

std::uint64_t atlasCellKey(std::uint64_t runKey, int level, std::int64_t cx, std::int64_t cy) {
  std::uint64_t h = bakeCombine(runKey, signExtend(level + 977));
  h = bakeCombine(h, static_cast<std::uint64_t>(cx));
  return bakeCombine(h, static_cast<std::uint64_t>(cy));
}

void keyBakeRun(BakeContext& ctx, std::size_t first, std::size_t end, bool parts) {
  const std::vector<DrawOp>& ops = ctx.list.ops;
  const DrawOp& head = ops[first];
  const double ox = head.xf.e, oy = head.xf.f;
  if (readsFromEnvTag(head.tag)) {
    for (std::size_t i = first; i < end; ++i) {
      const DrawOp& o = ops[i];
      std::fprintf(stderr,
                   "  tag %d item %zu: path %llx xf %.4f %.4f %.4f %.4f %.3f %.3f op %.4f w %.4f fe %.3f pen %.3f "
                   "wE %.3f tex %d %.4f %.4f %.4f %.4f %.2f %.2f c %.4f %.4f %.4f\n",
                   head.tag, i - first,
                   static_cast<unsigned long long>(pathGeometryKey(ctx.cache, o.path).key), o.xf.a, o.xf.b, o.xf.c,
                   o.xf.d, o.xf.e - ox, o.xf.f - oy, o.opacity, o.width, o.feather, double(o.pen),
                   double(o.edgeWidth), o.texAnchored ? 1 : 0, o.texXf.a, o.texXf.b, o.texXf.c, o.texXf.d,
                   o.texXf.e + ox, o.texXf.f + oy, double(o.color.r), double(o.color.g), double(o.color.b));
    }
  }
  std::uint64_t key = bakeCombine(kSeed, signExtend(head.tag));
  // Keeps a part from sharing a key with a whole segment of the same ops.
  if (parts) key = bakeCombine(key, 1956);
  // A texture fixed to the screen lands on the cells where this frame's view
  // puts it: its place relative to the segment belongs in the key, or cells
  // drawn under one camera would be shown under another.
  const Affine fromSegment = ctx.view * Affine::translation(ox, oy);
  for (std::size_t i = first; i < end; ++i) {
    const DrawOp& op = ops[i];
    key = bakeCombine(key, opBakeKey(ctx.cache, op, ox, oy, ctx.scale, ctx.resScale));
    if (op.texAnchored || !(op.texAmount > 0 || op.creaseAmount > 0)) continue;
    const double* m = op.texMatrix;
    const Affine tex = Affine{m[0], m[3], m[1], m[4], m[2], m[5]} * fromSegment;
    for (double v : {tex.a, tex.b, tex.c, tex.d}) key = bakeCombine(key, quant(v, 1e6));
    for (double v : {tex.e, tex.f}) key = bakeCombine(key, quant(v, 1000));
  }

  BakeCache& c = ctx.cache;
  BakeSegment seg;
  seg.first = first;
  seg.end = end;
  seg.key = key;
  seg.originX = ox;
  seg.originY = oy;
  seg.group = head.staticGroup;
  const auto seen = c.segSeen.find(key);
  // Stable means last keyed one to four bakes ago: in bake 10, that is 6 to 9. A second segment
  // with the same key in this bake finds 10 and is not stable.
  seg.stable = seen != c.segSeen.end() && seen->second >= c.frameNo - 4 && seen->second <= c.frameNo - 1;
  c.segSeen[key] = c.frameNo;
  if (seg.stable) {
    const auto was = c.segOrigin.find(key);
    if (was != c.segOrigin.end()) {
      // The move since the key was last met, which movesWith compares between neighbours; it has
      // to be read before the origin is overwritten below.
      seg.moveX = ox - was->second.x;
      seg.moveY = oy - was->second.y;
    }
  }
  c.segOrigin[key] = {ox, oy};
  ctx.segments.push_back(seg);
}

}  // namespace sl
