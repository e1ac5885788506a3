// The boil step of the layer painter and the process-wide cache of jittered
// paths. The cache keys on the source path's address and holds it weakly, so
// a freed path whose address comes back never returns the old jitter.
#include "film/frames/line_boil.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>

#include "film/document/film_small.h"
#include "film/document/world.h"
#include "film/frames/draw_list.h"
#include "film/frames/layer_paint_hooks.h"
#include "film/frames/layer_painter.h"
#include "film/frames/render_state.h"

namespace sl {
namespace {

struct BoilKey {
  const Path* source;
  long long amplitude;
  std::uint32_t seed;
  bool operator<(const BoilKey& o) const {
    return std::tie(source, amplitude, seed) < std::tie(o.source, o.amplitude, o.seed);
  }
};

struct BoilEntry {
  std::weak_ptr<const Path> source;
  std::shared_ptr<const Path> path;
  std::uint64_t lastUse = 0;
};

struct BoilCache {
  std::mutex mutex;
  std::map<BoilKey, BoilEntry> entries;
  std::uint64_t uses = 0;
};

BoilCache& boilCache() {
  static BoilCache* c = new BoilCache;  // lives for the process, also past static destruction
  return *c;
}

std::shared_ptr<const Path> jitter(const Path& source, double a, std::uint32_t seed) {
  auto out = std::make_shared<Path>(source);
  for (std::size_t j = 0; j < out->points.size(); ++j) {
    std::uint32_t u = std::uint32_t(j) * 40503u - seed * 1640531535u;
    u ^= u >> 15;
    u *= 2246822519u;
    u ^= u >> 13;
    const double dx = (double(u & 0xffffu) / 65535.0 - 0.5) * 2 * a;
    std::uint32_t v = u * 3266489917u;
    const double dy = (double((v ^ (v >> 16)) & 0xffffu) / 65535.0 - 0.5) * 2 * a;
    out->points[j].x += dx;
    out->points[j].y += dy;
  }
  return out;
}

// The nearest half octave of the stroke scale.
double halfOctave(double s) {
  if (!(s > 0)) return 1.0;
  return std::pow(2.0, std::round(2 * std::log2(s)) / 2);
}

}  // namespace

std::shared_ptr<const Path> boiledPath(double q, const DrawOp& op, double amount, std::uint32_t seed) {
  const double a = amount * q / std::max(op.xf.scaleFactor(), 1e-9);
  // The key's code stays an integer however far the amplitude (a tiny
  // transform divides it); amplitudes past this all jitter off any frame.
  const BoilKey key{op.path.get(), std::llround(std::clamp(a, -1e14, 1e14) * 10000), seed};
  BoilCache& c = boilCache();
  std::uint64_t stamp = 0;
  {
    std::lock_guard<std::mutex> lock(c.mutex);
    stamp = ++c.uses;
    if (stamp % 4096 == 0) {
      for (auto it = c.entries.begin(); it != c.entries.end();) {
        if (it->second.source.expired() || stamp - it->second.lastUse > 20000) it = c.entries.erase(it);
        else ++it;
      }
    }
    const auto found = c.entries.find(key);
    if (found != c.entries.end() && found->second.source.lock() == op.path) {
      found->second.lastUse = stamp;
      return found->second.path;
    }
  }
  std::shared_ptr<const Path> built = jitter(*op.path, a, seed);
  std::lock_guard<std::mutex> lock(c.mutex);
  c.entries[key] = {op.path, built, stamp};
  return built;
}

std::shared_ptr<const Path> boilSourceOf(const Path* boiled) {
  if (!boiled) return nullptr;
  BoilCache& c = boilCache();
  std::lock_guard<std::mutex> lock(c.mutex);
  for (const auto& [key, entry] : c.entries)
    if (entry.path.get() == boiled) return entry.source.lock();
  return nullptr;
}

std::size_t boilCacheSize() {
  BoilCache& c = boilCache();
  std::lock_guard<std::mutex> lock(c.mutex);
  return c.entries.size();
}

void clearBoilCache() {
  BoilCache& c = boilCache();
  std::lock_guard<std::mutex> lock(c.mutex);
  c.entries.clear();
  c.uses = 0;
}

void applyLineBoil(const LayerPaintInputs& in, int layer, std::size_t firstOp) {
  if (in.layout == 1 || layer < 0 || std::size_t(layer) >= in.world.layers.size()) return;
  const World& film = in.world;
  const Layer& l = film.layers[std::size_t(layer)];
  std::vector<DrawOp>& ops = in.list.ops;
  if (!l.text.empty() || ops.size() <= firstOp) return;
  const Kit& kit = in.kit;
  const bool figure = in.context.figure;
  const double wobble = kit.pencilWobble;
  const double base = film.lookBoil >= 0 ? film.lookBoil : kit.lineBoil >= 0 ? kit.lineBoil : wobble > 0 ? 1.0 : 0.0;
  // A tremble wider than the frame shows no more than one as wide as it.
  // Amounts are in pixels of a frame 1080 tall (its shorter side), so the
  // bound is the same at every output size.
  const double widest =
      1080.0 * std::max(std::max(in.width, in.height), 1) / std::max(std::min(in.width, in.height), 1);
  const auto heldBoil = [&](double amount, double own, const char* key) {
    if (!(amount > widest)) return amount;
    if (own >= 0) in.list.noteHeld(layerWhere(layer, l.id), key, own, "a tremble wider than the frame draws as wide as it");
    return widest;
  };
  const double a = heldBoil(l.lineBoil >= 0 ? l.lineBoil : (figure || kit.boilScenery) ? base : 0.0, l.lineBoil,
                            "line.boil");
  const double b = l.lineRestate >= 0   ? l.lineRestate
                   : film.lookRestate >= 0 ? film.lookRestate
                   : kit.restate >= 0      ? kit.restate
                   : wobble > 0            ? 1.0
                                           : 0.0;
  double g = 0;
  if (figure || kit.boilScenery || l.lineBoil >= 0 || l.lineFillBoil >= 0)
    g = l.lineFillBoil >= 0    ? l.lineFillBoil
        : film.lookFillBoil >= 0 ? film.lookFillBoil
        : kit.fillBoil >= 0      ? kit.fillBoil
                                 : boilDefault() * a * 0.8;
  g = heldBoil(g, l.lineFillBoil, "line.fillBoil");
  if (a <= 0 && b <= 0 && g <= 0) return;
  const double q = halfOctave(renderState().strokeScale);
  // Only the step's last bits pick the jitter: a far time keeps a step of its own.
  const double step = std::floor(in.t * film.fps / std::max(kit.boilEvery, 1.0) + 1e-6);
  const long n = std::isfinite(step) ? long(std::fmod(step, 4294967296.0)) : 0;
  const std::uint32_t frame = std::uint32_t(n) * 977u;

  std::vector<DrawOp> out;
  out.reserve((ops.size() - firstOp) * 2);
  for (std::size_t k = firstOp; k < ops.size(); ++k) {
    const std::size_t j = k - firstOp;
    DrawOp op = ops[k];
    const bool eligible = op.path && !op.path->points.empty() && !op.glyph && op.paint != kPaintPicture &&
                          op.blend == kBlendOver && op.paintClass == kPaintContent;
    const std::uint32_t seed =
        op.seed != 0 ? std::uint32_t(op.seed) : std::uint32_t(j * 131 + std::size_t(layer) * 7919);
    const double amount = std::min(!op.stroke ? g : op.markBody ? g * 1.25 : a, widest);
    const DrawOp plain = op;
    if (eligible && amount > 0) op.path = boiledPath(q, plain, amount, seed + (op.stroke ? 0u : 5u) + frame);
    out.push_back(op);
    if (eligible && b > 0 && plain.stroke && plain.xf.scaleFactor() * plain.width > q * 1.2 &&
        (plain.dashOn <= 0 || plain.seed != 0) && !(plain.markBody && kit.drawing.on) &&
        plain.path->points.size() >= 6) {
      DrawOp again = plain;
      again.path = boiledPath(q, plain, std::min(std::max(a, 1.0) * 1.5, widest), (a > 0 ? frame : 0u) + 9u + seed);
      again.opacity *= b * 0.42;
      again.width *= 0.55;
      out.push_back(again);
    }
  }
  ops.erase(ops.begin() + long(firstOp), ops.end());
  ops.insert(ops.end(), out.begin(), out.end());
}

}  // namespace sl
